// The system popup, game stage 9, step by step: the frozen frame and the buttons sliding in
// behind an empty context, the running menu with its keys and focus points, and the ways out:
// back to the map, to the save and load screen in the popup's place, to the configuration, to
// the title after its question.
#include "screens/popup.h"

#include <memory>

#include "app/image_slots.h"
#include "app/quillon.h"
#include "app/sound_policy.h"
#include "screens/save_slots.h"

namespace {

constexpr int32_t kSoundOpen = 2, kSoundClose = 3, kSoundClick = 0;

// Focus points in screen order (save, load, configuration, title, quit, close): the buttons'
// vertical centres on the column the buttons share.
constexpr int kFocusPoints = 6;
constexpr int32_t kFocusX = 1245;
constexpr int32_t kFocusY[kFocusPoints] = {209, 261, 313, 364, 416, 468};

ButtonDesc PopupButton(int32_t id, plat::Rect hit, uint32_t key, plat::Rect normal, plat::Rect hover) {
  ButtonDesc d = ChipButtonDesc(id, hit, kMessageChipSlot, normal, hover);
  d.keyBit = key;
  return d;
}

const ButtonDesc kButtons[kPopupButtonCount] = {
    PopupButton(kPopupCloseButton, {1119, 446, 1281, 491}, kInputCancel, {71, 726, 233, 771},
                {71, 771, 233, 816}),
    PopupButton(kPopupSaveButton, {1119, 187, 1281, 232}, 0, {71, 276, 233, 321},
                {71, 321, 233, 366}),
    PopupButton(kPopupLoadButton, {1119, 239, 1281, 284}, 0, {71, 366, 233, 411},
                {71, 411, 233, 456}),
    PopupButton(kPopupConfigButton, {1119, 291, 1281, 336}, 0, {71, 456, 233, 501},
                {71, 501, 233, 546}),
    PopupButton(kPopupTitleButton, {1119, 342, 1281, 387}, 0, {71, 546, 233, 591},
                {71, 591, 233, 636}),
    PopupButton(kPopupQuitButton, {1119, 394, 1281, 439}, 0, {71, 636, 233, 681},
                {71, 681, 233, 726}),
};

int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStagePopup];
}

// The sheet the buttons are cut from: the popup's own while it is loaded.
int32_t SheetSlot(const CQuillon& app) {
  return app.images[kPopupOwnSheetSlot].tiles.empty() ? kMessageChipSlot : kPopupOwnSheetSlot;
}

ButtonDesc OnSheet(const CQuillon& app, const ButtonDesc& b) {
  ButtonDesc d = b;
  for (int32_t& slot : d.imageSlot) slot = SheetSlot(app);
  return d;
}

// Saving is off (a tutorial started from the extras): no save and no load button.
bool Offered(const CQuillon& app, const ButtonDesc& b) {
  return !(app.noQuickSave && (b.id == kPopupSaveButton || b.id == kPopupLoadButton));
}

void SystemVoice(CQuillon& app, int32_t event) {
  CallService(app.services.playSystemVoice, event);
}

void FreeSlideSprites(CQuillon& app, PopupState& p) {
  for (int32_t& s : p.slideSprites) app.ReleaseSprite(&s, 1);
}

// The frozen frame goes with the popup's own sheet: every way out releases both.
void ReleaseFrozenFrame(CQuillon& app, PopupState& p, const DrawIdle& idle) {
  app.images.At(idle, kPopupOwnSheetSlot).Release();
  app.images.At(idle, kPopupCaptureSlot).Release();
  app.ReleaseSprite(&p.captureSprite, 1);
}

void FreezeFrame(CQuillon& app, PopupState& p, const DrawIdle& idle) {
  CDD9Texture& target = app.images.At(idle, kPopupCaptureSlot);
  target.Release();
  const int32_t w = app.env.screenWidth, h = app.env.screenHeight;
  if (app.env.singleTexture)
    target.CreateClamped(&app.d3d.Edit(idle), w, h, false, true);
  else
    target.Create(&app.d3d.Edit(idle), w, h, false, true);
  // Without the capture the menu opens over no frozen frame.
  app.CaptureScreen(kPopupCaptureSlot);
  p.captureSprite = app.AllocSprite(1, 0);
  if (p.captureSprite >= 0)
    app.SetImageSprite(1, p.captureSprite, kPopupCaptureSlot, 0, 0, nullptr);
}

