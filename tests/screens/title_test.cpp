// The title screen of stage 3 through the dispatcher: entry and the main menu, the one-time
// notice, a new game and the bonus scenario, the pushes to other screens and the ways back, the
// boss key, the keyboard focus, the extras' sound test, the data menu's initialisation over a
// save folder, and the quit question declined.
#include "screens/title.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/save_load_mode.h"
#include "app/script_flags.h"
#include "platform/fs/fs.h"
#include "screens/query.h"
#include "tests/screens/screen_fixture.h"

namespace {

namespace fs = std::filesystem;
using screentest::ScreenTest;

// Records the sounds asked for ("member@archive") and the full-screen pictures; every sound
// load succeeds without a sound object.
class TitleMedia : public screentest::FolderMedia {
 public:
  using FolderMedia::FolderMedia;
  bool LoadSound(CSoundWrap&, CDSObj*, const char* member, const char* archive) override {
    sounds.push_back(std::string(member) + "@" + archive);
    return true;
  }
  // Both picture loads note the name in the same list and answer false. The title therefore has to
  // reach its menu without a picture, and the tests check only what was asked for.
  bool LoadSurface(CDD9Surface&, CD3D9*, const char* member, const char*, bool) override {
    surfaces.emplace_back(member);
    return false;
  }
  bool LoadPicture(CDD9Texture&, CD3D9*, const char* member, const char*) override {
    surfaces.emplace_back(member);
    return false;
  }
  std::vector<std::string> sounds, surfaces;
};

struct Point {
  int x, y;
};
// A point on each main-menu button.
constexpr Point kNewGamePoint{100, 630}, kLoadPoint{370, 630}, kConfigPoint{560, 630},
    kExtrasPoint{760, 630}, kDataPoint{930, 630}, kQuitPoint{1100, 630};
// The back point serves two menus: the extras and the data menu have their back buttons at the
// same place. The yes point belongs to the query screen, not to the title.
constexpr Point kExtrasBackPoint{1200, 630}, kInitialisePoint{920, 630}, kYesPoint{520, 290};

// Drives the title stage frame by frame. SetUp leaves the stage at kTitleEnter, Enter brings it to
// the main menu, and OpenExtras or OpenDataMenu go on from there. What the stage asks of the
// outside is collected in titleMedia and loads, and the tests compare it with the stage, the stage
// stack and the button contexts.
class TitleTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    titleMedia = std::make_unique<TitleMedia>(dir.path());
    app->media = titleMedia.get();
    title = &AttachTitleScreen(*app);
    AttachQueryScreen(*app);
    Picture("titlechip.kg", 512, 728, 0xFF204060u);
    Picture("beta.kg", 8, 8, 0xFF000000u);
    Picture("querychip.kg", 512, 420, 0xFF3060A0u);
    Picture("querybase.kg", 1280, 720, 0x80000000u);
    app->tables().Tables().bgm[1].name = "title.ogg";
    app->tables().Tables().bgm[1].type = kResourceOgg;
    app->tables().Tables().se[1].name = "click.ogg";  // the click of system sound 0
    app->tables().Tables().se[1].type = kResourceOgg;
    // Stands in for the script loader: it notes the part asked for and returns loadAnswer, so a
    // test chooses whether the load succeeds.
    app->services.loadScript = [this](int32_t act, int32_t scene, int32_t part) {
      loads.push_back({act, scene, part});
      return loadAnswer;
    };
    app->game.stage = kStageTitle;
    app->game.subState[kStageTitle] = kTitleEnter;
    // Both fields start at the opposite of what a push from the title leaves (saveMode 0,
    // fromTitle 1), so the tests can tell that they were written.
    app->saveLoadScreen.saveMode = 1;
    app->saveLoadScreen.fromTitle = 0;
  }
  // The frame's end is awaited before the media is swapped. app->media holds a plain pointer to
  // titleMedia, so it goes back to the base fixture's media before the base class tears the rest
  // down.
  void TearDown() override {
    app->drawGate.AwaitFrameEnd();
    app->media = media.get();
    ScreenTest::TearDown();
  }

  int32_t Sub() const { return app->game.subState[kStageTitle]; }
  // Needs the substate at kTitleEnter and the notice flag not at 1, or the three frames end at the
  // notice instead. A failed ASSERT here leaves only this helper; the test that called it runs on.
  void Enter() {
    Step(3);
    ASSERT_EQ(Sub(), kTitleMainMenu);
  }
  void ClickAt(Point p) { Click(p.x, p.y); }
  // Ids in the order in which the top context gives them; contexts below it are not looked at.
  std::vector<int32_t> ButtonIds() {
    std::vector<int32_t> ids;
    app->buttons.ForEachTopButton([&](const ButtonRecord& b) { ids.push_back(b.id); });
    return ids;
  }
  // Counts every request for the title music since SetUp. Tests that enter more than once compare
  // it with a count taken earlier.
  int TitleMusicLoads() const {
    return int(std::count(titleMedia->sounds.begin(), titleMedia->sounds.end(), "title.ogg@bgm.fpk"));
  }
  // Flag 11 is one of the route flags; flag 5 and content 1 are both needed for the bonus
  // scenario. Call it before the extras open, as the unlocks are read when the buttons are set.
  void UnlockAllExtras() {
    app->persistent.globalFlags[11] = 1;
    app->persistent.globalFlags[5] = 1;
    app->env.dlcPresent[1] = 1;
  }
  // Works only from the main menu. The click is followed by one more frame before the extras have
  // to be there.
  void OpenExtras() {
    ClickAt(kExtrasPoint);
    Step();
    ASSERT_EQ(Sub(), kTitleExtrasMenu);
  }
  void OpenDataMenu() {
    ClickAt(kDataPoint);
    Step();
    ASSERT_EQ(Sub(), kTitleDataMenu);
  }
  // The full-screen picture was asked for, and nothing else.
  bool OnlyTitlePicture() const {
    // all_of is true for an empty list, so the check for emptiness is what makes a missing request
    // fail.
    const std::vector<std::string>& s = titleMedia->surfaces;
    return !s.empty() && std::all_of(s.begin(), s.end(), [](const std::string& n) {
      return n == "title.bmp";
    });
  }

  struct Load {
    int32_t act, scene, part;
    bool operator==(const Load& o) const {
      return act == o.act && scene == o.scene && part == o.part;
    }
  };
  std::unique_ptr<TitleMedia> titleMedia;
  TitleStage* title = nullptr;
  std::vector<Load> loads;
  bool loadAnswer = true;
};

