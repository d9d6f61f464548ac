// The choice screen, game stage 5, by sub-state: entering (layout and preset choices), showing
// the buttons, the automatic save, the untimed and the timed running states, the choice made,
// leaving for stage 4, the screens it opens and the way back from them, and the quick save and
// load.
#include "scenario/choice_screen.h"

#include <memory>

#include "app/image_slots.h"
#include "app/quillon.h"
#include "app/script_flags.h"
#include "app/sound_policy.h"
#include "scenario/interpreter.h"
#include "scenario/script.h"

namespace {

// Ids of the context: the message-window functions below 19, then the choices.
constexpr int32_t kIdBacklog = 1;
constexpr int32_t kIdAuto = 2;
constexpr int32_t kIdSkip = 3;
constexpr int32_t kIdHide = 4;
constexpr int32_t kIdQuickSave = 5;
constexpr int32_t kIdQuickLoad = 6;
constexpr int32_t kIdMenu = 7;
constexpr int32_t kIdConfig = 8;
constexpr int32_t kIdReplayVoice = 9;
constexpr int32_t kIdSave = 13;
constexpr int32_t kIdLoad = 14;
constexpr int32_t kIdShare = 18;
constexpr int32_t kIdFirstChoice = 19;
constexpr int32_t kIdBossKey = -2;  // the right button's boss-key function, no button

constexpr int kMaxChoices = 5;
constexpr int kMaxLayout1Choices = 3;

// The right button's functions by SystemData::rightButtonAction 0..8.
constexpr int32_t kRightButtonIds[] = {kIdHide,  kIdMenu, kIdHide, kIdConfig, kIdSave,
                                       kIdLoad,  kIdSkip, kIdAuto, kIdBossKey};

// The pointer is over the window in the bottom 175 rows.
constexpr int32_t kWindowAreaTop = 545;
constexpr int32_t kWindowAreaBottom = 719;
constexpr int32_t kWindowAreaRight = 1279;

// Swipe directions of the pan recogniser.
constexpr int32_t kPanBacklog = 1, kPanHide = 2, kPanAuto = 3, kPanSkip = 4;

constexpr uint32_t kIndicatorFrames = 6;
constexpr int32_t kIndicatorSteps = 18;

// The clock of a timed choice: ten steps of six frames over eight pictures in a column.
constexpr uint32_t kClockFrames = 6;
constexpr int32_t kClockSteps = 10;
constexpr int32_t kClockPicture[kClockSteps] = {0, 1, 1, 2, 3, 4, 4, 5, 6, 7};
constexpr int32_t kClockX = 672, kClockY = 116;

constexpr uint32_t kReadColour = 0xCDC1B4;
constexpr uint32_t kUnreadColour = 0xFFFFFF;

constexpr int32_t kClickSound = 0;
constexpr int32_t kQuickSaveQuestion = 3, kQuickSaveQueryType = 2;
constexpr int32_t kQuickLoadQuestion = 4, kQuickLoadQueryType = 3;
constexpr int32_t kQuickRingFirst = 152;
constexpr int32_t kQuickRingSize = 8;

constexpr int32_t kSceneChoice = 1, kSceneMap = 3;
constexpr int32_t kReadMarkScenes = 5000;

int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageChoice];
}

bool Timed(const ChoiceState& c) {
  return c.timeLimit != 0;
}

// The buttons the layout shows: the three-choice layout has room for three.
int32_t ShownChoices(const ChoiceState& c) {
  const int32_t n = c.layout == 1 ? kMaxLayout1Choices : kMaxChoices;
  return c.count < 0 ? 0 : c.count > n ? n : c.count;
}

// Both layouts put the cursor points of their choices 64 rows apart.
constexpr int32_t kCursorX = 970;
constexpr int32_t CursorY(int32_t k) {
  return 94 + 64 * k;
}

// A preset names a target only when it is a shown choice, or with a time limit the timeout
// target, and that target is a part; any other value is left to the player.
bool PresetNamesTarget(const ChoiceState& c, int32_t value) {
  const int32_t last = Timed(c) ? c.count : c.count - 1;
  return value >= 0 && value <= last && value < kMaxChoices && c.parts[value] != -1;
}

