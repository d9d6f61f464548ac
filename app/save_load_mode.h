// The save and load screen's two mode bytes kept for the whole process: a new game and the
// resume after a load clear them, and the title, the popup, the configuration and the message
// screen set them before they open the screen.
#pragma once

#include <cstdint>

struct SaveLoadScreen {
  uint8_t saveMode = 0;   // 1 save, 0 load
  uint8_t fromTitle = 0;  // opened from the title
};
