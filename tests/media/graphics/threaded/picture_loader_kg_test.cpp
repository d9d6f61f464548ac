// CPictureLoader with KG sheets: a texture loaded from a sheet decoded ahead holds the texels of
// one decoded on the spot over every tiling a device can ask for, a sheet that cannot be read
// fails as it does on the spot, a localized name falls back to the plain one as the slot load
// does, and a picture is taken only as the kind it was asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "media/graphics/dd9_surface.h"
#include "media/graphics/picture_loader.h"
#include "tests/media/graphics/texture_test_util.h"

namespace {

using namespace texturetest;

bool WaitIdle() {
  for (int i = 0; i < 6000; ++i) {
    if (CPictureLoader::Idle()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// w x h pixels, each its own colour, alpha varying and some fully transparent.
std::vector<uint32_t> Sheet(int w, int h) {
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = (x + y) % 5 == 0 ? 0 : uint32_t((x * 9 + y * 3) & 255) | 1;
      px[size_t(y) * size_t(w) + size_t(x)] =
          a == 0 ? 0 : a << 24 | uint32_t(x * 3 & 255) << 16 | uint32_t(y * 5 & 255) << 8 | 7;
    }
  return px;
}

// Every tile's colour and alpha texels with its place, as the draws read them.
std::vector<std::vector<uint32_t>> Texels(const CDD9Texture& t) {
  std::vector<std::vector<uint32_t>> out;
  for (const TextureTile& tile : t.tiles) {
    std::vector<uint32_t> texels = ReadTexture(tile.colourTexture);
    if (tile.alphaTexture) {
      const std::vector<uint32_t> alpha = ReadTexture(tile.alphaTexture);
      texels.insert(texels.end(), alpha.begin(), alpha.end());
    }
    texels.insert(texels.end(), {uint32_t(tile.left), uint32_t(tile.top), uint32_t(tile.right),
                                 uint32_t(tile.bottom)});
    out.push_back(texels);
  }
  return out;
}

class PictureLoaderKGTest : public TextureTest {
 protected:
  std::string WriteKG(const std::string& name, const std::string& kg) {
    testenv::write_file(dir_ / name, kg);
    return (dir_ / name).string();
  }
};

TEST_F(PictureLoaderKGTest, ATextureFromASheetDecodedAheadHoldsTheTexelsOfOneDecodedOnTheSpot) {
  CPictureLoader::Scope scope;
  // A sheet whose second row's run passes the end of the row and of the data: cut there, the
  // rest transparent, both ways.
  const std::string cut = KGFromRows(
      9, {std::string("\xFF\x02\x01\x02\x03\x04\x05\x06", 8), std::string("\x80\x20\x09\x08", 4)});
  struct Case {
    const char* what;
    AdapterProfile profile;
    bool managed;
    bool fit;
    std::string kg;
  } cases[] = {
      {"one lockable tile", Profile(), true, false, KGFromPixels(37, 21, Sheet(37, 21))},
      {"default pool", Profile(), false, false, KGFromPixels(37, 21, Sheet(37, 21))},
      {"a grid of tiles", Profile(16, 16), true, false, KGFromPixels(37, 21, Sheet(37, 21))},
      {"padded to powers of two", Profile(4096, 4096, kTextureCapsPow2), true, false,
       KGFromPixels(37, 21, Sheet(37, 21))},
      {"a separate alpha texture", Profile(4096, 4096, 0, {kFormatX8R8G8B8, kFormatA8}), true,
       false, KGFromPixels(37, 21, Sheet(37, 21))},
      {"fitted into a smaller texture", Profile(16, 16), true, true,
       KGFromPixels(37, 21, Sheet(37, 21))},
      {"a row cut short", Profile(), true, false, cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CD3D9& d = Make(c.profile, 64, 64, c.managed);
    const std::string path = WriteKG("s.kg", c.kg);
    CDD9Texture direct;
    ASSERT_TRUE(direct.LoadKG(&d, path.c_str(), nullptr, c.fit));
    const uint64_t decodes = CPictureLoader::DecodeCount(), takes = CPictureLoader::TakeCount();
    CPictureLoader::Request(path.c_str(), "", PictureKind::kKG);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(CPictureLoader::DecodeCount(), decodes + 1);
    CDD9Texture ahead;
    ASSERT_TRUE(ahead.LoadKG(&d, path.c_str(), nullptr, c.fit));
    EXPECT_EQ(CPictureLoader::TakeCount(), takes + 1) << "from the loader";
    EXPECT_EQ(CPictureLoader::HeldCount(), 0u);
    EXPECT_EQ(ahead.width, direct.width);
    EXPECT_EQ(ahead.height, direct.height);
    EXPECT_EQ(ahead.clamped, direct.clamped);
    EXPECT_EQ(ahead.tiles.size(), direct.tiles.size());
    EXPECT_EQ(Texels(ahead), Texels(direct));
    // Made again from the file on a new device, as one decoded on the spot is.
    EXPECT_TRUE(ahead.isKG && ahead.restorable && ahead.fromFile);
  }
}

TEST_F(PictureLoaderKGTest, ASheetThatCannotBeReadFailsAsItDoesOnTheSpot) {
  CPictureLoader::Scope scope;
  CD3D9& d = Make(Profile(), 64, 64, true);
  std::string promisesMore = KGFromPixels(8, 8, Sheet(8, 8));
  promisesMore.resize(promisesMore.size() / 2);
  const std::string missing = (dir_ / "missing.kg").string();
  const std::string notKG = WriteKG("bad.kg", "not a sheet at all");
  const std::string cut = WriteKG("cut.kg", promisesMore);
  for (const std::string& path : {missing, notKG, cut}) {
    SCOPED_TRACE(path);
    CDD9Texture direct;
    EXPECT_FALSE(direct.LoadKG(&d, path.c_str(), nullptr, false));
    CPictureLoader::Request(path.c_str(), "", PictureKind::kKG);
    ASSERT_TRUE(WaitIdle());
    CDD9Texture ahead;
    EXPECT_FALSE(ahead.LoadKG(&d, path.c_str(), nullptr, false));
    EXPECT_TRUE(ahead.tiles.empty());
    EXPECT_FALSE(ahead.restorable);
    EXPECT_EQ(CPictureLoader::HeldCount(), 0u) << "a failure is forgotten once met";
  }
}

TEST_F(PictureLoaderKGTest, ALocalizedNameFallsBackToThePlainOneAndKindsStayApart) {
  CPictureLoader::Scope scope;
  CD3D9& d = Make(Profile(), 64, 64, true);
  const std::string plain = WriteKG("chip.kg", KGFromPixels(12, 5, Sheet(12, 5)));
  const std::string localized = (dir_ / "chip_ja.kg").string();
  const uint64_t takes = CPictureLoader::TakeCount();
  CPictureLoader::Request(localized.c_str(), "", PictureKind::kKG, plain.c_str());
  CPictureLoader::Request(localized.c_str(), "", PictureKind::kKG, plain.c_str());  // held once
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(CPictureLoader::HeldCount(), 1u);
  // The slot load's order: the localized name fails on the spot, the plain one is taken.
  CDD9Texture t;
  EXPECT_FALSE(t.LoadKG(&d, localized.c_str(), nullptr, false));
  EXPECT_EQ(CPictureLoader::HeldCount(), 1u);
  ASSERT_TRUE(t.LoadKG(&d, plain.c_str(), nullptr, false));
  EXPECT_EQ(CPictureLoader::TakeCount(), takes + 1);
  EXPECT_EQ(t.width, 12);

  // A localized name that exists is the one held.
  const std::string both = WriteKG("both_ja.kg", KGFromPixels(3, 2, Sheet(3, 2)));
  CPictureLoader::Request(both.c_str(), "", PictureKind::kKG, plain.c_str());
  ASSERT_TRUE(WaitIdle());
  DecodedPicture picture;
  EXPECT_FALSE(CPictureLoader::Take(plain.c_str(), "", &picture, PictureKind::kKG));
  ASSERT_TRUE(CPictureLoader::Take(both.c_str(), "", &picture, PictureKind::kKG));
  EXPECT_EQ(picture.width, 3u);

  // A sheet asked for as a KG is no picture file to a surface, which fails on it as before.
  CPictureLoader::Request(plain.c_str(), "", PictureKind::kKG);
  ASSERT_TRUE(WaitIdle());
  CDD9Surface surface;
  EXPECT_FALSE(surface.LoadFromArchive(&d, kFormatX8R8G8B8, plain.c_str(), "", true));
  EXPECT_EQ(CPictureLoader::HeldCount(), 1u) << "left for a texture";
  EXPECT_TRUE(CPictureLoader::Take(plain.c_str(), "", &picture, PictureKind::kKG));
}

}  // namespace
