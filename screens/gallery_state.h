// The CG gallery's table of groups, pages and slots read from its definition file, and the
// states of the CG gallery and the reminiscence screens, which live as long as the program.
#pragma once

#include <cstdint>
#include <vector>

#include "screens/extras_state.h"
#include "app/special_scene.h"

// One slot: the first image id of its pictures and how many follow it.
struct CGEntry {
  int32_t imageId = -1;
  int32_t variantCount = 0;
  bool Filled() const { return imageId != -1 && variantCount >= 1; }
};

struct CGDefinition {
  static constexpr int kGroups = 9, kPages = 8, kSlots = 9;
  // As given by "cgcharcount" held to 0..9: the table has no room for more.
  int32_t groupCount = 0;
  int32_t pageCount[kGroups] = {};
  CGEntry entries[kGroups][kPages][kSlots];
};

struct CGModeState {
  PageCursor cursor;
  int32_t pages = 0;
  int32_t focus = 15, focusCount = 15;
  bool unlocked[CGDefinition::kGroups] = {};
  bool selectable[CGDefinition::kSlots] = {};
  int32_t firstId = -1, variantCount = 0, variantIndex = 0;
  bool scrolling = false;
  int32_t scrollX = 0, scrollY = 0, pictureWidth = 0, pictureHeight = 0;
  int32_t leaveTarget = 0;
  int32_t percentage = 0;
  ExtrasPageSprites sprites;
  // The picture viewed: work surface 3, and for a KG entry the slot's picture over it.
  ExtrasSprite view, viewKG;
};

struct ReminiscenceState {
  static constexpr int kGroups = 9;
  PageCursor cursor;
  int32_t groupCount = 0;  // the groups shown: the first nine of the scene list
  int32_t pages = 0;
  int32_t sceneCount[kGroups] = {};
  int32_t regularPages[kGroups] = {};
  int32_t appendedPages[kGroups] = {};
  bool unlocked[kGroups] = {};
  bool appendedPage = false;
  std::vector<AppendItem> items;  // the group's appended scenes, filled by an appended page
  bool selectable[9] = {};
  int32_t focus = 15, focusCount = 15;
  int32_t leaveTarget = 0;
  int64_t seen = 0, total = 1;
  int32_t percentage = 0;
  ExtrasPageSprites sprites;
};
