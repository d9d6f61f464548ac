// Face choice, GDI-style sizes and metrics, glyph coverage and line drawing of the font source.
#include "platform/font/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace {

using plat::Font;
using plat::FontRequest;
using plat::Glyph;
using plat::GlyphMode;

// Pinned files of Debian's fonts-ipafont-gothic and fonts-dejavu-core.
const char kIpaGothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::unique_ptr<Font> pinned(const char* path, int height, int weight = 400) {
  FontRequest request;
  request.height = height;
  request.weight = weight;
  request.charset = plat::kShiftJisCharset;
  std::string error;
  auto font = Font::open_file(path, request, &error);
  // Not an ASSERT, because gtest's fatal checks can't be used in a function that returns a value.
  EXPECT_TRUE(font) << error;
  return font;
}

TEST(FontMetrics, PositiveHeightIsTheCellAndNegativeTheEm) {
  for (int height : {12, 20, 28, 31, -16, -24, -28}) {
    SCOPED_TRACE(height);
    auto font = pinned(kIpaGothic, height);
    ASSERT_TRUE(font);
    const plat::TextMetrics& tm = font->metrics();
    EXPECT_EQ(tm.ascent + tm.descent, tm.height);
    EXPECT_EQ(tm.internal_leading, tm.height - tm.em);
    EXPECT_GE(tm.internal_leading, 0);
    // With 28 the whole cell is 28 rows and the em is smaller; with -28 the em is 28 and the cell
    // is taller. In both cases the internal leading is the difference between the two.
    if (height > 0) {
      EXPECT_EQ(tm.height, height);
      EXPECT_LT(tm.em, height);
    } else {
      EXPECT_EQ(tm.em, -height);
      EXPECT_GT(tm.height, -height);
    }
    EXPECT_GT(tm.ascent, tm.descent);
    EXPECT_GT(tm.ave_char_width, 0);
    EXPECT_GE(tm.max_char_width, tm.ave_char_width);
  }
  // A height of zero asks for neither a cell nor an em, and is refused.
  FontRequest zero;
  zero.height = 0;
  std::string error;
  EXPECT_FALSE(Font::open_file(kIpaGothic, zero, &error));
  EXPECT_FALSE(Font::open_file("/no/such/font.ttf", FontRequest{"", 20}, &error));
  // A failed open returns null and leaves a reason in error.
  EXPECT_FALSE(error.empty());
}

TEST(FontMetrics, ExtentIsTheSumOfAdvances) {
  auto font = pinned(kIpaGothic, -28);
  ASSERT_TRUE(font);
  // The fixed-pitch face: half-width characters take half the em, full-width ones the em.
  EXPECT_EQ(font->advance(U'A'), 14);
  EXPECT_EQ(font->advance(U'あ'), 28);
  EXPECT_EQ(font->advance(U'漢'), 28);
  // The last character lies beyond U+FFFF and takes two UTF-16 units, so the text has 8 units but
  // 7 advances. extent has to join the pair; measuring each half would give a different sum.
  std::u16string text = u"Aあ漢 b。\U00020B9F";
  int sum = 0;
  for (char32_t c : std::u32string(U"Aあ漢 b。\U00020B9F")) sum += font->advance(c);
  plat::TextSize size = font->extent(text);
  EXPECT_EQ(size.cx, sum);
  EXPECT_EQ(size.cy, font->metrics().height);
  EXPECT_EQ(plat::measure_line(*font, text).cx, sum);
  EXPECT_EQ(font->char_extent(u'あ').cx, 28);
  EXPECT_EQ(font->extent(u"").cx, 0);
}

