// The configuration screen of stage 8 through the dispatcher: the Text page it opens on, Save
// and Load by where it was opened from, the focus keys and their wrap, each page's focus kept
// across tab changes, the ways to close, Default with and without its question, the options
// and question switches, a slider drag, the title path, and what leaving gives back.
#include "screens/config_screen.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <optional>
#include <string>
#include <vector>

#include "app/save_load_mode.h"
#include "platform/font/font_testing.h"
#include "platform/fs/fs.h"
#include "platform/fs/fs_testing.h"
#include "platform/font/font_testing.h"
#include "screens/config_settings.h"
#include "screens/query.h"
#include "tests/screens/screen_fixture.h"

namespace {

namespace fs = std::filesystem;
using screentest::ScreenTest;
using Ids = std::vector<int32_t>;

constexpr int32_t kBelow = 4;
constexpr int32_t kTextRunning = 250;

// Records the sounds asked for ("member@archive"); every sound load succeeds without an object.
class ConfigMedia : public screentest::FolderMedia {
 public:
  using FolderMedia::FolderMedia;
  bool LoadSound(CSoundWrap&, CDSObj*, const char* member, const char* archive) override {
    sounds.push_back(std::string(member) + "@" + archive);
    return true;
  }
  std::vector<std::string> sounds;
};

class ConfigTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    configMedia = std::make_unique<ConfigMedia>(dir.path());
    app->media = configMedia.get();
    plat::fs_testing::reset();
    AttachQueryScreen(*app);
    AttachConfigScreen(*app);
    Picture("querychip.kg", 512, 420, 0xFF3060A0u);
    Picture("querybase.kg", 1280, 720, 0x80000000u);
    Picture("beta.kg", 8, 8, 0xFF000000u);
    Picture("CfgChip.kg", 1024, 720, 0xFFE0E0E0u);
    for (const char* page : {"CFGGen.kg", "CFGTxt.kg", "CFGSnd.kg", "CFGSht.kg"})
      Picture(page, 1280, 720, 0xFF203040u);
    fs::create_directories(saveDir());
    app->env.saveFolder = plat::from_os_path(saveDir().string()).c_str();
    app->ResetSystemData();
    app->game.stage = kBelow;
    app->game.stageStack = {1};
    app->game.bgcvId = -1;
    app->game.loopSeId = -1;
    // The frame's font rebuild, counted instead of made.
    app->services.buildFonts = [this](const DrawIdle&) {
      if (app->fontMaker().fontRebuildRequested) ++fontRebuilds;
      app->fontMaker().fontRebuildRequested = false;
      return true;
    };
  }
  void TearDown() override {
    plat::fs_testing::reset();
    ScreenTest::TearDown();
  }
  fs::path saveDir() const { return dir.path() / "save"; }
  int32_t Sub() { return app->game.subState[kStageConfig]; }
  // Opens the screen over the stage below, which has its own context, and runs it to the page.
  void Open() {
    app->buttons.Push("Message");
    app->PushGameStage(kStageConfig);
    Step(3);
    ASSERT_EQ(kStageConfig, app->game.stage);
    ASSERT_EQ(kTextRunning, Sub());
  }
  bool HasButton(int32_t id) {
    const Ids ids = ButtonIds();
    return std::count(ids.begin(), ids.end(), id) == 1;
  }
  void ShowPage(int32_t page) {
    if (app->configScreen->page == page) return;
    ClickButton(page + 1);
    Step(2);
    ASSERT_EQ(page, app->configScreen->page);
    ASSERT_EQ(ConfigPageRunning(page), Sub());
  }
  // Answers the open question with Yes (1) or No (2), back on the screen.
  void Answer(bool yes) {
    Step(3);
    ASSERT_EQ(kStageQuery, app->game.stage);
    ClickButton(yes ? 1 : 2);
    Step(3);
  }
  std::unique_ptr<ConfigMedia> configMedia;
  int fontRebuilds = 0;
};

