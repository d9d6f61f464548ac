// The save and load screen's own state, held by its stage object: the operation under
// way, and the page, focus, sprites and hints, which the screen sets again each time it is
// entered.
#pragma once

#include <cstdint>

#include "app/string_table.h"

// What the operation buttons start: 0 saves or loads by the mode.
enum SaveLoadOperation : int32_t {
  kSaveLoadPlain = 0,
  kSaveLoadCopy = 1,
  kSaveLoadMove = 2,
  kSaveLoadDelete = 3,
};

struct SaveLoadScreenState {
  static constexpr int kRows = 8;
  // Every sprite the screen allocated, freed together; the entries below point into it.
  static constexpr int kMaxSprites = 160;

  // --- the operation
  int32_t operation = kSaveLoadPlain;
  int32_t step = 0;  // copy and move: 0 choosing the source, 1 the target
  int32_t sourceSlot = -1, sourcePage = -1, sourceRow = -1;
  int32_t chosenRow = -1;  // the row the open question is about
  uint8_t rowUsed[kRows] = {};
  uint8_t rowProtected[kRows] = {};

  // --- the screen
  int32_t page = 0;
  int32_t focus = -1;       // -1 none, else 0..15
  int32_t hoveredRow = -1;  // -1 none
  int32_t lastHintId = -1;
  // The play time the digits show; seconds -1 until the page shows it.
  int32_t shownSeconds = -1, shownHour = 0, shownMinute = 0, shownSecond = 0;
  int32_t spriteCount = 0;
  int32_t sprite[kMaxSprites] = {};
  int32_t layer[kMaxSprites] = {};
  // Layer-0 sprites of the thumbnail and of the six play-time digits (hours tens and ones,
  // minutes, seconds), layer-1 sprites of the two hint lines; -1 none.
  int32_t thumbnailSprite = -1;
  int32_t timeSprite[6] = {-1, -1, -1, -1, -1, -1};
  int32_t hintSprite[2] = {-1, -1};
  CStringTable hints;
};
