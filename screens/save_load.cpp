// The save and load screen, game stage 17, step by step: entering with its pictures and buttons,
// building a page from the save file, the running page (hints, keys, the hovered slot's saved
// screen, the play time), and leaving for the stage below, the configuration or the title.
#include "screens/save_load.h"

#include <cstring>
#include <memory>
#include <string>

#include "app/quillon.h"
#include "platform/time/time.h"
#include "screens/hint_lines.h"
#include "screens/save_slots.h"
#include "screens/screen_buttons.h"

namespace {

constexpr int32_t kCloseSound = 1, kClickSound = 0;

// Button ids.
constexpr int32_t kClose = 1, kQuit = 2, kToTitle = 3, kConfig = 4, kSwitchMode = 5,
                  kCopyButton = 9, kMoveButton = 10, kDeleteButton = 11, kFirstTab = 13,
                  kLastTab = 32, kLastRowButton = 40, kLastProtectButton = 52, kLastHintId = 56;

// Points the up and down keys visit in turn: eight rows of the page, then the buttons along the
// bottom and the two at the top.
constexpr int32_t kFocusCount = 16;
constexpr int32_t kFocusX[kFocusCount] = {820, 820, 820, 820, 820, 820, 820, 820,
                                          937, 997, 1057, 1117, 1177, 1237, 290, 426};
// The row points are RowTop + 2, just inside each row: 100 for row 0 and 569 for row 7. They must
// move along with RowTop.
constexpr int32_t kFocusY[kFocusCount] = {100, 167, 234, 301, 368, 435, 502, 569,
                                          688, 688, 688, 688, 688, 688, 50, 50};

// Indexed by button id, so the order here must follow the ids. Page tabs are 13 to 32, of which 30
// and 31 are the auto pages and 32 the quick page.
constexpr const char* kHintKeys[kLastHintId + 1] = {
    "", "slExit", "slGameEnd", "slTitle", "slOption", "slModeChange", "cfgChangeTxt",
    "cfgChangeSnd", "cfgShortCut", "slCopy", "slMove", "slDelete", "slTotalTime",
    "slPage", "slPage", "slPage", "slPage", "slPage", "slPage", "slPage", "slPage", "slPage",
    "slPage", "slPage", "slPage", "slPage", "slPage", "slPage", "slPage", "slPage",
    "slPageAuto", "slPageAuto", "slPageQuick",
    "slSaveSlot", "slSaveSlot", "slSaveSlot", "slSaveSlot", "slSaveSlot", "slSaveSlot",
    "slSaveSlot", "slSaveSlot", "slSaveSlot", "slSaveSlot", "slSaveSlot", "slSaveSlot",
    "slProtect", "slProtect", "slProtect", "slProtect", "slProtect", "slProtect",
    "slProtect", "slProtect", "slProtect", "slProtect", "slProtect", "slProtect"};

// Where the play-time digits stand: hours tens and ones, minutes, seconds.
constexpr int32_t kTimeX[6] = {202, 217, 270, 285, 321, 336};
constexpr int32_t kTimeY = 666;

// The screen's sheet keeps every look apart from the button's screen place.
const ChipEntry kFunctionButtons[] = {
    {kClose, kBackButtonPlace, {744, 0, 791, 48}, {744, 48, 791, 96}},
    {kToTitle, kSecondButtonPlace, {697, 0, 744, 48}, {697, 48, 744, 96}},
    {kQuit, kThirdButtonPlace, {650, 0, 697, 48}, {650, 48, 697, 96}},
    {kConfig, kTopTab2Place, {649, 144, 751, 192}, {649, 192, 751, 240}},
    {kCopyButton, {904, 656, 951, 704}, {791, 0, 838, 48}, {791, 48, 838, 96}},
    {kMoveButton, {964, 656, 1011, 704}, {838, 0, 885, 48}, {838, 48, 885, 96}},
    {kDeleteButton, {1024, 656, 1071, 704}, {885, 0, 932, 48}, {885, 48, 932, 96}},
};
// The mode switch in its save-mode look, then its load-mode look.
const ChipEntry kModeSwitch[2] = {
    {kSwitchMode, kTopTab1Place, {445, 144, 547, 192}, {445, 192, 547, 240}},
    {kSwitchMode, kTopTab1Place, {547, 144, 649, 192}, {547, 192, 649, 240}},
};
// A row's protect switch, unprotected then protected, each a normal and a hover look.
constexpr plat::Rect kProtectLooks[2][2] = {{{595, 0, 650, 15}, {595, 15, 650, 30}},
                                            {{595, 45, 650, 60}, {595, 60, 650, 75}}};
// A row shows a frame only while hovered; its plate is a picture of the page.
constexpr plat::Rect kSaveRowHover{0, 56, 445, 112};

int32_t& SubState(CQuillon& app) { return app.game.subState[kStageSaveLoad]; }

// Rows are 67 pixels apart: row 3 starts at 98 + 201 = 299. Plates, texts, marks and buttons of a
// row are all placed from this.
int32_t RowTop(int32_t row) { return 98 + 67 * row; }

// A sprite of the screen's table showing a chip of the sheet; -1 when the layer is full.
int32_t AddChip(CQuillon& app, SaveLoadScreenState& sl, int32_t layer, int32_t slot, int32_t x,
                int32_t y, const plat::Rect* source) {
  // Tested before the allocation, so no sprite can come into being without a table entry through
  // which FreeSaveLoadSprites frees it.
  if (sl.spriteCount >= SaveLoadScreenState::kMaxSprites) return -1;
  const int32_t index = app.AllocSprite(layer, 0);
  if (index == -1) return -1;
  sl.sprite[sl.spriteCount] = index;
  sl.layer[sl.spriteCount] = layer;
  ++sl.spriteCount;
  app.SetImageSprite(layer, index, slot, x, y, source);
  return index;
}

// Reads "hint.txt" of "data.fpk" into the hint table; false, the table as it was, when the
// member cannot be read.
bool LoadHints(CQuillon& app, SaveLoadScreenState& sl) {
  CKMString text;
  if (!LoadHintText(app, text)) return false;
  sl.hints.Parse(text.GetString() ? text.GetString() : "");
  return true;
}

// The two hint lines of button id (-1: none shown; ids outside 0..56 count as 0).
void ShowHint(CQuillon& app, SaveLoadScreenState& sl, int32_t id) {
  if (id == -1) {
    ShowHintLines(app, sl.hintSprite, nullptr);
    return;
  }
  // Entry 0 has an empty key, so an id outside the table never reads past it.
  if (id < 0 || id > kLastHintId) id = 0;
  ShowHintLines(app, sl.hintSprite, sl.hints.Get(kHintKeys[id]));
}

// Keeps the same books as AddChip, but for a text, which always goes to layer 0.
int32_t TableText(CQuillon& app, SaveLoadScreenState& sl, int32_t x, int32_t y, const char* utf8) {
  if (sl.spriteCount >= SaveLoadScreenState::kMaxSprites) return -1;
  const int32_t index = app.AllocSprite(0, 0);
  if (index == -1) return -1;
  sl.sprite[sl.spriteCount] = index;
  sl.layer[sl.spriteCount] = 0;
  ++sl.spriteCount;
  SetBlackText(app, 0, index, x, y, utf8);
  return index;
}

// Adds the current run to the stored time: 3600 stored seconds and a run of 90500 ms give 3690. A
// negative difference counts as no time, so the total never falls below the stored value.
uint32_t TotalPlaySeconds(const CQuillon& app) {
  const int32_t run = int32_t(plat::tick_count_ms() - app.saves().StartTime());
  return app.system.playTime + uint32_t(run < 0 ? 0 : run / 1000);
}

// The six digit values of a shown play time; the first is the hours' tens.
void TimeDigits(const PlayTimeDigits& t, int32_t out[6]) {
  out[0] = t.hours / 10;
  out[1] = t.hours % 10;
  out[2] = t.minutes / 10;
  out[3] = t.minutes % 10;
  out[4] = t.seconds / 10;
  out[5] = t.seconds % 10;
}

// Makes the digit sprites for a new page and remembers the values shown, which UpdatePlayTime
// compares with later.
void BuildPlayTime(CQuillon& app, SaveLoadScreenState& sl) {
  const uint32_t total = TotalPlaySeconds(app);
  const PlayTimeDigits t = ShownPlayTime(total);
  int32_t digits[6];
  TimeDigits(t, digits);
  for (int i = 0; i < 6; ++i) {
    sl.timeSprite[i] = -1;
    // Below ten hours the leading zero is not drawn, and its -1 tells UpdatePlayTime to pass over
    // it.
    if (i == 0 && digits[0] == 0) continue;
    const plat::Rect r = PlayTimeDigitRect(digits[i]);
    sl.timeSprite[i] = AddChip(app, sl, 0, kScreenChipSlot, kTimeX[i], kTimeY, &r);
  }
  sl.shownSeconds = int32_t(total);
  sl.shownHour = t.hours;
  sl.shownMinute = t.minutes;
  sl.shownSecond = t.seconds;
}

// Only the digits whose value changed get their new chip; a tens digit of the hours that was
// not built waits for the next page build.
void UpdatePlayTime(CQuillon& app, SaveLoadScreenState& sl) {
  const uint32_t total = TotalPlaySeconds(app);
  // Nothing changes within one second, so frames in between end here.
  if (int32_t(total) == sl.shownSeconds) return;
  const PlayTimeDigits t = ShownPlayTime(total);
  int32_t before[6], now[6];
  TimeDigits({sl.shownHour, sl.shownMinute, sl.shownSecond}, before);
  TimeDigits(t, now);
  for (int i = 0; i < 6; ++i) {
    if (before[i] == now[i] || sl.timeSprite[i] == -1) continue;
    Sprite* s = app.GetSprite(0, sl.timeSprite[i]);
    // Only the part of the sheet is exchanged. The sprite stays in place, so the table of sprites
    // does not grow while the page runs.
    if (s) s->source = PlayTimeDigitRect(now[i]);
  }
  sl.shownSeconds = int32_t(total);
  sl.shownHour = t.hours;
  sl.shownMinute = t.minutes;
  sl.shownSecond = t.seconds;
}

// Works from the last place to the first, taking the lowest digit each time, and draws leading
// zeros: month 7 becomes 0 and 7. The places in xs run from left to right.
void AddDateDigits(CQuillon& app, SaveLoadScreenState& sl, int32_t y, const int32_t* xs, int count,
                   int32_t value) {
  for (int i = count - 1; i >= 0; --i) {
    const plat::Rect r = SaveDateDigitRect(value % 10);
    value /= 10;
    AddChip(app, sl, 0, kScreenChipSlot, xs[i], y, &r);
  }
}

// Builds the pictures from the back to the front, then settles which buttons each row gets. Every
// change of page, mode or operation comes back through here.
void BuildPage(CQuillon& app, SaveLoadScreenState& sl) {
  const int32_t p = sl.page;
  // Read afresh at each build, so the rows show what the save file holds now.
  app.saves().ReadSaveSlots();
  FreeSaveLoadSprites(app, sl);

  // The saved screen lies beneath everything; it stays without a picture until the pointer
  // moves to another row.
  sl.thumbnailSprite = AddChip(app, sl, 0, -1, 0, 0, nullptr);
  if (sl.thumbnailSprite != -1) app.GetSprite(0, sl.thumbnailSprite)->image = -1;
  AddChip(app, sl, 0, kSaveLoadBaseSlot, 0, 0, nullptr);
  const plat::Rect label = app.saveLoadScreen.saveMode ? plat::Rect{445, 0, 578, 40}
                                                    : plat::Rect{445, 40, 578, 80};
  AddChip(app, sl, 0, kScreenChipSlot, 26, 22, &label);
  // The current tab is a picture, as it has no button. Page 3 takes {108, 288, 144, 325} from the
  // sheet and stands at x 625.
  const plat::Rect tab{36 * p, 288, 36 * p + 36, 325};
  AddChip(app, sl, 0, kScreenChipSlot, 514 + 37 * p, 26, &tab);

  const SaveSlotInfo* rows = &app.saves().Slots()[size_t(SaveSlotOf(p, 0))];
  for (int r = 0; r < kSaveRowsPerPage; ++r) {
    // Copied into the state because hovering a row needs them in later frames, after rows has gone
    // out of scope.
    sl.rowUsed[r] = rows[r].used;
    sl.rowProtected[r] = rows[r].protect;
  }
  const plat::Rect plate{0, 0, 445, 56};
  for (int r = 0; r < kSaveRowsPerPage; ++r)
    if (sl.rowUsed[r]) AddChip(app, sl, 0, kScreenChipSlot, 809, RowTop(r), &plate);
  for (int r = 0; r < kSaveRowsPerPage; ++r) {
    if (!sl.rowUsed[r]) continue;
    // A caption that fills its array has no terminating zero. The length is therefore bounded, and
    // the std::string supplies the zero TableText needs.
    const size_t n = strnlen(rows[r].caption, sizeof rows[r].caption);
    TableText(app, sl, 948, RowTop(r) + 11, std::string(rows[r].caption, n).c_str());
  }
  for (int r = 0; r < kSaveRowsPerPage; ++r) {
    if (!sl.rowUsed[r]) continue;
    const SaveTime& t = rows[r].saveTime;
    const int32_t y = RowTop(r) + 29;
    static constexpr int32_t kYear[4] = {1085, 1096, 1107, 1118};
    static constexpr int32_t kMonth[2] = {1138, 1149}, kDay[2] = {1167, 1178},
                             kHour[2] = {1194, 1205}, kMinute[2] = {1221, 1232};
    // The remainders keep each number within its places, whatever the save holds.
    AddDateDigits(app, sl, y, kYear, 4, t.year % 10000);
    AddDateDigits(app, sl, y, kMonth, 2, t.month % 100);
    AddDateDigits(app, sl, y, kDay, 2, t.day % 100);
    AddDateDigits(app, sl, y, kHour, 2, t.hour % 100);
    AddDateDigits(app, sl, y, kMinute, 2, t.minute % 100);
  }
  for (int r = 0; r < kSaveRowsPerPage; ++r) {
    plat::Rect mark;
    if (sl.rowUsed[r] && RouteMarkRect(rows[r].flag50, &mark))
      AddChip(app, sl, 0, kScreenChipSlot, 817, RowTop(r) + 8, &mark);
  }
  for (int r = 0; r < kSaveRowsPerPage; ++r) {
    // The mark for the latest save appears only on the page that slot belongs to.
    if (!sl.rowUsed[r] || SaveSlotOf(p, r) != app.system.lastSavedSlot) continue;
    const plat::Rect latest{445, 127, 487, 143};
    AddChip(app, sl, 0, kScreenChipSlot, 827, RowTop(r) - 9, &latest);
  }
  // In step 1 of a copy or move the source is chosen and the target still open. The page may be
  // changed meanwhile, so the source is marked only when its own page is shown.
  const bool choosingTarget = (sl.operation == kSaveLoadCopy || sl.operation == kSaveLoadMove) &&
                              sl.step == 1;
  if (choosingTarget && sl.sourcePage == p) {
    const plat::Rect source = sl.operation == kSaveLoadCopy ? plat::Rect{0, 224, 445, 280}
                                                            : plat::Rect{0, 166, 445, 222};
    AddChip(app, sl, 0, kScreenChipSlot, 809, RowTop(sl.sourceRow), &source);
  }
  BuildPlayTime(app, sl);
  if (sl.operation >= kSaveLoadCopy && sl.operation <= kSaveLoadDelete) {
    // Operations count from 1. For 2, k is 1: the picture starts at 838 in the sheet and at x 964
    // on screen, exactly over the move button.
    const int32_t k = sl.operation - 1;
    const plat::Rect op{791 + 47 * k, 144, 838 + 47 * k, 192};
    AddChip(app, sl, 1, kScreenChipSlot, 904 + 60 * k, 656, &op);
  }

  for (int r = 0; r < kSaveRowsPerPage; ++r) {
    const bool sourceRow = choosingTarget && sl.sourcePage == p && sl.sourceRow == r;
    // One function decides for each row whether it can be clicked and whether it shows its protect
    // switch, from the operation, step, mode, page and slot state.
    const SaveRowButtons b =
        SaveRowButtonsFor(sl.operation, sl.step, app.saveLoadScreen.saveMode != 0, p,
                          sl.rowUsed[r] != 0, sl.rowProtected[r] != 0, sourceRow);
    // Always puts the row's button in and takes the protect switch out. The two lines after it
    // then correct that to what b allows, so the order matters.
    ResetSaveRowButtons(app, r);
    if (!b.row) app.buttons.Remove(kFirstRowButton + r);
    if (b.protect) AddSaveRowButton(app, r, sl.rowProtected[r] ? 1 : 0);
  }
  for (int32_t id : {kCopyButton, kMoveButton, kDeleteButton}) {
    // The running operation loses its button, since its picture stands there instead. A Find
    // result with a different id means the button is absent and has to be put back.
    if (id - kCopyButton + 1 == sl.operation) app.buttons.Remove(id);
    else if (app.buttons.Find(id)->id != id) AddSaveOperationButton(app, id);
  }
  app.SetDrawPaused(false);
  SubState(app) = kSaveLoadRunning;
}

// Prepares state, pictures and the button context; the page itself follows next frame in
// BuildPage. The sprite count may simply be set to zero because each way out has freed the
// sprites.
void Enter(CQuillon& app, SaveLoadStage& stage, SaveLoadScreenState& sl) {
  app.UpdateThumbButtons();
  sl.spriteCount = 0;
  sl.thumbnailSprite = -1;
  for (int32_t& t : sl.timeSprite) t = -1;
  sl.hoveredRow = -1;
  sl.shownSeconds = -1;
  sl.operation = kSaveLoadPlain;
  sl.step = 0;
  sl.page = app.system.lastSaveLoadPage;
  // The remembered page comes from stored settings, so a value out of range falls back to the
  // first page.
  if (sl.page < 0 || sl.page >= kSavePages) sl.page = 0;
  app.loaders().LoadImageSlot("SLBase.kg", kSaveLoadBaseSlot, nullptr);
  app.loaders().LoadImageSlot("SLChip.kg", kScreenChipSlot, nullptr);
  // Must come before the layers are hidden, or Close would restore the hidden state.
  app.SaveLayerFlags();
  app.SetMessageLayerVisible(false);
  app.SetCharacterLayerVisible(false);
  app.SetCutInLayerVisible(false);
  // Hidden, not switched off: a save made here keeps the bar as the script left it.
  if (!app.presetChoices) app.HideStatusBar();
  app.sound().StopBGCV();
  // With -1 the first press of down goes to point 0 and the first press of up to point 15.
  sl.focus = -1;
  stage.SetButtons(sl.page);
  app.buttons.SetEnabled(true);
  sl.lastHintId = -1;
  LoadHints(app, sl);
  app.SetDrawPaused(true);
  SubState(app) = kSaveLoadBuild;
}

// Replaces the context instead of altering it, since the tab left out and the look of the mode
// switch depend on page and mode. The pop keeps contexts from piling up.
void ResetContext(CQuillon& app, SaveLoadStage& stage, SaveLoadScreenState& sl) {
  app.buttons.Pop();
  stage.SetButtons(sl.page);
  SubState(app) = kSaveLoadBuild;
}

// Wraps at both ends, then moves the real pointer, so hover and click work as with the mouse.
void MoveFocus(CQuillon& app, SaveLoadScreenState& sl, int delta) {
  if (delta < 0) sl.focus = sl.focus <= 0 ? kFocusCount - 1 : sl.focus - 1;
  else sl.focus = sl.focus >= kFocusCount - 1 ? 0 : sl.focus + 1;
  app.input().WarpPointer(kFocusX[sl.focus], kFocusY[sl.focus]);
}

void HoverRow(CQuillon& app, SaveLoadScreenState& sl, int32_t row) {
  // Only a change of row goes on, so the saved screen is not loaded again each frame.
  if (row == sl.hoveredRow) return;
  sl.hoveredRow = row;
  // The old picture is hidden first. An empty row, no row or a failed load then shows none instead
  // of the previous one.
  if (sl.thumbnailSprite != -1) app.GetSprite(0, sl.thumbnailSprite)->image = -1;
  if (row == -1 || !sl.rowUsed[row]) return;
  // The texture is about to be replaced, so the draw thread has to be idle first.
  CDD9Texture& thumbnail = app.images.At(app.WaitForDrawThread(), kSaveLoadThumbSlot);
  thumbnail.Release();
  if (!app.saves().LoadThumbnail(SaveSlotOf(sl.page, row), &thumbnail)) return;
  // The sprite keeps its place in the table, so it is freed with the page.
  const int32_t at = sl.thumbnailSprite;
  if (at != -1) app.FreeSprite(at, 0);
  const int32_t index = app.AllocSprite(0, 0);
  if (index == -1) return;
  // Puts the new index into the table entry of the freed one. Without this the page would later
  // free the old index and lose the new sprite.
  for (int i = 0; i < sl.spriteCount; ++i)
    if (sl.sprite[i] == at && sl.layer[i] == 0) sl.sprite[i] = index;
  sl.thumbnailSprite = index;
  app.SetImageSprite(0, index, kSaveLoadThumbSlot, 0, 0, nullptr);
}

// Keys are turned into button ids, so mouse and keyboard share one switch. A key tested later
// overrides an earlier one and the click of the same frame.
void RunPage(CQuillon& app, SaveLoadStage& stage, SaveLoadScreenState& sl) {
  int32_t clicked = app.UpdateButtons();
  const int32_t hovered = app.buttons.GetHoverId();
  // The hint is rebuilt only when the hovered button changes.
  if (hovered != sl.lastHintId) {
    sl.lastHintId = hovered;
    ShowHint(app, sl, hovered);
  }

  if (app.input().Pressed(kInputLeftKey))
    clicked = kFirstTab + (sl.page + kSavePages - 1) % kSavePages;
  if (app.input().Pressed(kInputRightKey)) clicked = kFirstTab + (sl.page + 1) % kSavePages;
  if (app.input().Released(kInputRight) || app.input().Pressed(kInputCancel)) {
    // During a copy, move or delete the first cancel only drops the operation. The screen closes
    // when none is under way.
    if (sl.operation == kSaveLoadPlain) {
      clicked = kClose;
    } else {
      sl.operation = kSaveLoadPlain;
      sl.step = 0;
      SubState(app) = kSaveLoadBuild;
      return;
    }
  }
  if (app.input().Pressed(kInputHideKey)) clicked = kSwitchMode;
  if (app.input().Pressed(kInputUpKey)) MoveFocus(app, sl, -1);
  if (app.input().Pressed(kInputDownKey)) MoveFocus(app, sl, 1);
  if (app.input().Pressed(kInputBoss)) {
    // The sub-state stays at running, so the page goes on where it was once that stage is gone.
    app.PushGameStage(kStageBossKey);
    return;
  }

  const bool onRow = hovered >= kFirstRowButton && hovered <= kLastRowButton;
  HoverRow(app, sl, onRow ? hovered - kFirstRowButton : -1);

  int32_t& s = SubState(app);
  switch (clicked) {
    case kClose:
      app.sound().PlaySystemSE(kCloseSound);
      s = kSaveLoadClose;
      break;
    case kQuit:
      app.RequestQuit(false);
      // Lasts one frame: RunFrame then sets running again, so the page goes on if the game does
      // not end.
      s = kSaveLoadQuitAsked;
      break;
    case kToTitle:
      app.sound().PlaySystemSE(kClickSound);
      // With the question switched off the way to the title is taken directly. Otherwise the
      // answer is read in kSaveLoadTitleAnswer after the query screen has closed.
      if (app.system.noQuery[kQuestionTitle]) {
        s = kSaveLoadToTitle;
      } else {
        app.OpenQuery(kQueryTitle, kQuestionTitle);
        s = kSaveLoadTitleAnswer;
      }
      break;
    case kConfig:
      app.sound().PlaySystemSE(kClickSound);
      s = kSaveLoadToConfig;
      break;
    case kSwitchMode:
      // Opened from the title, the screen has no save mode, and this also stops the key that
      // stands for the switch.
      if (app.saveLoadScreen.fromTitle) break;
      app.sound().PlaySystemSE(kClickSound);
      app.saveLoadScreen.saveMode = app.saveLoadScreen.saveMode ? 0 : 1;
      ResetContext(app, stage, sl);
      break;
    case kCopyButton:
    case kMoveButton:
    case kDeleteButton:
      // Ids 9, 10 and 11 become operations 1, 2 and 3. Step 0 means that no row has been chosen
      // yet, even if another operation was under way.
      sl.operation = clicked - kCopyButton + 1;
      sl.step = 0;
      s = kSaveLoadBuild;
      break;
    default:
      if (clicked >= kFirstTab && clicked <= kLastTab) {
        app.sound().PlaySystemSE(kClickSound);
        // The shown page's tab has no button, but an arrow key can still name it if there is only
        // one page. Operation and step survive the change, so a copy can cross pages.
        if (clicked - kFirstTab != sl.page) {
          sl.page = clicked - kFirstTab;
          ResetContext(app, stage, sl);
        }
      } else if (clicked >= kFirstRowButton && clicked < kFirstRowButton + kSaveRowsPerPage) {
        ClickSaveRow(app, sl, clicked - kFirstRowButton);
      } else if (clicked >= kFirstProtectButton && clicked <= kLastProtectButton) {
        ClickSaveProtect(app, sl, clicked - kFirstProtectButton);
      }
      break;
  }
  UpdatePlayTime(app, sl);
}

// Replaces this stage by the configuration instead of popping it, and remembers the page for the
// next visit.
void ToConfig(CQuillon& app, SaveLoadScreenState& sl) {
  const DrawIdle idle = app.WaitForDrawThread();
  // Sprites go before the pictures they show, and both only once the draw thread is idle.
  FreeSaveLoadSprites(app, sl);
  app.system.lastSaveLoadPage = sl.page;
  ReleaseSaveLoadPictures(app, idle);
  app.buttons.Pop();
  SubState(app) = kSaveLoadEnter;
  app.SetGameStage(kStageConfig);
  app.SetDrawPaused(true);
  sl.hints.Clear();
}

// Gives up the running game. Both sub-states are set after ResetGameState, so title and save
// screen each start from their first step.
void ToTitle(CQuillon& app, SaveLoadScreenState& sl) {
  const DrawIdle idle = app.WaitForDrawThread();
  FreeSaveLoadSprites(app, sl);
  app.buttons.Pop();
  app.buttons.SetEnabled(false);
  ReleaseSaveLoadPictures(app, idle);
  app.ResetGameState();
  app.SetGameStage(kStageTitle);
  app.game.subState[kStageTitle] = 0;
  SubState(app) = kSaveLoadEnter;
}

// Goes back to the stage below with its layers as Enter found them. Drawing is held on the way out
// and is not released here.
void Close(CQuillon& app, SaveLoadScreenState& sl) {
  const DrawIdle idle = app.WaitForDrawThread();
  FreeSaveLoadSprites(app, sl);
  app.system.lastSaveLoadPage = sl.page;
  ReleaseSaveLoadPictures(app, idle);
  app.RestoreLayerFlags();
  app.PopGameStage();
  app.buttons.Pop();
  SubState(app) = kSaveLoadEnter;
  app.SetDrawPaused(true);
  sl.hints.Clear();
}

}  // namespace

