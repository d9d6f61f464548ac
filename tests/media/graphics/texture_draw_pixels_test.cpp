// The texture draws on the software device, pixel for pixel: opacity, tint, the masked ramp,
// blend modes with clamping, warped against plain quads, filters, sampler addressing and
// rotation, on devices with and without separate alpha textures.
#include <gtest/gtest.h>

#include "media/graphics/dd9_texture.h"
#include "tests/media/graphics/texture_test_util.h"

namespace {

using namespace plat::gpu;
using namespace texturetest;

// Single-texture device, and one whose pictures carry a separate A8 alpha texture.
const bool kArrangements[] = {false, true};

class PixelDrawTest : public TextureTest {
 protected:
  // Offering only X8R8G8B8 and A8 leaves no colour format with alpha, which makes a loaded picture
  // split into a colour and an alpha texture. Call this before Load, which uses the device made
  // here.
  CD3D9& Device(bool alphaTextures, int w = 64, int h = 64) {
    return Make(Profile(4096, 4096, 0,
                        alphaTextures ? std::vector<Format>{kFormatX8R8G8B8, kFormatA8}
                                      : std::vector<Format>{}),
                w, h);
  }
  // A KG picture from pixels, loaded into t.
  void Load(CDD9Texture& t, int w, int h, const std::vector<uint32_t>& px) {
    // The counter gives each picture its own file, so a test can load a picture and a mask without
    // overwriting one with the other.
    const std::string path = (dir_ / ("p" + std::to_string(n_++) + ".kg")).string();
    testenv::write_file(path, KGFromPixels(w, h, px));
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but
    // carries on.
    ASSERT_TRUE(t.LoadKG(d3d_.get(), path.c_str(), nullptr, false));
  }
  int n_ = 0;
};

// The picture's own alpha is 0x80 and the texture's alpha is 0, so a blended draw ends with a
// weight of zero and leaves the cleared colour. The opaque draw must use neither and write the
// full red.
TEST_F(PixelDrawTest, AlphaZeroBlendsToNothingButOpaqueDrawsIgnoreIt) {
  for (bool two : kArrangements) {
    SCOPED_TRACE(two);
    Device(two);
    CDD9Texture t;
    Load(t, 4, 4, std::vector<uint32_t>(16, 0x80FF0000u));
    t.alpha = 0;
    const plat::Rect dst{0, 0, 4, 4};
    ClearTarget(0xFF204060);
    ASSERT_TRUE(t.Draw(&dst, nullptr, true));
    EXPECT_EQ(0x204060u, Target()[0] & 0xFFFFFF);
    ASSERT_TRUE(t.DrawBlend(&dst, nullptr, kTextureBlendAlpha));
    EXPECT_EQ(0x204060u, Target()[0] & 0xFFFFFF);
    ASSERT_TRUE(t.Draw(&dst, nullptr, false));
    EXPECT_EQ(0xFF0000u, Target()[0] & 0xFFFFFF);
  }
}

TEST_F(PixelDrawTest, FullWhiteTintDrawsASilhouette) {
  for (bool two : kArrangements) {
    SCOPED_TRACE(two);
    Device(two);
    CDD9Texture t;
    // One half-transparent pixel and one fully transparent one: a full tint replaces the colour
    // but keeps each pixel's alpha, so over black they come out as 0x808080 and 0.
    Load(t, 2, 1, {0x80123456u, 0x00000000u});
    t.SetTintColor(255, 255, 255);
    const plat::Rect dst{0, 0, 2, 1};
    ClearTarget(0xFF000000);
    t.SetTintAmount(255);
    ASSERT_TRUE(t.Draw(&dst, nullptr, true));
    std::vector<uint32_t> out = Target();
    EXPECT_EQ(0x808080u, out[0] & 0xFFFFFF);
    EXPECT_EQ(0u, out[1] & 0xFFFFFF);
    // An amount past the range is a full tint too, not none.
    ClearTarget(0xFF000000);
    t.SetTintAmount(256);
    ASSERT_TRUE(t.Draw(&dst, nullptr, true));
    EXPECT_EQ(0x808080u, Target()[0] & 0xFFFFFF);
    // No amount, no tint.
    ClearTarget(0xFF000000);
    t.SetTintAmount(0);
    // Drawn opaque, so the pixel's alpha of 0x80 does not darken the colour that is compared.
    ASSERT_TRUE(t.Draw(&dst, nullptr, false));
    EXPECT_EQ(0x123456u, Target()[0] & 0xFFFFFF);
  }
}

TEST_F(PixelDrawTest, MaskedRampAtLevels) {
  for (bool two : kArrangements) {
    SCOPED_TRACE(two);
    // The target is as wide as the ramp, so each mask texel lands on one column and x is both the
    // position and the mask value.
    Device(two, 256, 2);
    CDD9Texture picture, mask;
    Load(picture, 256, 1, std::vector<uint32_t>(256, 0xFFFFFFFFu));
    std::vector<uint32_t> ramp(256);
    // The mask's alpha is its column number. Its colour is white except in column 0, which is zero
    // throughout.
    for (uint32_t x = 0; x < 256; ++x) ramp[x] = x << 24 | 0x00FFFFFFu * (x != 0);
    Load(mask, 256, 1, ramp);
    picture.alpha = 0;  // plays no part in a masked draw
    const plat::Rect dst{0, 0, 256, 1};
    for (int level : {0, 128, 255}) {
      SCOPED_TRACE(level);
      ClearTarget(0xFF000000);
      ASSERT_TRUE(picture.DrawMasked(&dst, nullptr, &mask, level));
      const std::vector<uint32_t> out = Target();
      for (int x = 0; x < 256; ++x) {
        // Level and mask are added with 128 taken off, then clamped. Mask 200 at level 0 gives 72,
        // and at level 255 it gives 327, clamped to 255. A white picture over black shows that
        // alpha directly in the red channel.
        const int expect = std::clamp(x + level - 128, 0, 255);
        ASSERT_EQ(uint32_t(expect), out[size_t(x)] >> 16 & 255) << x;
      }
    }
    // At level 0 mask values up to 127 hide the picture and 255 shows about half of it; at 255
    // mask 0 shows about half and 128 upwards all of it.
    ClearTarget(0xFF000000);
    ASSERT_TRUE(picture.DrawMasked(&dst, nullptr, &mask, 0));
    std::vector<uint32_t> out = Target();
    EXPECT_EQ(0u, out[127] >> 16 & 255);
    EXPECT_EQ(127u, out[255] >> 16 & 255);
  }
}

TEST_F(PixelDrawTest, BlendModesClampAtBothEnds) {
  // The source is 0xC04020 over 0x808080. Adding gives 0x140, 0xC0 and 0xA0, and red clamps to
  // 0xFF. Source minus target leaves 0x40, 0 and 0; target minus source leaves 0, 0x40 and 0x60.
  struct Case {
    TextureBlendMode mode;
    uint32_t expect;
  } cases[] = {{kTextureBlendAlpha, 0xC04020},
               {kTextureBlendAdditive, 0xFFC0A0},
               {kTextureBlendSubtractive, 0x400000},
               {kTextureBlendReverseSubtractive, 0x004060}};
  for (bool two : kArrangements) {
    Device(two);
    CDD9Texture t;
    Load(t, 2, 2, std::vector<uint32_t>(4, 0xFFC04020u));
    const plat::Rect dst{0, 0, 2, 2};
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << two << " mode " << c.mode);
      // Cleared for each mode, as the modes read what is already in the target.
      ClearTarget(0xFF808080);
      ASSERT_TRUE(t.DrawBlend(&dst, nullptr, c.mode));
      EXPECT_EQ(c.expect, Target()[0] & 0xFFFFFF);
    }
  }
}

