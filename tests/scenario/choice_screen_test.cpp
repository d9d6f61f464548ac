// The choice screen on the headless application object with compiled scenario sources: preset
// choices, the timed choice, the focus keys, the read colours, the layout flag, the automatic
// saves, the right button, the window buttons under the pointer, quick save and load, a target
// that does not load, and the modes kept or dropped on leaving.
#include <string>
#include <vector>

#include "app/script_flags.h"
#include "scenario/choice_screen.h"
#include "scenario/interpreter_state.h"
#include "scenario/particles.h"
#include "scenario/scenario_records.h"
#include "tests/scenario/interpreter_fixture.h"

namespace {

using interptest::InterpreterTest;

// A choice of three targets in the choice's own scene, each setting flag 100 to its part.
constexpr char kThreeTargets[] =
    "act A\n"
    "part 0 0 plain -> A 0 1\n"
    "  Nop\n"
    "part 0 1 choice -> A 0 [2 3 4]\n"
    "  question \"Yuki,Which one?\"\n"
    "  option \"Red\"\n"
    "  option \"Blue\"\n"
    "  option \"Green\"\n"
    "part 0 2 plain -> end\n"
    "  AssignFlag 100 2\n"
    "  Wait 1000\n"
    "part 0 3 plain -> end\n"
    "  AssignFlag 100 3\n"
    "  Wait 1000\n"
    "part 0 4 plain -> end\n"
    "  AssignFlag 100 4\n"
    "  Wait 1000\n";

// The head is the line that declares part 0 1, without its line break; the options bring their
// own. Parts 2 to 6 exist and wait, so a chosen part stays current while it is checked. A target
// outside them, such as 9, is one that cannot load.
std::string WithTargets(const char* head, const char* options) {
  return std::string("act A\npart 0 0 plain -> A 0 1\n  Nop\n") + head + "\n  question \"Q\"\n" +
         options +
         "part 0 2 plain -> end\n  Wait 1000\n"
         "part 0 3 plain -> end\n  Wait 1000\n"
         "part 0 4 plain -> end\n  Wait 1000\n"
         "part 0 5 plain -> end\n  Wait 1000\n"
         "part 0 6 plain -> end\n  Wait 1000\n";
}

// Drives the real interpreter and choice screen frame by frame. A test calls ToChoice to stop just
// before the screen's first sub-state, changes the settings the screen reads on entry, then calls
// ToRunning. Reenter repeats the same choice without building the source again.
class ChoiceTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    AttachChoiceScreen(*app);
    app->buttons.Push("DUMMY");
    // Off here, so a test that wants an automatic save asks for it through autoSaveRequest.
    app->system.autoSaveAtChoice = 0;
  }
  int32_t Sub() const { return app->game.subState[kStageChoice]; }
  // Builds the source and steps the interpreter from its entry into the choice screen's
  // sub-state 0.
  void ToChoice(const std::string& source) {
    // A case run earlier in the same test may have left contexts, another stage or a later
    // sub-state behind, so all of these are put back before the source is built.
    PopToChoiceBase();
    app->game.stageStack = {1, interptest::kOpeningStage};
    app->game.stage = kStageScript;
    app->game.subState[kStageScript] = kScriptEnter;
    app->game.subState[kStageChoice] = kChoiceEnter;
    Build(source);
    // The limit of 30 frames makes a source that never reaches its choice fail at the check below
    // instead of looping for ever.
    for (int i = 0; i < 30 && app->game.stage != kStageChoice; ++i) Step();
    // A failed ASSERT leaves only this helper; the test that called it runs on.
    ASSERT_EQ(app->game.stage, kStageChoice);
    // Taken before the screen has run its first sub-state, so its own "SELECT" context lies above
    // this depth and PopToChoiceBase removes it.
    depth_ = app->buttons.GetDepth();
  }
  void PopToChoiceBase() {
    while (app->buttons.GetDepth() > depth_) app->buttons.Pop();
  }
  // On into the running state of the screen.
  void ToRunning() {
    // Either running state ends the loop, since a choice with a time limit runs in kChoiceTimed
    // and others in kChoiceRunning.
    for (int i = 0; i < 5 && Sub() != kChoiceRunning && Sub() != kChoiceTimed; ++i) Step();
    ASSERT_TRUE(Sub() == kChoiceRunning || Sub() == kChoiceTimed);
  }
  // The choice's own part made current again and the screen entered afresh.
  void Reenter() {
    PopToChoiceBase();
    // Taking a choice makes the chosen part current, so part 1, the choice itself, has to be
    // loaded again before the screen is entered.
    ASSERT_TRUE(script->Load(0, 0, 1));
    app->game.stageStack = {1, interptest::kOpeningStage};
    app->game.stage = kStageChoice;
    app->game.subState[kStageChoice] = kChoiceEnter;
    // Clears both modes, so a test that needs one must set it after this call.
    app->autoMode = app->skipMode = 0;
  }
  int32_t LoadedPart() { return script->GetCurrentScene() ? script->GetCurrentScene()->part : -1; }
  // After a choice was taken: the chosen part is current in stage 4.
  void ExpectChosen(int32_t part) {
    // The interpreter must be about to enter the part from its start, and the choice screen must
    // be back at its own first sub-state for the next choice. The layout flag must be 0 as well,
    // or the next choice would inherit a layout its script did not ask for.
    EXPECT_EQ(app->game.stage, kStageScript);
    EXPECT_EQ(app->game.subState[kStageScript], kScriptEnter);
    EXPECT_EQ(Sub(), kChoiceEnter);
    EXPECT_EQ(LoadedPart(), part);
    EXPECT_EQ(app->game.flags[kFlagChoiceLayout], 0);
  }
  // Two frames, the bits set in the first and gone in the second. It serves input that acts when
  // it is let go, so the result is there after the second step.
  void Release(uint32_t bits) {
    input |= bits;
    Step();
    input &= ~bits;
    Step();
  }
  // Pressed in one frame, let go in the next.
  void PressOnce(uint32_t bits) {
    input |= bits;
    Step();
    input &= ~bits;
    Step();
  }
  // Find gives a record even for an id that has no button, so a button counts as present only when
  // the record carries the id asked for. The range takes in the window's function buttons and the
  // choices, 19 to 23.
  std::vector<int32_t> Ids() {
    std::vector<int32_t> ids;
    for (int32_t id = 1; id <= 23; ++id)
      if (app->buttons.Find(id)->id == id) ids.push_back(id);
    return ids;
  }
  // Reads the platform's cursor, which the focus keys move, and not the fixture's pointerX and
  // pointerY. A failed read leaves -1, -1, which matches no expected place.
  plat::Point Pointer() {
    plat::Point p{-1, -1};
    EXPECT_TRUE(plat::get_cursor_client_pos(window, &p));
    return p;
  }
  // Holds until the first ToChoice measures the real depth.
  size_t depth_ = 2;
};

