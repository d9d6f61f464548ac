// Decoding, header checks and writing of BMP, PNG and JPEG pictures.
#include "platform/image/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace {

using plat::Image;
using plat::ImageFormat;
using plat::ImageInfo;
using plat::PixelView;
using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}

struct BmpLayout {
  int width = 0;
  int height = 0;  // negative = top-down
  int bpp = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint32_t> masks;    // stored after a 40-byte header
  Bytes pixels;                   // exactly as stored
  uint32_t header_size = 40;
};

// A BMP file with an info header (or a core header when header_size is 12).
Bytes make_bmp(const BmpLayout& s) {
  int entry = s.header_size == 12 ? 3 : 4;
  size_t offset = 14 + s.header_size + s.masks.size() * 4 + s.palette.size() * size_t(entry);
  Bytes b(offset, 0);
  b[0] = 'B', b[1] = 'M';
  put32(b, 2, uint32_t(offset + s.pixels.size()));
  put32(b, 10, uint32_t(offset));
  put32(b, 14, s.header_size);
  if (s.header_size == 12) {
    put16(b, 18, uint32_t(s.width));
    put16(b, 20, uint32_t(s.height));
    put16(b, 22, 1);
    put16(b, 24, uint32_t(s.bpp));
  } else {
    put32(b, 18, uint32_t(s.width));
    put32(b, 22, uint32_t(s.height));
    put16(b, 26, 1);
    put16(b, 28, uint32_t(s.bpp));
    put32(b, 30, s.compression);
    put32(b, 46, uint32_t(s.palette.size()));
  }
  size_t at = 14 + s.header_size;
  for (uint32_t m : s.masks) put32(b, at, m), at += 4;
  for (uint32_t c : s.palette) {
    b[at] = uint8_t(c), b[at + 1] = uint8_t(c >> 8), b[at + 2] = uint8_t(c >> 16);
    at += size_t(entry);
  }
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  return b;
}

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

struct BmpCase {
  const char* name;
  BmpLayout layout;
  std::vector<uint32_t> expected;  // top row first
  bool has_alpha;
};

