// The system popup of stage 9 through the dispatcher: the frozen frame and the slide-in, the
// empty context while the buttons move, the buttons left out while saving is off, the keys that
// close it and the configuration key that wins over them, the focus points, and every way out.
#include <string>
#include <vector>

#include "app/script_flags.h"
#include "screens/popup.h"
#include "tests/screens/screen_fixture.h"

namespace {

using screentest::MenuScreenTest;
using Ids = std::vector<int32_t>;

constexpr uint32_t kMenuKey = 0x200000;
constexpr uint32_t kConfigKey = 0x400000;

// The buttons' left edge, tops in table order (close, save, load, configuration, title, quit).
constexpr int32_t kButtonLeft = 1119;
// Close comes first although it is the lowest button, while the focus keys walk by height. Index 0
// is therefore close here but save in the focus test.
constexpr int32_t kTops[] = {446, 187, 239, 291, 342, 394};

class PopupTest : public MenuScreenTest {
 protected:
  // The fixture's own set-up has to run first, since it provides the app that the popup is
  // attached to. The test keeps a plain pointer to the stage and does not own it.
  void SetUp() override {
    MenuScreenTest::SetUp();
    ChipSheet();
    popup = &AttachPopup(*app);
    // The map opened the popup: stage 6 below, its context already popped.
    app->game.stageStack = {1, kStageMap};
    app->game.stage = kStagePopup;
    app->game.subState[kStageMap] = 300;
    app->game.subState[kStagePopup] = kPopupEnter;
    // Starts at 1 so that a 0 found after the save or load button can come from nothing but the
    // popup.
    app->saveLoadScreen.fromTitle = 1;
  }
  int32_t Sub() { return app->game.subState[kStagePopup]; }
  // Up to the running menu.
  void Open() {
    // With effects skipped the menu runs after two steps, with the slide after seven. The limit of
    // ten leaves room and still ends the loop for a popup that gets stuck. A failing ASSERT here
    // leaves this helper, not the test that called it.
    for (int i = 0; i < 10 && Sub() != kPopupRunning; ++i) Step();
    ASSERT_EQ(kPopupRunning, Sub());
  }
  std::string Top() { return app->buttons.GetTopContextName(); }
  // What the popup left behind once it closed: no sprite, no frozen frame.
  void ExpectNothingLeft() {
    EXPECT_TRUE(UsedSprites(1).empty());
    EXPECT_TRUE(app->images[kPopupCaptureSlot].tiles.empty());
    EXPECT_TRUE(app->images[kPopupOwnSheetSlot].tiles.empty());
    // The sub-state must be back at entering, because the tests that open the popup again set just
    // the stage and the stack and rely on it.
    EXPECT_EQ(kPopupEnter, Sub());
  }
  PopupStage* popup = nullptr;
};

TEST_F(PopupTest, WithEffectsSkippedTheMenuIsUsableOnTheNextFrame) {
  FlatSlot(7, 8, 8, 0xFF102030u);
  Step();
  EXPECT_EQ(kPopupSliding, Sub());
  // The popup's context has an empty name until the menu runs, which is how the tests tell the two
  // phases apart.
  EXPECT_EQ("", Top());
  // The frozen frame and nothing sliding.
  ASSERT_EQ(std::vector<int>{popup->State().captureSprite}, UsedSprites(1));
  const Sprite* capture = app->GetSprite(1, popup->State().captureSprite);
  EXPECT_EQ(kPopupCaptureSlot, capture->image);
  EXPECT_EQ(1280, app->images[kPopupCaptureSlot].GetDisplayWidth());
  EXPECT_EQ(720, app->images[kPopupCaptureSlot].GetDisplayHeight());
  EXPECT_FALSE(app->drawPaused);
  Step();
  EXPECT_EQ(kPopupRunning, Sub());
  EXPECT_EQ("Popup", Top());
  EXPECT_EQ((Ids{1, 2, 3, 4, 5, 6}), ButtonIds());
  const ButtonRecord* close = app->buttons.Find(kPopupCloseButton);
  // The close button carries the cancel bit itself, so the key and a click take the same way out.
  EXPECT_EQ(kInputCancel, close->keyBit);
  EXPECT_EQ(kMessageChipSlot, close->imageSlot[1]);
  EXPECT_EQ(771, close->source[1].top);

  ClickButton(kPopupCloseButton);
  EXPECT_EQ(kStageMap, app->game.stage);
  EXPECT_EQ(Ids{1}, app->game.stageStack);
  // This is the name found on top once the popup's own context is popped, so it shows that nothing
  // was left on the button stack.
  EXPECT_EQ("DUMMY", Top());
  EXPECT_TRUE(app->drawPaused);
  ExpectNothingLeft();
}

TEST_F(PopupTest, TheButtonsSlideInFromTheRightEdgeAndTakeNoClickMeanwhile) {
  // Zero is the setting under which the slide runs. The first test leaves the fixture's value
  // alone and gets no sliding sprites.
  app->system.screenEffects = 0;
  app->system.skipEffects = 1;  // only while skipping text: the slide stays
  // The pointer rests on the save button, pressed through the whole slide.
  pointerX = 1200;
  pointerY = 210;
  input = kInputLeft;
  // The frame clock the entering frame reads.
  const uint32_t start = app->tick;
  Step();
  std::vector<int> slides;
  for (int s : popup->State().slideSprites)
    if (s >= 0) slides.push_back(s);
  ASSERT_EQ(6u, slides.size());
  for (size_t k = 0; k < slides.size(); ++k) {
    SCOPED_TRACE(k);
    const Sprite* s = app->GetSprite(1, slides[k]);
    EXPECT_EQ(1280, s->x);
    EXPECT_EQ(kButtonLeft, s->targetX);
    EXPECT_EQ(kTops[k], s->y);
    EXPECT_EQ(kMotionX, s->motionFlags);
    EXPECT_EQ(start, s->motionStart);
    // The slide lasts six ticks from the entering frame. Frames 1 to 5 below are still short of
    // the end, and the step after the loop is the first to find the motion over and open the menu.
    EXPECT_EQ(start + 6, s->motionEnd);
    EXPECT_EQ(kMessageChipSlot, s->image);
  }
  for (int frame = 1; frame < 6; ++frame) {
    Step();
    EXPECT_EQ(kPopupSliding, Sub());
    EXPECT_EQ("", Top());
  }
  Step();
  EXPECT_EQ(kPopupRunning, Sub());
  EXPECT_EQ("Popup", Top());
  // The sliding sprites must be gone once the real buttons stand in their place; the frozen frame
  // stays beneath them.
  EXPECT_EQ(std::vector<int>{popup->State().captureSprite}, UsedSprites(1));
  // The button is let go over save when the menu is already live. Since the press began before the
  // buttons existed, it must not count as a click, or the stage would have changed to saving.
  input = 0;
  Step(2);
  EXPECT_EQ(kStagePopup, app->game.stage);
  EXPECT_EQ(kPopupRunning, Sub());
}

TEST_F(PopupTest, WithSavingOffTheMenuHasFourButtons) {
  app->noQuickSave = 1;
  app->system.screenEffects = 0;
  Step();
  int slides = 0;
  // The comparison adds 1 for each sprite in use and 0 for a negative entry.
  for (int s : popup->State().slideSprites) slides += s >= 0;
  EXPECT_EQ(4, slides);
  Open();
  // Ids follow the table order, so the missing 2 and 3 are save and load.
  EXPECT_EQ((Ids{1, 4, 5, 6}), ButtonIds());
}

TEST_F(PopupTest, CancelMenuAndTheRightButtonsReleaseClose) {
  struct Case {
    const char* name;
    uint32_t bits;
    bool onRelease;
  };
  for (const Case& c : {Case{"cancel key", kInputCancel, false}, Case{"menu key", kMenuKey, false},
                        Case{"right button", kInputRight, true}}) {
    SCOPED_TRACE(c.name);
    // The pass before popped the map off the stack, so the state is rebuilt before the popup opens
    // again.
    app->game.stageStack = {1, kStageMap};
    app->game.stage = kStagePopup;
    Open();
    input |= c.bits;
    Step();
    // The keys act as soon as they go down and the popup is already closing. The right button
    // still leaves the menu running in this frame, and its release in the next steps closes it.
    EXPECT_EQ(c.onRelease ? kPopupRunning : kPopupClosing, Sub());
    input &= ~c.bits;
    Step(2);
    EXPECT_EQ(kStageMap, app->game.stage);
    EXPECT_EQ("DUMMY", Top());
    ExpectNothingLeft();
  }
}

TEST_F(PopupTest, TheConfigurationKeyWinsOverCancelInOneFrame) {
  app->game.flags[kFlagStatusBar] = 1;
  Open();
  Tap(kConfigKey | kInputCancel);
  EXPECT_EQ(kStageConfig, app->game.stage);
  // The popup puts itself on the stack beneath the configuration, whereas saving and loading take
  // its place and leave just the map there.
  EXPECT_EQ((Ids{1, kStageMap, kStagePopup}), app->game.stageStack);
  // The sub-state is set ahead for the return: when the configuration pops, the popup's next frame
  // closes it instead of building the menu a second time.
  EXPECT_EQ(kPopupBackFromConfig, Sub());
  EXPECT_EQ(1, app->game.flags[kFlagStatusBar]);
  EXPECT_TRUE(app->drawPaused);
  EXPECT_EQ(0, app->layerFlags[kLayerMessage]);
  EXPECT_EQ((std::vector<int>{3}), voices);
  EXPECT_EQ("DUMMY", Top());
  EXPECT_TRUE(UsedSprites(1).empty());
  EXPECT_TRUE(app->images[kPopupCaptureSlot].tiles.empty());

  // The configuration closes: the popup closes behind it and the map resumes.
  app->PopGameStage();
  // One step is enough, and it has to undo what the way into the configuration changed, here the
  // message layer that was 0 above.
  Step();
  EXPECT_EQ(kStageMap, app->game.stage);
  EXPECT_EQ(Ids{1}, app->game.stageStack);
  EXPECT_EQ(kPopupEnter, Sub());
  EXPECT_TRUE(app->buttons.IsEnabled());
  EXPECT_EQ(1, app->layerFlags[kLayerMessage]);
  EXPECT_EQ(1, app->layerFlags[kLayerCharacter]);
  EXPECT_EQ(1, app->layerFlags[kLayerCutIn]);
}

// The date bar is hidden while the configuration is up and comes back only as the script left
// it: a bar the script had put away stays away, and flag 23 (which saves keep) is not touched.
TEST_F(PopupTest, TheConfigurationLeavesTheDateBarAsTheScriptHadIt) {
  app->system.showDate = 1;
  app->game.flags[kFlagStatusBarSwitch] = 1;
  for (const int32_t shown : {0, 1}) {
    SCOPED_TRACE(shown);
    app->game.stageStack = {1, kStageMap};
    app->game.stage = kStagePopup;
    app->ShowStatusBar(shown != 0);
    // A negative sprite index means the bar is not on screen. The check makes sure both passes
    // really start from the state they name.
    ASSERT_EQ(shown != 0, app->statusBar.sprites[0] >= 0);
    Open();
    ClickButton(kPopupConfigButton);
    ASSERT_EQ(kStageConfig, app->game.stage);
    EXPECT_LT(app->statusBar.sprites[0], 0);
    // The sprite is gone but the flag still holds what the script wanted, and on return that
    // decides whether the bar comes back.
    EXPECT_EQ(shown, app->game.flags[kFlagStatusBar]);
    app->PopGameStage();
    Step();
    ASSERT_EQ(kStageMap, app->game.stage);
    EXPECT_EQ(shown, app->game.flags[kFlagStatusBar]);
    EXPECT_EQ(shown != 0, app->statusBar.sprites[0] >= 0);
  }
}

TEST_F(PopupTest, SaveAndLoadTakeThePopupsPlace) {
  struct Case {
    int32_t button;
    uint8_t saveMode;
  };
  for (const Case& c : {Case{kPopupSaveButton, 1}, Case{kPopupLoadButton, 0}}) {
    SCOPED_TRACE(c.button);
    app->game.stageStack = {1, kStageMap};
    app->game.stage = kStagePopup;
    // Set to the opposite of what the button should leave, so a mode that was never written fails
    // the check.
    app->saveLoadScreen.saveMode = c.saveMode ? 0 : 1;
    app->saveLoadScreen.fromTitle = 1;
    Open();
    ClickButton(c.button);
    EXPECT_EQ(kStageSaveLoad, app->game.stage);
    // The popup is not on the stack, so leaving the save screen leads to the map and not back to
    // this menu.
    EXPECT_EQ((Ids{1, kStageMap}), app->game.stageStack);
    EXPECT_EQ(c.saveMode, app->saveLoadScreen.saveMode);
    EXPECT_EQ(0, app->saveLoadScreen.fromTitle);
    EXPECT_EQ("DUMMY", Top());
    ExpectNothingLeft();
  }
}

TEST_F(PopupTest, TheTitleButtonAsksUnlessTheQuestionIsOff) {
  struct Case {
    const char* name;
    uint8_t noQuery;
    int32_t answer;
    bool toTitle;
  };
  // The last case queues a No on purpose: if the question were asked in spite of the switch, the
  // popup would stay open and the case would fail.
  for (const Case& c : {Case{"yes", 0, 1, true}, Case{"no", 0, 0, false},
                        Case{"not asked", 1, 0, true}}) {
    SCOPED_TRACE(c.name);
    // A pass that reached the title has emptied the stack and changed the game state, so each case
    // starts from a reset.
    app->ResetGameState();
    app->game.stageStack = {1, kStageMap};
    app->game.stage = kStagePopup;
    app->system.noQuery[kQuestionTitle] = c.noQuery;
    answer = c.answer;
    voices.clear();
    Open();
    ClickButton(kPopupTitleButton);
    Step(4);
    // The voice belongs to the click and not to the question, so it plays once in each of the
    // three cases.
    EXPECT_EQ((std::vector<int>{10}), voices);
    if (c.toTitle) {
      EXPECT_EQ(kStageTitle, app->game.stage);
      EXPECT_TRUE(app->game.stageStack.empty());
      EXPECT_EQ(0, app->game.subState[kStageTitle]);
      EXPECT_FALSE(app->buttons.IsEnabled());
      EXPECT_EQ("DUMMY", Top());
      ExpectNothingLeft();
      // The way to the title leaves the buttons switched off. Without this the next case could not
      // click its button.
      app->buttons.SetEnabled(true);
    } else {
      EXPECT_EQ(kStagePopup, app->game.stage);
      EXPECT_EQ(kPopupRunning, Sub());
      EXPECT_EQ("Popup", Top());
      // After a No the popup is still up. Cancel closes it so that the next case does not inherit
      // its context or sprites.
      Tap(kInputCancel);
      Step();
      ExpectNothingLeft();
    }
  }
}

TEST_F(PopupTest, QuitAsksAndADeclinedQuitFindsTheMenuRunning) {
  answer = 0;
  Open();
  ClickButton(kPopupQuitButton);
  Step(4);
  EXPECT_EQ(kQueryQuit, app->query.type);
  EXPECT_EQ(kStagePopup, app->game.stage);
  // The query has come and gone by now: the stack is as it was before the click, with no trace of
  // the query or a second popup.
  EXPECT_EQ((Ids{1, kStageMap}), app->game.stageStack);
  EXPECT_EQ(kPopupRunning, Sub());
  EXPECT_EQ("Popup", Top());
  EXPECT_FALSE(app->quitPending);
}

TEST_F(PopupTest, FocusKeysWalkTheSixButtonsAndWarpThePointer) {
  struct Case {
    uint32_t key;
    int32_t from, to;
  };
  // A focus of -1 means none yet: up then takes the last button and down the first, the same
  // places that wrapping leads to from 0 and from 5.
  const Case cases[] = {
      {kInputUpKey, -1, 5}, {kInputUpKey, 0, 5},   {kInputUpKey, 3, 2},
      {kInputDownKey, -1, 0}, {kInputDownKey, 5, 0}, {kInputDownKey, 1, 2},
  };
  // Each point lies 22 pixels below its button's top, for example 187 + 22 = 209 for save and 446
  // + 22 = 468 for close.
  const int32_t ys[] = {209, 261, 313, 364, 416, 468};
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " from " << c.from);
    popup->State().focus = c.from;
    Tap(c.key);
    EXPECT_EQ(c.to, popup->State().focus);
    EXPECT_EQ(1245, Pointer().x);
    EXPECT_EQ(ys[c.to], Pointer().y);
  }
  // Each point lies on the button it stands for (save, load, configuration, title, quit, close).
  const int32_t order[] = {kPopupSaveButton, kPopupLoadButton, kPopupConfigButton,
                           kPopupTitleButton, kPopupQuitButton, kPopupCloseButton};
  for (int k = 0; k < 6; ++k) {
    // The real hit areas are compared, so a button moved without its focus point shows up here.
    const plat::Rect hit = app->buttons.Find(order[k])->hit;
    EXPECT_TRUE(ys[k] > hit.top && ys[k] < hit.bottom && 1245 > hit.left && 1245 < hit.right) << k;
  }
}

TEST_F(PopupTest, TheBossKeyCoversTheMenu) {
  Open();
  input |= kInputBoss;
  Step();
  EXPECT_EQ(kStageBossKey, app->game.stage);
  // The popup keeps its sub-state while covered, so it can go on as a running menu instead of
  // sliding in again.
  EXPECT_EQ(kPopupRunning, Sub());
  input = 0;
}

}  // namespace
