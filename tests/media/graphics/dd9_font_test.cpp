// The device-font line (measure, draw, loss and reset) and CDD9Font over it: the space shortcut,
// outline copies in their order and colours, setters, widths, saved state, re-creation, and the
// holder's choice of class.
#include "media/graphics/dd9_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "media/graphics/d3dx_font.h"
#include "media/graphics/dd9_font2.h"
#include "platform/font/font.h"
#include "tests/media/graphics/texture_test_util.h"

namespace {

using namespace plat::gpu;
using namespace texturetest;

// Tests two layers on one device: CD3DXFont, which renders a line of text into one texture and
// draws it as a quad, and CDD9Font, which adds outline, colour, alpha and saved state and is
// reached through FontHolder. Device() comes first in tests that draw, and calling it again makes
// a new device, after which d3d_ is used instead of the earlier reference. Results are read from
// members, from the target's pixels and from recorded quads. Tests of setters and saved state need
// no device.
const char kFace[] = "IPAGothic";
const char kPinnedFile[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// The font every expectation below was worked out with.
void ExpectPinned(const plat::Font* font) {
  // ASSERT_NE leaves only this helper, which is enough to avoid the null dereference below; the
  // calling test goes on.
  ASSERT_NE(font, nullptr);
  std::error_code ec;
  EXPECT_EQ(std::filesystem::canonical(font->file(), ec).string(), kPinnedFile);
}

// Describes the pinned face at the given height; strcpy relies on the short name fitting into
// faceName.
D3DXFontDesc Desc(int height, uint8_t quality = 4) {
  D3DXFontDesc d;
  d.height = height;
  d.quality = quality;
  std::strcpy(d.faceName, kFace);
  return d;
}

// Adds the device sizes and pixel counting shared by the tests; each test creates its own font or
// holder.
class FontTest : public TextureTest {
 protected:
  CD3D9& Device(std::vector<Format> formats = {}) {
    return Make(Profile(4096, 4096, 0, formats), 320, 96);
  }
  // Pixels of the target that differ from the clear colour.
  int Changed(uint32_t clear) {
    // The alpha byte is masked off on both sides, so a pixel that differs in alpha alone does not
    // count as changed.
    int n = 0;
    for (uint32_t p : Target())
      if ((p & 0xFFFFFF) != (clear & 0xFFFFFF)) ++n;
    return n;
  }
  // Undoes the half-pixel shift of Direct3D 9 vertices, so the result can be compared with whole
  // pixel positions.
  static std::vector<float> TopLeft(const RecordedQuad& q) {
    return {q.v(0).x + 0.5f, q.v(0).y + 0.5f};
  }
};

TEST_F(FontTest, LineFontMeasuresWithCalcRectAndDrawsNothing) {
  CD3D9& d = Device();
  CD3DXFont font;
  ASSERT_TRUE(font.Create(&d, Desc(28)));
  ExpectPinned(font.GetFont());
  ClearTarget(0xFF000000);
  const int adv = font.GetFont()->advance(U'あ');
  // Deliberately one pixel wide: measuring must widen it to the text and leave left and top where
  // they are.
  plat::Rect r{10, 20, 11, 48};
  // The return value is the line height, 28, not the width; the width comes back through r.right.
  EXPECT_EQ(font.DrawTextW(u"あいう", -1, &r, kDrawTextCalcRect | kDrawTextSingleLine, ~0u), 28);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 10 + 3 * adv);
  EXPECT_EQ(r.bottom, 48);
  EXPECT_EQ(Changed(0xFF000000), 0);
  // A count takes that many units; nothing at all measures 0.
  r = {0, 0, 1, 28};
  EXPECT_EQ(font.DrawTextW(u"あいう", 2, &r, kDrawTextCalcRect, ~0u), 28);
  EXPECT_EQ(r.right, 2 * adv);
  EXPECT_EQ(font.DrawTextW(u"", -1, &r, kDrawTextCalcRect, ~0u), 0);
  // CP932 text measures as its UTF-16 form.
  r = {0, 0, 1, 28};
  // Four bytes are two characters, so the width equals that of the two-character count above.
  EXPECT_EQ(font.DrawTextA("\x82\xa0\x82\xa2", -1, &r, kDrawTextCalcRect, ~0u), 28);
  EXPECT_EQ(r.right, 2 * adv);
}

TEST_F(FontTest, LineFontDrawsInItsColourInsideTheRectangle) {
  CD3D9& d = Device();
  CD3DXFont font;
  ASSERT_TRUE(font.Create(&d, Desc(28)));
  ClearTarget(0xFF000000);
  plat::Rect r{40, 30, 41, 58};
  // The measuring call sizes r to the line, so the drawing call that follows is not cut and ref
  // can take its width from r.
  ASSERT_EQ(font.DrawTextW(u"日本語", -1, &r, kDrawTextCalcRect, 0), 28);
  ASSERT_EQ(font.DrawTextW(u"日本語", -1, &r, kDrawTextSingleLine, 0xFFFF0000), 28);

  // Where our own line renderer puts ink, the target is red; elsewhere it stays black.
  std::vector<uint32_t> ref(size_t(r.right - r.left) * 28, 0);
  // Drawn in opaque white at the origin, so the top byte of each reference pixel is the ink to
  // expect at the same place inside r.
  plat::draw_line(*font.GetFont(), u"日本語", 0, 0, 0xFFFFFFFF,
                  plat::Canvas{ref.data(), r.right - r.left, 28, r.right - r.left});
  int w = 0;
  const std::vector<uint32_t> px = Target(&w);
  int inked = 0;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = px[size_t(y) * w + x] & 0xFFFFFF;
      const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      // Outside the rectangle the expected ink is 0, so one loop checks both the shape of the text
      // and that nothing spills over.
      const uint32_t a =
          inside ? ref[size_t(y - r.top) * (r.right - r.left) + (x - r.left)] >> 24 : 0;
      if (a == 0) {
        ASSERT_EQ(p, 0u) << x << "," << y;
      } else {
        ++inked;
        EXPECT_EQ(p & 0xFFFF, 0u) << x << "," << y;  // no green or blue
        // Red blended over black leaves about alpha in the red channel; 2 allows for rounding.
        EXPECT_NEAR(int(p >> 16), int(a), 2) << x << "," << y;
      }
    }
  EXPECT_GT(inked, 100);
  // A rectangle narrower than the line cuts it.
  ClearTarget(0xFF000000);
  // Ten pixels wide, less than the line needs. What is checked is that nothing lands outside it.
  plat::Rect narrow{40, 30, 50, 58};
  font.DrawTextW(u"日本語", -1, &narrow, 0, 0xFFFFFFFF);
  const std::vector<uint32_t> cut = Target();
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < w; ++x) {
      if (x < 40 || x >= 50 || y < 30 || y >= 58) {
        ASSERT_EQ(cut[size_t(y) * w + x] & 0xFFFFFF, 0u);
      }
    }
}

