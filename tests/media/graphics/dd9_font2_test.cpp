// CDD9Font2: glyph textures (size, pool, texel words, placement), the cache and its edge cases,
// drawing with outline copies and fixed cells, narrow text, state and re-creation.
#include "media/graphics/dd9_font2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/font/font.h"
#include "tests/media/graphics/texture_test_util.h"

namespace {

using namespace plat::gpu;
using namespace texturetest;

// Runs the glyph-cached font on a test device and checks it from several sides: member values,
// locked glyph textures, the render target and recorded quads. Font() makes the device and the
// font and leaves the font in font_, and Source() then hands out the face it opened, from which
// most expected widths are computed. GetGlyph fills m_glyphs, and DrawTextW takes its textures and
// advances from there. Failures are injected at texture creation, or a device with fewer formats
// is made, to reach the fallback paths.
const char kFace[] = "IPAGothic";
const char kPinnedFile[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// Owns the font under test in font_, while the device it draws on is the base fixture's d3d_.
class Font2Test : public TextureTest {
 protected:
  // Another call builds another device and font and destroys the font made before, so a reference
  // from an earlier call must not be used afterwards.
  CDD9Font2& Font(int height = 28, bool antialias = true, uint32_t textureCaps = 0,
                  std::vector<Format> formats = {}) {
    CD3D9& d = Make(Profile(4096, 4096, textureCaps, formats), 320, 96);
    font_ = std::make_unique<CDD9Font2>();
    EXPECT_TRUE(font_->Create(&d, kFace, height, antialias));
    // This helper returns a reference, so the ASSERT macros, which return void, cannot be used;
    // the failure is recorded and the if guards the dereference.
    const plat::Font* f = font_->m_gdiFont.GetFont();
    EXPECT_NE(f, nullptr);
    if (f) {
      // With an error_code canonical() does not throw: a missing file gives an empty path and so a
      // plain mismatch. Links are resolved before the comparison.
      std::error_code ec;
      EXPECT_EQ(std::filesystem::canonical(f->file(), ec).string(), kPinnedFile);
    }
    return *font_;
  }
  const plat::Font& Source() { return *font_->m_gdiFont.GetFont(); }
  // Copies level 0 of the first tile into tightly packed 16-bit words. *pitch is then the texture
  // width in texels, which may exceed the glyph's width. If the lock fails the vector is empty and
  // *pitch is left as it was.
  static std::vector<uint16_t> Texels(const GlyphEntry& g, int* pitch) {
    Texture* t = g.texture->tiles[0].colourTexture;
    SurfaceDesc desc;
    t->get_level_desc(0, &desc);
    LockedRect lr;
    std::vector<uint16_t> out;
    if (failed(t->lock_rect(0, &lr, nullptr, kLockReadOnly))) return out;
    out.resize(size_t(desc.width) * desc.height);
    // Locked rows are lr.pitch bytes apart, which may be more than width * 2, so the rows are
    // copied singly. A texture 32 texels wide gives 64 bytes from each.
    for (uint32_t y = 0; y < desc.height; ++y)
      std::memcpy(&out[y * desc.width], static_cast<uint8_t*>(lr.bits) + y * lr.pitch,
                  desc.width * 2);
    t->unlock_rect(0);
    *pitch = int(desc.width);
    return out;
  }
  std::unique_ptr<CDD9Font2> font_;
};

TEST(GlyphTexelTest, WordsByCoverage) {
  // Coverage runs from 0 to 16 but alpha has four bits, so 15 and 16 both give 0xF. Antialiased,
  // coverage 7 becomes 0x7FFF: alpha 7 over white. Plain text has a threshold, where 7 gives 0 and
  // 8 gives 0xFFFF.
  struct Case {
    int v;
    uint16_t antialiased, plain;
  } cases[] = {{0, 0, 0},           {1, 0x1FFF, 0},       {7, 0x7FFF, 0},
               {8, 0x8FFF, 0xFFFF}, {15, 0xFFFF, 0xFFFF}, {16, 0xFFFF, 0xFFFF}};
  for (Case c : cases) {
    EXPECT_EQ(GlyphTexel(c.v, true), c.antialiased) << c.v;
    EXPECT_EQ(GlyphTexel(c.v, false), c.plain) << c.v;
  }
}

TEST_F(Font2Test, CreateSetsSizesAndTheDefaultState) {
  CDD9Font2& font = Font(28, false);
  // This class draws from m_gdiFont, so the device-font pointer of the base stays null after a
  // successful Create.
  EXPECT_EQ(font.m_font, nullptr);
  EXPECT_EQ(font.m_height, 28);
  EXPECT_EQ(font.m_createdHeight, 28);
  EXPECT_EQ(font.m_cellWidth, 28);
  // Half the height, 28 / 2 = 14, while the cell width is the full 28.
  EXPECT_EQ(font.m_charWidth, 14);
  EXPECT_EQ(font.m_antialias, 0);
  EXPECT_EQ(font.m_device, d3d_.get());
  EXPECT_STREQ(font.m_faceName, kFace);
  EXPECT_EQ(font.m_glyphs.bucket_count() >= 8, true);
  EXPECT_EQ(font.m_glyphs.max_load_factor(), 1.0f);
  CDD9Font2 bad;
  // A height of 0 and a null face name are both refused, here on a device that has just served a
  // valid Create.
  EXPECT_FALSE(bad.Create(d3d_.get(), kFace, 0, 1));
  EXPECT_FALSE(bad.Create(d3d_.get(), nullptr, 20, 1));
}

TEST_F(Font2Test, GlyphTextureIsTheCharacterCellInAManagedPool) {
  CDD9Font2& font = Font();
  // With the device option at 0, the managed pool seen in the descriptor below must be the font's
  // own choice.
  ASSERT_EQ(d3d_->m_managedPool, 0);
  GlyphEntry* g = font.GetGlyph(u'あ');
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->texture, nullptr);
  // The advance moves the pen and the width sizes the texture; they come from two different
  // measurements of the face and need not be equal.
  EXPECT_EQ(g->advance, Source().advance(U'あ'));
  EXPECT_EQ(g->width, Source().char_extent(u'あ').cx);
  EXPECT_EQ(g->height, 28);
  SurfaceDesc desc;
  g->texture->tiles[0].colourTexture->get_level_desc(0, &desc);
  EXPECT_EQ(desc.format, kFormatA4R4G4B4);
  EXPECT_EQ(desc.pool, kPoolManaged);
  EXPECT_EQ(int(desc.width), g->width);
  EXPECT_EQ(int(desc.height), 28);
  // The device's own option is not touched.
  EXPECT_EQ(d3d_->m_managedPool, 0);
  // Cached: the same entry again.
  EXPECT_EQ(font.GetGlyph(u'あ'), g);
  // One entry after two lookups shows that the second lookup inserted nothing.
  EXPECT_EQ(font.m_glyphs.size(), 1u);
}

TEST_F(Font2Test, PowerOfTwoDevicesGetPaddedGlyphTextures) {
  CDD9Font2& font = Font(28, true, kTextureCapsPow2);
  GlyphEntry* g = font.GetGlyph(u'漢');
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->texture, nullptr);
  SurfaceDesc desc;
  g->texture->tiles[0].colourTexture->get_level_desc(0, &desc);
  // The 28-pixel height is rounded up to the next power of two, 32. vMax = 28 / 32 = 0.875 then
  // keeps the padding rows out of the drawn quad.
  EXPECT_EQ(desc.width, 32u);
  EXPECT_EQ(desc.height, 32u);
  EXPECT_FLOAT_EQ(g->texture->tiles[0].vMax, 28.0f / 32.0f);
  ClearTarget(0xFF000000);
  // The pen moves by the glyph's advance, not by the padded texture width of 32.
  EXPECT_EQ(font.DrawTextW(u"漢", -1, 0, 0), g->advance);
}

