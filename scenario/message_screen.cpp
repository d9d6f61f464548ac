// The message screen: a page of the running scenario laid out, its voice started and its
// characters revealed, then the wait at its end for what the player does there: turn the page,
// auto and skip modes, hide the window, replay the voice, the backlog and the other screens,
// the quick save and load, the return to a return point and the boss key.
#include "scenario/message_screen.h"

#include <algorithm>

#include "app/main_wnd.h"
#include "app/quillon.h"
#include "app/save_load_mode.h"
#include "app/script_flags.h"
#include "app/sound_policy.h"
#include "scenario/interpreter.h"
#include "scenario/interpreter_state.h"
#include "scenario/message_screen_state.h"
#include "scenario/script.h"

namespace {

// The window area in which the pointer brings the window buttons up.
constexpr int32_t kWindowAreaTop = 545;
constexpr int32_t kWindowAreaRight = 1279;
constexpr int32_t kWindowAreaBottom = 719;

// Commands of the taskbar's buttons.
constexpr int32_t kWindowAuto = 200;
constexpr int32_t kWindowSkip = 201;
constexpr int32_t kWindowStop = 202;

// Actions at a page end: the window buttons' ids, and what keys, the right button and swipes
// stand for.
constexpr int32_t kActionNone = 0;
constexpr int32_t kActionBacklog = 1;
constexpr int32_t kActionAuto = 2;
constexpr int32_t kActionSkip = 3;
constexpr int32_t kActionHide = 4;
constexpr int32_t kActionQuickSave = 5;
constexpr int32_t kActionQuickLoad = 6;
constexpr int32_t kActionMenu = 7;
constexpr int32_t kActionConfig = 8;
constexpr int32_t kActionReplayVoice = 9;
constexpr int32_t kActionStatus = 10;
constexpr int32_t kActionUnfoldStatus = 11;
constexpr int32_t kActionFoldStatus = 12;
constexpr int32_t kActionSaveScreen = 13;
constexpr int32_t kActionLoadScreen = 14;
constexpr int32_t kActionWindowButtons = 15;
constexpr int32_t kActionJump = 16;
constexpr int32_t kActionReturn = 17;
constexpr int32_t kActionShare = 18;

constexpr int32_t kClickSound = 0;
constexpr int32_t kStatusFoldFrames = 30;
// The page-wait indicator moves on after more than this many frames, through 18 frames.
constexpr uint32_t kIndicatorFrames = 6;
constexpr int32_t kIndicatorLast = 17;

// The novel page's tint (red in the low byte) by message style, and its alpha.
constexpr uint32_t kStyleTints[4] = {0x36AEF3, 0xDEEA76, 0xE19DFF, 0xEF9F98};
constexpr int32_t kStyleAlpha = 148;

int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageScript];
}

const BacklogEntry* NewestPage(const CQuillon& app) {
  return app.backlog.entries.empty() ? nullptr : &app.backlog.entries.back();
}

// The page's text speed in frames per character.
int32_t PageTextSpeed(const CQuillon& app) {
  return app.messageWindow.voiceLine ? app.system.novelTextSpeed : app.system.textSpeed;
}

int32_t PageAutoWait(const CQuillon& app) {
  return app.messageWindow.voiceLine ? app.system.novelAutoWait : app.system.autoWait;
}

void SetAutoDeadline(CQuillon& app) {
  app.messageScreen->autoDeadline = app.tick + uint32_t(PageAutoWait(app));
}

bool VoicePlaying(CQuillon& app) {
  return app.sound().cv().IsPlaying();
}

bool SpokenPage(const CQuillon& app, const BacklogEntry& e) {
  return e.character != app.env.narratorCharacter && e.voice != 0;
}

// A voice the player replayed in a loop goes on until something stops it.
void StopLoopingReplay(CQuillon& app) {
  if (app.system.voiceLoop && app.messageScreen->voiceReplayed) app.sound().StopCV();
}

// The page's voice is one auto mode waits for: voices on, a speaker who is not the narrator,
// a voice, and the speaker's own voice setting on.
bool VoiceCounts(const CQuillon& app, const BacklogEntry& e) {
  if (app.system.voiceOff || !SpokenPage(app, e)) return false;
  const int32_t slot = GetVoiceSlot(e.character);
  return slot >= 0 && slot < int32_t(sizeof app.system.charaVoiceOff) &&
         app.system.charaVoiceOff[slot] == 0;
}

