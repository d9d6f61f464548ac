// The save slots as the save and load screen sees them: twenty pages of eight, the normal pages,
// the automatic ring's and the quick ring's, what each operation may do where, and which rows of
// a page can be clicked.
#pragma once

#include <cstdint>

#include "app/game_state.h"
#include "screens/save_load_state.h"

class CQuillon;

// Sub-states of stage 17.
constexpr int32_t kSaveLoadEnter = 0;
constexpr int32_t kSaveLoadRunning = 100;
constexpr int32_t kSaveLoadBuild = 200;
constexpr int32_t kSaveLoadSaveAnswer = 300;
constexpr int32_t kSaveLoadSaving = 305;
constexpr int32_t kSaveLoadCopyAnswer = 310;
constexpr int32_t kSaveLoadCopying = 315;
constexpr int32_t kSaveLoadMoveAnswer = 320;
constexpr int32_t kSaveLoadMoving = 325;
constexpr int32_t kSaveLoadDeleteAnswer = 330;
constexpr int32_t kSaveLoadDeleting = 340;
constexpr int32_t kSaveLoadLoadAnswer = 400;
constexpr int32_t kSaveLoadLoading = 410;
constexpr int32_t kSaveLoadQuitAsked = 500;
constexpr int32_t kSaveLoadToConfig = 800;
constexpr int32_t kSaveLoadTitleAnswer = 850;
constexpr int32_t kSaveLoadToTitle = 860;
constexpr int32_t kSaveLoadClose = 900;

constexpr int32_t kSavePages = 20;
constexpr int32_t kSaveRowsPerPage = 8;
constexpr int32_t kLastNormalPage = 16;  // slots 0..135
constexpr int32_t kLastAutoPage = 18;    // slots 136..151; page 19 is the quick ring

// Button ids of the rows and of their protect switches.
constexpr int32_t kFirstRowButton = 33;
constexpr int32_t kFirstProtectButton = 45;

constexpr int32_t SaveSlotOf(int32_t page, int32_t row) { return page * kSaveRowsPerPage + row; }
constexpr int32_t SavePageOf(int32_t slot) { return slot / kSaveRowsPerPage; }
constexpr int32_t SaveRowOf(int32_t slot) { return slot % kSaveRowsPerPage; }

// What a click on a row of a page may do there.
enum class SlotAction { kSave, kProtect, kCopySource, kCopyTarget, kMoveSource, kMoveTarget,
                        kDelete, kLoad };
bool SlotActionAllowed(SlotAction action, int32_t page);

// Which of a row's two buttons the page build adds.
struct SaveRowButtons {
  bool row = false;
  bool protect = false;
};
// sourceRowShown: the row is the copy or move source on its own page.
SaveRowButtons SaveRowButtonsFor(int32_t operation, int32_t step, bool saveMode, int32_t page,
                                 bool used, bool isProtected, bool sourceRowShown);

// Row button 33 + row or protect button 45 + row of the shown page was clicked.
void ClickSaveRow(CQuillon& app, SaveLoadScreenState& sl, int32_t row);
void ClickSaveProtect(CQuillon& app, SaveLoadScreenState& sl, int32_t row);
// Sub-states 300..410: the operations' answers and effects.
void RunSaveLoadAnswer(CQuillon& app, SaveLoadScreenState& sl);
