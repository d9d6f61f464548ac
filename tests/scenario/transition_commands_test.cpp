// The background-change and cross-fade commands: their rows one command at a time, and scripts
// run frame by frame through the interpreter's batch and effect wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/script_flags.h"
#include "scenario/interpreter_state.h"
#include "scenario/script_commands.h"
#include "scenario/transitions.h"
#include "tests/scenario/interpreter_fixture.h"

namespace interptest {
namespace {

using Texts = std::vector<std::string>;

ScriptCommand Command(uint32_t opcode, int32_t argument, int32_t valueB = 0) {
  ScriptCommand c{};
  c.opcode = opcode;
  c.argument = argument;
  c.valueB = valueB;
  return c;
}

class TransitionCommandTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    app->messages.Parse("scrUnexpectedFX=scrUnexpectedFX %d %d\n");
  }
  // A batch about to run its commands, with nothing running.
  void Fresh() {
    app->StopEffect();
    *app->scriptBatch = ScriptBatch();
    app->pendingBackground = -1;
    plat::headless_clear_message_boxes();
  }
  CommandFlow Run(const ScriptCommand& c) { return ExecuteScriptCommand(*app, *script, c); }
};

TEST_F(TransitionCommandTest, EachRowStartsItsTransitionEndsTheBatchAndMarksTheEffect) {
  Build("act A\npart 0 0 plain -> end\n  Nop\n");
  struct Case {
    const char* what;
    ScriptCommand command;
    int32_t type;  // 0: none runs
    int32_t pending;
    bool waits;
    Texts boxes;
  } cases[] = {
      {"kind 0", Command(19, 0, kBackground), 0, -1, true, {}},
      {"kind 1", Command(19, 1, kBackground), kEffectCrossFade, kBackground, true, {}},
      {"kind 2", Command(19, 2, kBackground), kEffectBlinds, kBackground, true, {}},
      {"kind 7", Command(19, 7, kCgWhite), kEffectPushSlide, kCgWhite, true, {}},
      {"kind 12", Command(19, 12, kBackground), kEffectSoftWipe, kBackground, true, {}},
      {"kind 25", Command(19, 25, kBackground), kEffectMaskTransition, kBackground, true, {}},
      {"kind 8", Command(19, 8, kBackground), 0, -1, false, {"scrUnexpectedFX 8 10"}},
      {"kind 30", Command(19, 30, 11), 0, -1, false, {"scrUnexpectedFX 30 11"}},
      {"kind -1", Command(19, -1, kCgBlack), 0, -1, false,
       {"scrUnexpectedFX -1 " + std::to_string(kCgBlack)}},
      {"CrossFadeImage", Command(23, kOtherBackground), kEffectCrossFade, kOtherBackground, true,
       {}},
      {"CrossFadeToWhite", Command(24, kBackground), kEffectCrossFade, kCgWhite, true, {}},
      {"CrossFadeImage2", Command(25, kOtherBackground), kEffectCrossFade, kOtherBackground, true,
       {}},
      {"CrossFadeToBlack", Command(26, kBackground), kEffectCrossFade, kCgBlack, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    EXPECT_EQ(Run(c.command), CommandFlow::kEndBatch);
    EXPECT_EQ(app->scriptBatch->effectStarted, c.waits);
    EXPECT_EQ(app->IsEffectActive(), c.type != 0);
    if (c.type != 0) {
      EXPECT_EQ(app->effect.type, c.type);
    }
    EXPECT_EQ(app->pendingBackground, c.pending);
    EXPECT_EQ(BoxTexts(), c.boxes);
  }
}

TEST_F(TransitionCommandTest, CrossFadeImage2IsCrossFadeImage) {
  Build("act A\npart 0 0 plain -> end\n  Nop\n");
  struct After {
    CommandFlow flow;
    bool started;
    EffectState effect;
    int32_t pending;
    Sprite sprite;
  };
  auto after = [&](uint32_t opcode) {
    Fresh();
    app->tick = 700;
    app->game.flags[kFlagEffectLength] = 500;
    After a;
    a.flow = Run(Command(opcode, kBackground));
    a.started = app->scriptBatch->effectStarted;
    a.effect = app->effect;
    a.pending = app->pendingBackground;
    a.sprite = *app->GetSprite(1, app->effect.spriteIds[0]);
    return a;
  };
  const After a = after(23), b = after(25);
  EXPECT_EQ(a.flow, b.flow);
  EXPECT_EQ(a.started, b.started);
  EXPECT_EQ(a.pending, b.pending);
  EXPECT_EQ(a.effect.type, b.effect.type);
  EXPECT_EQ(a.effect.startFrame, b.effect.startFrame);
  EXPECT_EQ(a.effect.endFrame, b.effect.endFrame);
  EXPECT_EQ(a.effect.endFrame - a.effect.startFrame, 30u);
  EXPECT_EQ(std::vector<int32_t>(std::begin(a.effect.spriteIds), std::end(a.effect.spriteIds)),
            std::vector<int32_t>(std::begin(b.effect.spriteIds), std::end(b.effect.spriteIds)));
  EXPECT_EQ(a.sprite.image, b.sprite.image);
  EXPECT_EQ(a.sprite.width, b.sprite.width);
  EXPECT_EQ(a.sprite.height, b.sprite.height);
}

// Kind 0 starts nothing but the batch still ends in the effect wait, which finds no effect and
// hands back to the next batch a frame later; the cut of an earlier command is kept.
TEST_F(TransitionCommandTest, KindZeroWaitsOneFrameAndKeepsAnEarlierCut) {
  Build(
      "act A\n"
      "part 0 0 plain -> end\n"
      "  CutToBlack\n"
      "  ChangeBackground 0 11\n"
      "  AssignFlag 200 1\n"
      "  ShowMessage \"Yuki,Hello.\"\n");
  ASSERT_TRUE(StepTo(kScriptBatch));
  EXPECT_EQ(Trace(3), (std::vector<int32_t>{kScriptEffectWait, kScriptBatch, kScriptPage}));
  EXPECT_EQ(app->game.backgroundId, kCgBlack);
  EXPECT_EQ(app->game.flags[200], 1);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(TransitionCommandTest, AnUnknownKindIsReportedAndTheNextBatchRunsInTheNextFrame) {
  Build(
      "act A\n"
      "part 0 0 plain -> end\n"
      "  ChangeBackground 14 10\n"
      "  AssignFlag 200 1\n"
      "  ShowMessage \"Yuki,Hello.\"\n");
  ASSERT_TRUE(StepTo(kScriptBatch));
  EXPECT_EQ(Trace(2), (std::vector<int32_t>{kScriptBatch, kScriptPage}));
  EXPECT_EQ(app->game.backgroundId, -1);
  EXPECT_EQ(BoxTexts(), (Texts{"scrUnexpectedFX 14 10"}));
}

// A cross-fade of flag 41's 200 ms (12 frames) holds the script in the effect wait until the
// dispatcher's step ends it; with effects switched off it ends in its first frame.
TEST_F(TransitionCommandTest, TheScriptWaitsForTheTransitionOrNotWhenEffectsAreOff) {
  for (uint8_t off : {0, 1}) {
    SCOPED_TRACE(int(off));
    Build(
        "act A\n"
        "part 0 0 plain -> end\n"
        "  AssignFlag 41 200\n"
        "  ChangeBackground 1 10\n"
        "  ShowMessage \"Yuki,Hello.\"\n");
    app->StopEffect();
    app->game.backgroundId = -1;
    app->game.subState[kStageScript] = kScriptBatch;
    app->system.screenEffects = off;
    Step();
    ASSERT_EQ(Sub(), kScriptEffectWait);
    EXPECT_EQ(app->game.backgroundId,
              kBackground);  // the new picture lies under the fading capture
    EXPECT_EQ(app->game.flags[kFlagEffectLength], 0);
    int frames = 1;
    while (Sub() == kScriptEffectWait && frames < 100) {
      Step();
      ++frames;
    }
    EXPECT_EQ(Sub(), kScriptBatch);
    // The batch's frame, the effect's 12, the frame past its end (the wait looks before the
    // step stops it) and the frame that goes on; switched off, the batch's frame stops it.
    EXPECT_EQ(frames, off ? 2 : 15);
    EXPECT_FALSE(app->IsEffectActive());
  }
}

// A cut followed by a Wait shows the plain picture at the end of the batch, with no effect.
TEST_F(TransitionCommandTest, ACutBeforeAWaitShowsItsPictureWithoutATransition) {
  for (const char* cut : {"CutToWhite", "CutToBlack"}) {
    SCOPED_TRACE(cut);
    Build(std::string("act A\npart 0 0 plain -> end\n  ") + cut +
          "\n  Wait 100\n  ShowMessage \"Yuki,Hello.\"\n");
    app->game.backgroundId = -1;
    app->game.subState[kStageScript] = kScriptBatch;
    Step();
    EXPECT_EQ(Sub(), kScriptTimedWait);
    EXPECT_EQ(app->game.backgroundId, std::string(cut) == "CutToWhite" ? kCgWhite : kCgBlack);
    EXPECT_FALSE(app->IsEffectActive());
  }
}

}  // namespace
}  // namespace interptest
