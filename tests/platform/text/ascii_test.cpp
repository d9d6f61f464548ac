// ASCII case helpers and the case-blind CP932 comparison: only single-byte letters fold.
#include <gtest/gtest.h>

#include "platform/text/ascii.h"

namespace {

TEST(Ascii, CaseBlindComparisons) {
  struct Case {
    const char* a;
    const char* b;
    bool ascii, cp932;
  } cases[] = {
      {"Data.FPK", "data.fpk", true, true},
      {"data", "date", false, false},
      {"abc", "abcd", false, false},
      {"", "", true, true},
      // The second byte of a double-byte character has a letter's value but never folds.
      {"\x83\x41", "\x83\x61", true, false},
      // A lead byte at the very end is a byte of its own.
      {"a\x83", "A\x83", true, true},
      {"[@\x60{", "[@\x60{", true, true},
      {"@", "`", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    EXPECT_EQ(c.ascii, plat::ascii_equal_nocase(c.a, c.b));
    EXPECT_EQ(c.cp932, plat::cp932_equal_nocase(c.a, c.b));
    EXPECT_EQ(c.cp932, plat::cp932_upper(c.a) == plat::cp932_upper(c.b));
  }
  EXPECT_EQ("\x83\x61" "A", plat::cp932_upper("\x83\x61" "a"));
  EXPECT_TRUE(plat::ascii_starts_with_nocase(".default\\x", ".DEFAULT\\"));
  EXPECT_FALSE(plat::ascii_starts_with_nocase(".DEF", ".DEFAULT\\"));
}

TEST(Ascii, HexDigitValues) {
  const struct {
    char c;
    int value;
  } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', -1}, {'/', -1}, {':', -1}, {'@', -1}};
  for (const auto& c : cases) EXPECT_EQ(c.value, plat::hex_digit_value(c.c)) << c.c;
}

}  // namespace