// Checks the bitmap layout and the range of its levels. The ASSERTs leave just this helper, so the
// calling test continues with its next check.
void expect_levels(const Glyph& g, bool mono) {
  ASSERT_FALSE(g.blank());
  // Rows are padded to a multiple of four bytes, so pitch can exceed the width of the box, and the
  // buffer size follows from pitch, not from width.
  EXPECT_EQ(g.pitch % 4, 0);
  EXPECT_GE(g.pitch, g.black_box_x);
  ASSERT_EQ(g.levels.size(), size_t(g.pitch) * size_t(g.black_box_y));
  bool full = false, partial = false;
  for (uint8_t v : g.levels) {
    // 0 to 16 inclusive gives the seventeen levels.
    ASSERT_LE(v, 16);
    if (mono) {
      ASSERT_TRUE(v == 0 || v == 16) << int(v);
    }
    full |= v == 16;
    partial |= v > 0 && v < 16;
  }
  EXPECT_TRUE(full);
  // Smooth glyphs must have some partly covered pixels and two-level ones none, so neither mode
  // can stand in for the other unnoticed.
  EXPECT_EQ(partial, !mono);
}

TEST(FontGlyphs, CoverageHasSeventeenLevelsOrTwo) {
  auto font = pinned(kIpaGothic, 24);
  ASSERT_TRUE(font);
  for (char32_t c : {U'A', U'g', U'あ', U'漢'}) {
    SCOPED_TRACE(uint32_t(c));
    auto gray = font->glyph(c, GlyphMode::kGray);
    expect_levels(*gray, false);
    auto mono = font->glyph(c, GlyphMode::kMono);
    expect_levels(*mono, true);
    // The mode changes how a glyph is drawn, not how far it moves the pen; text keeps its width in
    // either mode.
    EXPECT_EQ(gray->advance, mono->advance);
    EXPECT_EQ(gray->advance, font->advance(c));
    // The black box lies inside the cell rows.
    int top = font->metrics().ascent - gray->origin_y;
    // origin_y counts up from the baseline to the top of the box, so ascent minus origin_y is the
    // box's first row in the cell. With an ascent of 21 and an origin_y of 19 it would be row 2.
    EXPECT_GE(top, 0);
    // Leaves one row of slack below the cell.
    EXPECT_LE(top + gray->black_box_y, font->metrics().height + 1);
  }
  // 'g' reaches below the baseline.
  auto g = font->glyph(U'g');
  // The box has more rows than lie between its top and the baseline, so some are below it.
  EXPECT_GT(g->black_box_y, g->origin_y);
}

TEST(FontGlyphs, BlankCharactersHaveAdvanceButNoBitmap) {
  auto font = pinned(kIpaGothic, 24);
  ASSERT_TRUE(font);
  for (char32_t c : {U' ', U'\u3000'}) {
    auto g = font->glyph(c);
    EXPECT_TRUE(g->blank());
    EXPECT_EQ(g->black_box_x, 0);
    EXPECT_GT(g->advance, 0);
  }
  // A lone surrogate renders as something or nothing, never as a buffer of garbage sizes.
  auto lone = font->glyph(0xD800);
  // Also holds for an empty glyph, where both sides are zero.
  EXPECT_EQ(lone->levels.size(), size_t(lone->pitch) * size_t(lone->black_box_y));
}

TEST(FontGlyphs, SyntheticBoldAndItalicWhereTheFaceHasNone) {
  auto regular = pinned(kIpaGothic, 24);
  auto bold = pinned(kIpaGothic, 24, 700);
  ASSERT_TRUE(regular && bold);
  // Sums the levels as a measure of how dark a glyph is, which lets two weights be compared
  // without looking at shapes.
  auto ink = [](const Glyph& g) {
    int sum = 0;
    for (uint8_t v : g.levels) sum += v;
    return sum;
  };
  EXPECT_GT(ink(*bold->glyph(U'漢')), ink(*regular->glyph(U'漢')));
  // Synthetic bold widens the advance by exactly one pixel, so bold text is longer than regular
  // text.
  EXPECT_EQ(bold->advance(U'漢'), regular->advance(U'漢') + 1);

  // The face has no italic: the outline is slanted, so an upright stroke gets wider but the
  // advance stays.
  FontRequest request{"", 24, 400, true, plat::kShiftJisCharset};
  auto italic = Font::open_file(kIpaGothic, request);
  ASSERT_TRUE(italic);
  EXPECT_GT(italic->glyph(U'I')->black_box_x, regular->glyph(U'I')->black_box_x + 2);
  EXPECT_EQ(italic->advance(U'I'), regular->advance(U'I'));
}