TEST_F(PixelDrawTest, WarpedAxisAlignedEqualsThePlainDraw) {
  for (bool two : kArrangements) {
    SCOPED_TRACE(two);
    Device(two);
    std::vector<uint32_t> px(20 * 10);
    // The multiplier scatters the values so that neighbouring pixels differ and a shift by one
    // pixel shows up. Pixel 3 is then made partly transparent so that blending is compared too.
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    px[3] = 0x40FF00FFu;
    CDD9Texture t;
    Load(t, 20, 10, px);
    ClearTarget(0xFF102030);
    const plat::Rect dst{3, 4, 23, 14};
    ASSERT_TRUE(t.DrawBlend(&dst, nullptr, kTextureBlendAlpha));
    const std::vector<uint32_t> plain = Target();
    ClearTarget(0xFF102030);
    // Corners are x, y pairs in the order top left, top right, bottom left, bottom right.
    const int corners[8] = {3, 4, 23, 4, 3, 14, 23, 14};
    ASSERT_TRUE(t.DrawWarped(corners, nullptr, kTextureBlendAlpha));
    EXPECT_EQ(plain, Target());
    // Corners in mirrored order still draw, mirrored (culling is off).
    ClearTarget(0xFF102030);
    const int mirrored[8] = {23, 4, 3, 4, 23, 14, 3, 14};
    ASSERT_TRUE(t.DrawWarped(mirrored, nullptr, kTextureBlendAlpha));
    const std::vector<uint32_t> out = Target();
    // Target pixel (3, 4) now shows the last pixel of the picture's first row, and (22, 13) the
    // first pixel of its last row.
    EXPECT_EQ(px[19] & 0xFFFFFF, out[size_t(4 * 64 + 3)] & 0xFFFFFF);
    EXPECT_EQ(px[9 * 20] & 0xFFFFFF, out[size_t(13 * 64 + 22)] & 0xFFFFFF);
  }
}

