// Saving a surface as JPEG: the file decodes to the picture, paths are program paths, and a
// save that cannot be done leaves nothing behind.
#include "foundation/jpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/image/image.h"
#include "tests/support/test_env.h"

namespace {

// A 64x32 surface: left half red, right half blue, bottom-right quarter white.
void paint(CSurface& s) {
  ASSERT_TRUE(s.Create(64, 32));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      s.m_bits[y * s.m_pitch + x] =
          x < 32 ? 0x00E01010u : (y < 16 ? 0x001010E0u : 0x00F0F0F0u);  // alpha 0: ignored
}

bool near(uint32_t got, uint32_t want) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) > 12) return false;
  return (got >> 24) == 0xFF;
}

plat::Image load(const std::filesystem::path& path) {
  std::string bytes = testenv::read_file(path);
  plat::Image img;
  EXPECT_TRUE(plat::decode_image(bytes.data(), bytes.size(), &img));
  return img;
}

TEST(SaveJpeg, WritesAPictureThatDecodesToTheSurface) {
  testenv::TempDir dir;
  CSurface s;
  paint(s);
  std::string path = (dir / "thumb000.thm").string();
  ASSERT_TRUE(SaveJpeg(s.DeselectBitmap(), path.c_str()));
  s.SelectBitmap();
  plat::Image img = load(path);
  ASSERT_EQ(img.width, 64);
  ASSERT_EQ(img.height, 32);
  EXPECT_EQ(img.format, plat::ImageFormat::kJpeg);
  EXPECT_TRUE(near(img.at(8, 8), 0xE01010));
  EXPECT_TRUE(near(img.at(50, 8), 0x1010E0));
  EXPECT_TRUE(near(img.at(50, 26), 0xF0F0F0));
}

TEST(SaveJpeg, QualityParameterReachesTheEncoder) {
  testenv::TempDir dir;
  CSurface s;
  paint(s);
  for (int y = 0; y < 32; ++y)  // detail, so that quality shows in the size
    for (int x = 0; x < 64; ++x) s.m_bits[y * 64 + x] ^= uint32_t((x * 37 + y * 91) % 256);
  JpegEncoderParams low, high;
  low.quality = 10;
  high.quality = 95;
  std::string a = (dir / "low.jpg").string(), b = (dir / "high.jpg").string();
  ASSERT_TRUE(SaveJpegWithParams(s.DeselectBitmap(), a.c_str(), &low));
  ASSERT_TRUE(SaveJpegWithParams(s.DeselectBitmap(), b.c_str(), &high));
  EXPECT_LT(std::filesystem::file_size(a) * 2, std::filesystem::file_size(b));
}

TEST(SaveJpeg, ProgramPathsAreConverted) {
  testenv::TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  CSurface s;
  paint(s);
  // "sub\画像.jpg" in CP932, with the program's separator.
  std::string path = dir.path().string() + "\\sub\\\x89\xe6\x91\x9c.jpg";
  ASSERT_TRUE(SaveJpeg(s.DeselectBitmap(), path.c_str()));
  EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "画像.jpg"));
}

TEST(SaveJpeg, RefusesWhatItCannotWrite) {
  testenv::TempDir dir;
  CSurface s;
  paint(s);
  const CSurfaceBitmap* bitmap = s.DeselectBitmap();
  std::string missing = (dir / "no_such_folder" / "a.jpg").string();
  EXPECT_FALSE(SaveJpeg(bitmap, missing.c_str()));
  EXPECT_FALSE(SaveJpeg(nullptr, (dir / "a.jpg").string().c_str()));
  EXPECT_FALSE(SaveJpeg(bitmap, nullptr));
  EXPECT_FALSE(SaveJpeg(bitmap, ""));
  // A path longer than the save buffer is refused rather than cut to another file name.
  std::string name(250, 'a');
  std::string longer = (dir / name).string() + ".jpg";
  ASSERT_GT(longer.size(), size_t(kMaxSavePathUnits));
  EXPECT_FALSE(SaveJpeg(bitmap, longer.c_str()));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
