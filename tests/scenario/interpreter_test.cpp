// The script interpreter frame by frame over compiled scenario sources: entering the message
// screen, batches and where they end, the background of a batch, the waits, and the
// succession of parts by the scene table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/return_points.h"
#include "app/script_flags.h"
#include "scenario/choice_screen.h"
#include "scenario/interpreter_state.h"
#include "scenario/script_commands.h"
#include "scenario/text_variables.h"
#include "tests/scenario/interpreter_fixture.h"

namespace interptest {
namespace {

using Subs = std::vector<int32_t>;

// Compiles small scenario sources with Build(), steps the application one frame at a time and
// compares the script stage's sub-state with what each frame left behind: flags, read marks, media
// requests, reports and button contexts. Many tests write the sub-state themselves to start at a
// chosen point, then use StepTo() or Trace() to follow it. A closing "Wait 1000" parks the
// interpreter in a timed wait, a fixed place to check from. recorder->Take() empties its log,
// while BoxTexts() keeps earlier reports until they are cleared. SuccessionTest adds a button
// context below the interpreter's for the tests that leave the stage.
TEST_F(InterpreterTest, EnteringTheMessageScreenShowsItAndHoldsDrawingUntilTheFirstBatch) {
  Build("act A\npart 0 0 plain -> end\n  Wait 1000\n");
  struct Case {
    uint8_t windowButtonsAlways;
  } cases[] = {{0}, {1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.windowButtonsAlways));
    app->system.messageButtonsShown = c.windowButtonsAlways;
    // Both cases share one compiled part, so the second needs the cursor back at the first
    // command.
    script->Rewind();
    app->game.subState[kStageScript] = kScriptEnter;
    // Cleared so that the ones found after the frame were put there by the entry.
    std::fill(std::begin(app->layerFlags), std::end(app->layerFlags), uint8_t(0));
    app->messageWindow.pageComplete = 0;
    Step();
    EXPECT_EQ(Sub(), kScriptSoundWait);
    EXPECT_EQ(std::vector<uint8_t>(std::begin(app->layerFlags), std::end(app->layerFlags)),
              std::vector<uint8_t>(6, 1));
    EXPECT_STREQ(app->buttons.GetTopContextName(), "Message");
    EXPECT_EQ(app->messageWindow.shown, 1);
    EXPECT_EQ(app->messageWindow.buttonsShown, c.windowButtonsAlways);
    EXPECT_EQ(app->buttons.IsEnabled(), c.windowButtonsAlways != 0);
    EXPECT_EQ(app->messageWindow.pageComplete, 1);
    // The counter has already moved on when Step() returns, so the frame just run had the number
    // tick - 1.
    EXPECT_EQ(app->messageWindow.animTick, app->tick - 1);
    EXPECT_TRUE(app->drawPaused);
    EXPECT_FALSE(app->interpreter->enteredByJump);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "save" / "system.dat"));
    // 50, 55 and 60 lead to the first batch, which releases drawing.
    EXPECT_EQ(Trace(4), (Subs{kScriptSoundWaiting, kScriptStartPart, kScriptBatch, kScriptTimedWait}));
    EXPECT_FALSE(app->drawPaused);
  }
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(InterpreterTest, AnEmptyPartGoesFromItsStartThroughOneEmptyBatchToTheSuccession) {
  Build(
      "act A\n"
      "part 0 0 plain -> A 0 1\n"
      "part 0 1 plain -> end\n"
      "  AssignFlag 100 1\n"
      "  Wait 1000\n");
  ASSERT_TRUE(StepTo(kScriptStartPart));
  // The empty batch ends at once, and the frame at the part's end loads the successor and goes
  // straight to its batch, without passing the sound wait again.
  EXPECT_EQ(Trace(3), (Subs{kScriptBatch, kScriptPartEnd, kScriptBatch}));
  EXPECT_TRUE(app->drawPaused);  // held at the end of the command list
  // Following the successor runs none of its commands; they wait for the next frame.
  EXPECT_EQ(app->game.flags[100], 0);
  Step();
  EXPECT_EQ(app->game.flags[100], 1);
  EXPECT_EQ(Sub(), kScriptTimedWait);
}

TEST_F(InterpreterTest, CommandsAfterEndSceneDoNotRun) {
  Build(
      "act A\n"
      "part 0 0 plain -> A 0 1\n"
      "  AssignFlag 100 1\n"
      "  EndScene\n"
      "  AssignFlag 101 1\n"
      "part 0 1 plain -> end\n"
      "  AssignFlag 102 1\n"
      "  Wait 1000\n");
  ASSERT_TRUE(StepTo(kScriptBatch));
  Step();
  EXPECT_EQ(Sub(), kScriptPartEnd);
  // AssignFlag is command 0 and EndScene command 1, so the cursor stands at 2, just past EndScene.
  EXPECT_EQ(script->cursor, 2);
  ASSERT_TRUE(StepTo(kScriptTimedWait));
  EXPECT_EQ(app->game.flags[100], 1);
  EXPECT_EQ(app->game.flags[101], 0);
  EXPECT_EQ(app->game.flags[102], 1);
  // The read mark of the first part is where EndScene left the cursor.
  EXPECT_EQ(app->persistent.readMarks[0], 2);
}

