// The message text on a recording font of fixed advance: codes, ruby, picture characters,
// alignment of mixed sizes, shadows, the reveal count and the page's end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "foundation/text_codes.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "tests/app/recording_font.h"

namespace {

using fonttest::Drawn;
using fonttest::RecordingFont;

// Draws message pages through the composer with fonts that only log their calls, then compares the
// log with worked positions. SetUp gives each font its own advance and the window a fixed origin;
// Page fills the lines and sizes of the draw copy, and Trace turns the logged calls in the text
// colour into one string. Text starts at x 100, y 510 (window plus text offset) and a medium line
// is 28 high, which gives the expected coordinates. The fonts write into log and saves and the
// picture hook into keywords, so a test that compares several pages clears log for each.
class MessageTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    // The list of boxes lives in the platform layer, not in app, so boxes from an earlier test
    // would otherwise be counted here.
    plat::headless_clear_message_boxes();
    // Every character advances by 10 pixels per font number, so each font leaves its own trace.
    for (int i = 0; i < CQuillon::kGameFontCount; ++i)
      app->fonts.At(app->WaitForDrawThread(), i).m_fontObject =
          new RecordingFont(i, &log, 10 * i, &saves);
    app->services.findPictureCharacter = [this](const char* k) {
      keywords.push_back(k);
      return nullptr;
    };
    MessageWindowState& m = app->drawCopy.Edit(app->WaitForDrawThread()).messageWindow;
    m.windowX = 0;
    m.windowY = 500;
    m.textOffsetX = 100;
    m.textOffsetY = 10;
    // Window colours keep red in the low byte while the fonts log 0xRRGGBB: 0x0000FF here arrives
    // in the log as 0xFF0000, the value Trace looks for.
    m.textColour = 0x0000FF;    // red
    m.shadowColour = 0x00FF00;  // green
    m.outlineColour = 0xFF0000;
  }
  // Lines that are not given are emptied, so nothing of the previous page stays behind. sizes is
  // read for all kMessageLines lines without a bounds check and must be that long; 1 is a medium
  // line, 2 a large one.
  void Page(std::vector<std::u16string> lines, std::vector<int32_t> sizes = {1, 1, 1, 1}) {
    MessageWindowState& m = app->drawCopy.Edit(app->WaitForDrawThread()).messageWindow;
    for (int i = 0; i < kMessageLines; ++i) {
      m.lines[i] = CKMStringU(i < int(lines.size()) ? lines[size_t(i)].c_str() : u"");
      m.lineSize[i] = sizes[size_t(i)];
    }
  }
  // What was drawn, as font:text@x,y per call (the text colour calls only).
  std::string Trace() const {
    std::string s;
    for (const Drawn& d : log) {
      if (d.colour != 0xFF0000) continue;  // red, in 0xRRGGBB
      if (!s.empty()) s += " ";
      s += std::to_string(d.font) + ":";
      // Units outside ASCII show as "?", so a literal unit drawn unconverted cannot pass for its
      // character.
      for (char16_t c : d.text) s += c < 128 ? char(c) : '?';
      s += "@" + std::to_string(d.x) + "," + std::to_string(d.y);
    }
    return s;
  }
  std::unique_ptr<CQuillon> app = std::make_unique<CQuillon>();
  std::vector<Drawn> log;
  std::vector<std::string> keywords;
  int saves = 0;
};

// count is the number of characters to reveal, -1 the whole page. Fonts 1, 2 and 3 are small,
// medium and large with advances 10, 20 and 30. In "$Sa$Lb" the small a is 14 high, so (28 - 14) /
// 2 puts it at 517. In "a&&b;c" the a ends at 120 and the picture cell takes 28, hence c at 148. A
// "$" at the end of a line stops the page there: "cd" is not drawn and the page stays incomplete.
TEST_F(MessageTextTest, CodesAndCountsOfAPage) {
  struct Case {
    std::vector<std::u16string> lines;
    int32_t count;
    std::string trace;
    bool complete;
  } cases[] = {
      {{u"abc"}, 0, "", false},
      {{u"abc"}, 2, "2:a@100,510 2:b@120,510", false},
      {{u"$M$Cab"}, -1, "2:a@100,510 2:b@120,510", true},  // the start values
      {{u"$Sa$Lb"}, -1, "1:a@100,517 3:b@110,510", true},  // centred in its medium line
      {{u"$$Lab"}, -1, "3:a@100,510 3:b@130,510", true},  // no escape: large
      {{u"ab$", u"cd"}, -1, "2:a@100,510 2:b@120,510", false},
      {{u"a", u"b"}, -1, "2:a@100,510 2:b@100,538", true},
      {{u"a&&b;c"}, -1, "2:a@100,510 2:c@148,510", true},  // the second & starts a picture
      {{u"a&b", u"c"}, -1, "2:a@100,510 2:c@100,538", true},  // no ";": rest of the line
      {{u"&;a"}, -1, "2:a@128,510", true},  // an empty keyword keeps its cell
      {{u"a", u"", u"", u"b"}, -1, "2:a@100,510 2:b@100,594", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.trace));
    log.clear();
    Page(c.lines);
    // Cleared by hand, so a true result must come from this draw and not from the case before.
    app->drawCopy.Edit(app->WaitForDrawThread()).messageWindow.pageComplete = 0;
    app->composer().DrawMessageText(app->WaitForDrawThread(), c.count);
    EXPECT_EQ(c.trace, Trace());
    EXPECT_EQ(c.complete, app->drawCopy->messageWindow.pageComplete != 0);
  }
  // Neither the "$" at a line's end nor the doubled "$$" counts as an undefined code that raises a
  // box.
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

