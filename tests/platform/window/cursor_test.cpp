// Pointer shapes from ".cur" files: the DIB and PNG payloads, the hotspot, damaged files, and
// setting and freeing the shape.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/image/image.h"
#include "platform/window/window.h"
#include "tests/support/cursor_file.h"
#include "tests/support/test_env.h"

namespace {

using testenv::CursorFile;
using testenv::Dib2x2;

// Builds cursor files in memory and checks how they are decoded, refused, loaded from disk and
// made current. Decoding gives a size, a hotspot and pixels with alpha in the top byte, from
// either a DIB or a PNG picture; a refusal gives an error text and no pixels. The last test works
// through handles instead, where freeing the current cursor also clears it.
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
      {"dib, mask only", Dib2x2({0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF}, {false, true, true, false}),
       {0xFFFF0000, 0, 0, 0xFFFFFFFF}},
      // Alpha in the colours wins over the mask.
      {"dib, alpha", Dib2x2({0xFFFF0000, 0x000000FF, 0x800000FF, 0xFF00FF00}, {true, true, false, false}),
       {0xFFFF0000, 0, 0x800000FF, 0xFF00FF00}},
      {"png", std::string(png.begin(), png.end()), {0xFF112233, 0, 0x80445566, 0xFFFFFFFF}},
  };
  // In the first case a set mask bit clears the pixel to 0 and an unset one makes it opaque:
  // 0x00FF0000 becomes 0xFFFF0000. In the second, the masked 0xFFFF0000 stays as it is, and
  // 0x000000FF, with alpha 0, loses its colour and becomes 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The hotspot's x and y differ, so swapping them would show.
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
      CursorFile(Dib2x2({0, 0, 0, 0}, {false, false, false, false}), 2, 2, 0, 0);
  std::string icon = good;
  icon[2] = 1;  // an icon, not a cursor
  std::string farPicture = good;
  // The 6-byte file header is followed by a 16-byte entry whose offset field begins at its byte
  // 12, hence 18.
  farPicture[18] = char(0xF0);  // picture offset beyond the file
  std::string eightBit = good;
  // The picture starts at 22, after header and entry, and the DIB header keeps its bits per pixel
  // at byte 14.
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

// The CRC of a PNG chunk (its type and data).
uint32_t ChunkCrc(const std::string& typeAndData) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : typeAndData) {
    c ^= b;
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

TEST(CursorFile, APngThatDeclaresAHugePictureIsRefusedByItsHeader) {
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    // The length counts the data alone, while the CRC covers the type as well.
    return be32(uint32_t(data.size())) + type + data + be32(ChunkCrc(type + data));
  };
  // 16384 x 4096 RGBA declared in a file of a few dozen bytes: decoding it first would make
  // 256 MiB of pixels for a pointer shape.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) +
                          chunk("IHDR", be32(16384) + be32(4096) + std::string("\x08\x06\0\0\0", 5)) +
                          chunk("IDAT", std::string("\x78\x9c\x01", 3));
  const std::string file = CursorFile(png, 0, 0, 0, 0);
  plat::CursorShape shape;
  std::string error;
  EXPECT_FALSE(plat::decode_cursor_file(file.data(), file.size(), 0, &shape, &error));
  // The exact text matters: the image data is cut short too, so a different message would mean the
  // size check was not what refused the file.
  EXPECT_EQ(error, "bad cursor picture size");
  EXPECT_TRUE(shape.pixels.empty());
}

TEST(Cursor, LoadSetAndFree) {
  ASSERT_TRUE(plat::set_backend(plat::Backend::headless));
  testenv::TempDir dir;
  testenv::write_file(dir / "normal.cur",
                      CursorFile(Dib2x2({0, 0, 0, 0}, {false, false, false, false}), 2, 2, 0, 1));
  testenv::write_file(dir / "broken.cur", "not a cursor");
  const std::string folder = plat::from_os_path(dir.path().string());

  // A damaged file and an absent one both give a null handle.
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
  // Freeing a null handle is allowed, so an owner need not check whether its load succeeded.
  plat::free_cursor(nullptr);
}

}  // namespace