void StartSlide(CQuillon& app, PopupState& p) {
  int n = 0;
  for (const ButtonDesc& b : kButtons) {
    if (!Offered(app, b)) continue;
    const int32_t s = app.AllocSprite(1, 0);
    p.slideSprites[n++] = s;
    if (s < 0) continue;
    app.SetImageSprite(1, s, SheetSlot(app), kPopupSlideStartX, b.hit.top, &b.source[0]);
    Sprite* sprite = app.GetSprite(1, s);
    sprite->targetX = b.hit.left;
    sprite->motionFlags = kMotionX;
    sprite->motionStart = app.tick;
    sprite->motionEnd = p.slideEnd;
  }
}

void EnterPopup(CQuillon& app, PopupState& p) {
  app.UpdateThumbButtons();
  const DrawIdle idle = app.WaitForDrawThread();
  p.captureSprite = -1;
  for (int32_t& s : p.slideSprites) s = -1;
  // A save made through the menu keeps the frame the player saves on as its thumbnail, taken
  // now, before the menu covers it.
  app.SnapshotScreen();
  FreezeFrame(app, p, idle);
  // Without a sheet of its own the popup shows the message window's cells.
  app.images.At(idle, kPopupOwnSheetSlot).Release();
  app.loaders().LoadImageSlot(kPopupOwnSheet, kPopupOwnSheetSlot, nullptr);
  // Nothing can be clicked while the menu slides in.
  app.buttons.Push(nullptr);
  p.slideEnd = app.tick;
  if (!app.system.screenEffects) {
    p.slideEnd += kPopupSlideFrames;
    StartSlide(app, p);
  }
  app.sound().PlaySystemSE(kSoundOpen);
  p.focus = -1;
  app.SetDrawPaused(false);
  SubState(app) = kPopupSliding;
}

void Slide(CQuillon& app, PopupState& p) {
  if (app.tick < p.slideEnd) return;
  FreeSlideSprites(app, p);
  app.buttons.Pop();
  app.buttons.Push("Popup");
  for (const ButtonDesc& b : kButtons) {
    if (!Offered(app, b)) continue;
    const ButtonDesc d = OnSheet(app, b);
    app.AddButton(&d);
  }
  SubState(app) = kPopupRunning;
}

void MoveFocus(CQuillon& app, PopupState& p, int32_t step) {
  int32_t& focus = p.focus;
  if (step < 0)
    focus = focus <= 0 ? kFocusPoints - 1 : focus - 1;
  else
    focus = focus < 0 || focus >= kFocusPoints - 1 ? 0 : focus + 1;
  app.input().WarpPointer(kFocusX, kFocusY[focus]);
}

void OpenConfig(CQuillon& app, PopupState& p) {
  const DrawIdle idle = app.WaitForDrawThread();
  app.SetMessageLayerVisible(false);
  app.SetCharacterLayerVisible(false);
  app.SetCutInLayerVisible(false);
  // Hidden, not switched off: the bar comes back as the script left it, and the script's flag
  // goes into later saves unchanged.
  if (!app.presetChoices) app.HideStatusBar();
  SystemVoice(app, kSystemVoiceConfiguration);
  app.buttons.SetEnabled(false);
  app.buttons.Pop();
  ReleaseFrozenFrame(app, p, idle);
  app.SetDrawPaused(true);
  SubState(app) = kPopupBackFromConfig;
  app.PushGameStage(kStageConfig);
}

