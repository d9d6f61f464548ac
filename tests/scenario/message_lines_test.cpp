// The message window's page: lines with ruby tags and size classes, the speaker name, clearing,
// the notice, and a page set this way drawn with its ruby over the right characters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "platform/window/window.h"

namespace {

struct Tag {
  std::string text;
  int32_t column, line, rubyLength, baseLength;
  bool operator==(const Tag& o) const {
    return text == o.text && column == o.column && line == o.line && rubyLength == o.rubyLength &&
           baseLength == o.baseLength;
  }
};

std::ostream& operator<<(std::ostream& os, const Tag& t) {
  return os << "{" << t.text << " col " << t.column << " line " << t.line << " ruby "
            << t.rubyLength << " base " << t.baseLength << "}";
}

class MessageLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    app = std::make_unique<CQuillon>();
    app->ResetGameState();
  }
  static std::string U8(const CKMStringU& s) {
    return s.IsEmpty() ? std::string() : plat::utf16_to_utf8(s.GetString());
  }
  std::vector<Tag> Tags() const {
    std::vector<Tag> out;
    for (const RubyTag& t : app->messageWindow.rubyList)
      out.push_back({U8(t.text), t.charIndex, t.line, t.rubyLength, t.baseLength});
    return out;
  }
  std::unique_ptr<CQuillon> app;
};

TEST_F(MessageLinesTest, LinesTagsAndSizes) {
  const std::u16string longReading(300, u'r');
  const struct {
    std::u16string text;
    const char* shown;
    int32_t size;
    std::vector<Tag> tags;
  } cases[] = {
      {u"[k:abc]xy[/]z", "xyz", 1, {{"abc", 0, 2, 3, 2}}},
      // A picture character takes two columns, as drawing counts them.
      {u"&p;[k:ab]xy[/]", "&p;xy", 1, {{"ab", 2, 2, 2, 2}}},
      {u"&p;x[k:ab]y[/]", "&p;xy", 1, {{"ab", 3, 2, 2, 1}}},
      {u"$Lab[k:xy]cd[/]", "$Labcd", 2, {{"xy", 4, 2, 2, 2}}},
      // The unit after a code is never a tag: no ruby, and the closing tag finds none pending.
      {u"$L[k:ab]x[/]", "$Lx", 2, {}},
      {u"[k:ab]x$", "x$", 1, {}},  // '$' before the end stops the tags
      {u"[/]x", "x", 1, {}},
      {u"[a:first][b:second]xy[/]", "xy", 1, {{"second", 0, 2, 6, 2}}},
      {u"[nocolon]xy[/]", "xy", 1, {}},
      {u"x[k:ab", "x", 1, {}},  // unterminated: the rest is cut
      {u"[k:a:b]x[/]", "x", 1, {{"a:b", 0, 2, 3, 1}}},
      {u"[k:" + longReading + u"]x[/]", "x", 1, {{std::string(253, 'r'), 0, 2, 253, 1}}},
      {u"$Sab", "$Sab", 0, {}},
      {u"$S$L", "$S$L", 2, {}},
      {u"$L$S", "$L$S", 2, {}},
      {u"$M$S", "$M$S", 1, {}},
      {u"$S$M", "$S$M", 1, {}},
      {u"plain", "plain", 1, {}},
      {u"&$L;x", "&$L;x", 1, {}},    // inside a picture character
      {u"&&x;$L", "&&x;$L", 2, {}},  // "&&" starts the group at its second '&'
      {u"$$S", "$$S", 0, {}},        // "$$" is no code; the second '$' starts the next one
  };
  for (const auto& c : cases) {
    app->ClearMessageText();
    ASSERT_TRUE(app->SetMessageLine(2, c.text.c_str())) << plat::utf16_to_utf8(c.text);
    EXPECT_EQ(U8(app->messageWindow.lines[2]), c.shown) << plat::utf16_to_utf8(c.text);
    EXPECT_EQ(app->messageWindow.lineSize[2], c.size) << plat::utf16_to_utf8(c.text);
    EXPECT_EQ(Tags(), c.tags) << plat::utf16_to_utf8(c.text);
  }
}

TEST_F(MessageLinesTest, LineNumbersAboveThreeAreRefused) {
  for (int32_t n : {4, -1, 1000}) {
    EXPECT_FALSE(app->SetMessageLine(n, u"[k:ab]x[/]")) << n;
    EXPECT_TRUE(app->messageWindow.rubyList.empty()) << n;
  }
  for (int32_t n = 0; n < 4; ++n) EXPECT_TRUE(app->SetMessageLine(n, u"[k:ab]x[/]"));
  EXPECT_EQ(app->messageWindow.rubyList.size(), 4u);
  EXPECT_EQ(app->messageWindow.rubyList.back().line, 3);
}