// Pushes a new context each time, so a caller that already has one must pop it first, as
// ResetContext does.
void SetSaveLoadButtons(CQuillon& app, bool saveMode, int32_t tab) {
  app.buttons.Push("SAVELOAD");
  const int32_t leftOut = tab + kFirstTab;
  for (const ChipEntry& e : kFunctionButtons) AddChipEntry(app, e);
  for (int i = 0; i < kSavePages; ++i) {
    const int32_t id = kFirstTab + i;
    // The current page gets no button; BuildPage draws its tab. For i = 3 the others' formula
    // gives the screen place {625, 26, 662, 63}.
    if (id == leftOut) continue;
    const int left = 514 + 37 * i;
    AddChipEntry(app, ChipEntry{id, {left, 26, left + 37, 63}, {36 * i, 362, 36 * i + 37, 399},
                                  {36 * i, 325, 36 * i + 37, 362}});
  }
  // Opened from the title the screen only loads: there is no mode to switch to.
  if (saveMode || !app.saveLoadScreen.fromTitle) AddChipEntry(app, kModeSwitch[saveMode ? 0 : 1]);
}

// Ids other than copy, move and delete are ignored, though the table holds more buttons.
void AddSaveOperationButton(CQuillon& app, int32_t id) {
  for (const ChipEntry& e : kFunctionButtons)
    if (e.id == id && (id == kCopyButton || id == kMoveButton || id == kDeleteButton))
      AddChipEntry(app, e);
}

