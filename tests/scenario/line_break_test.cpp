// Line breaking by width: break points, the 900-unit limit, overflow to the next break point and
// surrogate pairs.
#include "scenario/line_break.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every unit is 100 wide except the ones named: 'W' 1000, 'n' 50, and a code point above
// U+FFFF 300 (a low surrogate on its own would count 100).
int32_t Width(int32_t code) {
  if (code == 'W') return 1000;
  if (code == 'n') return 50;
  if (code > 0xFFFF) return 300;
  return 100;
}

int32_t Break(const std::u16string& text, int32_t start) {
  return FindLineBreakWith(text.c_str(), start, Width);
}

TEST(LineBreakTest, Table) {
  const struct {
    const char16_t* text;
    int32_t start;
    int32_t next;
  } cases[] = {
      {u"", 0, 1},                        // nothing left
      {u"abc def", 7, 8},                 // start at the terminator
      {u"abc def", 0, 8},                 // fits: past the end
      {u"aaaa bbbbbbbb", 0, 5},           // the second word crosses 900: break after the space
      {u"aaaa bbbbbbbb", 5, 14},          // the next line is the second word
      {u"aaaa.bbbbbbbb", 0, 14},          // a full stop is punctuation, never a break
      {u"aaaa..bbbbbbb", 0, 14},          // nor a doubled one
      {u"aaaa--bbbbbbb", 0, 6},           // only the last of a doubled hyphen breaks
      {u"aaaa-bbbbbbbb", 0, 5},           // a single hyphen is
      {u"aaaa)bbbbbbbb", 0, 5},           // so is a closing bracket
      {u"aaaa(bbbbbbbb", 0, 14},          // an opening bracket never is
      {u"aaaa\u3000bbbbbbbbb", 0, 5},     // ideographic space
      {u"W bbbb", 0, 2},                  // one wide word: ends at its space
      {u"aaaaaaaaaaaaa bb", 0, 14},       // no break inside 900: runs on to the next one
      {u"aaaaaaaaaaaaaaaa", 0, 17},       // no break point at all: one line
      {u" aaaaaaaaaaaaaaa b", 0, 17},     // a leading space is no candidate for its line
      {u"nnnnnnnnnnnnnnnnnnn x", 0, 20},  // 19 x 50 = 950 > 900 only once the space is reached
      {u"aaa nnnnnnnnnnx", 0, 16},        // 900 before the last unit is not over the limit
  };
  for (const auto& c : cases) {
    const std::u16string text = c.text;
    EXPECT_EQ(Break(text, c.start), c.next) << "start " << c.start << " of " << text.size();
  }
}

TEST(LineBreakTest, BreakPointSets) {
  for (char16_t c : std::u16string(u" \t\n\u3000>-})]"))
    EXPECT_TRUE(IsLineBreakPoint(c, u'a')) << int(c);
  for (char16_t c : std::u16string(u"(<{[.,!?:;a\u3001"))
    EXPECT_FALSE(IsLineBreakPoint(c, u'a')) << int(c);
  EXPECT_FALSE(IsLineBreakPoint(u'-', u'-'));
  EXPECT_TRUE(IsLineBreakPoint(u'-', 0));
}

TEST(LineBreakTest, SurrogatePairIsMeasuredOnceAndNeverSplit) {
  // Eight units of 100 (800), then a pair of 300: over the limit only after the pair, so the
  // space after it ends the line and the pair stays whole on it.
  std::u16string text = u"aaaaaaaa\U0001F600 b";
  ASSERT_EQ(text.size(), 12u);
  EXPECT_EQ(Break(text, 0), 11);
  // Measured as one character of 300: six of them (1800) with spaces after each third.
  text = u"\U0001F600\U0001F600\U0001F600 \U0001F600\U0001F600\U0001F600 c";
  EXPECT_EQ(Break(text, 0), 7);  // 900 after the first three is not over the limit
  int32_t calls = 0;
  FindLineBreakWith(u"\U0001F600", 0, [&](int32_t code) {
    ++calls;
    EXPECT_EQ(code, 0x1F600);
    return 10;
  });
  EXPECT_EQ(calls, 1);
}

}  // namespace