TEST_F(ChoiceTest, AClickedChoiceLoadsItsPartAndHandsBackToTheScenario) {
  ToChoice(kThreeTargets);
  ToRunning();
  EXPECT_STREQ(app->buttons.GetTopContextName(), "SELECT");
  EXPECT_EQ(Ids(), (std::vector<int32_t>{19, 20, 21}));
  Click(640, 64 + 64 + 20);
  // The click's frame chooses; the next loads the part and the one after leaves.
  for (int i = 0; i < 3 && app->game.stage == kStageChoice; ++i) Step();
  ExpectChosen(3);
  EXPECT_STRNE(app->buttons.GetTopContextName(), "SELECT");
  Step(10);
  // The flag is set by the part's own command, so this shows that part 3 was run and not just
  // loaded.
  EXPECT_EQ(app->game.flags[100], 3);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ChoiceTest, PresetsAreTakenOnlyWhenTheyNameATarget) {
  struct Case {
    const char* what;
    const char* head;
    const char* options;
    // A zero-based position in the target list, not a part number: 2 in [2 3 4] takes part 4.
    int32_t preset;
    int32_t part;  // the part taken; -1 the player is asked
  } cases[] = {
      {"first", "part 0 1 choice -> A 0 [2 3 4]", "  option \"a\"\n  option \"b\"\n  option \"c\"\n", 0, 2},
      {"last", "part 0 1 choice -> A 0 [2 3 4]", "  option \"a\"\n  option \"b\"\n  option \"c\"\n", 2, 4},
      {"past the targets", "part 0 1 choice -> A 0 [2 3 4]",
       "  option \"a\"\n  option \"b\"\n  option \"c\"\n", 3, -1},
      {"none", "part 0 1 choice -> A 0 [2 3 4]", "  option \"a\"\n  option \"b\"\n  option \"c\"\n", -1, -1},
      {"eight", "part 0 1 choice -> A 0 [2 3 4 5 6]",
       "  option \"a\"\n  option \"b\"\n  option \"c\"\n  option \"d\"\n  option \"e\"\n", 8, -1},
      {"a hundred", "part 0 1 choice -> A 0 [2 3 4]",
       "  option \"a\"\n  option \"b\"\n  option \"c\"\n", 100, -1},
      {"the timeout target", "part 0 1 choice 10 -> A 0 [2 3 4]",
       "  option \"a\"\n  option \"b\"\n  option \"c\"\n", 2, 4},
      {"past the timeout target", "part 0 1 choice 10 -> A 0 [2 3 4]",
       "  option \"a\"\n  option \"b\"\n  option \"c\"\n", 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToChoice(WithTargets(c.head, c.options));
    // Set while the screen still waits in its first sub-state, so the presets are there when it
    // looks for them.
    app->presetChoices = 1;
    app->presetChoiceIndex = 0;
    app->presetChoiceList[0] = c.preset;
    Step(3);
    if (c.part == -1) {
      EXPECT_EQ(app->game.stage, kStageChoice);
      EXPECT_TRUE(Sub() == kChoiceRunning || Sub() == kChoiceTimed);
      EXPECT_STREQ(app->buttons.GetTopContextName(), "SELECT");
    } else {
      ExpectChosen(c.part);
    }
    // A preset is used up even when it names no target and the player is asked instead.
    EXPECT_EQ(app->presetChoiceIndex, 1);
    PopToChoiceBase();
  }
}

TEST_F(ChoiceTest, EightPresetsAreTakenAndTheNinthChoiceIsAsked) {
  ToChoice(kThreeTargets);
  app->presetChoices = 1;
  app->presetChoiceIndex = 0;
  // The list becomes 0 1 2 0 1 2 0 1, so the rounds take parts 2 3 4 2 3 4 2 3.
  for (int i = 0; i < 8; ++i) app->presetChoiceList[i] = i % 3;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    Reenter();
    Step(3);
    ExpectChosen(2 + i % 3);
  }
  Reenter();
  Step(3);
  // The list holds eight entries, so the ninth choice has to reach the player, with -1 for nothing
  // chosen yet.
  EXPECT_EQ(Sub(), kChoiceRunning);
  EXPECT_EQ(ChoiceOf(*app).Choice().chosen, -1);
}