void EndModesByClick(CQuillon& app) {
  app.skipMode = 0;
  if (app.system.autoCancel) app.autoMode = 0;
  app.UpdateThumbButtons();
}

void EndModes(CQuillon& app) {
  app.autoMode = 0;
  app.skipMode = 0;
  app.UpdateThumbButtons();
}

bool ClickHeld(const CQuillon& app) {
  return app.input().Held(kInputLeft) || app.input().Held(kInputPageKey) ||
         app.input().Held(kInputTouch);
}

// The window buttons stay off while the window is on screen: enabled again only when the
// player keeps them always shown.
void FollowButtonSetting(CQuillon& app) {
  if (!app.system.messageButtonsShown) app.buttons.SetEnabled(false);
  app.messageWindow.statusLabel = 0;
}

// --- laying out, voice, reveal ---------------------------------------------------------------

void LayOutPage(CQuillon& app) {
  CScript* script = GetScript(app);
  app.ExecTextCommand(script ? script->GetCurrentCommand() : nullptr);
  app.messageScreen->voiceReplayed = false;
  MessageWindowState& m = app.messageWindow;
  if (app.IsTextInstant()) m.pageComplete = 1;
  if (app.IsLineSkippable() && (app.skipMode || app.input().Held(kInputSkipKey)))
    m.pageComplete = 1;
  SubState(app) = kScriptPageVoice;
}

void StartPageVoice(CQuillon& app) {
  if (const BacklogEntry* e = NewestPage(app)) {
    if (app.system.voiceCutOnAdvance) app.sound().StopCV();
    const bool skipping = app.skipMode || app.input().Held(kInputSkipKey);
    if (!skipping && SpokenPage(app, *e)) app.sound().PlayCV(e->character, e->voice, false);
  }
  SubState(app) = kScriptPageReveal;
}

void RevealPage(CQuillon& app) {
  MessageWindowState& m = app.messageWindow;
  if (app.IsLineSkippable() &&
      (app.input().Held(kInputSkipKey) || app.IsTextInstant() || app.skipMode))
    m.pageComplete = 1;
  if (app.input().Released(kInputLeft) || app.input().Released(kInputRight) ||
      app.input().Pressed(kInputPageKey) || app.input().Released(kInputTouch))
    m.pageComplete = 1;
  if (ClickHeld(app)) EndModesByClick(app);
  if (app.input().Released(kInputRight) || app.input().Held(kInputCancel)) EndModes(app);
  if (!m.pageComplete) {
    // Nothing shows while the page the draw thread last copied starts after this frame. A
    // speed below 1 shows the page whole (IsTextInstant).
    const bool drawnAhead = app.drawCopy->messageWindow.pageStartTick > app.tick;
    const int32_t speed = PageTextSpeed(app);
    if (speed < 1) {
      m.pageComplete = 1;
    } else {
      m.revealed =
          drawnAhead ? 0 : int32_t((app.tick - m.pageStartTick) / uint32_t(speed));
      if (m.revealed >= m.charCount) m.pageComplete = 1;
    }
    if (!m.pageComplete) return;
  }
  SubState(app) = kScriptPageWait;
  m.animTick = app.tick;
  SetAutoDeadline(app);
}

// --- the page wait ---------------------------------------------------------------------------

// The action the right button stands for by the player's setting; -1 leaves the action as the
// earlier sources chose it, boss is set for the boss key.
int32_t RightButtonAction(CQuillon& app, bool* boss) {
  switch (app.system.rightButtonAction) {
    case 0:
    case 2:
      return kActionHide;
    case 1:
      return kActionMenu;
    case 3:
      return kActionConfig;
    case 4:
      return app.noQuickSave ? -1 : kActionSaveScreen;
    case 5:
      return app.noQuickSave ? -1 : kActionLoadScreen;
    case 6:
      return kActionSkip;
    case 7:
      return kActionAuto;
    case 8:
      *boss = true;
      return -1;
    default:
      app.errors().ShowByKey("uiInvalidFunctionRightButton");
      return kActionNone;
  }
}

