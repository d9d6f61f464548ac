// The text command over hand-written scenario files and a font of fixed advance: the page's
// speaker, lines, sizes and counts in both kinds of language, colours by read state, the read
// marks, and the backlog entry with its copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/script_flags.h"
#include "scenario/script.h"
#include "tests/scenario/scenario_fixture.h"

namespace {

using namespace scenfix;

// Every character is 100 units wide, so ten fit before a line grows past the limit.
class WideFont : public CDD9Font {
 public:
  // With a fixed advance, wrapping depends only on the number of characters, and the expected
  // lines can be counted by hand.
  int32_t GetCharWidth(int32_t) const override { return 100; }
};

constexpr int32_t kNarrator = 7;

class TextCommandTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // The font must be in place before a text command runs, because wrapping measures with it.
    app->fonts.At(app->WaitForDrawThread(), 2).m_fontObject = new WideFont;
    app->currentLanguage = &language;
    app->env.narratorCharacter = kNarrator;
  }
  void TearDown() override {
    // The app points at a record owned by this fixture, so the pointer is dropped before the base
    // class tears down.
    app->currentLanguage = nullptr;
    ScriptTest::TearDown();
  }
  // One part of act A whose command i shows text i + 1, in a fresh scenario object (which
  // would not read a part it holds again); the cursor at its start.
  void Texts(const std::vector<std::string>& texts, int32_t character = 1, int32_t voice = 0) {
    script = &AttachScript(*app);
    std::string block;
    std::vector<Index> index;
    std::vector<Cmd> list;
    for (size_t i = 0; i < texts.size(); ++i) {
      // Text ids start at 1, and each entry gives the offset and length in bytes within the joined
      // block. For "A,one" and "A,two" the entries are 1, 0, 5 and 2, 5, 5.
      index.push_back({uint32_t(i + 1), uint32_t(block.size()), uint32_t(texts[i].size())});
      block += texts[i];
      list.push_back(Cmd{.opcode = 1, .character = character, .kindA = voice, .valueA = 9,
                         .argument = int32_t(i + 1)});
    }
    // Both parts hold the same commands. Scene 0 is the first record of the act and scene 3, part
    // 2 the second, so a test can move to another read mark without new texts.
    Archive("data.fpk", {{"ACT_A_EN.DAT", table({Rec{.scene = 0, .caption = "Start"},
                                                  Rec{.scene = 3, .part = 2}})},
                         {"ACT_A_EN.TXD", block},
                         {"ACT_A_EN.PTR", text_index(index)},
                         {"A0000_00.spt", commands(list)},
                         {"A0003_02.spt", commands(list)}});
    // A failed ASSERT leaves only this helper; the calling test would carry on without a loaded
    // part.
    ASSERT_TRUE(script->Load(0, 0, 0));
  }
  // Runs the command at the cursor.
  void Next() {
    // Fetching a command moves the cursor past it, so the first command runs with index 1. Read
    // marks and backlog positions use that number.
    ScriptCommand* command = script->NextCommand();
    ASSERT_NE(command, nullptr);
    app->ExecTextCommand(command);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const CKMStringU& l : app->messageWindow.lines) out.push_back(Utf8(l));
    return out;
  }

  LanguageRecord language;
};

