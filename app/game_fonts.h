// The six game fonts (face, height, whether they follow the message face) and the test of
// whether a face is installed.
#pragma once

#include <cstdint>

#include "foundation/km_string_u.h"

struct GameFontSpec {
  const char* face;  // null: the message face of the system data
  int32_t height;
};

// Font 0 is the fixed small face without smoothing; 1..5 are the message face at the sizes of
// the text classes, smoothed as the player chose.
inline constexpr GameFontSpec kGameFontTable[] = {
    {"MS Gothic", 12}, {nullptr, 14}, {nullptr, 28}, {nullptr, 56}, {nullptr, 11}, {nullptr, 20},
};

// face is UTF-8: whether a family of that exact name is installed (ASCII case ignored).
bool IsFontInstalled(const CKMStringU8& face);
