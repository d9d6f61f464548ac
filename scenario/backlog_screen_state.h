// The backlog screen's own values, which only its files use.
#pragma once

#include <cstdint>

#include "app/render_snapshot.h"

// The backlog screen's values while it is open (program-lifetime, reset on entry).
struct BacklogScreenState {
  static constexpr int kRows = 4;
  int32_t position = 0;  // the bottom row's entry, counted from the newest
  int32_t count = 0;     // the list's size when the screen opened
  uint8_t dragging = 0;
  int32_t rowVoiceCharacter[kRows] = {-1, -1, -1, -1};
  int32_t rowVoice[kRows] = {};  // 0: none
  uint8_t savedStatusBar = 0;
  int32_t backgroundSprite = -1, thumbSprite = -1;
  int32_t nameSprite[kRows] = {-1, -1, -1, -1};
  int32_t lineSprite[kRows][kMessageLines] = {
      {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}};
  uint8_t voiceReplayed = 0;
  int32_t selectedRow = 0;
  // Input bits already down when the screen opened (the key that opened it): their release
  // belongs to that press and neither closes nor scrolls the screen.
  uint32_t heldAtOpen = 0;
};
