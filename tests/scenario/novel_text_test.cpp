// The novel page: its history fed and reset on the game thread, and the history with the page
// drawn on a recording font (positions, colours, shadow, the glyph budget, continued lines,
// picture characters) and, for the pictures' outlines, on the software device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/window/window.h"
#include "scenario/novel_text.h"
#include "scenario/scenario_services.h"
#include "tests/app/compose_fixture.h"
#include "tests/app/recording_font.h"

namespace {

std::vector<CKMStringU> Strings(const std::vector<std::u16string>& lines) {
  std::vector<CKMStringU> out;
  for (const std::u16string& l : lines) out.emplace_back(l.c_str());
  return out;
}

class NovelHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::set_backend(plat::Backend::headless); }
  // The previous page as the newest backlog entry.
  void Previous(const std::vector<std::u16string>& lines) {
    // An entry takes four lines at most; those not given stay empty and mark where the page ends.
    BacklogEntry e;
    for (size_t i = 0; i < lines.size() && i < 4; ++i) e.lines[i] = CKMStringU(lines[i].c_str());
    app->backlog.entries.push_back(e);
  }
  std::unique_ptr<CQuillon> app = std::make_unique<CQuillon>();
};

// The history, the previous page's lines and the lines about to come are added up. Below 16 the
// previous page joins the history, at 16 the screen starts afresh. So 11 + 2 + 2 = 15 gives 13
// lines, while 12 + 2 + 2 = 16 gives none. The previous page counts only up to its first empty
// line: "a", "b", "", "d" adds two.
TEST_F(NovelHistoryTest, PagesJoinTheHistoryWhileTheScreenHolds) {
  struct Case {
    size_t history;
    std::vector<std::u16string> previous;  // empty: no backlog entry
    int32_t lines;
    size_t after;
  } cases[] = {
      {12, {u"a", u"b", u"c", u"d"}, 4, 0},   // 12 + 4 + 4 reaches 16
      {8, {u"a", u"b", u"c", u"d"}, 3, 12},   // 15 stays below
      {11, {u"a", u"b"}, 2, 13},
      {12, {u"a", u"b"}, 2, 0},
      {3, {u"a", u"b", u"", u"d"}, 1, 5},     // up to the first empty line
      {3, {}, 4, 3},                          // nothing before the first page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.history << " + " << c.previous.size() << " + "
                                      << c.lines);
    app->backlog.entries.clear();
    if (!c.previous.empty()) Previous(c.previous);
    // A value that neither outcome gives, so the check at the end proves it was set: 0 with a
    // backlog entry, -1 without.
    app->backlog.cursor = 5;
    app->shownLines.Edit(app->WaitForDrawThread()).assign(c.history, CKMStringU(u"h"));
    app->AppendNovelPage(c.lines);
    EXPECT_EQ(app->shownLines->size(), c.after);
    // Checks the first and last joined lines. From 8 to 12 lines the last one is index 12 - 8 - 1
    // = 3, "d"; from 3 to 5 it is index 1, "b".
    if (c.after > c.history) {
      EXPECT_EQ(std::u16string((*app->shownLines)[c.history].GetString()), u"a");
      EXPECT_EQ(std::u16string(app->shownLines->back().GetString()),
                c.previous[c.after - c.history - 1]);
    }
    EXPECT_EQ(app->backlog.cursor, c.previous.empty() ? -1 : 0);
  }
}

TEST_F(NovelHistoryTest, AfterAResetTheNextPageStartsAFreshScreen) {
  app->shownLines.Edit(app->WaitForDrawThread()) = Strings({u"x"});
  app->lineContinues = 1;
  app->SetMessageLine(0, u"page");
  app->ResetNovelText();
  // Fifteen empty lines fill the screen, so even the shortest next page goes over the limit: 15 +
  // 1 + 1 = 17. That is how the append below comes to empty the history.
  ASSERT_EQ(app->shownLines->size(), 15u);
  for (const CKMStringU& l : *app->shownLines) EXPECT_TRUE(l.IsEmpty());
  EXPECT_EQ(app->lineContinues, 0);
  EXPECT_TRUE(app->messageWindow.lines[0].IsEmpty());
  Previous({u"a"});
  app->AppendNovelPage(1);
  EXPECT_TRUE(app->shownLines->empty());

  // Unlike the reset, this leaves no filler lines, so a following page would not be forced onto a
  // fresh screen.
  app->shownLines.Edit(app->WaitForDrawThread()) = Strings({u"x", u"y"});
  app->ClearNovelText();
  EXPECT_TRUE(app->shownLines->empty());
}

using fonttest::Drawn;
using fonttest::RecordingFont;

class NovelDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    // Every character advances by 20 pixels.
    for (int i = 0; i < CQuillon::kGameFontCount; ++i)
      app->fonts.At(app->WaitForDrawThread(), i).m_fontObject =
          new RecordingFont(i, &log, 20, &saves, &restores);
    // Notes each keyword looked up and finds no picture. The text after it must still move along
    // by the picture's width.
    app->services.findPictureCharacter = [this](const char* k) {
      keywords.push_back(k);
      return nullptr;
    };
    MessageWindowState& m = app->drawCopy.Edit(app->WaitForDrawThread()).messageWindow;
    // These colours have red in the low byte, while the recorded font calls have it in the high
    // byte. Text set to 0x0000FF is therefore looked for as 0xFF0000 in the log.
    m.textColour = 0x0000FF;    // red
    m.shadowColour = 0x00FF00;  // green
    m.outlineColour = 0xFF0000;  // blue
  }
  // Fills the draw copy directly. All message lines are written, so none remains from the case
  // before, and pageComplete starts at 0 so that a set flag can only come from the draw.
  void Page(const std::vector<std::u16string>& history, const std::vector<std::u16string>& lines) {
    app->shownLines.Edit(app->WaitForDrawThread()) = Strings(history);
    MessageWindowState& m = app->drawCopy.Edit(app->WaitForDrawThread()).messageWindow;
    for (int i = 0; i < kMessageLines; ++i)
      m.lines[i] = CKMStringU(i < int(lines.size()) ? lines[size_t(i)].c_str() : u"");
    m.pageComplete = 0;
    m.lineIndex = 2;  // left over from the last frame
  }
  // font:text@x,y per call in the text colour.
  std::string Trace() const {
    std::string s;
    for (const Drawn& d : log) {
      // Leaves out the shadow calls, so a trace has one entry for each visible character.
      if (d.colour != 0xFF0000) continue;
      if (!s.empty()) s += " ";
      s += std::to_string(d.font) + ":";
      for (char16_t c : d.text) s += c < 128 ? char(c) : '?';
      s += "@" + std::to_string(d.x) + "," + std::to_string(d.y);
    }
    return s;
  }
  std::unique_ptr<CQuillon> app = std::make_unique<CQuillon>();
  std::vector<Drawn> log;
  std::vector<std::string> keywords;
  int saves = 0, restores = 0;
};

// Text starts at 249,26; a character moves 20 to the right and a row 40 down. With the continue
// switch on, the page goes on behind the last history line: after "ab" the "c" stands at 249 + 40
// = 289. A limit of -1 draws everything. A limit of 3 stops "ab", "cd" after "c", and the page is
// then not complete.
TEST_F(NovelDrawTest, HistoryThenPageWithinTheBudget) {
  struct Case {
    std::vector<std::u16string> history, lines;
    bool continues;
    int32_t limit;
    std::string trace;
    std::vector<std::string> keywords;
    bool complete;
  } cases[] = {
      {{u"ab", u"c"}, {u"de", u"f"}, false, -1,
       "2:a@249,26 2:b@269,26 2:c@249,66 2:d@249,106 2:e@269,106 2:f@249,146", {}, true},
      {{u"ab"}, {u"cd"}, true, -1, "2:a@249,26 2:b@269,26 2:c@289,26 2:d@309,26", {}, true},
      {{}, {u"cd"}, true, -1, "2:c@249,26 2:d@269,26", {}, true},  // nothing to continue
      // The history is always whole; the budget counts the page only.
      {{u"xy"}, {u"ab", u"cd"}, false, 3, "2:x@249,26 2:y@269,26 2:a@249,66 2:b@269,66 2:c@249,106",
       {}, false},
      {{}, {u"&k;ab"}, false, 2, "2:a@305,26", {"k"}, false},  // a picture is one glyph
      {{}, {u"&&k;b"}, false, -1, "2:b@305,26", {"k"}, true},
      {{}, {u"a&kb", u"c"}, false, -1, "2:a@249,26 2:c@249,66", {}, true},  // no ';'
      {{}, {u"$L$$"}, false, -1, "2:$@249,26 2:L@269,26 2:$@289,26 2:$@309,26", {}, true},
      {{}, {u"a", u"", u"b"}, false, -1, "2:a@249,26 2:b@249,66", {}, true},
      {{}, {}, false, -1, "", {}, true},
  };
  // The markup rows: a picture takes 56 pixels, so "a" after "&k;" stands at 249 + 56 = 305. A
  // second "&" starts the keyword anew, and one without ";" drops the rest of its line but not the
  // next line. "$" is an ordinary character here, and an empty line takes no row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    log.clear();
    keywords.clear();
    saves = restores = 0;
    Page(c.history, c.lines);
    app->lineContinues = c.continues;
    // The frame reads the switch as the draw started.
    app->composer().CaptureDrawSettings(app->WaitForDrawThread());
    DrawNovelText(*app, app->WaitForDrawThread(), c.limit);
    EXPECT_EQ(Trace(), c.trace);
    EXPECT_EQ(keywords, c.keywords);
    EXPECT_EQ(app->drawCopy->messageWindow.pageComplete != 0, c.complete);
    // Each font is saved and restored once per draw, including those that draw nothing, and also
    // when the budget stops the page early.
    EXPECT_EQ(saves, CQuillon::kGameFontCount);
    EXPECT_EQ(restores, CQuillon::kGameFontCount);
  }
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