int32_t ChooseAction(CQuillon& app, int32_t clicked, int32_t command, bool* boss) {
  int32_t action = clicked;
  if (command == kWindowAuto) action = kActionAuto;
  if (command == kWindowSkip) action = kActionSkip;
  if (app.input().Released(kInputRight)) {
    StopLoopingReplay(app);
    const int32_t a = RightButtonAction(app, boss);
    if (a >= 0) action = a;
  }
  if (app.input().Pressed(kInputHideKey)) action = kActionHide;
  if (app.input().Released(kInputWheelUp) || app.input().Pressed(kInputBacklogKey) ||
      app.input().Pressed(kInputUpKey))
    action = kActionBacklog;
  if (app.input().Pressed(kInputMenuKey)) action = kActionMenu;
  if (app.input().Pressed(kInputAutoKey)) action = kActionAuto;
  if (app.input().Pressed(kInputQuickSaveKey)) action = kActionQuickSave;
  if (app.input().Pressed(kInputQuickLoadKey)) action = kActionQuickLoad;
  if (app.input().Pressed(kInputConfigKey)) action = kActionConfig;
  if (app.input().Pressed(kInputRightKey)) action = kActionReplayVoice;
  // Each swipe is taken once: its recogniser starts again when it is seen.
  struct Swipe {
    int32_t direction, action;
  } constexpr kSwipes[] = {{3, kActionAuto}, {4, kActionSkip}, {1, kActionBacklog},
                           {2, kActionHide}};
  for (const Swipe& s : kSwipes) {
    if (!app.input().gestures().IsPan(s.direction)) continue;
    app.input().gestures().Reset(GestureManager::kSlotPan);
    action = s.action;
  }
  if (app.input().Pressed(kInputJumpKey)) action = kActionJump;
  return action;
}

// A screen opened over the page: the page's frame held on screen under it.
void OpenScreenOverPage(CQuillon& app, int32_t stage) {
  app.StopEffect();
  app.HideWindowNotice();
  app.SnapshotScreen();
  app.SetDrawPaused(true);
  app.sound().PlaySystemSE(kClickSound);
  app.buttons.SetEnabled(false);
  app.ShowMessageWindow(false);
  app.HideStatusBar();
  app.SetCharacterLayerVisible(false);
  app.SetMessageLayerVisible(false);
  app.SetCutInLayerVisible(false);
  app.OnMessageWindowShown(false);
  app.PushGameStage(stage);
  SubState(app) = kScriptBackFromScreen;
}

bool Advances(const CQuillon& app) {
  return app.input().Released(kInputLeft) || app.input().Pressed(kInputPageKey) ||
         app.input().Released(kInputTouch) || app.input().Released(kInputWheelDown) ||
         app.input().Pressed(kInputDownKey);
}

