// The backlog: the newest message pages, each with what it takes to show the page again, replay
// its voice and jump back to it. The text command appends; the backlog screen reads and jumps.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "app/game_state.h"
#include "app/render_snapshot.h"
#include "foundation/km_string_u.h"

// One message page, copied by value.
struct BacklogEntry {
  CKMStringU speakerName;  // as the name plate shows it; empty for narration
  // The page's lines as the message window holds them (ruby groups out, "$" codes and picture
  // characters in); lines beyond the page are empty.
  CKMStringU lines[kMessageLines];
  int32_t lineSize[kMessageLines] = {1, 1, 1, 1};  // 0 small, 1 medium, 2 large
  int32_t character = 0;                           // the speaker's character number
  int32_t voice = 0;                               // 0: none
  // The live state as the page was laid out: the pending background as its picture and the
  // script position of the command after the page.
  GameState game;
  // The recent-text history with its text mode and line-continues switch.
  std::vector<CKMStringU> novelLines;
  int32_t textMode = 0;
  uint8_t lineContinues = 0;
  KGSlot kgSlots[kKGSlotCount];
  // The page can be jumped to: novel mode off, text mode 0, or text mode 1 with an empty
  // history.
  uint8_t pageStart = 0;
};

// The pages oldest first, at most maxCount of them, with a reading cursor (a node and its index
// counted from the newest).
struct BacklogList {
  static constexpr int32_t kDefaultMax = 100;
  using Position = std::list<BacklogEntry>::iterator;

  std::list<BacklogEntry> entries;
  Position cursorNode = entries.end();
  int32_t cursor = -1;  // -1: none
  int32_t maxCount = kDefaultMax;
  // Holds the pages while a jump rebuilds the game; empty otherwise.
  std::list<BacklogEntry> backlogCopy;

  BacklogList() = default;
  BacklogList(const BacklogList&) = delete;
  BacklogList& operator=(const BacklogList&) = delete;

  int32_t Size() const { return int32_t(entries.size()); }
  // Drops the oldest pages while the list is full and appends the page; the cursor starts again
  // from the newest.
  void Append(const BacklogEntry& entry);
  // Entry n counted from the newest (0 and anything below it: the newest), recorded in the
  // cursor with its node (also in *position when given); null when the list is empty or n
  // reaches its size.
  BacklogEntry* GetEntry(int32_t n, Position* position = nullptr);
  void ResetCursor(Position* holder) { *holder = entries.end(); }
  // Empty, with the cursor at the end and no index.
  void Clear();
  // Drops the oldest pages until at most keep remain; the reading position starts again.
  void Trim(size_t keep);
};
