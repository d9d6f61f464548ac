// The choice's question as the interpreter hands it over, and the choice screen's own values.
#pragma once

#include <cstdint>

#include "foundation/km_string_u.h"

// The choice on screen: what was chosen and the question's parts, captions and timing.
struct ChoiceState {
  int32_t chosen = 0;
  int32_t act = 0, scene = 0;
  int32_t parts[5] = {};
  CKMStringU captions[5];
  int32_t timeLimit = 0;  // seconds
  int32_t count = 0;      // choices shown, 1..5
  uint32_t timerStart = 0, timerEnd = 0;
  uint32_t nextIconStep = 0;
  uint8_t savedSkip = 0, savedAuto = 0, saveMode = 0, autoSaveRequest = 0;
  int32_t layout = 0;  // 1: the three-choice layout
};

// The choice screen's own values beyond ChoiceState, reset each time the screen is entered.
struct ChoiceScreenState {
  bool pointerOverWindow = false;  // the window buttons are shown for the pointer
  int32_t focus = -1;              // the choice the keys last moved to, -1 none
  int32_t clockStep = 0;           // 0..9
  int32_t clockSprite = -1, clockLayer = 1;
  bool voiceReplayed = false;      // the player replayed the question's voice
};