// Flag 100 is set to 1 first, so the raw command 35, the conditional jump, takes its target. The
// mark becomes the larger of the old mark and the cursor, with the cursor held to 65535: 5 and
// 1000 give 1000, 2000 and 1000 stay at 2000, and 70000 is stored as 65535.
TEST_F(InterpreterTest, TheReadMarkOfAPartIsRaisedToItsCursorWithinSixteenBits) {
  // A jump far past the end of the list ends the part with the cursor there.
  struct Case {
    const char* what;
    int32_t target;
    int32_t markBefore;
    int32_t markAfter;
  } cases[] = {
      {"raised to the cursor", 1000, 5, 1000},
      {"a higher mark stays", 1000, 2000, 2000},
      {"held to 65535", 70000, 5, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build("act A\npart 0 0 plain -> A 0 1\n  AssignFlag 100 1\n  raw 35 0 0 0 " +
          std::to_string(c.target) + " -1 100\npart 0 1 plain -> end\n  Wait 1000\n");
    app->persistent.readMarks[0] = c.markBefore;
    app->game.subState[kStageScript] = kScriptBatch;
    ASSERT_TRUE(StepTo(kScriptTimedWait));
    EXPECT_EQ(app->persistent.readMarks[0], c.markAfter);
  }
}

TEST_F(InterpreterTest, OneBatchRunsUpToThePageAndAppliesItsBackgroundFirst) {
  Build(
      "act A\n"
      "part 0 0 plain -> end\n"
      "  ShowImage 10\n"
      "  PlayBGM 1\n"
      "  AssignFlag 200 7\n"
      "  ShowMessage \"Yuki,Hello.\"\n"
      "  AssignFlag 201 1\n");
  ASSERT_TRUE(StepTo(kScriptBatch));
  // A value other than 0, so that the reset by the new background can be seen.
  app->game.flags[kFlagViewport] = 120;
  // Drops what was requested on the way in, so the next Take() holds this batch alone.
  recorder->Take();
  Step();
  EXPECT_EQ(Sub(), kScriptPage);
  // ShowImage comes before PlayBGM in the source, yet the picture is requested last: the command
  // only notes the image, and the batch loads it when it ends, still ahead of the page.
  EXPECT_EQ(recorder->Take(), (Calls{"bgm m1.ogg", "cg bg10.png"}));
  EXPECT_EQ(app->game.backgroundId, kBackground);
  EXPECT_EQ(app->game.bgmId, 1);
  EXPECT_EQ(app->game.flags[200], 7);
  EXPECT_EQ(app->game.flags[201], 0);
  EXPECT_EQ(app->persistent.cgSeen[kBackground], 1);
  // A new background without a view of the batch shows the whole picture.
  EXPECT_EQ(app->game.flags[kFlagViewport], 0);
  EXPECT_EQ(app->viewports().Custom(), 0);
  // The page's command is the one handed out last; the command after it waits for the page
  // to be read.
  ASSERT_NE(script->GetCurrentCommand(), nullptr);
  EXPECT_EQ(script->GetCurrentCommand()->opcode, 1u);
  Step(3);
  EXPECT_EQ(Sub(), kScriptPageWait);
  EXPECT_EQ(app->game.flags[201], 0);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(InterpreterTest, ABackgroundThatDoesNotLoadIsReportedAndStillCurrent) {
  Build(
      "act A\n"
      "part 0 0 plain -> end\n"
      "  ShowImage 10\n"
      "  ShowImage 11\n"
      "  Wait 1000\n");
  // The recorder logs a failing member before it refuses it, so the attempt still appears in the
  // log.
  recorder->failing = {"bg11.png"};
  ASSERT_TRUE(StepTo(kScriptBatch));
  recorder->Take();
  Step();
  // Only the last picture of the batch is loaded.
  EXPECT_EQ(recorder->Take(), (Calls{"cg bg11.png"}));
  // The id is set even though the load failed, and the batch still ends in its wait as usual.
  EXPECT_EQ(app->game.backgroundId, kOtherBackground);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"scrCGError bg11.png"}));
  EXPECT_EQ(Sub(), kScriptTimedWait);
}

// The first sound effect command claims the batch, whether it loops or not, and later ones are
// dropped without a request. In the first batch that is effect 1; after the wait the claim is free
// again and the loop of effect 2 wins over effect 3.
TEST_F(InterpreterTest, OnlyTheFirstSoundEffectOfABatchPlays) {
  Build(
      "act A\n"
      "part 0 0 plain -> end\n"
      "  PlaySE 1\n"
      "  PlaySELoop 2\n"
      "  PlaySE2 3\n"
      "  Wait 10\n"
      "  PlaySELoop 2\n"
      "  PlaySE 3\n"
      "  Wait 1000\n");
  ASSERT_TRUE(StepTo(kScriptBatch));
  recorder->Take();
  Step();
  EXPECT_EQ(recorder->Take(), (Calls{"se s1.ogg"}));
  // The dropped loop command must not leave its id behind as the current loop.
  EXPECT_EQ(app->game.loopSeId, -1);
  ASSERT_TRUE(StepTo(kScriptBatch));
  Step();
  EXPECT_EQ(recorder->Take(), (Calls{"se s2.ogg"}));
  EXPECT_EQ(app->game.loopSeId, 2);
}