TEST_F(ChoiceTest, ATimedChoiceShowsItsButtonsAndTakesTheLastTargetAfterItsTime) {
  ToChoice(WithTargets("part 0 1 choice 10 -> A 0 [2 3 4]",
                       "  option \"a\"\n  option \"b\"\n  option \"late\"\n"));
  Step(3);
  ASSERT_EQ(Sub(), kChoiceTimed);
  // A button for each choice but the last target.
  EXPECT_EQ(Ids(), (std::vector<int32_t>{19, 20}));
  const uint32_t start = ChoiceOf(*app).Choice().timerStart;
  // The 10 in the part's head becomes 600 ticks, 60 for each unit.
  EXPECT_EQ(ChoiceOf(*app).Choice().timerEnd, start + 600);
  // The clock shows step s's picture, the steps six frames apart.
  const int32_t pictures[] = {0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 0};
  // Each round runs to the first tick past start + 6 * s. For s = 5 that is past start + 30, where
  // picture 4 is due, cut from the sheet at 31 * 4 = 124. At s = 10 the remainder is 0 and the
  // first picture comes round again.
  for (int s = 1; s <= 10; ++s) {
    while (app->tick <= start + uint32_t(6 * s)) Step();
    const ChoiceScreenState& cs = ChoiceOf(*app).Screen();
    // The sprite index is negative while there is no clock, so it is checked before it is used.
    ASSERT_GE(cs.clockSprite, 0);
    const Sprite* icon = app->GetSprite(1, cs.clockSprite);
    EXPECT_EQ(icon->source.top, 31 * pictures[s % 10]) << s;
    EXPECT_EQ(icon->source.left, 945);
    EXPECT_EQ(icon->x, 672);
    EXPECT_EQ(icon->y, 116);
  }
  while (app->tick < start + 600) Step();
  // At the end tick itself the choice still runs; the frame after it takes the last target, index
  // 2, which is part 4.
  EXPECT_EQ(Sub(), kChoiceTimed);
  Step();
  EXPECT_EQ(ChoiceOf(*app).Choice().chosen, 2);
  Step(2);
  ExpectChosen(4);
  // The clock was a sprite of group 1, so leaving the screen must give it back.
  EXPECT_EQ(UsedSprites(1), std::vector<int>{});
}