// Placement is checked against our own line renderer: a glyph's texels carry the coverage the
// renderer puts at the same place of the character cell (origin and ascent).
TEST_F(Font2Test, TexelsHoldTheCoverageAtTheGlyphsPlace) {
  for (bool antialias : {true, false}) {
    CDD9Font2& font = Font(28, antialias);
    for (char16_t code : {u'あ', u'g', u'W', u'漢', u'ー'}) {
      GlyphEntry* g = font.GetGlyph(code);
      ASSERT_NE(g, nullptr);
      int pitch = 0;
      const std::vector<uint16_t> texels = Texels(*g, &pitch);
      ASSERT_FALSE(texels.empty());
      // The reference has the size of the glyph cell without padding, so its rows are g->width
      // apart, whereas the texel rows are pitch apart.
      std::vector<uint32_t> ref(size_t(g->width) * g->height, 0);
      const char16_t s[2] = {code, 0};
      // The colour is opaque black, so the alpha byte written to ref carries the coverage and the
      // colour bytes can be ignored.
      plat::draw_line(Source(), s, 0, 0, 0xFF000000u,
                      plat::Canvas{ref.data(), g->width, g->height, g->width});
      int seen7 = 0, seen8 = 0;
      for (int y = 0; y < g->height; ++y)
        for (int x = 0; x < g->width; ++x) {
          // draw_line's alpha is (v x 255 + 8) / 16 for coverage v.
          const uint32_t a = ref[size_t(y) * g->width + x] >> 24;
          // Inverts draw_line's formula by trying the coverages in turn: 7 gives (1785 + 8) / 16 =
          // 112 and 8 gives (2040 + 8) / 16 = 128.
          int v = 0;
          while (v < 16 && (uint32_t(v) * 255 + 8) / 16 != a) ++v;
          // The search stops at 16 even without a match, so this rejects an alpha that no coverage
          // produces. 16 itself gives 4088 / 16 = 255.
          ASSERT_EQ((uint32_t(v) * 255 + 8) / 16, a);
          EXPECT_EQ(texels[size_t(y) * pitch + x], GlyphTexel(v, antialias))
              << char(code & 0x7F) << " " << x << "," << y << " v=" << v;
          // 7 and 8 lie on either side of the cut for plain text. A glyph without them would pass
          // with a slightly wrong threshold.
          seen7 += v == 7;
          seen8 += v == 8;
        }
      if (code == u'あ') {
        // Pixels of both coverages exist in this glyph: the threshold is really exercised.
        EXPECT_GT(seen7, 0);
        EXPECT_GT(seen8, 0);
      }
    }
  }
}

