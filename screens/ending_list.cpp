// The ending list, stage 23, step by step.
#include "screens/ending_list.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "app/quillon.h"
#include "screens/extras_kit.h"
#include "screens/list_parts.h"
#include "screens/list_screens.h"
#include "screens/screen_buttons.h"

namespace {

// Runs the list as a small state machine: each frame handles one sub-state, and the handlers
// choose the next. Entering builds the list at once; after that the running step waits for a
// click, which leaves the screen, asks to quit or starts a replay. A replay gives up the list's
// sprites and pictures and leaves the sub-state on the way back, where its remains are cleared
// before everything is built afresh. Each build pushes one "ENDLIST" button context, so both the
// way back and the leaving step must pop exactly one.
constexpr int32_t kBack = 1, kQuit = 3, kFirstEnding = 7, kLastEnding = 17, kFirstMovie = 22,
                  kLastMovie = 32;
constexpr int32_t kListBgm = 1;
constexpr int32_t kClickSound = 0;
constexpr int32_t kSpriteLayer = 0;
// Slots a replay may have filled, released whenever the list lets go of its pictures.
constexpr int32_t kReleasedSlots[] = {kScreenChipSlot, kCutInSlot, kCutInFirstBandSlot,
                                     kCutInSecondBandSlot, kKGViewWatermarkSlot};
constexpr uint32_t kPressBits = kInputLeft | kInputTouch | kInputPageKey;

// The plates answer only while hovered: their pictures are the list's sprites.
const ChipEntry kEndingButtons[] = {
    {7, {31, 184, 427, 466}, {}, {387, 0, 783, 282}},
    {8, {442, 184, 838, 466}, {}, {387, 0, 783, 282}},
    {9, {853, 184, 1249, 466}, {}, {387, 0, 783, 282}},
    {10, {697, 556, 910, 599}, {639, 86, 852, 129}, {852, 86, 1065, 129}},
    {11, {994, 556, 1207, 599}, {0, 172, 213, 215}, {213, 172, 426, 215}},
    {12, {402, 308, 612, 348}, {504, 360, 714, 400}, {714, 360, 924, 400}},
    {13, {700, 308, 910, 348}, {714, 360, 924, 400}, {924, 360, 1134, 400}},
};
// Here and in the endings table the row number is the item number: row i is shown when flag base +
// step * i is on, and a click is turned back with id minus the first id. Rows must therefore stay
// in id order without gaps.
const ChipEntry kMovieButtons[] = {
    {22, {154, 114, 470, 338}, {}, {310, 0, 626, 224}},
    {23, {483, 114, 799, 338}, {}, {310, 0, 626, 224}},
    {24, {813, 114, 1129, 338}, {}, {310, 0, 626, 224}},
    {25, {154, 370, 470, 594}, {}, {310, 0, 626, 224}},
    {26, {483, 370, 799, 594}, {}, {310, 0, 626, 224}},
    {27, {813, 370, 1129, 594}, {}, {310, 0, 626, 224}},
    {28, {700, 264, 910, 304}, {}, {924, 240, 1134, 280}},
    {29, {95, 286, 305, 326}, {}, {294, 0, 504, 40}},
};
const ChipEntry kFunctionButtons[] = {
    {kBack, kBackButtonPlace, {924, 0, 971, 48}, {924, 48, 971, 96}},
    {kQuit, kSecondButtonPlace, {971, 0, 1018, 48}, {971, 48, 1018, 96}},
};

// The first six points lie a few pixels inside the top left corners of movie buttons 22 to 27, so
// warping the pointer there hovers them. Moving one of those buttons means moving its point too.
constexpr plat::Point kFocus[] = {{160, 120}, {490, 120}, {820, 120}, {160, 374},
                                 {490, 374}, {820, 374}, {1210, 670}, {1150, 670}};

int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageEndList];
}

void FreeSprites(CQuillon& app, EndListState& e) {
  for (int k = 0; k < EndListState::kMovieRows; ++k) {
    FreeExtrasSprite(app, e.plate[k]);
    FreeExtrasSprite(app, e.picture[k]);
  }
}

