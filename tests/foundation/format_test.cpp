// The bounded formatter: printf results for well-formed calls, nothing read that was not passed.
#include "foundation/format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/util.h"

namespace {

// Checks FormatString and FormatArgList through small wrappers: F formats into narrow text, W into
// UTF-16, and C asks snprintf for a reference result. Well-typed formats are mostly compared with
// C; size limits, missing or mismatched arguments and mixed text widths are compared with fixed
// results, since snprintf has undefined behaviour or other rules there. Results longer than the
// wrappers' 512 units would be cut.
template <typename... Args>
std::string F(const char* format, const Args&... args) {
  char buf[512];
  FormatString(buf, sizeof(buf), format, args...);
  return buf;
}

template <typename... Args>
std::u16string W(const char16_t* format, const Args&... args) {
  char16_t buf[512];
  // The extra empty entry keeps the array from having no elements when no arguments are given; the
  // count passed on leaves it out.
  const FormatArg list[] = {FormatArg(args)..., FormatArg()};
  FormatArgList(buf, 512, format, list, sizeof...(Args));
  return buf;
}

// The format must ask for exactly one argument that suits T, or the reference call itself is
// undefined behaviour.
template <typename T>
std::string C(const char* format, T value) {
  char buf[512];
  std::snprintf(buf, sizeof(buf), format, value);
  return buf;
}

// Formats whose output must equal the C library's for the same, correctly typed argument.
TEST(FormatString, MatchesPrintfForWellTypedArguments) {
  const char* int_formats[] = {"%d", "%i", "%5d|", "%-5d|", "%05d",  "%+d", "% d",  "%x", "%#x",
                               "%X", "%o", "%#o",  "%.3d",  "%8.3d", "%hd", "%hhd", "%c", "%3c"};
  // 70000 is too big for the short sizes and shows the cut: %hd gives 4464 and %hhd gives 112.
  const int ints[] = {0, 7, -42, 65, 70000, -2147483647 - 1};
  for (const char* f : int_formats)
    for (int v : ints) {
      // Of these values only 65 gets through to %c, as A; a 0 would put a NUL into the text and
      // end it early. In a two-character format f[2] is the terminator, so the look-up stays
      // inside the string.
      if ((f[1] == 'c' || f[2] == 'c') && (v < 32 || v > 126)) continue;
      SCOPED_TRACE(std::string(f) + " " + std::to_string(v));
      EXPECT_EQ(F(f, v), C(f, v));
    }
  const char* unsigned_formats[] = {"%u", "%x", "%08X", "%hu", "%hhx"};
  for (const char* f : unsigned_formats)
    for (unsigned v : {0u, 255u, 65536u + 5, 4294967295u}) {
      SCOPED_TRACE(std::string(f) + " " + std::to_string(v));
      EXPECT_EQ(F(f, v), C(f, v));
    }
  const char* float_formats[] = {"%f", "%.2f", "%10.3f|", "%-10.3e|", "%e",
                                 "%E", "%g",   "%G",      "%+.0f",    "%#g"};
  for (const char* f : float_formats)
    for (double v : {0.0, 1.5, -2.25e10, 3.14159265358979, 1e-7}) {
      SCOPED_TRACE(std::string(f) + " " + std::to_string(v));
      EXPECT_EQ(F(f, v), C(f, v));
    }
  const char* text_formats[] = {"%s", "[%10s]", "[%-10s]", "%.2s", "%.0s", "%5.1s"};
  for (const char* f : text_formats)
    for (const char* v : {"", "abc", "longer text"}) {
      SCOPED_TRACE(std::string(f) + " " + v);
      EXPECT_EQ(F(f, v), C(f, v));
    }
  EXPECT_EQ(F("%lld", -9223372036854775807LL - 1), "-9223372036854775808");
  EXPECT_EQ(F("%llu %zu", 18446744073709551615ULL, size_t(12)), "18446744073709551615 12");
  EXPECT_EQ(F("%I64d %I32d", int64_t(-5), 6), "-5 6");
  EXPECT_EQ(F("%*d|%-*d|%.*f", 4, 1, 3, 2, 2, 0.5), "   1|2  |0.50");
  EXPECT_EQ(F("100%%"), "100%");
}

TEST(FormatString, WritesAtMostSizeUnitsAndAlwaysTerminates) {
  char buf[8];
  std::memset(buf, 'Z', sizeof(buf));
  // The size includes the terminator, and the result counts the characters written, not the full
  // length snprintf would report: size 4 keeps 3 of the 6.
  EXPECT_EQ(FormatString(buf, 4, "%s", "abcdef"), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(buf[4], 'Z');  // nothing past the given size

  EXPECT_EQ(FormatString(buf, 1, "abc"), 0);
  EXPECT_STREQ(buf, "");

  std::memset(buf, 'Z', sizeof(buf));
  EXPECT_EQ(FormatString(buf, 0, "abc"), 0);
  EXPECT_EQ(buf[0], 'Z');

  EXPECT_EQ(FormatString(buf, sizeof(buf), "%d", 1234567), 7);
  EXPECT_STREQ(buf, "1234567");
  EXPECT_EQ(FormatString(buf, sizeof(buf), "%d", 12345678), 7);
  EXPECT_STREQ(buf, "1234567");
}

// Formats taken from data files must not read what was not passed (run under ASan/UBSan).
TEST(FormatString, HostileFormatsReadOnlyThePassedArguments) {
  int target = 1234;
  // The got texts are formatted while the array is built, before any SCOPED_TRACE is set. An
  // argument of the wrong type prints nothing but is used up: with "text" and 7, %d takes the
  // text, %s then meets the 7, and both brackets stay empty.
  struct Case {
    const char* name;
    std::string got;
    std::string want;
  } cases[] = {
      {"specifiers_without_arguments", F("<%s%s%d%x%p%f%c%n%S%ls>"), "<>"},
      {"more_specifiers_than_arguments", F("%d %d %s", 5), "5  "},
      {"string_where_number_expected", F("[%d][%s]", "text", 7), "[][]"},
      {"number_where_string_expected", F("[%s]", 12345), "[]"},
      {"float_where_integer_expected", F("[%d]", 2.5), "[]"},
      {"integer_where_float_expected", F("[%f]", 2), "[]"},
      {"percent_n_writes_nothing", F("a%nb%d", &target, 9), "ab9"},
      {"star_width_without_argument", F("[%*d]"), "[]"},
      {"star_width_of_wrong_type", F("[%*d]", "x", 5), "[]"},
      {"format_ends_inside_conversion", F("abc%-08.3"), "abc"},
      {"lone_percent_at_end", F("abc%"), "abc"},
      {"unknown_conversion_takes_nothing", F("%y%d", 7), "7"},
      {"null_text_prints_null", F("%s", static_cast<const char*>(nullptr)), "(null)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
  EXPECT_EQ(target, 1234);

  // Huge widths and precisions are bounded by the buffer, not by the format.
  char buf[64];
  EXPECT_EQ(FormatString(buf, sizeof(buf), "%999999999d", 1), 63);
  EXPECT_EQ(FormatString(buf, sizeof(buf), "%.999999999f", 1.0), 63);
  // A negative star width means left-justified in its magnitude, and the magnitude of the smallest
  // int does not fit an int, so a plain negation would overflow.
  EXPECT_EQ(FormatString(buf, sizeof(buf), "%*s", -2147483647 - 1, "x"), 63);
}

TEST(FormatString, PointerIsUppercaseHexOfFullWidth) {
  const std::string s = F("%p", reinterpret_cast<void*>(0xAB12));
  EXPECT_EQ(s.size(), 2 * sizeof(void*));
  EXPECT_EQ(s.substr(s.size() - 4), "AB12");
  // With 8-byte pointers this means twelve zeros and then AB12, with no 0x in front.
  EXPECT_EQ(s.find_first_not_of('0'), s.size() - 4);
}

TEST(FormatString, NarrowAndWideTextMixAsOnTheOriginalSystem) {
  // In narrow output %S / %ls take UTF-16 text (converted to CP932) ...
  EXPECT_EQ(F("%S|%ls|%ws", u"\u8868", u"a", u"b"), "\x95\x5C|a|b");
  EXPECT_EQ(F("[%s]", u"wide"), "[]");  // a wide text is no narrow text
  // ... and in UTF-16 output %s takes UTF-16 text, %S / %hs narrow text.
  EXPECT_EQ(W(u"%s %ls", u"wide", u"w"), u"wide w");
  // The second CP932 byte, 0x5C, is also the ASCII backslash, so the pair has to be converted as
  // one character to give U+8868.
  EXPECT_EQ(W(u"%S %hs", "\x95\x5C", "n"), u"\u8868 n");
  EXPECT_EQ(W(u"[%s]", "narrow"), u"[]");
  EXPECT_EQ(W(u"%d-%5.1f-%c-%C", 42, 2.5, u'\u3042', 'x'), u"42-  2.5-\u3042-x");
  EXPECT_EQ(W(u"[%-4s]", u"ab"), u"[ab  ]");
}

}  // namespace