TEST_F(Font2Test, BlankAndZeroSizeCharacters) {
  CDD9Font2& font = Font();
  // A blank glyph (the space) is a transparent cell with the space's advance.
  GlyphEntry* space = font.GetGlyph(u' ');
  // Unlike the zero-width character further down, the space has an extent and therefore owns a
  // texture.
  ASSERT_NE(space, nullptr);
  ASSERT_NE(space->texture, nullptr);
  EXPECT_EQ(space->advance, Source().advance(U' '));
  int pitch = 0;
  for (uint16_t t : Texels(*space, &pitch)) ASSERT_EQ(t, 0);

  // A character without extent gets no texture; it is remembered and costs nothing later.
  GlyphEntry* zw = font.GetGlyph(u'\u200B');
  ASSERT_NE(zw, nullptr);
  EXPECT_EQ(zw->width, 0);
  EXPECT_EQ(zw->texture, nullptr);
  // From here texture creation fails, so getting the same entry back shows that the lookup is
  // answered from the cache.
  inject_failure(FailPoint::kCreateTexture, kInvalidCall, 100);
  EXPECT_EQ(font.GetGlyph(u'\u200B'), zw);
  EXPECT_EQ(font.DrawTextW(u"\u200B\u200B", -1, 0, 0), 0);
  // Injected failures outlive the calls above; those left over would hit textures made later.
  clear_injected_failures();
  // The space and the zero-width character are both kept, the latter without a texture.
  EXPECT_EQ(font.m_glyphs.size(), 2u);
}