void CarryOut(CQuillon& app, int32_t action, const BacklogEntry* e) {
  MessageScreenState& ms = *app.messageScreen;
  int32_t& sub = SubState(app);
  switch (action) {
    case kActionBacklog:
      // The first page of a game has no page before it to look back to.
      if (app.backlog.Size() <= 1) return;
      app.StopEffect();
      app.HideWindowNotice();
      app.sound().PlaySystemSE(kClickSound);
      app.SetMessageLayerVisible(false);
      StopLoopingReplay(app);
      app.PushGameStage(kStageBacklog);
      sub = kScriptBackFromBacklog;
      return;
    case kActionAuto:
      app.sound().PlaySystemSE(kClickSound);
      if (!app.autoMode) {
        app.autoMode = 1;
        StopLoopingReplay(app);
        app.skipMode = 0;
      } else {
        app.autoMode = 0;
      }
      app.UpdateThumbButtons();
      sub = kScriptBatch;
      return;
    case kActionSkip:
      if (!app.system.skipOption && !app.messageWindow.alreadyRead) return;
      app.sound().PlaySystemSE(kClickSound);
      app.skipMode = 1;
      StopLoopingReplay(app);
      app.autoMode = 0;
      app.UpdateThumbButtons();
      sub = kScriptBatch;
      return;
    case kActionHide:
      app.sound().PlaySystemSE(kClickSound);
      app.SnapshotScreen();
      sub = kScriptHideWindow;
      return;
    case kActionQuickSave:
      app.sound().PlaySystemSE(kClickSound);
      if (app.noQuickSave) return;
      app.StopEffect();
      app.HideWindowNotice();
      app.SnapshotScreen();
      if (app.system.noQuery[kQuestionQuickSave]) {
        sub = kScriptQuickSave;
      } else {
        app.OpenQuery(kQuerySave, kQuestionQuickSave);
        sub = kScriptQuickSaveAsked;
      }
      return;
    case kActionQuickLoad: {
      app.sound().PlaySystemSE(kClickSound);
      const int32_t index = app.system.quickSaveIndex;
      if (app.noQuickSave || index < 0 || index > 7) return;
      app.StopEffect();
      app.HideWindowNotice();
      if (app.system.noQuery[kQuestionQuickLoad]) {
        sub = kScriptQuickLoad;
      } else {
        app.OpenQuery(kQueryLoad, kQuestionQuickLoad);
        sub = kScriptQuickLoadAsked;
      }
      return;
    }
    case kActionMenu:
    case kActionJump:
      return;
    case kActionConfig:
      OpenScreenOverPage(app, kStageConfig);
      return;
    case kActionReplayVoice:
      if (!e || !SpokenPage(app, *e)) return;
      app.sound().PlayCV(e->character, e->voice, app.system.voiceLoop != 0);
      ms.voiceReplayed = true;
      return;
    case kActionStatus:
      OpenScreenOverPage(app, kStageStatus);
      return;
    case kActionUnfoldStatus:
      if (app.system.statusBarHidden) sub = kScriptStatusFold;
      return;
    case kActionFoldStatus:
      if (!app.system.statusBarHidden) sub = kScriptStatusFold;
      return;
    case kActionSaveScreen:
    case kActionLoadScreen:
      app.SetSaveLoadMode(action == kActionSaveScreen ? 1 : 0, 0);
      OpenScreenOverPage(app, kStageSaveLoad);
      return;
    case kActionWindowButtons:
      app.system.messageButtonsShown = app.system.messageButtonsShown ? 0 : 1;
      app.buttons.Pop();
      app.SetMessageButtons();
      return;
    case kActionReturn:
      if (!app.saves().HasReturnPoint()) return;
      if (app.system.noQuery[kQuestionReturn]) {
        sub = kScriptReturn;
      } else {
        app.OpenQuery(kQueryReturn, kQuestionReturn);
        sub = kScriptReturnAsked;
      }
      return;
    case kActionShare:
      app.ShareScreenshot();
      return;
    default:
      if (!Advances(app)) return;
      StopLoopingReplay(app);
      ms.voiceReplayed = false;
      sub = kScriptBatch;
      return;
  }
}

void WaitAtPageEnd(CQuillon& app) {
  MessageWindowState& m = app.messageWindow;
  int32_t& sub = SubState(app);
  const BacklogEntry* e = NewestPage(app);
  const int32_t command = app.mainWnd.PopWindowCommand();

  // The background voice gives way to a speaking character.
  app.sound().KeepBackgroundVoice();

  const bool inWindow = app.input().CursorX() >= 0 && app.input().CursorX() <= kWindowAreaRight &&
                        app.input().CursorY() >= kWindowAreaTop &&
                        app.input().CursorY() <= kWindowAreaBottom;
  const bool shown = !m.buttonsLocked && (app.system.messageButtonsShown || inWindow);
  app.buttons.SetEnabled(shown);
  m.buttonsShown = shown ? 1 : 0;

  if (app.autoMode || app.skipMode) {
    if (ClickHeld(app)) EndModesByClick(app);
    // The input that ends a mode does nothing else.
    if (app.input().Released(kInputRight) || app.input().Held(kInputCancel) ||
        command == kWindowStop) {
      EndModes(app);
      return;
    }
  }

  const int32_t clicked = shown ? app.UpdateButtons() : -1;
  m.statusLabel = shown ? app.buttons.GetHoverId() : 0;

  if ((app.input().Held(kInputSkipKey) || app.skipMode) && app.IsLineSkippable()) {
    app.game.flags[kFlagVoiceAdvance] = 0;
    sub = kScriptBatch;
    return;
  }

  if (e) {
    const bool counts = VoiceCounts(app, *e);
    // Flag 40 turns the page once its voice has ended, or at once without a voice to wait for.
    if (app.game.flags[kFlagVoiceAdvance] == 1 && !(counts && VoicePlaying(app))) {
      app.game.flags[kFlagVoiceAdvance] = 0;
      sub = kScriptBatch;
      return;
    }
    if (app.autoMode) {
      const bool advance = counts ? !VoicePlaying(app)
                                  : int32_t(app.tick - app.messageScreen->autoDeadline) > 0;
      if (advance) {
        sub = kScriptBatch;
        return;
      }
    }
  }

  bool boss = false;
  const int32_t action = ChooseAction(app, clicked, command, &boss);

  RememberSceneEffect(app);

  if (app.input().Pressed(kInputBoss) || boss) {
    app.StopEffect();
    app.PushGameStage(kStageBossKey);
    sub = kScriptBackFromBossKey;
    return;
  }

  CarryOut(app, action, e);

  if (app.tick - m.animTick > kIndicatorFrames) {
    m.waitIconStep = m.waitIconStep >= kIndicatorLast ? 0 : m.waitIconStep + 1;
    m.animTick = app.tick;
  }
}