// The speaker is what stands before the comma, and a text without one gives an empty page. A name
// made only of ＊ is blanked. In a wrapping language the marker \n turns into a space, otherwise it
// starts a new line. $L gives size 2 and $S size 0; both codes stay in the stored line but are not
// counted, so "$Lbig" and "$Ssmallx" make 3 + 6 = 9. The narrator has neither a name nor a voice
// line, even with voice 12.
TEST_F(TextCommandTest, PagesOfBothKindsOfLanguage) {
  struct Case {
    const char* text;
    bool autowrap;
    int32_t character, voice;
    std::string speaker;
    std::vector<std::string> lines;
    std::vector<int32_t> sizes;
    int32_t charCount;
    bool voiceLine;
  } cases[] = {
      {"Ann,Hello", true, 1, 0, "Ann", {"Hello", "", "", ""}, {1, 1, 1, 1}, 5, false},
      {"no comma", true, 1, 0, "", {"", "", "", ""}, {1, 1, 1, 1}, 0, false},
      {",abc", true, 1, 0, "", {"abc", "", "", ""}, {1, 1, 1, 1}, 3, false},
      {"＊＊＊＊＊,abc", true, 1, 0, "", {"abc", "", "", ""}, {1, 1, 1, 1}, 3, false},
      {"＊,abc", false, 1, 0, "", {"abc", "", "", ""}, {1, 1, 1, 1}, 3, false},
      {"Ann,aaaa\\nbbbb", true, 1, 0, "Ann", {"aaaa bbbb", "", "", ""}, {1, 1, 1, 1}, 9, false},
      {"Ann,aaaa\\nbbbb", false, 1, 0, "Ann", {"aaaa", "bbbb", "", ""}, {1, 1, 1, 1}, 8,
       false},
      {"Ann,aaaa bbbb cccc dddd", true, 1, 0, "Ann", {"aaaa bbbb ", "cccc dddd", "", ""},
       {1, 1, 1, 1}, 19, false},
      // Five lines of either kind: the fifth is dropped. The count is of what is drawn: no
      // line markers, codes or ruby groups, nothing of a dropped line.
      {"A,aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj", true, 1, 0, "A",
       {"aaaa bbbb ", "cccc dddd ", "eeee ffff ", "gggg hhhh "}, {1, 1, 1, 1}, 40, false},
      {"A,a\\nb\\nc\\nd\\ne", false, 1, 0, "A", {"a", "b", "c", "d"}, {1, 1, 1, 1}, 4, false},
      {"A,$Lbig\\n$Ssmall[k:yomi]x[/k]", false, 1, 0, "A", {"$Lbig", "$Ssmallx", "", ""},
       {2, 0, 1, 1}, 9, false},
      {"A,said", true, 1, 12, "A", {"said", "", "", ""}, {1, 1, 1, 1}, 4, true},
      {"Narrator,told", true, kNarrator, 12, "", {"told", "", "", ""}, {1, 1, 1, 1}, 4, false},
      {"@flag100@,x@flag100@", true, 1, 0, "42", {"x42", "", "", ""}, {1, 1, 1, 1}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.autowrap ? " (wrapping)" : " (markers)"));
    language.autowrap = c.autowrap;
    app->game.flags[100] = 42;
    Texts({c.text}, c.character, c.voice);
    // The window is filled with leftovers of a page in progress, so the zeros checked below show
    // that the command resets them.
    app->messageWindow.rubyList.push_back(RubyTag());  // the previous page's
    app->messageWindow.pageComplete = 1;
    app->messageWindow.revealed = 30;
    app->messageWindow.lineIndex = 3;
    app->tick = 500;
    Next();
    const MessageWindowState& m = app->messageWindow;
    EXPECT_EQ(Utf8(m.speakerName), c.speaker);
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(std::vector<int32_t>(m.lineSize, m.lineSize + 4), c.sizes);
    EXPECT_EQ(m.charCount, c.charCount);
    EXPECT_EQ(m.voiceLine != 0, c.voiceLine);
    // Only the case with a ruby group may hold a tag, and just its own; the leftover one must be
    // gone in each round.
    EXPECT_EQ(m.rubyList.size(), c.lines[1] == "$Ssmallx" ? 1u : 0u);
    EXPECT_EQ(m.pageComplete, 0);
    EXPECT_EQ(m.revealed, 0);
    EXPECT_EQ(m.lineIndex, 0);
    EXPECT_EQ(m.pageStartTick, 500u);
    EXPECT_EQ(m.sizeClass, 1);
    EXPECT_EQ(m.vAlign, 1);
  }
  // The name is centred on the plate by its width in the plate's font.
  const FontHolder* font = app->composer().MeasureFont(2);
  ASSERT_NE(font, nullptr);
  // The last case left 42 as the speaker, so the width is that of its two digits, and half of it
  // is taken off to the left.
  EXPECT_EQ(app->messageWindow.nameOffsetX, -(font->GetCharWidth('4') + font->GetCharWidth('2')) / 2);
  EXPECT_EQ(Utf8(app->messageWindow.plateName), "42");
  EXPECT_TRUE(Boxes().empty());
}

