// The title screen, game stage 3, step by step: entering and leaving the title's pictures and
// music, the main menu with its keyboard focus, the notice, the extras menu with its sound test,
// the data menu that initialises all data, and the ways out to a new game and other screens.
#include "screens/title.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "app/quillon.h"
#include "app/save_load_mode.h"
#include "app/script_flags.h"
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
// Extras menu ids.
constexpr int32_t kExtrasBonus = 8, kExtrasBack = 10;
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
    {1, MenuRect(186, 309), 175, 0},     {2, MenuRect(319, 493), 175, 104},
    {3, MenuRect(503, 648), 175, 208},   {6, MenuRect(658, 828), 175, 312},
    {9, MenuRect(838, 1008), 175, 416},  {kExtrasBack, MenuRect(1173, 1260), 175, 624},
    {kExtrasBonus, {20, 599, 176, 676}, 349, 0},  {4, MenuRect(1018, 1163), 175, 520},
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

// The title's system voice events.
constexpr int kTitleVoice = 0, kNewGameVoice = 1, kDataMenuVoice = 4, kExtrasVoice = 5,
              kInitialiseQuestionVoice = 17;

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

// A new sprite of the table's entry, or -1 when the layer has none free.
int32_t AddTitleSprite(CQuillon& app, int entry, int32_t layer) {
  TitleState& t = *app.title;
  const int32_t index = app.AllocSprite(layer, 0);
  if (index == -1) return -1;
  t.sprite[entry] = index;
  t.layer[entry] = layer;
  return index;
}

void ShowNotice(CQuillon& app) {
  const int32_t veil = AddTitleSprite(app, kVeilEntry, 1);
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
  const int32_t notice = AddTitleSprite(app, kNoticeEntry, 1);
  if (notice != -1) {
    const plat::Rect cell{0, 228, 512, 299};
    app.SetImageSprite(1, notice, kScreenChipSlot, 768, 0, &cell);
  }
}

void FreeVeil(CQuillon& app) {
  TitleState& t = *app.title;
  if (t.sprite[kVeilEntry] == -1) return;
  app.FreeSprite(t.sprite[kVeilEntry], t.layer[kVeilEntry]);
  t.sprite[kVeilEntry] = t.layer[kVeilEntry] = -1;
}

