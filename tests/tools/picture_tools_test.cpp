// kg and hmp keep sample values exactly: no gamma conversion, 16-bit samples scaled to 8 bits with
// a warning, interlaced pictures read in full; what a KG cannot hold is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/hit_test_map.h"
#include "foundation/kg.h"
#include "tests/support/test_env.h"
#include "tests/tools/png_fixture.h"

namespace {

// Feeds PNG files built by pngfixture to the kg and hmp tools and compares the output with the
// samples that went in. Each run gets a temporary folder, where run_tool also keeps the tool's
// standard error, so a test can check pixels and warnings together. KG results are decoded through
// CKG and KGDecode; HMP results are compared as raw bytes and through CHitTestMap.
std::string quote(const std::string& s) {
  return "'" + s + "'";
}

// Runs a tool; returns its exit status and puts its standard error into *err.
int run_tool(const testenv::TempDir& dir, const std::string& tool, const std::string& args,
             std::string* err) {
  // args is passed on unquoted, so callers quote their paths. The file name is fixed, and a second
  // run in the same folder replaces the first one's text.
  const std::string errFile = (dir / "stderr.txt").string();
  const int status =
      testenv::run(quote(testenv::tool_path(tool).string()) + " " + args + " 2>" + quote(errFile));
  *err = testenv::read_file(errFile);
  return status;
}

std::string be16(uint16_t v) {
  return std::string{char(v >> 8), char(v)};
}

// The search resumes one character after each match, so overlapping matches count too.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The KG's pixels as 0xAARRGGBB words.
std::vector<uint32_t> kg_pixels(const std::string& path) {
  CKG kg;
  // A KG that fails to load gives an empty vector, which shows up as a mismatch because every test
  // here expects pixels.
  if (!kg.Load(path.c_str(), "")) return {};
  std::vector<uint32_t> px(size_t(kg.width) * kg.height);
  KGDecode(kg, px.data(), kg.width);
  return px;
}

TEST(PictureTools, KgKeepsSampleValues) {
  pngfixture::Picture deep;  // 16-bit RGBA without a gamma chunk: values scale, never brighten
  deep.width = 2;
  deep.colourType = 6;
  deep.bitDepth = 16;
  // Each sample is one byte twice, that is the byte times 257, so the reduction is exact: 0x4040
  // becomes 0x40. Alpha is last in the PNG and first in the expected word.
  deep.pixels = be16(0x4040) + be16(0x8080) + be16(0x1010) + be16(0xFFFF) + be16(0x0101) +
                be16(0xFEFE) + be16(0x7F7F) + be16(0x8080);
  pngfixture::Picture gamma;  // 8-bit RGB that declares gamma 1.0: the stored values are the values
  gamma.width = 2;
  gamma.colourType = 2;
  gamma.pixels = std::string("\x40\x80\x10\x20\x30\xC0", 6);
  // The chunk stores gamma times 100000, high byte first: 00 01 86 A0 is 100000. The explicit
  // length keeps the leading zero byte.
  gamma.chunks.push_back({"gAMA", std::string("\x00\x01\x86\xA0", 4)});
  pngfixture::Picture interlaced = gamma;
  // At 3 by 3, two of the seven Adam7 passes, those starting at column 4 and at row 4, have no
  // pixels.
  interlaced.width = 3;
  interlaced.height = 3;
  interlaced.interlaced = true;
  interlaced.chunks.clear();
  for (int i = 0; i < 9; ++i)
    interlaced.pixels += std::string{char(i * 20), char(i), char(255 - i)};
  // The copy still began with the two pixels of the gamma picture; dropping those 6 bytes leaves
  // the nine new pixels, 27 bytes.
  interlaced.pixels = interlaced.pixels.substr(6);
  const struct {
    const char* what;
    pngfixture::Picture pic;
    std::vector<uint32_t> pixels;
    const char* warning;  // on standard error, or ""
  } cases[] = {
      {"16-bit", deep, {0xFF408010u, 0x8001FE7Fu}, "16-bit samples reduced to 8 bits"},
      {"gamma chunk", gamma, {0xFF408010u, 0xFF2030C0u}, ""},
      {"interlaced", interlaced, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testenv::TempDir dir;
    const std::string png = (dir / "in.png").string(), kg = (dir / "out.kg").string();
    testenv::write_file(png, pngfixture::make(c.pic));
    std::string err;
    ASSERT_EQ(run_tool(dir, "kg", "encode " + quote(png) + " " + quote(kg), &err), 0) << err;
    std::vector<uint32_t> expect = c.pixels;
    if (expect.empty()) {  // 8-bit RGB: each pixel's three samples as they were
      for (size_t i = 0; i + 3 <= c.pic.pixels.size(); i += 3) {
        const auto* p = reinterpret_cast<const uint8_t*>(c.pic.pixels.data() + i);
        expect.push_back(0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
      }
    }
    EXPECT_EQ(kg_pixels(kg), expect);
    if (*c.warning)
      EXPECT_EQ(count(err, c.warning), 1u) << err;
    else
      EXPECT_EQ(err, "");
  }
}

TEST(PictureTools, KgReportsColourUnderTransparencyOnce) {
  pngfixture::Picture pic;
  pic.width = 3;
  pic.colourType = 6;
  // Two pixels have colour under alpha 0, yet a single warning is expected, and both must decode
  // to 0.
  pic.pixels = std::string("\x0A\x14\x1E\x00\x28\x32\x3C\x00\x01\x02\x03\xFF", 12);
  testenv::TempDir dir;
  const std::string png = (dir / "in.png").string(), kg = (dir / "out.kg").string();
  testenv::write_file(png, pngfixture::make(pic));
  std::string err;
  ASSERT_EQ(run_tool(dir, "kg", "encode " + quote(png) + " " + quote(kg), &err), 0);
  EXPECT_EQ(count(err, "colour under fully transparent pixels"), 1u) << err;
  EXPECT_EQ(kg_pixels(kg), (std::vector<uint32_t>{0, 0, 0xFF010203u}));
}

TEST(PictureTools, HmpReadsIndicesOfEveryLayout) {
  std::string indices;
  // The largest value is 34 * 7 = 238, so the indices fit a byte and are all different.
  for (int i = 0; i < 35; ++i) indices += char(i * 7);
  pngfixture::Picture palette;
  palette.width = 7;
  palette.height = 5;
  palette.colourType = 3;
  palette.pixels = indices;
  palette.chunks.push_back({"PLTE", pngfixture::grey_palette()});
  pngfixture::Picture interlaced = palette;
  interlaced.interlaced = true;
  pngfixture::Picture deepGrey = palette;
  deepGrey.colourType = 0;
  deepGrey.bitDepth = 16;
  deepGrey.chunks.clear();
  deepGrey.pixels.clear();
  // The cast to uint8_t comes first because char may be signed, and values above 127 would turn
  // negative. 238 becomes 0xEEEE.
  for (char v : indices) deepGrey.pixels += be16(uint16_t(uint8_t(v) * 257));
  const struct {
    const char* what;
    pngfixture::Picture pic;
    const char* warning;
  } cases[] = {
      {"palette", palette, ""},
      {"interlaced palette", interlaced, ""},
      {"16-bit grey", deepGrey, "16-bit grey levels reduced to 8 bits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testenv::TempDir dir;
    const std::string png = (dir / "in.png").string(), out = (dir / "out.hmp").string();
    testenv::write_file(png, pngfixture::make(c.pic));
    std::string err;
    ASSERT_EQ(run_tool(dir, "hmp", quote(png) + " " + quote(out), &err), 0) << err;
    // After the first 8 bytes comes one byte per pixel, row by row, with no padding even at width
    // 7.
    EXPECT_EQ(testenv::read_file(out).substr(8), indices);
    CHitTestMap map;
    ASSERT_TRUE(map.Load(out.c_str(), ""));
    // Column 6 of row 4 is the last pixel, index 4 * 7 + 6 = 34.
    EXPECT_EQ(map.HitTest(6, 4), 34 * 7);
    if (*c.warning)
      EXPECT_NE(err.find(c.warning), std::string::npos) << err;
    else
      EXPECT_EQ(err, "");
  }
}

}  // namespace