// A read line takes the read colour only if that setting is on. It becomes the brighter R1 when
// style 1, the speaker setting and a speaker other than the narrator come together. The shadow is
// black when that setting is on and the narrator is not speaking, otherwise D, and the edge is D
// throughout.
TEST_F(TextCommandTest, ColoursByReadStateAndSwitches) {
  constexpr uint32_t W = 0xFFFFFF, R = 0xCDC1B4, R1 = 0xF9EDDC, D = 0x0B0B38, B = 0x000000;
  struct Case {
    bool read, readColour, distinguish, narration;
    int32_t style;
    uint32_t text, shadow, edge;
  } cases[] = {
      {false, true, false, false, 0, W, D, D},  {false, true, true, false, 0, W, B, D},
      {false, true, true, true, 1, W, D, D},    {true, true, false, false, 1, R, D, D},
      {true, true, true, false, 0, R, B, D},    {true, true, true, false, 1, R1, B, D},
      {true, true, true, true, 1, R, D, D},     {true, false, true, false, 1, W, B, D},
      {true, false, false, false, 0, W, D, D},  {true, true, true, false, 7, R, B, D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "read " << c.read << " colour " << c.readColour
                                      << " distinguish " << c.distinguish << " narration "
                                      << c.narration << " style " << c.style);
    Texts({"A,line"}, c.narration ? kNarrator : 1);
    app->system.readTextColour = c.readColour;
    app->system.otherSpeakerColour = c.distinguish;
    app->game.flags[kFlagMessageStyle] = c.style;
    // A line counts as read when its index is not above the mark, so a mark of 1 covers the
    // command about to run and 0 does not.
    app->persistent.readMarks[0] = c.read ? 1 : 0;  // the next command's index is 1
    Next();
    const MessageWindowState& m = app->messageWindow;
    EXPECT_EQ(m.textColour, c.text);
    EXPECT_EQ(m.shadowColour, c.shadow);
    EXPECT_EQ(m.outlineColour, c.edge);
    EXPECT_EQ(m.alreadyRead != 0, c.read);
    EXPECT_EQ(app->persistent.readMarks[0], 1);
  }
}