TEST_F(FontTest, LineFontSurvivesLossAndReset) {
  CD3D9& d = Device();
  CD3DXFont font;
  ASSERT_TRUE(font.Create(&d, Desc(24)));
  plat::Rect r{4, 4, 300, 40};
  ClearTarget(0xFF000000);
  ASSERT_GT(font.DrawTextW(u"テキスト", -1, &r, 0, 0xFFFFFFFF), 0);
  const std::vector<uint32_t> before = Target();

  // Loss drops the line texture and reset makes it again, which the tile list shows; only then can
  // the same text be drawn.
  font.OnLostDevice();
  EXPECT_TRUE(font.GetLineTexture().tiles.empty());
  EXPECT_TRUE(font.OnResetDevice());
  EXPECT_FALSE(font.GetLineTexture().tiles.empty());
  ClearTarget(0xFF000000);
  ASSERT_GT(font.DrawTextW(u"テキスト", -1, &r, 0, 0xFFFFFFFF), 0);
  // Equal down to the last pixel, so the remade texture and font must behave exactly as before.
  EXPECT_EQ(Target(), before);

  CD3DXFont empty;
  // Without a successful Create there is nothing to restore, so reset reports failure and drawing
  // returns 0.
  EXPECT_FALSE(empty.OnResetDevice());
  EXPECT_EQ(empty.DrawTextW(u"x", -1, &r, 0, ~0u), 0);
}