TEST_F(ChoiceTest, TheFocusKeysWrapOverTheShownChoicesAndMoveThePointer) {
  struct Case {
    const char* what;
    int32_t layout;
    const char* head;
    const char* options;
    uint32_t key;
    // Rows lie 64 apart and the pointer goes 30 below the row's top, so the first three are 94,
    // 158 and 222. With no focus yet, a forward key starts at the first choice and a backward key
    // at the last.
    std::vector<int> ys;  // the pointer after each press
  } cases[] = {
      {"layout 0 down", 0, "part 0 1 choice -> A 0 [2 3 4]",
       "  option \"a\"\n  option \"b\"\n  option \"c\"\n", kInputDownKey, {94, 158, 222, 94}},
      {"layout 0 up", 0, "part 0 1 choice -> A 0 [2 3 4]",
       "  option \"a\"\n  option \"b\"\n  option \"c\"\n", kInputUpKey, {222, 158, 94, 222}},
      {"layout 0 right, five", 0, "part 0 1 choice -> A 0 [2 3 4 5 6]",
       "  option \"a\"\n  option \"b\"\n  option \"c\"\n  option \"d\"\n  option \"e\"\n",
       kInputRightKey, {94, 158, 222, 286, 350, 94}},
      {"layout 1 shows three of five", 1, "part 0 1 choice -> A 0 [2 3 4 5 6]",
       "  option \"a\"\n  option \"b\"\n  option \"c\"\n  option \"d\"\n  option \"e\"\n",
       kInputDownKey, {94, 158, 222, 94}},
      {"layout 1 left", 1, "part 0 1 choice -> A 0 [2 3 4 5 6]",
       "  option \"a\"\n  option \"b\"\n  option \"c\"\n  option \"d\"\n  option \"e\"\n",
       kInputLeftKey, {222, 158, 94, 222}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToChoice(WithTargets(c.head, c.options));
    // Set between ToChoice and ToRunning because the screen takes the layout from the flag as it
    // starts.
    app->game.flags[kFlagChoiceLayout] = c.layout;
    ToRunning();
    if (c.layout == 1) {
      // Five targets but three buttons, so the focus must wrap after the third; a wrap by the
      // number of targets would send the pointer to places without a button.
      EXPECT_EQ(Ids(), (std::vector<int32_t>{19, 20, 21}));
    }
    for (size_t i = 0; i < c.ys.size(); ++i) {
      PressOnce(c.key);
      const plat::Point p = Pointer();
      EXPECT_EQ(p.x, 970) << i;
      EXPECT_EQ(p.y, c.ys[i]) << i;
    }
    PopToChoiceBase();
  }
}

TEST_F(ChoiceTest, WithoutChoicesTheFocusKeysDoNothing) {
  ToChoice(kThreeTargets);
  // Emptied before the screen builds its buttons, so neither a button nor a focus place exists. A
  // key that wrapped by this count would divide by zero or pick a choice that is not there.
  ChoiceOf(*app).Choice().count = 0;
  ToRunning();
  EXPECT_EQ(Ids(), std::vector<int32_t>{});
  // Puts the pointer at a known place away from the choices, so any move by a key shows up.
  ASSERT_TRUE(plat::set_cursor_pos(0, 0));
  const plat::Point before = Pointer();
  for (uint32_t key : {kInputUpKey, kInputDownKey, kInputLeftKey, kInputRightKey}) PressOnce(key);
  EXPECT_EQ(Pointer().x, before.x);
  EXPECT_EQ(Pointer().y, before.y);
  EXPECT_EQ(ChoiceOf(*app).Screen().focus, -1);
  EXPECT_EQ(Sub(), kChoiceRunning);
}

TEST_F(ChoiceTest, AChoiceWhoseTargetWasReadIsDrawnInTheReadColour) {
  for (int32_t layout : {0, 1}) {
    SCOPED_TRACE(layout);
    ToChoice(kThreeTargets);
    // Clears marks from the round before, and from the interpreter's own run, so only the one set
    // below can colour a caption.
    app->persistent.readMarks.fill(0);
    // The record of part 3 is the scene table's fourth.
    app->persistent.readMarks[size_t(ActBase(0) + 3)] = 1;
    app->game.flags[kFlagChoiceLayout] = layout;
    ToRunning();
    // Part 3 is the target of the second option, so only "Blue" gets the read colour.
    const uint32_t colours[] = {0xFFFFFF, 0xCDC1B4, 0xFFFFFF};
    const char* captions[] = {"Red", "Blue", "Green"};
    for (int k = 0; k < 3; ++k) {
      const ButtonRecord* b = app->buttons.Find(19 + k);
      EXPECT_EQ(b->textColour, colours[k]) << k;
      EXPECT_EQ(plat::utf16_to_utf8(b->text.GetString()), captions[k]);
      EXPECT_EQ(b->textX, 95);
      EXPECT_EQ(b->textY, 12);  // inside its own box in either layout
    }
    PopToChoiceBase();
  }
}

TEST_F(ChoiceTest, ALayoutFlagOfTwoShowsItsBoxAndTheFiveChoiceLayout) {
  ToChoice(kThreeTargets);
  app->game.flags[kFlagChoiceLayout] = 2;
  ToRunning();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"選択肢のタイプが異常です"}));
  EXPECT_EQ(ChoiceOf(*app).Choice().layout, 0);
  // Tells the two layouts apart: the third button is at 192 in layout 0 and at 196 in layout 1.
  EXPECT_EQ(app->buttons.Find(21)->hit.top, 192);
}

