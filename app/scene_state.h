// The scenario engine's state that the object set-up resets before a run (with the running
// screen effect of effect_state.h): the status bar's part sprites and the backlog of message
// pages. The scenario layer gives them their behaviour; here they are only the records.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "app/game_state.h"
#include "app/render_snapshot.h"
#include "foundation/km_string_u.h"

// The date, place and time bar: its nine part slots hold layer-1 sprite numbers, -1 none, with
// the x of each part shown and folded.
struct StatusBarState {
  static constexpr int kPartCount = 9;
  int32_t sprites[kPartCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t baseX[kPartCount] = {};
  int32_t collapsedX[kPartCount] = {};
};

// One message page as the backlog keeps it, to show it again and jump back to it.
struct BacklogEntry {
  CKMStringU speakerName;
  CKMStringU lines[kMessageLines];
  int32_t lineSize[kMessageLines] = {1, 1, 1, 1};
  int32_t character = 0;
  int32_t voice = 0;
  GameState game;
  std::vector<CKMStringU> novelLines;
  int32_t textMode = 0;
  uint8_t lineContinues = 0;
  KGSlot kgSlots[kKGSlotCount];
  uint8_t pageStart = 0;
};

// The newest message pages, oldest first, with the reading position of the backlog screen.
struct BacklogList {
  static constexpr int32_t kDefaultMax = 100;
  std::list<BacklogEntry> entries;
  int32_t cursor = -1;  // -1: none
  int32_t maxCount = kDefaultMax;

  // Drops the oldest pages until at most keep remain; the reading position starts again.
  void Trim(size_t keep) {
    while (entries.size() > keep) entries.pop_front();
    cursor = -1;
  }
};