// The wait ends in the first frame that finds the sound silent or ten seconds gone. The start
// 0xFFFFF000 lies 4096 ms before the 32-bit clock wraps, so the elapsed time has to be an unsigned
// difference; comparing against a computed end time would go wrong there.
TEST_F(InterpreterTest, TheSystemSoundHoldsThePartAtMostTenSeconds) {
  Build("act A\npart 0 0 plain -> end\n  Wait 1000\n");
  app->system.systemSeVolume = 100;
  ASSERT_TRUE(app->loaders().LoadSystemSE(1));
  struct Case {
    const char* what;
    uint32_t clockStart;  // the millisecond clock when the wait starts
    bool stopsPlaying;    // the sound ends after 2 s
    uint32_t heldMs;      // how long 55 waits
  } cases[] = {
      {"ends with the sound", 1000, true, 2000},
      {"gives up after ten seconds", 1000, false, 10000},
      {"across the clock's wrap", 0xFFFFF000u, false, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder->systemSoundPlaying = true;
    // Unsigned subtraction lets the clock be set to an earlier value too: it goes forward through
    // the wrap until it reads clockStart.
    plat::advance_clock_ms(c.clockStart - plat::tick_count_ms());
    app->game.subState[kStageScript] = kScriptSoundWait;
    Step();
    EXPECT_EQ(Sub(), kScriptSoundWaiting);
    uint32_t held = 0;
    // The limit lies well above ten seconds, so a wait that never ended would fail the checks
    // below and not hang the test.
    while (Sub() == kScriptSoundWaiting && held <= 20000) {
      plat::advance_clock_ms(500);
      held += 500;
      // The sound falls silent before the step, so the same frame sees it and held stays at 2000.
      if (c.stopsPlaying && held == 2000) recorder->systemSoundPlaying = false;
      Step();
    }
    EXPECT_EQ(Sub(), kScriptStartPart);
    EXPECT_EQ(held, c.heldMs);
  }
}

// --- succession

class SuccessionTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    // The opening screen's empty context is below the interpreter's.
    app->buttons.Push("DUMMY");
  }
  // The state after the game has gone back to its start: no stage left to return to, each
  // sub-state at zero, a single button context, the window hidden, and music, auto mode and skip
  // mode off. Of the layers only the last is still on.
  void ExpectResetToStart() {
    EXPECT_EQ(app->game.stage, kStageStart);
    EXPECT_TRUE(app->game.stageStack.empty());
    EXPECT_EQ(std::count(std::begin(app->game.subState), std::end(app->game.subState), 0),
              kStageCount);
    EXPECT_EQ(std::vector<uint8_t>(std::begin(app->layerFlags), std::end(app->layerFlags)),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(app->buttons.GetDepth(), 1u);
    EXPECT_EQ(app->game.bgmId, -1);
    EXPECT_EQ(app->messageWindow.shown, 0);
    EXPECT_EQ(app->autoMode, 0);
    EXPECT_EQ(app->skipMode, 0);
  }
  // Builds the file name from the current value of the return-file flag, so it follows a change of
  // that flag during the test.
  bool ReturnPointWritten() const {
    return std::filesystem::exists(dir.path() / "save" /
                                   ReturnPointFile(uint32_t(app->game.flags[kFlagReturnFile])));
  }
};

TEST_F(SuccessionTest, AMissingSuccessorResetsTheGameToTheStart) {
  Build("act A\npart 0 0 plain -> A 5 0\n  PlayBGM 1\n");
  // Both modes are switched on so that the reset has something to clear.
  app->autoMode = 1;
  app->skipMode = 1;
  ASSERT_TRUE(StepTo(kScriptPartEnd));
  EXPECT_EQ(app->game.bgmId, 1);
  Step();
  ExpectResetToStart();
  EXPECT_EQ(BoxTexts().size(), 1u);  // the scene table's own report
}

