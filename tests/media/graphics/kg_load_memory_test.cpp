// What a picture load costs the heap beside the texture it fills: a KG picture goes into the
// tiles row by row and a picture file of the tile's size straight into it, so no decoded copy of
// either is held.
#include <gtest/gtest.h>

#include "media/graphics/dd9_texture.h"
#include "platform/image/image.h"
#include "tests/media/graphics/texture_test_util.h"
#include "tests/support/counted_allocations.h"

namespace {

using namespace plat::gpu;
using namespace texturetest;

class KGLoadMemoryTest : public TextureTest {};

// Rows of runs of 256 opaque pixels whose colour tells the row and the run.
std::string WideKG(int w, int h) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string r;
    for (int x = 0; x < w; x += 256) {
      const int n = std::min(256, w - x);
      r.push_back(char(0xFF));
      r.push_back(char(n & 255));
      for (int i = 0; i < n; ++i) {
        r.push_back(char(y & 255));
        r.push_back(char(x / 256));
        r.push_back(char(i));
      }
    }
    rows.push_back(r);
  }
  return KGFromRows(w, rows);
}

TEST_F(KGLoadMemoryTest, LoadingHoldsNoDecodedCopyOfThePictureBesideItsTiles) {
  if (!ALLOCATIONS_COUNTED) GTEST_SKIP() << "allocations are not counted under this sanitizer";
  struct Case {
    const char* name;
    uint32_t maxTexture;  // the device's largest texture side
    bool fit;
  };
  const Case cases[] = {
      {"one tile", 4096, false},
      {"a grid of tiles", 512, false},
      {"fitted into one smaller texture", 512, true},
  };
  const int w = 1280, h = 720;
  const std::string path = (dir_ / "wide.kg").string();
  testenv::write_file(path, WideKG(w, h));
  const int64_t picture = int64_t(w) * h * 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CD3D9& d = Make(Profile(c.maxTexture, c.maxTexture), 64, 64, true);
    CDD9Texture t;
    const int64_t before = counted_allocations::Live();
    counted_allocations::Mark();
    ASSERT_TRUE(t.LoadKG(&d, path.c_str(), nullptr, c.fit));
    const int64_t after = counted_allocations::Live();
    // The tiles stay; what came and went on the way is the transient cost of the load.
    EXPECT_LT(counted_allocations::Peak() - after, picture / 16);
    EXPECT_GE(after - before, int64_t(t.width) * t.height * 4);
    // The picture arrived whole: the last pixel of the last row of the last tile.
    const TextureTile& last = t.tiles.back();
    int tw = 0;
    const std::vector<uint32_t> px = ReadTexture(last.colourTexture, &tw);
    const int lx = last.right - last.left - 1, ly = last.bottom - last.top - 1;
    const uint32_t sx = c.fit ? uint32_t(int64_t(t.width - 1) * w / t.width) : uint32_t(w - 1);
    const uint32_t sy = c.fit ? uint32_t(int64_t(t.height - 1) * h / t.height) : uint32_t(h - 1);
    EXPECT_EQ(0xFF000000u | (sy & 255) << 16 | (sx / 256) << 8 | (sx % 256),
              px[size_t(ly) * size_t(tw) + size_t(lx)]);
    t.Release();
    d3d_.reset();
  }
}

TEST_F(KGLoadMemoryTest, APictureFileOfOneTilesSizeLoadsWithNoDecodedCopy) {
  if (!ALLOCATIONS_COUNTED) GTEST_SKIP() << "allocations are not counted under this sanitizer";
  const int w = 1280, h = 720;
  std::vector<uint32_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = 0xFF000000u | uint32_t(x) << 8 | uint32_t(y & 255);
  std::vector<uint8_t> png;
  ASSERT_TRUE(plat::encode_png({px.data(), w, h, w}, false, &png));
  const std::string path = (dir_ / "wide.png").string();
  testenv::write_file(path, std::string(png.begin(), png.end()));
  CD3D9& d = Make(Profile(), 64, 64, true);
  CDD9Texture t;
  counted_allocations::Mark();
  ASSERT_TRUE(t.LoadFromFile(&d, path.c_str(), nullptr, 0, false));
  const int64_t after = counted_allocations::Live();
  // The file's bytes come and go; a decoded copy of the picture would be four times the pixels.
  EXPECT_LT(counted_allocations::Peak() - after, int64_t(png.size()) + int64_t(w) * h);
  int tw = 0;
  const std::vector<uint32_t> got = ReadTexture(t.tiles[0].colourTexture, &tw);
  for (int y = 0; y < h; y += 71)
    for (int x = 0; x < w; x += 97)
      ASSERT_EQ(px[size_t(y) * w + x], got[size_t(y) * size_t(tw) + size_t(x)] | 0xFF000000u)
          << x << "," << y;
}

}  // namespace