TEST(FontChoice, WindowsFacesUseTheirStandIns) {
  // The face as a program asks for it, and the family that has to be opened in its place.
  struct Case {
    const char* face;
    const char* family;
  };
  const Case cases[] = {
      {"MS Gothic", "IPAGothic"},          {"ＭＳ ゴシック", "IPAGothic"},
      {"ms gothic", "IPAGothic"},          {"MS PGothic", "IPAPGothic"},
      {"ＭＳ Ｐゴシック", "IPAPGothic"},   {"MS UI Gothic", "IPAPGothic"},
      {"メイリオ", "IPAPGothic"},          {"Meiryo", "IPAPGothic"},
      {"MS Mincho", "IPAGothic"},          {"Arial", "DejaVu Sans"},
      {"Courier New", "DejaVu Sans Mono"}, {"IPAPGothic", "IPAPGothic"},
      {"DejaVu Serif", "DejaVu Serif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    std::string error;
    auto font = Font::open({c.face, 20, 400, false, plat::kShiftJisCharset}, &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->family(), c.family);
  }
  EXPECT_EQ(plat::substitute_families("ＭＳ Ｐゴシック"), (std::vector<std::string>{"IPAPGothic"}));
  EXPECT_TRUE(plat::substitute_families("IPAGothic").empty());
}

TEST(FontChoice, UnknownFaceFallsBackToOneThatCoversTheLanguage) {
  std::string error;
  auto font = Font::open({"No Such Face 123", -20, 400, false, plat::kShiftJisCharset}, &error);
  ASSERT_TRUE(font) << error;
  // The Japanese charset makes a Japanese face the face itself, not only a per-character
  // stand-in; without it the default Latin face is chosen.
  EXPECT_EQ(font->family().rfind("IPA", 0), 0u) << font->family();
  EXPECT_FALSE(font->glyph(U'あ')->blank());
  // The requested -20 still sets the em after the fallback to another face.
  EXPECT_EQ(font->metrics().em, 20);
  auto latin = Font::open({"No Such Face 123", -20, 400, false, plat::kAnsiCharset}, &error);
  ASSERT_TRUE(latin) << error;
  EXPECT_EQ(latin->family(), "DejaVu Sans");
}

TEST(FontChoice, MissingCharactersComeFromAnotherFace) {
  // DejaVu Sans has no kana; the glyph comes from an installed Japanese face at the same em.
  auto latin = pinned(kDejaVuSans, -24);
  ASSERT_TRUE(latin);
  auto kana = latin->glyph(U'あ');
  EXPECT_FALSE(kana->blank());
  EXPECT_EQ(kana->advance, 24);
  // Each character is measured with the face that draws it: 24 for the borrowed kana, plus
  // DejaVu's own advance for the "a".
  EXPECT_EQ(latin->extent(u"あa").cx, 24 + latin->advance(U'a'));
}

TEST(FontList, HoldsTheInstalledFamiliesOnce) {
  std::vector<std::string> names = plat::list_font_families();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Finds equal neighbours, which catches every duplicate because the list has just been checked
  // to be sorted.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  for (const char* want : {"IPAGothic", "IPAPGothic", "DejaVu Sans"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
}

TEST(FontDraw, BlendsCoverageTimesAlphaInTheColour) {
  auto font = pinned(kIpaGothic, 20);
  ASSERT_TRUE(font);
  std::vector<uint32_t> px(64 * 24, 0);
  // The last 64 is the row length in pixels, which is how the tests below index px.
  plat::Canvas canvas{px.data(), 64, 24, 64};
  // The top byte of the colour is its alpha. The canvas starts fully transparent, so a pixel's
  // alpha becomes coverage times 0x80, while its colour stays 0xFF8000 and is not darkened by the
  // alpha.
  int width = plat::draw_line(*font, u"Aあ", 2, 1, 0x80FF8000, canvas);
  EXPECT_EQ(width, font->extent(u"Aあ").cx);
  int covered = 0;
  for (uint32_t v : px) {
    if (v == 0) continue;
    ++covered;
    EXPECT_EQ(v & 0xFFFFFF, 0xFF8000u);
    EXPECT_LE(v >> 24, 0x80u);
  }
  // Keeps the loop above from passing on an empty canvas.
  EXPECT_GT(covered, 20);
  // Nothing left of the start or above the cell.
  for (int y = 0; y < 24; ++y) EXPECT_EQ(px[size_t(y) * 64], 0u);
  // Drawing starts at x 2 and y 1, so column 0 and row 0 must stay untouched.
  for (int x = 0; x < 64; ++x) EXPECT_EQ(px[size_t(x)], 0u);

  // Opaque text over an opaque background gives opaque pixels; text off the canvas is cut.
  std::fill(px.begin(), px.end(), 0xFF000000u);
  // The first call starts beyond the left and top edges. The second runs past the right and bottom
  // ones: a 20-row cell starting at row 15 ends at 35 on a canvas of 24 rows.
  plat::draw_line(*font, u"漢字", -10, -8, 0xFFFFFFFF, canvas, GlyphMode::kMono);
  plat::draw_line(*font, u"漢字", 50, 15, 0xFFFFFFFF, canvas);
  bool white = false;
  for (uint32_t v : px) {
    EXPECT_EQ(v >> 24, 0xFFu);
    white |= v == 0xFFFFFFFF;
  }
  // At least one fully covered pixel survived the cutting.
  EXPECT_TRUE(white);
}

TEST(FontThreads, TwoThreadsRasteriseAtOnce) {
  auto shared = pinned(kIpaGothic, 22);
  auto other = pinned(kDejaVuSans, 22);
  ASSERT_TRUE(shared && other);
  std::u32string text = U"あいうえおかきくけこ漢字変換ABCxyz0123";
  // Round 0 stores the ink of each character, and the 19 later rounds compare with it. text.find
  // gives the index of the stored value, which works because no character occurs twice in text.
  auto work = [&](Font* a, Font* b, std::vector<int>* inks) {
    for (int round = 0; round < 20; ++round) {
      for (char32_t c : text) {
        int sum = 0;
        for (uint8_t v : a->glyph(c)->levels) sum += v;
        for (uint8_t v : b->glyph(c, GlyphMode::kMono)->levels) sum += v;
        // Each thread fills a vector of its own, so the fonts are the shared objects here and the
        // results need no lock.
        if (round == 0) {
          inks->push_back(sum);
        } else if ((*inks)[text.find(c)] != sum) {
          inks->push_back(-1);  // a different result for the same glyph
        }
      }
    }
  };
  std::vector<int> ink1, ink2;
  std::thread t1(work, shared.get(), other.get(), &ink1);
  // The fonts are swapped between the threads, so both threads use both fonts at once, each font
  // in smooth mode on one thread and in two-level mode on the other.
  std::thread t2(work, other.get(), shared.get(), &ink2);
  t1.join();
  t2.join();
  // A mismatch would append a -1, so a size equal to the text's also says that none was found.
  EXPECT_EQ(ink1.size(), text.size());
  EXPECT_EQ(ink2.size(), text.size());
  EXPECT_EQ(std::count(ink1.begin(), ink1.end(), -1), 0);
  EXPECT_EQ(std::count(ink2.begin(), ink2.end(), -1), 0);
}

}  // namespace
