// The title screen, game stage 3, step by step: entering and leaving the title's pictures and
// music, the main menu with its keyboard focus, the notice, the extras menu with its sound test,
// the data menu that initialises all data, and the ways out to a new game and other screens.
#include "screens/title.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include "app/quillon.h"
#include "app/save_load_mode.h"
#include "app/script_flags.h"
#include "app/sound_policy.h"
#include "platform/time/time.h"

namespace {

constexpr uint32_t kNoticeEndBits = kInputLeft | kInputRight | kInputPageKey | kInputCancel |
                                    kInputTouch;

// The table entries of the notice's two sprites.
constexpr int kVeilEntry = 0;
constexpr int kNoticeEntry = 1;

// Main menu ids.
constexpr int32_t kNewGame = 1, kLoad = 2, kConfiguration = 4, kExtras = 5, kDataMenu = 6,
                  kQuitGame = 7;
// Data menu ids.
constexpr int32_t kDataInitialise = 1, kDataBack = 3;

// The bonus scenario's first part.
constexpr int32_t kBonusAct = 7, kBonusScene = 100, kBonusPart = 100;

// The three menus' buttons. "titlechip.kg" packs the chips rather than laying them at the
// buttons' places: each entry names its normal chip's corner, the hover chip lies below it.
struct MenuButton {
  int32_t id;
  plat::Rect hit;
  int32_t sheetX, sheetY;
};
// (left..right) at the menus' common top and bottom.
constexpr plat::Rect MenuRect(int left, int right) { return plat::Rect{left, 611, right, 663}; }
const MenuButton kMainMenuButtons[] = {
    {kNewGame, MenuRect(76, 250), 0, 0},        {kLoad, MenuRect(285, 458), 0, 104},
    {kExtras, MenuRect(673, 846), 0, 312},      {kConfiguration, MenuRect(493, 638), 0, 208},
    {kDataMenu, MenuRect(881, 994), 0, 416},    {kQuitGame, MenuRect(1029, 1204), 0, 520},
};
const MenuButton kExtrasMenuButtons[] = {
    {kTitleExtrasGallery, MenuRect(186, 309), 175, 0},
    {kTitleExtrasReminiscence, MenuRect(319, 493), 175, 104},
    {kTitleExtrasMusic, MenuRect(503, 648), 175, 208},
    {kTitleExtrasEndList, MenuRect(658, 828), 175, 312},
    {kTitleExtrasStories, MenuRect(838, 1008), 175, 416},
    {kTitleExtrasBack, MenuRect(1173, 1260), 175, 624},
    {kTitleExtrasBonus, {20, 599, 176, 676}, 349, 0},
    {kTitleExtrasViewer, MenuRect(1018, 1163), 175, 520},
};
const MenuButton kDataMenuButtons[] = {{kDataInitialise, MenuRect(864, 977), 0, 416},
                                       {kDataBack, MenuRect(1173, 1260), 175, 624}};

void AddMenuButton(CQuillon& app, const MenuButton& b) {
  const ButtonDesc d = SheetButtonDesc(b.id, b.hit, kScreenChipSlot, b.sheetX, b.sheetY);
  app.AddButton(&d);
}

constexpr int32_t kTitleBgm = 1;
constexpr int32_t kClickSound = 0;

int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageTitle];
}

void SystemVoice(CQuillon& app, int event) {
  CallService(app.services.playSystemVoice, event);
}

// The layer switches, message window, date bar and play switches of a screen without scenario.
void QuietScene(CQuillon& app) {
  app.SetMessageLayerVisible(false);
  app.SetCharacterLayerVisible(false);
  app.SetCutInLayerVisible(false);
  app.SetUpperItemLayerVisible(true);
  app.SetLowerItemLayerVisible(true);
  app.ShowBackgroundLayer(true);
  app.ShowMessageWindow(false);
  app.game.flags[kFlagStatusBar] = 0;  // the date bar is not shown
  if (!app.presetChoices) app.HideStatusBar();
}

void ClearPlaySwitches(CQuillon& app) {
  app.autoMode = 0;
  app.skipMode = 0;
  app.presetChoices = 0;
}

void LoadTitlePictures(CQuillon& app) {
  app.loaders().LoadChipPicture("title.bmp", nullptr);
  app.loaders().LoadImageSlot("titlechip.kg", kScreenChipSlot, nullptr);
}

