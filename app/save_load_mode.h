// The two mode bytes of the save and load screen, kept for the whole process: a new game and the
// resume after a load clear them.
#pragma once

#include <cstdint>

struct SaveLoadScreen {
  static inline uint8_t saveMode = 0;   // 1 save, 0 load
  static inline uint8_t fromTitle = 0;  // opened from the title
};