TEST_F(TextCommandTest, StyleGivesFrameAndNovelTint) {
  // Styles 0 and 1 share an empty frame and differ in tint. The unknown style -1 gets the frame
  // and tint of style 0.
  struct Case {
    int32_t style;
    plat::Rect frame;
    uint8_t red, green, blue;
  } cases[] = {
      {0, {0, 0, 0, 0}, 0xF3, 0xAE, 0x36},         {1, {0, 0, 0, 0}, 0x76, 0xEA, 0xDE},
      {2, {0, 554, 0, 0}, 0xFF, 0x9D, 0xE1},       {3, {1024, 166, 0, 451}, 0x98, 0x9F, 0xEF},
      {-1, {0, 0, 0, 0}, 0xF3, 0xAE, 0x36},
  };
  // One text for each case, as every round uses up a command.
  Texts({"A,x", "A,x", "A,x", "A,x", "A,x"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    app->game.flags[kFlagMessageStyle] = c.style;
    Next();
    const MessageWindowState& m = app->messageWindow;
    EXPECT_EQ(m.elementSource.left, c.frame.left);
    EXPECT_EQ(m.elementSource.top, c.frame.top);
    EXPECT_EQ(m.elementSource.bottom, c.frame.bottom);
    EXPECT_EQ(m.tintRed, c.red);
    EXPECT_EQ(m.tintGreen, c.green);
    EXPECT_EQ(m.tintBlue, c.blue);
    EXPECT_EQ(m.tintAmount, 148);
  }
}

TEST_F(TextCommandTest, ReadMarksOnlyGrowAndStayWithinSixteenBits) {
  app->system.readTextColour = 1;
  Texts({"A,one", "A,two", "A,three"});
  Next();  // index 1: unread, the mark becomes 1
  EXPECT_FALSE(app->messageWindow.alreadyRead);
  EXPECT_EQ(app->persistent.readMarks[0], 1);
  // Moving the cursor back replays index 1 against a mark of 1, so the line is now read and the
  // mark stays.
  script->SetCursor(0);  // read again, as after a load
  Next();
  EXPECT_TRUE(app->messageWindow.alreadyRead);
  EXPECT_EQ(app->messageWindow.textColour, 0xCDC1B4u);
  EXPECT_EQ(app->persistent.readMarks[0], 1);
  // These run index 2 and index 3. The second is above the mark of 2 left by the first, so it is
  // still unread.
  Next();
  Next();  // a later command raises it
  EXPECT_FALSE(app->messageWindow.alreadyRead);
  EXPECT_EQ(app->persistent.readMarks[0], 3);

  // The second record of the act is scene id 1.
  ASSERT_TRUE(script->Load(0, 3, 2));
  Next();
  EXPECT_EQ(app->persistent.readMarks[1], 1);
  EXPECT_EQ(app->persistent.readMarks[0], 3);

  // An index beyond what the file keeps: the mark stops at 65535, the line stays unread.
  script->cursor = 70000;
  app->ExecTextCommand(&script->commands[0]);
  EXPECT_EQ(app->persistent.readMarks[1], 65535);
  EXPECT_FALSE(app->messageWindow.alreadyRead);
}

// Scenes 0 to 4999 have a mark; -1 and 5000 must be ignored. A lower or equal index changes
// nothing, and 65536 against a full mark stays at 65535 instead of wrapping round.
TEST(ReadMark, RaisedOnlyUpwardAndCapped) {
  struct Case {
    int32_t scene, before, index, after;
  } cases[] = {
      {0, 0, 5, 5},         {4999, 5, 3, 5},         {2, 0, 70000, 65535},
      {2, 65535, 65536, 65535}, {2, 9, 9, 9},        {-1, 0, 5, 0},
      {5000, 0, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    PersistentValues v;
    // For a scene outside the range slot 0 is watched instead, as indexing with the scene itself
    // would leave the array.
    const size_t at = c.scene >= 0 && c.scene < 5000 ? size_t(c.scene) : 0;
    v.readMarks[at] = c.before;
    v.RaiseReadMark(c.scene, c.index);
    EXPECT_EQ(v.readMarks[at], c.after);
  }
}

TEST_F(TextCommandTest, BacklogEntryCarriesThePageAndTheState) {
  language.autowrap = false;
  Texts({"Ann,first\\nsecond", "Bob,third"}, 3, 44);
  app->game.backgroundId = 10;
  app->game.flags[500] = 5;
  // A pending background replaces the current one in the entry's copy of the game state only: the
  // entry gets 77 while the live state stays at 10.
  app->pendingBackground = 77;
  app->standing().Slots()[2].imageId = 123;
  app->shownLines.Edit(app->WaitForDrawThread()) = {CKMStringU(u"old")};
  app->textMode = 0;
  app->lineContinues = 1;
  // The cursor starts away from 0 so that its reset by the new entry can be seen.
  app->backlog.cursor = 9;
  Next();
  ASSERT_EQ(app->backlog.entries.size(), 1u);
  const BacklogEntry& e = app->backlog.entries.back();
  EXPECT_EQ(Utf8(e.speakerName), "Ann");
  EXPECT_EQ(Utf8(e.lines[0]), "first");
  EXPECT_EQ(Utf8(e.lines[1]), "second");
  EXPECT_EQ(Utf8(e.lines[2]), "");
  EXPECT_EQ(e.character, 3);
  EXPECT_EQ(e.voice, 44);
  EXPECT_EQ(e.game.backgroundId, 77);
  EXPECT_EQ(e.game.flags[500], 5);
  EXPECT_EQ(e.game.scriptAct, 0);
  EXPECT_EQ(e.game.scriptScene, 0);
  EXPECT_EQ(e.game.scriptPart, 0);
  // The recorded position is the one after the shown command: 1 for the first text, and 2 for the
  // second one further down.
  EXPECT_EQ(e.game.scriptCommandIndex, 1);
  EXPECT_EQ(e.kgSlots[2].imageId, 123);
  ASSERT_EQ(e.novelLines.size(), 1u);
  EXPECT_EQ(Utf8(e.novelLines[0]), "old");
  EXPECT_EQ(e.lineContinues, 1);
  EXPECT_EQ(e.pageStart, 1);
  EXPECT_EQ(app->backlog.cursor, 0);
  EXPECT_EQ(app->game.backgroundId, 10);  // the live state keeps its background

  // No pending background: the entry keeps the current one; the position follows the part.
  app->pendingBackground = -1;
  ASSERT_TRUE(script->Load(0, 3, 2));
  Next();
  Next();
  const BacklogEntry& f = app->backlog.entries.back();
  EXPECT_EQ(f.game.backgroundId, 10);
  EXPECT_EQ(f.game.scriptScene, 3);
  EXPECT_EQ(f.game.scriptPart, 2);
  EXPECT_EQ(f.game.scriptCommandIndex, 2);
  EXPECT_EQ(Utf8(f.lines[0]), "third");
}

// Before a new page is shown, the history either takes in the previous page's lines or is emptied.
// Mode 1 adds them, 0 + 2 = 2, but 12 held lines are cleared and a page starts. Mode 0 adds them
// only if the line continues, 3 + 2 = 5, clears otherwise, and marks a page start both times. Mode
// 2 leaves the history at 3.
TEST_F(TextCommandTest, NovelModeFeedsTheHistoryAndMarksPageStarts) {
  language.autowrap = false;
  struct Case {
    int32_t textMode;
    bool lineContinues;
    size_t historyBefore;
    size_t historyAfter;  // the previous page has two lines
    bool pageStart;
  } cases[] = {
      {1, false, 0, 2, false},  {1, false, 12, 0, true},  {0, true, 3, 5, true},
      {0, false, 3, 0, true},   {2, false, 3, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.textMode << " history "
                                      << c.historyBefore);
    Texts({"A,p1\\np2", "A,q1\\nq2\\nq3"});
    app->backlog.entries.clear();
    // The first page is shown outside novel mode so that its two lines stand in the window as the
    // previous page. Out of that mode a page is marked as a start.
    app->game.novelMode = 0;
    Next();  // the previous page, out of novel mode
    EXPECT_EQ(app->backlog.entries.back().pageStart, 1);
    app->game.novelMode = 1;
    app->textMode = c.textMode;
    app->lineContinues = c.lineContinues;
    // Setting the history here, after the first page, gives each case its exact starting length.
    app->shownLines.Edit(app->WaitForDrawThread()).assign(c.historyBefore, CKMStringU(u"h"));
    Next();
    EXPECT_EQ(app->shownLines->size(), c.historyAfter);
    // Where lines were added, the last must be p2: the page now being shown is not in the history
    // yet.
    if (c.historyAfter == c.historyBefore + 2) {
      EXPECT_EQ(Utf8(app->shownLines.Edit(app->WaitForDrawThread()).back()), "p2");
    }
    EXPECT_EQ(app->backlog.entries.back().pageStart != 0, c.pageStart);
    // The entry copies the history after the update, so both lengths agree.
    EXPECT_EQ(app->backlog.entries.back().novelLines.size(), c.historyAfter);
  }
}

// The flag numbers the pages 0 to 100 through a single replayed text. With room for 100 entries,
// page 0 is the one to go and page 1 becomes the oldest.
TEST_F(TextCommandTest, TheHundredAndFirstPageDropsTheOldest) {
  language.autowrap = false;
  Texts({"A,@flag100@"});
  for (int i = 0; i < 101; ++i) {
    app->game.flags[100] = i;
    script->SetCursor(0);
    Next();
  }
  ASSERT_EQ(app->backlog.entries.size(), 100u);
  EXPECT_EQ(Utf8(app->backlog.entries.front().lines[0]), "1");
  EXPECT_EQ(Utf8(app->backlog.entries.back().lines[0]), "100");
}

TEST_F(TextCommandTest, MissingTextGivesAnEmptyPageThatIsStillRecorded) {
  Texts({"A,x"});
  // An old line is put in the window first, so the empty lines below show that a missing text
  // still clears the page.
  app->SetMessageLine(0, u"old");
  const ScriptCommand command{1, 1, 0, 0, 0, 0, 0, 99};  // no text of id 99
  app->ExecTextCommand(&command);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(app->messageWindow.charCount, 0);
  EXPECT_EQ(app->backlog.entries.size(), 1u);
  // A null command is ignored and adds no entry.
  app->ExecTextCommand(nullptr);
  EXPECT_EQ(app->backlog.entries.size(), 1u);
}

}  // namespace