// Forgets every sprite of the title's table without freeing it.
void ClearSpriteTable(TitleState& t) {
  for (int i = 0; i < TitleState::kSpriteEntries; ++i) t.sprite[i] = t.layer[i] = -1;
}

void FreeSprites(CQuillon& app, TitleState& t) {
  for (int i = 0; i < TitleState::kSpriteEntries; ++i) {
    if (t.sprite[i] != -1) app.FreeSprite(t.sprite[i], t.layer[i]);
  }
  ClearSpriteTable(t);
}

// A new sprite of the table's entry, or -1 when the layer has none free.
int32_t AddTitleSprite(CQuillon& app, TitleState& t, int entry, int32_t layer) {
  const int32_t index = app.AllocSprite(layer, 0);
  if (index == -1) return -1;
  t.sprite[entry] = index;
  t.layer[entry] = layer;
  return index;
}

void ShowNotice(CQuillon& app, TitleState& t) {
  const int32_t veil = AddTitleSprite(app, t, kVeilEntry, 1);
  if (veil != -1) {
    app.SetImageSprite(1, veil, kPlainSheetSlot, 0, 0, nullptr);
    Sprite* s = app.GetSprite(1, veil);
    s->width = s->targetWidth = 1280;
    s->height = s->targetHeight = 720;
    s->tintAmount = s->targetTintAmount = 255;
    s->red = s->green = s->blue = 0;
    s->targetRed = s->targetGreen = s->targetBlue = 0;
    s->alpha = s->targetAlpha = 128;
  }
  const int32_t notice = AddTitleSprite(app, t, kNoticeEntry, 1);
  if (notice != -1) {
    const plat::Rect cell{0, 228, 512, 299};
    app.SetImageSprite(1, notice, kScreenChipSlot, 768, 0, &cell);
  }
}

void FreeVeil(CQuillon& app, TitleState& t) {
  if (t.sprite[kVeilEntry] == -1) return;
  app.FreeSprite(t.sprite[kVeilEntry], t.layer[kVeilEntry]);
  t.sprite[kVeilEntry] = t.layer[kVeilEntry] = -1;
}

// The focus keys of the current menu: from no focus, back gives the last point and forward the
// first; the pointer follows the focus.
void MoveFocus(CQuillon& app, TitleState& t, const int32_t* pointsX) {
  const int32_t n = t.focusCount;
  if (n <= 0) return;
  bool moved = false;
  if (app.input().Pressed(kInputUpKey | kInputLeftKey)) {
    t.focus = t.focus < 0 ? n - 1 : (t.focus - 1 + n) % n;
    moved = true;
  }
  if (app.input().Pressed(kInputDownKey | kInputRightKey)) {
    t.focus = t.focus < 0 ? 0 : (t.focus + 1) % n;
    moved = true;
  }
  if (moved) app.input().WarpPointer(pointsX[t.focus], kTitleFocusY);
}

// The title leaves for the scenario that was just loaded: the game starts afresh with the title
// as the stage under it, and the title starts from its entry on the next visit.
void StartLoadedScenario(CQuillon& app, TitleState& t) {
  app.ResetGameState();
  app.buttons.SetEnabled(false);
  app.InitNewGame();
  app.buttons.Clear();
  SubState(app) = kTitleEnter;
  FreeSprites(app, t);
  app.SetGameStage(kStageTitle);
  app.PushGameStage(kStageScript);
  SystemVoice(app, kSystemVoiceNewGame);
  app.SetDrawPaused(true);
}

bool LoadScenario(CQuillon& app, int32_t act, int32_t scene, int32_t part) {
  return app.services.loadScript && app.services.loadScript(act, scene, part);
}

void NewGame(CQuillon& app, TitleState& t) {
  // Special-scene values 0..2: the first act (as its letter's code), scene and part.
  const int32_t act = app.specialScenes.GetValue(0) - 'A';
  const int32_t scene = app.specialScenes.GetValue(1);
  const int32_t part = app.specialScenes.GetValue(2);
  if (!LoadScenario(app, act, scene, part)) return;
  StartLoadedScenario(app, t);
}