void ResetSaveRowButtons(CQuillon& app, int32_t row) {
  // As unsigned numbers negative rows become huge, so one comparison covers both ends.
  if (uint32_t(row) >= uint32_t(kSaveRowsPerPage)) return;
  app.buttons.Remove(kFirstRowButton + row);
  app.buttons.Remove(kFirstProtectButton + row);
  const int top = RowTop(row);
  // The normal look is empty because the plate is already a picture of the page; only hovering
  // draws the frame.
  AddChipEntry(app,
               ChipEntry{kFirstRowButton + row, {809, top, 1254, top + 56}, {}, kSaveRowHover});
}

// The protect switch is 55 by 15 pixels and sits 9 below the row's top, so for row 0 it spans y
// 107 to 122. templ 1 is the protected look.
void AddSaveRowButton(CQuillon& app, int32_t row, int32_t templ) {
  if (uint32_t(row) >= uint32_t(kSaveRowsPerPage) || uint32_t(templ) > 1) return;
  const int top = RowTop(row) + 9;
  AddChipEntry(app, ChipEntry{kFirstProtectButton + row, {883, top, 938, top + 15},
                              kProtectLooks[templ][0], kProtectLooks[templ][1]});
}

// Digits are 13 pixels wide: 7 gives {536, 109, 549, 127}.
plat::Rect SaveDateDigitRect(int32_t d) { return {445 + 13 * d, 109, 458 + 13 * d, 127}; }
// Digits are 15 pixels wide here: 7 gives {550, 80, 565, 109}.
plat::Rect PlayTimeDigitRect(int32_t d) { return {445 + 15 * d, 80, 460 + 15 * d, 109}; }

