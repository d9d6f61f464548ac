// The map screen's and the system popup's values kept for the whole process; each screen sets
// them again when it is entered.
#pragma once

#include <cstdint>

struct MapScreenState {
  int32_t focus = -1;   // -1 none, else 0..3
  int32_t chosen = -1;  // the destination index the open question is about
  uint32_t leaveFrame = 0;
  bool cutInLayer = false;  // the cut-in layer's switch as the scene left it
};

struct PopupState {
  static constexpr int kButtons = 6;
  int32_t captureSprite = -1;  // layer 1, -1 none
  int32_t slideSprites[kButtons] = {-1, -1, -1, -1, -1, -1};
  uint32_t slideEnd = 0;       // frame clock value at which the buttons are in place
  int32_t focus = -1;          // -1 none, else 0..5
  int32_t nextStage = 0;       // the stage that replaces the popup
};
