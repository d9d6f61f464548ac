// CDD9Texture: tiling rules, clamped creation, render targets and alpha textures, the creation
// retry and failures, KG and image-file loading, copies from surfaces, release and restore.
#include "media/graphics/dd9_texture.h"

#include <gtest/gtest.h>

#include "media/graphics/dd9_surface.h"
#include "platform/image/image.h"
#include "tests/media/graphics/texture_test_util.h"

namespace {

using namespace plat::gpu;
using namespace texturetest;

// Drives CDD9Texture through devices whose side limit, caps and formats are chosen with Profile,
// and checks the tile grid, the remembered state and the pixels. Pixels are read in two ways:
// ReadTexture looks into one tile's texture, while Draw followed by Target shows whether the tiles
// join into one picture. Loader tests write their KG and image files into dir_. Tests that go
// through several devices keep the texture inside the loop, so it is gone before the next Make.
// Where the device is recreated, textures are released first and restored afterwards.
class DD9TextureTest : public TextureTest {};

// Joins the four edges into one string, so a single EXPECT_EQ covers the rectangle and a failure
// prints them all.
std::string Str(const plat::Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// Dereferences t, so a tile's optional alpha texture has to be checked for null before it comes
// here.
SurfaceDesc Desc(Texture* t) {
  SurfaceDesc d;
  t->get_level_desc(0, &d);
  return d;
}

TEST_F(DD9TextureTest, TilingFollowsTheDeviceLimitsAndRules) {
  struct TileCase {
    // The tile's place in the picture. Right and bottom are exclusive: neighbouring tiles share
    // the edge 1024.
    plat::Rect rect;
    // The share of the texture that the picture uses: 1280 of 2048 texels is 0.625, 720 of 1024 is
    // 0.703125.
    float uMax, vMax;
  };
  struct Case {
    uint32_t maxSide, caps;
    int w, h;
    // One texture size for the whole grid, the last column and row included. At a limit of 1024,
    // the second tile of a 1280-wide picture still gets a 1024 x 1024 texture and uses 256 of its
    // columns.
    uint32_t texW, texH;
    int columns, rows;
    std::vector<TileCase> tiles;
  } cases[] = {
      {2048, 0, 1280, 720, 1280, 720, 1, 1, {{{0, 0, 1280, 720}, 1.0f, 1.0f}}},
      {2048,
       kTextureCapsPow2,
       1280,
       720,
       2048,
       1024,
       1,
       1,
       {{{0, 0, 1280, 720}, 0.625f, 0.703125f}}},
      {2048,
       kTextureCapsPow2 | kTextureCapsSquareOnly,
       1280,
       720,
       2048,
       2048,
       1,
       1,
       {{{0, 0, 1280, 720}, 0.625f, 0.3515625f}}},
      {1024,
       0,
       1280,
       720,
       1024,
       1024,
       2,
       1,
       {{{0, 0, 1024, 720}, 1.0f, 0.703125f}, {{1024, 0, 1280, 720}, 0.25f, 0.703125f}}},
      // A maximum that is no power of two is rounded down under the rule.
      {1500,
       kTextureCapsPow2,
       1600,
       1100,
       1024,
       1024,
       2,
       2,
       {{{0, 0, 1024, 1024}, 1.0f, 1.0f},
        {{1024, 0, 1600, 1024}, 0.5625f, 1.0f},
        {{0, 1024, 1024, 1100}, 1.0f, 0.07421875f},
        {{1024, 1024, 1600, 1100}, 0.5625f, 0.07421875f}}},
      // Tiny pictures become at least 2 x 2 under the rule.
      {2048, kTextureCapsPow2, 1, 3, 2, 4, 1, 1, {{{0, 0, 1, 3}, 0.5f, 0.75f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxSide << " caps " << c.caps << " " << c.w << "x" << c.h);
    CD3D9& d = Make(Profile(c.maxSide, c.maxSide, c.caps));
    CDD9Texture t;
    ASSERT_TRUE(t.Create(&d, c.w, c.h, false, false));
    EXPECT_EQ(c.columns, t.columns);
    EXPECT_EQ(c.rows, t.rows);
    EXPECT_EQ(c.w, t.width);
    EXPECT_EQ(c.h, t.height);
    EXPECT_FALSE(t.clamped);
    ASSERT_EQ(c.tiles.size(), t.tiles.size());
    for (size_t i = 0; i < c.tiles.size(); ++i) {
      const TextureTile& tile = t.tiles[i];
      EXPECT_EQ(Str(c.tiles[i].rect), Str(plat::Rect{tile.left, tile.top, tile.right, tile.bottom}))
          << i;
      EXPECT_FLOAT_EQ(c.tiles[i].uMax, tile.uMax) << i;
      EXPECT_FLOAT_EQ(c.tiles[i].vMax, tile.vMax) << i;
      EXPECT_EQ(c.texW, Desc(tile.colourTexture).width) << i;
      EXPECT_EQ(c.texH, Desc(tile.colourTexture).height) << i;
      EXPECT_EQ(nullptr, tile.alphaTexture);
    }
    // A single tile's extents are repeated on the texture itself. In a grid no one value fits all
    // tiles, so the texture reports 1.0 and the values of each tile count.
    if (t.tiles.size() == 1) {
      EXPECT_FLOAT_EQ(c.tiles[0].uMax, t.uMax);
      EXPECT_FLOAT_EQ(c.tiles[0].vMax, t.vMax);
    } else {
      EXPECT_EQ(1.0f, t.uMax);
      EXPECT_EQ(1.0f, t.vMax);
    }
    t.Release();
  }
}

TEST_F(DD9TextureTest, ClampedCreationKeepsTheLogicalSize) {
  // Only a side over the limit shrinks: 1280 becomes 1024 while 720 stays. Under the power-of-two
  // rule the texture grows to 1024 x 1024, but the height in use is still 720.
  struct Case {
    uint32_t maxSide, caps;
    bool clamped;
    uint32_t texW, texH;
    int w, h;
  } cases[] = {{1024, 0, true, 1024, 720, 1024, 720},
               {1024, kTextureCapsPow2, true, 1024, 1024, 1024, 720},
               {2048, 0, false, 1280, 720, 1280, 720}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxSide);
    CD3D9& d = Make(Profile(c.maxSide, c.maxSide, c.caps));
    CDD9Texture t;
    ASSERT_TRUE(t.CreateClamped(&d, 1280, 720, false, false));
    ASSERT_EQ(1u, t.tiles.size());
    EXPECT_EQ(c.clamped, t.clamped != 0);
    EXPECT_EQ(1280, t.logicalWidth);
    EXPECT_EQ(720, t.logicalHeight);
    EXPECT_EQ(c.w, t.width);
    EXPECT_EQ(c.h, t.height);
    EXPECT_EQ(c.texW, Desc(t.tiles[0].colourTexture).width);
    EXPECT_EQ(c.texH, Desc(t.tiles[0].colourTexture).height);
  }
}

TEST_F(DD9TextureTest, AlphaTexturesAndRenderTargets) {
  // A device whose only colour format has no alpha: pictures get A8 alpha textures.
  CD3D9& d = Make(Profile(4096, 4096, 0, {kFormatX8R8G8B8, kFormatA8}));
  ASSERT_EQ(kFormatX8R8G8B8, d.GetTextureFormat());
  ASSERT_EQ(kFormatA8, d.GetAlphaTextureFormat());
  CDD9Texture plain, withAlpha, target;
  ASSERT_TRUE(plain.Create(&d, 10, 10, false, false));
  EXPECT_EQ(nullptr, plain.tiles[0].alphaTexture);
  // The fourth argument asks for alpha and the fifth for a render target. X8R8G8B8 cannot hold
  // alpha, so an A8 texture is made beside the colour one.
  ASSERT_TRUE(withAlpha.Create(&d, 10, 10, true, false));
  ASSERT_NE(nullptr, withAlpha.tiles[0].alphaTexture);
  EXPECT_EQ(kFormatA8, Desc(withAlpha.tiles[0].alphaTexture).format);
  EXPECT_EQ(kFormatX8R8G8B8, withAlpha.format);
  // A render target gets no alpha texture and the display format whatever was asked.
  ASSERT_TRUE(target.Create(&d, 10, 10, true, true, kFormatA8));
  EXPECT_EQ(nullptr, target.tiles[0].alphaTexture);
  EXPECT_EQ(d.GetDisplayFormat(), target.format);
  EXPECT_EQ(kUsageRenderTarget, Desc(target.tiles[0].colourTexture).usage);
  EXPECT_EQ(kPoolDefault, Desc(target.tiles[0].colourTexture).pool);
}

TEST_F(DD9TextureTest, PoolsAndTheOutOfVideoMemoryRetry) {
  CD3D9& d = Make(Profile());
  CDD9Texture a;
  ASSERT_TRUE(a.Create(&d, 8, 8, false, false));
  EXPECT_EQ(kPoolDefault, Desc(a.tiles[0].colourTexture).pool);
  // The flag is read when a texture is created, so it decides for b and leaves a in the default
  // pool.
  d.m_managedPool = 1;
  CDD9Texture b;
  ASSERT_TRUE(b.Create(&d, 8, 8, false, false));
  EXPECT_EQ(kPoolManaged, Desc(b.tiles[0].colourTexture).pool);
  d.m_managedPool = 0;

  // One failure is queued: the first attempt runs out of video memory, and the retry in the
  // managed pool succeeds.
  inject_failure(FailPoint::kCreateTexture, kOutOfVideoMemory, 1);
  CDD9Texture c;
  ASSERT_TRUE(c.Create(&d, 8, 8, false, false));
  EXPECT_EQ(kPoolManaged, Desc(c.tiles[0].colourTexture).pool);

  // A retry that fails too, or any other failure, leaves the texture empty and not restorable.
  for (Result r : {kOutOfVideoMemory, kOutOfMemory}) {
    // Two failures are queued so that a retry would fail as well. Any left unused are cleared at
    // the end of the round, or they would hit the next creation.
    inject_failure(FailPoint::kCreateTexture, r, 2);
    CDD9Texture e;
    EXPECT_FALSE(e.Create(&d, 8, 8, false, false));
    EXPECT_TRUE(e.tiles.empty());
    EXPECT_FALSE(e.restorable);
    EXPECT_FALSE(e.Restore(&d));
    clear_injected_failures();
  }
}

TEST_F(DD9TextureTest, FailedGridCreationLeavesNothing) {
  CD3D9& d = Make(Profile(1024, 1024));
  CDD9Texture t;
  ASSERT_TRUE(t.Create(&d, 3000, 100, false, false));
  // At a limit of 1024, a width of 3000 splits into 1024, 1024 and 952.
  EXPECT_EQ(3u, t.tiles.size());
  t.Release();
  inject_failure(FailPoint::kCreateTexture, kOutOfMemory, 1);
  EXPECT_FALSE(t.Create(&d, 3000, 100, false, false));
  EXPECT_TRUE(t.tiles.empty());
  // The failed creation has to reset size and grid too, not just the tiles. The device keeps the
  // error code in m_lastResult.
  EXPECT_EQ(0, t.width);
  EXPECT_EQ(0, t.columns);
  EXPECT_FALSE(t.restorable);
  EXPECT_EQ(kOutOfMemory, d.m_lastResult);
}

TEST_F(DD9TextureTest, CreationRefusesATextureThatHoldsAPicture) {
  CD3D9& d = Make(Profile());
  CDD9Texture t;
  EXPECT_FALSE(t.Create(nullptr, 4, 4, false, false));
  ASSERT_TRUE(t.Create(&d, 4, 4, false, false));
  // The refusal comes before anything is changed, so the 4 x 4 picture survives.
  EXPECT_FALSE(t.Create(&d, 8, 8, false, false));
  EXPECT_EQ(4, t.width);
}

// Writes a KG file into the test folder and returns its path.
std::string WriteKG(const testenv::TempDir& dir, const std::string& name, const std::string& kg) {
  const std::string path = (dir / name).string();
  testenv::write_file(path, kg);
  return path;
}

TEST_F(DD9TextureTest, KGRunsDecodeIntoTheTile) {
  CD3D9& d = Make(Profile(), 64, 64, true);
  // Row 0: 256 transparent pixels (count byte 0), then one opaque pixel 10 20 30.
  // Row 1: a half-transparent run of two pixels, then 255 transparent.
  std::string r0 = std::string("\x00\x00", 2) + std::string("\xFF\x01\x0A\x14\x1E", 5);
  // A run is an alpha byte, a count byte and, unless alpha is 0, three colour bytes a pixel. Here
  // 2 + 255 pixels fill the 257 columns. The explicit lengths are needed because a zero byte would
  // otherwise end the literal.
  std::string r1 = std::string("\x80\x02\x01\x02\x03\x04\x05\x06", 8) + std::string("\x00\xFF", 2);
  const std::string path = WriteKG(dir_, "a.kg", KGFromRows(257, {r0, r1}));
  CDD9Texture t;
  ASSERT_TRUE(t.LoadKG(&d, path.c_str(), nullptr, false));
  EXPECT_TRUE(t.isKG);
  EXPECT_TRUE(t.fromFile);
  EXPECT_EQ(257, t.width);
  EXPECT_EQ(2, t.height);
  int w = 0;
  const std::vector<uint32_t> px = ReadTexture(t.tiles[0].colourTexture, &w);
  EXPECT_EQ(0u, px[0]);
  EXPECT_EQ(0u, px[255]);
  // Colour bytes are stored red, green, blue, so 0A 14 1E under alpha FF becomes 0xFF0A141E.
  EXPECT_EQ(0xFF0A141Eu, px[256]);
  // w is the row length of the pixels read back, which may be larger than the picture, so row 1
  // starts at w and not at 257.
  EXPECT_EQ(0x80010203u, px[size_t(w) + 0]);
  EXPECT_EQ(0x80040506u, px[size_t(w) + 1]);
  EXPECT_EQ(0u, px[size_t(w) + 2]);
}

TEST_F(DD9TextureTest, BrokenKGRowsEndTransparentAndStayInside) {
  CD3D9& d = Make(Profile(), 64, 64, true);
  // Row 0 overruns the width (cut at the row's end); row 1 runs out of colour bytes; row 2's
  // offset points past the data.
  std::string r0 =
      std::string("\xFF\x05\x01\x01\x01\x02\x02\x02\x03\x03\x03\x04\x04\x04\x05\x05\x05", 17);
  // The run promises three pixels but carries four colour bytes: one whole pixel, 09 09 09, and
  // one stray byte. The rest of the row has to stay transparent.
  std::string r1 = std::string("\xFF\x03\x09\x09\x09\x08", 6);
  // The header takes 12 bytes: the 4-byte tag, two 16-bit sizes and a 32-bit data size. Row
  // offsets of 4 bytes follow, so that of row 2 starts at 12 + 8, low byte first: E8 03 is 1000.
  std::string kg = KGFromRows(4, {r0, r1, std::string()});
  // Offset of row 2 -> 1000.
  kg[12 + 8] = char(0xE8);
  kg[12 + 9] = char(0x03);
  const std::string path = WriteKG(dir_, "b.kg", kg);
  CDD9Texture t;
  ASSERT_TRUE(t.LoadKG(&d, path.c_str(), nullptr, false));
  int w = 0;
  const std::vector<uint32_t> px = ReadTexture(t.tiles[0].colourTexture, &w);
  EXPECT_EQ(0xFF010101u, px[0]);
  EXPECT_EQ(0xFF040404u, px[3]);
  // Row 1 starts with its own colour, so the fifth pixel of row 0's run, 05 05 05, did not spill
  // over.
  EXPECT_EQ(0xFF090909u, px[size_t(w)]);
  EXPECT_EQ(0u, px[size_t(w) + 1]);
  EXPECT_EQ(0u, px[size_t(w) + 3]);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(0u, px[size_t(2 * w + x)]);
}

TEST_F(DD9TextureTest, KGTooLargeToDecodeIsRefused) {
  CD3D9& d = Make(Profile());
  // 65535 x 65535 from a tiny file: every row shares one 256-pixel transparent run list.
  std::string row;
  // 256 runs of 256 pixels cover the 65535 columns, so the rows themselves are sound and the
  // picture's size has to cause the refusal: 65535 x 65535 pixels at 4 bytes are nearly 16 GiB,
  // from a file of about 256 KiB.
  for (int i = 0; i < 256; ++i) row += std::string("\x00\x00", 2);
  std::string kg = "GCGK";
  Put16(kg, 65535);
  Put16(kg, 65535);
  Put32(kg, uint32_t(row.size()));
  // Offsets count from the start of the run data, so 0 in every entry lets all rows share the same
  // bytes.
  for (int y = 0; y < 65535; ++y) Put32(kg, 0);
  kg += row;
  const std::string path = WriteKG(dir_, "huge.kg", kg);
  CDD9Texture t;
  EXPECT_FALSE(t.LoadKG(&d, path.c_str(), nullptr, false));
  EXPECT_TRUE(t.tiles.empty());
  EXPECT_FALSE(t.restorable);
}

class HostileTexture : public TextureTest {};

TEST_F(HostileTexture, TheImageLimitHoldsForTheSumOfTheTiles) {
  // 4 bytes a texel of every tile texture, against the 256 MiB limit of a decoded picture.
  struct Case {
    const char* what;
    uint32_t maxSide, caps;
    int w, h;
    // A 4096 x 4096 tile takes 64 MiB, so 16 of them ask for 1 GiB. Four 1024 x 1024 tiles take 16
    // MiB. A 2048 x 2048 tile takes 16 MiB: 16 would meet the limit exactly, and the one extra
    // pixel adds a seventeenth, 272 MiB in all.
    bool made;
  } cases[] = {
      {"one row 65535 wide takes 16 tiles of 4096 x 4096", 4096, 0, 65535, 1, false},
      {"one row 4096 wide in 1024-pixel tiles takes 16 MiB", 1024, 0, 4096, 1, true},
      {"a power-of-two grid one tile past the limit", 2048, kTextureCapsPow2, 2048 * 16 + 1, 1,
       false},
  };
  for (const Case& c : cases) {
    CD3D9& d = Make(Profile(c.maxSide, c.maxSide, c.caps));
    CDD9Texture t;
    EXPECT_EQ(c.made, t.Create(&d, c.w, c.h, false, false)) << c.what;
    // A refused creation must not keep the tiles it might have made before the limit was noticed.
    EXPECT_EQ(c.made, !t.tiles.empty()) << c.what;
  }
  // The 21-byte picture that asked for 1 GiB of tiles.
  CD3D9& d = Make(Profile(4096, 4096));
  std::string kg = "GCGK";
  Put16(kg, 65535);
  Put16(kg, 1);
  Put32(kg, 5);
  Put32(kg, 0);
  kg += std::string(5, '\0');
  // 12 bytes of header, 4 for the single row offset and 5 of run data.
  ASSERT_EQ(kg.size(), 21u);
  CDD9Texture t;
  EXPECT_FALSE(t.LoadKG(&d, WriteKG(dir_, "wide.kg", kg).c_str(), nullptr, false));
  EXPECT_TRUE(t.tiles.empty());
}

TEST_F(DD9TextureTest, KGFitShrinksColumnsByNearestNeighbour) {
  CD3D9& d = Make(Profile(2048, 2048), 64, 64, true);
  // 3000 x 1000, every row alike: column x has red x & 255 and green x >> 8.
  std::string row;
  // Every pixel is a run of its own, and red and green together name its column: 2998 is 11 * 256
  // + 182, so red is 182 and green 11.
  for (int x = 0; x < 3000; ++x) {
    row += std::string("\xFF\x01", 2);
    row.push_back(char(x & 255));
    row.push_back(char(x >> 8));
    row.push_back(char(7));
  }
  std::string kg = "GCGK";
  Put16(kg, 3000);
  Put16(kg, 1000);
  Put32(kg, uint32_t(row.size()));
  for (int y = 0; y < 1000; ++y) Put32(kg, 0);
  kg += row;
  const std::string path = WriteKG(dir_, "wide.kg", kg);
  CDD9Texture t;
  ASSERT_TRUE(t.LoadKG(&d, path.c_str(), nullptr, true));
  ASSERT_EQ(1u, t.tiles.size());
  EXPECT_TRUE(t.clamped);
  // Only the width passes 2048, so the 1000 rows are kept and just the columns are thinned out.
  EXPECT_EQ(2048, t.width);
  EXPECT_EQ(1000, t.height);
  EXPECT_EQ(3000, t.logicalWidth);
  int w = 0;
  const std::vector<uint32_t> px = ReadTexture(t.tiles[0].colourTexture, &w);
  for (int x : {0, 1, 1000, 2047}) {
    // Integer division picks the source column: x = 1000 gives 1464, which is 5 * 256 + 184, so
    // the pixel is 0xFFB80507. The highest x, 2047, gives 2998, inside the 3000 columns.
    const int sx = x * 3000 / 2048;
    EXPECT_EQ(0xFF000007u | uint32_t(sx & 255) << 16 | uint32_t(sx >> 8) << 8,
              px[size_t(999) * w + x])
        << x;
  }
  EXPECT_EQ(2998, 2047 * 3000 / 2048);
  // Without fit the same image is tiled, and the single-texture option fits it as well.
  CDD9Texture tiled;
  ASSERT_TRUE(tiled.LoadKG(&d, path.c_str(), nullptr, false));
  EXPECT_EQ(2u, tiled.tiles.size());
  // The device-wide option overrides the false passed for fit, so the picture that took two tiles
  // above is shrunk into one.
  d.m_singleTexture = 1;
  CDD9Texture single;
  ASSERT_TRUE(single.LoadKG(&d, path.c_str(), nullptr, false));
  EXPECT_EQ(1u, single.tiles.size());
  EXPECT_TRUE(single.clamped);
}

TEST_F(DD9TextureTest, KGWithAlphaTexturesSplitsColourAndAlpha) {
  struct Case {
    Format alpha;
    uint32_t expect;  // alpha of 0x80 as the alpha texture decodes it
  } cases[] = {{kFormatA8, 0x80}, {kFormatA8L8, 0x80}, {kFormatA4R4G4B4, 0x88}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    // The device offers X8R8G8B8 and one format with alpha, so each round sends alpha through a
    // different encoding. Four bits keep 8 of 0x80 and widen it again to 0x88; the other two
    // formats hold all eight bits.
    CD3D9& d = Make(Profile(4096, 4096, 0, {kFormatX8R8G8B8, c.alpha}), 64, 64, true);
    ASSERT_EQ(c.alpha, d.GetAlphaTextureFormat());
    const std::string path = WriteKG(dir_, "c.kg", KGFromPixels(2, 1, {0x80FF8040u, 0x00000000u}));
    CDD9Texture t;
    ASSERT_TRUE(t.LoadKG(&d, path.c_str(), nullptr, false));
    ASSERT_NE(nullptr, t.tiles[0].alphaTexture);
    const std::vector<uint32_t> colour = ReadTexture(t.tiles[0].colourTexture);
    const std::vector<uint32_t> alpha = ReadTexture(t.tiles[0].alphaTexture);
    // The colour is stored as it was in the file, not multiplied by the alpha of 0x80. The mask is
    // needed because the top byte of X8R8G8B8 means nothing.
    EXPECT_EQ(0xFF8040u, colour[0] & 0xFFFFFF);
    EXPECT_EQ(c.expect, alpha[0] >> 24);
    EXPECT_EQ(0u, alpha[1] >> 24);
  }
}

TEST_F(DD9TextureTest, LoadKGReplacesAndMissingMembersFail) {
  CD3D9& d = Make(Profile(), 64, 64, true);
  CDD9Texture t;
  EXPECT_FALSE(t.LoadKG(&d, (dir_ / "none.kg").string().c_str(), nullptr, false));
  EXPECT_FALSE(t.restorable);
  const std::string a = WriteKG(dir_, "a.kg", KGFromPixels(1, 1, {0xFF112233u}));
  const std::string b =
      WriteKG(dir_, "b.kg", KGFromPixels(2, 2, std::vector<uint32_t>(4, 0xFF445566u)));
  ASSERT_TRUE(t.LoadKG(&d, a.c_str(), nullptr, false));
  // LoadKG replaces a picture that is already held, whereas Create and LoadFromFile refuse.
  // memberName follows to the new file, which is what a later Restore reads.
  ASSERT_TRUE(t.LoadKG(&d, b.c_str(), nullptr, false));
  EXPECT_EQ(2, t.width);
  EXPECT_EQ(b, t.memberName);
  EXPECT_EQ(0xFF445566u, ReadTexture(t.tiles[0].colourTexture)[0]);
  // A failed load leaves it empty.
  testenv::write_file(dir_ / "bad.kg", "GCGK\x01\x00\x00\x00");
  // The file ends inside the 12-byte header, so there is no size to read.
  EXPECT_FALSE(t.LoadKG(&d, (dir_ / "bad.kg").string().c_str(), nullptr, false));
  EXPECT_TRUE(t.tiles.empty());
  EXPECT_FALSE(t.restorable);
}

TEST_F(DD9TextureTest, ImageFileLoadsIntoEveryTileAndPadding) {
  // Red names the column and blue the row. The largest values, 5 * 40 and 4 * 50, are both 200 and
  // fit a byte.
  std::vector<uint32_t> px(6 * 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      px[size_t(y * 6 + x)] = 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 50);
  testenv::write_file(dir_ / "p.bmp", Bmp24(6, 5, px));
  const std::string path = (dir_ / "p.bmp").string();
  // Managed pool (copied by locking) on a device with 4-texel tiles: a 2 x 2 grid whose last
  // column and row are partly used, a power-of-two device that pads the single tile, and a
  // single tile of the picture's own size (decoded straight into it when managed).
  struct Case {
    uint32_t maxSide, caps;
  } cases[] = {{4, 0}, {4096, kTextureCapsPow2}, {4096, 0}};
  for (const Case& c : cases) {
    for (bool managed : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.maxSide << " managed " << managed);
      CD3D9& d = Make(Profile(c.maxSide, c.maxSide, c.caps), 64, 64, managed);
      CDD9Texture t;
      // No pixel has any green, so the yellow key colour matches none of them and the whole
      // picture is expected back.
      ASSERT_TRUE(t.LoadFromFile(&d, path.c_str(), nullptr, 0xFFFF00, false));
      EXPECT_FALSE(t.isKG);
      EXPECT_EQ(0xFFFF00u, t.keyColour);
      // Draw it unscaled and compare.
      ClearTarget(0xFF000000);
      // The destination has the picture's own 6 x 5 size, so each texel meets one pixel and the
      // comparison can be exact.
      const plat::Rect dst{0, 0, 6, 5};
      ASSERT_TRUE(t.Draw(&dst, nullptr, false));
      int w = 0;
      const std::vector<uint32_t> out = Target(&w);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
          EXPECT_EQ(px[size_t(y * 6 + x)], out[size_t(y * w + x)] | 0xFF000000u) << x << "," << y;
    }
  }
}

TEST_F(DD9TextureTest, CorruptImageFilesFailTheLoad) {
  CD3D9& d = Make(Profile());
  std::string good = Bmp24(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
  std::string huge = good;
  huge[18] = char(0xFF);  // width 0x7FFFFFFF-ish
  huge[19] = char(0xFF);
  huge[20] = char(0xFF);
  huge[21] = char(0x7F);
  // In order: cut inside the BMP headers, which take 54 bytes, cut soon after them, an impossible
  // width, a PNG signature followed by rubbish, and an empty file.
  const std::string cases[] = {good.substr(0, 40), good.substr(0, 60), huge,
                               std::string("\x89PNG\r\n\x1a\n garbage", 17), std::string()};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    testenv::write_file(dir_ / "x.bmp", cases[i]);
    CDD9Texture t;
    EXPECT_FALSE(t.LoadFromFile(&d, (dir_ / "x.bmp").string().c_str(), nullptr, 0, false));
    EXPECT_TRUE(t.tiles.empty());
    EXPECT_FALSE(t.restorable);
  }
  // A texture that holds a picture refuses and keeps it.
  testenv::write_file(dir_ / "g.bmp", good);
  CDD9Texture t;
  ASSERT_TRUE(t.Create(&d, 9, 9, false, false));
  // The file itself is good here; the load is refused because the texture is in use, and fromFile
  // stays false.
  EXPECT_FALSE(t.LoadFromFile(&d, (dir_ / "g.bmp").string().c_str(), nullptr, 0, false));
  EXPECT_EQ(9, t.width);
  EXPECT_FALSE(t.fromFile);
}

TEST_F(DD9TextureTest, CopyFromSurface) {
  CD3D9& d = Make(Profile(1024, 1024), 1280, 720);
  CDD9Surface frame;
  ASSERT_TRUE(frame.CreateOffscreen(&d, 1280, 720, d.GetDisplayFormat(), false));
  const plat::Rect left{0, 0, 640, 720};
  // The frame is blue, then its left half is painted red, which puts the edge at x = 640.
  ASSERT_TRUE(d.GetDevice()->color_fill(frame.GetSurface(), nullptr, 0xFF0000FF) == kOk);
  ASSERT_TRUE(d.GetDevice()->color_fill(frame.GetSurface(), &left, 0xFFFF0000) == kOk);

  // Clamped: the frame is stretched into the one 1024 x 720 tile.
  CDD9Texture clampedTarget;
  ASSERT_TRUE(clampedTarget.CreateClamped(&d, 1280, 720, false, true));
  ASSERT_TRUE(clampedTarget.clamped);
  // The edge moves to 640 * 1024 / 1280 = 512 inside the tile. Draw stretches the picture back to
  // 1280, so both textures must show it at 640 again; the samples at 630 and 650 keep clear of any
  // blending there.
  ASSERT_TRUE(clampedTarget.CopyFromSurface(&frame, nullptr));
  // Unclamped, tiled: each tile takes its part.
  CDD9Texture tiled;
  ASSERT_TRUE(tiled.Create(&d, 1280, 720, false, true));
  ASSERT_EQ(2u, tiled.tiles.size());
  ASSERT_TRUE(tiled.CopyFromSurface(&frame, nullptr));
  for (CDD9Texture* t : {&clampedTarget, &tiled}) {
    ClearTarget(0xFF000000);
    ASSERT_TRUE(t->Draw(nullptr, nullptr, false));
    int w = 0;
    const std::vector<uint32_t> out = Target(&w);
    EXPECT_EQ(0xFF0000u, out[size_t(100) * w + 630] & 0xFFFFFF);
    EXPECT_EQ(0x0000FFu, out[size_t(100) * w + 650] & 0xFFFFFF);
    // Column 1279 lies past 1024, so in the tiled texture this pixel comes from the second tile.
    EXPECT_EQ(0x0000FFu, out[size_t(700) * w + 1279] & 0xFFFFFF);
  }
  CDD9Texture empty;
  EXPECT_FALSE(empty.CopyFromSurface(&frame, nullptr));
  EXPECT_FALSE(tiled.CopyFromSurface(nullptr, nullptr));
}

TEST_F(DD9TextureTest, SurfaceOfTheFirstTile) {
  CD3D9& d = Make(Profile());
  CDD9Texture t;
  CDD9Surface s;
  EXPECT_EQ(nullptr, t.GetSurface(&s));
  ASSERT_TRUE(t.Create(&d, 20, 10, false, true));
  ASSERT_EQ(&s, t.GetSurface(&s));
  EXPECT_EQ(20u, s.GetWidth());
  EXPECT_EQ(10u, s.GetHeight());
  // s borrows the tile's surface, so it is detached and the texture keeps its own.
  s.Detach();
  EXPECT_EQ(nullptr, t.GetSurface(nullptr));
}

TEST_F(DD9TextureTest, TintSettersPackTheColourWord) {
  CDD9Texture t;
  EXPECT_EQ(255, t.alpha);
  EXPECT_EQ(0u, t.colourWord);
  // Each channel keeps its low eight bits, so 0x112 becomes 0x12 and cannot run into the byte
  // above.
  t.SetTintColor(0x112, 0x34, 0x56);
  EXPECT_EQ(0x00123456u, t.colourWord);
  // The amount goes into the top byte and leaves the colour below it alone: 0x00123456 becomes
  // 0x80123456.
  t.SetTintAmount(0x80);
  EXPECT_EQ(0x80123456u, t.colourWord);
  const plat::Rect r{1, 2, 3, 4};
  t.SetClipRect(&r);
  EXPECT_TRUE(t.clipEnabled);
  EXPECT_EQ(Str(r), Str(t.clipRect));
  t.SetClipRect(nullptr);
  EXPECT_FALSE(t.clipEnabled);
}

TEST_F(DD9TextureTest, EveryKindRestoresToTheSamePixelsAfterDeviceRecreation) {
  CD3D9& d = Make(Profile(16, 16), 40, 30);
  std::vector<uint32_t> px(20 * 12);
  // The largest value, 239 * 997 = 238283, is below the modulus, so all 240 pixels differ and a
  // misplaced one shows.
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 997 % 0xFFFFFF);
  const std::string kg = WriteKG(dir_, "r.kg", KGFromPixels(20, 12, px));
  testenv::write_file(dir_ / "r.bmp", Bmp24(20, 12, px));
  const std::string bmp = (dir_ / "r.bmp").string();

  CDD9Texture never;
  EXPECT_FALSE(never.Restore(&d));

  CDD9Texture fromKG, fromFile, blank, target;
  ASSERT_TRUE(fromKG.LoadKG(&d, kg.c_str(), "", false));
  ASSERT_TRUE(fromFile.LoadFromFile(&d, bmp.c_str(), nullptr, 0, false));
  ASSERT_TRUE(blank.Create(&d, 20, 12, true, false));
  ASSERT_TRUE(target.Create(&d, 20, 12, false, true));
  CDD9Texture* all[] = {&fromKG, &fromFile, &blank, &target};
  // Clears the target before drawing, so nothing of an earlier picture can stand in for a missing
  // tile.
  auto pixels = [&](CDD9Texture& t) {
    ClearTarget(0xFF000000);
    const plat::Rect dst{0, 0, 20, 12};
    EXPECT_TRUE(t.Draw(&dst, nullptr, false));
    return Target();
  };
  std::vector<std::vector<uint32_t>> before;
  for (CDD9Texture* t : all) before.push_back(pixels(*t));
  // Every setting is moved off its default before the release, so the checks after Restore can
  // tell the kept ones (alpha, tint amount, rotation) from those reset (filter and clipping).
  for (CDD9Texture* t : all) {
    t->alpha = 77;
    t->SetTintAmount(5);
    t->rotation = 3;
    t->filter = 2;
    const plat::Rect clip{0, 0, 1, 1};
    t->SetClipRect(&clip);
    t->Release();
    EXPECT_TRUE(t->tiles.empty());
    EXPECT_TRUE(t->restorable);
  }
  // d stays valid: the CD3D9 object is the same and only its device is made again, so the restored
  // textures still point to it.
  Recreate();
  for (size_t i = 0; i < std::size(all); ++i) {
    SCOPED_TRACE(i);
    CDD9Texture& t = *all[i];
    ASSERT_TRUE(t.Restore(&d));
    EXPECT_EQ(0, t.filter);
    EXPECT_FALSE(t.clipEnabled);
    EXPECT_EQ(77, t.alpha);
    EXPECT_EQ(5, t.tintAmount);
    EXPECT_EQ(3, t.rotation);
    EXPECT_EQ(20, t.width);
    EXPECT_EQ(&d, t.device);
    // The kept settings would change the drawing, so they go back to their defaults before the
    // pixels are compared.
    t.alpha = 255;
    t.SetTintAmount(0);
    t.rotation = 0;
    // Only the two loaded textures can reread their pixels from a file. The blank one and the
    // render target come back with size and kind, so their contents are not compared.
    if (i < 2) {
      EXPECT_EQ(before[i], pixels(t));
    }
  }
  // A second release and restore still works.
  fromKG.Release();
  ASSERT_TRUE(fromKG.Restore(&d));
  EXPECT_EQ(before[0], pixels(fromKG));
  EXPECT_TRUE(blank.tiles[0].alphaTexture == nullptr);  // the device's format carries alpha
  EXPECT_EQ(kUsageRenderTarget, Desc(target.tiles[0].colourTexture).usage);
}

TEST_F(DD9TextureTest, AlphaTexturePicturesRestoreBlendedAlike) {
  CD3D9& d = Make(Profile(8, 8, 0, {kFormatX8R8G8B8, kFormatA8}), 16, 16);
  std::vector<uint32_t> px(12 * 10);
  // The shift keeps the low eight bits of i * 21, so alpha wraps: i = 13 gives 273, which is 0x11.
  // The colour, at most 119 * 977 = 116263, stays below the alpha byte.
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 21) << 24 | uint32_t(i * 977);
  const std::string kg = WriteKG(dir_, "a.kg", KGFromPixels(12, 10, px));
  CDD9Texture t;
  ASSERT_TRUE(t.LoadKG(&d, kg.c_str(), nullptr, false));
  // 12 x 10 at a limit of 8 makes a 2 x 2 grid, so each of the four tiles carries its own alpha
  // texture.
  ASSERT_EQ(4u, t.tiles.size());
  ASSERT_NE(nullptr, t.tiles[3].alphaTexture);
  auto pixels = [&] {
    // The background is neither black nor white, so a wrong alpha shows in the blended result as
    // well as a wrong colour.
    ClearTarget(0xFF336699);
    const plat::Rect dst{0, 0, 12, 10};
    EXPECT_TRUE(t.Draw(&dst, nullptr, true));
    return Target();
  };
  const std::vector<uint32_t> before = pixels();
  t.Release();
  Recreate();
  ASSERT_TRUE(t.Restore(&d));
  EXPECT_EQ(before, pixels());
}