// Leaves the title for a screen pushed over it, which comes back to backSubState.
void OpenScreen(CQuillon& app, TitleState& t, int32_t stage, int32_t backSubState) {
  app.sound().PlaySystemSE(kClickSound);
  app.PushGameStage(stage);
  app.SetDrawPaused(true);
  FreeSprites(app, t);
  SubState(app) = backSubState;
}

void EnterTitle(CQuillon& app, TitleState& t) {
  QuietScene(app);
  app.sound().StopBGM();
  // The title's music starts anew on every entry, also when it was the music that just stopped.
  app.game.bgmId = -1;
  app.sound().StopCV();
  app.sound().StopSE();
  app.sound().StopBGCV();
  ClearPlaySwitches(app);
  app.UpdateThumbButtons();
  LoadTitlePictures(app);
  app.loaders().LoadImageSlot("beta.kg", kPlainSheetSlot, nullptr);
  app.SetDrawPaused(true);
  ClearSpriteTable(t);
  SystemVoice(app, kSystemVoiceTitle);
  t.focus = -1;
  t.soundTest = 0;
  app.input().gestures().Reset(-1);
  SubState(app) = kTitleMenuSetUp;
}

void SetUpMenu(CQuillon& app, TitleStage& stage, TitleState& t) {
  app.buttons.PopAll();
  stage.SetButtons(0);
  app.buttons.SetEnabled(true);
  app.SetDrawPaused(false);
  if (app.game.bgmId != kTitleBgm) app.sound().PlayBGM(kTitleBgm);
  app.input().gestures().Reset(-1);
  t.focusCount = 6;
  SubState(app) = app.persistent.globalFlags[kFlagTitleNotice] > 0 ? kTitleNotice : kTitleMainMenu;
}

void StartNotice(CQuillon& app, TitleState& t) {
  app.buttons.SetTextOrder(1);
  app.UpdateButtons();
  const bool shown = app.persistent.globalFlags[kFlagTitleNotice] == 1;
  if (shown) ShowNotice(app, t);
  app.SetFlag(kFlagTitleNotice, 0);
  SubState(app) = shown ? kTitleNoticeShown : kTitleMainMenu;
}

void WaitOnNotice(CQuillon& app, TitleState& t) {
  if (!app.input().Released(kNoticeEndBits)) return;
  FreeVeil(app, t);
  app.buttons.SetTextOrder(0);
  SubState(app) = kTitleMainMenu;
}

void RunMainMenu(CQuillon& app, TitleState& t) {
  int32_t clicked = app.UpdateButtons();
  if (app.input().Pressed(kInputBoss)) {
    app.PushGameStage(kStageBossKey);
    return;
  }
  if (app.input().Pressed(kInputConfigKey)) clicked = kConfiguration;
  MoveFocus(app, t, kTitleMainFocusX);
  switch (clicked) {
    case kNewGame:
      NewGame(app, t);
      break;
    case kLoad:
      app.sound().PlaySystemSE(kClickSound);
      app.saveLoadScreen.saveMode = 0;
      app.saveLoadScreen.fromTitle = 1;
      app.PushGameStage(kStageSaveLoad);
      app.SetDrawPaused(true);
      FreeSprites(app, t);
      SubState(app) = kTitleBackFromScreen;
      break;
    case kConfiguration:
      // The configuration offers neither save nor load when opened from the title.
      app.saveLoadScreen.saveMode = 0;
      app.saveLoadScreen.fromTitle = 1;
      app.sound().PlaySystemSE(kClickSound);
      app.buttons.SetEnabled(false);
      app.PushGameStage(kStageConfig);
      app.SetDrawPaused(true);
      FreeSprites(app, t);
      SubState(app) = kTitleBackFromScreen;
      break;
    case kExtras:
      app.sound().PlaySystemSE(kClickSound);
      SystemVoice(app, kSystemVoiceExtras);
      SubState(app) = kTitleExtrasSetUp;
      break;
    case kDataMenu:
      app.sound().PlaySystemSE(kClickSound);
      SystemVoice(app, kSystemVoiceDataMenu);
      SubState(app) = kTitleDataSetUp;
      break;
    case kQuitGame:
      app.sound().PlaySystemSE(kClickSound);
      SubState(app) = kTitleQuit;
      break;
    default:
      break;
  }
}