TEST_F(MessageTextTest, FontsAreSavedAndRestoredEvenForNothing) {
  Page({u"$La"});
  // Marks font 2 with a state the draws must hand back. The colour goes in with red lowest, so the
  // font object holds 0x563412.
  app->fonts.At(app->WaitForDrawThread(), 2).SetColor(0x123456);
  app->fonts.At(app->WaitForDrawThread(), 2).SetAlpha(40);
  app->composer().DrawMessageText(app->WaitForDrawThread(), 0);
  EXPECT_TRUE(log.empty());
  // A count of 0 draws nothing but still saves six states; the second draw makes it 12.
  EXPECT_EQ(6, saves);
  app->composer().DrawMessageText(app->WaitForDrawThread(), -1);
  EXPECT_EQ(12, saves);
  EXPECT_EQ(40, app->fonts[2].m_fontObject->m_alpha);
  EXPECT_EQ(ColorRefToRgb(0x123456), app->fonts[2].m_fontObject->m_colour);
}

TEST_F(MessageTextTest, AnUndefinedCodeIsSkippedAndBoxedWithItsCodeOncePerPage) {
  app->messages.Parse("drwUndefinedControl=Undefined control code: %s\n");
  auto texts = [] {
    std::vector<std::string> out;
    for (const auto& box : plat::headless_message_boxes())
      out.push_back(plat::utf16_to_utf8(box.text));
    return out;
  };
  // "$X" stands on both lines yet is boxed once. An undefined code takes no width: b follows a at
  // 120.
  Page({u"a$Xb$Y", u"$Xc"});
  app->composer().DrawMessageText(app->WaitForDrawThread(), -1);
  EXPECT_EQ("2:a@100,510 2:b@120,510 2:c@100,538", Trace());
  const std::vector<std::string> once = {"Undefined control code: $X",
                                         "Undefined control code: $Y"};
  EXPECT_EQ(texts(), once);
  // The page is drawn again every frame: no box again.
  for (int frame = 0; frame < 3; ++frame)
    app->composer().DrawMessageText(app->WaitForDrawThread(), -1);
  EXPECT_EQ(texts(), once);
  // Another page reports its own.
  Page({u"$X"});
  app->composer().DrawMessageText(app->WaitForDrawThread(), -1);
  EXPECT_EQ(texts().size(), 3u);
  EXPECT_EQ(texts().back(), "Undefined control code: $X");
}

TEST_F(MessageTextTest, LiteralUnitsDrawAsTheirCharactersAndOpenNoCode) {
  // "$L", "&k;", "[r:b]" and "\n" in literal form, as a typed name comes into a page.
  std::u16string line = u"a";
  // Each of the 12 units is converted on its own; with the leading a they make 13 characters, 20
  // apart from 100 to 340.
  for (char16_t c : std::u16string(u"$L&k;[r:b]\\n")) line += LiteralTextUnit(c);
  Page({line});
  app->composer().DrawMessageText(app->WaitForDrawThread(), -1);
  EXPECT_EQ(
      "2:a@100,510 2:$@120,510 2:L@140,510 2:&@160,510 2:k@180,510 2:;@200,510 "
      "2:[@220,510 2:r@240,510 2::@260,510 2:b@280,510 2:]@300,510 2:\\@320,510 "
      "2:n@340,510",
      Trace());
  EXPECT_TRUE(keywords.empty());
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

// A "$S" moves the index by two, so c in "$Sabcd" has index 4. A picture also moves it by two, not
// by its three units: in "&x;abcd" the ruby comes before c, the sixth unit.
TEST_F(MessageTextTest, RubyBeforeTheCharacterWhereTheIndexReachesItsTag) {
  struct Case {
    std::u16string line1;
    std::string before;  // the character the ruby is drawn before
  } cases[] = {{u"$Sabcd", "c"}, {u"&x;abcd", "c"}, {u"abcde", "e"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before));
    log.clear();
    Page({u"zz", c.line1});
    RubyTag tag;
    tag.text = CKMStringU(u"rr");
    tag.line = 1;
    tag.charIndex = 4;
    tag.rubyLength = 2;
    tag.baseLength = 2;
    app->drawCopy.Edit(app->WaitForDrawThread()).messageWindow.rubyList = {tag};
    app->composer().DrawMessageText(app->WaitForDrawThread(), -1);
    size_t at = 0;
    while (at < log.size() && log[at].font != 4) ++at;
    // Font 4 draws the ruby in one call, directly before its base character, so both entries must
    // exist.
    ASSERT_LT(at + 1, log.size());
    EXPECT_EQ(u"rr", log[at].text);
    EXPECT_EQ(std::u16string(c.before.begin(), c.before.end()), log[at + 1].text);
    // rx = base x + (2 x h) / 4 - (2 x 11) / 4, above the line.
    const int32_t h = app->drawCopy->messageWindow.sizeHeight[c.line1[1] == u'S' ? 0 : 1];
    // Small text (h = 14) puts the ruby 7 - 5 = 2 to the right of its base character, medium text
    // (h = 28) 14 - 5 = 9. Each division drops its fraction separately.
    EXPECT_EQ(log[at + 1].x + (2 * h) / 4 - 22 / 4, log[at].x);
    EXPECT_EQ(510 + 28 - 12, log[at].y);  // above the line, whatever the size
  }
}