TEST_F(MessageLinesTest, SpeakerNameAndClearing) {
  const struct {
    const char16_t* name;
    const char* stored;
    const char* plate;
    int32_t offset;
  } cases[] = {
      {u"abcd", "abcd", "abcd", -56},
      {u"abc", "abc", "abc", -42},
      {u"", "", "", 0},
      {u"\uFF0A", "", "", 0},
      {u"\uFF0A\uFF0A", "\xEF\xBC\x8A\xEF\xBC\x8A", "\xEF\xBC\x8A\xEF\xBC\x8A", -28},
      // Wider than the plate (28 a character without fonts): cut to fit, with an ellipsis.
      {u"abcdefghij", "abcdefghij", "abcdefgh\xE2\x80\xA6", -126},
  };
  for (const auto& c : cases) {
    app->SetSpeakerName(c.name);
    EXPECT_EQ(U8(app->messageWindow.speakerName), c.stored);
    EXPECT_EQ(U8(app->messageWindow.plateName), c.plate);
    EXPECT_EQ(app->messageWindow.nameOffsetX, c.offset) << c.stored;
  }
  app->SetSpeakerName(u"abcd");
  app->SetMessageLine(0, u"$La[k:b]c[/]");
  app->SetMessageLine(3, u"$Sz");
  app->ClearMessageText();
  for (const CKMStringU& line : app->messageWindow.lines) EXPECT_TRUE(line.IsEmpty());
  EXPECT_TRUE(app->messageWindow.speakerName.IsEmpty());
  EXPECT_TRUE(app->messageWindow.plateName.IsEmpty());
  EXPECT_EQ(app->messageWindow.nameOffsetX, 0);
  EXPECT_TRUE(app->messageWindow.rubyList.empty());
  EXPECT_EQ(app->messageWindow.lineSize[0], 2);  // sizes stay
  EXPECT_EQ(app->messageWindow.lineSize[3], 0);
}

TEST_F(MessageLinesTest, NoticeRunsSixtyFramesAndIsNotExtended) {
  app->tick = 100;
  app->ShowWindowNotice();
  EXPECT_EQ(app->highlight.value, 1);
  EXPECT_EQ(app->highlight.endFrame, 160u);
  app->tick = 150;
  app->ShowWindowNotice();  // runs already
  EXPECT_EQ(app->highlight.endFrame, 160u);
  // The frame ends it once the counter has passed the deadline.
  for (app->tick = 150; app->tick <= 160; ++app->tick) {
    app->UpdateGameStage();
    ASSERT_TRUE(app->highlight.on) << app->tick;
  }
  app->UpdateGameStage();
  EXPECT_FALSE(app->highlight.on);
  EXPECT_EQ(app->highlight.value, 0);

  app->ShowWindowNotice();
  app->HideWindowNotice();
  EXPECT_FALSE(app->highlight.on);
  EXPECT_EQ(app->highlight.value, 0);
  app->highlight.value = 5;
  app->HideWindowNotice();  // none runs: nothing changes
  EXPECT_EQ(app->highlight.value, 5);
}

// Records the text each game font draws; every character advances 10 pixels.
class RecordingFont : public CDD9Font {
 public:
  RecordingFont(int index, std::vector<std::string>* log) : m_index(index), m_log(log) {}
  int32_t DrawTextW(const char16_t* text, int32_t count, int32_t, int32_t) override {
    if (m_colour == 0xFFFFFF)  // the text colour only, not shadows
      m_log->push_back(std::to_string(m_index) + ":" +
                       plat::utf16_to_utf8(std::u16string(text, size_t(count))));
    return count * 10;
  }
  int32_t GetCharWidth(int32_t) const override { return 10; }

 private:
  int m_index;
  std::vector<std::string>* m_log;
};

TEST_F(MessageLinesTest, RubyAfterAPictureCharacterIsDrawnOverItsOwnBase) {
  std::vector<std::string> log;
  for (int i = 0; i < CQuillon::kGameFontCount; ++i)
    app->fonts.At(app->WaitForDrawThread(), i).m_fontObject = new RecordingFont(i, &log);
  app->services.findPictureCharacter = [](const char*) { return nullptr; };
  app->messageWindow.textColour = 0xFFFFFF;
  app->SetMessageLine(0, u"&p;x[k:ab]y[/]z");
  app->SetMessageLine(1, u"$Lq[k:cd]r[/]");
  app->drawCopy.Edit(app->WaitForDrawThread()).messageWindow = app->messageWindow;
  app->composer().DrawMessageText(app->WaitForDrawThread(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"2:x", "4:ab", "2:y", "2:z", "3:q", "4:cd", "3:r"}));
}

}  // namespace