TEST_F(Font2Test, AdvancesPlainAndMonospaced) {
  CDD9Font2& font = Font();
  const int a = Source().advance(U'A'), kana = Source().advance(U'あ');
  // In fixed cells a code up to 0x7F takes half the cell and one from 0x80 on takes all of it: 14
  // + 14 + 28 + 28 = 84 for the mixed string. A character without extent stays at 0 even then.
  struct Case {
    const char16_t* text;
    bool mono;
    int width;
  } cases[] = {
      {u"A", false, a},     {u"あ", false, kana}, {u"Aあ", false, a + kana},
      {u"A", true, 14},     {u"あ", true, 28},    {u"A\x7F\x80あ", true, 14 + 14 + 28 + 28},
      {u"\u200B", true, 0},
  };
  for (const Case& c : cases) {
    font.SetMonospace(c.mono, 28);
    EXPECT_EQ(font.DrawTextW(c.text, -1, 0, 0), c.width) << c.mono;
  }
  // A character whose texture cannot be made draws nothing and does not advance.
  font.SetMonospace(true, 28);
  // One failure is enough: 字 is new and needs a texture, while あ was cached by the cases above.
  // The 28 returned is あ alone.
  inject_failure(FailPoint::kCreateTexture, kOutOfVideoMemory, 1);
  EXPECT_EQ(font.DrawTextW(u"字あ", -1, 0, 0), 28);
  // A failed glyph leaves no entry, in contrast to a character without extent, and that is what
  // lets the next draw try again.
  EXPECT_EQ(font.m_glyphs.count(u'字'), 0u);
  EXPECT_EQ(font.DrawTextW(u"字", -1, 0, 0), 28);  // made at the next draw
}

TEST_F(Font2Test, CountsAndTerminators) {
  CDD9Font2& font = Font();
  const int kana = Source().advance(U'あ');
  EXPECT_EQ(font.DrawTextW(u"あいう", -1, 0, 0), 3 * kana);
  // A count of -1 reads up to the terminator and a positive count limits the characters. 0 and
  // other negative values, such as -7, draw nothing.
  EXPECT_EQ(font.DrawTextW(u"あいう", 2, 0, 0), 2 * kana);
  EXPECT_EQ(font.DrawTextW(u"あいう", 0, 0, 0), 0);
  EXPECT_EQ(font.DrawTextW(u"あいう", -7, 0, 0), 0);
  EXPECT_EQ(font.DrawTextW(u"あ\0う", 3, 0, 0), kana);  // stops at the terminator
  EXPECT_EQ(font.DrawTextW(nullptr, -1, 0, 0), 0);
}

TEST_F(Font2Test, NarrowTextOfAnyLength) {
  CDD9Font2& font = Font();
  const int kana = Source().advance(U'あ');
  std::string text;
  // Two bytes make one character here, so the byte length is twice the number of advances
  // expected.
  for (int i = 0; i < 1500; ++i) text += "\x82\xa0";  // あ, 3000 bytes
  EXPECT_EQ(font.DrawTextA(text.c_str(), -1, 0, 0), 1500 * kana);
  // The count for narrow text is in bytes: 4 bytes are two characters.
  EXPECT_EQ(font.DrawTextA(text.c_str(), 4, 0, 0), 2 * kana);
  EXPECT_EQ(font.DrawTextA("A\x82\xa0", -1, 0, 0), Source().advance(U'A') + kana);
  EXPECT_EQ(font.DrawTextA("", -1, 0, 0), 0);
}