// --- the date bar's fold, the hidden window, the ways back ------------------------------------

void StartStatusFold(CQuillon& app) {
  app.buttons.Remove(kActionFoldStatus);
  app.buttons.Remove(kActionUnfoldStatus);
  app.messageScreen->statusSlideStart = app.tick;
  SubState(app) = kScriptStatusFolding;
}

void StepStatusFold(CQuillon& app) {
  const int32_t t =
      int32_t(std::min<uint32_t>(app.tick - app.messageScreen->statusSlideStart, kStatusFoldFrames));
  app.SlideStatusBar(t * 100 / kStatusFoldFrames, !app.system.statusBarHidden);
  if (t < kStatusFoldFrames) return;
  app.system.statusBarHidden = app.system.statusBarHidden ? 0 : 1;
  app.ShowStatusBar(app.IsStatusBarShown());
  SubState(app) = kScriptPageWait;
}

void HideWindow(CQuillon& app) {
  app.messageWindow.shown = 0;
  app.buttons.Push("Message Hide");
  app.HideStatusBar();
  app.OnMessageWindowShown(false);
  SubState(app) = kScriptWindowHidden;
}

void WaitWhileHidden(CQuillon& app) {
  // With the right button set to hide the window, the right button does not bring it back.
  if ((app.input().Released(kInputRight) && app.system.rightButtonAction != 0) ||
      app.input().Released(kInputLeft) || app.input().Pressed(kInputHideKey) ||
      app.input().Pressed(kInputTouch))
    SubState(app) = kScriptShowWindow;
}

void ShowWindowAgain(CQuillon& app) {
  app.messageWindow.shown = 1;
  app.buttons.Pop();
  // The date bar comes back as the script left it.
  app.ShowStatusBar(app.IsStatusBarShown());
  app.OnMessageWindowShown(true);
  FollowButtonSetting(app);
  SubState(app) = kScriptPageWait;
}

void BackFromScreen(CQuillon& app) {
  app.buttons.SetEnabled(true);
  app.ShowMessageWindow(true);
  app.ShowStatusBar(app.IsStatusBarShown());
  app.SetCharacterLayerVisible(true);
  app.SetMessageLayerVisible(true);
  app.SetCutInLayerVisible(true);
  app.SetDrawPaused(false);
  app.OnMessageWindowShown(true);
  FollowButtonSetting(app);
  RestartSceneEffect(app);
  app.viewports().SetFromFlags();
  app.UpdateThumbButtons();
  SetAutoDeadline(app);
  SubState(app) = kScriptPageWait;
}

void BackFromBacklog(CQuillon& app) {
  RestartSceneEffect(app);
  app.viewports().SetFromFlags();
  app.OnMessageWindowShown(true);
  FollowButtonSetting(app);
  SetAutoDeadline(app);
  app.UpdateThumbButtons();
  app.SetMessageLayerVisible(true);
  app.SetDrawPaused(false);
  SubState(app) = kScriptPageWait;
}

void BackFromBossKey(CQuillon& app) {
  app.SetCharacterLayerVisible(true);
  app.SetMessageLayerVisible(true);
  app.SetCutInLayerVisible(true);
  app.SetDrawPaused(false);
  app.OnMessageWindowShown(true);
  FollowButtonSetting(app);
  RestartSceneEffect(app);
  app.viewports().SetFromFlags();
  app.ShowExtraMessageButton(app.game.flags[kFlagExtraButton] != 0);
  SetAutoDeadline(app);
  app.UpdateThumbButtons();
  SubState(app) = kScriptPageWait;
}

// --- quick save, quick load, return ----------------------------------------------------------

void BackToPage(CQuillon& app) {
  RestartSceneEffect(app);
  SetAutoDeadline(app);
  SubState(app) = kScriptPageWait;
}

void QuickSaveNow(CQuillon& app) {
  CallService(app.services.playSystemVoice, kSystemVoiceQuickSave);
  app.QuickSave();
  BackToPage(app);
}