// Marks 1 to 8 are 61 pixels wide, so 3 gives {175, 489, 236, 528}. 0 succeeds with an empty
// rectangle, and any other number returns false and leaves *out alone.
bool RouteMarkRect(int32_t k, plat::Rect* out) {
  if (k < 0 || k > 8) return false;
  *out = k == 0 ? plat::Rect{0, 0, 0, 0}
                : plat::Rect{53 + 61 * (k - 1), 489, 114 + 61 * (k - 1), 528};
  return true;
}

// 3690 seconds become 1, 1 and 30. From 100 hours on the display stands at 99:59:59, as the hours
// have only two digits.
PlayTimeDigits ShownPlayTime(uint32_t s) {
  if (s >= 100u * 3600u) return {99, 59, 59};
  return {int32_t(s / 3600), int32_t(s % 3600 / 60), int32_t(s % 60)};
}

// Frees by the table, which holds each sprite once. The thumbnail and time fields only repeat
// indices from it, so they are reset, not freed. Calling it twice does no harm to the table.
void FreeSaveLoadSprites(CQuillon& app, SaveLoadScreenState& sl) {
  for (int i = 0; i < sl.spriteCount; ++i) app.FreeSprite(sl.sprite[i], sl.layer[i]);
  sl.spriteCount = 0;
  sl.thumbnailSprite = -1;
  for (int32_t& t : sl.timeSprite) t = -1;
  // The hint lines are the screen's too: left behind they would stay over the stage below.
  // With none shown, the next running frame shows the hovered button's again.
  ShowHint(app, sl, -1);
  sl.lastHintId = -1;
}