// Both callers get the DrawIdle from WaitForDrawThread; asking for it here makes that wait come
// before any slot is released.
void ReleasePictures(CQuillon& app, const DrawIdle& idle) {
  for (int32_t slot : kReleasedSlots) app.images.At(idle, size_t(slot)).Release();
}

void PlaceSprite(CQuillon& app, ExtrasSprite& sprite, int32_t x, int32_t y,
                 const plat::Rect& source) {
  AddExtrasSprite(app, sprite, kSpriteLayer, kScreenChipSlot, x, y, &source);
}

// Movies past the six places of the layout get no plate (their buttons are the layout's too).
void CreateMovieSprites(CQuillon& app, EndListState& e) {
  // The minimum keeps the loop inside the plate and picture arrays; a count of zero or less makes
  // no sprites.
  const int32_t count = std::min(SpecialValue(app, "moviecount"), int32_t(EndListState::kMovieRows));
  for (int32_t k = 0; k < count; ++k) {
    const MoviePlate p = MoviePlateOf(k);
    if (IsSystemFlagOn(app, MoviePart(app, k).flag)) {
      PlaceSprite(app, e.plate[k], p.plateX, p.plateY, p.title);
      PlaceSprite(app, e.picture[k], p.pictureX, p.pictureY, p.picture);
    } else {
      PlaceSprite(app, e.plate[k], p.plateX, p.plateY, kLockedPlate);
    }
  }
}

// Runs on entry and again after each replay, because by then the parts sheet's slot has been
// released and the sprites freed.
void Build(CQuillon& app, EndListState& e) {
  app.loaders().LoadChipPicture("EDBase.bmp", nullptr);
  app.loaders().LoadImageSlot("EDChip.kg", kScreenChipSlot, nullptr);
  AddEndListButtons(app);
  CreateMovieSprites(app, e);
  app.UpdateThumbButtons();
  app.sound().StopCV();
  app.sound().StopBGM();
  app.sound().StopSE();
  app.sound().PlayBGM(kListBgm);
  e.focus = -1;
  // Back and Leave leave drawing paused; it resumes here, once the sheet, buttons and sprites are
  // in place.
  app.SetDrawPaused(false);
  SubState(app) = kEndListRunning;
}

void Enter(CQuillon& app, EndListState& e) {
  app.ShowMessageWindow(false);
  // The handles are overwritten, not released, so the sprites of an earlier visit must already be
  // gone; Leave frees them.
  std::fill(std::begin(e.plate), std::end(e.plate), ExtrasSprite{});
  std::fill(std::begin(e.picture), std::end(e.picture), ExtrasSprite{});
  e.focus = -1;
  Build(app, e);
}

// Both outcomes lead to the Back sub-state, and e.replaying tells Back which cleanup is due.
void StartReplay(CQuillon& app, EndListState& e, const ListPart& part) {
  FreeSprites(app, e);
  e.replaying = StartSceneReplay(app, part.act, part.scene, part.part, true);
  if (!e.replaying) {
    SubState(app) = kEndListBack;
    return;
  }
  // The frame in hand may still draw the list's pictures.
  ReleasePictures(app, app.WaitForDrawThread());
  app.SetDrawPaused(true);
  SubState(app) = kEndListBack;
}

void RunScreen(CQuillon& app, EndListState& e) {
  app.buttons.Update(app.GetTick(), app.input().CursorX(), app.input().CursorY(),
                     app.input().Held(kPressBits));
  int32_t id = app.buttons.GetClickedId();
  // Cancelling overrides whatever button was clicked in the same frame.
  if (app.input().Released(kInputRight) || app.input().Pressed(kInputCancel)) id = kBack;
  const int32_t points = int32_t(std::size(kFocus));
  // The pointer is warped after this frame's button update, so a newly focused button only answers
  // as hovered from the next frame.
  MoveExtrasFocus(app, e.focus, points, kFocus, points);
  if (id == kBack) {
    e.leaveTarget = 0;
    SubState(app) = kEndListLeave;
  } else if (id == kQuit) {
    app.sound().PlaySystemSE(kClickSound);
    app.RequestQuit(false);
  } else if (id >= kFirstEnding && id <= kLastEnding) {
    // Id 9, for example, is ending 9 - 7 = 2, counted from zero.
    const ListPart part = EndingPart(app, id - kFirstEnding);
    if (IsSystemFlagOn(app, part.flag)) StartReplay(app, e, part);
  } else if (id >= kFirstMovie && id <= kLastMovie) {
    const ListPart part = MoviePart(app, id - kFirstMovie);
    if (IsSystemFlagOn(app, part.flag)) StartReplay(app, e, part);
  }
}