// With restartAtRouteEnd set, the end of the route resets the game. Without it the stage on top of
// the stack is taken off and becomes current: {1, kOpeningStage} turns into stage kOpeningStage
// with {1} left, and the button context below the interpreter's is on top again.
TEST_F(SuccessionTest, TheRouteEndRestartsOrGoesBackToTheOpeningScreen) {
  for (const uint8_t restart : {uint8_t(1), uint8_t(0)}) {
    SCOPED_TRACE(int(restart));
    Build("act A\npart 0 0 plain -> end\n  PlayBGM 1\n");
    // The first pass ended on the start stage with an empty stack, so the second needs the way in
    // from the opening screen set up again.
    app->game.stage = kStageScript;
    app->game.stageStack = {1, kOpeningStage};
    app->game.subState[kStageScript] = kScriptEnter;
    app->restartAtRouteEnd = restart;
    app->autoMode = 1;
    ASSERT_TRUE(StepTo(kScriptPartEnd));
    Step();
    if (restart) {
      ExpectResetToStart();
      // The reset leaves a single button context; the second pass looks for this one by name once
      // the interpreter's is gone.
      app->buttons.Push("DUMMY");
      continue;
    }
    EXPECT_EQ(app->game.stage, kOpeningStage);
    EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{1}));
    EXPECT_EQ(Sub(), kScriptEnter);
    EXPECT_STREQ(app->buttons.GetTopContextName(), "DUMMY");
    EXPECT_EQ(app->game.bgmId, -1);
    EXPECT_EQ(app->messageWindow.shown, 0);
    EXPECT_EQ(app->autoMode, 0);
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// The choice has a time limit of 10 and three targets in scene 2. Parts 4 and 5 are not defined,
// which does no harm because the test stops at the choice screen and never loads them.
constexpr char kChoiceSource[] =
    "act A\n"
    "part 0 0 plain -> A 0 1\n"
    "  AssignFlag 100 1\n"
    "part 0 1 choice 10 -> A 2 [3 4 5]\n"
    "  question \"Yuki,Which one?\"\n"
    "  option \"Red\"\n"
    "  option \"Blue\"\n"
    "  option \"Too late\"\n"
    "part 2 3 plain -> end\n"
    "  Wait 1000\n";

// The frame that follows the succession into the choice part does the whole hand-over: it lays out
// the question, fills the choice state and changes the stage. Five target slots are kept, and the
// unused ones hold -1.
TEST_F(SuccessionTest, AChoiceHandsItsTargetsAndCaptionsToTheChoiceScreen) {
  Build(kChoiceSource);
  ASSERT_TRUE(StepTo(kScriptPartEnd));
  // Counted before the hand-over, so that the page added by the question can be told from earlier
  // ones.
  const int32_t pages = app->backlog.Size();
  Step();
  EXPECT_EQ(app->game.stage, 5);
  EXPECT_EQ(Sub(), kScriptEnter);
  const ChoiceState& c = ChoiceOf(*app).Choice();
  EXPECT_EQ(c.act, 0);
  EXPECT_EQ(c.scene, 2);
  EXPECT_EQ(c.timeLimit, 10);
  EXPECT_EQ(c.chosen, 0);
  EXPECT_EQ(std::vector<int32_t>(std::begin(c.parts), std::end(c.parts)),
            (std::vector<int32_t>{3, 4, 5, -1, -1}));
  // The timed choice does not show its last target.
  EXPECT_EQ(c.count, 2);
  // Three captions are read although count is 2: the last one is handed over but not offered.
  std::vector<std::string> captions;
  for (int k = 0; k < 3; ++k) captions.push_back(plat::utf16_to_utf8(c.captions[k].GetString()));
  EXPECT_EQ(captions, (std::vector<std::string>{"Red", "Blue", "Too late"}));
  EXPECT_EQ(app->messageWindow.shown, 0);
  EXPECT_EQ(app->messageWindow.pageComplete, 1);
  EXPECT_EQ(app->backlog.Size(), pages + 1);  // the question was laid out as a page
  EXPECT_TRUE(ReturnPointWritten());
  EXPECT_EQ(app->autoSaveRequest, 1);
}

