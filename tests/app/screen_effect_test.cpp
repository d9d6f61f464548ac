// The screen-effect framework: the length of the next effect, each type's step at chosen
// frames, the end by time or by the skip settings, and what a stop leaves without an effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/script_flags.h"
#include "foundation/util.h"
#include "tests/app/game_fixture.h"

namespace apptest {
namespace {

// Drives effects without a device by setting the frame counter and calling UpdateEffect directly.
// Start prepares an effect with a known sprite, StepAt jumps to a frame of it, and the tests read
// the sprite, the background offset or the overlay sprite. Cases that loop call StopEffect before
// the next Start.
class EffectTest : public GameTest {
 protected:
  // Starts type for d frames at frame 1000 with one sprite of layer 1 as its sprite 0.
  Sprite* Start(int32_t type, int32_t d, int32_t param0 = 0) {
    // The tick comes first because StartEffect takes its start frame from it. Parameters and
    // sprite come after, because StartEffect sets the parameters to 0 and the sprite ids to -1.
    app->tick = 1000;
    app->StartEffect(type, d);
    app->effect.params[0] = param0;
    app->effect.spriteLayer = 1;
    app->effect.spriteIds[0] = app->AllocSprite(1, 0);
    return app->GetSprite(1, app->effect.spriteIds[0]);
  }
  // Here e is counted from the effect's start frame. Frames in between aren't stepped, so what a
  // step writes must follow from the elapsed time and not from earlier steps.
  void StepAt(uint32_t e) {
    app->tick = app->effect.startFrame + e;
    app->UpdateEffect();
  }
};

TEST_F(EffectTest, TheNextEffectsLengthComesFromFlag41OnceInUnsignedArithmetic) {
  // Milliseconds become frames as ms * 60 / 1000 in 32 bits, rounded down but at least 1: 666
  // gives 39960 / 1000 = 39, and 10 gives 1. A 0 means the caller's default. -1 wraps to
  // 4294967236 / 1000 = 4294967, and 100000000 wraps to 1705032704 / 1000 = 1705032.
  struct Case {
    int32_t ms, frames;
  } cases[] = {{0, 18}, {10, 1}, {666, 39}, {1000, 60}, {-1, 4294967}, {100000000, 1705032}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    app->game.flags[kFlagEffectLength] = c.ms;
    EXPECT_EQ(app->GetEffectDuration(18), c.frames);
    // Reading the length uses it up, so the second call falls back to the default of 18.
    EXPECT_EQ(app->game.flags[kFlagEffectLength], 0);
    EXPECT_EQ(app->GetEffectDuration(18), 18);
  }
}

TEST_F(EffectTest, StartClearsTheRecordAndTheBackgroundOffset) {
  // Stale values go in first, so that the zeros and the -1 below can only come from the start.
  app->effect.params[3] = 9;
  app->effect.spriteIds[5] = 4;
  app->game.bgOffsetX = 7;
  app->game.bgOffsetY = -7;
  app->tick = 50;
  app->StartEffect(kEffectShake, 20);
  EXPECT_TRUE(app->IsEffectActive());
  EXPECT_EQ(app->effect.startFrame, 50u);
  EXPECT_EQ(app->effect.endFrame, 70u);
  EXPECT_EQ(app->effect.params[3], 0);
  EXPECT_EQ(app->effect.spriteIds[5], -1);
  EXPECT_EQ(app->game.bgOffsetX, 0);
  EXPECT_EQ(app->game.bgOffsetY, 0);
}

TEST_F(EffectTest, CrossFadeAndWaveSteps) {
  // The fade's alpha is 256 - 256 * e / d, so 9 of 18 frames gives 128. The wave moves 64 pixels
  // left per frame and starts over every 20 frames: frame 19 is at -1216, frame 20 at 0 and frame
  // 21 at -64.
  struct Case {
    int32_t type, d;
    uint32_t e;
    int32_t alpha, x;
  } cases[] = {
      {kEffectCrossFade, 18, 0, 256, 0},  // 256 until the drawing clamps it
      {kEffectCrossFade, 18, 9, 128, 0},
      {kEffectCrossFade, 18, 18, 0, 0},
      {kEffectCrossFade, 3, 1, 171, 0},   // 256 - 85
      {kEffectWave, 100, 19, 0, -1216},
      {kEffectWave, 100, 20, 0, 0},
      {kEffectWave, 100, 21, 0, -64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " e " << c.e);
    Sprite* s = Start(c.type, c.d);
    ASSERT_NE(s, nullptr);
    StepAt(c.e);
    ASSERT_TRUE(app->IsEffectActive());
    // The wave rows carry 0 as a filler for alpha, which isn't compared for that type.
    if (c.type == kEffectCrossFade) {
      EXPECT_EQ(s->alpha, c.alpha);
    }
    EXPECT_EQ(s->x, c.x);
    app->StopEffect();
  }
}

TEST_F(EffectTest, PushSlideMovesTheOldBackgroundOutAsTheNewComesIn) {
  // Frame 30 of 60 is halfway, so the shift is half a screen: 360 of 720 or 640 of 1280.
  // Background and sprite lie one full screen apart, as -360 and 360 do, so their edges meet.
  // Direction 4 moves neither.
  struct Case {
    int32_t direction;
    int32_t offsetX, offsetY, x, y;
  } cases[] = {{0, 0, -360, 0, 360},  {1, 0, 360, 0, -360}, {2, -640, 0, 640, 0},
               {3, 640, 0, -640, 0},  {4, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    Sprite* s = Start(kEffectPushSlide, 60, c.direction);
    // The odd start value shows that the step writes both coordinates, also those that end up 0.
    s->x = s->y = 99;
    StepAt(30);
    EXPECT_EQ(app->game.bgOffsetX, c.offsetX);
    EXPECT_EQ(app->game.bgOffsetY, c.offsetY);
    EXPECT_EQ(s->x, c.x);
    EXPECT_EQ(s->y, c.y);
    app->StopEffect();
  }
}

TEST_F(EffectTest, ShakeDrawsXBeforeYWithinItsFallingRange) {
  // The range fits 8 * (60 - e) / 60 with a floor of 1: frame 30 gives 4, while frame 59 would
  // give 0 and is held at 1. The floor matters because the range is a divisor.
  struct Case {
    uint32_t e;
    int32_t a;  // the range at that frame
  } frames[] = {{0, 8}, {30, 4}, {59, 1}, {60, 1}};
  for (int32_t mode : {0, 1, 2, 3}) {
    for (const Case& c : frames) {
      for (uint32_t seed = 1; seed < 200; seed += 7) {
        SCOPED_TRACE(testing::Message() << mode << " e " << c.e << " seed " << seed);
        Start(kEffectShake, 60, mode);
        app->effect.spriteIds[0] = -1;  // the offset applies without a sprite
        // The expected offsets are drawn from the same seed that is set again before the step. The
        // step must therefore make the same draws in the same order; in mode 0, taking y first
        // would swap the two values.
        SeedRandom(seed);
        const int32_t h = c.a / 2;
        int32_t x = 0, y = 0;
        // Mode 0 shakes both axes, 1 just y, 2 just x and 3 neither. An axis left out must not use
        // up a random number. With a = 4 the result runs from -2 to 1, and with a = 1 it is 0.
        if (mode == 0 || mode == 2) x = int32_t(Random() & 0xFFFF) % c.a - h;
        if (mode == 0 || mode == 1) y = int32_t(Random() & 0xFFFF) % c.a - h;
        SeedRandom(seed);
        StepAt(c.e);
        EXPECT_EQ(app->game.bgOffsetX, x);
        EXPECT_EQ(app->game.bgOffsetY, y);
        EXPECT_GE(x, -h);
        EXPECT_LT(x, c.a - h);
        app->StopEffect();
      }
    }
  }
}

TEST_F(EffectTest, ScreenFlashJittersAndSettlesAtMinusFour) {
  Sprite* s = Start(kEffectScreenFlash, 64);
  for (uint32_t seed = 3; seed < 100; seed += 11) {
    SeedRandom(seed);
    StepAt(0);
    EXPECT_GE(s->x, -4);
    EXPECT_LT(s->x, 4);  // j = 8 at the start
    EXPECT_EQ(s->alpha, 256);
  }
  // From a = 60 on, j is 1: no jitter is left.
  for (uint32_t e : {49u, 60u, 64u}) {
    // Over 64 frames the alpha falls by 4 a frame, so frame 49 is where it reaches 256 - 196 = 60.
    StepAt(e);
    EXPECT_EQ(s->x, -4) << e;
    EXPECT_EQ(s->y, -4) << e;
  }
  // Frame 64 is the end frame, which is still stepped, so the fade gets all the way to 0.
  EXPECT_EQ(s->alpha, 0);
}

TEST_F(EffectTest, WhiteFlashFadesItsOverlayFromTheTenthFrame) {
  Start(kEffectWhiteFlash, 40);
  StepAt(9);
  EXPECT_EQ(app->spriteC.motionFlags & kMotionAlpha, 0u);
  StepAt(10);
  EXPECT_NE(app->spriteC.motionFlags & kMotionAlpha, 0u);
  // The fade starts at 1000 + 10 and ends with the effect at 1000 + 40, which leaves it 30 frames.
  EXPECT_EQ(app->spriteC.motionStart, 1010u);
  EXPECT_EQ(app->spriteC.motionEnd, 1040u);
  EXPECT_EQ(app->spriteC.alpha, 255);
  EXPECT_EQ(app->spriteC.targetAlpha, 0);
  EXPECT_EQ(app->effect.params[0], 1);
}

TEST_F(EffectTest, SpecialPictureCyclesItsMaskLevel) {
  Sprite* s = Start(kEffectSpecialPicture, 1000);
  app->effect.params[1] = 10;
  // With a period of 10 the level is 255 * (e % 10) / 10 rounded down: frame 5 gives 127, frame 9
  // gives 229 and frame 10 begins again at 0.
  const std::vector<std::pair<uint32_t, int32_t>> at = {{0, 0}, {5, 127}, {9, 229}, {10, 0}};
  for (const auto& [e, alpha] : at) {
    StepAt(e);
    EXPECT_EQ(s->alpha, alpha) << e;
  }
  s->alpha = 77;
  app->effect.params[1] = 0;  // no period: left alone
  StepAt(3);
  EXPECT_EQ(s->alpha, 77);
}

TEST_F(EffectTest, AnEffectEndsAfterItsEndFrameButASpotlightNever) {
  Start(kEffectCrossFade, 5);
  // The end frame still belongs to the effect: with a length of 5, frame 5 is active and frame 6
  // ends it.
  StepAt(5);
  EXPECT_TRUE(app->IsEffectActive());
  StepAt(6);
  EXPECT_FALSE(app->IsEffectActive());

  Start(kEffectSpotlight, 5);
  for (uint32_t e = 0; e < 5000; e += 250) StepAt(e);
  EXPECT_TRUE(app->IsEffectActive());
  // A spotlight's step moves the end to 1000 frames past the current tick, so a length of 5
  // doesn't limit it.
  EXPECT_EQ(app->effect.endFrame, app->tick + 1000);
}

TEST_F(EffectTest, SkippedEffectsEndInTheirStartFrame) {
  // The first setting skips on its own. The second needs the skip mode or the held key as well.
  // The last row has both of those but neither setting, so nothing is skipped.
  struct Case {
    uint8_t off, offWhileSkipping, skipMode;
    uint32_t input;
    bool skipped;
  } cases[] = {
      {0, 0, 0, 0, false},        {1, 0, 0, 0, true},
      {0, 1, 0, 0, false},        {0, 1, 1, 0, true},
      {0, 1, 0, 0x2000000, true},  // the skip key held
      {0, 0, 1, 0x2000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.off) << int(c.offWhileSkipping) << int(c.skipMode)
                                    << " " << c.input);
    app->system.screenEffects = c.off;
    app->system.skipEffects = c.offWhileSkipping;
    app->skipMode = c.skipMode;
    app->input().SetBits(c.input);
    EXPECT_EQ(app->IsEffectSkipped(), c.skipped);
    // The spotlight is included because time doesn't end it, yet the skip settings must.
    for (int32_t type : {kEffectCrossFade, kEffectSpotlight}) {
      Start(type, 60);
      StepAt(0);
      EXPECT_EQ(app->IsEffectActive(), !c.skipped) << type;
      app->StopEffect();
    }
  }
}

TEST_F(EffectTest, TheFrameStepsTheEffectAfterTheStage) {
  int32_t seen = -1;
  // The handler starts the effect on its first run and notes that it is active. If the effect were
  // stepped before the stage, it would still be active after the frame.
  app->services.stageHandlers[kStageScript] = [&] {
    if (seen == -1) app->StartEffect(kEffectCrossFade, 30);
    seen = app->IsEffectActive();
  };
  app->game.stage = kStageScript;
  app->system.screenEffects = 1;
  app->UpdateGameStage();
  EXPECT_EQ(seen, 1);
  EXPECT_FALSE(app->IsEffectActive());  // stopped by the step of the frame it started in
}

TEST_F(EffectTest, AStopWithoutAnEffectStopsOnlyTheParticles) {
  std::vector<std::string> calls;
  app->services.stopStars = [&] { calls.push_back("stars"); };
  app->services.stopPetals = [&] { calls.push_back("petals"); };
  app->game.flags[kFlagSceneEffect] = 2;
  app->game.bgOffsetX = 3;
  const int32_t sprite = app->AllocSprite(0, 0);
  // The id is planted in the record with no effect running, so a stop that cleaned up regardless
  // would free this sprite.
  app->effect.spriteIds[0] = sprite;
  app->spriteC.used = 1;
  app->StopEffect();
  EXPECT_EQ(calls, (std::vector<std::string>{"stars", "petals"}));
  EXPECT_EQ(app->game.flags[kFlagSceneEffect], 2);
  EXPECT_EQ(app->game.bgOffsetX, 3);
  EXPECT_TRUE(app->GetSprite(0, sprite)->used);
  EXPECT_EQ(app->spriteC.used, 1);

  // The scene-effect stop clears flag 48 in any case.
  app->StopSceneEffect();
  EXPECT_EQ(app->game.flags[kFlagSceneEffect], 0);
}

}  // namespace
}  // namespace apptest