void MoveFocus(CQuillon& app, const ChoiceState& c, ChoiceScreenState& s, int32_t step) {
  const int32_t shown = ShownChoices(c);
  if (shown == 0) return;
  int32_t& focus = s.focus;
  if (step < 0)
    focus = focus <= 0 || focus >= shown ? shown - 1 : focus - 1;
  else
    focus = focus < 0 || focus + 1 >= shown ? 0 : focus + 1;
  app.input().WarpPointer(kCursorX, CursorY(focus));
}

void StepIndicator(CQuillon& app) {
  MessageWindowState& m = app.messageWindow;
  if (app.tick - m.animTick < kIndicatorFrames) return;
  m.animTick = app.tick;
  m.waitIconStep = (m.waitIconStep + 1) % kIndicatorSteps;
}

void StepClock(CQuillon& app, ChoiceState& c, ChoiceScreenState& s) {
  if (app.tick < c.nextIconStep) return;
  c.nextIconStep += kClockFrames;
  s.clockStep = (s.clockStep + 1) % kClockSteps;
  app.ReallocateSprite(&s.clockSprite, &s.clockLayer, 1);
  if (s.clockSprite < 0) return;
  const int32_t f = kClockPicture[s.clockStep];
  const plat::Rect source{945, 31 * f, 973, 31 * f + 31};
  app.SetImageSprite(s.clockLayer, s.clockSprite, kMessageChipSlot, kClockX, kClockY, &source);
}

void Choose(CQuillon& app, ChoiceState& c, ChoiceScreenState& s, int32_t k) {
  // A voice the player replayed in a loop ends with the choice, as it ends with a turned page.
  if (app.system.voiceLoop && s.voiceReplayed) app.sound().StopCV();
  s.voiceReplayed = false;
  app.sound().PlaySystemSE(kClickSound);
  c.chosen = k;
  SubState(app) = kChoiceChosen;
}

// The id the player's input stands for this frame; later inputs override earlier ones.
int32_t InputId(CQuillon& app, int32_t clicked) {
  int32_t id = clicked;
  if (app.input().Released(kInputRight)) {
    const int32_t action = app.system.rightButtonAction;
    if (action >= 0 && action < int32_t(sizeof kRightButtonIds / sizeof *kRightButtonIds))
      id = kRightButtonIds[action];
    else
      app.errors().ShowByKey("uiInvalidFunctionRightButton");
  }
  if (app.input().Pressed(kInputHideKey)) id = kIdHide;
  if (app.input().Pressed(kInputWheelUp) || app.input().Pressed(kInputBacklogKey)) id = kIdBacklog;
  if (app.input().Pressed(kInputMenuKey)) id = kIdMenu;
  if (app.input().Pressed(kInputAutoKey)) id = kIdAuto;
  if (app.input().Pressed(kInputQuickSaveKey)) id = kIdQuickSave;
  if (app.input().Pressed(kInputQuickLoadKey)) id = kIdQuickLoad;
  if (app.input().Pressed(kInputConfigKey)) id = kIdConfig;
  return id;
}

// Swipes stand for the window functions; each is consumed.
int32_t GestureId(CQuillon& app, int32_t id) {
  struct Pan {
    int32_t direction, id;
  };
  for (const Pan& p : {Pan{kPanAuto, kIdAuto}, Pan{kPanSkip, kIdSkip}, Pan{kPanBacklog, kIdBacklog},
                       Pan{kPanHide, kIdHide}}) {
    if (!app.input().gestures().IsPan(p.direction)) continue;
    app.input().gestures().Reset(-1);
    id = p.id;
  }
  return id;
}

// Caption, label place and colour of every choice button shown: a choice whose target part
// has a read mark is drawn in the read colour.
void SetChoiceButtonTexts(CQuillon& app, const ChoiceState& c) {
  CScript* script = GetScript(app);
  const SceneRecord* current = script ? script->GetCurrentScene() : nullptr;
  const int32_t shown = ShownChoices(c);
  for (int32_t k = 0; k < shown; ++k) {
    ButtonRecord* b = app.buttons.Find(kIdFirstChoice + k);
    if (!b || b->id == -1) continue;
    b->text = c.captions[k];
    // Both layouts cut their boxes from the same 54-row strip and put the label at the
    // button's corner plus this offset: the caption sits 12 rows into its own box in either.
    // An offset of 66 in the three-row layout would put it into the next box down, one row
    // pitch (65) below, so that the box a click chooses showed the caption above it.
    b->textX = 95;
    b->textY = 12;
    // The record looked up is the one of the current scene's number with the target part.
    bool read = false;
    if (current) {
      for (int32_t i = 0; i < script->sceneCount; ++i) {
        const SceneRecord& r = script->sceneTable[i];
        if (r.scene != current->scene || r.part != c.parts[k]) continue;
        const int32_t base = ActBase(r.act);
        const int32_t id = base < 0 ? -1 : base + i;
        read = id >= 0 && id < kReadMarkScenes && app.persistent.readMarks[size_t(id)] > 0;
        break;
      }
    }
    b->textColour = read ? kReadColour : kUnreadColour;
  }
}

