// The effect's pictures on the software device: what a stop releases and keeps, the image slot
// it shares with the standing characters' aura, and screen captures that succeed or fail.
#include <gtest/gtest.h>

#include "app/script_flags.h"
#include "tests/app/compose_fixture.h"

namespace composetest {
namespace {

constexpr uint32_t kFlat = 0xFF336699u;

class EffectDeviceTest : public ComposeTest {
 protected:
  bool Holds(int slot) const { return !app->images[slot].tiles.empty(); }
  uint32_t FirstPixel(int slot) {
    const std::vector<uint32_t> px = texturetest::ReadTexture(app->images[slot].tiles[0].colourTexture);
    return px.empty() ? 0 : px[0];
  }
};

TEST_F(EffectDeviceTest, AStopReleasesTheEffectsOwnPicturesAndKeepsTheCaptures) {
  for (int slot : {kEffectPictureSlot, kEffectMaskSlot, kEffectCaptureSlot, kEffectSecondCaptureSlot})
    FlatSlot(slot, 64, 32, kFlat);
  ASSERT_TRUE(app->surfaces.At(app->WaitForDrawThread(), kEffectWorkSurface)
                  .CreateOffscreen(&app->d3d.Edit(app->WaitForDrawThread()), 64, 32,
                                   plat::gpu::kFormatX8R8G8B8, false));
  app->StartEffect(kEffectPushSlide, 60);
  app->effect.spriteLayer = 0;
  app->effect.spriteIds[0] = app->AllocSprite(0, 3);
  app->effect.spriteIds[7] = app->AllocSprite(0, 9);
  const int32_t other = app->AllocSprite(0, 20);
  app->spriteC.used = 1;
  app->game.bgOffsetX = 40;
  app->game.flags[kFlagSceneEffect] = 4;

  app->StopEffect();
  EXPECT_FALSE(app->IsEffectActive());
  EXPECT_FALSE(Holds(kEffectPictureSlot));
  EXPECT_FALSE(Holds(kEffectMaskSlot));
  EXPECT_TRUE(Holds(kEffectCaptureSlot));
  EXPECT_TRUE(Holds(kEffectSecondCaptureSlot));
  EXPECT_FALSE(app->sprites0[3].used);
  EXPECT_FALSE(app->sprites0[9].used);
  EXPECT_TRUE(app->sprites0[other].used);
  for (int32_t id : app->effect.spriteIds) EXPECT_EQ(id, -1);
  EXPECT_EQ(app->effect.spriteLayer, 1);
  EXPECT_EQ(app->spriteC.used, 0);
  EXPECT_EQ(app->game.bgOffsetX, 0);
  // The scene's record stays, for a save made meanwhile and for the restart.
  EXPECT_EQ(app->game.flags[kFlagSceneEffect], 4);
  EXPECT_EQ(app->surfaces[kEffectWorkSurface].GetSurface(), nullptr);
}

// Slot 43 holds the aura's picture and an effect's: a stopped effect leaves an aura whose
// switch is still on without a picture, until the aura's picture is loaded again.
TEST_F(EffectDeviceTest, AnEffectBlanksTheAuraWhoseSwitchStaysOn) {
  FlatBackground(0xFF000000u);
  FlatSlot(kEffectPictureSlot, 64, 32, kFlat);
  app->standing().Slots()[0].used = 1;
  app->standing().Slots()[0].glow = 1;
  app->standing().Slots()[0].glowPeriod = 60;
  app->StartEffect(kEffectCrossFade, 30);
  app->StopEffect();
  EXPECT_EQ(app->standing().Slots()[0].glow, 1);
  EXPECT_FALSE(Holds(kEffectPictureSlot));
  // The frame still composes: the aura draws nothing.
  Compose();
}

TEST_F(EffectDeviceTest, ACaptureTakesTheLastFrameAndAFailedOneLeavesTheSlot) {
  FlatSlot(kEffectCaptureSlot, 1280, 720, kFlat);
  const uint32_t before = FirstPixel(kEffectCaptureSlot);
  // A scaled window whose scaling picture is missing has no frame to give.
  app->d3d.Edit(app->WaitForDrawThread()).m_scaling = 1;
  EXPECT_FALSE(app->CaptureScreen(kEffectCaptureSlot));
  EXPECT_TRUE(Holds(kEffectCaptureSlot));
  EXPECT_EQ(FirstPixel(kEffectCaptureSlot), before);
  app->d3d.Edit(app->WaitForDrawThread()).m_scaling = 0;

  CDD9Texture& target = app->images.At(app->WaitForDrawThread(), kEffectSecondCaptureSlot);
  ASSERT_TRUE(target.CreateClamped(&app->d3d.Edit(app->WaitForDrawThread()), 1280, 720, false, true,
                                   plat::gpu::kFormatX8R8G8B8));
  app->d3d.Edit(app->WaitForDrawThread()).GetDevice()->clear(0, nullptr, plat::gpu::kClearTarget, 0xFF00FF00u, 0, 0);
  EXPECT_TRUE(app->CaptureScreen(kEffectSecondCaptureSlot));
  EXPECT_FALSE(app->CaptureScreen(kImageSlotCount));  // no such slot
}

}  // namespace
}  // namespace composetest