TEST_F(DD9TextureTest, ClampedAndFittedPicturesRestoreAsTheyAreRemembered) {
  CD3D9& d = Make(Profile(16, 16));
  CDD9Texture blank;
  ASSERT_TRUE(blank.CreateClamped(&d, 40, 12, false, false));
  ASSERT_TRUE(blank.clamped);
  blank.Release();
  ASSERT_TRUE(blank.Restore(&d));
  // Made again at the reduced size, as a plain texture.
  EXPECT_EQ(16, blank.width);
  EXPECT_FALSE(blank.clamped);
  // The logical width of 40 is lost: Restore creates from the reduced size, and nothing is over
  // the limit any more.
  EXPECT_EQ(16, blank.logicalWidth);

  const std::string kg =
      WriteKG(dir_, "w.kg", KGFromPixels(40, 2, std::vector<uint32_t>(80, 0xFF808080u)));
  CDD9Texture fitted;
  ASSERT_TRUE(fitted.LoadKG(&d, kg.c_str(), nullptr, true));
  EXPECT_EQ(1u, fitted.tiles.size());
  fitted.Release();
  // The fit argument is not remembered, so the 40 columns are tiled as 16, 16 and 8.
  ASSERT_TRUE(fitted.Restore(&d));
  EXPECT_EQ(3u, fitted.tiles.size());  // fitted again only with the single-texture option
  fitted.Release();
  d.m_singleTexture = 1;
  ASSERT_TRUE(fitted.Restore(&d));
  EXPECT_EQ(1u, fitted.tiles.size());
}