// Every case is a 3x2 picture: top row red green blue, bottom row white black red (unless noted).
std::vector<BmpCase> bmp_cases() {
  std::vector<uint32_t> pal = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};
  std::vector<uint32_t> rgb6 = {kRed, kGreen, kBlue, kWhite, kBlack, kRed};
  std::vector<BmpCase> c;
  // 8-bit: rows bottom-up, each padded to 4 bytes.
  c.push_back({"pal8_bottom_up", {3, 2, 8, 0, pal, {}, {3, 4, 0, 0, 0, 1, 2, 0}}, rgb6, false});
  c.push_back({"pal8_top_down", {3, -2, 8, 0, pal, {}, {0, 1, 2, 0, 3, 4, 0, 0}}, rgb6, false});
  c.push_back({"pal4", {3, 2, 4, 0, pal, {}, {0x34, 0x00, 0, 0, 0x01, 0x20, 0, 0}}, rgb6, false});
  // 1-bit: palette black, white; top row 1 0 1, bottom row 0 1 1.
  c.push_back({"pal1",
               {3, 2, 1, 0, {0x000000, 0xFFFFFF}, {}, {0x60, 0, 0, 0, 0xA0, 0, 0, 0}},
               {kWhite, kBlack, kWhite, kBlack, kWhite, kWhite},
               false});
  c.push_back({"rgb24",
               {3, 2, 24, 0, {}, {}, {0xFF, 0xFF, 0xFF, 0, 0,    0,
                                      0,    0,    0xFF, 0, 0,    0,  // white black red + pad
                                      0,    0,    0xFF, 0, 0xFF, 0,
                                      0xFF, 0,    0,    0, 0,    0}},  // red green blue + pad
               rgb6,
               false});
  // 32-bit without bit fields: the fourth byte is unused, pixels are opaque.
  c.push_back(
      {"rgb32_ignores_fourth_byte",
       {3, -2, 32, 0, {}, {}, {0,    0,    0xFF, 0x12, 0, 0xFF, 0, 0x00, 0xFF, 0, 0,    0x34,
                               0xFF, 0xFF, 0xFF, 0,    0, 0,    0, 0,    0,    0, 0xFF, 0}},
       rgb6,
       false});
  // 16-bit 5-5-5, top-down, rows padded to 4 bytes: red 0x7C00, green 0x03E0, blue 0x001F.
  c.push_back(
      {"rgb555",
       {3,
        -2,
        16,
        0,
        {},
        {},
        {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x7C, 0, 0}},
       rgb6,
       false});
  // 16-bit 5-6-5 bit fields.
  c.push_back(
      {"bitfields565",
       {3,
        -2,
        16,
        3,
        {},
        {0xF800, 0x07E0, 0x001F},
        {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xF8, 0, 0}},
       rgb6,
       false});
  // 32-bit bit fields with an alpha mask keep the alpha.
  c.push_back({"alpha_bitfields32",
               {2,
                -1,
                32,
                6,
                {},
                {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                {0x30, 0x20, 0x10, 0x80, 0x00, 0x00, 0xFF, 0x00}},
               {0x80102030, 0x00FF0000},
               true});
  // Core header: 3-byte palette entries.
  c.push_back(
      {"core_header_pal8", {3, 2, 8, 0, pal, {}, {3, 4, 0, 0, 0, 1, 2, 0}, 12}, rgb6, false});
  // RLE8: bottom row: run of 2 x white(3), literal [4]; end of line; top row: literal [0 1 2]
  // (odd length, padded), end of picture.
  c.push_back({"rle8",
               {3, 2, 8, 1, pal, {}, {2, 3, 1, 4, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1}},
               {kRed, kGreen, kBlue, kWhite, kWhite, kBlack},
               false});
  // RLE8 with a move: bottom row pixel 0 = red, move right 1 and up 1, then a run of five
  // greens from column 2: pixels the runs skip are black, the run is cut at the right edge.
  c.push_back({"rle8_delta_and_overrun",
               {3, 2, 8, 1, pal, {}, {1, 0, 0, 2, 1, 1, 5, 1, 0, 1}},
               {kBlack, kBlack, kGreen, kRed, kBlack, kBlack},
               false});
  // RLE4: bottom row run of 3 alternating 3,4; top row literal 0 1 2 (2 bytes, padded to 2).
  c.push_back({"rle4",
               {3, 2, 4, 2, pal, {}, {3, 0x34, 0, 0, 0, 3, 0x01, 0x20, 0, 1}},
               {kRed, kGreen, kBlue, kWhite, kBlack, kWhite},
               false});
  return c;
}

TEST(ImageBmp, DecodesEveryDepthAndCoding) {
  for (const BmpCase& c : bmp_cases()) {
    SCOPED_TRACE(c.name);
    Bytes file = make_bmp(c.layout);
    Image img;
    std::string error;
    ASSERT_TRUE(plat::decode_image(file.data(), file.size(), &img, &error)) << error;
    EXPECT_EQ(img.format, ImageFormat::kBmp);
    EXPECT_EQ(img.width, c.layout.width);
    EXPECT_EQ(img.height, std::abs(c.layout.height));
    EXPECT_EQ(img.pixels, c.expected);
    EXPECT_EQ(img.has_alpha, c.has_alpha);

    ImageInfo info;
    ASSERT_TRUE(plat::read_image_info(file.data(), file.size(), &info, &error)) << error;
    EXPECT_EQ(info.width, img.width);
    EXPECT_EQ(info.height, img.height);
    EXPECT_EQ(info.bits_per_pixel, c.layout.bpp);
    EXPECT_EQ(info.has_alpha, c.has_alpha);
  }
}

