// The six game fonts (face, height, whether they follow the message face), the test of whether
// a face is installed, and the builder that makes them again when the message face changes.
#pragma once

#include <cstdint>
#include <iterator>

#include "app/draw_idle.h"
#include "app/draw_tables.h"
#include "foundation/km_string.h"
#include "foundation/km_string_u.h"

struct AppEnvironment;
class CD3D9;
struct LanguageRecord;
struct SystemData;

struct GameFontSpec {
  const char* face;  // null: the message face of the system data
  int32_t height;
};

// Font 0 is the fixed small face without smoothing; 1..5 are the message face at the sizes of
// the text classes, smoothed as the player chose.
inline constexpr GameFontSpec kGameFontTable[] = {
    {"MS Gothic", 12}, {nullptr, 14}, {nullptr, 28}, {nullptr, 56}, {nullptr, 11}, {nullptr, 20},
};
static_assert(std::size(kGameFontTable) == kGameFontCount);

// face is UTF-8: whether a family of that exact name is installed (ASCII case ignored).
bool IsFontInstalled(const CKMStringU8& face);
// The first entry of a comma-separated list (entries are not trimmed) that names an installed
// family, spelled as the system spells it; "" when none is. UTF-8.
CKMStringU8 FirstInstalledFontOf(const CKMStringU8& list);

// Makes the game fonts on the device from the message face and smoothing of the system data,
// the glyph-font switch of the environment and the current language's spacing. The fonts are
// made again only when asked: at start, when the face changes, or when forced.
class GameFontBuilder {
 public:
  GameFontBuilder(GameFonts& fonts, SystemData& system, const AppEnvironment& env,
                  DrawGuarded<CD3D9>& device, LanguageRecord* const& currentLanguage)
      : m_fonts(fonts),
        m_system(system),
        m_env(env),
        m_device(device),
        m_currentLanguage(currentLanguage) {}

  // Makes the fonts when a rebuild was asked for (true and nothing done otherwise). False
  // when a font could not be made; the request is cleared anyway.
  bool Build(const DrawIdle& idle);
  // face is narrow text as stored in the system data; false when it is null or the face the
  // fonts were last built with. force asks for a rebuild in every case.
  bool SetMessageFace(const char* face, bool force);
  // The message face of the system data, read only within its field.
  CKMString StoredMessageFace() const;
  // The system data was read again: a stored face other than the built one asks for a rebuild.
  void FollowStoredFace();

  bool fontRebuildRequested = true;
  CKMString lastFontFace;  // the message face the fonts were last built with

 private:
  GameFonts& m_fonts;
  SystemData& m_system;
  const AppEnvironment& m_env;
  DrawGuarded<CD3D9>& m_device;
  LanguageRecord* const& m_currentLanguage;
};