// Reached by succession, a choice or map asks for the save unless the setting or noQuickSave
// forbids it. Started as the current part it asks for none, except a choice re-entered after a
// jump. A map started that way stays at 0 here, as JumpPartIf makes the request for a map itself.
// The return point is written in each case.
TEST_F(SuccessionTest, TheAutomaticSaveOfAChoiceOrMapFollowsTheWayInAndTheSettings) {
  struct Case {
    const char* what;
    const char* part;  // the part reached
    bool bySuccession;  // else the part is started as the current one
    int32_t entry;      // the sub-state it is started from
    uint8_t autoSaveAtChoice, noQuickSave;
    uint8_t pending;
  } cases[] = {
      {"choice by succession", "choice", true, 0, 1, 0, 1},
      {"choice by succession, switched off", "choice", true, 0, 0, 0, 0},
      {"choice by succession, no saves", "choice", true, 0, 1, 1, 0},
      {"choice started on entry", "choice", false, kScriptEnter, 1, 0, 0},
      {"choice started after a jump", "choice", false, kScriptReenter, 1, 0, 1},
      {"choice after a jump, no saves", "choice", false, kScriptReenter, 1, 1, 0},
      {"map by succession", "map", true, 0, 1, 0, 1},
      {"map by succession, no saves", "map", true, 0, 1, 1, 0},
      {"map started after a jump", "map", false, kScriptReenter, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(std::string("act A\npart 0 0 plain -> A 0 1\n  Nop\npart 0 1 ") + c.part +
          " -> A 1 [2 3]\n  question \"Q\"\n  option \"a\"\n  option \"b\"\n");
    if (!c.bySuccession) {
      // Makes the choice or map the current part directly, so that no succession takes place.
      ASSERT_TRUE(script->Load(0, 0, 1));
    }
    app->game.stage = kStageScript;
    app->game.subState[kStageScript] = c.entry;
    app->system.autoSaveAtChoice = c.autoSaveAtChoice;
    app->noQuickSave = c.noQuickSave;
    app->autoSaveRequest = 0;
    // Emptying the folder ties the return point found below to this case.
    std::filesystem::remove_all(dir.path() / "save");
    std::filesystem::create_directories(dir.path() / "save");
    // Stops as soon as the stage changes, so that the choice or map screen gets no frame of its
    // own.
    for (int i = 0; i < 12 && app->game.stage == kStageScript; ++i) Step();
    EXPECT_EQ(app->game.stage, std::string(c.part) == "map" ? 6 : 5);
    EXPECT_EQ(app->autoSaveRequest, c.pending);
    EXPECT_TRUE(ReturnPointWritten());
  }
}

TEST_F(SuccessionTest, AMapHandsOverItsDestinations) {
  Build(
      "act A\n"
      "part 0 0 plain -> A 0 1\n"
      "  Nop\n"
      "part 0 1 map 7 -> A 3 [1 - 4]\n");
  ASSERT_TRUE(StepTo(kScriptPartEnd));
  Step();
  EXPECT_EQ(app->game.stage, 6);
  EXPECT_EQ(Sub(), kScriptEnter);
  // The first word is the map number 7. Four words follow for each destination: whether it is
  // used, then act, scene and part. The first entry is 1, 0, 3, 1 for part 1 of scene 3 in act A;
  // the dash in the source gives an unused entry, 0 and three times -1.
  std::vector<int32_t> expected = {7, 1, 0, 3, 1, 0, -1, -1, -1, 1, 0, 3, 4};
  for (int i = 3; i < kMapDestinationCount; ++i) expected.insert(expected.end(), {0, -1, -1, -1});
  EXPECT_EQ(std::vector<int32_t>(std::begin(app->mapParams.words), std::end(app->mapParams.words)),
            expected);
  EXPECT_TRUE(ReturnPointWritten());
}

// With no commands there is nothing to offer, so the start of the part leads straight to its end
// and the stage does not change. The succession then takes part 1, the first of the listed
// targets.
TEST_F(SuccessionTest, AChoicePartWithoutCommandsGoesOnToItsSuccessor) {
  Build(
      "act A\n"
      "part 0 0 choice -> A 0 [1 2]\n"
      "part 0 1 plain -> end\n"
      "  AssignFlag 100 1\n"
      "  Wait 1000\n");
  ASSERT_TRUE(StepTo(kScriptStartPart));
  Step();
  EXPECT_EQ(Sub(), kScriptPartEnd);
  EXPECT_EQ(app->game.stage, kStageScript);
  ASSERT_TRUE(StepTo(kScriptTimedWait));
  EXPECT_EQ(app->game.flags[100], 1);
}

// The type is checked when the part starts, before any batch, so its commands never run and flag
// 101 stays 0. The report does not stop the game: the scene table still leads on to part 1.
TEST_F(SuccessionTest, APartOfAnUnknownTypeIsReportedAndLeftForItsSuccessor) {
  Build(
      "act A\n"
      "part 0 0 7 -> A 0 1\n"
      "  AssignFlag 101 1\n"
      "part 0 1 plain -> end\n"
      "  AssignFlag 100 1\n"
      "  Wait 1000\n");
  ASSERT_TRUE(StepTo(kScriptStartPart));
  Step();
  EXPECT_EQ(Sub(), kScriptPartEnd);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"scrUndefinedCommand 7"});
  ASSERT_TRUE(StepTo(kScriptTimedWait));
  EXPECT_EQ(app->game.flags[100], 1);
  EXPECT_EQ(app->game.flags[101], 0);
  EXPECT_FALSE(app->drawPaused);
  // Still the one report from above, so the successor added none.
  EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(SuccessionTest, APassedOverPartRunsOnlyWhenEnteredFromAnotherAct) {
  const std::string source =
      "act A\n"
      "part 0 0 plain -> A 0 1\n"
      "  Nop\n"
      "part 0 1 passover -> A 0 2\n"
      "  AssignFlag 100 1\n"
      "part 0 2 plain -> end\n"
      "  AssignFlag 101 1\n"
      "  Wait 1000\n"
      "act B\n"
      "part 0 0 plain -> A 0 1\n"
      "  Nop\n";
  // In the first run part 1 is reached from part 0 of the same act, so its commands are skipped.
  Build(source);
  ASSERT_TRUE(StepTo(kScriptPartEnd));
  Step();
  // Passed over: it stays at the end of a part, and the next frame follows its successor.
  EXPECT_EQ(Sub(), kScriptPartEnd);
  EXPECT_EQ(script->GetCurrentScene()->part, 1);
  ASSERT_TRUE(StepTo(kScriptTimedWait));
  EXPECT_EQ(app->game.flags[100], 0);
  EXPECT_EQ(app->game.flags[101], 1);

  // Cleared so that the second run has to set it again; flag 100 is still 0 from the first.
  app->game.flags[101] = 0;
  // Act B's only part names part 1 of act A as its successor, so this time the part is entered
  // from another act and its batch runs.
  ASSERT_TRUE(script->Load(1, 0, 0));
  app->game.subState[kStageScript] = kScriptBatch;
  ASSERT_TRUE(StepTo(kScriptTimedWait));
  EXPECT_EQ(app->game.flags[100], 1);
  EXPECT_EQ(app->game.flags[101], 1);
  EXPECT_TRUE(BoxTexts().empty());
}

