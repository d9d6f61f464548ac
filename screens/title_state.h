// The title screen's own state, held by the application object for the whole run: the screen's
// sprites, the keyboard focus over the current menu and the sound test's place in the effects.
#pragma once

#include <cstdint>

struct TitleState {
  static constexpr int kSpriteEntries = 42;
  // Sprite index and its layer per entry; -1 none.
  int32_t sprite[kSpriteEntries];
  int32_t layer[kSpriteEntries];
  int32_t focus = -1;      // -1 none, else 0..focusCount - 1
  int32_t focusCount = 6;  // 6 main menu, 8 extras, 2 data menu
  int32_t soundTest = 0;   // sound-effect table index, extras menu only

  TitleState() {
    for (int i = 0; i < kSpriteEntries; ++i) sprite[i] = layer[i] = -1;
  }
};
