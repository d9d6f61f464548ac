// The voice-message screen's state for the whole process: the character shown and the one
// before it, the keyboard focus, and the screen's sprites in holders with their layers.
#pragma once

#include <cstdint>

struct VoiceMessageState {
  // The shown and the previous character's portrait (layer 0) and name label (layer 1), and a
  // spare holder.
  static constexpr int kHolders = 5;
  static constexpr int kPortrait = 0, kPreviousPortrait = 1, kLabel = 2, kPreviousLabel = 3;
  int32_t shown = 0;      // 0..10
  int32_t previous = -1;  // -1 none
  int32_t focus = -1;     // -1 none, else 0..12
  int32_t sprite[kHolders];
  int32_t layer[kHolders];

  VoiceMessageState() {
    for (int i = 0; i < kHolders; ++i) sprite[i] = layer[i] = -1;
  }
};
