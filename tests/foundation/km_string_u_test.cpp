// CKMStringU and CKMStringU8: character stepping, search and replace, parts, formatting, the
// UTF-8 tokenizer, and the code-page conversions.
#include "foundation/km_string_u.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the wide and UTF-8 string classes and the code-page functions against literal results,
// mostly through tables of cases whose label is shown by SCOPED_TRACE when a row fails. The
// helpers first turn results into standard strings. U and U8 map a null data pointer to an empty
// string, so a test that cares about the difference must look at GetString itself. The Replace
// test runs each row through both classes, converting the wide literals with ToUtf8.
std::u16string U(const CKMStringU& s) {
  return s.GetString() ? s.GetString() : u"";
}
std::string U8(const CKMStringU8& s) {
  return s.GetString() ? s.GetString() : "";
}

// The conversion functions' buffers are released with std::free here, so they have to come from
// malloc; plain delete would not match.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// Takes over the buffer: the returned copy is made before hold goes out of scope and frees it.
// Null becomes "<null>", so a table row can tell a failed conversion from an empty result.
std::string Owned(char* p) {
  std::unique_ptr<char, FreeDeleter> hold(p);
  return p ? std::string(p) : std::string("<null>");
}
std::u16string Owned(char16_t* p) {
  std::unique_ptr<char16_t, FreeDeleter> hold(p);
  return p ? std::u16string(p) : std::u16string(u"<null>");
}
// Uses a conversion that is itself tested below, so a fault in WideToMultiByte also shows up in
// the Replace test.
std::string ToUtf8(const char16_t* text) {
  return Owned(WideToMultiByte(text, kCodePageUtf8));
}

TEST(CKMStringU8Chars, SequenceLengthByLeadByte) {
  // The rows sit on both sides of each range limit. 0xC1 gives 0 because it could only start an
  // overlong form, and 0xF5 because it would lie above U+10FFFF.
  const struct {
    unsigned char lead;
    int bytes;
  } cases[] = {{0x00, 1}, {0x41, 1}, {0x7F, 1}, {0x80, 0}, {0xC1, 0}, {0xC2, 2}, {0xDF, 2},
               {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lead);
    EXPECT_EQ(CKMStringU8::GetCharBytes(c.lead), c.bytes);
  }
}

TEST(CKMStringU8Chars, NextCharStepsAtLeastOneByteAndNeverPastTheEnd) {
  const struct {
    const char* text;
    int step;
  } cases[] = {
      {"\x80z", 1},          // a stray byte alone
      {"\xE3\x81\x82z", 3},  // あ
      {"\xF0\x9F\x98\x80z", 4},
      {"\xE3\x81", 2},  // cut by the terminator: stop there
      {"\xF0", 1},
      {"a", 1},
  };
  // The stray 0x80 has length 0 by GetCharBytes, yet the step must be 1, or a loop over the text
  // would never end.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CKMStringU8::NextChar(c.text) - c.text, c.step);
  }
  EXPECT_EQ(CKMStringU8::NextChar(nullptr), nullptr);
  // Only the first character counts, so the x after the second one does not matter.
  EXPECT_TRUE(CKMStringU8::CharEquals("\xE3\x80\x81", "\xE3\x80\x81x"));
  EXPECT_FALSE(CKMStringU8::CharEquals("\xE3\x80\x81", "\xE3\x80\x82"));
  // A sequence cut after two bytes is not equal to the whole three-byte character it begins.
  EXPECT_FALSE(CKMStringU8::CharEquals("\xE3\x80", "\xE3\x80\x81"));
  EXPECT_FALSE(CKMStringU8::CharEquals(nullptr, "a"));
}