// The token shows that the caller has waited for the draw thread. Callers free the sprites first.
void ReleaseSaveLoadPictures(CQuillon& app, const DrawIdle& idle) {
  for (int32_t slot : {kScreenChipSlot, kSaveLoadBaseSlot, kSaveLoadThumbSlot})
    app.images.At(idle, size_t(slot)).Release();
}

// Also removes a message context directly below, which must not outlive the game being left.
void PopSaveLoadContext(CQuillon& app) {
  app.buttons.Pop();
  if (std::strcmp(app.buttons.GetTopContextName(), "Message") == 0) app.buttons.Pop();
}

// Differs from ToTitle in popping the message context as well and in clearing the hints.
void LeaveSaveLoadForTitle(CQuillon& app, SaveLoadScreenState& sl) {
  const DrawIdle idle = app.WaitForDrawThread();
  FreeSaveLoadSprites(app, sl);
  ReleaseSaveLoadPictures(app, idle);
  PopSaveLoadContext(app);
  sl.hints.Clear();
  app.buttons.SetEnabled(false);
  app.ResetGameState();
  app.SetGameStage(kStageTitle);
  app.game.subState[kStageTitle] = 0;
  SubState(app) = kSaveLoadEnter;
}

// Sub-states not listed here go to RunSaveLoadAnswer.
void SaveLoadStage::RunFrame() {
  CQuillon& app = m_app;
  SaveLoadScreenState& sl = m_state;
  int32_t& s = SubState(app);
  switch (s) {
    case kSaveLoadEnter:
      Enter(app, *this, sl);
      break;
    case kSaveLoadBuild:
      BuildPage(app, sl);
      break;
    case kSaveLoadRunning:
      RunPage(app, *this, sl);
      break;
    case kSaveLoadQuitAsked:
      s = kSaveLoadRunning;
      break;
    case kSaveLoadToConfig:
      ToConfig(app, sl);
      break;
    case kSaveLoadTitleAnswer:
      // Only an answer of 1 leaves for the title; any other value returns to the page.
      s = app.GetQueryResult() == 1 ? kSaveLoadToTitle : kSaveLoadRunning;
      break;
    case kSaveLoadToTitle:
      ToTitle(app, sl);
      break;
    case kSaveLoadClose:
      Close(app, sl);
      break;
    default:
      RunSaveLoadAnswer(app, sl);
      break;
  }
}

void SaveLoadStage::SetButtons(int32_t tab) {
  SetSaveLoadButtons(m_app, m_app.saveLoadScreen.saveMode != 0, tab);
}

// The leading :: is needed because this member hides the function of the same name.
void SaveLoadStage::ShowHint(int32_t id) {
  ::ShowHint(m_app, m_state, id);
}

void SaveLoadStage::FreeSprites() {
  FreeSaveLoadSprites(m_app, m_state);
}

// The stage belongs to the registry; the reference returned does not own it.
SaveLoadStage& AttachSaveLoadScreen(CQuillon& app) {
  return *app.stages().Register(kStageSaveLoad, std::make_unique<SaveLoadStage>(app));
}