// Frees the clock icon (in the layer it was made in); its index becomes -1.
void FreeChoiceSprites(CQuillon& app, ChoiceScreenState& s) {
  if (s.clockSprite >= 0) app.FreeSprite(s.clockSprite, s.clockLayer);
  s.clockSprite = -1;
}

// The screens opened from the choice leave it with nothing of it on screen.
void LeaveForScreen(CQuillon& app, ChoiceScreenState& s) {
  FreeChoiceSprites(app, s);
}

// A screen opened over the choice stops the effect and the particles, which would draw over
// it; they start again from the copies taken on entry when the choice comes back.
void StopEffectForScreen(CQuillon& app) {
  app.StopEffect();
}

// Flag 23 stays as the script left it: the bar comes back by it, and a save made from a screen
// opened here keeps it.
void HideWindowAndBar(CQuillon& app) {
  app.ShowMessageWindow(false);
  app.buttons.SetEnabled(false);
  if (!app.presetChoices) app.HideStatusBar();
}

void OpenScreen(CQuillon& app, ChoiceScreenState& s, int32_t stage) {
  StopEffectForScreen(app);
  LeaveForScreen(app, s);
  HideWindowAndBar(app);
  app.SetMessageLayerVisible(false);
  app.SetCharacterLayerVisible(false);
  app.SetCutInLayerVisible(false);
  app.buttons.Pop();
  app.SetDrawPaused(true);
  app.PushGameStage(stage);
  SubState(app) = kChoiceBack;
}

void ReplayNewestVoice(CQuillon& app, ChoiceScreenState& s) {
  const BacklogEntry* e = app.backlog.entries.empty() ? nullptr : &app.backlog.entries.back();
  if (!e || e->voice == 0 || e->character == app.env.narratorCharacter) return;
  app.sound().PlayCV(e->character, e->voice, app.system.voiceLoop != 0);
  s.voiceReplayed = true;
}

void CarryOut(CQuillon& app, ChoiceState& c, ChoiceScreenState& s, int32_t id) {
  int32_t& sub = SubState(app);
  switch (id) {
    case kIdBacklog:
      if (app.backlog.Size() > 1) sub = kChoiceBacklog;
      return;
    case kIdAuto:
      app.skipMode = c.savedSkip = 0;
      app.autoMode = c.savedAuto = app.autoMode ? 0 : 1;
      return;
    case kIdSkip:
      app.autoMode = c.savedAuto = 0;
      app.skipMode = c.savedSkip = app.skipMode ? 0 : 1;
      return;
    case kIdHide:
      app.SnapshotScreen();
      sub = kChoiceHide;
      return;
    case kIdConfig:
      app.sound().PlaySystemSE(kClickSound);
      app.SnapshotScreen();
      sub = kChoiceConfig;
      return;
    case kIdQuickSave:
      if (app.noQuickSave) return;
      StopEffectForScreen(app);
      app.SnapshotScreen();
      app.sound().PlaySystemSE(kClickSound);
      if (app.system.noQuery[kQuickSaveQuestion]) {
        sub = kChoiceQuickSave;
        return;
      }
      app.OpenQuery(kQuickSaveQueryType, kQuickSaveQuestion);
      sub = kChoiceQuickSaveAsked;
      return;
    case kIdQuickLoad: {
      const int32_t index = app.system.quickSaveIndex;
      if (app.noQuickSave || index < 0 || index >= kQuickRingSize) return;
      StopEffectForScreen(app);
      app.SnapshotScreen();
      app.sound().PlaySystemSE(kClickSound);
      if (app.system.noQuery[kQuickLoadQuestion]) {
        sub = kChoiceQuickLoad;
        return;
      }
      app.OpenQuery(kQuickLoadQueryType, kQuickLoadQuestion);
      sub = kChoiceQuickLoadAsked;
      return;
    }
    case kIdReplayVoice:
      ReplayNewestVoice(app, s);
      return;
    case kIdSave:
    case kIdLoad:
      if (app.noQuickSave) return;
      app.SnapshotScreen();
      c.saveMode = id == kIdSave ? 1 : 0;
      sub = kChoiceSaveLoad;
      return;
    case kIdShare:
      app.ShareScreenshot();
      return;
    default:
      if (id >= kIdFirstChoice && id < kIdFirstChoice + ShownChoices(c))
        Choose(app, c, s, id - kIdFirstChoice);
      return;
  }
}