TEST_F(FontTest, LineFontRefusesWhatItCannotMake) {
  CD3D9& d = Device();
  CD3DXFont font;
  EXPECT_FALSE(font.Create(nullptr, Desc(28)));
  EXPECT_FALSE(font.Create(&d, Desc(0)));
  // A device without 32-bit textures with alpha cannot hold the line.
  Device({kFormatX8R8G8B8, kFormatA4R4G4B4, kFormatA8});
  // Device() has just made another device, so d3d_ is used here and not the reference d from
  // above.
  EXPECT_FALSE(font.Create(d3d_.get(), Desc(28)));
  // A Create that fails at the texture must not leave a half-made font with an open face.
  EXPECT_EQ(font.GetFont(), nullptr);
}

TEST_F(FontTest, SpacesOnlyReturnTheirWidthsAndDrawNothing) {
  CD3D9& d = Device();
  CDD9Font font;
  ASSERT_TRUE(font.Create(&d, kFace, 28, 1));
  // Measured with the face at an em height of 28.
  auto em = plat::Font::open({kFace, -28});
  ASSERT_NE(em, nullptr);
  const int space = em->advance(U' ');
  // The space width comes from the face opened by em height, while other text is measured with the
  // line font; the two can differ.
  EXPECT_EQ(font.m_spaceWidth, space);
  ClearTarget(0xFF000000);
  struct Case {
    const char16_t* text;
    int count;
    int width;
  } cases[] = {
      {u"   ", -1, 3 * space}, {u" ", -1, space}, {u"   x", 3, 3 * space}, {u"  ", 1, space}};
  for (const Case& c : cases) EXPECT_EQ(font.DrawTextW(c.text, c.count, 0, 0), c.width) << c.count;
  EXPECT_EQ(font.DrawTextA("   ", -1, 0, 0), 3 * space);
  EXPECT_EQ(Changed(0xFF000000), 0);
  // A space that is followed by other text is measured and drawn with it.
  const int measured = font.DrawTextW(u" x", -1, 0, 0);
  // With a letter behind it the space takes the line font's advance, not m_spaceWidth.
  EXPECT_EQ(measured,
            font.m_font->GetFont()->advance(U' ') + font.m_font->GetFont()->advance(U'x'));
  EXPECT_GT(Changed(0xFF000000), 0);
}

TEST_F(FontTest, OutlineCopiesComeFirstInTheirOrderAndOpaque) {
  CD3D9& d = Device();
  CDD9Font font;
  ASSERT_TRUE(font.Create(&d, kFace, 28, 1));
  font.SetColor(0x00332211);
  font.SetAlpha(0x80);
  font.SetEdgeColor(0x00665544);
  RecordingDrawCalls rec;
  // Levels give 0, 4, 8 and 12 copies, 7 counts as 3, and with the switch off the level has no
  // effect.
  struct Case {
    bool on;
    int level, copies;
  } cases[] = {{true, 0, 0},  {true, 1, 4},  {true, 2, 8},
               {true, 3, 12}, {true, 7, 12}, {false, 2, 0}};
  for (const Case& c : cases) {
    font.SetEdge(c.on, c.level);
    rec.Clear();
    const int w = font.DrawTextW(u"文字", -1, 20, 30);
    EXPECT_EQ(w, 2 * font.m_font->GetFont()->advance(U'文'));
    // The whole line is one quad here, so two characters at level 2 give 8 + 1 = 9 quads, not 18
    // as in the glyph font.
    ASSERT_EQ(int(rec.quads.size()), c.copies + 1) << c.level;
    for (int i = 0; i < c.copies; ++i) {
      EXPECT_EQ(TopLeft(rec.quads[i]), (std::vector<float>{float(20 + kEdgeOffsets[i].dx),
                                                           float(30 + kEdgeOffsets[i].dy)}))
          << i;
      EXPECT_EQ(rec.quads[i].v(0).diffuse, 0xFF445566u);  // the outline ignores the alpha
    }
    EXPECT_EQ(TopLeft(rec.quads.back()), (std::vector<float>{20.0f, 30.0f}));
    // The text comes last, on top of its outline, and alone carries the alpha of 0x80.
    EXPECT_EQ(rec.quads.back().v(0).diffuse, 0x80112233u);
  }
}