// Below full opacity every copy is its own blended draw, so overlapping copies build up as they
// would on the target; outline and text fade together.
TEST_F(Font2Test, FadedOutlineCopiesAreDrawnOneByOneInOrder) {
  CDD9Font2& font = Font();
  // Colours are passed with red in the low byte and reach the vertices with red on top: 0x00332211
  // becomes 0x112233.
  font.SetColor(0x00332211);
  font.SetEdgeColor(0x00665544);
  RecordingDrawCalls rec;
  // Levels 1, 2 and 3 give 4, 8 and 12 copies, and a higher level such as 9 counts as 3. Alpha 254
  // is the highest value that still takes the copy-by-copy path, and alpha 0 still issues its
  // quads.
  struct Case {
    int level, alpha, copies;
  } cases[] = {{0, 128, 0}, {1, 254, 4}, {2, 128, 8}, {3, 0, 12}, {9, 200, 12}};
  const int adv = Source().advance(U'字');
  for (Case c : cases) {
    font.SetEdge(true, c.level);
    font.SetAlpha(c.alpha);
    rec.Clear();
    ASSERT_EQ(font.DrawTextW(u"字字", -1, 10, 20), 2 * adv);
    // Copies are made per glyph: level 2 gives 2 * (8 + 1) = 18 quads for two characters.
    ASSERT_EQ(int(rec.quads.size()), 2 * (c.copies + 1)) << c.level;
    for (int glyph = 0; glyph < 2; ++glyph) {
      // The first glyph's copies and text come before anything of the second glyph, so glyph 1 at
      // level 2 starts at quad 9.
      const int base = glyph * (c.copies + 1);
      const float x = float(10 + glyph * adv);
      for (int i = 0; i < c.copies; ++i) {
        const TextureVertex& v = rec.quads[base + i].v(0);
        // Direct3D 9 puts pixel centres on whole coordinates, so vertices are shifted by half a
        // pixel; adding 0.5 gives back the pixel position.
        EXPECT_EQ(v.x + 0.5f, x + float(kEdgeOffsets[i].dx)) << i;
        EXPECT_EQ(v.y + 0.5f, float(20 + kEdgeOffsets[i].dy)) << i;
        EXPECT_EQ(v.diffuse, uint32_t(c.alpha) << 24 | 0x445566u);
      }
      const TextureVertex& t = rec.quads[base + c.copies].v(0);
      EXPECT_EQ(t.x + 0.5f, x);
      EXPECT_EQ(t.y + 0.5f, 20.0f);
      EXPECT_EQ(t.diffuse, uint32_t(c.alpha) << 24 | 0x112233u);
      EXPECT_EQ(rec.quads[base + c.copies].v(3).y + 0.5f, 48.0f);  // a cell of the font's height
    }
  }
  // The switch wins over the level: with level 2 still given, a glyph is a single quad.
  font.SetEdge(false, 2);
  font.SetAlpha(255);
  rec.Clear();
  font.DrawTextW(u"字", -1, 0, 0);
  EXPECT_EQ(rec.quads.size(), 1u);
}