TEST(CKMStringUChars, SurrogatePairsStepAsOneCharacter) {
  // The pair is U+1F600: 0x10000 + 0x3D * 0x400 + 0x200. Both units must be passed in one step,
  // which puts x at unit index 2.
  const char16_t pair[] = {0xD83D, 0xDE00, u'x', 0};
  EXPECT_EQ(CKMStringU::NextChar(pair), pair + 2);
  const char16_t cut[] = {0xD83D, 0};
  EXPECT_EQ(CKMStringU::NextChar(cut), cut + 1);  // never over the terminator
  EXPECT_EQ(CKMStringU::NextChar(nullptr), nullptr);
  // The answer depends on one unit alone: 0xDBFF is the last high surrogate and announces two
  // units, 0xDC00 is the first low one and counts as one.
  EXPECT_EQ(CKMStringU::GetCharUnits(0xDBFF), 2);
  EXPECT_EQ(CKMStringU::GetCharUnits(0xDC00), 1);

  CKMStringU s(pair);
  EXPECT_EQ(s.Find(char16_t(0xDE00), 0), -1);  // the low half is never a character
  // The search compares the unit at each character start, so a high half is found where its pair
  // begins.
  EXPECT_EQ(s.Find(char16_t(0xD83D), 0), 0);
  EXPECT_EQ(s.Find(u'x', 0), 2);
  // Index 3 is the length of the text, which is a valid start with nothing left to find.
  EXPECT_EQ(s.Find(u'x', 3), -1);
  EXPECT_EQ(CKMStringU(cut).Find(u'x', 0), -1);
}

TEST(CKMStringU, ReplaceCountsMatchesAndNeverRescansTheReplacement) {
  struct Case {
    const char16_t* text;
    const char16_t* from;
    const char16_t* to;
    int count;
    const char16_t* result;
  } cases[] = {
      {u"a-a-a", u"a", u"aa", 3, u"aa-aa-aa"},
      {u"aaa", u"aa", u"b", 1, u"ba"},
      {u"abc", u"x", u"y", 0, u"abc"},
      {u"abc", u"", u"y", 0, u"abc"},
      {u"", u"a", u"y", 0, u""},
      {u"a.b.", u".", u"", 2, u"ab"},
  };
  // In "aaa" the match at 0 uses up two units and the single a left over cannot match, giving "ba"
  // and a count of 1. In "a-a-a" the replacement contains the search text, so scanning it again
  // would never finish. An empty search text matches nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text) + " / " + ToUtf8(c.from));
    CKMStringU s(c.text);
    EXPECT_EQ(s.Replace(c.from, c.to), c.count);
    EXPECT_EQ(U(s), c.result);
    CKMStringU8 s8(ToUtf8(c.text).c_str());
    EXPECT_EQ(s8.Replace(ToUtf8(c.from).c_str(), ToUtf8(c.to).c_str()), c.count);
    EXPECT_EQ(U8(s8), ToUtf8(c.result));
  }
}

TEST(CKMStringU, PartsFindAndAppend) {
  CKMStringU s(u"abcdef");
  struct Case {
    const char* name;
    CKMStringU got;
    const char16_t* want;
  } cases[] = {
      {"left_0", s.Left(0), u""},
      {"left_2", s.Left(2), u"ab"},
      {"left_all", s.Left(99), u"abcdef"},
      {"mid_at_length", s.Mid(6), u""},
      {"mid_2", s.Mid(2), u"cdef"},
      {"mid_count", s.Mid(1, 2), u"bc"},
      {"mid_count_past_end", s.Mid(5, 9), u"f"},
      {"mid_count_0", s.Mid(0, 0), u""},
  };
  // Counts past the end are cut to what is left: Mid(5, 9) of six units gives just "f". A start
  // equal to the length is allowed and gives an empty part.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(U(c.got), c.want);
  }
  EXPECT_EQ(s.Find(CKMStringU(u"cd"), 0), 2);
  EXPECT_EQ(s.Find(CKMStringU(u"cd"), 3), -1);
  // An empty search text is not found, unlike in std::u16string::find, which would return 0.
  EXPECT_EQ(s.Find(CKMStringU(u""), 0), -1);
  CKMStringU t;
  t += s;
  t += CKMStringU(u"!");
  // Appending a string without data must leave the text as it was.
  t += CKMStringU();
  EXPECT_EQ(U(t), u"abcdef!");
}

TEST(CKMStringU, EmptyLeavesNoDataAndEverythingStillWorks) {
  CKMStringU s(u"text");
  s.Empty();
  // Empty drops the data pointer itself, so the calls that follow all have to cope with null data.
  EXPECT_EQ(s.GetString(), nullptr);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.Find(u'a', 0), -1);
  EXPECT_TRUE(s.Left(3).IsEmpty());
  EXPECT_TRUE(s.ToAnsi().IsEmpty());
  EXPECT_TRUE(s.EqualsNoCase(CKMStringU()));
  CKMStringU copy(s);
  EXPECT_TRUE(copy.IsEmpty());
  // Appending has to start again from null data.
  s += CKMStringU(u"back");
  EXPECT_EQ(U(s), u"back");

  CKMStringU8 n("x");
  n.Empty();
  EXPECT_EQ(n.GetString(), nullptr);
  EXPECT_EQ(n.GetAt(), 0);
  // A string without data equals one built from an empty literal.
  EXPECT_TRUE(n == CKMStringU8(""));
  EXPECT_TRUE(n.TokenizeFirst(",").IsEmpty());
  EXPECT_TRUE(n.GetFirstLine().IsEmpty());
}