TEST_F(ChoiceTest, AutomaticSavesCycleOverTheirSixteenSlots) {
  ToChoice(kThreeTargets);
  app->system.nextAutoSaveSlot = 0;  // outside the ring: its first slot
  std::vector<int32_t> saved;
  // Eighteen rounds pass the end of the ring: rounds 0 to 15 fill slots 136 to 151, round 16
  // starts over at 136 and round 17 takes 137.
  for (int i = 0; i < 18; ++i) {
    Reenter();
    // The request is taken once, on the way into the running state, and must then be back at 0 or
    // the next frame would save again.
    app->autoSaveRequest = 1;
    const int32_t slot = app->system.nextAutoSaveSlot;
    ToRunning();
    EXPECT_EQ(app->autoSaveRequest, 0);
    // The slot a save should use: the stored number if it lies in the ring, else the first slot.
    // After 151 the stored number becomes 152 and is brought back into the ring only by the next
    // save.
    saved.push_back(slot >= 136 && slot <= 151 ? slot : 136);
    EXPECT_EQ(app->system.nextAutoSaveSlot, saved.back() + 1);
  }
  ASSERT_TRUE(app->saves().ReadSaveSlots());
  for (int32_t slot = 136; slot <= 151; ++slot)
    EXPECT_TRUE(app->saves().Slots()[slot].used) << slot;
  EXPECT_EQ(saved.front(), 136);
  EXPECT_EQ(saved[15], 151);
  EXPECT_EQ(saved[16], 136);
  // Slot 152 is the first of the quick saves, so an automatic save that wrapped one too late would
  // overwrite it.
  EXPECT_FALSE(app->saves().Slots()[152].used);
}

