// Pointer shapes from ".cur" files: the DIB and PNG payloads, the hotspot, damaged files, and
// setting and freeing the shape.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/image/image.h"
#include "platform/window/window.h"
#include "tests/support/test_env.h"

namespace {

void Put16(std::string& s, uint32_t v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); }
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

// A one-entry cursor file around a picture.
std::string CursorFile(const std::string& picture, int w, int h, int hotX, int hotY) {
  std::string s;
  Put16(s, 0), Put16(s, 2), Put16(s, 1);
  s += char(w), s += char(h), s += char(0), s += char(0);
  Put16(s, hotX), Put16(s, hotY), Put32(s, uint32_t(picture.size())), Put32(s, 22);
  return s + picture;
}

// A 32-bit DIB of 2x2 pixels given top row first, with its AND mask (bit set: transparent).
std::string Dib(const uint32_t (&argb)[4], const bool (&maskSet)[4]) {
  std::string s;
  Put32(s, 40), Put32(s, 2), Put32(s, 4), Put16(s, 1), Put16(s, 32);
  for (int i = 0; i < 6; ++i) Put32(s, 0);
  for (int row : {1, 0})  // bottom up
    for (int x = 0; x < 2; ++x) Put32(s, argb[row * 2 + x]);
  for (int row : {1, 0})
    Put32(s, (maskSet[row * 2] ? 0x80u : 0) | (maskSet[row * 2 + 1] ? 0x40u : 0));
  return s;
}

TEST(CursorFile, DibAndPngPayloads) {
  std::vector<uint8_t> png;
  const uint32_t pngPixels[] = {0xFF112233, 0x00000000, 0x80445566, 0xFFFFFFFF};
  ASSERT_TRUE(plat::encode_png({pngPixels, 2, 2, 2}, true, &png));
  struct Case {
    const char* name;
    std::string picture;
    std::vector<uint32_t> pixels;
  } cases[] = {
      // No alpha at all: the mask decides.
      {"dib, mask only", Dib({0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF}, {false, true, true, false}),
       {0xFFFF0000, 0, 0, 0xFFFFFFFF}},
      // Alpha in the colours wins over the mask.
      {"dib, alpha", Dib({0xFFFF0000, 0x000000FF, 0x800000FF, 0xFF00FF00}, {true, true, false, false}),
       {0xFFFF0000, 0, 0x800000FF, 0xFF00FF00}},
      {"png", std::string(png.begin(), png.end()), {0xFF112233, 0, 0x80445566, 0xFFFFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = CursorFile(c.picture, 2, 2, 1, 0);
    plat::CursorShape shape;
    std::string error;
    ASSERT_TRUE(plat::decode_cursor_file(file.data(), file.size(), 0, &shape, &error)) << error;
    EXPECT_EQ(shape.width, 2);
    EXPECT_EQ(shape.height, 2);
    EXPECT_EQ(shape.hotspot_x, 1);
    EXPECT_EQ(shape.hotspot_y, 0);
    EXPECT_EQ(shape.pixels, c.pixels);
  }
}

TEST(CursorFile, DamagedFilesAreRefused) {
  const std::string good =
      CursorFile(Dib({0, 0, 0, 0}, {false, false, false, false}), 2, 2, 0, 0);
  std::string icon = good;
  icon[2] = 1;  // an icon, not a cursor
  std::string farPicture = good;
  farPicture[18] = char(0xF0);  // picture offset beyond the file
  std::string eightBit = good;
  eightBit[22 + 14] = 8;
  struct Case {
    const char* name;
    std::string bytes;
    int index;
  } cases[] = {
      {"empty", "", 0},
      {"icon type", icon, 0},
      {"no second entry", good, 1},
      {"picture outside", farPicture, 0},
      {"cut short", good.substr(0, good.size() - 3), 0},
      {"not 32 bits", eightBit, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::CursorShape shape;
    std::string error;
    EXPECT_FALSE(plat::decode_cursor_file(c.bytes.data(), c.bytes.size(), c.index, &shape, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(shape.pixels.empty());
  }
}

TEST(Cursor, LoadSetAndFree) {
  ASSERT_TRUE(plat::set_backend(plat::Backend::headless));
  testenv::TempDir dir;
  testenv::write_file(dir / "normal.cur",
                      CursorFile(Dib({0, 0, 0, 0}, {false, false, false, false}), 2, 2, 0, 1));
  testenv::write_file(dir / "broken.cur", "not a cursor");
  const std::string folder = plat::from_os_path(dir.path().string());

  EXPECT_EQ(plat::load_cursor_file(folder + "/broken.cur"), nullptr);
  EXPECT_EQ(plat::load_cursor_file(folder + "/missing.cur"), nullptr);
  plat::CursorHandle normal = plat::load_cursor_file(folder + "/normal.cur");
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(plat::cursor_shape(normal)->hotspot_y, 1);

  plat::set_cursor(normal);
  EXPECT_EQ(plat::current_cursor(), normal);
  plat::free_cursor(normal);  // the shown shape goes with it
  EXPECT_EQ(plat::current_cursor(), nullptr);
  plat::set_cursor(nullptr);
  EXPECT_EQ(plat::current_cursor(), nullptr);
  plat::free_cursor(nullptr);
}

}  // namespace