TEST_F(FontTest, SettersPackColourAndClamp) {
  CDD9Font font;
  EXPECT_EQ(font.m_textColour, 0xFFFFFFFFu);
  EXPECT_EQ(font.m_edgeColour, 0x00FFFFFFu);
  EXPECT_EQ(font.m_edgeLevel, 1);
  font.SetColor(0x00563412);
  // The low byte of the argument is red: 0x00563412 is stored as 0x123456, and the packed text
  // colour adds the alpha on top.
  EXPECT_EQ(font.m_colour, 0x123456u);
  EXPECT_EQ(font.m_textColour, 0xFF123456u);
  // Alpha is clamped to 0..255 before packing. Without that, 300 << 24 would lose its high bits
  // and give 0x2C instead of 0xFF.
  struct Case {
    int in, stored;
  } alphas[] = {{300, 255}, {-5, 0}, {128, 128}, {255, 255}, {0, 0}};
  for (Case c : alphas) {
    font.SetAlpha(c.in);
    EXPECT_EQ(font.m_alpha, c.stored) << c.in;
    EXPECT_EQ(font.m_textColour, uint32_t(c.stored) << 24 | 0x123456u) << c.in;
  }
  font.SetEdgeColor(0x00010203);
  // Setting the edge colour also sets its top byte to 0xFF; before the first call that byte is 0.
  EXPECT_EQ(font.m_edgeColour, 0xFF030201u);
  font.SetEdge(true, -3);
  // A negative level is raised to 0, which means no copies.
  EXPECT_EQ(font.m_edgeLevel, 0);
  // The cell width is reported as 0 while fixed cells are off, even though a width of 30 has been
  // passed.
  EXPECT_EQ(font.GetMonospaceWidth(), 0);
  font.SetMonospace(true, 30);
  EXPECT_EQ(font.GetMonospaceWidth(), 30);
  font.SetMonospace(false, 30);
  EXPECT_EQ(font.GetMonospaceWidth(), 0);
}

TEST_F(FontTest, CharWidthsAreHalvedBelow256) {
  CD3D9& d = Device();
  CDD9Font font;
  ASSERT_TRUE(font.Create(&d, kFace, 28, 1));
  // The step lies exactly at 0x100: 0xFF still gives 28 / 2 = 14 and 0x100 gives the full 28. The
  // glyph shape plays no part.
  struct Case {
    int code, width;
  } cases[] = {{'A', 14}, {0xFF, 14}, {0x100, 28}, {0x3042, 28}};
  for (Case c : cases) EXPECT_EQ(font.GetCharWidth(c.code), c.width) << c.code;
  EXPECT_EQ(font.GetCharWidthA("A"), 14);
  EXPECT_EQ(font.GetCharWidthA("\x82\xa0"), 28);  // あ
  EXPECT_EQ(font.GetCharWidthA("\xb1"), 28);      // half-width katakana: U+FF71, by code
  EXPECT_EQ(font.GetCharWidthA(nullptr), 0);
}

TEST_F(FontTest, SaveAndRestoreState) {
  CDD9Font font;
  font.SetColor(0x000000FF);
  font.SetAlpha(200);
  font.SetEdgeColor(0x0000FF00);
  font.SetEdge(true, 2);
  font.SetMonospace(true, 24);
  font.SaveState();
  font.SetColor(0x00FFFFFF);
  font.SetAlpha(10);
  font.SetEdgeColor(0);
  font.SetEdge(false, 3);
  font.SetMonospace(false, 12);
  font.RestoreState();
  EXPECT_EQ(font.m_colour, 0xFF0000u);
  EXPECT_EQ(font.m_alpha, 200);
  // The packed colour must follow the restored parts: alpha 200 is 0xC8, on top of red.
  EXPECT_EQ(font.m_textColour, 0xC8FF0000u);
  EXPECT_EQ(font.m_edgeColour, 0xFF00FF00u);
  EXPECT_EQ(font.m_edge, 1);
  EXPECT_EQ(font.m_monospaced, 1);
  EXPECT_EQ(font.m_cellWidth, 24);
  // The level is not part of the saved state.
  EXPECT_EQ(font.m_edgeLevel, 3);
}