TEST_F(ChoiceTest, TheRightButtonActsByItsSetting) {
  ToChoice(kThreeTargets);
  struct Case {
    int32_t setting;
    int32_t sub;  // after the release's frame
    uint8_t autoMode, skipMode;
    int32_t stage;
  } cases[] = {
      {0, kChoiceHide, 0, 0, kStageChoice},     {1, kChoiceRunning, 0, 0, kStageChoice},
      {2, kChoiceHide, 0, 0, kStageChoice},     {3, kChoiceConfig, 0, 0, kStageChoice},
      {4, kChoiceSaveLoad, 0, 0, kStageChoice}, {5, kChoiceSaveLoad, 0, 0, kStageChoice},
      {6, kChoiceRunning, 0, 1, kStageChoice},  {7, kChoiceRunning, 1, 0, kStageChoice},
      {8, kChoiceRunning, 0, 0, kStageBossKey}, {9, kChoiceRunning, 0, 0, kStageChoice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    plat::headless_clear_message_boxes();
    // The case before may have ended in a sub-screen, another stage or a changed mode, so every
    // setting starts from a fresh choice.
    Reenter();
    ToRunning();
    app->system.rightButtonAction = c.setting;
    Release(kInputRight);
    EXPECT_EQ(app->game.stage, c.stage);
    EXPECT_EQ(Sub(), c.sub);
    EXPECT_EQ(app->autoMode, c.autoMode);
    EXPECT_EQ(app->skipMode, c.skipMode);
    if (c.sub == kChoiceSaveLoad) {
      // Settings 4 and 5 lead to the same sub-state; only saveMode tells saving, 1, from loading,
      // 0.
      EXPECT_EQ(ChoiceOf(*app).Choice().saveMode, c.setting == 4 ? 1 : 0);
    }
    // Setting 9 has no function: it shows a message and the choice runs on.
    EXPECT_EQ(BoxTexts(), c.setting == 9 ? std::vector<std::string>{"uiInvalidFunctionRightButton"}
                                         : std::vector<std::string>{});
  }
}

TEST_F(ChoiceTest, WindowButtonsShowOnlyWhileThePointerIsOverTheWindow) {
  ToChoice(kThreeTargets);
  // With this setting off, the window's buttons depend on the pointer alone.
  app->system.messageButtonsShown = 0;
  pointerX = 640;
  pointerY = 300;
  ToRunning();
  const std::vector<int32_t> choices{19, 20, 21};
  EXPECT_EQ(Ids(), choices);
  struct Place {
    int32_t x, y;
    bool over;
  } places[] = {
      {640, 545, true}, {640, 544, false}, {1279, 719, true}, {0, 600, true}, {640, 100, false},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    pointerX = p.x;
    pointerY = p.y;
    Step();
    // The window's area starts at y 545, with that row included: 545 shows the buttons and 544
    // does not. Button 1 stands for the window's set.
    EXPECT_EQ(app->buttons.Find(1)->id == 1, p.over);
    EXPECT_EQ(app->messageWindow.buttonsShown, p.over ? 1 : 0);
    // The choices must stay while the window's buttons come and go, although both share one
    // context.
    EXPECT_EQ(app->buttons.Find(21)->id, 21);
  }
  // With the setting on they are always there.
  Reenter();
  app->system.messageButtonsShown = 1;
  ToRunning();
  EXPECT_EQ(app->buttons.Find(1)->id, 1);
}

TEST_F(ChoiceTest, QuickSaveAndQuickLoadInsideTheChoice) {
  ToChoice(kThreeTargets);
  ToRunning();
  // No quick save has been made yet, so the first one must take index 0.
  app->system.quickSaveIndex = -1;
  // Asked first: "no" saves nothing.
  PressOnce(0x20000000);
  // With noQuery[3] not set, the press opens the question before anything is saved. The test
  // answers it by storing the result and popping the stage by hand.
  ASSERT_EQ(app->game.stage, kStageQuery);
  app->query.result = 0;
  app->PopGameStage();
  Step();
  EXPECT_EQ(Sub(), kChoiceRunning);
  // Not asked: saved into the quick ring's first slot with the voice of a quick save.
  app->system.noQuery[3] = 1;
  // Drops the voices heard so far, so the list compared below holds just the one this save plays.
  voices.clear();
  PressOnce(0x20000000);
  EXPECT_EQ(Sub(), kChoiceRunning);
  // Index 0 of the quick ring is save slot 152, the one read back below.
  EXPECT_EQ(app->system.quickSaveIndex, 0);
  EXPECT_EQ(voices, std::vector<int>{8});
  ASSERT_TRUE(app->saves().ReadSaveSlots());
  EXPECT_TRUE(app->saves().Slots()[152].used);

  // A quick load resumes the saved scene in the interpreter.
  app->system.noQuery[4] = 1;
  voices.clear();
  PressOnce(0x40000000);
  EXPECT_EQ(app->game.stage, kStageScript);
  // Both stages must be at their first sub-state, or the loaded scene would resume in the middle
  // of the screen that was just left.
  EXPECT_EQ(app->game.subState[kStageScript], 0);
  EXPECT_EQ(app->game.subState[kStageChoice], 0);
  EXPECT_EQ(voices, std::vector<int>{9});
  // The save was made inside the choice, so the part that comes back is the choice's own and the
  // player is asked again.
  EXPECT_EQ(LoadedPart(), 1);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ChoiceTest, AQuickLoadThatFailsGoesToTheTitle) {
  ToChoice(kThreeTargets);
  ToRunning();
  app->system.noQuery[4] = 1;
  // An index that is set but points to an empty slot makes the load fail and ends at the title. An
  // index of -1 means there is nothing to load, and the press has no effect.
  app->system.quickSaveIndex = 3;  // nothing was saved there
  PressOnce(0x40000000);
  EXPECT_EQ(app->game.stage, kStageTitle);
  ASSERT_FALSE(BoxTexts().empty());
  // The last box is compared because the failed read may show messages of its own first.
  EXPECT_EQ(BoxTexts().back(), "uiToTitleSinceSaveError");
}

TEST_F(ChoiceTest, AQuickLoadWithoutAQuickSaveDoesNothing) {
  ToChoice(kThreeTargets);
  ToRunning();
  app->system.noQuery[4] = 1;
  app->system.quickSaveIndex = -1;
  PressOnce(0x40000000);
  EXPECT_EQ(app->game.stage, kStageChoice);
  EXPECT_EQ(Sub(), kChoiceRunning);
}

TEST_F(ChoiceTest, AChosenPartThatDoesNotLoadKeepsTheChoiceRunning) {
  // Target 9 is not among the parts WithTargets writes, so the second option leads nowhere.
  ToChoice(WithTargets("part 0 1 choice -> A 0 [2 9]", "  option \"a\"\n  option \"gone\"\n"));
  ToRunning();
  // The second row starts at 64 + 64 = 128 and is 54 high, so y 148 lies inside it.
  Click(640, 64 + 64 + 20);
  Step(2);
  EXPECT_EQ(app->game.stage, kStageChoice);
  EXPECT_EQ(Sub(), kChoiceRunning);
  EXPECT_FALSE(BoxTexts().empty());
  plat::headless_clear_message_boxes();
  // The first option still works after the failure, which shows that the failed choice was dropped
  // and the buttons still answer.
  Click(640, 64 + 20);
  for (int i = 0; i < 3 && app->game.stage == kStageChoice; ++i) Step();
  ExpectChosen(2);
}

TEST_F(ChoiceTest, QuickLoadsFromTheChoiceLeaveTheContextsAFreshChoiceHas) {
  ToChoice(kThreeTargets);
  ToRunning();
  // The depth with the choice running, its own context included. Every load builds the screen
  // again, so a context left behind would make the depth grow by one each round.
  const size_t fresh = app->buttons.GetDepth();
  app->system.quickSaveIndex = -1;
  app->system.noQuery[3] = app->system.noQuery[4] = 1;
  PressOnce(0x20000000);
  // Without a save the presses below would do nothing and the rounds would prove nothing.
  ASSERT_EQ(app->system.quickSaveIndex, 0);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    PressOnce(0x40000000);
    ASSERT_EQ(app->game.stage, kStageScript);
    for (int i = 0; i < 20 && !(app->game.stage == kStageChoice && Sub() == kChoiceRunning); ++i)
      Step();
    ASSERT_EQ(Sub(), kChoiceRunning);
    EXPECT_STREQ(app->buttons.GetTopContextName(), "SELECT");
    EXPECT_EQ(app->buttons.GetDepth(), fresh);
  }
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ChoiceTest, AVoiceReplayedInALoopStopsWhenTheChoiceIsMade) {
  struct Case {
    const char* what;
    uint8_t loop;
  } cases[] = {{"looped", 1}, {"once", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->system.voiceLoop = c.loop;
    // Keeps the window's buttons up wherever the pointer is, so button 9, which replays the voice,
    // can be clicked.
    app->system.messageButtonsShown = 1;
    ToChoice(
        "act A\npart 0 0 plain -> A 0 1\n  Nop\n"
        "part 0 1 choice -> A 0 [2 3]\n"
        "  question 1 voice 5 \"Yuki,Which one?\"\n"
        "  option \"Red\"\n  option \"Blue\"\n"
        "part 0 2 plain -> end\n  Wait 1000\n"
        "part 0 3 plain -> end\n  Wait 1000\n");
    ToRunning();
    ClickButton(9);
    // The voice has to be heard before the choice is made, or the looped case would pass without
    // anything being stopped.
    ASSERT_TRUE(app->sound().cv().IsPlaying());
    Click(640, 64 + 20);
    for (int i = 0; i < 3 && app->game.stage == kStageChoice; ++i) Step();
    ExpectChosen(2);
    // A voice played once is left to end by itself.
    EXPECT_EQ(app->sound().cv().IsPlaying(), c.loop == 0);
    // Ends the voice that played once, so it cannot run on into another case or test.
    app->sound().StopCV();
  }
}

TEST_F(ChoiceTest, ATimedChoiceWhoseTargetDoesNotLoadKeepsItsClock) {
  ToChoice(WithTargets("part 0 1 choice 10 -> A 0 [2 9 3]",
                       "  option \"a\"\n  option \"gone\"\n  option \"late\"\n"));
  Step(3);
  ASSERT_EQ(Sub(), kChoiceTimed);
  // Read before the failed click, so the wait below is measured against the first deadline; a
  // clock started anew would not run out in time.
  const uint32_t end = ChoiceOf(*app).Choice().timerEnd;
  Click(640, 64 + 64 + 20);
  Step(2);
  EXPECT_EQ(app->game.stage, kStageChoice);
  // Back in the timed state and not the plain running one, where no time would run out.
  EXPECT_EQ(Sub(), kChoiceTimed);
  EXPECT_FALSE(BoxTexts().empty());
  plat::headless_clear_message_boxes();
  // The time still runs out into the timeout's target.
  while (app->tick < end) Step();
  for (int i = 0; i < 4 && app->game.stage == kStageChoice; ++i) Step();
  // Part 3 is the last target, the one the timeout takes.
  ExpectChosen(3);
}

TEST_F(ChoiceTest, TheDateBarComesBackOnlyAsTheScriptLeftIt) {
  app->system.showDate = 1;
  // The script switches the bar on with flags 20 and 23; in the first round it clears flag 23
  // again before the choice.
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "left on" : "switched off");
    ToChoice(std::string("act A\npart 0 0 plain -> A 0 1\n"
                         "  AssignFlag 20 1\n  AssignFlag 23 1\n") +
             (shown ? "" : "  AssignFlag 23 0\n") +
             "part 0 1 choice -> A 0 [2 3]\n"
             "  question \"Q\"\n  option \"a\"\n  option \"b\"\n"
             "part 0 2 plain -> end\n  ShowMessage \",After.\"\n  Wait 1000\n"
             "part 0 3 plain -> end\n  Wait 1000\n");
    ToRunning();
    // Tells whether the bar is drawn now, by its first sprite. IsStatusBarShown tells whether it
    // is meant to be there, and that answer must not change while a screen hides it.
    auto bar = [&] { return app->statusBar.sprites[0] >= 0; };
    EXPECT_EQ(bar(), shown);

    PressOnce(0x100000);  // the hide key
    ASSERT_EQ(Sub(), kChoiceHidden);
    EXPECT_FALSE(bar());
    // The bar is off the screen but the script's wish is kept; without it the screen could not
    // know whether to bring the bar back.
    EXPECT_EQ(app->IsStatusBarShown(), shown);
    // Letting go of the left button ends the hidden state, and the screen goes back to running.
    Release(kInputLeft);
    ToRunning();
    EXPECT_EQ(bar(), shown) << "after the window was hidden";

    PressOnce(0x400000);  // the configuration key
    ASSERT_EQ(app->game.stage, kStageConfig);
    EXPECT_EQ(app->IsStatusBarShown(), shown);
    app->PopGameStage();
    ToRunning();
    EXPECT_EQ(bar(), shown) << "after the configuration";

    Click(640, 64 + 20);
    for (int i = 0; i < 3 && app->game.stage == kStageChoice; ++i) Step();
    ExpectChosen(2);
    // Gives the chosen part time to open its message, so a bar switched on or off by the message
    // window would be seen.
    Step(4);
    EXPECT_EQ(bar(), shown) << "after the choice";
  }
}