bool SameRect(const plat::Rect& a, const plat::Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The modes, the layers and the status bar are switched on first, as an earlier screen might leave
// them, so that the checks below show the entry resetting them.
TEST_F(TitleTest, EntryShowsTheMainMenuOverTheTitlePictureWithTheTitleMusic) {
  // The music that was playing as the title is entered is the title's own: it starts anew.
  app->game.bgmId = 1;
  app->autoMode = app->skipMode = 1;
  app->layerFlags[kLayerMessage] = app->layerFlags[kLayerCharacter] = 1;
  app->game.flags[kFlagStatusBar] = 1;
  Enter();
  EXPECT_EQ(voices, std::vector<int>{0});
  EXPECT_EQ(app->game.bgmId, 1);
  EXPECT_EQ(TitleMusicLoads(), 1);
  EXPECT_TRUE(OnlyTitlePicture());
  const std::vector<std::string>& kg = titleMedia->loads;
  EXPECT_NE(std::find(kg.begin(), kg.end(), std::string("titlechip.kg")), kg.end());
  EXPECT_NE(std::find(kg.begin(), kg.end(), std::string("beta.kg")), kg.end());
  EXPECT_EQ(app->images[kScreenChipSlot].GetDisplayWidth(), 512);
  EXPECT_EQ(app->images[kPlainSheetSlot].GetDisplayWidth(), 8);
  EXPECT_STREQ(app->buttons.GetTopContextName(), "Title");
  EXPECT_EQ(ButtonIds(), (std::vector<int32_t>{1, 2, 5, 4, 6, 7}));
  EXPECT_TRUE(app->buttons.IsEnabled());
  EXPECT_FALSE(app->drawPaused);
  // A focus of -1 means that no menu point is chosen yet; focusCount matches the six buttons.
  EXPECT_EQ(title->State().focus, -1);
  EXPECT_EQ(title->State().focusCount, 6);
  const uint8_t layers[kLayerCount] = {0, 0, 0, 1, 1, 1};
  EXPECT_TRUE(std::equal(std::begin(layers), std::end(layers), app->layerFlags));
  EXPECT_EQ(app->game.flags[kFlagStatusBar], 0);
  EXPECT_EQ(app->autoMode, 0);
  EXPECT_EQ(app->skipMode, 0);
  EXPECT_TRUE(UsedSprites(1).empty());
}

TEST_F(TitleTest, TheNoticeShowsOnlyForOneAndEveryPositiveValueIsUsedUp) {
  struct Case {
    int32_t flag;
    bool shown;
    int32_t after;
  };
  // A 1 shows the notice and becomes 0, a 2 becomes 0 without showing it, and 0 and -3 stay as
  // they are. The live flag has to follow the persistent one.
  const Case cases[] = {{1, true, 0}, {2, false, 0}, {0, false, 0}, {-3, false, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    app->game.subState[kStageTitle] = kTitleEnter;
    app->SetFlag(kFlagTitleNotice, c.flag);
    Step(3);
    EXPECT_EQ(Sub(), c.shown ? kTitleNoticeShown : kTitleMainMenu);
    EXPECT_EQ(app->persistent.globalFlags[kFlagTitleNotice], c.after);
    EXPECT_EQ(app->game.flags[kFlagTitleNotice], c.after);
    // The notice takes two sprites: the veil in sprite[0] and the picture with the notice in
    // sprite[1].
    EXPECT_EQ(UsedSprites(1).size(), c.shown ? 2u : 0u);
    if (!c.shown) continue;
    EXPECT_EQ(app->buttons.GetTextOrder(), 1);
    const Sprite* veil = app->GetSprite(1, title->State().sprite[0]);
    EXPECT_EQ(veil->image, kPlainSheetSlot);
    EXPECT_EQ(veil->x, 0);
    EXPECT_EQ(veil->y, 0);
    EXPECT_EQ(veil->width, 1280);
    EXPECT_EQ(veil->height, 720);
    EXPECT_EQ(veil->tintAmount, 255);
    // The three colours or-ed together are 0 only if each is 0: a full tint to black, drawn at
    // about half opacity by the alpha of 128.
    EXPECT_EQ(veil->red | veil->green | veil->blue, 0);
    EXPECT_EQ(veil->alpha, 128);
    const int32_t noticeIndex = title->State().sprite[1];
    const Sprite* notice = app->GetSprite(1, noticeIndex);
    EXPECT_EQ(notice->image, kScreenChipSlot);
    EXPECT_EQ(notice->x, 768);
    EXPECT_EQ(notice->y, 0);
    EXPECT_TRUE(SameRect(notice->source, {0, 228, 512, 299}));

    // A press does not end it; its release does, freeing the veil only.
    input = kInputLeft;
    Step(3);
    EXPECT_EQ(Sub(), kTitleNoticeShown);
    input = 0;
    Step();
    EXPECT_EQ(Sub(), kTitleMainMenu);
    EXPECT_EQ(UsedSprites(1), std::vector<int>{noticeIndex});
    EXPECT_EQ(app->buttons.GetTextOrder(), 0);
    // The next screen's entry frees it with the rest.
    ClickAt(kExtrasPoint);
    Step();
    EXPECT_TRUE(UsedSprites(1).empty());
    // The same app serves all cases, so the contexts of this pass are dropped before the title is
    // entered again.
    app->buttons.PopAll();
  }
}

TEST_F(TitleTest, TheNoticeEndsOnTheReleaseOfEachOfItsInputs) {
  for (uint32_t bits : {kInputRight, kInputPageKey, kInputCancel, kInputTouch}) {
    SCOPED_TRACE(bits);
    // The notice's picture stays in use after the notice has ended, so the sprites of the previous
    // pass are freed by hand before the next entry.
    title->FreeSprites();
    app->game.subState[kStageTitle] = kTitleEnter;
    app->SetFlag(kFlagTitleNotice, 1);
    Step(3);
    ASSERT_EQ(Sub(), kTitleNoticeShown);
    Press(bits);
    EXPECT_EQ(Sub(), kTitleMainMenu);
  }
}

// The title pushes the script stage over itself and sets its own substate back to kTitleEnter, so
// a return from the scenario runs the whole entry again rather than resuming the menu.
TEST_F(TitleTest, NewGameLoadsTheFirstPartAndEntersTheScenarioOverTheTitle) {
  Enter();
  // Flag 3 is set only in the persistent flags and has to turn up in the new game; flag 500 is set
  // only in the live ones and has to be cleared.
  app->persistent.globalFlags[3] = 7;
  app->game.flags[500] = 9;
  ClickAt(kNewGamePoint);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_TRUE(loads[0] == (Load{0, 0, 0}));  // act A, scene 0, part 0
  EXPECT_EQ(app->game.stage, kStageScript);
  EXPECT_EQ(app->game.stageStack, std::vector<int32_t>{kStageTitle});
  EXPECT_EQ(Sub(), kTitleEnter);
  EXPECT_TRUE(ButtonIds().empty());
  EXPECT_FALSE(app->buttons.IsEnabled());
  EXPECT_EQ(voices.back(), 1);
  EXPECT_TRUE(app->drawPaused);
  EXPECT_EQ(app->restartAtRouteEnd, 1);
  EXPECT_EQ(app->game.flags[3], 7);  // the global flags of the new game
  EXPECT_EQ(app->game.flags[500], 0);
}

TEST_F(TitleTest, AFailingLoadKeepsTheMenu) {
  loadAnswer = false;
  Enter();
  ClickAt(kNewGamePoint);
  EXPECT_EQ(loads.size(), 1u);
  EXPECT_EQ(app->game.stage, kStageTitle);
  EXPECT_TRUE(app->game.stageStack.empty());
  EXPECT_EQ(Sub(), kTitleMainMenu);
  EXPECT_STREQ(app->buttons.GetTopContextName(), "Title");
  EXPECT_EQ(ButtonIds(), (std::vector<int32_t>{1, 2, 5, 4, 6, 7}));
  // Still only the voice of the entry: voice 1 of a new game is heard only once the load has
  // succeeded.
  EXPECT_EQ(voices, std::vector<int>{0});
}

TEST_F(TitleTest, TheBonusScenarioStartsItsOwnPartLikeANewGame) {
  UnlockAllExtras();
  // The failing load comes first and leaves the extras open, so the stage, the stack and the
  // substate are put back by hand before each pass.
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    loadAnswer = answer;
    loads.clear();
    app->game.stage = kStageTitle;
    app->game.stageStack.clear();
    app->game.subState[kStageTitle] = kTitleEnter;
    Enter();
    OpenExtras();
    // This button is there only after UnlockAllExtras; the locked menu has just ids 9 and 10.
    ClickAt({100, 640});
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_TRUE(loads[0] == (Load{7, 100, 100}));
    if (!answer) {
      EXPECT_EQ(Sub(), kTitleExtrasMenu);
      EXPECT_STREQ(app->buttons.GetTopContextName(), "Omake");
      continue;
    }
    EXPECT_EQ(app->game.stage, kStageScript);
    EXPECT_EQ(app->game.stageStack, std::vector<int32_t>{kStageTitle});
    EXPECT_EQ(Sub(), kTitleEnter);
  }
}

TEST_F(TitleTest, MainMenuItemsPushTheirScreensAndComeBackThroughTheTitlesEntry) {
  struct Case {
    const char* name;
    Point point;
    uint32_t key;  // pressed instead of a click when set
    int32_t stage;
    bool buttonsOn;
  };
  const Case cases[] = {
      {"load", kLoadPoint, 0, 17, true},
      {"configuration", kConfigPoint, 0, kStageConfig, false},
      {"configuration key", {}, 0x400000, kStageConfig, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->game.subState[kStageTitle] = kTitleEnter;
    Enter();
    // Set again in every pass, since the previous push left them at 0 and 1. The configuration
    // cases expect them written too, not just the load screen's.
    app->saveLoadScreen.saveMode = 1;
    app->saveLoadScreen.fromTitle = 0;
    const int musicBefore = TitleMusicLoads();
    if (c.key) {
      // The key acts in the frame in which it is down: one Step is enough to push the stage, with
      // no release needed.
      input = c.key;
      Step();
      input = 0;
    } else {
      ClickAt(c.point);
    }
    EXPECT_EQ(app->game.stage, c.stage);
    EXPECT_EQ(app->game.stageStack, std::vector<int32_t>{kStageTitle});
    EXPECT_EQ(Sub(), kTitleBackFromScreen);
    EXPECT_EQ(app->saveLoadScreen.saveMode, 0);
    EXPECT_EQ(app->saveLoadScreen.fromTitle, 1);
    EXPECT_EQ(app->buttons.IsEnabled(), c.buttonsOn);
    EXPECT_TRUE(app->drawPaused);

    // The screen pops back: pictures again, the music from its start, the menu rebuilt.
    titleMedia->surfaces.clear();
    // Popping the stage directly takes the place of the pushed screen closing itself.
    app->PopGameStage();
    Step();
    EXPECT_EQ(Sub(), kTitleMenuSetUp);
    EXPECT_TRUE(app->drawPaused);
    EXPECT_TRUE(OnlyTitlePicture());
    EXPECT_EQ(TitleMusicLoads(), musicBefore + 1);
    // The return takes two frames. The first asks for the picture and the music with drawing still
    // paused; this one builds the menu and resumes drawing without asking for the music again.
    Step();
    EXPECT_EQ(Sub(), kTitleMainMenu);
    EXPECT_FALSE(app->drawPaused);
    EXPECT_STREQ(app->buttons.GetTopContextName(), "Title");
    // The same depth as after any return to the main menu: the rebuilt menu must not pile up on
    // the old one.
    EXPECT_EQ(app->buttons.GetDepth(), 2u);
    EXPECT_EQ(TitleMusicLoads(), musicBefore + 1);
  }
}

TEST_F(TitleTest, ExtrasItemsPushTheirScreensAndComeBackToTheExtrasMenu) {
  UnlockAllExtras();
  Enter();
  OpenExtras();
  EXPECT_EQ(voices.back(), 5);
  // Ids 5 and 7 lead to screens no button names yet: a button of the test carries them.
  for (int32_t id : {5, 7}) {
    // Id 5 gets x from 600 to 650 and id 7 from 720 to 770, both at y 100 to 150, so the points
    // {620, 120} and {740, 120} below hit them. They are added once, before the loop, and have to
    // survive the returns of the earlier cases: coming back to the extras must keep the context.
    const ButtonDesc d = ChipButtonDesc(id, {600 + 60 * (id - 5), 100, 650 + 60 * (id - 5), 150},
                                        kScreenChipSlot, {0, 0, 50, 50}, {0, 50, 50, 100});
    app->AddButton(&d);
  }
  struct Case {
    int32_t id;
    Point point;
    int32_t stage;
    bool leftKeyHeld;
    int32_t tutorialFlag;  // persistent flag 2 afterwards
  };
  // Flag 2 starts each case at 4. Only id 7 chosen with the left key held sets it to 0; the same
  // button without the key leaves it alone.
  const Case cases[] = {
      {1, {240, 630}, 20, false, 4},  {2, {400, 630}, 21, false, 4}, {3, {575, 630}, 18, false, 4},
      {6, {740, 630}, 23, false, 4},  {9, {920, 630}, 32, false, 4}, {4, {1090, 630}, 25, false, 4},
      {5, {620, 120}, 7, false, 4},   {7, {740, 120}, 22, false, 4}, {7, {740, 120}, 22, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    app->persistent.globalFlags[2] = 4;
    const int musicBefore = TitleMusicLoads();
    pointerX = c.point.x;
    pointerY = c.point.y;
    Step(2);
    // Set only after the pointer has rested on the button for two frames: by itself the left key
    // walks the focus and would move the pointer away.
    if (c.leftKeyHeld) input = kInputLeftKey;
    Press(kInputLeft);
    input = 0;
    EXPECT_EQ(app->game.stage, c.stage);
    EXPECT_EQ(app->game.stageStack, std::vector<int32_t>{kStageTitle});
    EXPECT_EQ(Sub(), kTitleBackFromExtra);
    EXPECT_EQ(app->persistent.globalFlags[2], c.tutorialFlag);
    EXPECT_TRUE(app->drawPaused);
    app->PopGameStage();
    // One frame is enough here, where the screens of the main menu need two.
    Step();
    EXPECT_EQ(Sub(), kTitleExtrasMenu);
    EXPECT_FALSE(app->drawPaused);
    EXPECT_STREQ(app->buttons.GetTopContextName(), "Omake");
    // Eight is the number of unlocked extras; the two buttons added by the test are not focus
    // points.
    EXPECT_EQ(title->State().focusCount, 8);
    EXPECT_EQ(TitleMusicLoads(), musicBefore + 1);
  }
}

TEST_F(TitleTest, LockedExtrasOfferOnlyTheSideStoriesAndBack) {
  Enter();
  OpenExtras();
  EXPECT_EQ(ButtonIds(), (std::vector<int32_t>{9, 10}));
  ClickAt({240, 630});  // where the CG gallery would be
  EXPECT_EQ(app->game.stage, kStageTitle);
  EXPECT_EQ(Sub(), kTitleExtrasMenu);
}

TEST_F(TitleTest, BackFromTheSubMenusKeepsTheMusicAndRebuildsTheMainMenu) {
  struct Case {
    const char* name;
    bool extras;
    uint32_t bits;  // 0: the back button
  };
  const Case cases[] = {
      {"extras button", true, 0},        {"extras right button", true, kInputRight},
      {"extras cancel", true, kInputCancel}, {"data button", false, 0},
      {"data right button", false, kInputRight}, {"data cancel", false, kInputCancel},
  };
  // Entered once only: each pass ends in the main menu, which is where the next one starts.
  Enter();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.extras) {
      OpenExtras();
    } else {
      OpenDataMenu();
    }
    // Taken once the submenu is open, so the equal count afterwards shows that going back does not
    // restart the music.
    const int music = TitleMusicLoads();
    if (c.bits) {
      Press(c.bits);
    } else {
      ClickAt(kExtrasBackPoint);
    }
    EXPECT_EQ(Sub(), kTitleMainMenu);
    EXPECT_STREQ(app->buttons.GetTopContextName(), "Title");
    EXPECT_EQ(app->buttons.GetDepth(), 2u);
    EXPECT_EQ(TitleMusicLoads(), music);
  }
}

TEST_F(TitleTest, TheBossKeyHidesTheGameBeforeAnyOtherInputOfItsFrame) {
  Enter();
  input = kInputBoss | 0x400000;  // with the configuration key in the same frame
  Step();
  EXPECT_EQ(app->game.stage, kStageBossKey);
  EXPECT_EQ(app->game.stageStack, std::vector<int32_t>{kStageTitle});
  // Had the configuration key been handled as well, the substate would now be
  // kTitleBackFromScreen.
  EXPECT_EQ(Sub(), kTitleMainMenu);
  Step();  // minimised, and back
  EXPECT_EQ(app->game.stage, kStageTitle);
  EXPECT_TRUE(app->game.stageStack.empty());
  EXPECT_EQ(Sub(), kTitleMainMenu);
}

// Down and right go forward, up and left go back. From no focus (-1) forward leads to point 0 and
// back to the last one, 5 in the main menu. The focus is checked through the pointer as well,
// which jumps to the point.
TEST_F(TitleTest, FocusKeysWalkTheMenuPointsWrappingBothWays) {
  struct Move {
    uint32_t key;
    int32_t focus;
    int x;
  };
  struct Case {
    const char* menu;
    std::vector<Move> moves;
  };
  const Case cases[] = {
      {"main", {{kInputDownKey, 0, 176}, {kInputRightKey, 1, 385}, {kInputUpKey, 0, 176},
                {kInputLeftKey, 5, 1090}, {kInputDownKey, 0, 176}}},
      {"main from none backwards", {{kInputUpKey, 5, 1090}}},
      {"extras", {{kInputLeftKey, 7, 120}, {kInputRightKey, 0, 286}, {kInputUpKey, 7, 120}}},
      {"data", {{kInputDownKey, 0, 964}, {kInputDownKey, 1, 1223}, {kInputDownKey, 0, 964},
                {kInputUpKey, 1, 1223}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    app->buttons.PopAll();
    app->game.subState[kStageTitle] = kTitleEnter;
    Enter();
    const std::string menu = c.menu;
    if (menu == "extras") OpenExtras();
    if (menu == "data") OpenDataMenu();
    // Each case has to start without a focus, although the one before it left the focus on a
    // point.
    EXPECT_EQ(title->State().focus, -1);
    for (const Move& m : c.moves) {
      Press(m.key);
      EXPECT_EQ(title->State().focus, m.focus);
      const plat::Point p = Pointer();
      EXPECT_EQ(p.x, m.x);
      EXPECT_EQ(p.y, kTitleFocusY);
    }
  }
}

TEST_F(TitleTest, TheSoundTestPlaysTheNextNamedEffectWithAKind) {
  Enter();
  OpenExtras();
  // Emptied only after the extras are open. The click sound that SetUp puts in entry 1 would
  // otherwise be the first effect found.
  for (ResourceEntry& e : app->tables().Tables().se) e = ResourceEntry();
  auto entry = [this](int i, const char* name, int32_t type) {
    app->tables().Tables().se[i].name = name;
    app->tables().Tables().se[i].type = type;
  };
  entry(0, "first.ogg", kResourceOgg);
  entry(3, "three.ogg", kResourceOgg);
  entry(5, "kindless.ogg", kResourceNone);
  entry(9, "", kResourceOgg);
  entry(12, "twelve.wav", kResourceSound);
  // Inside this test the name hides the fixture's Step(), so frames are advanced through Press.
  struct Step {
    int32_t index;
    const char* played;
  };
  // The search starts after the current index: from 0 the first press finds 3, not 0. The next
  // passes over 5 and 9 to 12, and the one after that wraps round to 0.
  for (const Step& s : {Step{3, "three.ogg@se.fpk"}, Step{12, "twelve.wav@se.fpk"},
                        Step{0, "first.ogg@se.fpk"}, Step{3, "three.ogg@se.fpk"}}) {
    titleMedia->sounds.clear();
    Press(kInputBacklogKey);
    EXPECT_EQ(title->State().soundTest, s.index);
    EXPECT_EQ(titleMedia->sounds, std::vector<std::string>{s.played});
  }
  // With no entry at all the index goes back to 0 and nothing plays.
  for (ResourceEntry& e : app->tables().Tables().se) e = ResourceEntry();
  titleMedia->sounds.clear();
  Press(kInputBacklogKey);
  EXPECT_EQ(title->State().soundTest, 0);
  EXPECT_TRUE(titleMedia->sounds.empty());
}

// A save folder with the game's files and others beside them.
class TitleDataTest : public TitleTest {
 protected:
  // Beside the game's own files lie near misses and other kinds of entry under matching names, so
  // that deleting by name alone would show. The saved positions get values other than those the
  // initialisation leaves.
  void SetUp() override {
    TitleTest::SetUp();
    save = dir.path() / "save";
    fs::create_directories(save);
    for (const char* name : {"gamesave.sav", "thumb001.thm", "thumb_old.thm", "ex005.exd",
                             "ex159.exd", "ex160.exd", "rs00001a2b.dat", "notes.txt",
                             "system.dat", "thumb001.thm.bak"}) {
      testenv::write_file(save / name, name);
    }
    // Folders whose names match the patterns; they have to stay.
    fs::create_directory(save / "thumb002.thm");
    fs::create_directory(save / "ex006.exd");
    testenv::write_file(outside.path() / "kept.thm", "outside");
    // A link with a matching name: neither the link nor the file it points to outside the save
    // folder may go.
    fs::create_symlink(outside.path() / "kept.thm", save / "thumb003.thm");
    app->env.saveFolder = plat::from_os_path(save.string()).c_str();
    app->system.lastSavedSlot = 4;
    app->system.quickSaveIndex = 2;
    app->system.lastSaveLoadPage = 7;
  }
  // Sorted because a directory iterator gives no fixed order. Folders and links are listed like
  // files.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(save)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Compared as a whole with the sorted result of Names(), so a new name has to go in at its
  // sorted place.
  const std::vector<std::string> kAll = {
      "ex005.exd",  "ex006.exd",    "ex159.exd",      "ex160.exd",  "gamesave.sav",
      "notes.txt",  "rs00001a2b.dat", "system.dat",    "thumb001.thm", "thumb001.thm.bak",
      "thumb002.thm", "thumb003.thm", "thumb_old.thm"};
  // Gone are gamesave.sav, the regular .thm files whatever their name, and ex005 and ex159.
  // ex160.exd stays: its number is just past the range that is deleted.
  const std::vector<std::string> kAfter = {"ex006.exd",      "ex160.exd",  "notes.txt",
                                           "rs00001a2b.dat", "system.dat", "thumb001.thm.bak",
                                           "thumb002.thm",   "thumb003.thm"};
  fs::path save;
  testenv::TempDir outside;
};

TEST_F(TitleDataTest, OnlyAYesInitialises) {
  struct Case {
    int32_t answer;
    bool initialises;
  };
  // The yes comes last because it empties the folder that the other answers must find untouched.
  // Any answer but 1 leads straight back to the data menu; 1 takes one more frame, in which the
  // files go.
  for (const Case& c : {Case{-1, false}, Case{0, false}, Case{2, false}, Case{1, true}}) {
    SCOPED_TRACE(c.answer);
    app->query.result = c.answer;
    app->game.subState[kStageTitle] = kTitleInitAnswer;
    Step();
    EXPECT_EQ(Sub(), c.initialises ? kTitleInitialise : kTitleDataMenu);
    Step();
    EXPECT_EQ(Sub(), kTitleDataMenu);
    EXPECT_EQ(Names(), c.initialises ? kAfter : kAll);
    EXPECT_EQ(app->system.lastSavedSlot, c.initialises ? -1 : 4);
  }
}

TEST_F(TitleDataTest, InitialiseAllDataAsksThenDeletesOnlyTheGamesFiles) {
  // Kept to check that the initialisation leaves the current folder as it was.
  const std::string cwd = plat::current_directory();
  Enter();
  OpenDataMenu();
  EXPECT_EQ(voices.back(), 4);
  ClickAt(kInitialisePoint);
  EXPECT_EQ(app->game.stage, kStageQuery);
  EXPECT_EQ(app->query.type, kQueryConfirm);
  EXPECT_EQ(app->query.question, kQuestionInitialise);
  EXPECT_EQ(voices.back(), 17);
  Step(3);
  ClickAt(kYesPoint);
  Step(3);
  EXPECT_EQ(app->game.stage, kStageTitle);
  EXPECT_EQ(Sub(), kTitleDataMenu);
  EXPECT_EQ(Names(), kAfter);
  EXPECT_EQ(testenv::read_file(outside.path() / "kept.thm"), "outside");
  EXPECT_EQ(plat::current_directory(), cwd);
  EXPECT_EQ(app->system.lastSavedSlot, -1);
  EXPECT_EQ(app->system.quickSaveIndex, -1);
  EXPECT_EQ(app->system.lastSaveLoadPage, 0);
  EXPECT_STREQ(app->buttons.GetTopContextName(), "Init");
}

TEST_F(TitleDataTest, TheSkippedQuestionInitialisesAtOnce) {
  app->system.noQuery[kQuestionInitialise] = 1;
  Enter();
  OpenDataMenu();
  ClickAt(kInitialisePoint);
  // A single frame after the click completes the work, with no query stage in between.
  Step();
  EXPECT_EQ(app->game.stage, kStageTitle);
  EXPECT_EQ(Sub(), kTitleDataMenu);
  EXPECT_EQ(Names(), kAfter);
}

// Without a save folder nothing is deleted, not even in the current folder, and the rest of the
// initialisation runs.
TEST_F(TitleDataTest, WithoutAUsableSaveFolderNothingIsDeleted) {
  const std::string cwd = plat::current_directory();
  testenv::TempDir here;
  testenv::write_file(here.path() / "gamesave.sav", "x");
  testenv::write_file(here.path() / "thumb001.thm", "x");
  testenv::write_file(here.path() / "ex001.exd", "x");
  // The current folder now holds files with the game's names, so a deletion by relative path would
  // hit them.
  ASSERT_TRUE(plat::set_current_directory(plat::from_os_path(here.path().string())));
  // First no folder at all, then one that does not exist. Both have to leave the files alone and
  // still reset the last saved slot.
  for (const std::string& folder : {std::string(), (save / "missing").string()}) {
    SCOPED_TRACE(folder);
    app->env.saveFolder = folder.empty() ? "" : plat::from_os_path(folder).c_str();
    app->system.lastSavedSlot = 4;
    app->game.subState[kStageTitle] = kTitleInitialise;
    Step();
    EXPECT_EQ(Sub(), kTitleDataMenu);
    EXPECT_EQ(app->system.lastSavedSlot, -1);
    EXPECT_EQ(Names(), kAll);
    EXPECT_TRUE(fs::exists(here.path() / "gamesave.sav"));
    EXPECT_TRUE(fs::exists(here.path() / "thumb001.thm"));
    EXPECT_TRUE(fs::exists(here.path() / "ex001.exd"));
  }
  // Put back before the temporary folder goes out of scope, and so that later tests start from the
  // old folder.
  ASSERT_TRUE(plat::set_current_directory(cwd));
}

TEST_F(TitleTest, ADeclinedQuitRebuildsTheMenuWithTheFocusKept) {
  Enter();
  // Two presses bring the focus to 1, which is neither the -1 of an entry nor the first point, so
  // a reset would be noticed.
  Press(kInputDownKey);
  Press(kInputDownKey);
  ASSERT_EQ(title->State().focus, 1);
  ClickAt(kQuitPoint);
  Step(4);
  ASSERT_EQ(app->game.stage, kStageQuery);
  EXPECT_EQ(app->query.type, kQueryQuit);
  EXPECT_EQ(app->query.question, kQuestionQuit);
  // The question lies on the quit stage, which lies on the title; declining it has to take both
  // off again.
  EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{kStageTitle, kStageQuit}));
  Press(kInputCancel);
  Step(3);
  EXPECT_EQ(app->game.stage, kStageTitle);
  EXPECT_EQ(Sub(), kTitleMainMenu);
  EXPECT_FALSE(app->quitPending);
  EXPECT_EQ(title->State().focus, 1);
  EXPECT_STREQ(app->buttons.GetTopContextName(), "Title");
}

}  // namespace