// The extras' sub-menu over the main menu's context.
void SetUpExtras(CQuillon& app, TitleStage& stage, TitleState& t) {
  stage.SetButtons(1);
  t.focus = -1;
  t.focusCount = 8;
  app.input().gestures().Reset(-1);
  FreeSprites(app, t);
  SubState(app) = kTitleExtrasMenu;
}

// The next named sound effect with a kind after the current one, else entry 0, played.
void RunSoundTest(CQuillon& app, TitleState& t) {
  int32_t next = 0;
  for (int32_t i = t.soundTest + 1; i < int32_t(kSeTableSize); ++i) {
    const ResourceEntry& e = app.tables().Tables().se[i];
    if (!e.name.IsEmpty() && e.type != kResourceNone) {
      next = i;
      break;
    }
  }
  t.soundTest = next;
  if (!app.tables().Tables().se[next].name.IsEmpty()) app.sound().PlaySE(next);
}

// The screen each extras id opens; the voice messages and the tutorials have no button yet.
struct ExtrasScreen {
  int32_t id, stage;
};
constexpr ExtrasScreen kExtrasScreens[] = {
    {kTitleExtrasGallery, kStageCGGallery},       {kTitleExtrasReminiscence, kStageReminiscence},
    {kTitleExtrasMusic, kStageMusic},             {kTitleExtrasViewer, kStageKGView},
    {kTitleExtrasVoiceMessages, kStageVoiceMessages}, {kTitleExtrasEndList, kStageEndList},
    {kTitleExtrasTutorials, kStageTutorialList},  {kTitleExtrasStories, kStageStorySelect}};

void RunExtrasMenu(CQuillon& app, TitleState& t) {
  int32_t clicked = app.UpdateButtons();
  if (app.input().Released(kInputRight) || app.input().Pressed(kInputCancel))
    clicked = kTitleExtrasBack;
  if (app.input().Pressed(kInputBacklogKey)) RunSoundTest(app, t);
  MoveFocus(app, t, kTitleExtrasFocusX);
  for (const ExtrasScreen& e : kExtrasScreens) {
    if (clicked != e.id) continue;
    if (clicked == kTitleExtrasTutorials && app.input().Held(kInputLeftKey))
      app.persistent.globalFlags[kFlagTutorial] = 0;
    OpenScreen(app, t, e.stage, kTitleBackFromExtra);
    return;
  }
  if (clicked == kTitleExtrasBonus) {
    if (LoadScenario(app, kBonusAct, kBonusScene, kBonusPart)) StartLoadedScenario(app, t);
  } else if (clicked == kTitleExtrasBack) {
    app.sound().PlaySystemSE(kClickSound);
    app.buttons.Pop();
    SubState(app) = kTitleMenuSetUp;
  }
}

void SetUpDataMenu(CQuillon& app, TitleStage& stage, TitleState& t) {
  stage.SetButtons(2);
  t.focus = -1;
  t.focusCount = 2;
  app.input().gestures().Reset(-1);
  FreeSprites(app, t);
  SubState(app) = kTitleDataMenu;
}

void RunDataMenu(CQuillon& app, TitleState& t) {
  int32_t clicked = app.UpdateButtons();
  if (app.input().Released(kInputRight) || app.input().Pressed(kInputCancel)) clicked = kDataBack;
  MoveFocus(app, t, kTitleDataFocusX);
  if (clicked == kDataInitialise) {
    if (app.system.noQuery[kQuestionInitialise]) {
      SubState(app) = kTitleInitialise;
    } else {
      SystemVoice(app, kSystemVoiceInitialiseAsked);
      app.OpenQuery(kQueryConfirm, kQuestionInitialise);
      SubState(app) = kTitleInitAnswer;
    }
  } else if (clicked == kDataBack) {
    app.sound().PlaySystemSE(kClickSound);
    app.buttons.Pop();
    SubState(app) = kTitleMenuSetUp;
  }
}

// Only a yes initialises; a no, or a question that came back without an answer, keeps the data.
void TakeInitAnswer(CQuillon& app) {
  SubState(app) = app.GetQueryResult() == 1 ? kTitleInitialise : kTitleDataMenu;
}