TEST_F(ChoiceTest, AScreenOpenedFromTheChoiceStopsTheParticlesAndTheyComeBackAfter) {
  AttachParticles(*app);
  // The star picture has to exist before the script starts the stars.
  Picture("star.kg", 38, 38, 0xFFFFFFE0u);
  ToChoice(
      "act A\npart 0 0 plain -> A 0 1\n  Extended StartStars 0\n"
      "part 0 1 choice -> A 0 [2 3]\n"
      "  question \"Q\"\n  option \"a\"\n  option \"b\"\n"
      "part 0 2 plain -> end\n  Wait 1000\n"
      "part 0 3 plain -> end\n  Wait 1000\n");
  ToRunning();
  ASSERT_TRUE(ParticlesOf(*app).StarsRunning());
  app->StartEffect(kEffectCrossFade, 1 << 20);  // runs until something stops it
  PressOnce(0x400000);  // the configuration key
  ASSERT_EQ(app->game.stage, kStageConfig);
  // The endless cross fade must have been stopped as well, or it would go on over the
  // configuration.
  EXPECT_FALSE(app->IsEffectActive());
  EXPECT_FALSE(ParticlesOf(*app).StarsRunning()) << "the stars would draw over the configuration";
  app->PopGameStage();
  ToRunning();
  // The stars were stopped for the other screen only, so they run again once the choice does.
  EXPECT_TRUE(ParticlesOf(*app).StarsRunning());
  Click(640, 64 + 20);
  for (int i = 0; i < 3 && app->game.stage == kStageChoice; ++i) Step();
  ExpectChosen(2);
  Step(4);
  EXPECT_TRUE(ParticlesOf(*app).StarsRunning());
  // The flag still names the stars, so what the script asked for outlives both the stop and the
  // choice.
  EXPECT_EQ(app->game.flags[kFlagParticles], kParticleStars);
}