TEST(CKMStringU, EqualsNoCaseFoldsLettersOfTheGamesScripts) {
  // After the ASCII letters come a Latin, a Greek, a Cyrillic and a full-width letter, each paired
  // with its other case.
  EXPECT_TRUE(
      CKMStringU(u"Abc\u00C4\u0391\u0416\uFF21").EqualsNoCase(u"aBC\u00E4\u03B1\u0436\uFF41"));
  EXPECT_FALSE(CKMStringU(u"abc").EqualsNoCase(u"abd"));
  EXPECT_FALSE(CKMStringU(u"abc").EqualsNoCase(u"ab"));
  EXPECT_FALSE(CKMStringU(u"a").EqualsNoCase(CKMStringU()));
  // The two bytes after the letters are identical on both sides, so only the ASCII part needs
  // folding here.
  EXPECT_TRUE(CKMStringU8("Ab\xC3\x84").EqualsNoCase("aB\xC3\x84"));
  EXPECT_FALSE(CKMStringU8("\xC3\x84").EqualsNoCase("\xC3\xA4"));  // ASCII letters only
}

TEST(CKMStringU, FormatIsWideAndCutAt1023Units) {
  // 1023 units is the longest result that survives whole; the 2000-unit text loses everything
  // after that.
  const std::u16string exact(1023, u'x'), longer(2000, u'y');
  CKMStringU s;
  EXPECT_EQ(U(s.Format(u"%s", exact.c_str())), exact);
  EXPECT_EQ(U(s.Format(u"%s", longer.c_str())), longer.substr(0, 1023));
  EXPECT_EQ(U(s.Format(u"%d:%s", 5, u"\u8868")), u"5:\u8868");
  // An empty result holds no data at all, so GetString gives null and not a pointer to an empty
  // string.
  EXPECT_EQ(s.Format(u"").GetString(), nullptr);
  EXPECT_EQ(s.Format(u"%s%s").GetString(), nullptr);  // nothing passed, nothing read
}

TEST(CKMStringU, ToAnsiConvertsToCp932) {
  // In code page 932 this character is 0x95 0x5C, and its second byte has the value of a
  // backslash. The real backslash after it must still come out as a byte of its own.
  EXPECT_STREQ(CKMStringU(u"\u8868\\~").ToAnsi().GetString(), "\x95\x5C\\~");
  // A character that the code page lacks becomes a question mark.
  EXPECT_STREQ(CKMStringU(u"\u00E9").ToAnsi().GetString(), "?");
}

TEST(CKMStringU8, ByteCopyOfANarrowStringAndByteSearch) {
  CKMStringU8 s(CKMString("\x95\x5C.kg"));
  EXPECT_EQ(U8(s), "\x95\x5C.kg");
  // The match is the second byte of the two-byte character.
  EXPECT_EQ(s.Find('\\', 0), 1);  // bytes, no code page
  EXPECT_EQ(s.Find('.', 2), 2);
  EXPECT_EQ(s.Find('.', 3), -1);
  EXPECT_EQ(s.Find(CKMStringU8("kg"), 0), 3);
  EXPECT_EQ(U8(s.Mid(3)), "kg");
  EXPECT_EQ(U8(s.Left(2)), "\x95\x5C");
  EXPECT_TRUE(s.Mid(5).IsEmpty());
  EXPECT_EQ(s.GetAt(), '\x95');
  // Only the ASCII letters change; 0x95 and 0x5C stay, so the character is not damaged.
  s.MakeUpper();
  EXPECT_EQ(U8(s), "\x95\x5C.KG");
}