// The jump ends the batch in kScriptReenter, and one more frame leads into the same sound wait as
// a first entry. enteredByJump stays set through to the batch, which tells this way in from a
// fresh entry, and the command after the jump is never reached.
TEST_F(InterpreterTest, AJumpIntoAnotherPartReentersThroughTheSoundWait) {
  Build(
      "act A\n"
      "part 0 0 plain -> end\n"
      "  AssignFlag 100 1\n"
      "  JumpPartIf f100 2 -\n"
      "  AssignFlag 101 1\n"
      "part 0 2 plain -> end\n"
      "  AssignFlag 102 1\n"
      "  Wait 1000\n");
  ASSERT_TRUE(StepTo(kScriptBatch));
  Step();
  EXPECT_EQ(Sub(), kScriptReenter);
  EXPECT_TRUE(app->drawPaused);
  EXPECT_EQ(Trace(4), (Subs{kScriptSoundWait, kScriptSoundWaiting, kScriptStartPart, kScriptBatch}));
  EXPECT_TRUE(app->interpreter->enteredByJump);
  Step();
  EXPECT_EQ(app->game.flags[101], 0);
  EXPECT_EQ(app->game.flags[102], 1);
}

TEST_F(InterpreterTest, ABatchThatNeverEndsLeavesItsPartWithABox) {
  // A jump to itself, and a loop over two commands that never reaches its page.
  for (const char* loop : {"L0:\n  GotoIf acc L0 L0\n",
                           "L0:\n  AssignFlag 100 1\n  GotoIf acc L0 L0\n"}) {
    SCOPED_TRACE(loop);
    Build(std::string("act A\n"
                      "part 0 0 plain -> A 0 1\n"
                      "  AssignFlag 101 1\n") +
          loop +
          "  AssignFlag 102 1\n"
          "part 0 1 plain -> end\n"
          "  AssignFlag 103 1\n"
          "  Wait 1000\n");
    app->messages.Parse("scrBatchTooLong=scrBatchTooLong %s\n");
    plat::headless_clear_message_boxes();
    // The endless loop has to be cut off within this single step, since a batch runs inside one
    // frame.
    app->game.subState[kStageScript] = kScriptBatch;
    Step();
    EXPECT_EQ(Sub(), kScriptPartEnd);
    EXPECT_TRUE(app->drawPaused);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"scrBatchTooLong A0000_00.spt"}));
    // The part is left by the scene table, as a part whose commands ran out.
    ASSERT_TRUE(StepTo(kScriptTimedWait));
    EXPECT_EQ(app->game.flags[101], 1);
    EXPECT_EQ(app->game.flags[102], 0);
    EXPECT_EQ(app->game.flags[103], 1);
    // Both sources share the application, so the flags expected to be set are cleared for the next
    // one; flag 102 was never set.
    app->game.flags[101] = app->game.flags[103] = 0;
  }
}

// --- waits