TEST_F(FontTest, CreateReleaseAndRecreate) {
  CD3D9& d = Device();
  CDD9Font font;
  EXPECT_FALSE(font.Recreate(&d));  // never made
  EXPECT_FALSE(font.Create(nullptr, kFace, 28, 0));
  EXPECT_EQ(font.m_quality, 0);  // stored before anything is checked
  EXPECT_FALSE(font.Create(&d, nullptr, 28, 1));
  EXPECT_FALSE(font.Create(&d, kFace, 0, 1));
  ASSERT_TRUE(font.Create(&d, kFace, 28, 2));
  EXPECT_EQ(font.m_height, 28);
  // The full height in this class, where CDD9Font2 stores half of it.
  EXPECT_EQ(font.m_charWidth, 28);
  EXPECT_EQ(font.m_cellWidth, 28);
  EXPECT_EQ(font.m_createdHeight, 28);
  EXPECT_STREQ(font.m_faceName, kFace);
  const int width = font.DrawTextW(u"再生", -1, 0, 0);
  EXPECT_GT(width, 0);

  // Released before the device goes, made again on the new one.
  font.SetColor(0x000000FF);
  font.Release();
  EXPECT_EQ(font.m_font, nullptr);
  // Release clears the working sizes and colours, while the face name, quality and creation height
  // stay behind for Recreate.
  EXPECT_EQ(font.m_height, 0);
  EXPECT_EQ(font.m_charWidth, 0);
  EXPECT_EQ(font.m_textColour, 0xFFFFFFFFu);
  EXPECT_EQ(font.DrawTextW(u"再生", -1, 0, 0), 0);
  Recreate();
  ASSERT_TRUE(font.Recreate(d3d_.get()));
  EXPECT_EQ(font.m_height, 28);
  EXPECT_EQ(font.m_quality, 2);
  ClearTarget(0xFF000000);
  // Equal width and changed pixels together show that the font works on the new device, beyond
  // Recreate having returned true.
  EXPECT_EQ(font.DrawTextW(u"再生", -1, 0, 0), width);
  EXPECT_GT(Changed(0xFF000000), 0);
  EXPECT_TRUE(font.OnResetDevice());
  font.OnLostDevice();

  // A font made from a whole description is not made again.
  KMLogFont lf;
  std::memset(&lf, 0, sizeof lf);
  lf.height = 20;
  lf.width = 10;
  lf.weight = 400;
  lf.charSet = 128;
  std::strcpy(lf.faceName, kFace);
  CDD9Font indirect;
  EXPECT_FALSE(indirect.CreateIndirect(&d, nullptr));
  // Made on d3d_, because the device that d was taken from has since been replaced.
  ASSERT_TRUE(indirect.CreateIndirect(d3d_.get(), &lf));
  EXPECT_EQ(indirect.m_height, 20);
  EXPECT_EQ(indirect.m_charWidth, 10);
  EXPECT_EQ(indirect.m_cellWidth, 20);
  // This 0 is what makes the Recreate below refuse.
  EXPECT_EQ(indirect.m_createdHeight, 0);
  EXPECT_FALSE(indirect.Recreate(d3d_.get()));
  EXPECT_FALSE(CDD9Font().OnResetDevice());
}

TEST_F(FontTest, MonospaceDoesNotChangeThisClassesDrawing) {
  CD3D9& d = Device();
  CDD9Font font;
  ASSERT_TRUE(font.Create(&d, kFace, 28, 1));
  // Measured before fixed cells are switched on, so the second draw has something to be equal to.
  const int plain = font.DrawTextW(u"Ab日本", -1, 0, 0);
  font.SetMonospace(true, 40);
  EXPECT_EQ(font.DrawTextW(u"Ab日本", -1, 0, 0), plain);
}