TEST_F(DD9TextureTest, RenderTargetSavesAsJpeg) {
  CD3D9& d = Make(Profile());
  CDD9Texture t;
  EXPECT_FALSE(t.SaveAsJpeg((dir_ / "none.jpg").string().c_str()));
  ASSERT_TRUE(t.Create(&d, 16, 8, false, true));
  CDD9Surface s;
  ASSERT_TRUE(t.GetSurface(&s));
  // The tile is painted through its surface, which is detached again before the texture is saved.
  ASSERT_EQ(kOk, d.GetDevice()->color_fill(s.GetSurface(), nullptr, 0xFF2080F0));
  s.Detach();
  const std::string path = (dir_ / "shot.png").string();  // JPEG whatever the extension
  ASSERT_TRUE(t.SaveAsJpeg(path.c_str()));
  const std::string bytes = testenv::read_file(path);
  plat::Image img;
  ASSERT_TRUE(plat::decode_image(bytes.data(), bytes.size(), &img));
  EXPECT_EQ(plat::ImageFormat::kJpeg, img.format);
  EXPECT_EQ(16, img.width);
  EXPECT_EQ(8, img.height);
  const uint32_t p = img.at(8, 4);
  // JPEG is lossy, so each channel may be off by 6; the sample is taken from the middle of the
  // one-colour picture.
  EXPECT_NEAR(0x20, int(p >> 16 & 255), 6);
  EXPECT_NEAR(0x80, int(p >> 8 & 255), 6);
  EXPECT_NEAR(0xF0, int(p & 255), 6);
}

}  // namespace
