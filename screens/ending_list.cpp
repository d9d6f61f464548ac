// The ending list, stage 23, step by step.
#include "screens/ending_list.h"

#include <algorithm>
#include <iterator>

#include "app/quillon.h"
#include "screens/extras_kit.h"
#include "screens/list_parts.h"
#include "screens/list_screens.h"

namespace {

constexpr int32_t kBack = 1, kQuit = 3, kFirstEnding = 7, kLastEnding = 17, kFirstMovie = 22,
                  kLastMovie = 32;
constexpr int32_t kListBgm = 1;
constexpr int32_t kClickSound = 0;
constexpr int32_t kSpriteLayer = 0;
// Slots a replay may have filled, released whenever the list lets go of its pictures.
constexpr int32_t kReleasedSlots[] = {kScreenChipSlot, kCutInSlot, kCutInFirstBandSlot,
                                     kCutInSecondBandSlot, kKGViewWatermarkSlot};
constexpr uint32_t kPressBits = kInputLeft | kInputTouch | kInputPageKey;

constexpr plat::Point kFocus[] = {{160, 120}, {490, 120}, {820, 120}, {160, 374},
                                 {490, 374}, {820, 374}, {1210, 670}, {1150, 670}};

int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageEndList];
}

void FreeSprites(CQuillon& app) {
  EndListState& e = *app.endList;
  for (int k = 0; k < EndListState::kMovieRows; ++k) {
    FreeExtrasSprite(app, e.plate[k]);
    FreeExtrasSprite(app, e.picture[k]);
  }
}

void ReleasePictures(CQuillon& app, const DrawIdle& idle) {
  for (int32_t slot : kReleasedSlots) app.images.At(idle, size_t(slot)).Release();
}

void PlaceSprite(CQuillon& app, ExtrasSprite& sprite, int32_t x, int32_t y,
                 const plat::Rect& source) {
  AddExtrasSprite(app, sprite, kSpriteLayer, kScreenChipSlot, x, y, &source);
}

// Movies past the six places of the layout get no plate (their buttons are the layout's too).
void CreateMovieSprites(CQuillon& app) {
  EndListState& e = *app.endList;
  const int32_t count = std::min(SpecialValue(app, "moviecount"), int32_t(EndListState::kMovieRows));
  for (int32_t k = 0; k < count; ++k) {
    const MoviePlate p = MoviePlateOf(k);
    if (app.IsSystemFlagOn(MoviePart(app, k).flag)) {
      PlaceSprite(app, e.plate[k], p.plateX, p.plateY, p.title);
      PlaceSprite(app, e.picture[k], p.pictureX, p.pictureY, p.picture);
    } else {
      PlaceSprite(app, e.plate[k], p.plateX, p.plateY, kLockedPlate);
    }
  }
}

void Build(CQuillon& app) {
  app.LoadChipPicture("EDBase.bmp", nullptr);
  app.LoadImageSlot("EDChip.kg", kScreenChipSlot, nullptr);
  app.SetEndListButtons();
  CreateMovieSprites(app);
  app.UpdateThumbButtons();
  app.StopCV();
  app.StopBGM();
  app.StopSE();
  app.PlayBGM(kListBgm);
  app.endList->focus = -1;
  app.SetDrawPaused(false);
  SubState(app) = kEndListRunning;
}

void Enter(CQuillon& app) {
  app.ShowMessageWindow(false);
  EndListState& e = *app.endList;
  std::fill(std::begin(e.plate), std::end(e.plate), ExtrasSprite{});
  std::fill(std::begin(e.picture), std::end(e.picture), ExtrasSprite{});
  e.focus = -1;
  Build(app);
}

void StartReplay(CQuillon& app, const ListPart& part) {
  FreeSprites(app);
  app.endList->replaying = StartSceneReplay(app, part.act, part.scene, part.part, true);
  if (!app.endList->replaying) {
    SubState(app) = kEndListBack;
    return;
  }
  // The frame in hand may still draw the list's pictures.
  ReleasePictures(app, app.WaitForDrawThread());
  app.SetDrawPaused(true);
  SubState(app) = kEndListBack;
}

void RunScreen(CQuillon& app) {
  app.buttons.Update(app.GetTick(), app.cursorX, app.cursorY, app.IsInputHeld(kPressBits));
  int32_t id = app.buttons.GetClickedId();
  if (app.IsInputReleased(kInputRight) || app.IsInputPressed(kInputCancel)) id = kBack;
  const int32_t points = int32_t(std::size(kFocus));
  MoveExtrasFocus(app, app.endList->focus, points, kFocus, points);
  if (id == kBack) {
    app.endList->leaveTarget = 0;
    SubState(app) = kEndListLeave;
  } else if (id == kQuit) {
    app.PlaySystemSE(kClickSound);
    app.RequestQuit(false);
  } else if (id >= kFirstEnding && id <= kLastEnding) {
    const ListPart part = EndingPart(app, id - kFirstEnding);
    if (app.IsSystemFlagOn(part.flag)) StartReplay(app, part);
  } else if (id >= kFirstMovie && id <= kLastMovie) {
    const ListPart part = MoviePart(app, id - kFirstMovie);
    if (app.IsSystemFlagOn(part.flag)) StartReplay(app, part);
  }
}

// "ENDLIST" waits under "DUMMY" while a replay runs; after a part that did not load it is on top.
void Back(CQuillon& app) {
  app.SetDrawPaused(true);
  if (app.endList->replaying) {
    FinishSceneReplay(app);
    app.endList->replaying = false;
  } else {
    HideScenarioLayers(app);
  }
  app.buttons.Pop();  // "ENDLIST"
  SubState(app) = kEndListBuild;
}

void Leave(CQuillon& app) {
  const DrawIdle idle = app.WaitForDrawThread();
  FreeSprites(app);
  ReleasePictures(app, idle);
  SubState(app) = kEndListEnter;
  app.SetDrawPaused(true);
  app.buttons.Pop();
  if (app.endList->leaveTarget == 0) app.PopGameStage();
}

}  // namespace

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

void CQuillon::RunEndListStage() {
  switch (SubState(*this)) {
    case kEndListEnter:
      Enter(*this);
      break;
    case kEndListBuild:
      Build(*this);
      break;
    case kEndListRunning:
      RunScreen(*this);
      break;
    case kEndListBack:
      Back(*this);
      break;
    case kEndListLeave:
      Leave(*this);
      break;
    default:
      break;
  }
}

void AttachEndListScreen(CQuillon& app) {
  app.services.stageHandlers[kStageEndList] = [&app] { app.RunEndListStage(); };
}
