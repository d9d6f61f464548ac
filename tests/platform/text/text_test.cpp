// CP932 <-> UTF-16 through the system converter and our own UTF-8 <-> UTF-16.
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Checks text conversion between CP932, UTF-16 and UTF-8, mostly by running tables of named cases
// through the converters. The plain forms accept damaged input and put a substitute where a
// character cannot be carried over, while the exact forms fail and leave the output as it was.
// Results are compared whole, so the number of substitutes matters as much as their place.
struct RoundTrip {
  const char* name;
  std::string cp932;
  std::u16string utf16;
};

// Characters that CP932 text carries and that must survive both ways unchanged.
const RoundTrip kRoundTrips[] = {
    {"ascii", "Az09", u"Az09"},
    {"backslash_stays_backslash", "\\", u"\\"},
    {"tilde_stays_tilde", "~", u"~"},
    {"small_and_plain_hiragana", "\x82\x9F\x82\xA0", u"\u3041\u3042"},
    {"katakana", "\x83\x41", u"\u30A2"},
    {"halfwidth_katakana", "\xB1", u"\uFF71"},
    {"kanji_with_5c_trail", "\x95\x5C", u"\u8868"},
    {"kanji_with_7e_trail", "\x90\x7E", u"\u53A8"},
    {"nec_circled_digit", "\x87\x40", u"\u2460"},
    {"ideographic_space", "\x81\x40", u"\u3000"},
    {"wave_dash_as_fullwidth_tilde", "\x81\x60", u"\uFF5E"},
    {"embedded_nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
};

// Each direction starts from the table and not from the other's result, so two errors that cancel
// each other out would still show.
TEST(Cp932Conversion, RoundTripsKanaKanjiAndAsciiSymbols) {
  for (const auto& c : kRoundTrips) {
    SCOPED_TRACE(c.name);
    std::u16string wide;
    ASSERT_TRUE(plat::cp932_to_utf16(c.cp932, wide));
    EXPECT_EQ(wide, c.utf16);
    std::string narrow;
    ASSERT_TRUE(plat::utf16_to_cp932(c.utf16, narrow));
    EXPECT_EQ(narrow, c.cp932);
  }
}

// A lead byte takes the next byte with it only if that byte can be a trail byte: 85 40 gives one
// unit for two bytes, while 82 0A gives one unit and keeps the line feed.
TEST(Cp932Conversion, BytesThatAreNoCharacterBecomeTheDefaultUnit) {
  const char16_t d = plat::kCp932DefaultUnit;
  struct Case {
    const char* name;
    std::string in;
    std::u16string out;
  } cases[] = {
      {"undefined_single_byte",
       "a\x80"
       "b",
       {u'a', d, u'b'}},
      {"undefined_A0", "\xA0", {d}},
      {"lead_byte_at_end_is_one_unit", "a\x82", {u'a', d}},
      {"lead_byte_before_line_feed_keeps_it", "\x82\n", {d, u'\n'}},
      {"lead_byte_before_nul_keeps_it", std::string("\x82\0x", 3), {d, u'\0', u'x'}},
      {"unassigned_double_byte_is_one_unit", "\x85\x40z", {d, u'z'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string wide;
    // Replacement is not failure: the call must return true for these inputs too.
    ASSERT_TRUE(plat::cp932_to_utf16(c.in, wide));
    EXPECT_EQ(wide, c.out);
  }
}

// A valid surrogate pair is one character and gives one question mark; a lone half gives one of
// its own, and the unit beside it is kept.
TEST(Cp932Conversion, CharactersCp932LacksBecomeQuestionMarks) {
  struct Case {
    const char* name;
    std::u16string in;
    std::string out;
  } cases[] = {
      {"latin_accent", u"e\u00E9", "e?"},
      {"surrogate_pair_is_one_character", u"\U0001F600!", "?!"},
      {"lone_high_surrogate", {0xD83D, u'x'}, "?x"},
      {"lone_low_surrogate", {u'x', 0xDE00}, "x?"},
      {"high_surrogate_cut_at_end", {u'x', 0xD83D}, "x?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string narrow;
    ASSERT_TRUE(plat::utf16_to_cp932(c.in, narrow));
    EXPECT_EQ(narrow, c.out);
  }
}

// A sequence cut off while still valid gives one replacement, so E3 81 yields one. Where the
// second byte cannot follow its lead, each byte is replaced separately: ED A0 80 yields three and
// F4 90 80 80 yields four.
TEST(Utf8Conversion, DecodesValidTextAndReplacesEachBrokenPart) {
  const char16_t r = plat::kReplacementUnit;
  struct Case {
    const char* name;
    std::string in;
    std::u16string out;
  } cases[] = {
      {"two_three_four_bytes", "\xC3\xA4\xE8\xA1\xA8\xF0\x9F\x98\x80", u"\u00E4\u8868\U0001F600"},
      {"overlong_lead", "\xC0\x80", {r, r}},
      {"stray_continuation",
       "a\x80"
       "b",
       {u'a', r, u'b'}},
      {"cut_three_byte_sequence", "\xE3\x81", {r}},
      {"cut_sequence_before_ascii", "\xE3\x81z", {r, u'z'}},
      {"encoded_surrogate", "\xED\xA0\x80", {r, r, r}},
      {"above_u10ffff", "\xF4\x90\x80\x80", {r, r, r, r}},
      {"lead_f5", "\xF5", {r}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plat::utf8_to_utf16(c.in), c.out);
  }
}

// EF BF BD is U+FFFD in UTF-8; each lone half turns into one, and the letter between them stays.
TEST(Utf8Conversion, EncodesPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(plat::utf16_to_utf8(u"\u00E4\u8868\U0001F600"), "\xC3\xA4\xE8\xA1\xA8\xF0\x9F\x98\x80");
  EXPECT_EQ(plat::utf16_to_utf8(std::u16string{0xD83D, u'a', 0xDE00}),
            "\xEF\xBF\xBD"
            "a"
            "\xEF\xBF\xBD");
}

TEST(Cp932Conversion, Cp932ToUtf8GoesThroughUtf16) {
  // 82 9F is the small a, 82 A0 the plain one.
  EXPECT_EQ(plat::cp932_to_utf8("\x82\x9F\x82\xA0"), "\xE3\x81\x81\xE3\x81\x82");
  // The kanji's trail byte 5C has the value of a backslash, so the result is 95 5C 5C: the first
  // 5C belongs to the kanji and the second is the real backslash.
  EXPECT_EQ(plat::utf8_to_cp932("\xE8\xA1\xA8\\"), "\x95\x5C\\");
}

TEST(Cp932Conversion, ThreadsConvertAtTheSameTime) {
  const std::string text = "\x95\x5C\x82\xA0\\~abc\x80";
  std::u16string expected;
  ASSERT_TRUE(plat::cp932_to_utf16(text, expected));
  std::vector<std::thread> threads;
  // Each thread writes only its own element and the vector keeps its size while they run, so no
  // lock is needed; the counts are read after the joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        std::u16string wide;
        std::string back;
        if (!plat::cp932_to_utf16(text, wide) || wide != expected ||
            !plat::utf16_to_cp932(wide, back))
          ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace

TEST(Cp932Conversion, ExactFormsRefuseWhatWouldBeReplaced) {
  struct Case {
    const char* utf8;
    bool holds;
  } const cases[] = {
      {"", true},
      {"Ab%s", true},
      {"\xE3\x81\x82\xE6\xBC\xA2", true},  // kana and kanji
      {"a\xF0\x9F\x98\x80", false},        // a character above U+FFFF
      {"\xFF", false},                     // broken UTF-8
      {"\xEF\xBF\xBD", false},             // U+FFFD itself
  };
  for (const Case& c : cases) {
    // The old text shows whether the output was touched: a refusal must leave it alone, and the
    // empty input must replace it with an empty string.
    std::string sjis = "old";
    const bool ok = plat::utf8_to_cp932_exact(c.utf8, sjis);
    EXPECT_EQ(ok, c.holds) << c.utf8;
    if (!ok) {
      EXPECT_EQ(sjis, "old") << c.utf8;
      continue;
    }
    std::string back = "old";
    ASSERT_TRUE(plat::cp932_to_utf8_exact(sjis, back));
    EXPECT_EQ(back, c.utf8);
  }
  std::string out = "old";
  EXPECT_FALSE(plat::cp932_to_utf8_exact("a\x81", out));     // a lead byte alone
  EXPECT_FALSE(plat::cp932_to_utf8_exact("\x85\x40", out));  // unassigned double-byte
  EXPECT_EQ(out, "old");
}
