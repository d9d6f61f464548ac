// The script interpreter frame by frame over compiled scenario sources: entering the message
// screen, batches and where they end, the background of a batch, the waits, and the
// succession of parts by the scene table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/script_flags.h"
#include "scenario/script_commands.h"
#include "tests/scenario/interpreter_fixture.h"

namespace interptest {
namespace {

using Subs = std::vector<int32_t>;

TEST_F(InterpreterTest, EnteringTheMessageScreenShowsItAndHoldsDrawingUntilTheFirstBatch) {
  Build("act A\npart 0 0 plain -> end\n  Wait 1000\n");
  struct Case {
    uint8_t windowButtonsAlways;
  } cases[] = {{0}, {1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.windowButtonsAlways));
    app->system.messageButtonsShown = c.windowButtonsAlways;
    script->Rewind();
    app->game.subState[kStageScript] = kScriptEnter;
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
    EXPECT_EQ(app->messageWindow.animTick, app->tick - 1);
    EXPECT_TRUE(app->drawPaused);
    EXPECT_FALSE(app->interpreter.enteredByJump);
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
  EXPECT_EQ(Trace(3), (Subs{kScriptBatch, kScriptPartEnd, kScriptBatch}));
  EXPECT_TRUE(app->drawPaused);  // held at the end of the command list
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
  EXPECT_EQ(script->cursor, 2);
  ASSERT_TRUE(StepTo(kScriptTimedWait));
  EXPECT_EQ(app->game.flags[100], 1);
  EXPECT_EQ(app->game.flags[101], 0);
  EXPECT_EQ(app->game.flags[102], 1);
  // The read mark of the first part is where EndScene left the cursor.
  EXPECT_EQ(app->persistent.readMarks[0], 2);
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
  app->game.flags[kFlagViewport] = 120;
  recorder->Take();
  Step();
  EXPECT_EQ(Sub(), kScriptPage);
  EXPECT_EQ(recorder->Take(), (Calls{"bgm m1.ogg", "cg bg10.png"}));
  EXPECT_EQ(app->game.cgId, kBackground);
  EXPECT_EQ(app->game.bgmId, 1);
  EXPECT_EQ(app->game.flags[200], 7);
  EXPECT_EQ(app->game.flags[201], 0);
  EXPECT_EQ(app->persistent.imageSeen[kBackground], 1);
  // A new background without a view of the batch shows the whole picture.
  EXPECT_EQ(app->game.flags[kFlagViewport], 0);
  EXPECT_EQ(app->customViewport, 0);
  // The page's command is the one handed out last; nothing happens until the page is shown.
  ASSERT_NE(script->GetCurrentCommand(), nullptr);
  EXPECT_EQ(script->GetCurrentCommand()->opcode, 1u);
  Step(3);
  EXPECT_EQ(Sub(), kScriptPage);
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
  recorder->failing = {"bg11.png"};
  ASSERT_TRUE(StepTo(kScriptBatch));
  recorder->Take();
  Step();
  // Only the last picture of the batch is loaded.
  EXPECT_EQ(recorder->Take(), (Calls{"cg bg11.png"}));
  EXPECT_EQ(app->game.cgId, kOtherBackground);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"scrCGError bg11.png"}));
  EXPECT_EQ(Sub(), kScriptTimedWait);
}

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
  EXPECT_EQ(app->game.loopSeId, -1);
  ASSERT_TRUE(StepTo(kScriptBatch));
  Step();
  EXPECT_EQ(recorder->Take(), (Calls{"se s2.ogg"}));
  EXPECT_EQ(app->game.loopSeId, 2);
}

TEST_F(InterpreterTest, TheSystemSoundHoldsThePartAtMostTenSeconds) {
  Build("act A\npart 0 0 plain -> end\n  Wait 1000\n");
  app->system.systemSeVolume = 100;
  ASSERT_TRUE(app->LoadSystemSE(1));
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
    plat::advance_clock_ms(c.clockStart - plat::tick_count_ms());
    app->game.subState[kStageScript] = kScriptSoundWait;
    Step();
    EXPECT_EQ(Sub(), kScriptSoundWaiting);
    uint32_t held = 0;
    while (Sub() == kScriptSoundWaiting && held <= 20000) {
      plat::advance_clock_ms(500);
      held += 500;
      if (c.stopsPlaying && held == 2000) recorder->systemSoundPlaying = false;
      Step();
    }
    EXPECT_EQ(Sub(), kScriptStartPart);
    EXPECT_EQ(held, c.heldMs);
  }
}

}  // namespace
}  // namespace interptest