TEST_F(InterpreterTest, ATimedWaitEndsByTimeOrByThePlayerWhenItMayBeCutShort) {
  const uint32_t kSkipKey = 0x2000000;
  // A negative length is a wait the player may cut short, a positive one runs its full time
  // whatever is pressed. 500 ms are 30 frames, and the wait ends in the first frame past the
  // deadline, the 31st. Keys and modes end it in its first frame, while a click or tap counts on
  // release and so takes two.
  struct Case {
    const char* what;
    int32_t ms;
    uint32_t input;  // down in the first frame of the wait, then let go
    uint8_t skip, autoMode;
    int frames;  // frames of the wait, the one that ends it included
  } cases[] = {
      {"by time", -500, 0, 0, 0, 31},
      {"click", -500, kInputLeft, 0, 0, 2},
      {"tap", -500, kInputTouch, 0, 0, 2},
      {"page key", -500, kInputPageKey, 0, 0, 1},
      {"skip key", -500, kSkipKey, 0, 0, 1},
      {"skip mode", -500, 0, 1, 0, 1},
      {"auto mode", -500, 0, 0, 1, 1},
      {"a positive wait only by time", 500, kInputLeft | kInputPageKey | kSkipKey, 1, 1, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build("act A\npart 0 0 plain -> end\n  Wait " + std::to_string(c.ms) +
          "\n  ShowMessage \"A,b\"\n");
    input = 0;
    app->game.subState[kStageScript] = kScriptEnter;
    Step(2);  // the message screen entered; the input of the case before let go
    app->game.subState[kStageScript] = kScriptBatch;
    app->skipMode = c.skip;
    app->autoMode = c.autoMode;
    Step();
    ASSERT_EQ(Sub(), kScriptTimedWait);
    // 30 frames after the frame of the batch.
    const uint32_t deadline = app->tick - 1 + 30;
    EXPECT_EQ(app->interpreter->waitDeadline, deadline);
    int frames = 0;
    // The input is down for one frame and cleared after the step, so the second frame of the wait
    // sees the release.
    input = c.input;
    while (Sub() == kScriptTimedWait && frames < 60) {
      Step();
      ++frames;
      input = 0;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(Sub(), kScriptBatch);
    if (c.frames == 31) {
      EXPECT_EQ(app->tick - 1, deadline + 1);  // the first frame past it
    }
  }
}

// Left button, page key and a released tap end skip mode but let the effect run; the left button
// ends auto mode as well if autoCancel is set. A right button let go, or cancel newly pressed,
// ends both modes and the effect. Cancel held from before still ends the modes, but not the
// effect.
TEST_F(InterpreterTest, TheEffectWaitReadsThePlayersInputAsItsOrderSays) {
  Build("act A\npart 0 0 plain -> end\n  Wait 1000\n");
  constexpr uint32_t kTapBit = kInputTouch;
  struct Case {
    const char* what;
    uint32_t before, now;  // input words of the previous frame and of this one
    uint8_t clickEndsAuto;
    uint8_t autoAfter, skipAfter;
    bool effectRuns;
  } cases[] = {
      {"no input", 0, 0, 0, 1, 1, true},
      {"left held", kInputLeft, kInputLeft, 0, 1, 0, true},
      {"left held, a click ends auto", 0, kInputLeft, 1, 0, 0, true},
      {"page key held", 0, kInputPageKey, 0, 1, 0, true},
      {"tap down is not yet a release", 0, kTapBit, 0, 1, 1, true},
      {"tap released", kTapBit, 0, 0, 1, 0, true},
      {"right held", 0, kInputRight, 0, 1, 1, true},
      {"right released", kInputRight, 0, 0, 0, 0, false},
      {"cancel pressed", 0, kInputCancel, 0, 0, 0, false},
      {"cancel held from before", kInputCancel, kInputCancel, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Long enough that the effect cannot end by itself during a case.
    app->StartEffect(99, 600);
    app->game.subState[kStageScript] = kScriptEffectWait;
    app->autoMode = 1;
    app->skipMode = 1;
    app->system.autoCancel = c.clickEndsAuto;
    // The input words are set by hand and RunScript() is called without Step(), so the two words
    // reach the interpreter exactly as the case gives them.
    app->input().SetPreviousBits(c.before);
    app->input().SetBits(c.now);
    app->RunScript();
    EXPECT_EQ(app->autoMode, c.autoAfter);
    EXPECT_EQ(app->skipMode, c.skipAfter);
    EXPECT_EQ(app->IsEffectActive(), c.effectRuns);
    EXPECT_EQ(Sub(), c.effectRuns ? kScriptEffectWait : kScriptBatch);
    app->StopEffect();
  }
  // The effect ending by itself ends the wait.
  app->StartEffect(99, 3);
  app->game.subState[kStageScript] = kScriptEffectWait;
  app->input().SetBits(0);
  app->input().SetPreviousBits(0);
  input = 0;
  int frames = 0;
  while (app->IsEffectActive() && frames < 10) {
    Step();
    ++frames;
    EXPECT_EQ(Sub(), kScriptEffectWait);
  }
  EXPECT_EQ(frames, 5);  // the framework ends it after the frame past its end
  // The wait notices the end one frame later, in the first frame that starts with no effect
  // running.
  Step();
  EXPECT_EQ(Sub(), kScriptBatch);
}

// The animation is stepped once per frame until its step returns true, here on the third call;
// that same frame stops it, once, and goes on to the batch.
TEST_F(InterpreterTest, TheCutInWaitStepsTheAnimationUntilItHasFinished) {
  Build("act A\npart 0 0 plain -> end\n  Wait 1000\n");
  int steps = 0, stops = 0;
  app->services.stepCutInAnimation = [&] { return ++steps == 3; };
  app->services.stopCutInAnimation = [&] { ++stops; };
  app->game.subState[kStageScript] = kScriptCutInWait;
  EXPECT_EQ(Trace(3), (Subs{kScriptCutInWait, kScriptCutInWait, kScriptBatch}));
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(stops, 1);
}

// WaitKGFade and EnterName both hold the script while a standing character is changing; EnterName
// then opens its dialog in a frame of its own. The name entered decides the language: one equal to
// DEFAULTNAME gives "ja", another gives "ja_alt".
TEST_F(InterpreterTest, StandingCharacterChangesHoldTheScriptAndTheNameEntry) {
  for (const char* code : {"EN", "ja", "ja_alt"}) {
    auto r = std::make_unique<LanguageRecord>();
    r->name = code;
    r->code = code;
    r->keys["DEFAULTNAME"] = "Kanata";
    app->languages.Append(std::move(r));
  }
  app->SetLanguage("ja");  // a Japanese player, whose name picks "ja" or "ja_alt"
  std::strcpy(app->system.playerName, "Kanata");
  Build(
      "act A\n"
      "part 0 0 plain -> end\n"
      "  ShowImage 20 pos 2\n"
      "  ChangeKG 2 4 -1\n"
      "  WaitKGFade\n"
      "  AssignFlag 100 1\n"
      "  ChangeKG 4 3 -1\n"
      "  EnterName\n"
      "  AssignFlag 101 1\n"
      "  EnterName\n"
      "  ShowMessage \"A,b\"\n");
  // At 0 the change still takes time, about 30 frames as the bounds below show.
  app->game.flags[kFlagKGChangeLength] = 0;
  ASSERT_TRUE(StepTo(kScriptBatch));
  Step();
  EXPECT_EQ(Sub(), kScriptKGWait);
  int held = 0;
  while (Sub() == kScriptKGWait && held < 60) {
    Step();
    ++held;
  }
  EXPECT_GE(held, 29);
  EXPECT_LE(held, 31);
  EXPECT_EQ(app->game.flags[100], 0);
  // The frame that ended the wait ran no commands; this one runs the next batch up to EnterName.
  Step();
  EXPECT_EQ(app->game.flags[100], 1);
  EXPECT_EQ(Sub(), kScriptNameWait);
  held = 0;
  while (Sub() == kScriptNameWait && held < 60) {
    Step();
    ++held;
  }
  EXPECT_GE(held, 29);
  ASSERT_EQ(Sub(), kScriptNameEntry);
  // A name other than the default, then the default put back.
  plat::headless_queue_dialog_actions(
      {{plat::DialogAction::set_text, 1002, u"Mio%s"}, {plat::DialogAction::click, 1, {}}});
  Step();
  EXPECT_EQ(Sub(), kScriptBatch);
  EXPECT_EQ(std::string(app->system.languageCode), "ja_alt");
  EXPECT_EQ(std::string(app->system.playerName), "Mio%s");
  // The name holds a %s on purpose: the expansion must insert it as plain text and not treat it as
  // a format.
  EXPECT_EQ(plat::utf16_to_utf8(ExpandTextVariables(*app, CKMStringU(u"@playername@")).GetString()),
            "Mio%s");
  Step();
  EXPECT_EQ(app->game.flags[101], 1);
  // No character is changing at the second EnterName, so its wait passes in a single frame.
  ASSERT_EQ(Sub(), kScriptNameWait);
  Step();
  ASSERT_EQ(Sub(), kScriptNameEntry);
  // The answers have to be queued before the step, because the dialog is opened and closed within
  // that frame.
  plat::headless_queue_dialog_actions(
      {{plat::DialogAction::click, 1005, {}}, {plat::DialogAction::click, 1, {}}});
  Step();
  EXPECT_EQ(std::string(app->system.languageCode), "ja");
  EXPECT_EQ(std::string(app->system.playerName), "Kanata");
  Step();
  EXPECT_EQ(Sub(), kScriptPage);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(InterpreterTest, EnteringRestartsTheSceneEffectOnlyWhenNoEffectRuns) {
  Build("act A\npart 0 0 plain -> end\n  Wait 1000\n");
  // The restart ends by loading the shown KG cut-in's picture again, whatever the kind starts.
  struct Case {
    const char* what;
    int32_t kind;
    bool effectRunning;
    bool restarted;
  } cases[] = {
      {"stars", 1, false, true},
      {"special picture", 4, false, true},
      {"a kind without a starter", 9, false, true},
      {"an effect runs", 1, true, false},
      {"no scene effect", 0, false, false},
  };
  // Gives the restart a cut-in picture to load again; the request for ch20.kg is the sign the
  // cases look for.
  app->game.cutInKG = kStanding;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->game.flags[kFlagSceneEffect] = c.kind;
    app->game.flags[kFlagSceneEffectParam] = 0x00030002;
    if (c.effectRunning) app->StartEffect(99, 600);
    app->game.subState[kStageScript] = kScriptEnter;
    recorder->Take();
    Step();
    // Kind and parameter are taken over from the flags on each entry, even when no restart
    // follows.
    EXPECT_EQ(app->interpreter->sceneEffectKind, c.kind);
    EXPECT_EQ(app->interpreter->sceneEffectParam, 0x00030002);
    const Calls calls = recorder->Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "kg ch20.kg"), c.restarted ? 1 : 0);
    if (c.restarted) {
      EXPECT_EQ(calls.back(), "kg ch20.kg");
    }
    app->StopEffect();
  }
}

TEST_F(InterpreterTest, ABatchEndsTheNovelModeOfAContinuedMessageWindowLine) {
  Build("act A\npart 0 0 plain -> end\n  Wait 1000\n");
  // A batch started in novel mode always clears lineContinues, and ends novel mode only if the
  // line was continuing and textMode is 0. Outside novel mode nothing changes, so the last case
  // keeps its continuing line.
  struct Case {
    uint8_t novelMode, lineContinues;
    int32_t textMode;
    uint8_t novelAfter, continuesAfter;
  } cases[] = {
      {1, 1, 0, 0, 0},
      {1, 1, 1, 1, 0},
      {1, 0, 0, 1, 0},
      {0, 1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.novelMode) + std::to_string(c.lineContinues) +
                 std::to_string(c.textMode));
    script->Rewind();
    app->game.novelMode = c.novelMode;
    app->lineContinues = c.lineContinues;
    app->textMode = c.textMode;
    app->game.subState[kStageScript] = kScriptBatch;
    Step();
    EXPECT_EQ(app->game.novelMode, c.novelAfter);
    EXPECT_EQ(app->lineContinues, c.continuesAfter);
  }
}

}  // namespace
}  // namespace interptest
