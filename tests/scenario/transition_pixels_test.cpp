// Background transitions drawn on the software device: a frame is composed, the transition
// captures it, a new background is put in, and the frames in between are read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/script_flags.h"
#include "scenario/screen_effects.h"
#include "tests/app/compose_fixture.h"
#include "tests/support/sandbox.h"

namespace composetest {
namespace {

constexpr uint32_t kOld = 0xFFC86428u;  // (200, 100, 40)
constexpr uint32_t kNew = 0xFF143CF0u;  // (20, 60, 240)

int Channel(uint32_t argb, int shift) { return int(argb >> shift & 255); }

// Whether each channel of got is within tolerance of old laid over new at opacity a of 255.
::testing::AssertionResult Mixed(uint32_t got, uint32_t old, uint32_t fresh, int a, int tolerance) {
  for (int shift : {16, 8, 0}) {
    const int want = (Channel(old, shift) * a + Channel(fresh, shift) * (255 - a)) / 255;
    if (std::abs(Channel(got, shift) - want) > tolerance)
      return ::testing::AssertionFailure()
             << std::hex << got << " at opacity " << std::dec << a << ": channel " << shift
             << " wants " << want;
  }
  return ::testing::AssertionSuccess();
}

class TransitionPixelTest : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    for (uint8_t& f : app->layerFlags) f = 1;
    app->layerFlags[kLayerCutIn] = 0;
    // The capture targets as the graphics start-up makes them.
    for (int slot : {kEffectCaptureSlot, kEffectSecondCaptureSlot})
      ASSERT_TRUE(app->images.At(app->WaitForDrawThread(), slot)
                      .Create(&app->d3d.Edit(app->WaitForDrawThread()), 1280, 720, false, true));
    app->tick = 1000;
  }
  // Composes the old picture, so that a starter captures it, then shows the new background.
  template <typename Start>
  void Transition(Start start) {
    FlatBackground(kOld);
    Frame();
    start();
    ASSERT_TRUE(app->IsEffectActive());
    NewBackground();
  }
  void NewBackground() {
    app->surfaces.At(app->WaitForDrawThread(), 0).Release();
    FlatBackground(kNew);
  }
  // The frame e frames into the effect, stepped and drawn as the game and draw threads do.
  void FrameAt(uint32_t e) {
    app->tick = app->effect.startFrame + e;
    app->UpdateEffect();
    Frame();
  }
  void Frame() {
    ASSERT_TRUE(app->SnapshotFrame(app->WaitForDrawThread()));
    Compose();
  }
};

TEST_F(TransitionPixelTest, ACrossFadeMidwayIsTheMeanOfItsTwoPictures) {
  Transition([&] { EffectsOf(*app).StartCrossFade(3); });
  FrameAt(9);
  for (auto [x, y] : {std::pair{0, 0}, {640, 360}, {1279, 719}})
    EXPECT_TRUE(Mixed(At(x, y), kOld, kNew, 128, 2)) << x << "," << y;
  FrameAt(18);
  EXPECT_EQ(At(640, 360), kNew);
}

TEST_F(TransitionPixelTest, TheMaskDissolveFollowsTheMasksLevelsAtTheEffectsStartMiddleAndEnd) {
  // 255 frames, so that the mask level falls by one a frame: 255, 128 and 0.
  app->game.flags[kFlagEffectLength] = 4250;
  Transition([&] { EffectsOf(*app).StartMaskTransition(0, 3); });
  std::vector<uint32_t> ramp(size_t(1280) * 720);
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) ramp[size_t(y * 1280 + x)] = uint32_t(x & 255) << 24 | 0xFFFFFF;
  const std::string mask = WriteKG("mask.kg", 1280, 720, ramp);
  ASSERT_TRUE(app->images.At(app->WaitForDrawThread(), kEffectMaskSlot)
                  .LoadKG(&app->d3d.Edit(app->WaitForDrawThread()), mask.c_str(), nullptr, false));
  for (auto [e, level] : {std::pair{0u, 255}, {127u, 128}, {255u, 0}}) {
    SCOPED_TRACE(level);
    FrameAt(e);
    for (int m : {0, 1, 64, 127, 128, 200, 255}) {
      // The old frame's opacity is the mask's alpha moved by the level about its middle, so
      // at the ends half of the picture's range is already at or near half opacity.
      const int a = std::clamp(m + level - 128, 0, 255);
      EXPECT_TRUE(Mixed(At(256 + m, 300), kOld, kNew, a, 2)) << "mask " << m;
    }
  }
}