TEST_F(ConfigTest, OpensOnTheTextPageWithSaveAndLoadByWhereItWasOpened) {
  struct Case {
    const char* from;
    bool fromTitle, noQuickSave;
    bool save, load;
    int32_t firstPoint;
  } cases[] = {
      {"a page", false, false, true, true, 0},
      {"the title", true, false, false, true, 1},
      {"a tutorial", false, true, false, false, 2},
      {"a tutorial from the title", true, true, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    app->buttons.PopAll();
    app->game.stage = kBelow;
    app->game.stageStack = {1};
    app->saveLoadScreen.fromTitle = c.fromTitle;
    app->noQuickSave = c.noQuickSave;
    Open();
    EXPECT_EQ(1, app->configScreen->page);
    EXPECT_STREQ("SysCFG", app->buttons.GetTopContextName());
    EXPECT_EQ(c.save, HasButton(6));
    EXPECT_EQ(c.load, HasButton(7));
    EXPECT_FALSE(HasButton(2));  // the shown page's tab
    EXPECT_TRUE(HasButton(1) && HasButton(3) && HasButton(4));
    EXPECT_FALSE(app->drawPaused);
    Press(kInputDownKey);
    EXPECT_EQ(c.firstPoint, app->configScreen->focus);
    const plat::Point want = ConfigFocusPoint(1, c.firstPoint);
    EXPECT_EQ(want.x, Pointer().x);
    EXPECT_EQ(want.y, Pointer().y);
    Press(kInputCancel);
    ASSERT_EQ(kBelow, app->game.stage);
  }
}

// Without quick saves the focus never stops on Save or Load, on any page, either way round.
TEST_F(ConfigTest, FocusWrapsPastTheAbsentButtonsOnEveryPage) {
  app->noQuickSave = 1;
  Open();
  for (int32_t page : {1, 0, 2, 3}) {
    SCOPED_TRACE(page);
    ShowPage(page);
    const int32_t n = ConfigFocusCount(page);
    std::vector<int32_t> seen;
    for (int i = 0; i < n; ++i) {
      Press(kInputDownKey);
      seen.push_back(app->configScreen->focus);
    }
    EXPECT_EQ(2, seen.front());
    EXPECT_EQ(n - 1, seen[size_t(n - 3)]);
    EXPECT_EQ(2, seen[size_t(n - 2)]);  // wrapped to the first usable point
    for (int32_t f : seen) EXPECT_GE(f, 2);
    // Up from the first usable point goes to the last.
    while (app->configScreen->focus != 2) Press(kInputDownKey);
    Press(kInputUpKey);
    EXPECT_EQ(n - 1, app->configScreen->focus);
  }
}

TEST_F(ConfigTest, ATabChangeKeepsEachPagesFocus) {
  Open();
  for (int i = 0; i < 8; ++i) Press(kInputDownKey);
  EXPECT_EQ(7, app->configScreen->focus);
  ShowPage(0);
  EXPECT_EQ(-1, app->configScreen->focus);
  for (int i = 0; i < 3; ++i) Press(kInputDownKey);
  EXPECT_EQ(2, app->configScreen->focus);
  ShowPage(2);
  EXPECT_EQ(-1, app->configScreen->focus);
  ShowPage(1);
  EXPECT_EQ(7, app->configScreen->focus);
  ShowPage(0);
  EXPECT_EQ(2, app->configScreen->focus);
}

// Every way of closing keeps the settings, writes them, and gives the screen below back its
// context, with the buttons switched off until it enables them.
TEST_F(ConfigTest, CancelRightReleaseAndCloseLeaveForTheStageBelow) {
  struct Case {
    const char* way;
    uint32_t bits;  // pressed and let go; 0 clicks Close
  } cases[] = {{"cancel key", kInputCancel}, {"right button", kInputRight}, {"Close", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    app->buttons.PopAll();
    app->game.stage = kBelow;
    app->game.stageStack = {1};
    fs::remove(saveDir() / "system.dat");
    Open();
    app->system.textSpeed = 9;
    if (c.bits) Press(c.bits);
    else ClickButton(8);
    Step();
    EXPECT_EQ(kBelow, app->game.stage);
    EXPECT_EQ((std::vector<int32_t>{1}), app->game.stageStack);
    EXPECT_EQ(0, Sub());
    EXPECT_STREQ("Message", app->buttons.GetTopContextName());
    EXPECT_EQ(9, app->system.textSpeed);
    EXPECT_TRUE(fs::exists(saveDir() / "system.dat"));
    EXPECT_TRUE(app->drawPaused);
    EXPECT_EQ(0u, app->configScreen->hints.GetCount());
    EXPECT_TRUE(app->configFonts->names.empty());
    EXPECT_EQ(0, app->layerFlags[kLayerCharacter]);
    EXPECT_TRUE(UsedSprites(1).empty());
  }
}

TEST_F(ConfigTest, DefaultAsksUnlessSwitchedOffAndOnlyYesResets) {
  struct Case {
    const char* what;
    bool skipQuestion;
    int answer;  // 1 yes, 0 no, -1 not asked
    bool reset;
  } cases[] = {{"yes", false, 1, true}, {"no", false, 0, false}, {"not asked", true, -1, true}};
  // The stored face is an installed one, so the font list keeps it current.
  plat::inject_font_catalog(std::vector<plat::ScannedFontFamily>{{"Chosen Face", true, false, {134}}});
  struct Uninject {
    ~Uninject() { plat::inject_font_catalog(std::nullopt); }
  } uninject;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->buttons.PopAll();
    app->game.stage = kBelow;
    app->game.stageStack = {1};
    app->ResetSystemData();
    std::strcpy(app->system.messageFontFace, "Chosen Face");
    app->system.displayMode = 2;
    app->system.noQuery[kQuestionDefaults] = c.skipQuestion;
    Open();
    app->system.textSpeed = 9;
    app->system.rightButtonAction = 5;
    std::strcpy(app->system.playerName, "Someone");
    ClickButton(5);
    if (c.answer >= 0) Answer(c.answer == 1);
    else Step(2);
    ASSERT_EQ(kStageConfig, app->game.stage);
    EXPECT_EQ(kTextRunning, Sub());
    EXPECT_EQ(c.reset ? 2 : 9, app->system.textSpeed);
    EXPECT_EQ(c.reset ? 0 : 5, app->system.rightButtonAction);
    EXPECT_STREQ("Someone", app->system.playerName);  // the player's own, never a setting
    EXPECT_STREQ("Chosen Face", app->system.messageFontFace);
    EXPECT_EQ(2, app->system.displayMode);
    // Default also clears the switch that let it go ahead unasked.
    EXPECT_EQ(c.skipQuestion && !c.reset, app->system.noQuery[kQuestionDefaults] != 0);
    EXPECT_STREQ("SysCFG", app->buttons.GetTopContextName());
    Press(kInputCancel);
  }
}

// An option click stores its value, marks itself and turns the other option into a button; the
// right button's group marks first and stores after, with the same result.
TEST_F(ConfigTest, OptionsAndQuestionSwitchesChangeTheirFields) {
  Open();
  EXPECT_EQ(0, app->system.skipOption);
  EXPECT_FALSE(HasButton(11));
  ClickButton(12);
  EXPECT_EQ(1, app->system.skipOption);
  EXPECT_TRUE(HasButton(11));
  EXPECT_FALSE(HasButton(12));
  const int rebuilds = fontRebuilds;
  ClickButton(18);  // thick outline: the fonts are rebuilt at once
  EXPECT_EQ(1, app->system.textEdge);
  EXPECT_EQ(rebuilds + 1, fontRebuilds);

  ShowPage(0);
  ClickButton(53);
  EXPECT_EQ(4, app->system.rightButtonAction);
  EXPECT_TRUE(HasButton(49));
  EXPECT_FALSE(HasButton(53));
  const int32_t look = app->buttons.Find(41)->source[0].top;
  ClickButton(41);
  EXPECT_EQ(1, app->system.noQuery[7]);
  EXPECT_NE(look, app->buttons.Find(41)->source[0].top);
  ClickButton(41);
  EXPECT_EQ(0, app->system.noQuery[7]);
  EXPECT_EQ(look, app->buttons.Find(41)->source[0].top);
  for (int q = 1; q <= 14; ++q) EXPECT_EQ(0, app->system.noQuery[q]) << q;
}

// The screen-mode controls change nothing without a windowed mode; with one, the device is made
// again in the chosen style.
TEST_F(ConfigTest, ScreenModeControlsNeedAWindowedMode) {
  std::vector<bool> scaled;
  app->services.changeScreenMode = [&](bool windowed, bool s, bool) {
    EXPECT_TRUE(windowed);
    scaled.push_back(s);
    return true;
  };
  Open();
  ShowPage(0);
  app->env.windowModeAvailable = 0;
  ClickButton(13);
  EXPECT_EQ(0, app->system.displayMode);
  EXPECT_TRUE(scaled.empty());
  EXPECT_TRUE(HasButton(13));
  app->env.windowModeAvailable = 1;
  app->env.windowed = 0;
  ClickButton(13);
  EXPECT_EQ(2, app->system.displayMode);
  EXPECT_EQ(1, app->system.scaledWindow);
  EXPECT_EQ(1, app->env.windowed);
  ClickButton(11);
  EXPECT_EQ(0, app->system.displayMode);
  EXPECT_EQ(0, app->system.scaledWindow);
  EXPECT_EQ((std::vector<bool>{true, false}), scaled);
}

// A drag stores the value at every step and the knob and digits follow; past the track's end
// it stays at the end value, and letting go anywhere ends it.
TEST_F(ConfigTest, TheTextSpeedSliderFollowsADragAndClampsPastItsEnds) {
  Open();
  const ConfigSliderDef& d = kConfigSliders[2];
  pointerX = d.track.left + 10;
  pointerY = d.track.top + 10;
  Step();
  input |= kInputLeft;
  Step();
  EXPECT_EQ(kConfigTextDrag, Sub());
  EXPECT_EQ(2, app->configScreen->dragSlider);
  const Sprite* knob = app->GetSprite(1, app->configScreen->sliderKnob[2]);
  EXPECT_EQ(kConfigKnobDraggedSource.top, knob->source.top);
  struct Step_ {
    int32_t x, value;
  } steps[] = {{d.track.left + 109, 15}, {d.track.right + 200, 0}, {d.track.left - 300, 30}};
  for (const Step_& s : steps) {
    pointerX = s.x;
    Step();
    EXPECT_EQ(s.value, app->system.textSpeed);
    EXPECT_EQ(d.track.left - 9 + ConfigKnobOffset(2, s.value), knob->x);
    int32_t digits[3];
    ConfigDigits(s.value, digits);
    const Sprite* units = app->GetSprite(1, app->configScreen->sliderDigits[2][2]);
    EXPECT_EQ(ConfigDigitSource(digits[2]).left, units->source.left);
    const Sprite* tens = app->GetSprite(1, app->configScreen->sliderDigits[2][1]);
    EXPECT_EQ(digits[1] < 0 ? -1 : kScreenChipSlot, tens->image);
  }
  pointerX = 10;
  pointerY = 10;
  input &= ~kInputLeft;
  Step();
  EXPECT_EQ(kTextRunning, Sub());
  EXPECT_EQ(-1, app->configScreen->dragSlider);
  EXPECT_EQ(kConfigKnobSource.top, knob->source.top);
  EXPECT_EQ(30, app->system.textSpeed);
}

// From the title: back to the title with an empty stack, the settings written, and none of the
// close's font rebuild, table reload or sounds of entry.
TEST_F(ConfigTest, TheTitlePathSkipsTheClosesRestoringSteps) {
  struct Case {
    const char* way;
    bool title;
  } cases[] = {{"title", true}, {"close", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    app->buttons.PopAll();
    app->game.stage = kBelow;
    app->game.stageStack = {1};
    app->game.bgcvId = 1;
    app->game.loopSeId = 3;
    app->game.backgroundId = -1;
    app->system.noQuery[kQuestionTitle] = 1;
    fs::remove(saveDir() / "system.dat");
    app->tables().Tables().image[1].name = "marker";
    app->system.antialias = 1;
    Open();
    configMedia->sounds.clear();
    ShowPage(1);
    ClickButton(16);  // antialias off, which the close would rebuild the fonts for
    app->system.imageTableVariant = 1;
    const int rebuilds = fontRebuilds;
    ClickButton(c.title ? 9 : 8);
    Step(2);
    EXPECT_TRUE(fs::exists(saveDir() / "system.dat"));
    EXPECT_TRUE(UsedSprites(1).empty());
    if (c.title) {
      EXPECT_EQ(kStageTitle, app->game.stage);
      EXPECT_TRUE(app->game.stageStack.empty());
      EXPECT_EQ(0, app->game.subState[kStageTitle]);
      EXPECT_EQ(0, Sub());
      EXPECT_EQ(rebuilds, fontRebuilds);
      EXPECT_FALSE(app->fontMaker().fontRebuildRequested);
      EXPECT_STREQ("marker", app->tables().Tables().image[1].name.GetString());
      EXPECT_TRUE(configMedia->sounds.empty());
    } else {
      EXPECT_EQ(kBelow, app->game.stage);
      // Drawing stays held for the screen below, which makes the fonts before it draws.
      EXPECT_TRUE(app->fontMaker().fontRebuildRequested);
      EXPECT_EQ(nullptr, app->tables().Tables().image[1].name.GetString());
      EXPECT_FALSE(configMedia->sounds.empty());  // the looping effect and the voice again
    }
    app->system.imageTableVariant = 0;
  }
}

TEST_F(ConfigTest, ATitleQuestionDeclinedReturnsToThePage) {
  Open();
  ShowPage(0);
  ClickButton(9);
  Answer(false);
  EXPECT_EQ(kStageConfig, app->game.stage);
  EXPECT_EQ(ConfigPageRunning(0), Sub());
  EXPECT_STREQ("SysCFG", app->buttons.GetTopContextName());
  ClickButton(9);
  Answer(true);
  EXPECT_EQ(kStageTitle, app->game.stage);
  EXPECT_TRUE(app->game.stageStack.empty());
}

// Save and Load make the save and load screen current in this stage's place.
TEST_F(ConfigTest, SaveAndLoadTakeTheStagesPlace) {
  for (int32_t id : {6, 7}) {
    SCOPED_TRACE(id);
    app->buttons.PopAll();
    app->game.stage = kBelow;
    app->game.stageStack = {1};
    Open();
    ClickButton(id);
    Step();
    EXPECT_EQ(17, app->game.stage);
    EXPECT_EQ((std::vector<int32_t>{1, kBelow}), app->game.stageStack);
    EXPECT_EQ(id == 6 ? 1 : 0, app->saveLoadScreen.saveMode);
    EXPECT_STREQ("Message", app->buttons.GetTopContextName());
  }
}

TEST_F(ConfigTest, HintsOfTheHoveredButtonSplitAtTheFirstDollar) {
  auto text = [](const Sprite* s) {
    return s && s->text.GetString() ? std::u16string(s->text.GetString()) : std::u16string();
  };
  Open();
  app->configScreen->hints.Parse("cfgBack=close the$screen$now\r\ncfgGenSkip=skip\r\n");
  const ButtonRecord* close = app->buttons.Find(8);
  pointerX = close->hit.left + 5;
  pointerY = close->hit.top + 5;
  Step(2);
  const int32_t* h = app->configScreen->hintSprites;
  ASSERT_NE(-1, h[0]);
  EXPECT_EQ(u"close the", text(app->GetSprite(1, h[0])));
  EXPECT_EQ(u"screen$now", text(app->GetSprite(1, h[1])));
  pointerX = 5;
  pointerY = 300;
  Step(2);
  EXPECT_EQ(-1, app->configScreen->hintSprites[0]);
}

// With no face of the character set the screen reports it and closes at once; having pushed no
// context, it pops none, so the opener's stays on top with its buttons.
TEST_F(ConfigTest, WithoutAFaceTheScreenClosesAndTheOpenersContextStays) {
  plat::inject_font_catalog(std::vector<plat::ScannedFontFamily>{});
  app->buttons.Push("Message");
  const size_t depth = app->buttons.GetDepth();
  app->PushGameStage(kStageConfig);
  Step(3);
  plat::inject_font_catalog(std::nullopt);
  EXPECT_EQ(kBelow, app->game.stage);
  EXPECT_EQ(0, Sub());
  EXPECT_EQ(depth, app->buttons.GetDepth());
  EXPECT_STREQ("Message", app->buttons.GetTopContextName());
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("cfgNoFontAvailable", boxes[0]);
  EXPECT_TRUE(fs::exists(saveDir() / "system.dat"));
  EXPECT_TRUE(UsedSprites(1).empty());
}

}  // namespace