// "ENDLIST" waits under "DUMMY" while a replay runs; after a part that did not load it is on top.
void Back(CQuillon& app, EndListState& e) {
  app.SetDrawPaused(true);
  if (e.replaying) {
    // This pops "DUMMY" first, so that the pop below really takes "ENDLIST"; Build then pushes a
    // new one.
    FinishSceneReplay(app);
    e.replaying = false;
  } else {
    HideScenarioLayers(app);
  }
  app.buttons.Pop();  // "ENDLIST"
  SubState(app) = kEndListBuild;
}

void Leave(CQuillon& app, EndListState& e) {
  // The wait comes before the sprites and slots go, and its result is what ReleasePictures asks
  // for.
  const DrawIdle idle = app.WaitForDrawThread();
  FreeSprites(app, e);
  ReleasePictures(app, idle);
  // Stored before the stage is popped, so that the next visit starts from the beginning.
  SubState(app) = kEndListEnter;
  app.SetDrawPaused(true);
  app.buttons.Pop();
  if (e.leaveTarget == 0) app.PopGameStage();
}

}  // namespace

void AddEndListButtons(CQuillon& app) {
  app.buttons.Push("ENDLIST");
  for (const ChipEntry& e : kFunctionButtons) AddChipEntry(app, e);
  auto value = [&app](const char* name) {
    return int64_t(app.specialScenes.GetValue(app.specialScenes.FindVariable(name)));
  };
  // A count beyond the table has no buttons past its rows.
  auto addFlagged = [&](const ChipEntry* table, int32_t size, const char* countName,
                        const char* baseName, const char* stepName) {
    const int32_t count = ClampedCount(int32_t(value(countName)), size);
    // With a base of 100 and a step of 2, item 3 is shown when flag 106 is on.
    const int64_t base = value(baseName), step = value(stepName);
    for (int i = 0; i < count; ++i)
      if (IsSystemFlagOn(app, base + step * i)) AddChipEntry(app, table[i]);
  };
  addFlagged(kEndingButtons, int32_t(std::size(kEndingButtons)), "endingcount", "endingflagbase",
             "endingflagparitem");
  addFlagged(kMovieButtons, int32_t(std::size(kMovieButtons)), "moviecount", "movieflagbase",
             "movieflagparitem");
}

// Places run three to a row. For k = 4, column 1 and row 1 give a plate at (486, 373), a picture
// at (486, 419), the title strip from y 210 to 252 and the picture source {310, 470, 620, 645}.
// Titles start at y 42 because the locked plate fills the strip above them.
MoviePlate MoviePlateOf(int32_t k) {
  const int32_t column = k % 3, row = k / 3;
  MoviePlate p;
  p.plateX = p.pictureX = 156 + 330 * column;
  p.plateY = 117 + 256 * row;
  p.pictureY = 163 + 256 * row;
  p.title = plat::Rect{0, 42 + 42 * k, 309, 84 + 42 * k};
  // The sheet keeps the pictures in columns by row and in rows by column of the screen.
  p.picture = plat::Rect{310 * row, 295 + 175 * column, 310 + 310 * row, 470 + 175 * column};
  return p;
}

void EndListStage::RunFrame() {
  switch (SubState(m_app)) {
    case kEndListEnter:
      Enter(m_app, m_state);
      break;
    case kEndListBuild:
      Build(m_app, m_state);
      break;
    case kEndListRunning:
      RunScreen(m_app, m_state);
      break;
    case kEndListBack:
      Back(m_app, m_state);
      break;
    case kEndListLeave:
      Leave(m_app, m_state);
      break;
    default:
      break;
  }
}

EndListStage& AttachEndListScreen(CQuillon& app) {
  // The registry receives the stage through the unique_ptr; the caller gets a reference and must
  // not delete it.
  return *app.stages().Register(kStageEndList, std::make_unique<EndListStage>(app));
}