void Enter(CQuillon& app, ChoiceState& c, ChoiceScreenState& s) {
  s = ChoiceScreenState();
  c.chosen = 0;
  c.savedAuto = app.autoMode;
  c.savedSkip = app.skipMode;
  app.UpdateThumbButtons();
  RememberSceneEffect(app);

  c.layout = app.game.flags[kFlagChoiceLayout];
  if (c.layout >= 2) {
    app.errors().Show("選択肢のタイプが異常です");
    c.layout = 0;
  }

  if (app.presetChoices) {
    if (app.presetChoiceIndex >= 0 && app.presetChoiceIndex <= 7) {
      const int32_t value = app.presetChoiceList[app.presetChoiceIndex++];
      c.chosen = PresetNamesTarget(c, value) ? value : -1;
      if (c.chosen != -1) {
        SubState(app) = kChoiceChosen;
        return;
      }
    } else {
      c.chosen = -1;
    }
  }
  SubState(app) = kChoiceShow;
}

void Show(CQuillon& app, const ChoiceState& c, ChoiceScreenState& s) {
  const bool always = app.system.messageButtonsShown != 0;
  app.ShowMessageWindow(true);
  AddChoiceButtons(app, c, always, Timed(c));
  // The way back from the other screens leaves the buttons switched off.
  app.buttons.SetEnabled(true);
  s.pointerOverWindow = always;
  SetChoiceButtonTexts(app, c);
  app.messageWindow.animTick = app.tick;
  app.messageWindow.pageComplete = 1;
  app.SetDrawPaused(false);
  SubState(app) = kChoiceStart;
}

void Start(CQuillon& app, ChoiceState& c, ChoiceScreenState& s) {
  if (app.autoSaveRequest) {
    app.autoSaveRequest = 0;
    // The save takes the frame on screen, the question under the choices, as its thumbnail.
    app.AutoSave();
  }
  if (!Timed(c)) {
    SubState(app) = kChoiceRunning;
    return;
  }
  c.timerStart = app.tick;
  c.timerEnd = app.tick + uint32_t(c.timeLimit) * 60u;
  c.nextIconStep = app.tick + kClockFrames;
  s.clockStep = 0;
  SubState(app) = kChoiceTimed;
}

void FollowPointer(CQuillon& app, const ChoiceState& c, ChoiceScreenState& s) {
  if (app.system.messageButtonsShown) return;
  const bool over = app.input().CursorY() >= kWindowAreaTop &&
                    app.input().CursorY() <= kWindowAreaBottom &&
                    app.input().CursorX() <= kWindowAreaRight;
  if (over == s.pointerOverWindow) return;
  s.pointerOverWindow = over;
  app.buttons.Pop();
  AddChoiceButtons(app, c, over, false);
  SetChoiceButtonTexts(app, c);
  app.messageWindow.buttonsShown = over ? 1 : 0;
}

void RunUntimed(CQuillon& app, ChoiceState& c, ChoiceScreenState& s) {
  FollowPointer(app, c, s);
  const int32_t clicked = app.UpdateButtons();
  const int32_t hover = app.buttons.GetHoverId();
  app.messageWindow.statusLabel = hover < kIdFirstChoice ? hover : 0;

  int32_t id = InputId(app, clicked);
  if (app.input().Pressed(kInputUpKey) || app.input().Pressed(kInputLeftKey))
    MoveFocus(app, c, s, -1);
  if (app.input().Pressed(kInputDownKey) || app.input().Pressed(kInputRightKey))
    MoveFocus(app, c, s, 1);
  if (app.input().Pressed(kInputBoss) || id == kIdBossKey) {
    app.PushGameStage(kStageBossKey);
    return;
  }
  id = GestureId(app, id);
  CarryOut(app, c, s, id);
  StepIndicator(app);
}

