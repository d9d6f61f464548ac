// The character viewer's rules without a screen: counter digits, hint lines, the text dialog's
// check and line split, the photo's proposed name and its file type, and the dialog resources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/dialog_resources.h"
#include "platform/text/text.h"
#include "screens/kgview.h"

namespace {

TEST(KGViewCounter, ShowsTheLastThreeDigitsOfTheIndexPlusOneRightAligned) {
  struct Case {
    int32_t index;
    int32_t digits[3];  // from the right, 10 blank
  };
  // Places left of the number are blank, but zeros inside it are digits: index 99 shows 100, from
  // the right 0, 0, 1. Index 999 shows 1000, cut to three zeros, not three blanks.
  const std::vector<Case> cases = {
      {0, {1, 10, 10}},   // "1" at x 210
      {11, {2, 1, 10}},   // "12": the 1 at x 193, the 2 at x 210
      {98, {9, 9, 10}},
      {99, {0, 0, 1}},
      {998, {9, 9, 9}},
      {999, {0, 0, 0}},  // 1000 shows its last three digits
  };
  for (const Case& c : cases) {
    const KGViewDigits d = KGViewCounterDigits(c.index);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(d.digit[j], c.digits[j]) << c.index << " place " << j;
  }
  struct Digit {
    int32_t digit;
    plat::Rect rect;
  };
  // The digits lie side by side, 18 pixels wide, from x 365: digit 9 starts at 365 + 9 * 18 = 527
  // and ends at 545. The blank, 10, gets an empty rectangle instead of the cell after the 9.
  for (const Digit& d : {Digit{0, {365, 170, 383, 194}}, Digit{9, {527, 170, 545, 194}},
                         Digit{10, {0, 0, 0, 0}}}) {
    const plat::Rect r = KGViewDigitRect(d.digit);
    EXPECT_TRUE(r.left == d.rect.left && r.top == d.rect.top && r.right == d.rect.right &&
                r.bottom == d.rect.bottom)
        << d.digit;
  }
}

TEST(KGViewHint, TheTextSplitsAtItsFirstDollar) {
  struct Case {
    const char* text;
    const char* first;
    const char* second;
  };
  // Only the first dollar separates; later ones stay in the second line as text. Without a dollar
  // the whole text is the first line and the second is empty.
  const std::vector<Case> cases = {
      {"Size$Click to change", "Size", "Click to change"},
      {"One$two$three", "One", "two$three"},
      {"Only one line", "Only one line", ""},
      {"", "", ""},  // a missing key
      {"$", "", ""},
  };
  for (const Case& c : cases) {
    const KGViewHintLines lines = SplitKGViewHint(c.text);
    EXPECT_EQ(lines.first, c.first) << c.text;
    EXPECT_EQ(lines.second, c.second) << c.text;
  }
  EXPECT_STREQ(KGViewHintKey(19), "kgvSize");
  EXPECT_STREQ(KGViewHintKey(30), "kgvFace");
  EXPECT_STREQ(KGViewHintKey(37), "kgvChar");
  EXPECT_STREQ(KGViewHintKey(32), "kgvMesWindow");
  // An id without a hint gives an empty string and not a null pointer, which EXPECT_STREQ would
  // tell apart.
  EXPECT_STREQ(KGViewHintKey(-1), "");
}

// The check takes UTF-16, where "あ" is one unit; in UTF-8 it is three bytes, and 28 of them would
// count as 84.
std::u16string U(const std::string& utf8) { return plat::utf8_to_utf16(utf8); }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(KGViewTextCheck, LinesColumnsAndForbiddenCharactersInUtf16Units) {
  // The longest line that passes; one more character makes it too long.
  const std::string line28 = Repeat("a", 28);
  struct Case {
    std::string name;
    std::string text;
    int32_t message;
  };
  // Line feeds decide the number of lines: "a\r\nb\r\nc\r\n" has three, which open a fourth, empty
  // line, and that is already too many. A forbidden character is reported ahead of the other
  // errors, as the text with five line feeds and a final "&" shows. Carriage returns add nothing
  // to a line's length.
  const std::vector<Case> cases = {
      {"three lines of 28", line28 + "\r\n" + line28 + "\r\n" + line28, 0},
      {"29 in the first line", line28 + "b\r\nx", kKGViewLineTooLongId},
      {"29 in the last line", "x\r\ny\r\n" + line28 + "b", kKGViewLineTooLongId},
      {"three line feeds", "a\r\nb\r\nc\r\n", kKGViewTooManyLinesId},
      {"four lines", "a\nb\nc\nd", kKGViewTooManyLinesId},
      {"& before the length checks", Repeat(line28 + "\r\n", 5) + "&", kKGViewForbiddenCharacterId},
      {"a backslash", "C:\\", kKGViewForbiddenCharacterId},
      {"every forbidden character", "$", kKGViewForbiddenCharacterId},
      {"percent", "100%", kKGViewForbiddenCharacterId},
      {"brackets", "[x]", kKGViewForbiddenCharacterId},
      {"braces", "{x}", kKGViewForbiddenCharacterId},
      {"a lone CR counts nothing", line28 + "\r\r\r", 0},
      {"28 full-width characters", Repeat("あ", 28), 0},
      {"29 full-width characters", Repeat("あ", 29), kKGViewLineTooLongId},
      // Both hold 0x5C as their second byte in the program's code page.
      {"ソ and 表 pass", "ソ表ソ表", 0},
      {"an empty text", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckKGViewText(U(c.text)), c.message) << c.name;
}

TEST(KGViewTextSplit, LinesKeepTheirCarriageReturns) {
  struct Case {
    std::string text;
    std::string lines[3];
  };
  // The split is at the line feed alone, so a carriage return before it stays at the end of its
  // line. Text beyond the third line is dropped, and lines the text does not reach come back
  // empty.
  const std::vector<Case> cases = {
      {"one\r\ntwo\r\nthree", {"one\r", "two\r", "three"}},
      {"one\r\n\r\nthree", {"one\r", "\r", "three"}},
      {"one\r\ntwo\n\n\n", {"one\r", "two", ""}},
      {"", {"", "", ""}},
      {"just one", {"just one", "", ""}},
  };
  for (const Case& c : cases) {
    // Filled beforehand so that a line the split leaves untouched shows up as a failure; an empty
    // text must clear all three.
    std::string lines[3] = {"x", "y", "z"};
    SplitKGViewText(c.text, lines);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i], c.lines[i]) << c.text << " line " << i;
  }
}