// The focus keys of the current menu: from no focus, back gives the last point and forward the
// first; the pointer follows the focus.
void MoveFocus(CQuillon& app, const int32_t* pointsX) {
  TitleState& t = *app.title;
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
void StartLoadedScenario(CQuillon& app) {
  app.ResetGameState();
  app.buttons.SetEnabled(false);
  app.InitNewGame();
  app.buttons.Clear();
  SubState(app) = kTitleEnter;
  app.FreeTitleSprites();
  app.SetGameStage(kStageTitle);
  app.PushGameStage(kStageScript);
  SystemVoice(app, kNewGameVoice);
  app.SetDrawPaused(true);
}

bool LoadScenario(CQuillon& app, int32_t act, int32_t scene, int32_t part) {
  return app.services.loadScript && app.services.loadScript(act, scene, part);
}

void NewGame(CQuillon& app) {
  // Special-scene values 0..2: the first act (as its letter's code), scene and part.
  const int32_t act = app.specialScenes.GetValue(0) - 'A';
  const int32_t scene = app.specialScenes.GetValue(1);
  const int32_t part = app.specialScenes.GetValue(2);
  if (!LoadScenario(app, act, scene, part)) return;
  StartLoadedScenario(app);
}

// Leaves the title for a screen pushed over it, which comes back to backSubState.
void OpenScreen(CQuillon& app, int32_t stage, int32_t backSubState) {
  app.sound().PlaySystemSE(kClickSound);
  app.PushGameStage(stage);
  app.SetDrawPaused(true);
  app.FreeTitleSprites();
  SubState(app) = backSubState;
}

void EnterTitle(CQuillon& app) {
  TitleState& t = *app.title;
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
  app.ClearTitleSpriteTable();
  SystemVoice(app, kTitleVoice);
  t.focus = -1;
  t.soundTest = 0;
  app.gestures.Reset(-1);
  SubState(app) = kTitleMenuSetUp;
}

void SetUpMenu(CQuillon& app) {
  app.buttons.PopAll();
  app.SetTitleButtons(0);
  app.buttons.SetEnabled(true);
  app.SetDrawPaused(false);
  if (app.game.bgmId != kTitleBgm) app.sound().PlayBGM(kTitleBgm);
  app.gestures.Reset(-1);
  app.title->focusCount = 6;
  SubState(app) = app.persistent.globalFlags[kFlagTitleNotice] > 0 ? kTitleNotice : kTitleMainMenu;
}

void StartNotice(CQuillon& app) {
  app.buttons.SetTextOrder(1);
  app.UpdateButtons();
  const bool shown = app.persistent.globalFlags[kFlagTitleNotice] == 1;
  if (shown) ShowNotice(app);
  app.SetFlag(kFlagTitleNotice, 0);
  SubState(app) = shown ? kTitleNoticeShown : kTitleMainMenu;
}

void WaitOnNotice(CQuillon& app) {
  if (!app.input().Released(kNoticeEndBits)) return;
  FreeVeil(app);
  app.buttons.SetTextOrder(0);
  SubState(app) = kTitleMainMenu;
}

void RunMainMenu(CQuillon& app) {
  int32_t clicked = app.UpdateButtons();
  if (app.input().Pressed(kInputBoss)) {
    app.PushGameStage(kStageBossKey);
    return;
  }
  if (app.input().Pressed(kInputConfigKey)) clicked = kConfiguration;
  MoveFocus(app, kTitleMainFocusX);
  switch (clicked) {
    case kNewGame:
      NewGame(app);
      break;
    case kLoad:
      app.sound().PlaySystemSE(kClickSound);
      app.saveLoadScreen.saveMode = 0;
      app.saveLoadScreen.fromTitle = 1;
      app.PushGameStage(kStageSaveLoad);
      app.SetDrawPaused(true);
      app.FreeTitleSprites();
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
      app.FreeTitleSprites();
      SubState(app) = kTitleBackFromScreen;
      break;
    case kExtras:
      app.sound().PlaySystemSE(kClickSound);
      SystemVoice(app, kExtrasVoice);
      SubState(app) = kTitleExtrasSetUp;
      break;
    case kDataMenu:
      app.sound().PlaySystemSE(kClickSound);
      SystemVoice(app, kDataMenuVoice);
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
void SetUpExtras(CQuillon& app) {
  TitleState& t = *app.title;
  app.SetTitleButtons(1);
  t.focus = -1;
  t.focusCount = 8;
  app.gestures.Reset(-1);
  app.FreeTitleSprites();
  SubState(app) = kTitleExtrasMenu;
}

// The next named sound effect with a kind after the current one, else entry 0, played.
void RunSoundTest(CQuillon& app) {
  TitleState& t = *app.title;
  int32_t next = 0;
  for (int32_t i = t.soundTest + 1; i < int32_t(kSeTableSize); ++i) {
    const ResourceEntry& e = app.seTable[i];
    if (!e.name.IsEmpty() && e.type != kResourceNone) {
      next = i;
      break;
    }
  }
  t.soundTest = next;
  if (!app.seTable[next].name.IsEmpty()) app.sound().PlaySE(next);
}

void RunExtrasMenu(CQuillon& app) {
  int32_t clicked = app.UpdateButtons();
  if (app.input().Released(kInputRight) || app.input().Pressed(kInputCancel)) clicked = kExtrasBack;
  if (app.input().Pressed(kInputBacklogKey)) RunSoundTest(app);
  MoveFocus(app, kTitleExtrasFocusX);
  // Ids 5 and 7 lead to screens no button of the menu names yet.
  static constexpr int32_t kStageOfId[] = {-1, kStageCGGallery, kStageReminiscence, kStageMusic,
                                           kStageKGView, kStageVoiceMessages,
                                           kStageEndList, kStageTutorialList, -1, kStageStorySelect};
  if (clicked >= 0 && clicked < int32_t(std::size(kStageOfId)) && kStageOfId[clicked] != -1) {
    if (clicked == 7 && app.input().Held(kInputLeftKey))
      app.persistent.globalFlags[kFlagTutorial] = 0;
    OpenScreen(app, kStageOfId[clicked], kTitleBackFromExtra);
    return;
  }
  if (clicked == kExtrasBonus) {
    if (LoadScenario(app, kBonusAct, kBonusScene, kBonusPart)) StartLoadedScenario(app);
  } else if (clicked == kExtrasBack) {
    app.sound().PlaySystemSE(kClickSound);
    app.buttons.Pop();
    SubState(app) = kTitleMenuSetUp;
  }
}

void SetUpDataMenu(CQuillon& app) {
  TitleState& t = *app.title;
  app.SetTitleButtons(2);
  t.focus = -1;
  t.focusCount = 2;
  app.gestures.Reset(-1);
  app.FreeTitleSprites();
  SubState(app) = kTitleDataMenu;
}

void RunDataMenu(CQuillon& app) {
  int32_t clicked = app.UpdateButtons();
  if (app.input().Released(kInputRight) || app.input().Pressed(kInputCancel)) clicked = kDataBack;
  MoveFocus(app, kTitleDataFocusX);
  if (clicked == kDataInitialise) {
    if (app.system.noQuery[kQuestionInitialise]) {
      SubState(app) = kTitleInitialise;
    } else {
      SystemVoice(app, kInitialiseQuestionVoice);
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
void ComeBack(CQuillon& app, bool fromExtra) {
  TitleState& t = *app.title;
  QuietScene(app);
  app.sound().StopBGM();
  app.sound().PlayBGM(kTitleBgm);
  app.sound().StopCV();
  ClearPlaySwitches(app);
  LoadTitlePictures(app);
  app.SetDrawPaused(!fromExtra);
  app.ClearTitleSpriteTable();
  t.focus = -1;
  t.focusCount = fromExtra ? 8 : 6;
  // An extras screen pops its own context, so the extras menu is on top again.
  SubState(app) = fromExtra ? kTitleExtrasMenu : kTitleMenuSetUp;
}

}  // namespace

void CQuillon::SetTitleButtons(int32_t mode) {
  switch (mode) {
    case 0:
      buttons.Push("Title");
      for (const MenuButton& b : kMainMenuButtons) AddMenuButton(*this, b);
      break;
    case 1: {
      buttons.Push("Omake");
      bool routeSeen = false;
      for (int32_t flag = kFlagFirstRouteSeen; flag <= kFlagLastRouteSeen; ++flag)
        routeSeen = routeSeen || GetFlag(flag) == 1;
      const bool completed = persistent.globalFlags[kFlagAllRoutes] == 1;
      for (const MenuButton& b : kExtrasMenuButtons) {
        bool shown = true;
        if (b.id == 1 || b.id == 2 || b.id == 4 || b.id == 6) shown = routeSeen;
        if (b.id == 3) shown = completed;
        if (b.id == kExtrasBonus) shown = completed && env.dlcPresent[1] != 0;
        if (shown) AddMenuButton(*this, b);
      }
      break;
    }
    case 2:
      buttons.Push("Init");
      for (const MenuButton& b : kDataMenuButtons) AddMenuButton(*this, b);
      break;
    default:
      break;
  }
}

void CQuillon::ClearTitleSpriteTable() {
  for (int i = 0; i < TitleState::kSpriteEntries; ++i) title->sprite[i] = title->layer[i] = -1;
}

void CQuillon::FreeTitleSprites() {
  for (int i = 0; i < TitleState::kSpriteEntries; ++i) {
    if (title->sprite[i] != -1) FreeSprite(title->sprite[i], title->layer[i]);
  }
  ClearTitleSpriteTable();
}

void CQuillon::RunTitleStage() {
  switch (SubState(*this)) {
    case kTitleEnter:
      EnterTitle(*this);
      break;
    case kTitleMenuSetUp:
      SetUpMenu(*this);
      break;
    case kTitleNotice:
      StartNotice(*this);
      break;
    case kTitleNoticeShown:
      WaitOnNotice(*this);
      break;
    case kTitleMainMenu:
      RunMainMenu(*this);
      break;
    case kTitleExtrasSetUp:
      SetUpExtras(*this);
      break;
    case kTitleExtrasMenu:
      RunExtrasMenu(*this);
      break;
    case kTitleDataSetUp:
      SetUpDataMenu(*this);
      break;
    case kTitleDataMenu:
      RunDataMenu(*this);
      break;
    case kTitleInitAnswer:
      TakeInitAnswer(*this);
      break;
    case kTitleInitialise:
      InitialiseAllData(*this);
      break;
    case kTitleBackFromScreen:
      ComeBack(*this, false);
      break;
    case kTitleBackFromExtra:
      ComeBack(*this, true);
      break;
    case kTitleQuit:
      RequestQuit(false);
      SubState(*this) = kTitleQuitDeclined;
      break;
    case kTitleQuitDeclined:
      // Only a declined quit comes back here.
      SubState(*this) = kTitleMenuSetUp;
      break;
    default:
      break;
  }
}

void AttachTitleScreen(CQuillon& app) {
  app.services.stageHandlers[kStageTitle] = [&app] { app.RunTitleStage(); };
}
