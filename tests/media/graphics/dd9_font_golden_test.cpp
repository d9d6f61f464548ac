// Japanese text drawn by both font classes on the software device, compared pixel for pixel with
// pictures of our own earlier output from the pinned face. QUILLON_UPDATE_GOLDEN=1 writes the
// pictures anew (after a deliberate change to how text looks).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "media/graphics/dd9_font.h"
#include "media/graphics/dd9_font2.h"
#include "platform/font/font.h"
#include "platform/image/image.h"
#include "tests/media/graphics/texture_test_util.h"

namespace {

using namespace plat::gpu;
using namespace texturetest;

const char kFace[] = "IPAGothic";
const char kPinnedFile[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr int kWidth = 320, kHeight = 72;

class GoldenTest : public TextureTest {
 protected:
  // Two lines of the message font with an outline and one line of ruby-sized text, through a
  // holder of the given class.
  void DrawPage(uint32_t useGlyphFont) {
    CD3D9& d = Make(Profile(), kWidth, kHeight);
    ClearTarget(0xFF304050);
    FontHolder big, small;
    big.m_useGlyphFont = small.m_useGlyphFont = useGlyphFont;
    ASSERT_TRUE(big.Create(&d, kFace, 24, 1));
    ASSERT_TRUE(small.Create(&d, kFace, 12, 1));
    ASSERT_EQ(dynamic_cast<CDD9Font2*>(big.m_fontObject) != nullptr, useGlyphFont != 0);
    const plat::Font* face =
        useGlyphFont ? static_cast<CDD9Font2*>(big.m_fontObject)->m_gdiFont.GetFont() : nullptr;
    if (face) {
      std::error_code ec;
      ASSERT_EQ(std::filesystem::canonical(face->file(), ec).string(), kPinnedFile);
    }
    big.SaveState();
    big.SetColor(0x00FFFFFF);
    big.SetEdgeColor(0x00402010);
    big.SetEdge(true, 2);
    EXPECT_GT(big.DrawTextW(u"吾輩は猫である。名前は", -1, 8, 14), 200);
    big.SetAlpha(160);
    big.SetColor(0x0080FFFF);
    EXPECT_GT(big.DrawTextW(u"まだ無い、Quillon!", -1, 8, 42), 150);
    big.RestoreState();
    small.SetColor(0x00C0E0FF);
    EXPECT_GT(small.DrawTextW(u"わがはい", -1, 20, 1), 40);
  }
  void Compare(const std::string& name) {
    const std::vector<uint32_t> px = Target();
    ASSERT_EQ(px.size(), size_t(kWidth) * kHeight);
    const std::filesystem::path file =
        testenv::source_dir() / "tests/media/graphics/golden" / (name + ".png");
    const char* update = std::getenv("QUILLON_UPDATE_GOLDEN");
    if (update && *update && std::string(update) != "0") {
      std::filesystem::create_directories(file.parent_path());
      ASSERT_TRUE(plat::save_png(file.string(), {px.data(), kWidth, kHeight, kWidth}, false));
      return;
    }
    const std::string bytes = testenv::read_file(file);
    ASSERT_FALSE(bytes.empty()) << file << " is missing (QUILLON_UPDATE_GOLDEN=1 makes it)";
    plat::Image golden;
    ASSERT_TRUE(plat::decode_image(bytes.data(), bytes.size(), &golden));
    ASSERT_EQ(golden.width, kWidth);
    ASSERT_EQ(golden.height, kHeight);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if ((golden.at(x, y) & 0xFFFFFF) != (px[size_t(y) * kWidth + x] & 0xFFFFFF)) {
          if (differing++ < 5)
            ADD_FAILURE() << name << " differs at " << x << "," << y << std::hex << ": "
                          << golden.at(x, y) << " vs " << px[size_t(y) * kWidth + x];
        }
    EXPECT_EQ(differing, 0);
  }
};

TEST_F(GoldenTest, GlyphFontDrawsJapanese) {
  DrawPage(1);
  Compare("dd9_font2_page");
}

TEST_F(GoldenTest, DeviceFontDrawsJapanese) {
  DrawPage(0);
  Compare("dd9_font_page");
}

}  // namespace