TEST(KGViewPhoto, TheProposedNameHoldsTheLocalDateAndTimeZeroPadded) {
  plat::LocalTime t;
  // Month, day, hour, minute and second all have one digit, so each would shorten the name if its
  // leading zero were lost: 9:05:04 must give 090504.
  t.year = 2026;
  t.month = 3;
  t.day = 7;
  t.hour = 9;
  t.minute = 5;
  t.second = 4;
  EXPECT_EQ(KGViewPhotoFileName(t), "ヴェロミラプラス_(20260307)_(090504).png");
}

TEST(KGViewPhoto, ANameEndingInPngInAnyCaseIsWrittenAsPng) {
  // The dot belongs to the ending: ".png" alone counts, "png" does not. Only the end of the name
  // matters, so "a.png.bak" is a JPEG, and names shorter than the ending, even an empty one, must
  // give false.
  for (const char* png : {"a.png", "/x/y.PNG", "b.Png", ".png"})
    EXPECT_TRUE(KGViewPhotoIsPng(png)) << png;
  for (const char* jpeg : {"a.jpg", "a.jpeg", "png", "a.png.bak", "a.pn", ""})
    EXPECT_FALSE(KGViewPhotoIsPng(jpeg)) << jpeg;
}

TEST(KGViewResources, TheTextDialogAndItsMessagesAreProgramResources) {
  const plat::DialogTemplate* t = FindDialogResource(kKGViewTextDialogId);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->title, u"メッセージウィンドウの内容を編集");
  EXPECT_EQ(t->width, 309);
  EXPECT_EQ(t->height, 100);
  // Both start false, so a control that is missing fails the test just as one of the wrong kind or
  // style does.
  bool combo = false, edit = false;
  for (const plat::ControlTemplate& c : t->controls) {
    if (c.id == kKGViewTextNameId)
      combo = c.kind == plat::ControlKind::combo && (c.style & plat::CBS_DROPDOWNLIST);
    if (c.id == kKGViewTextEditId)
      edit = c.kind == plat::ControlKind::edit && (c.style & plat::ES_MULTILINE);
  }
  EXPECT_TRUE(combo);
  EXPECT_TRUE(edit);
  EXPECT_EQ(std::u16string(FindStringResource(132)), u"入力エラー");
  EXPECT_EQ(std::u16string(FindStringResource(133)), u"1行当たりの文字数がオーバーしています");
  EXPECT_EQ(std::u16string(FindStringResource(134)), u"不正な文字が使用されました");
  EXPECT_EQ(std::u16string(FindStringResource(135)), u"行数がオーバーしています");
  // An id that has no string gives a null pointer, not an empty text.
  EXPECT_EQ(FindStringResource(136), nullptr);
}

}  // namespace