TEST(ImageBmp, RefusesCorruptFiles) {
  BmpLayout good{3, 2, 8, 0, {0xFF0000, 0x00FF00}, {}, {0, 1, 0, 0, 1, 0, 1, 0}};
  struct Case {
    const char* name;
    Bytes file;
  };
  std::vector<Case> cases;
  Bytes whole = make_bmp(good);
  cases.push_back({"no_pixels_at_all", Bytes(whole.begin(), whole.end() - 8)});
  cases.push_back({"short_pixels", Bytes(whole.begin(), whole.end() - 5)});
  cases.push_back({"short_header", Bytes(whole.begin(), whole.begin() + 30)});
  {
    Bytes b = whole;
    put32(b, 10, 5000);  // pixels beyond the end
    cases.push_back({"pixel_offset_outside", b});
  }
  {
    BmpLayout s = good;
    s.bpp = 7;
    cases.push_back({"bit_depth_7", make_bmp(s)});
  }
  {
    BmpLayout s = good;
    s.width = 0;
    cases.push_back({"zero_width", make_bmp(s)});
  }
  {
    // 16384 x 16384 x 4 bytes is over the byte limit: refused before anything is allocated.
    BmpLayout s = good;
    s.width = 16384, s.height = 16384;
    cases.push_back({"over_byte_limit", make_bmp(s)});
    s.width = 20000, s.height = 1;
    cases.push_back({"over_side_limit", make_bmp(s)});
  }
  {
    BmpLayout s = good;
    s.compression = 1;  // RLE8 without an end marker
    s.pixels = {2, 0, 0, 0};
    cases.push_back({"rle_unterminated", make_bmp(s)});
    s.pixels = {0, 5, 0, 1};  // literal run of 5 with only 2 bytes left
    cases.push_back({"rle_literal_past_end", make_bmp(s)});
    s.height = -2;
    s.pixels = {0, 1};
    cases.push_back({"rle_top_down", make_bmp(s)});
  }
  {
    BmpLayout s{2, 1, 16, 3, {}, {0xF0F0, 0x0F00, 0x000F}, {0, 0, 0, 0}};
    cases.push_back({"mask_with_holes", make_bmp(s)});
  }
  {
    // A 52-byte header holds three masks; a fourth must not be read from beyond it.
    BmpLayout s{2, 1, 32, 6, {}, {}, {}, 52};
    cases.push_back({"alpha_masks_past_short_header", make_bmp(s)});
  }
  {
    Bytes b = whole;
    put32(b, 14, 1000);  // header size beyond the file
    cases.push_back({"header_size_too_big", b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img;
    img.width = 99;
    std::string error;
    EXPECT_FALSE(plat::decode_image(c.file.data(), c.file.size(), &img, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(img.width, 0);
    EXPECT_TRUE(img.pixels.empty());
  }
}

// A 16x8 picture with four solid quarters, alpha varying per quarter.
std::vector<uint32_t> quarters() {
  std::vector<uint32_t> px(16 * 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      uint32_t colour = y < 4 ? (x < 8 ? 0xFF0000 : 0x00FF00) : (x < 8 ? 0x0000FF : 0xC08040);
      uint32_t alpha = y < 4 ? 0xFF : (x < 8 ? 0x80 : 0x00);
      px[size_t(y) * 16 + size_t(x)] = alpha << 24 | colour;
    }
  return px;
}

TEST(ImagePng, RoundTripKeepsPixelsAndAlphaAtEitherCompression) {
  std::vector<uint32_t> px = quarters();
  for (auto compression : {plat::PngCompression::kSmallest, plat::PngCompression::kFast})
  for (bool with_alpha : {true, false}) {
    SCOPED_TRACE(with_alpha);
    SCOPED_TRACE(compression == plat::PngCompression::kFast ? "fast" : "smallest");
    Bytes png;
    std::string error;
    ASSERT_TRUE(plat::encode_png({px.data(), 16, 8, 16}, with_alpha, &png, &error, compression))
        << error;
    EXPECT_EQ(plat::detect_image_format(png.data(), png.size()), ImageFormat::kPng);
    Image img;
    ASSERT_TRUE(plat::decode_image(png.data(), png.size(), &img, &error)) << error;
    EXPECT_EQ(img.format, ImageFormat::kPng);
    EXPECT_EQ(img.has_alpha, with_alpha);
    ASSERT_EQ(img.width, 16);
    ASSERT_EQ(img.height, 8);
    for (size_t i = 0; i < px.size(); ++i) {
      uint32_t want = with_alpha ? px[i] : (px[i] | 0xFF000000u);
      ASSERT_EQ(img.pixels[i], want) << i;
    }
    ImageInfo info;
    ASSERT_TRUE(plat::read_image_info(png.data(), png.size(), &info, &error));
    EXPECT_EQ(info.bits_per_pixel, with_alpha ? 32 : 24);
  }
}

TEST(ImagePng, HonoursPitchWhenWriting) {
  // 2x2 pixels inside rows of 3 words: the third word of each row must not show up.
  std::vector<uint32_t> px = {kRed, kGreen, 0xFF123456, kBlue, kWhite, 0xFF654321};
  Bytes png;
  ASSERT_TRUE(plat::encode_png({px.data(), 2, 2, 3}, false, &png));
  Image img;
  ASSERT_TRUE(plat::decode_image(png.data(), png.size(), &img));
  EXPECT_EQ(img.pixels, (std::vector<uint32_t>{kRed, kGreen, kBlue, kWhite}));
}

// Each channel within `tolerance` of the wanted colour.
bool near(uint32_t got, uint32_t want, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    int a = int(got >> shift & 0xFF), b = int(want >> shift & 0xFF);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

TEST(ImageJpeg, RoundTripAtQuality80) {
  // Blocks of 16 pixels so that the colour subsampling has solid areas to work with.
  std::vector<uint32_t> px(64 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      px[size_t(y) * 64 + size_t(x)] = 0x00000000u | (y < 16 ? (x < 32 ? 0xE02010u : 0x20E020u)
                                                             : (x < 32 ? 0x2020E0u : 0x808080u));
  Bytes jpg;
  std::string error;
  ASSERT_TRUE(plat::encode_jpeg({px.data(), 64, 32, 64}, 80, &jpg, &error)) << error;
  Image img;
  ASSERT_TRUE(plat::decode_image(jpg.data(), jpg.size(), &img, &error)) << error;
  EXPECT_EQ(img.format, ImageFormat::kJpeg);
  EXPECT_FALSE(img.has_alpha);
  ASSERT_EQ(img.width, 64);
  ASSERT_EQ(img.height, 32);
  // Alpha of the input is ignored; the decoded picture is opaque.
  for (auto [x, y] : {std::pair{8, 8}, {40, 8}, {8, 24}, {40, 24}}) {
    uint32_t want = px[size_t(y) * 64 + size_t(x)] | 0xFF000000u;
    EXPECT_TRUE(near(img.at(x, y), want, 12)) << std::hex << img.at(x, y) << " vs " << want;
  }
}

TEST(ImageJpeg, DecodingIntoAnEarlierPictureReusesItsPixelsAndGivesTheSameResult) {
  std::vector<uint32_t> px(48 * 40);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u);
  Bytes large, small, other;
  ASSERT_TRUE(plat::encode_jpeg({px.data(), 48, 40, 48}, 90, &large));
  ASSERT_TRUE(plat::encode_jpeg({px.data(), 16, 8, 48}, 90, &small));
  ASSERT_TRUE(plat::encode_jpeg({px.data() + 5, 48, 40, 48}, 70, &other));
  auto fresh = [](const Bytes& b) {
    Image img;
    EXPECT_TRUE(plat::decode_image(b.data(), b.size(), &img));
    return img.pixels;
  };
  Image img;
  ASSERT_TRUE(plat::decode_image(large.data(), large.size(), &img));
  // Smaller, then the same size again: the earlier pixels never show through.
  ASSERT_TRUE(plat::decode_image(small.data(), small.size(), &img));
  EXPECT_EQ(fresh(small), img.pixels);
  ASSERT_TRUE(plat::decode_image(other.data(), other.size(), &img));
  EXPECT_EQ(fresh(other), img.pixels);
  const uint32_t* buffer = img.pixels.data();
  ASSERT_TRUE(plat::decode_image(large.data(), large.size(), &img));
  EXPECT_EQ(fresh(large), img.pixels);
  EXPECT_EQ(buffer, img.pixels.data());
  // A damaged file still leaves the picture empty.
  EXPECT_FALSE(plat::decode_image(large.data(), large.size() / 2, &img));
  EXPECT_TRUE(img.pixels.empty());
  EXPECT_EQ(0, img.width);
}

TEST(ImageCodecs, TruncatedOrDamagedFilesFailCleanly) {
  std::vector<uint32_t> px = quarters();
  Bytes png, jpg;
  ASSERT_TRUE(plat::encode_png({px.data(), 16, 8, 16}, true, &png));
  ASSERT_TRUE(plat::encode_jpeg({px.data(), 16, 8, 16}, 80, &jpg));
  for (const Bytes* file : {&png, &jpg}) {
    for (size_t cut : {size_t(4), size_t(20), file->size() / 2, file->size() - 13}) {
      SCOPED_TRACE(cut);
      Image img;
      std::string error;
      EXPECT_FALSE(plat::decode_image(file->data(), cut, &img, &error));
      EXPECT_FALSE(error.empty());
      EXPECT_TRUE(img.pixels.empty());
    }
  }
  // A PNG whose header announces 20000 x 20000 is refused from the header alone.
  Bytes big = png;
  big[16] = 0, big[17] = 0, big[18] = 0x4E, big[19] = 0x20;
  big[20] = 0, big[21] = 0, big[22] = 0x4E, big[23] = 0x20;
  ImageInfo info;
  EXPECT_FALSE(plat::read_image_info(big.data(), big.size(), &info));
  Image img;
  EXPECT_FALSE(plat::decode_image(big.data(), big.size(), &img));
  const char junk[] = "GIF89a....";
  EXPECT_EQ(plat::detect_image_format(junk, sizeof junk), ImageFormat::kUnknown);
  EXPECT_FALSE(plat::decode_image(junk, sizeof junk, &img));
  EXPECT_FALSE(plat::decode_image(nullptr, 0, &img));
}

// Into rows of the caller's: every kind gives decode_image's pixels, row by row at the target's
// pitch, writing nothing past a row's end; a target of another size is refused.
TEST(ImageCodecs, DecodingIntoRowsGivesTheWholeDecodeAtTheTargetsPitch) {
  std::vector<uint32_t> px = quarters();
  Bytes png, jpg;
  ASSERT_TRUE(plat::encode_png({px.data(), 16, 8, 16}, true, &png));
  ASSERT_TRUE(plat::encode_jpeg({px.data(), 16, 8, 16}, 80, &jpg));
  std::vector<std::pair<std::string, Bytes>> files = {{"png", png}, {"jpeg", jpg}};
  for (const BmpCase& c : bmp_cases()) files.push_back({c.name, make_bmp(c.layout)});
  constexpr uint32_t kPad = 0x5A5A5A5Au;
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    Image whole;
    ASSERT_TRUE(plat::decode_image(file.data(), file.size(), &whole));
    const int pitch = whole.width + 3;
    std::vector<uint32_t> rows(size_t(pitch) * size_t(whole.height), kPad);
    std::string error;
    ASSERT_TRUE(plat::decode_image_into(file.data(), file.size(),
                                        {rows.data(), whole.width, whole.height, pitch}, &error))
        << error;
    for (int y = 0; y < whole.height; ++y)
      for (int x = 0; x < pitch; ++x)
        EXPECT_EQ(rows[size_t(y) * size_t(pitch) + size_t(x)], x < whole.width ? whole.at(x, y) : kPad)
            << x << "," << y;
    std::vector<uint32_t> other(size_t(whole.width + 1) * size_t(whole.height), kPad);
    EXPECT_FALSE(plat::decode_image_into(
        file.data(), file.size(), {other.data(), whole.width + 1, whole.height, whole.width + 1},
        &error));
    EXPECT_FALSE(error.empty());
  }
  std::vector<uint32_t> rows(16 * 8);
  EXPECT_FALSE(plat::decode_image_into(png.data(), png.size() / 2, {rows.data(), 16, 8, 16}));
}

// Where each scan of a JPEG file begins and ends (its marker up to the next marker).
std::vector<std::pair<size_t, size_t>> jpeg_scans(const Bytes& b) {
  std::vector<std::pair<size_t, size_t>> scans;
  size_t i = 2;
  while (i + 4 <= b.size() && b[i] == 0xFF && b[i + 1] != 0xD9) {
    const size_t length = size_t(b[i + 2]) << 8 | b[i + 3];
    if (b[i + 1] != 0xDA) {
      i += 2 + length;
      continue;
    }
    size_t j = i + 2 + length;
    while (j + 1 < b.size() &&
           !(b[j] == 0xFF && b[j + 1] != 0 && (b[j + 1] < 0xD0 || b[j + 1] > 0xD7)))
      ++j;
    scans.push_back({i, j});
    i = j;
  }
  return scans;
}

TEST(HostileJpeg, DataThatEndsEarlyOrRunsTooManyScansIsCorrupt) {
  std::vector<uint32_t> px(16 * 64);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u);
  Bytes jpg;
  ASSERT_TRUE(plat::encode_jpeg({px.data(), 16, 64, 16}, 90, &jpg));
  // Cut inside the picture data, then the end marker: libjpeg would fill the rest with grey.
  Bytes cut(jpg.begin(), jpg.begin() + std::ptrdiff_t(jpg.size() / 2));
  cut.push_back(0xFF);
  cut.push_back(0xD9);

  // A progressive picture with its first scan repeated: the copies decode to the same
  // coefficients, so only the number of scans decides.
  const std::string source = testenv::read_file(std::filesystem::path(QUILLON_SOURCE_DIR) /
                                                "fuzz/corpus/image/progressive.jpg");
  const Bytes progressive(source.begin(), source.end());
  const auto scans = jpeg_scans(progressive);
  ASSERT_GE(scans.size(), 2u);
  auto with_scans = [&](size_t total) {
    Bytes b(progressive.begin(), progressive.begin() + std::ptrdiff_t(scans[0].second));
    for (size_t n = scans.size(); n < total; ++n)
      b.insert(b.end(), progressive.begin() + std::ptrdiff_t(scans[0].first),
               progressive.begin() + std::ptrdiff_t(scans[0].second));
    b.insert(b.end(), progressive.begin() + std::ptrdiff_t(scans[0].second), progressive.end());
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
    const char* error;  // empty: decodes
  } cases[] = {
      {"whole baseline picture", jpg, ""},
      {"cut, then an end marker", cut, "ends early"},
      {"cut without an end marker", Bytes(cut.begin(), cut.end() - 2), "ends early"},
      {"progressive picture as made", progressive, ""},
      {"32 scans", with_scans(32), ""},
      {"33 scans", with_scans(33), "scans"},
      {"300 scans", with_scans(300), "scans"},
  };
  for (const Case& c : cases) {
    Image img;
    std::string error;
    const bool ok = plat::decode_image(c.bytes.data(), c.bytes.size(), &img, &error);
    EXPECT_EQ(ok, !*c.error) << c.what << ": " << error;
    if (*c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
      EXPECT_TRUE(img.pixels.empty()) << c.what;
    }
  }
}

TEST(ImageSave, ReplacesTheFileWholeOrNotAtAll) {
  testenv::TempDir dir;
  std::vector<uint32_t> px = quarters();
  std::string path = (dir / "shot.jpg").string();
  testenv::write_file(path, "old contents");

  std::string error;
  ASSERT_TRUE(plat::save_jpeg(path, {px.data(), 16, 8, 16}, 80, &error)) << error;
  std::string bytes = testenv::read_file(path);
  Image img;
  ASSERT_TRUE(plat::decode_image(bytes.data(), bytes.size(), &img));
  EXPECT_EQ(img.width, 16);

  // A save that cannot encode leaves the earlier file as it was.
  EXPECT_FALSE(plat::save_png(path, {nullptr, 16, 8, 16}, false, &error));
  EXPECT_EQ(testenv::read_file(path), bytes);
  // No temporary files are left behind either way.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1);

  // A folder that does not exist: false, nothing made.
  std::string missing = (dir / "no_such_folder" / "shot.png").string();
  EXPECT_FALSE(plat::save_png(missing, {px.data(), 16, 8, 16}, true, &error));
  EXPECT_FALSE(std::filesystem::exists(dir / "no_such_folder"));
  ASSERT_TRUE(plat::save_png((dir / "shot.png").string(), {px.data(), 16, 8, 16}, true, &error));
  bytes = testenv::read_file(dir / "shot.png");
  ASSERT_TRUE(plat::decode_image(bytes.data(), bytes.size(), &img));
  EXPECT_EQ(img.pixels, px);

  // A file name close to the system's limit still leaves room for the temporary file.
  std::string longest = (dir / (std::string(251, 'n') + ".png")).string();
  EXPECT_TRUE(plat::save_png(longest, {px.data(), 16, 8, 16}, true, &error)) << error;
}

}  // namespace