void RunTimed(CQuillon& app, ChoiceState& c, ChoiceScreenState& s) {
  const int32_t clicked = app.UpdateButtons();
  if (app.input().Pressed(kInputUpKey)) MoveFocus(app, c, s, -1);
  if (app.input().Pressed(kInputDownKey)) MoveFocus(app, c, s, 1);
  if (clicked >= kIdFirstChoice && clicked < kIdFirstChoice + ShownChoices(c)) {
    Choose(app, c, s, clicked - kIdFirstChoice);
    return;
  }
  StepIndicator(app);
  StepClock(app, c, s);
  if (app.tick >= c.timerEnd) {
    c.timerEnd += 60;
    Choose(app, c, s, c.count);
  }
}

void LoadChosen(CQuillon& app, const ChoiceState& c) {
  CScript* script = GetScript(app);
  const bool target = c.chosen >= 0 && c.chosen < kMaxChoices;
  if (!script || !target || !script->Load(c.act, c.scene, c.parts[c.chosen])) {
    // A timed choice keeps counting down: the clock's next turn tries its target again.
    SubState(app) = Timed(c) ? kChoiceTimed : kChoiceRunning;
    return;
  }
  app.saves().AdvanceReturnPoint();
  const SceneRecord* record = script->GetCurrentScene();
  if (record && (record->type == kSceneChoice || record->type == kSceneMap))
    app.saves().SaveReturnPoint();
  SubState(app) = kChoiceLeave;
}

void Leave(CQuillon& app, const ChoiceState& c, ChoiceScreenState& s) {
  app.buttons.Pop();
  FreeChoiceSprites(app, s);
  app.autoMode = app.system.stopAutoAtChoice ? c.savedAuto : 0;
  app.skipMode = app.system.stopSkipAtChoice ? c.savedSkip : 0;
  if (!app.system.messageButtonsShown) {
    app.buttons.SetEnabled(false);
    app.messageWindow.buttonsShown = 0;
  } else {
    app.messageWindow.buttonsShown = 1;
  }
  app.ClearMessageText();
  app.ResetMessageWindowLayout();
  app.UpdateThumbButtons();
  app.game.flags[kFlagChoiceLayout] = 0;
  app.SetGameStage(kStageScript);
  SubState(app) = kChoiceEnter;
}

void OpenBacklog(CQuillon& app, ChoiceScreenState& s) {
  StopEffectForScreen(app);
  LeaveForScreen(app, s);
  // The backlog's own rows show the question: the window's text and plate under its translucent
  // picture would read twice. Back() shows the layer again.
  app.SetMessageLayerVisible(false);
  app.backlog.GetEntry(0);
  app.buttons.Pop();
  app.PushGameStage(kStageBacklog);
  SubState(app) = kChoiceBack;
}

void HideWindow(CQuillon& app, ChoiceScreenState& s) {
  LeaveForScreen(app, s);
  HideWindowAndBar(app);
  app.buttons.Push("DUMMY");
  SubState(app) = kChoiceHidden;
}

void WaitWhileHidden(CQuillon& app) {
  if (!(app.input().Released(kInputLeft) || app.input().Released(kInputRight) ||
        app.input().Pressed(kInputHideKey) || app.input().Pressed(kInputTouch)))
    return;
  app.buttons.Pop();
  app.buttons.Pop();
  app.SetDrawPaused(true);
  SubState(app) = kChoiceBack;
}

void Back(CQuillon& app) {
  app.ShowMessageWindow(true);
  app.buttons.SetEnabled(true);
  app.SetMessageLayerVisible(true);
  app.SetCharacterLayerVisible(true);
  app.SetCutInLayerVisible(true);
  app.ShowStatusBar(app.IsStatusBarShown());
  if (!app.system.messageButtonsShown) {
    app.buttons.SetEnabled(false);
    app.messageWindow.buttonsShown = 0;
  }
  app.messageWindow.statusLabel = 0;
  app.viewports().SetFromFlags();
  ResumeSceneEffect(app);
  app.SetDrawPaused(true);
  SubState(app) = kChoiceShow;
}

