// Pixel converters and the tile writers: every format pair, row padding, sub-rectangles, the
// refusals, and the upload through staging copies for textures that cannot be locked.
#include "media/graphics/pixel_convert.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/media/graphics/texture_test_util.h"

namespace {

using namespace plat::gpu;
using namespace texturetest;

// The input has a different value in each channel (alpha 0x80, red 0xFF, green 0x80, blue 0x40),
// and a converter that swaps or shifts the red, green or blue channel wrongly gives another word.
TEST(PixelConvert, ConvertersKeepTheTopBitsOfEachChannel) {
  const uint32_t p = 0x80FF8040u;
  EXPECT_EQ(0x80FF8040u, ArgbToA8R8G8B8(p));
  EXPECT_EQ(0x804080FFu, ArgbToA8B8G8R8(p));
  // Alpha 0x80 gives the single bit 1, red 0xFF >> 3 is 31, green 0x80 >> 3 is 16 and blue 0x40 >>
  // 3 is 8, so the word is 0x8000 | 0x7C00 | 0x0200 | 0x0008.
  EXPECT_EQ(0xFE08u, ArgbToA1R5G5B5(p));
  // Green has six bits here: 0x80 >> 2 is 32, which lands as 0x0400 between red's 0xF800 and
  // blue's 0x0008.
  EXPECT_EQ(0xFC08u, ArgbToR5G6B5(p));
  EXPECT_EQ(0x8F84u, ArgbToA4R4G4B4(p));
  EXPECT_EQ(0x80u, ArgbToA8(p));
  EXPECT_EQ(0x80u, ArgbToA8R3G3B2(p) >> 8);
  // The low byte lays out red 7-5, green 7-5, blue 7-6.
  EXPECT_EQ(0x80u << 8 | 7u << 5 | 4u << 2 | 1u, ArgbToA8R3G3B2(p));
  // Alpha below 128 clears the one alpha bit.
  EXPECT_EQ(0x7E08u, ArgbToA1R5G5B5(0x7FFF8040u));
}

// A locked rectangle over a byte array with padding after each row.
struct FakeLock {
  std::vector<uint8_t> bytes;
  LockedRect lock;
  // The 0xEE fill marks bytes that no writer has touched. The lock points into this object's own
  // vector, so a copied FakeLock would still write into the bytes of the one it was copied from.
  FakeLock(int rows, int pitch) : bytes(size_t(rows) * pitch, 0xEE) {
    lock.pitch = pitch;
    lock.bits = bytes.data();
  }
};

// Runs each writer on each of its colour formats through one table. The region starts at column 1,
// so 0x11111111 and 0x22222222 must never appear in the output; they would show that the region's
// offset was ignored.
TEST(PixelConvert, WritersConvertEveryFormatAndSkipRowPadding) {
  // A 3 x 2 picture; the region is its right 2 x 2 part.
  const uint32_t px[6] = {0x11111111u, 0x80FF8040u, 0x7F102030u,
                          0x22222222u, 0xFF0A141Eu, 0x00000000u};
  const ArgbImage img{3, 2, px};
  const ImageRegion region{&img, 1, 0, 2, 2};
  struct Case {
    Format colour;
    bool (*writer)(D3DFORMAT, D3DFORMAT, const LockedRect&, const LockedRect*, const ImageRegion*);
    int bytes;
    // Top row first, left to right, each as a little-endian word of the format's size.
    std::vector<uint32_t> expect;  // the four written pixels
  } cases[] = {
      {kFormatA8R8G8B8, UploadTile32, 4, {0x80FF8040u, 0x7F102030u, 0xFF0A141Eu, 0}},
      {kFormatX8R8G8B8, UploadTile32, 4, {0x80FF8040u, 0x7F102030u, 0xFF0A141Eu, 0}},
      {kFormatA8B8G8R8, UploadTile32, 4, {0x804080FFu, 0x7F302010u, 0xFF1E140Au, 0}},
      {kFormatX8B8G8R8, UploadTile32, 4, {0x804080FFu, 0x7F302010u, 0xFF1E140Au, 0}},
      {kFormatR8G8B8, UploadTile24, 3, {0xFF8040u, 0x102030u, 0x0A141Eu, 0}},
      {kFormatA1R5G5B5, UploadTile16, 2, {0xFE08u, 0x0886u, 0x8443u, 0}},
      {kFormatX1R5G5B5, UploadTile16, 2, {0xFE08u, 0x0886u, 0x8443u, 0}},
      {kFormatR5G6B5, UploadTile16, 2, {0xFC08u, 0x1106u, 0x08A3u, 0}},
      {kFormatA4R4G4B4, UploadTile16, 2, {0x8F84u, 0x7123u, 0xF011u, 0}},
      {kFormatA8R3G3B2, UploadTile16, 2, {0x80F1u, 0x7F04u, 0xFF00u, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    // The pitches come to 13, 11 and 9 bytes for 4, 3 and 2 bytes a pixel.
    const int pitch = 2 * c.bytes + 5;  // padding that is no whole pixel
    FakeLock lock(2, pitch);
    ASSERT_TRUE(c.writer(c.colour, kFormatUnknown, lock.lock, nullptr, &region));
    // The 16 and 32 bit writers step by whole pixels, so a pitch of 13 advances 12 bytes and one
    // of 9 advances 8. The 24 bit writer advances by the exact pitch, 11.
    const size_t step = c.bytes == 3 ? size_t(pitch) : size_t(pitch) / c.bytes * c.bytes;
    for (int r = 0; r < 2; ++r)
      for (int x = 0; x < 2; ++x) {
        uint32_t v = 0;
        // Since v starts at zero, copying only two or three bytes leaves its upper bytes clear and
        // the comparison needs no mask.
        std::memcpy(&v, lock.bytes.data() + r * step + x * c.bytes, size_t(c.bytes));
        EXPECT_EQ(c.expect[size_t(r * 2 + x)], v) << r << "," << x;
      }
    // What lies between the rows stays untouched.
    EXPECT_EQ(0xEE, lock.bytes[size_t(2 * c.bytes)]);
    EXPECT_EQ(0xEE, lock.bytes.back());
  }
}

// The colour and alpha rectangles have different pitches, so a writer that used the colour pitch
// for both would put the second alpha row in the wrong place.
TEST(PixelConvert, AlphaTexturesTakeTheirOwnPitch) {
  const uint32_t px[2] = {0x80FF8040u, 0x40000000u};
  const ArgbImage img{1, 2, px};
  const ImageRegion region{&img, 0, 0, 1, 2};
  struct Case {
    Format alpha;
    int bytes;
    // The expected alpha words of the upper and the lower pixel. A8L8 and A8P8 are expected to
    // hold the same word as A8R3G3B2, 0x80F1 for the first pixel: alpha 0x80 above 7 << 5 | 4 << 2
    // | 1.
    uint32_t a0, a1;
  } cases[] = {{kFormatA8, 1, 0x80, 0x40},
               {kFormatA4R4G4B4, 2, 0x8F84, 0x4000},
               {kFormatA8L8, 2, 0x80F1, 0x4000},
               {kFormatA8P8, 2, 0x80F1, 0x4000},
               {kFormatA8R3G3B2, 2, 0x80F1, 0x4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    FakeLock colour(2, 4), alpha(2, 7);
    ASSERT_TRUE(UploadTile32(kFormatX8R8G8B8, c.alpha, colour.lock, &alpha.lock, &region));
    // With a pitch of 7, one-byte alpha rows start 7 bytes apart, while two-byte rows start three
    // whole pixels, 6 bytes, apart.
    const size_t step = c.bytes == 1 ? 7 : 6;
    uint32_t v0 = 0, v1 = 0;
    std::memcpy(&v0, alpha.bytes.data(), size_t(c.bytes));
    std::memcpy(&v1, alpha.bytes.data() + step, size_t(c.bytes));
    EXPECT_EQ(c.a0, v0);
    EXPECT_EQ(c.a1, v1);
  }
}

TEST(PixelConvert, UnsupportedFormatsWriteNothing) {
  const uint32_t px[1] = {0xFFFFFFFFu};
  const ArgbImage img{1, 1, px};
  const ImageRegion region{&img, 0, 0, 1, 1};
  FakeLock colour(1, 4), alpha(1, 4);
  EXPECT_FALSE(UploadTile32(kFormatR5G6B5, kFormatUnknown, colour.lock, nullptr, &region));
  EXPECT_FALSE(UploadTile16(kFormatA8, kFormatUnknown, colour.lock, nullptr, &region));
  EXPECT_FALSE(UploadTile24(kFormatX8R8G8B8, kFormatUnknown, colour.lock, nullptr, &region));
  // Here the colour format is fine and only the alpha format is refused. The colour bytes must
  // stay 0xEE as well, so both formats have to be checked before the first pixel is written.
  EXPECT_FALSE(UploadTile32(kFormatX8R8G8B8, kFormatR5G6B5, colour.lock, &alpha.lock, &region));
  EXPECT_EQ(std::vector<uint8_t>(4, 0xEE), colour.bytes);
  EXPECT_EQ(std::vector<uint8_t>(4, 0xEE), alpha.bytes);
}

class UploadTest : public TextureTest {};

TEST_F(UploadTest, LockedAndStagedUploadsGiveTheSamePicture) {
  const uint32_t px[4] = {0xFF102030u, 0x80405060u, 0x00000000u, 0xFFFFFFFFu};
  const ArgbImage img{2, 2, px};
  const ImageRegion region{&img, 0, 0, 2, 2};
  CD3D9& d = Make(Profile(4096, 4096, 0, {kFormatX8R8G8B8, kFormatA8}));
  Device* dev = d.GetDevice();
  std::vector<uint32_t> colours[2], alphas[2];
  // The managed pass fills the arrays that are checked after the loop; the default-pool pass makes
  // its own checks by drawing.
  for (Pool pool : {kPoolManaged, kPoolDefault}) {
    SCOPED_TRACE(pool);
    Ref<Texture> c, a;
    ASSERT_EQ(kOk, dev->create_texture(4, 4, 1, 0, kFormatX8R8G8B8, pool, c.out()));
    ASSERT_EQ(kOk, dev->create_texture(4, 4, 1, 0, kFormatA8, pool, a.out()));
    ASSERT_TRUE(UploadImageToTile(&d, c.get(), a.get(), &region));
    const int k = pool == kPoolManaged ? 0 : 1;
    if (k == 0) {
      colours[k] = ReadTexture(c.get());
      alphas[k] = ReadTexture(a.get());
    } else {
      // A default-pool texture cannot be read back, so its picture is checked by drawing it.
      CDD9Texture t;
      // The tile borrows the pointers that c and a own, which is why the list is emptied again
      // below. The picture fills 2 of the texture's 4 texels each way, hence the 0.5 coordinates.
      t.tiles.push_back(TextureTile{c.get(), a.get(), 0, 0, 2, 2, 0.5f, 0.5f});
      t.device = &d;
      t.width = t.height = 2;
      ClearTarget(0xFF000000);
      const plat::Rect dst{0, 0, 2, 2};
      ASSERT_TRUE(t.Draw(&dst, nullptr, true));
      const std::vector<uint32_t> out = Target();
      t.tiles.clear();
      EXPECT_EQ(0xFF102030u, out[0]);
      EXPECT_EQ(0x202830u, out[1] & 0xFFFFFF);  // half of 0x405060 over black
      // The target is 64 pixels wide, so index 64 is the first pixel of its second row.
      EXPECT_EQ(0u, out[64] & 0xFFFFFF);
      EXPECT_EQ(0xFFFFFFu, out[65] & 0xFFFFFF);
    }
  }
  EXPECT_EQ(0x102030u, colours[0][0] & 0xFFFFFF);
  EXPECT_EQ(0x80u, alphas[0][1] >> 24);
  // Index 4 starts the second row of the 4 x 4 texture; the 2 x 2 picture fills only the first two
  // columns.
  EXPECT_EQ(0x00u, alphas[0][4] >> 24);
  EXPECT_EQ(0xFFu, alphas[0][5] >> 24);
}

TEST_F(UploadTest, RegionsOutsideThePictureOrTheTileAreRefused) {
  const uint32_t px[4] = {};
  const ArgbImage img{2, 2, px};
  CD3D9& d = Make(Profile());
  Ref<Texture> c;
  ASSERT_EQ(kOk, d.GetDevice()->create_texture(2, 2, 1, 0, kFormatA8R8G8B8, kPoolManaged, c.out()));
  // In turn: one column too far right, one row too many, a negative start, and no picture at all.
  const ImageRegion bad[] = {
      {&img, 1, 0, 2, 2}, {&img, 0, 0, 2, 3}, {&img, -1, 0, 1, 1}, {nullptr, 0, 0, 1, 1}};
  for (const ImageRegion& r : bad) EXPECT_FALSE(UploadImageToTile(&d, c.get(), nullptr, &r));
  const uint32_t big[9] = {};
  const ArgbImage bigImg{3, 3, big};
  // This region lies wholly inside its own picture, so only the comparison with the 2 x 2 texture
  // can refuse it.
  const ImageRegion tooBig{&bigImg, 0, 0, 3, 3};
  EXPECT_FALSE(UploadImageToTile(&d, c.get(), nullptr, &tooBig));
  const ImageRegion ok{&img, 0, 0, 2, 2};
  EXPECT_TRUE(UploadImageToTile(&d, c.get(), nullptr, &ok));
  EXPECT_FALSE(UploadImageToTile(&d, nullptr, nullptr, &ok));
}

}  // namespace
