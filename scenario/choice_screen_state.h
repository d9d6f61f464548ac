// The choice screen's own values beyond ChoiceState, reset each time the screen is entered.
#pragma once

#include <cstdint>

struct ChoiceScreenState {
  bool pointerOverWindow = false;  // the window buttons are shown for the pointer
  int32_t focus = -1;              // the choice the keys last moved to, -1 none
  int32_t clockStep = 0;           // 0..9
  int32_t clockSprite = -1, clockLayer = 1;
  bool voiceReplayed = false;      // the player replayed the question's voice
};