TEST_F(PixelDrawTest, FilterChoiceShowsInScaledDraws) {
  Device(false);
  CDD9Texture t;
  Load(t, 2, 1, {0xFF000000u, 0xFFFFFFFFu});
  const plat::Rect dst{0, 0, 8, 1};
  auto values = [&] {
    std::vector<uint32_t> v;
    const std::vector<uint32_t> out = Target();
    for (int x = 0; x < 8; ++x) v.push_back(out[size_t(x)] & 255);
    return v;
  };
  ClearTarget(0xFF000000);
  ASSERT_TRUE(t.Draw(&dst, nullptr, false));
  // Two texels over eight pixels: point sampling gives each texel four pixels with a hard edge
  // between them.
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0, 255, 255, 255, 255}), values());
  t.filter = kFilterLinear;
  ASSERT_TRUE(t.Draw(&dst, nullptr, false));
  const std::vector<uint32_t> linear = values();
  EXPECT_EQ(0u, linear[0]);
  EXPECT_GT(linear[3], 0u);
  // Pixel 3 lies between the two texel centres, so it is a mix, while the outermost pixels lie
  // beyond the centres and clamp to pure black and white.
  EXPECT_LT(linear[3], 255u);
  EXPECT_EQ(255u, linear[7]);
}

TEST_F(PixelDrawTest, OnlySamplerZeroClampsTheColourOfTwoTexturePicturesWraps) {
  // Sampler 1 keeps the device's wrap addressing, so a linearly scaled picture from the colour
  // texture on stage 1 blends its left edge with its right column; on stage 0 it clamps.
  for (bool two : kArrangements) {
    SCOPED_TRACE(two);
    Device(two);
    CDD9Texture t;
    Load(t, 4, 1, {0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu});
    t.filter = kFilterLinear;
    const plat::Rect dst{0, 0, 16, 1};
    ClearTarget(0xFF000000);
    ASSERT_TRUE(t.Draw(&dst, nullptr, true));
    const uint32_t left = Target()[0];
    if (two) {
      // The first pixel's centre is at 0.5 * 4 / 16 = 0.125 texels, 0.375 left of the first
      // texel's centre. With wrapping, that share comes from the blue last column: about 0.375 *
      // 255 = 95.
      EXPECT_GT(left & 255, 80u);
    } else {
      EXPECT_EQ(0xFF0000u, left & 0xFFFFFF);
    }
  }
}

TEST_F(PixelDrawTest, RotationMovesAPointRightOfTheCentreAboveIt) {
  Device(false);
  std::vector<uint32_t> px(40 * 40, 0xFF000000u);
  px[20 * 40 + 30] = 0xFFFF0000u;
  CDD9Texture t;
  Load(t, 40, 40, px);
  // A full turn is 256 steps, so 64 is a quarter turn.
  t.rotation = 64;
  t.rotationX = 20;
  t.rotationY = 20;
  // Set explicitly because a rotated picture with the default filter is drawn linearly, which
  // would smear the single red pixel.
  t.filter = kFilterPoint;
  ClearTarget(0xFF0000FF);
  const plat::Rect dst{0, 0, 40, 40};
  ASSERT_TRUE(t.Draw(&dst, nullptr, false));
  const std::vector<uint32_t> out = Target();
  // The red pixel's centre (30.5, 20.5) is (10.5, 0.5) from the rotation centre. A quarter turn
  // makes that (0.5, -10.5), which is pixel (20, 9).
  EXPECT_EQ(0xFF0000u, out[size_t(9 * 64 + 20)] & 0xFFFFFF);
  int red = 0;
  for (uint32_t p : out) red += (p & 0xFFFFFF) == 0xFF0000u;
  EXPECT_EQ(1, red);
}

TEST_F(PixelDrawTest, ClipDrawsExactlyTheClippedPart) {
  Device(true);
  std::vector<uint32_t> px(16 * 16);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 40503u);
  CDD9Texture t;
  Load(t, 16, 16, px);
  const plat::Rect clip{5, 6, 12, 9};
  t.SetClipRect(&clip);
  const plat::Rect dst{2, 3, 18, 19};
  ClearTarget(0xFF000000);
  ASSERT_TRUE(t.Draw(&dst, nullptr, true));
  const std::vector<uint32_t> out = Target();
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const bool in = x >= 5 && x < 12 && y >= 6 && y < 9;
      // The picture starts at (2, 3), so target pixel (5, 6) must show source pixel (3, 3),
      // px[51]. Clipping must cut the picture and not squeeze it into the clip rectangle.
      const uint32_t expect = in ? px[size_t((y - 3) * 16 + (x - 2))] & 0xFFFFFF : 0;
      ASSERT_EQ(expect, out[size_t(y * 64 + x)] & 0xFFFFFF) << x << "," << y;
    }
}

}  // namespace