void Answered(CQuillon& app, int32_t yes) {
  if (app.GetQueryResult() == 1) {
    SubState(app) = yes;
    return;
  }
  ResumeSceneEffect(app);
  SubState(app) = kChoiceRunning;
}

void QuickSaveNow(CQuillon& app) {
  CallService(app.services.playSystemVoice, kSystemVoiceQuickSave);
  app.QuickSave();
  ResumeSceneEffect(app);
  SubState(app) = kChoiceRunning;
}

void QuickLoadNow(CQuillon& app, ChoiceScreenState& s) {
  SubState(app) = kChoiceRunning;
  const int32_t index = app.system.quickSaveIndex;
  if (index < 0 || index >= kQuickRingSize) return;
  FreeChoiceSprites(app, s);
  // The choices' context goes with the choice: the loaded page pushes its own.
  app.buttons.Pop();
  app.ResetGameState();
  app.InitNewGame();
  if (!app.saves().LoadGame(kQuickRingFirst + index, nullptr)) {
    app.errors().ShowByKey("uiToTitleSinceSaveError");
    app.SetGameStage(kStageTitle);
    return;
  }
  app.ClearGameStageStack();
  app.ResumeScene();
  app.ResetMessageWindowLayout();
  CallService(app.services.playSystemVoice, kSystemVoiceQuickLoad);
  app.game.subState[kStageScript] = 0;
  SubState(app) = kChoiceEnter;
}

}  // namespace

void AddChoiceButtons(CQuillon& app, const ChoiceState& c, bool withWindowButtons,
                      bool restricted) {
  app.buttons.Push("SELECT");
  // Every choice is cut from the same strip of the window sheet, hover below normal.
  auto add = [&app](int32_t id, int32_t top) {
    const ButtonDesc d =
        SheetButtonDesc(id, plat::Rect{242, top, 1038, top + 54}, kMessageChipSlot, 0, 289);
    app.AddButton(&d);
  };
  const int32_t shown = ShownChoices(c);
  for (int32_t i = 0; i < shown; ++i)
    add(kIdFirstChoice + i, c.layout == 1 ? 66 + 65 * i : 64 + 64 * i);
  if (withWindowButtons) app.AddMessageWindowEntries(app.noQuickSave != 0 || restricted);
}

void ChoiceStage::RunFrame() {
  CQuillon& app = m_app;
  ChoiceState& c = m_choice;
  ChoiceScreenState& s = m_screen;
  switch (SubState(app)) {
    case kChoiceEnter:
      Enter(app, c, s);
      return;
    case kChoiceShow:
      Show(app, c, s);
      return;
    case kChoiceStart:
      Start(app, c, s);
      return;
    case kChoiceRunning:
      RunUntimed(app, c, s);
      return;
    case kChoiceTimed:
      RunTimed(app, c, s);
      return;
    case kChoiceChosen:
      LoadChosen(app, c);
      return;
    case kChoiceLeave:
      Leave(app, c, s);
      return;
    case kChoiceBacklog:
      OpenBacklog(app, s);
      return;
    case kChoiceConfig:
      OpenScreen(app, s, kStageConfig);
      return;
    case kChoiceHide:
      HideWindow(app, s);
      return;
    case kChoiceHidden:
      WaitWhileHidden(app);
      return;
    case kChoiceSaveLoad:
      app.SetSaveLoadMode(c.saveMode, 0);
      OpenScreen(app, s, kStageSaveLoad);
      return;
    case kChoiceBack:
      Back(app);
      return;
    case kChoiceQuickSaveAsked:
      Answered(app, kChoiceQuickSave);
      return;
    case kChoiceQuickSave:
      QuickSaveNow(app);
      return;
    case kChoiceQuickLoadAsked:
      Answered(app, kChoiceQuickLoad);
      return;
    case kChoiceQuickLoad:
      QuickLoadNow(app, s);
      return;
    default:
      return;
  }
}

ChoiceStage& AttachChoiceScreen(CQuillon& app) {
  return *app.stages().Register(kStageChoice, std::make_unique<ChoiceStage>(app));
}

ChoiceStage& ChoiceOf(CQuillon& app) {
  if (auto* stage = dynamic_cast<ChoiceStage*>(app.stages().Find(kStageChoice))) return *stage;
  return AttachChoiceScreen(app);
}
