// The screen effects' pixels on the software device, composed through the snapshot: the negative
// turns every channel d into 255 - d, an additive copy of the frame saturates at 255, and one
// radial burst frame at a fixed angle matches its stored hash.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scenario/screen_effects.h"
#include "tests/scenario/effect_fixture.h"

namespace effecttest {
namespace {

class EffectPixelTest : public EffectFixture {
 protected:
  void SetUp() override {
    EffectFixture::SetUp();
    for (uint8_t& f : app->layerFlags) f = 1;
  }
  // The frame at tick t, drawn from the snapshot as the draw thread draws it.
  void FrameAt(uint32_t t) {
    app->tick = t;
    ASSERT_TRUE(app->SnapshotFrame(app->WaitForDrawThread()));
    Compose();
  }
  static uint32_t PerChannel(uint32_t rgb, uint32_t (*f)(uint32_t)) {
    return 0xFF000000u | f(rgb >> 16 & 0xFF) << 16 | f(rgb >> 8 & 0xFF) << 8 | f(rgb & 0xFF);
  }
};

TEST_F(EffectPixelTest, TheNegativeShowsEachChannelAs255LessItsValue) {
  for (uint32_t background : {0xFF000000u, 0xFFFFFFFFu, 0xFF336699u, 0xFF7F80FEu, 0xFF01FF10u}) {
    SCOPED_TRACE(testing::Message() << std::hex << background);
    app->surfaces.At(app->WaitForDrawThread(), 0).Release();
    FlatBackground(background);
    EffectsOf(*app).StartNegative();
    FrameAt(1000);
    const uint32_t want = PerChannel(background, [](uint32_t d) { return 255 - d; });
    for (const auto& [x, y] : {std::pair{0, 0}, {640, 360}, {1279, 719}, {1279, 0}})
      EXPECT_EQ(At(x, y), want) << x << "," << y;
    app->StopEffect();
  }
}

TEST_F(EffectPixelTest, AnAdditiveCopyOfTheFrameSaturatesAt255) {
  // The zoom flash's first frame lays the captured frame over itself, added at full strength.
  FlatBackground(0xFF2090F0u);
  FrameAt(999);
  EffectsOf(*app).StartZoomFlash();
  FrameAt(1000);
  // 0x90 and 0xF0 are held at 255; 0x20 about doubles (the device's alpha products may round
  // down by a level).
  for (const auto& [x, y] : {std::pair{0, 0}, {640, 360}, {1279, 719}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    const uint32_t p = At(x, y);
    EXPECT_EQ(p & 0xFFFFu, 0xFFFFu);
    EXPECT_NEAR(double(p >> 16 & 0xFF), 0x40, 1);
  }
  // Half way it is twice as large and half as strong: 0x20 + 0x20 * 128 / 255.
  FrameAt(1015);
  const uint32_t half = At(640, 360);
  EXPECT_NEAR(double(half >> 16 & 0xFF), 0x30, 1);
  EXPECT_EQ(half & 0xFF, 0xFFu);
}

// FNV-1a over the composed frame's pixels.
uint64_t FrameHash(const std::vector<uint32_t>& px) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p : px) {
    for (int i = 0; i < 4; ++i) {
      h ^= (p >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// The burst a quarter turn in: two tinted copies turning both ways, added over a dark frame.
// When the drawing changes on purpose, regenerate the hash from the printed value.
TEST_F(EffectPixelTest, ARadialBurstFrameAtAQuarterTurnMatchesItsStoredHash) {
  constexpr uint64_t kStoredHash = 0x3b79996253168c74ull;
  std::vector<uint32_t> rays(size_t(64) * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int a = (x * 7 + y * 3) % 64 < 16 ? 255 : (x ^ y) * 4 % 256;
      rays[size_t(y) * 64 + size_t(x)] = uint32_t(a) << 24 | 0xFFFFFFu;
    }
  Pack("chip.fpk", {{"rad2.kg", texturetest::KGFromPixels(64, 64, rays)}});
  FlatBackground(0xFF102030u);
  FrameAt(999);
  EffectsOf(*app).StartRadialBurst();
  ASSERT_EQ(app->images[kEffectPictureSlot].GetDisplayWidth(), 64);
  FrameAt(1045);  // angle 64 and 192 of 256
  int w = 0;
  const std::vector<uint32_t> px =
      texturetest::ReadRenderTarget(app->d3d.Edit(app->WaitForDrawThread()), &w);
  ASSERT_EQ(px.size(), size_t(1280) * 720);
  // The burst's square covers the screen; its middle, where the picture is opaque, is lit.
  EXPECT_NE(At(640, 360), 0xFF102030u);
  const uint64_t hash = FrameHash(px);
  EXPECT_EQ(hash, kStoredHash) << "frame hash 0x" << std::hex << hash;
}

}  // namespace
}  // namespace effecttest
