// Effects against a running draw thread: stops and captures wait for the frame being drawn
// before they release or replace what it reads (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include "app/script_flags.h"
#include "tests/app/compose_fixture.h"

namespace composetest {
namespace {

TEST_F(ComposeTest, EffectsStopAndCaptureWhileFramesAreDrawn) {
  FlatBackground(0xFF203040u);
  const std::string aura = WriteKG("aura.kg", 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFF00u));
  const std::string mask = WriteKG("mask.kg", 64, 64, std::vector<uint32_t>(64 * 64, 0xFF808080u));
  WriteKG("C0.KG", 60, 120, std::vector<uint32_t>(60 * 120, 0xFF0000C0u));
  app->tables().Tables().image[40].name = "C0.KG";
  app->tables().Tables().image[40].type = kResourceKG;
  KGSlot& k = app->standing().Slots()[0];
  k.used = 1;
  k.imageId = 40;
  k.position = 0;
  k.nextImageId = -1;
  k.targetPosition = -1;
  k.decoId = -1;
  k.glow = 1;  // draws the aura's own slot beside the effect's pictures
  k.glowPeriod = 60;
  app->game.kgOrder[0] = 0;
  for (uint8_t& f : app->layerFlags) f = 1;
  app->services.testDevice = [] { return 0; };
  ASSERT_TRUE(app->images.At(app->WaitForDrawThread(), kAuraImageSlot)
                  .LoadKG(&app->d3d.Edit(app->WaitForDrawThread()), aura.c_str(), nullptr, false));
  CDD9Texture& capture = app->images.At(app->WaitForDrawThread(), kEffectCaptureSlot);
  ASSERT_TRUE(capture.CreateClamped(&app->d3d.Edit(app->WaitForDrawThread()), 1280, 720, false,
                                    true, plat::gpu::kFormatX8R8G8B8));

  int captured = 0;
  for (int i = 0; i < 240; ++i) {
    app->UpdateGameStage();  // starts a draw when the last one is done
    switch (i % 3) {
      case 0: {
        app->StopEffect();
        // A stop with no effect running returns at once; the picture loaders wait themselves.
        app->drawGate.AwaitFrameEnd();
        ASSERT_TRUE(
            app->images.At(app->WaitForDrawThread(), kEffectPictureSlot)
                .LoadKG(&app->d3d.Edit(app->WaitForDrawThread()), aura.c_str(), nullptr, false));
        ASSERT_TRUE(
            app->images.At(app->WaitForDrawThread(), kEffectMaskSlot)
                .LoadKG(&app->d3d.Edit(app->WaitForDrawThread()), mask.c_str(), nullptr, false));
        app->StartEffect(kEffectCrossFade, 30);
        app->effect.spriteLayer = 1;
        const int32_t s = app->AllocSprite(1, 0);
        app->effect.spriteIds[0] = s;
        app->SetImageSprite(1, s, kEffectMaskSlot, 640, 360, nullptr);
        // The effect's picture is drawn too, so that the next load replaces what a frame reads.
        const int32_t p = app->AllocSprite(1, 0);
        app->effect.spriteIds[1] = p;
        app->SetImageSprite(1, p, kEffectPictureSlot, 320, 360, nullptr);
        break;
      }
      case 1:
        captured += app->CaptureScreen(kEffectCaptureSlot);
        break;
      default:
        app->game.bgOffsetX = i % 7;
        break;
    }
  }
  app->drawGate.AwaitFrameEnd();
  EXPECT_EQ(captured, 80);
}

}  // namespace
}  // namespace composetest
