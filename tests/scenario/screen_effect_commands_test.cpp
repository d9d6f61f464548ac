// The screen-effect command: each kind's effect, whether the script waits for it, the kinds
// that start nothing, and scripts run frame by frame through the batch and the effect wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/script_flags.h"
#include "scenario/interpreter_state.h"
#include "scenario/screen_effects.h"
#include "scenario/script_commands.h"
#include "scenario/transitions.h"
#include "tests/scenario/interpreter_fixture.h"

namespace interptest {
namespace {

class ScreenEffectCommandTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    for (const char* name : {"rad2.kg", "ray.kg"}) Picture(name, 16, 16, 0xFFFFFFFFu);
  }
  CommandFlow Run(int32_t kind) {
    ScriptCommand c{};
    c.opcode = 18;
    c.argument = kind;
    return ExecuteScriptCommand(*app, *script, c);
  }
};

TEST_F(ScreenEffectCommandTest, EachKindStartsItsEffectAndEndsTheBatchAndTheFlashesAndZoomsWait) {
  Build("act A\npart 0 0 plain -> end\n  Nop\n");
  struct Case {
    int32_t kind;
    int32_t type;  // 0: nothing runs
    uint32_t frames;
    int32_t axis;
    bool waits;
  } cases[] = {
      {0, kEffectShake, 60, 1, false},         {1, kEffectWhiteFlash, 20, 0, true},
      {2, kEffectScreenFlash, 300, 0, true},   {3, kEffectBlinds, 180, 0, false},
      {4, kEffectNegative, 30, 0, true},       {5, kEffectShake, 60, 0, false},
      {10, kEffectRadialBurst, 180, 0, false}, {11, kEffectLightBurst, 120, 0, false},
      {20, kEffectZoomEcho, 30, 0, true},      {21, kEffectZoomFlash, 30, 0, true},
      {22, kEffectZoomFlash, 30, 0, true},     {6, 0, 0, 0, false},
      {9, 0, 0, 0, false},                     {12, 0, 0, 0, false},
      {19, 0, 0, 0, false},                    {23, 0, 0, 0, false},
      {-1, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    app->StopEffect();
    *app->scriptBatch = ScriptBatch();
    app->pendingBackground = -1;
    EXPECT_EQ(Run(c.kind), CommandFlow::kEndBatch);
    EXPECT_EQ(app->scriptBatch->effectStarted, c.waits);
    ASSERT_EQ(app->IsEffectActive(), c.type != 0);
    if (c.type == 0) continue;
    EXPECT_EQ(app->effect.type, c.type);
    EXPECT_EQ(app->effect.endFrame - app->effect.startFrame, c.frames);
    if (c.type == kEffectShake) {
      EXPECT_EQ(app->effect.params[0], c.axis);
    }
    // Only the flash to white and the blinds to black change the background at their end.
    const int32_t pending = c.kind == 22 ? kCgWhite : c.kind == 3 ? kCgBlack : -1;
    EXPECT_EQ(app->pendingBackground, pending);
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// A one-second vertical shake: the script goes on in the next frame while the shake runs.
TEST_F(ScreenEffectCommandTest, AShakeOfFlag41sLengthDoesNotHoldTheScript) {
  Build(
      "act A\n"
      "part 0 0 plain -> end\n"
      "  AssignFlag 41 1000\n"
      "  StartScreenEffect 0\n"
      "  AssignFlag 200 1\n"
      "  ShowMessage \"Yuki,Hello.\"\n");
  ASSERT_TRUE(StepTo(kScriptBatch));
  app->game.flags[200] = 0;
  Step();
  EXPECT_EQ(Sub(), kScriptBatch);
  ASSERT_TRUE(app->IsEffectActive());
  EXPECT_EQ(app->effect.type, kEffectShake);
  EXPECT_EQ(app->effect.endFrame - app->effect.startFrame, 60u);
  EXPECT_EQ(app->game.flags[kFlagEffectLength], 0);
  EXPECT_EQ(app->game.flags[200], 0);
  Step();
  EXPECT_EQ(app->game.flags[200], 1);
  EXPECT_TRUE(app->IsEffectActive());
}

// The negative holds the script in the effect wait for its 30 frames.
TEST_F(ScreenEffectCommandTest, TheScriptWaitsForTheNegative) {
  Build(
      "act A\n"
      "part 0 0 plain -> end\n"
      "  StartScreenEffect 4\n"
      "  AssignFlag 200 1\n"
      "  ShowMessage \"Yuki,Hello.\"\n");
  ASSERT_TRUE(StepTo(kScriptBatch));
  Step();
  ASSERT_EQ(Sub(), kScriptEffectWait);
  int frames = 1;
  while (Sub() == kScriptEffectWait && frames < 100) {
    Step();
    ++frames;
  }
  EXPECT_EQ(Sub(), kScriptBatch);
  // The batch's frame, the effect's 30 and the frame past its end that finds it stopped.
  EXPECT_EQ(frames, 33);
  EXPECT_EQ(app->game.flags[200], 0);
}

}  // namespace
}  // namespace interptest
