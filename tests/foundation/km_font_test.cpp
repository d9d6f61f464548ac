// CKMFont: creation from a face and height, the glyph bitmap's size, and the character set.
#include "foundation/km_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/font/font.h"

namespace {

// Creates fonts by face name and height, or from a filled KMLogFont, and checks the resulting
// font, the stored description and the glyph bitmap. Face names are CP932 bytes, and the face
// found may be a substitute, as MS Gothic resolves to IPAGothic here. A refused call leaves the
// object without a font.
const char kMsGothicCp932[] = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック

TEST(KMFont, CharsetForCodePage) {
  struct Case {
    unsigned cp;
    int charset;
  };
  // Code pages outside the four East Asian ones listed get charset 1.
  for (Case c : {Case{932, 128}, {936, 134}, {949, 129}, {950, 136}, {1252, 1}, {65001, 1}})
    EXPECT_EQ(GetCharsetForACP(c.cp), c.charset) << c.cp;
  EXPECT_EQ(GetCharsetForACP(), 128);
}

TEST(KMFont, CreateMakesTheFontAndAZeroGlyphBitmap) {
  CKMFont font;
  ASSERT_TRUE(font.Create(kMsGothicCp932, 20));
  ASSERT_NE(font.GetFont(), nullptr);
  EXPECT_EQ(font.GetFont()->family(), "IPAGothic");
  EXPECT_EQ(font.GetFont()->metrics().height, 20);
  EXPECT_EQ(font.m_size, 20);
  EXPECT_EQ(font.m_size2, 20);
  EXPECT_STREQ(font.m_faceName.GetString(), kMsGothicCp932);
  EXPECT_EQ(font.m_logFont.height, 20);
  EXPECT_EQ(font.m_logFont.weight, 400);
  EXPECT_EQ(font.m_logFont.charSet, 128);
  EXPECT_EQ(font.m_logFont.quality, 4);
  EXPECT_EQ(font.m_glyphSide, 64);
  EXPECT_EQ(font.m_glyphStride, 64);
  ASSERT_NE(font.m_glyphBits, nullptr);
  // Each byte of the 64 by 64 bitmap must start at zero, since stale bytes would look like glyph
  // pixels.
  EXPECT_TRUE(
      std::all_of(font.m_glyphBits, font.m_glyphBits + 64 * 64, [](uint8_t v) { return v == 0; }));
  font.Destroy();
  EXPECT_EQ(font.GetFont(), nullptr);
  EXPECT_EQ(font.m_glyphBits, nullptr);
  EXPECT_EQ(font.m_size, 0);
  EXPECT_TRUE(font.m_faceName.IsEmpty());
  EXPECT_EQ(font.m_logFont.height, 0);
}

TEST(KMFont, GlyphBitmapSideFollowsTheSize) {
  struct Case {
    int size, side;
  };
  // The side grows in steps of 32: size 30 still gets 64, while 31 already gets 96 although twice
  // 31 is 62.
  for (Case c : {Case{16, 64}, {24, 64}, {30, 64}, {31, 96}, {32, 96}, {48, 128}}) {
    CKMFont font;
    ASSERT_TRUE(font.Create("MS Gothic", c.size));
    EXPECT_EQ(font.m_glyphSide, c.side) << c.size;
  }
}

TEST(KMFont, RefusesMissingFaceHeightOrOverlongName) {
  CKMFont font;
  EXPECT_FALSE(font.Create(nullptr, 20));
  EXPECT_FALSE(font.Create("MS Gothic", 0));
  // Create takes positive heights only; a negative one is accepted by CreateIndirect, where it
  // means the em height.
  EXPECT_FALSE(font.Create("MS Gothic", -20));
  // 32 bytes do not fit the face-name field: refused rather than cut to another name.
  std::string longName(32, 'x');
  EXPECT_FALSE(font.Create(longName.c_str(), 20));
  EXPECT_EQ(font.GetFont(), nullptr);
  EXPECT_TRUE(font.Create(std::string(31, 'x').c_str(), 20));  // unknown: a fallback face
  // The call before this one succeeded, so the null font afterwards shows that a failed
  // CreateIndirect also drops the font already held.
  EXPECT_FALSE(font.CreateIndirect(nullptr));
  EXPECT_EQ(font.GetFont(), nullptr);
}

TEST(KMFont, CreateIndirectTakesTheWholeDescription) {
  KMLogFont lf;
  // Clearing first gives the fields not set below a defined value of zero.
  std::memset(&lf, 0, sizeof lf);
  lf.height = -24;  // em height
  lf.weight = 700;
  lf.charSet = 128;
  std::strcpy(lf.faceName, "MS PGothic");
  CKMFont font;
  ASSERT_TRUE(font.CreateIndirect(&lf));
  EXPECT_EQ(font.GetFont()->family(), "IPAPGothic");
  EXPECT_EQ(font.GetFont()->metrics().em, 24);
  EXPECT_EQ(font.GetFont()->request().weight, 700);
  EXPECT_EQ(font.m_size, -24);
  // The side follows the magnitude of the height: -24 gives 64, the same as 24, while m_size keeps
  // the sign.
  EXPECT_EQ(font.m_glyphSide, 64);
  EXPECT_STREQ(font.m_faceName.GetString(), "MS PGothic");

  lf.height = 0;
  EXPECT_FALSE(font.CreateIndirect(&lf));
  lf.height = 20;
  std::memset(lf.faceName, 'x', sizeof lf.faceName);  // no terminator
  EXPECT_FALSE(font.CreateIndirect(&lf));
}

}  // namespace