void RunMenu(CQuillon& app, PopupState& p) {
  int32_t clicked = app.UpdateButtons();
  if (app.input().Released(kInputRight) || app.input().Pressed(kInputCancel) ||
      app.input().Pressed(kInputMenuKey))
    clicked = kPopupCloseButton;
  // Checked after the ways to close, so that it wins when both come in one frame.
  if (app.input().Pressed(kInputConfigKey)) clicked = kPopupConfigButton;
  if (app.input().Pressed(kInputUpKey)) MoveFocus(app, p, -1);
  if (app.input().Pressed(kInputDownKey)) MoveFocus(app, p, 1);
  if (app.input().Pressed(kInputBoss)) {
    app.PushGameStage(kStageBossKey);
    return;
  }
  int32_t& sub = SubState(app);
  switch (clicked) {
    case kPopupCloseButton:
      app.sound().PlaySystemSE(kSoundClose);
      sub = kPopupClosing;
      return;
    case kPopupSaveButton:
    case kPopupLoadButton:
      app.SetSaveLoadMode(clicked == kPopupSaveButton ? 1 : 0, 0);
      p.nextStage = kStageSaveLoad;
      sub = kPopupToSaveLoad;
      return;
    case kPopupConfigButton:
      OpenConfig(app, p);
      return;
    case kPopupTitleButton:
      SystemVoice(app, kSystemVoiceToTitle);
      sub = kPopupTitleChosen;
      return;
    case kPopupQuitButton:
      // A declined quit comes back to the running menu.
      app.sound().PlaySystemSE(kSoundClick);
      app.RequestQuit(false);
      return;
    default:
      return;
  }
}

void AskTitle(CQuillon& app) {
  if (app.system.noQuery[kQuestionTitle]) {
    SubState(app) = kPopupToTitle;
    return;
  }
  app.OpenQuery(kQueryTitle, kQuestionTitle);
  SubState(app) = kPopupTitleAsked;
}

void ToTitle(CQuillon& app, PopupState& p) {
  const DrawIdle idle = app.WaitForDrawThread();
  app.buttons.Pop();
  app.buttons.SetEnabled(false);
  ReleaseFrozenFrame(app, p, idle);
  app.ResetGameState();
  app.SetGameStage(kStageTitle);
  app.game.subState[kStageTitle] = 0;
  SubState(app) = kPopupEnter;
}

void BackFromConfig(CQuillon& app) {
  app.SetMessageLayerVisible(true);
  app.SetCharacterLayerVisible(true);
  app.SetCutInLayerVisible(true);
  app.ShowStatusBar(app.IsStatusBarShown());
  app.buttons.SetEnabled(true);
  SubState(app) = kPopupEnter;
  app.PopGameStage();
}

void ClosePopup(CQuillon& app, PopupState& p, bool toSaveLoad) {
  const DrawIdle idle = app.WaitForDrawThread();
  app.buttons.Pop();
  ReleaseFrozenFrame(app, p, idle);
  app.SetDrawPaused(true);
  SubState(app) = kPopupEnter;
  // The save and load screen takes the popup's place, so that leaving it returns to the map.
  if (toSaveLoad)
    app.SetGameStage(p.nextStage);
  else
    app.PopGameStage();
}

}  // namespace

void PopupStage::RunFrame() {
  CQuillon& app = m_app;
  PopupState& p = m_state;
  switch (SubState(app)) {
    case kPopupEnter:
      EnterPopup(app, p);
      return;
    case kPopupSliding:
      Slide(app, p);
      return;
    case kPopupRunning:
      RunMenu(app, p);
      return;
    case kPopupTitleChosen:
      AskTitle(app);
      return;
    case kPopupTitleAsked:
      SubState(app) = app.GetQueryResult() == 0 ? kPopupRunning : kPopupToTitle;
      return;
    case kPopupToTitle:
      ToTitle(app, p);
      return;
    case kPopupBackFromConfig:
      BackFromConfig(app);
      return;
    case kPopupClosing:
      ClosePopup(app, p, false);
      return;
    case kPopupToSaveLoad:
      ClosePopup(app, p, true);
      return;
    default:
      return;
  }
}

PopupStage& AttachPopup(CQuillon& app) {
  return *app.stages().Register(kStagePopup, std::make_unique<PopupStage>(app));
}