// A large line is 56 high and small text 14, which leaves 42: "$U" gives 0, centring 21 and "$D"
// 42. Medium text, 28 high, is centred at 14.
TEST_F(MessageTextTest, SmallCharactersInALargeLineByAlignment) {
  struct Case {
    std::u16string line;
    int32_t dy;
  } cases[] = {{u"$L$Ua$Sb", 0}, {u"$La$Sb", 21}, {u"$L$Da$Sb", 42}, {u"$La$Mb", 14}};
  for (const Case& c : cases) {
    log.clear();
    Page({c.line}, {2, 1, 1, 1});
    app->composer().DrawMessageText(app->WaitForDrawThread(), -1);
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(510, log[0].y);  // the large character
    EXPECT_EQ(510 + c.dy, log[1].y);
  }
}

TEST_F(MessageTextTest, ShadowsWithoutOutlineThenTheOutlinedText) {
  app->drawCopy.Edit(app->WaitForDrawThread()).settings.textShadow = true;
  app->drawCopy.Edit(app->WaitForDrawThread()).settings.textEdge = 1;
  Page({u"a"});
  app->composer().DrawMessageText(app->WaitForDrawThread(), -1);
  // One character makes two calls, the shadow first so that the text lies over it, 2 pixels to the
  // right and down.
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ(0x00FF00u, log[0].colour);
  EXPECT_FALSE(log[0].edge);
  EXPECT_EQ(102, log[0].x);
  EXPECT_EQ(512, log[0].y);
  EXPECT_EQ(0xFF0000u, log[1].colour);
  EXPECT_TRUE(log[1].edge);
  EXPECT_EQ(3, log[1].edgeLevel);
}

TEST_F(MessageTextTest, PictureKeywordsAreCutTo31Units) {
  const std::u16string long40(40, u'k');
  Page({u"&" + long40 + u";a&star;"});
  // The keyword is cut, the input is not: all 40 units up to the ";" are consumed for one cell, so
  // a stands at 100 + 28. The hook returns null, and the cell stays blank but keeps its width.
  app->composer().DrawMessageText(app->WaitForDrawThread(), -1);
  ASSERT_EQ(2u, keywords.size());
  EXPECT_EQ(std::string(31, 'k'), keywords[0]);
  EXPECT_EQ("star", keywords[1]);
  EXPECT_EQ("2:a@128,510", Trace());
}

TEST_F(MessageTextTest, TheCopiedSizeClassGetsTheColourBeforeTheLayoutResets) {
  // Left by the previous layout.
  app->drawCopy.Edit(app->WaitForDrawThread()).messageWindow.sizeClass = 2;
  // Size class 2 draws with font 3, black at this point; red in the log shows that the text colour
  // reached it.
  app->fonts.At(app->WaitForDrawThread(), 3).SetColor(0x000000);
  Page({u"$La"});
  app->composer().DrawMessageText(app->WaitForDrawThread(), -1);
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(3, log[0].font);
  EXPECT_EQ(0xFF0000u, log[0].colour);
  EXPECT_EQ(1, app->drawCopy->messageWindow.sizeClass);  // start values after a full page
}

TEST_F(MessageTextTest, NovelPagesGoToTheNovelDrawer) {
  int32_t asked = 0;
  app->services.drawNovelText = [&](const DrawIdle&, int32_t count) { asked = count; };
  app->drawCopy.Edit(app->WaitForDrawThread()).settings.novelText = true;
  Page({u"a"});
  app->composer().DrawMessageText(app->WaitForDrawThread(), -1);
  // asked starts at 0, so -1 shows that the drawer was called and got the count unchanged. The
  // fonts are not even saved on this path.
  EXPECT_EQ(-1, asked);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(0, saves);
}

}  // namespace