// Collects tokens up to and including the first empty one, which is how the tokenizer reports its
// end, so each expected list finishes with "". TokenizeNext continues on the same s that
// TokenizeFirst started. The limit of 100 keeps a tokenizer that never ends from hanging the test.
std::vector<std::string> Tokens8(const char* text, const char* delimiters) {
  CKMStringU8 s(text);
  std::vector<std::string> out;
  CKMStringU8 t = s.TokenizeFirst(delimiters);
  for (int i = 0; i < 100; ++i) {
    out.push_back(U8(t));
    if (t.IsEmpty()) break;
    t = s.TokenizeNext(delimiters);
  }
  return out;
}

TEST(CKMStringU8, TokenizerSplitsOnlyAtWholeCharacters) {
  using V = std::vector<std::string>;
  const char* comma = "\xE3\x80\x81";  // 、
  const char* stop = "\xE3\x80\x82";   // 。 shares its first two bytes with 、
  struct Case {
    std::string text;
    std::string delimiters;
    V tokens;
  } cases[] = {
      {std::string("a") + comma + "b" + comma + comma + "c", comma, {"a", "b", "c", ""}},
      {std::string("a") + comma + "b", stop, {std::string("a") + comma + "b", ""}},
      {std::string(comma) + "x " + stop, std::string(" ") + comma + stop, {"x", ""}},
      {" a  b ", " ", {"a", "b", ""}},
      {"abc", "", {""}},
      {"\xE3\x81", ",", {"\xE3\x81", ""}},  // cut sequence at the end
  };
  // Runs of delimiters count as one and leading ones are skipped. With stop as the delimiter, the
  // comma in the text must not split it, although a bytewise search would match its first two
  // bytes. An empty delimiter set gives no token at all rather than the whole text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Tokens8(c.text.c_str(), c.delimiters.c_str()), c.tokens);
  }
  EXPECT_EQ(CKMStringU8::SpanInSet(nullptr, ","), nullptr);
  EXPECT_EQ(CKMStringU8::FindFirstInSet("a", nullptr), nullptr);
  const char* t = ",,a";
  // With an empty set there is nothing to skip, so the start comes back.
  EXPECT_EQ(CKMStringU8::SpanInSet(t, ""), t);
  EXPECT_EQ(CKMStringU8::SpanInSet(t, ","), t + 2);
  EXPECT_EQ(*CKMStringU8::FindFirstInSet("abc", "x"), 0);  // none: the terminator
  EXPECT_EQ(*CKMStringU8::FindFirstInSet("ab,c", ","), ',');
}

TEST(CodePageConversion, RecodeAndItsShortcuts) {
  struct Case {
    const char* name;
    std::string got;
    std::string want;
  } cases[] = {
      {"sjis_to_utf8", Owned(SjisToUtf8("\x82\x9F\x95\x5C\\")), "\xE3\x81\x81\xE8\xA1\xA8\\"},
      {"utf8_to_sjis", Owned(Utf8ToSjis("\xE3\x81\x82~")), "\x82\xA0~"},
      {"equal_pages_copy_invalid_bytes", Owned(Recode("\x80\xFF\x82", 932, 932)), "\x80\xFF\x82"},
      {"ansi_is_932", Owned(Recode("\x80\xFF", 0, 932)), "\x80\xFF"},
      {"unknown_page", Owned(Recode("abc", 1252, 65001)), "<null>"},
      {"null_text", Owned(Recode(nullptr, 932, 65001)), "<null>"},
      {"utf8_broken_to_sjis", Owned(Utf8ToSjis("a\xE3\x81")), "a?"},
      {"wide_to_ansi", Owned(WideToMultiByte(u"\u3042", kCodePageAnsi)), "\x82\xA0"},
      {"empty_text", Owned(SjisToUtf8("")), ""},
  };
  // Equal pages copy the bytes unchecked, and page 0 counts as 932, so 0 to 932 is such a copy
  // too. An unknown page or null text gives null, while empty text gives an empty buffer. The two
  // bytes of the cut UTF-8 sequence turn into one question mark.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
  EXPECT_EQ(Owned(MultiByteToWide("\x95\x5C", 0)), u"\u8868");
  // One four-byte sequence becomes a surrogate pair, two units in the expected literal.
  EXPECT_EQ(Owned(MultiByteToWide("\xF0\x9F\x98\x80", kCodePageUtf8)), u"\U0001F600");
  EXPECT_EQ(Owned(MultiByteToWide("x", 437)), u"<null>");
  EXPECT_EQ(Owned(WideToMultiByte(nullptr, 932)), "<null>");
}

}  // namespace