// A loaded game enters the scenario again where it was saved.
void ResumeLoadedGame(CQuillon& app) {
  app.ClearGameStageStack();
  app.ResumeScene();
  app.ShowStatusBar(app.IsStatusBarShown());
  RememberSceneEffect(app);
  ResumeSceneEffect(app);
  app.viewports().SetFromFlags();
  app.ShowExtraMessageButton(app.game.flags[kFlagExtraButton] != 0);
}

void BackToTitle(CQuillon& app) {
  app.SetGameStage(kStageTitle);
  SubState(app) = kScriptEnter;
}

void QuickLoadNow(CQuillon& app) {
  SubState(app) = kScriptPageWait;
  const int32_t index = app.system.quickSaveIndex;
  if (index < 0 || index > 7) return;
  app.ResetGameState();
  app.InitNewGame();
  if (!app.saves().LoadGame(152 + index, nullptr)) {
    app.errors().ShowByKey("uiToTitleSinceSaveError");
    BackToTitle(app);
    return;
  }
  ResumeLoadedGame(app);
  CallService(app.services.playSystemVoice, kSystemVoiceQuickLoad);
  SubState(app) = kScriptSoundWait;
}

void ReturnNow(CQuillon& app) {
  if (CScript* script = GetScript(app))
    app.persistent.RaiseReadMark(script->GetGlobalSceneNo(), script->cursor);
  app.saves().WriteSystemData();
  const uint32_t fileId = uint32_t(app.game.flags[kFlagReturnFile]);
  const int32_t index = app.game.flags[kFlagReturnIndex] - 1;
  app.ResetGameState();
  app.InitNewGame();
  if (!app.saves().LoadReturnPoint(fileId, index)) {
    app.errors().Show("リターン処理が失敗しましたのでタイトルに戻ります");
    BackToTitle(app);
    return;
  }
  ResumeLoadedGame(app);
  SubState(app) = kScriptSoundWait;
}

// The answer of the question asked before a quick save, quick load or return.
void Answered(CQuillon& app, int32_t yes) {
  if (app.GetQueryResult() == 1) {
    SubState(app) = yes;
    return;
  }
  BackToPage(app);
}

}  // namespace

bool CQuillon::IsTextInstant() {
  return PageTextSpeed(*this) < 1;
}

bool CQuillon::IsLineSkippable() {
  return messageWindow.alreadyRead || system.skipOption;
}

void CQuillon::ApplyMessageStyle() {
  const int32_t style = game.flags[kFlagMessageStyle];
  const uint32_t tint = kStyleTints[style >= 0 && style <= 3 ? style : 0];
  messageWindow.tintRed = uint8_t(tint);
  messageWindow.tintGreen = uint8_t(tint >> 8);
  messageWindow.tintBlue = uint8_t(tint >> 16);
  messageWindow.tintAmount = kStyleAlpha;
}

void RunMessageScreen(CQuillon& app) {
  switch (SubState(app)) {
    case kScriptPage:
      LayOutPage(app);
      return;
    case kScriptPageVoice:
      StartPageVoice(app);
      return;
    case kScriptPageReveal:
      RevealPage(app);
      return;
    case kScriptPageWait:
      WaitAtPageEnd(app);
      return;
    case kScriptStatusFold:
      StartStatusFold(app);
      return;
    case kScriptStatusFolding:
      StepStatusFold(app);
      return;
    case kScriptHideWindow:
      HideWindow(app);
      return;
    case kScriptWindowHidden:
      WaitWhileHidden(app);
      return;
    case kScriptShowWindow:
      ShowWindowAgain(app);
      return;
    case kScriptBackFromScreen:
      BackFromScreen(app);
      return;
    case kScriptBackFromBacklog:
      BackFromBacklog(app);
      return;
    case kScriptBackFromBossKey:
      BackFromBossKey(app);
      return;
    case kScriptQuickSaveAsked:
      Answered(app, kScriptQuickSave);
      return;
    case kScriptQuickSave:
      QuickSaveNow(app);
      return;
    case kScriptQuickLoadAsked:
      Answered(app, kScriptQuickLoad);
      return;
    case kScriptQuickLoad:
      QuickLoadNow(app);
      return;
    case kScriptReturnAsked:
      Answered(app, kScriptReturn);
      return;
    case kScriptReturn:
      ReturnNow(app);
      return;
    default:
      return;
  }
}
