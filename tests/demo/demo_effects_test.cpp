// The demo's festival scene, which plays every background transition and every screen effect,
// stepped frame by frame on the whole application object: each effect's kind, length and the
// background it leaves, a cross-fade and the negative looked at on the composed frame, and the
// same scene with effects switched off.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/effect_state.h"
#include "scenario/interpreter_state.h"
#include "tests/demo/demo_fixture.h"

namespace {

using namespace demotest;

// Effect types of the transitions (the screen effects' types are named in effect_state.h).
constexpr int32_t kBlinds = 8, kSoftWipe = 9;
constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// The festival's flat skies (tools/demoart).
constexpr uint32_t kNight = 0xFF182048, kFestival = 0xFFDC8C3C;
// The festival's global scene number: its end hands over to the next part of the route.
constexpr int kFestivalScene = 10;

struct Played {
  int32_t type;
  uint32_t length;  // frames from its start to its end
  uint32_t after;   // the top band once it is over
};

// In the order of the scene; lengths of 500, 1000 and 250 ms set by flag 41 are 30, 60 and 15
// frames, blinds raised to their least (72 in rows, 84 in columns).
const Played kFestivalEffects[] = {
    {kEffectCrossFade, 18, kFestival},  // ChangeBackground 1, its default length
    {kBlinds, 72, kNight},              // 2: 30 frames asked
    {kBlinds, 84, kFestival},           // 3: 60 frames asked
    {kEffectPushSlide, 60, kNight},     // 4..7
    {kEffectPushSlide, 30, kFestival},
    {kEffectPushSlide, 30, kNight},
    {kEffectPushSlide, 30, kFestival},
    {kSoftWipe, 18, kNight},  // 10..13
    {kSoftWipe, 18, kFestival},
    {kSoftWipe, 18, kNight},
    {kSoftWipe, 18, kFestival},
    {kEffectMaskTransition, 60, kNight},  // 20..29, Mask00 at its default length
    {kEffectMaskTransition, 15, kFestival},
    {kEffectMaskTransition, 15, kNight},
    {kEffectMaskTransition, 15, kFestival},
    {kEffectMaskTransition, 15, kNight},
    {kEffectMaskTransition, 15, kFestival},
    {kEffectMaskTransition, 15, kNight},
    {kEffectMaskTransition, 15, kFestival},
    {kEffectMaskTransition, 15, kNight},
    {kEffectMaskTransition, 15, kFestival},
    // ChangeBackground 0 and the cuts to white and black start no effect.
    {kEffectCrossFade, 18, kNight},     // opcode 23
    {kEffectCrossFade, 18, kWhite},     // 24
    {kEffectCrossFade, 18, kFestival},  // 25
    {kEffectCrossFade, 18, kBlack},     // 26
    // Opcode 18 over the festival sky.
    {kEffectShake, 30, kFestival},        // kind 0
    {kEffectWhiteFlash, 20, kFestival},   // 1
    {kEffectScreenFlash, 30, kFestival},  // 2
    {kBlinds, 84, kBlack},                // 3: to black
    {kEffectNegative, 30, kFestival},     // 4, after the sky is shown again
    {kEffectShake, 30, kFestival},        // 5
    {kEffectRadialBurst, 60, kFestival},  // 10
    {kEffectLightBurst, 60, kFestival},   // 11
    {kEffectZoomEcho, 30, kFestival},     // 20
    {kEffectZoomFlash, 30, kFestival},    // 21
    {kEffectZoomFlash, 30, kWhite},       // 22: to white
};

struct Seen {
  int32_t type = 0;
  uint32_t length = 0;
  int activeFrames = 0;
  uint32_t after = 0;
};

class DemoFestival : public DemoGame {
 protected:
  uint32_t Band() const { return game->last_frame().at(kBandX, kBandY) | 0xFF000000u; }

  // Plays the festival from its start to its end, turning its pages, and records every
  // effect started: its type and length, the frames it was seen running, the band after it.
  // The frames of the first cross-fade and of the negative are kept.
  void Play() {
    ASSERT_NO_FATAL_FAILURE(StartNewGame(0, 3, 0));
    uint32_t lastStart = app->effect.startFrame;
    int32_t lastType = app->effect.type;
    bool wasActive = false;
    ASSERT_TRUE(game->run_until(
        [&] {
          const EffectState& e = app->effect;
          if (e.startFrame != lastStart || e.type != lastType) {
            lastStart = e.startFrame;
            lastType = e.type;
            seen.push_back({e.type, e.endFrame - e.startFrame, 0, 0});
            wasActive = false;
          }
          if (!seen.empty()) {
            // Frames of the effect at the tick the last frame was drawn for.
            const uint32_t elapsed = app->drawCopy->tick - e.startFrame;
            if (e.active) {
              ++seen.back().activeFrames;
              wasActive = true;
              if (seen.size() == 1 && elapsed == seen.back().length / 2)
                crossFadeMidway = game->last_frame();
              if (e.type == kEffectNegative && elapsed == 2) negative = game->last_frame();
            } else if (wasActive || seen.back().after == 0) {
              // The first frame without the effect shows what it left.
              seen.back().after = Band();
              wasActive = false;
            }
          }
          if (At(kScriptPage)) {
            ++pages;
            TurnPage();
          }
          return script->GetGlobalSceneNo() != kFestivalScene;
        },
        3000));
    EXPECT_TRUE(game->boxes().empty()) << game->dump();
  }
  void ExpectEveryEffect(bool switchedOff) {
    ASSERT_EQ(seen.size(), std::size(kFestivalEffects));
    for (size_t i = 0; i < seen.size(); ++i) {
      const Played& want = kFestivalEffects[i];
      SCOPED_TRACE("effect " + std::to_string(i));
      EXPECT_EQ(seen[i].type, want.type);
      EXPECT_EQ(seen[i].length, want.length);
      if (switchedOff) {
        EXPECT_LE(seen[i].activeFrames, 1);
      } else {
        EXPECT_GE(seen[i].activeFrames, int(want.length) - 1);
        EXPECT_LE(seen[i].activeFrames, int(want.length) + 1);
      }
      EXPECT_EQ(seen[i].after, want.after) << std::hex << seen[i].after;
    }
    EXPECT_EQ(pages, 3);
  }

  std::vector<Seen> seen;
  int pages = 0;
  testenv::Frame crossFadeMidway, negative;
};

uint32_t Mean(uint32_t a, uint32_t b) {
  uint32_t out = 0xFF000000u;
  for (int shift : {0, 8, 16}) out |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
  return out;
}

TEST_F(DemoFestival, EveryTransitionAndScreenEffectPlaysForItsLength) {
  ASSERT_NO_FATAL_FAILURE(Play());
  ASSERT_NO_FATAL_FAILURE(ExpectEveryEffect(false));
  // Halfway through the cross-fade the night and the festival sky are mixed half and half.
  ASSERT_FALSE(crossFadeMidway.pixels.empty());
  EXPECT_TRUE(testenv::probe(crossFadeMidway, kBandX, kBandY, Mean(kNight, kFestival), 2));
  // The negative shows the festival sky's colours turned over.
  ASSERT_FALSE(negative.pixels.empty());
  EXPECT_TRUE(testenv::probe(negative, kBandX, kBandY, 0xFFFFFFFFu - kFestival + 0xFF000000u));
}

TEST_F(DemoFestival, WithEffectsSwitchedOffEachEffectEndsInItsFirstFrame) {
  app->system.screenEffects = 1;
  ASSERT_NO_FATAL_FAILURE(Play());
  ASSERT_NO_FATAL_FAILURE(ExpectEveryEffect(true));
}

}  // namespace
