// The character status screen's state for the whole process: the page shown and the sprites
// it holds, each in a holder of its own so that a rebuild finds and frees them.
#pragma once

#include <cstdint>

struct StatusScreenState {
  // Holder 0 portrait, 1 page title, 2 + 5g + j pip j of gauge g, 28 + k profile line k.
  static constexpr int kHolders = 38;
  static constexpr int kPortrait = 0, kTitle = 1, kFirstPip = 2, kFirstLine = 28;
  int32_t page = 0;
  int32_t sprite[kHolders];
  int32_t layer[kHolders];

  StatusScreenState() {
    for (int i = 0; i < kHolders; ++i) sprite[i] = layer[i] = -1;
  }
};