TEST_F(FontTest, HolderChoosesTheClass) {
  // The glyph class is used on request, and also as a fallback when the device font cannot be made
  // because the device has no 32-bit format with alpha.
  struct Case {
    uint32_t useGlyphFont;
    bool deviceHoldsLines;
    bool glyphClass;
  } cases[] = {{1, true, true}, {0, true, false}, {0, false, true}, {1, false, true}};
  for (const Case& c : cases) {
    if (c.deviceHoldsLines)
      Device();
    else
      Device({kFormatX8R8G8B8, kFormatA4R4G4B4, kFormatA8});
    FontHolder holder;
    holder.m_useGlyphFont = c.useGlyphFont;
    ASSERT_TRUE(holder.Create(d3d_.get(), kFace, 26, 1)) << c.useGlyphFont;
    ASSERT_NE(holder.m_fontObject, nullptr);
    // m_fontObject is a pointer to the base class, so the cast tells which of the two classes the
    // holder made.
    EXPECT_EQ(dynamic_cast<CDD9Font2*>(holder.m_fontObject) != nullptr, c.glyphClass)
        << c.useGlyphFont << c.deviceHoldsLines;
    EXPECT_EQ(holder.m_height, 26);
    EXPECT_EQ(holder.m_fontObject->m_height, 26);
    EXPECT_STREQ(holder.m_fontObject->m_faceName, kFace);
    EXPECT_GT(holder.DrawTextW(u"あ", -1, 0, 0), 0);
    // The font is destroyed before the next pass replaces the device it was made on.
    holder.Destroy();
    EXPECT_EQ(holder.m_fontObject, nullptr);
  }
  // Nothing can be made: false and no font.
  FontHolder holder;
  // Height 0 is refused by both classes, so the fallback fails as well and the holder ends up
  // empty with height 0.
  EXPECT_FALSE(holder.Create(d3d_.get(), kFace, 0, 1));
  EXPECT_EQ(holder.m_fontObject, nullptr);
  EXPECT_EQ(holder.m_height, 0);
}

TEST_F(FontTest, HolderWithoutFontDoesNothing) {
  FontHolder holder;
  EXPECT_EQ(holder.m_useGlyphFont, 0u);
  EXPECT_EQ(holder.DrawTextW(u"abc", -1, 0, 0), 0);
  EXPECT_EQ(holder.GetCharWidth('a'), 0);
  EXPECT_EQ(holder.GetMonospaceWidth(), 0);
  EXPECT_FALSE(holder.Recreate(nullptr));
  // These calls have no result to check; the test passes if they return without touching the null
  // font.
  holder.Release();
  holder.SetColor(0);
  holder.SetAlpha(0);
  holder.SetEdgeColor(0);
  holder.SetEdge(true, 1);
  holder.SetMonospace(true, 1);
  holder.SaveState();
  holder.RestoreState();
  holder.Destroy();
}

TEST_F(FontTest, HolderForwardsToItsFont) {
  CD3D9& d = Device();
  FontHolder holder;
  ASSERT_TRUE(holder.Create(&d, kFace, 28, 1));
  // Stays valid through Release and Recreate below, since Release empties the font but keeps the
  // object; Destroy would end it.
  CDD9Font& font = *holder.m_fontObject;
  holder.SaveState();
  holder.SetColor(0x00112233);
  holder.SetAlpha(77);
  holder.SetEdgeColor(0x00445566);
  holder.SetEdge(true, 3);
  holder.SetMonospace(true, 28);
  EXPECT_EQ(font.m_colour, 0x332211u);
  EXPECT_EQ(font.m_alpha, 77);
  EXPECT_EQ(font.m_edgeColour, 0xFF665544u);
  EXPECT_EQ(font.m_edgeLevel, 3);
  EXPECT_EQ(holder.GetMonospaceWidth(), 28);
  EXPECT_EQ(holder.GetCharWidth(0x3042), 28);
  holder.RestoreState();
  // The state was saved before the setters ran, so the defaults come back: alpha 255 and no
  // outline.
  EXPECT_EQ(font.m_alpha, 255);
  EXPECT_EQ(font.m_edge, 0);
  holder.Release();
  EXPECT_EQ(font.m_font, nullptr);
  Recreate();
  // The holder's font is remade on the new device with its original height and face, without being
  // told either again.
  EXPECT_TRUE(holder.Recreate(d3d_.get()));
  EXPECT_GT(holder.DrawTextW(u"あ", -1, 0, 0), 0);
}

}  // namespace