// At full opacity a glyph and its copies are one composed quad; the picture is the one the copies
// drawn one by one in their order give.
TEST_F(Font2Test, OpaqueOutlineIsOneQuadThatLooksLikeItsCopies) {
  CDD9Font2& font = Font();
  const std::u16string text = u"あ漢g ";
  for (int level : {1, 2, 3}) {
    font.SetColor(0x0030C0FF);
    font.SetEdgeColor(0x00402010);
    font.SetEdge(true, level);
    ClearTarget(0xFF5080A0);
    RecordingDrawCalls rec;
    const int width = font.DrawTextW(text.c_str(), -1, 40, 30);
    EXPECT_EQ(rec.quads.size(), 3u) << level;  // the space shows nothing
    rec.Clear();
    // Target() must be read before the next clear, since both pictures are drawn on the same
    // target.
    const std::vector<uint32_t> composed = Target();

    // The same text drawn the long way, copy by copy from the glyph textures.
    ClearTarget(0xFF5080A0);
    // Repeats the font's pen movement by hand; x starts where DrawTextW started.
    int x = 40;
    for (char16_t code : text) {
      GlyphEntry* g = font.GetGlyph(code);
      ASSERT_NE(g, nullptr);
      CDD9Texture& t = *g->texture;
      t.alpha = 255;
      t.SetTintAmount(255);
      const plat::Rect src{0, 0, g->width, 28};
      // Red, green and blue are separate arguments here, so the edge colour 0x00402010 is passed
      // as 0x10, 0x20, 0x40.
      t.SetTintColor(0x10, 0x20, 0x40);
      // The copies go down first and the text last, so the text covers the outline where they
      // overlap.
      for (int k = 0; k < EdgeCopyCount(level); ++k) {
        const plat::Rect d{x + kEdgeOffsets[k].dx, 30 + kEdgeOffsets[k].dy,
                           x + g->width + kEdgeOffsets[k].dx, 58 + kEdgeOffsets[k].dy};
        t.Draw(&d, &src, true);
      }
      t.SetTintColor(0xFF, 0xC0, 0x30);
      const plat::Rect d{x, 30, x + g->width, 58};
      t.Draw(&d, &src, true);
      // The pen moves by the advance although the quad was g->width wide, so neighbouring cells
      // may overlap or leave a gap.
      x += g->advance;
    }
    EXPECT_EQ(x - 40, width);
    const std::vector<uint32_t> copies = Target();
    ASSERT_EQ(composed.size(), copies.size());
    int worst = 0, changed = 0;
    for (size_t i = 0; i < copies.size(); ++i) {
      // Shifts 0, 8 and 16 compare the three colour channels; the alpha byte is left out.
      for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst,
                         std::abs(int(composed[i] >> shift & 255) - int(copies[i] >> shift & 255)));
      changed += (copies[i] & 0xFFFFFF) != 0x5080A0;
    }
    // Composing into one texture rounds at other points than several blends on the target do,
    // hence the small tolerance per channel.
    EXPECT_LE(worst, 2) << level;
    // Guards against two blank pictures, which would also agree.
    EXPECT_GT(changed, 300) << level;
  }
  // The composition follows the colours; a glyph keeps one, for the style it was last drawn in.
  GlyphEntry* g = font.GetGlyph(u'あ');
  // The colours and level 3 from the last pass are still set, so drawing again must keep this very
  // texture instead of composing a new one.
  const CDD9Texture* before = g->outlined.texture.get();
  font.DrawTextW(u"あ", -1, 0, 0);
  EXPECT_EQ(g->outlined.texture.get(), before);
  EXPECT_EQ(g->outlined.colour, 0xFFC030u);
  font.SetColor(0x00000000);
  font.DrawTextW(u"あ", -1, 0, 0);
  // One composed picture is held per glyph, so black text replaces the one stored for 0xFFC030.
  EXPECT_EQ(g->outlined.colour, 0u);
}

TEST_F(Font2Test, OutlineWithoutRoomForTheComposedPictureIsDrawnCopyByCopy) {
  // The listed formats still allow the 4-bit glyph textures but offer no 32-bit format with alpha
  // for the composed picture.
  CDD9Font2& font = Font(28, true, 0, {kFormatX8R8G8B8, kFormatA4R4G4B4, kFormatA8});
  font.SetEdge(true, 2);
  RecordingDrawCalls rec;
  const int adv = Source().advance(U'字');
  // The first round meets the failure and the second runs with it already noted. Both must give 2
  // * (8 + 1) = 18 quads.
  for (int round = 0; round < 2; ++round) {
    rec.Clear();
    EXPECT_EQ(font.DrawTextW(u"字字", -1, 0, 0), 2 * adv);
    EXPECT_EQ(rec.quads.size(), 18u);
  }
  EXPECT_TRUE(font.m_composeFailed);
  EXPECT_EQ(font.GetGlyph(u'字')->outlined.texture, nullptr);
}

TEST_F(Font2Test, TextWithoutOutlineTakesTheTextColour) {
  CDD9Font2& font = Font();
  font.SetColor(0x000000FF);  // red
  ClearTarget(0xFF000000);
  ASSERT_GT(font.DrawTextW(u"■", -1, 0, 0), 0);
  int red = 0;
  // Green and blue must be 0 at the soft edges too, where a wrong tint would show first.
  for (uint32_t p : Target()) {
    EXPECT_EQ(p & 0xFFFF, 0u);
    // Counts fully covered pixels; the solid square has plenty, so a faint or empty drawing fails.
    red += (p >> 16 & 255) == 255;
  }
  EXPECT_GT(red, 100);
}