TEST_F(ChoiceTest, AutoAndSkipAreKeptOnLeavingOnlyWhenSoSet) {
  struct Case {
    uint8_t keepAuto, keepSkip, autoMode, skipMode;
    uint8_t autoAfter, skipAfter;
  } cases[] = {
      {0, 0, 1, 0, 0, 0}, {1, 0, 1, 0, 1, 0}, {0, 0, 0, 1, 0, 0},
      {0, 1, 0, 1, 0, 1}, {1, 1, 0, 0, 0, 0},
  };
  ToChoice(kThreeTargets);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.keepAuto) << int(c.keepSkip) << int(c.autoMode)
                                    << int(c.skipMode));
    Reenter();
    // Despite the field's name, 1 keeps the mode: auto mode on with 1 here is still on after the
    // choice, and with 0 it is off. Skip mode follows stopSkipAtChoice in the same way, and
    // neither setting switches on a mode that was off.
    app->system.stopAutoAtChoice = c.keepAuto;
    app->system.stopSkipAtChoice = c.keepSkip;
    // Set after Reenter, which clears both modes, and before the screen starts.
    app->autoMode = c.autoMode;
    app->skipMode = c.skipMode;
    ToRunning();
    Click(640, 64 + 20);
    for (int i = 0; i < 3 && app->game.stage == kStageChoice; ++i) Step();
    ASSERT_EQ(app->game.stage, kStageScript);
    EXPECT_EQ(app->autoMode, c.autoAfter);
    EXPECT_EQ(app->skipMode, c.skipAfter);
  }
}

}  // namespace