TEST_F(NovelDrawTest, ShadowAndEdgeOfEachCharacter) {
  struct Case {
    bool shadow;
    int32_t textEdge;
    int32_t level;
  } cases[] = {{false, 0, 1}, {true, 0, 1}, {true, 2, 3}};
  // The shadow is drawn first, so the character covers it, and lies two pixels to the right and
  // below: 249,26 becomes 251,28. It has no edge. The character has one in each case, with a level
  // one above the setting: 0 gives 1 and 2 gives 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.shadow << " " << c.textEdge);
    log.clear();
    app->drawCopy.Edit(app->WaitForDrawThread()).settings.textShadow = c.shadow;
    app->drawCopy.Edit(app->WaitForDrawThread()).settings.textEdge = c.textEdge;
    Page({}, {u"a"});
    DrawNovelText(*app, app->WaitForDrawThread(), -1);
    ASSERT_EQ(log.size(), c.shadow ? 2u : 1u);
    if (c.shadow) {
      EXPECT_EQ(log[0].x, 251);
      EXPECT_EQ(log[0].y, 28);
      EXPECT_EQ(log[0].colour, 0x00FF00u);
      EXPECT_FALSE(log[0].edge);
    }
    const Drawn& d = log.back();
    EXPECT_EQ(d.x, 249);
    EXPECT_EQ(d.y, 26);
    EXPECT_EQ(d.colour, 0xFF0000u);
    EXPECT_TRUE(d.edge);
    EXPECT_EQ(d.edgeLevel, c.level);
  }
}

// The function returns the glyphs drawn and moves x past them. A picture counts as one glyph and
// is as wide as the 30 passed in, not as a character. With a limit of 2 it stops after "b",
// leaving x at 40, so a caller can go on from there.
TEST_F(NovelDrawTest, InlineTextLeavesThePenAfterItAndCountsGlyphs) {
  int32_t x = 10;
  EXPECT_EQ(DrawInlineText(*app, CKMStringU(u"ab&k;c"), -1, &x, 5, 30, 0x0000FF, 0,
                           &app->fonts.At(app->WaitForDrawThread(), 2)),
            4);
  EXPECT_EQ(x, 10 + 20 + 20 + 30 + 20);
  x = 0;
  EXPECT_EQ(DrawInlineText(*app, CKMStringU(u"abc"), 2, &x, 5, 30, 0x0000FF, 0,
                           &app->fonts.At(app->WaitForDrawThread(), 2)),
            2);
  EXPECT_EQ(x, 40);
}

}  // namespace

namespace composetest {
namespace {

TEST_F(ComposeTest, NovelPicturesAreOutlinedByTheEdgeSetting) {
  FlatBackground(0xFF000000u);
  AttachScenarioServices(*app);
  CSPChara& registry = app->spChara.Edit(app->WaitForDrawThread());
  registry.SetDevice(&app->d3d.Edit(app->WaitForDrawThread()));
  // The default picture is white and takes the text colour, so the middle of the glyph is expected
  // to be red.
  ASSERT_TRUE(registry.Init());  // no archive: every keyword is the white default
  for (uint8_t& f : app->layerFlags) f = 1;
  app->layerFlags[kLayerCutIn] = 0;
  app->game.novelMode = 1;
  app->textMode = 1;
  MessageWindowState& m = app->messageWindow;
  m.shown = 1;
  m.pageComplete = 1;
  m.textColour = 0x0000FF;     // red
  m.outlineColour = 0xFF0000;  // blue
  // The order matters: the reset empties the message lines, so the text is set after it. It also
  // leaves 15 filler lines in the history, which are cleared so that the picture lands in the
  // first row at y 26.
  app->ResetNovelText();
  app->shownLines.Edit(app->WaitForDrawThread()).clear();
  app->SetMessageLine(0, u"&unregistered;");
  // The picture is a square of this side, so it covers x from 249 to 249 + side - 1.
  const int32_t side = m.sizeHeight[2];
  for (int32_t edge : {0, 1}) {
    SCOPED_TRACE(edge);
    app->system.textEdge = edge;
    // The setting was changed in the live state and not in the draw copy, so a new snapshot is
    // needed before composing or the pass would show the old edge.
    ASSERT_TRUE(app->SnapshotFrame(app->WaitForDrawThread()));
    Compose();
    EXPECT_EQ(At(249 + side / 2, 26 + side / 2), 0xFFFF0000u);
    EXPECT_EQ(At(248, 26 + side / 2), 0xFF0000FFu);  // the copy one to the left
    // With edge 0 the blue outline reaches one pixel beyond the picture, with edge 1 two. The next
    // check looks two pixels out on the right, at 249 + side + 1, so a lopsided outline would
    // show.
    EXPECT_EQ(At(247, 26 + side / 2), edge ? 0xFF0000FFu : 0xFF000000u);  // two to the left
    EXPECT_EQ(At(249 + side + 1, 26 + side / 2), edge ? 0xFF0000FFu : 0xFF000000u);
  }
}

}  // namespace
}  // namespace composetest