TEST_F(Font2Test, StateReleaseResetAndRecreate) {
  CDD9Font2 never;
  // A font that was not created has nothing to restore and reports success, where CDD9Font reports
  // failure in the same situation.
  EXPECT_TRUE(never.Recreate(nullptr));
  EXPECT_TRUE(never.OnResetDevice());

  CDD9Font2& font = Font();
  font.SaveState();
  // Written directly to the member, to show that the antialias flag is saved and restored along
  // with the alpha.
  font.m_antialias = 0;
  font.SetAlpha(3);
  font.RestoreState();
  EXPECT_EQ(font.m_antialias, 1);
  EXPECT_EQ(font.m_alpha, 255);

  const int width = font.DrawTextW(u"画面", -1, 0, 0);
  EXPECT_EQ(font.m_glyphs.size(), 2u);
  // Loss leaves the cache alone and the reset empties it; glyphs are then made again as text is
  // drawn, with the same widths.
  font.OnLostDevice();
  EXPECT_EQ(font.m_glyphs.size(), 2u);
  EXPECT_TRUE(font.OnResetDevice());
  EXPECT_TRUE(font.m_glyphs.empty());
  EXPECT_EQ(font.DrawTextW(u"画面", -1, 0, 0), width);

  font.Release();
  EXPECT_EQ(font.m_device, nullptr);
  EXPECT_EQ(font.m_gdiFont.GetFont(), nullptr);
  EXPECT_TRUE(font.m_glyphs.empty());
  EXPECT_EQ(font.m_height, 0);
  EXPECT_EQ(font.DrawTextW(u"画面", -1, 0, 0), 0);
  EXPECT_EQ(font.GetCharWidth(u'画'), 0);
  // This is the fixture's method, which replaces the device. The font has been released before it,
  // so it holds nothing of the old device, and is then made again on the new one.
  Recreate();
  ASSERT_TRUE(font.Recreate(d3d_.get()));
  EXPECT_EQ(font.m_height, 28);
  EXPECT_EQ(font.DrawTextW(u"画面", -1, 0, 0), width);
  EXPECT_EQ(font.GetCharWidth(u'画'), Source().char_extent(u'画').cx);
}

TEST_F(Font2Test, CodePointsAboveTheBasicPlaneAreMeasuredWhole) {
  CDD9Font2& font = Font();
  // U+20041 (a wide ideograph, or the wide missing-character box) would read as the narrow
  // 'A' cut to 16 bits.
  const int32_t whole = Source().advance(U'\U00020041');
  // The test can tell a cut code from a whole one only if the two advances differ, so that is
  // established first.
  ASSERT_NE(whole, Source().advance(U'A'));
  EXPECT_EQ(font.GetCharWidth(0x20041), whole);
  EXPECT_EQ(font.GetCharWidth(u'A'), Source().char_extent(u'A').cx);
  EXPECT_EQ(font.GetCharWidth(-1), 0);
}

TEST_F(Font2Test, CreateIndirectKeepsWhatDrawingAndRecreationNeed) {
  // Called for the device it makes; the font it leaves in font_ takes no part in this test.
  Font();
  KMLogFont lf;
  std::memset(&lf, 0, sizeof lf);
  lf.height = 24;
  lf.width = 11;
  lf.weight = 400;
  lf.charSet = 128;
  std::strcpy(lf.faceName, kFace);
  CDD9Font2 font;
  EXPECT_FALSE(font.CreateIndirect(d3d_.get(), nullptr));
  ASSERT_TRUE(font.CreateIndirect(d3d_.get(), &lf));
  EXPECT_EQ(font.m_height, 24);
  // The creation height is recorded on this path as well, which is what the Recreate below depends
  // on. CDD9Font leaves it at 0 here.
  EXPECT_EQ(font.m_createdHeight, 24);
  EXPECT_EQ(font.m_cellWidth, 24);
  // The width comes from the description, 11, and not from half the height, which would be 12.
  EXPECT_EQ(font.m_charWidth, 11);
  EXPECT_EQ(font.m_antialias, 1);
  EXPECT_GT(font.DrawTextW(u"あ", -1, 0, 0), 0);
  font.Release();
  // Release and Recreate run on the same device here, so the face name and height must have
  // survived inside the font.
  ASSERT_TRUE(font.Recreate(d3d_.get()));
  EXPECT_STREQ(font.m_faceName, kFace);
  EXPECT_GT(font.DrawTextW(u"あ", -1, 0, 0), 0);
}

}  // namespace