void InitialiseAllData(CQuillon& app) {
  app.sound().PlaySystemSE(kClickSound);
  app.saves().DeleteGameFiles();
  app.system.lastSavedSlot = -1;
  app.system.quickSaveIndex = -1;
  app.system.lastSaveLoadPage = 0;
  app.saves().SetStartTime(plat::tick_count_ms());
  app.ResetSystemData();
  app.tables().LoadTables();
  app.fontMaker().SetMessageFace(app.system.messageFontFace, true);
  app.sound().PlayBGM(kTitleBgm);
  SubState(app) = kTitleDataMenu;
}

// Back from a screen pushed over the title: its pictures and music again, the menu rebuilt.
void ComeBack(CQuillon& app, TitleState& t, bool fromExtra) {
  QuietScene(app);
  app.sound().StopBGM();
  app.sound().PlayBGM(kTitleBgm);
  app.sound().StopCV();
  ClearPlaySwitches(app);
  LoadTitlePictures(app);
  app.SetDrawPaused(!fromExtra);
  ClearSpriteTable(t);
  t.focus = -1;
  t.focusCount = fromExtra ? 8 : 6;
  // An extras screen pops its own context, so the extras menu is on top again.
  SubState(app) = fromExtra ? kTitleExtrasMenu : kTitleMenuSetUp;
}

}  // namespace

void TitleStage::SetButtons(int32_t mode) {
  CQuillon& app = m_app;
  switch (mode) {
    case 0:
      app.buttons.Push("Title");
      for (const MenuButton& b : kMainMenuButtons) AddMenuButton(app, b);
      break;
    case 1: {
      app.buttons.Push("Omake");
      bool routeSeen = false;
      for (int32_t flag = kFlagFirstRouteSeen; flag <= kFlagLastRouteSeen; ++flag)
        routeSeen = routeSeen || app.GetFlag(flag) == 1;
      const bool completed = app.persistent.globalFlags[kFlagAllRoutes] == 1;
      for (const MenuButton& b : kExtrasMenuButtons) {
        bool shown = true;
        if (b.id == kTitleExtrasGallery || b.id == kTitleExtrasReminiscence ||
            b.id == kTitleExtrasViewer || b.id == kTitleExtrasEndList) shown = routeSeen;
        if (b.id == kTitleExtrasMusic) shown = completed;
        if (b.id == kTitleExtrasBonus) shown = completed && app.env.dlcPresent[1] != 0;
        if (shown) AddMenuButton(app, b);
      }
      break;
    }
    case 2:
      app.buttons.Push("Init");
      for (const MenuButton& b : kDataMenuButtons) AddMenuButton(app, b);
      break;
    default:
      break;
  }
}

void TitleStage::FreeSprites() {
  ::FreeSprites(m_app, m_state);
}

void TitleStage::RunFrame() {
  CQuillon& app = m_app;
  TitleState& t = m_state;
  switch (SubState(app)) {
    case kTitleEnter:
      EnterTitle(app, t);
      break;
    case kTitleMenuSetUp:
      SetUpMenu(app, *this, t);
      break;
    case kTitleNotice:
      StartNotice(app, t);
      break;
    case kTitleNoticeShown:
      WaitOnNotice(app, t);
      break;
    case kTitleMainMenu:
      RunMainMenu(app, t);
      break;
    case kTitleExtrasSetUp:
      SetUpExtras(app, *this, t);
      break;
    case kTitleExtrasMenu:
      RunExtrasMenu(app, t);
      break;
    case kTitleDataSetUp:
      SetUpDataMenu(app, *this, t);
      break;
    case kTitleDataMenu:
      RunDataMenu(app, t);
      break;
    case kTitleInitAnswer:
      TakeInitAnswer(app);
      break;
    case kTitleInitialise:
      InitialiseAllData(app);
      break;
    case kTitleBackFromScreen:
      ComeBack(app, t, false);
      break;
    case kTitleBackFromExtra:
      ComeBack(app, t, true);
      break;
    case kTitleQuit:
      app.RequestQuit(false);
      SubState(app) = kTitleQuitDeclined;
      break;
    case kTitleQuitDeclined:
      // Only a declined quit comes back here.
      SubState(app) = kTitleMenuSetUp;
      break;
    default:
      break;
  }
}

TitleStage& AttachTitleScreen(CQuillon& app) {
  return *app.stages().Register(kStageTitle, std::make_unique<TitleStage>(app));
}

TitleStage* FindTitleStage(CQuillon& app) {
  return dynamic_cast<TitleStage*>(app.stages().Find(kStageTitle));
}