TEST_F(TransitionPixelTest, ColumnsOfTheBlindsShrinkTowardsTheirRightEdgesOneStepApart) {
  Transition([&] { EffectsOf(*app).StartBlinds(1, 3); });
  // Frame 64: column k started at 2k and has gone (64 - 2k) / 128 of its way.
  FrameAt(64);
  struct Probe {
    int x;
    uint32_t colour;
  } probes[] = {{0, kNew},    {31, kNew},   {32, kOld},   {63, kOld},   {640, kNew},
                {661, kNew},  {662, kOld},  {703, kOld},  {1216, kNew}, {1228, kNew},
                {1229, kOld}, {1279, kOld}};
  for (const Probe& p : probes) EXPECT_EQ(At(p.x, 400), p.colour) << p.x;
}

TEST_F(TransitionPixelTest, TheSoftWipeLaysItsFeatherBesideTheCut) {
  Transition([&] { EffectsOf(*app).StartSoftWipe(0, 3); });
  FrameAt(9);  // half of 18 frames: the cut at 640, the seven strips just left of it
  EXPECT_EQ(At(640, 100), kOld);
  EXPECT_EQ(At(1279, 100), kOld);
  EXPECT_EQ(At(590, 100), kNew);
  for (int k = 0; k < 7; ++k) EXPECT_TRUE(Mixed(At(591 + 7 * k + 3, 100), kOld, kNew, 32 * (k + 1), 2)) << k;
}

TEST_F(TransitionPixelTest, APushSlideOfABackgroundLargerThanTheScreenMovesItsTopLeftPart) {
  // The old background is wider and taller than the screen, with a stripe at 600..699.
  CDD9Surface& background = app->surfaces.At(app->WaitForDrawThread(), 0);
  ASSERT_TRUE(background.CreateOffscreen(&app->d3d.Edit(app->WaitForDrawThread()), 1600, 900,
                                         plat::gpu::kFormatX8R8G8B8, false));
  ASSERT_TRUE(background.Lock(nullptr, 0));
  for (int y = 0; y < 900; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(background.GetBits() + y * background.GetPitch());
    for (int x = 0; x < 1600; ++x) row[x] = (x >= 600 && x < 700 ? 0xFFFFFFFFu : kOld) & 0xFFFFFF;
  }
  background.Unlock();
  EffectsOf(*app).StartPushSlide(2, 3);
  NewBackground();
  FrameAt(60);  // half way: the copy at 640, the new background's right half on the left
  EXPECT_EQ(At(0, 100), kNew);
  EXPECT_EQ(At(639, 100), kNew);
  EXPECT_EQ(At(640, 100), kOld);
  EXPECT_EQ(At(1239, 700), kOld);
  EXPECT_EQ(At(1240, 700), 0xFFFFFFFFu);
  EXPECT_EQ(At(1279, 719), 0xFFFFFFFFu);
}

// The demo's ten masks come from its chip archive at the screen's size; the first one lets the
// old frame go from the left edge, so midway the left shows the new picture and the right the old.
TEST_F(TransitionPixelTest, TheDemosMasksLoadFromItsArchiveAndTheFirstDissolvesFromTheLeft) {
  app->env.installFolder = testenv::demo_install_dir().string().c_str();
  for (int n = 9; n >= 0; --n) {
    SCOPED_TRACE(n);
    app->game.flags[kFlagEffectLength] = 4250;  // 255 frames: level 128 at frame 127
    app->surfaces.At(app->WaitForDrawThread(), 0).Release();
    Transition([&] { EffectsOf(*app).StartMaskTransition(n, 3); });
    const CDD9Texture& mask = app->images[kEffectMaskSlot];
    ASSERT_FALSE(mask.tiles.empty());
    EXPECT_EQ(mask.GetDisplayWidth(), 1280);
    EXPECT_EQ(mask.GetDisplayHeight(), 720);
  }
  FrameAt(127);
  EXPECT_TRUE(Mixed(At(1, 360), kOld, kNew, 0, 3));
  EXPECT_TRUE(Mixed(At(640, 360), kOld, kNew, 128, 3));
  EXPECT_TRUE(Mixed(At(1278, 360), kOld, kNew, 255, 3));
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

}  // namespace
}  // namespace composetest
