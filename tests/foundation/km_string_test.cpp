// CKMString: sharing and copy-on-write, double-byte stepping, comparison, parts, the line reader
// (also of CKMStringU8, which reads lines the same way), the tokenizer, formatting and saving.
#include "foundation/km_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/km_string_u.h"
#include "tests/support/test_env.h"

namespace {

// Checks CKMString through two views: the text, copied out by this helper, and the buffer address
// from GetString, which tells whether two strings share storage. Copies share one buffer until one
// of them is about to be changed, so many tests edit one copy and then look at the others. Text is
// CP932, where the second byte of a character can equal an ASCII letter or a backslash, so
// searches, case changes and splits must step by whole characters. The line reader and the
// tokenizer keep their position inside the string object, and a first call must come before the
// next calls.
std::string S(const CKMString& s) {
  return s.GetString();
}

TEST(CKMStringSharing, CopiesShareUntilAWriterAsksForTheBuffer) {
  CKMString b("text");
  CKMString a;
  a = b;
  EXPECT_EQ(a.GetString(), b.GetString());
  CKMString c(b);
  EXPECT_EQ(c.GetString(), b.GetString());

  char* p = a.GetBuffer();
  // GetBuffer hands out writable memory, so it must detach a from b and c first; otherwise the 'n'
  // written below would turn all three into "next".
  EXPECT_NE(p, b.GetString());
  p[0] = 'n';
  EXPECT_EQ(S(a), "next");
  EXPECT_EQ(S(b), "text");
  EXPECT_EQ(S(c), "text");
  // A buffer held by one string alone is written in place.
  EXPECT_EQ(a.GetBuffer(), p);
}

TEST(CKMStringSharing, OperationsThatShareAndOperationsThatCopy) {
  CKMString base("abc"), empty;
  // A result that equals the whole string may reuse its buffer, but Mid copies even from 0. The
  // comma in the first case makes GetLength run before Left. The first-line case reads from a
  // temporary copy, whose shared buffer lives on in the result.
  struct Case {
    const char* name;
    CKMString result;
    bool shares;
  } cases[] = {
      {"left_of_whole", (base.GetLength(), base.Left(3)), true},
      {"left_beyond_whole", base.Left(10), true},
      {"plus_empty_right", base + empty, true},
      {"plus_empty_left", empty + base, true},
      {"first_line_of_single_line", CKMString(base).GetFirstLine(), true},
      {"left_part", base.Left(2), false},
      {"mid", base.Mid(0), false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result.GetString() == base.GetString(), c.shares);
  }
  CKMString deep;
  deep.Copy(base);
  EXPECT_NE(deep.GetString(), base.GetString());
  EXPECT_EQ(S(deep), "abc");

  CKMString appended;
  appended += base;  // empty self takes the argument's buffer
  EXPECT_EQ(appended.GetString(), base.GetString());
}

TEST(CKMStringSharing, EditingACopyLeavesTheOthersAlone) {
  CKMString src("MiXed  ");
  CKMString lower(src), upper(src), trimmed(src);
  lower.MakeLower();
  upper.MakeUpper();
  trimmed.Trim(" \t\n");
  EXPECT_EQ(S(lower), "mixed  ");
  EXPECT_EQ(S(upper), "MIXED  ");
  EXPECT_EQ(S(trimmed), "MiXed");
  EXPECT_EQ(S(src), "MiXed  ");
  // The comparison ignores case without altering src, which the next line confirms.
  EXPECT_TRUE(src.EqualsNoCase(CKMString("mixed  ")));
  EXPECT_EQ(S(src), "MiXed  ");
}

TEST(CKMStringSharing, CopiesMadeAndDroppedOnTwoThreads) {
  CKMString shared("image\\name.kg");
  std::vector<std::thread> threads;
  // Four threads raise and lower the use count of one buffer. A count that lost an update could
  // free the buffer while shared still points to it.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&shared] {
      for (int i = 0; i < 20000; ++i) {
        CKMString copy(shared);
        // The text has 5 + 1 + 4 + 3 = 13 characters. A wrong length means damaged memory, so the
        // whole process stops at once.
        if (copy.GetLength() != 13) std::abort();
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(S(shared), "image\\name.kg");
}

TEST(CKMStringBuffers, NewBuffersAreZeroFilledSoSaveWritesNoStaleBytes) {
  testenv::TempDir dir;
  CKMString s;
  ASSERT_TRUE(s.Alloc(10));
  std::strcpy(s.GetBuffer(), "ab");
  const std::string path = (dir / "alloc.bin").string();
  ASSERT_TRUE(s.Save(path.c_str()));
  // Save writes the allocated length, not the text length: 10 bytes for the 2 characters of "ab".
  // Memory left uncleared would end up in the file.
  EXPECT_EQ(testenv::read_file(path), std::string("ab\0\0\0\0\0\0\0\0", 10));

  // Appending makes a buffer of both allocated lengths; its tail must be zeros too.
  s += CKMString("cd");
  ASSERT_TRUE(s.Save(path.c_str()));
  EXPECT_EQ(testenv::read_file(path), std::string("abcd\0\0\0\0\0\0\0\0", 12));
}

TEST(CKMStringBuffers, SaveRefusesEmptyTextAndUncreatableFiles) {
  testenv::TempDir dir;
  const std::string path = (dir / "empty.bin").string();
  // Refusal comes before the file is created, so an empty string leaves no empty file.
  EXPECT_FALSE(CKMString().Save(path.c_str()));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(CKMString("x").Save((dir / "missing" / "f.bin").string().c_str()));
  EXPECT_TRUE(CKMString("xyz").Save(path.c_str()));
  EXPECT_EQ(testenv::read_file(path), "xyz");
}

TEST(CKMStringBuffers, WritingTheTerminatorOfAnEmptyStringIsHarmless) {
  CKMString e;
  // An empty string must still return a buffer with one writable byte, so callers need no special
  // case before they terminate it.
  e.GetBuffer()[0] = 0;
  EXPECT_TRUE(e.IsEmpty());
  EXPECT_TRUE(CKMString().IsEmpty());
  EXPECT_TRUE(CKMString(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(CKMStringDoubleByte, CaseChangesStepOverDoubleByteCharacters) {
  // In 83 41 the lead byte 0x83 claims 0x41, so MakeLower must step over both bytes. A lead byte
  // at the very end has no partner, and stepping two there would jump over the terminator.
  struct Case {
    const char* in;
    const char* lower;
    const char* upper;
  } cases[] = {
      {"\x82\x60"
       "BC",
       "\x82\x60"
       "bc",
       "\x82\x60"
       "BC"},                                   // full-width A, then B C
      {"\x83\x41", "\x83\x41", "\x83\x41"},     // trail byte 0x41 is not 'A'
      {"\x83\x61x", "\x83\x61x", "\x83\x61X"},  // trail byte 0x61 is not 'a'
      {"A\x82", "a\x82", "A\x82"},              // lead byte cut by the terminator
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    CKMString lower(c.in), upper(c.in);
    lower.MakeLower();
    upper.MakeUpper();
    EXPECT_EQ(S(lower), c.lower);
    EXPECT_EQ(S(upper), c.upper);
  }
}

TEST(CKMStringDoubleByte, FindNeverMatchesInsideACharacter) {
  // Characters are counted from the start of the text, not from the start index: in 95 5C 5C 78
  // with start 1, byte 1 belongs to the first character, so the match is at 2. In 81 95 5C the
  // first two bytes form a character, which leaves the backslash alone at 2.
  struct Case {
    const char* text;
    const char* what;
    int start;
    int want;
  } cases[] = {
      {"\x95\x5C", "\\", 0, -1},  // 表 ends in 0x5C
      {"\x95\x5C\\x", "\\", 0, 2},
      {"\x95\x5C\\x", "\\", 1, 2},  // start inside a character
      {"a\\b\\", "\\", 2, 3},
      {"\x81\x95\x5C", "\x95\x5C", 0, -1},  // the bytes straddle two characters
      {"\x81\x95\x5C", "\\", 0, 2},
      {"abcabc", "bc", 2, 4},
      {"abc", "c", 3, -1},  // start at the length
      {"", "a", 0, -1},
      {"abc", "", 0, -1},
      {"x\x82", "\x82", 0, 1},  // lead byte before the terminator stands alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.what);
    EXPECT_EQ(CKMString(c.text).Find(CKMString(c.what), c.start), c.want);
    // One-byte patterns are run through the overload that takes a char as well, and both must
    // agree.
    if (std::strlen(c.what) == 1) {
      EXPECT_EQ(CKMString(c.text).Find(c.what[0], c.start), c.want);
    }
  }
}

TEST(CKMStringCompare, EmptyStringsAndUnsignedBytes) {
  // As unsigned bytes 0x82 is 130 and sorts after 'a', 97; as signed char it would be -126 and
  // sort before it.
  struct Case {
    const char* a;
    const char* b;
    bool equal;
    bool greater_or_equal;
  } cases[] = {
      {"", "", true, true},     {"", "a", false, false},        {"a", "", false, true},
      {"a", "a", true, true},   {"a", "b", false, false},       {"b", "a", false, true},
      {"ab", "a", false, true}, {"\x82\xA0", "a", false, true},  // bytes compare unsigned
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " ? " + c.b);
    EXPECT_EQ(CKMString(c.a) == CKMString(c.b), c.equal);
    EXPECT_EQ(CKMString(c.a) >= CKMString(c.b), c.greater_or_equal);
    EXPECT_EQ(CKMString(c.a) < CKMString(c.b), !c.greater_or_equal);
  }
  EXPECT_TRUE(CKMString("ABC\x82\x60").EqualsNoCase(CKMString("abc\x82\x60")));
  // Case folding covers ASCII letters only, so full-width letters of different case stay
  // different.
  EXPECT_FALSE(CKMString("\x82\x60").EqualsNoCase(CKMString("\x82\x81")));  // Ａ vs ａ
}

TEST(CKMStringParts, LeftMidAndConcatenation) {
  CKMString s("abcdef");
  s.GetLength();
  // Positions and counts outside the text are clamped, not refused: Mid(4, 10) on six characters
  // returns the two that remain, and a negative count for Left gives an empty string.
  struct Case {
    const char* name;
    CKMString got;
    const char* want;
  } cases[] = {
      {"left_0", s.Left(0), ""},
      {"left_negative", s.Left(-1), ""},
      {"left_2", s.Left(2), "ab"},
      {"left_all", s.Left(6), "abcdef"},
      {"mid_2", s.Mid(2), "cdef"},
      {"mid_at_length", s.Mid(6), ""},
      {"mid_past_end", s.Mid(9), ""},
      {"mid_count", s.Mid(1, 3), "bcd"},
      {"mid_count_past_end", s.Mid(4, 10), "ef"},
      {"mid_count_0", s.Mid(1, 0), ""},
      {"plus", s + CKMString("gh"), "abcdefgh"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(S(c.got), c.want);
  }
}

TEST(CKMStringTrim, TrimAndUnquote) {
  // TrimAndUnquote strips blanks first and then one pair of quotes, so the quotes in the first
  // case are found despite the blanks around them. A single quote character is kept, because it
  // cannot be both the opening and the closing one.
  struct Case {
    const char* in;
    const char* trimmed;
    const char* unquoted;
  } cases[] = {
      {"  \"abc\"\n", "\"abc\"", "abc"},
      {"\"", "\"", "\""},
      {"\"\"", "\"\"", ""},
      {" \t\n ", "", ""},
      {"\tx y\t", "x y", "x y"},
      {"\x81\x40 ", "\x81\x40", "\x81\x40"},  // full-width blank is no member of the set
      {"a \x82", "a \x82", "a \x82"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    CKMString t(c.in), u(c.in);
    t.Trim(" \t\n");
    u.TrimAndUnquote();
    EXPECT_EQ(S(t), c.trimmed);
    // The reported length must follow the trim; a length remembered from before it would be too
    // long.
    EXPECT_EQ(t.GetLength(), static_cast<int>(std::strlen(c.trimmed)));
    EXPECT_EQ(S(u), c.unquoted);
  }
  CKMString at("\x81\x40");
  at.Trim("@");  // 0x40 is the second byte here, never a character of its own
  EXPECT_EQ(S(at), "\x81\x40");
}

TEST(CKMStringFormat, CutsAt1023Bytes) {
  // 1023 bytes is the longest result that comes back whole; the 1500-byte text loses its last 477
  // bytes without an error.
  const std::string exact(1023, 'x'), longer(1500, 'y');
  CKMString s;
  EXPECT_EQ(S(s.Format("%s", exact.c_str())), exact);
  EXPECT_EQ(S(s.Format("%s", longer.c_str())), longer.substr(0, 1023));
  EXPECT_EQ(S(s.Format("%d-%s", 7, "x")), "7-x");
  EXPECT_TRUE(s.Format("").IsEmpty());
  EXPECT_TRUE(s.Format("%s", "").IsEmpty());
  EXPECT_TRUE(s.Format("%s%d").IsEmpty());  // hostile: nothing passed, nothing read
}

// The line reader as callers use it: first line, then until the end is reported.
template <typename T>
std::vector<std::string> ReadLines(const char* text) {
  T s(text);
  std::vector<std::string> lines;
  T line = s.GetFirstLine();
  // The end is reported by the read that finds no more lines, so the test comes after each read
  // and before its result is stored. The limit of 100 lets a reader that never ends fail the
  // comparison instead of hanging.
  while (!s.IsEndOfLines() && lines.size() < 100) {
    // A null GetString is recorded as an empty line, since a std::string cannot be built from
    // null.
    lines.push_back(line.GetString() ? line.GetString() : "");
    line = s.GetNextLine();
  }
  return lines;
}

template <typename T>
class LineReader : public ::testing::Test {};
using LineTypes = ::testing::Types<CKMString, CKMStringU8>;
// Each TYPED_TEST below runs once for CKMString and once for CKMStringU8, which must give
// identical lines.
TYPED_TEST_SUITE(LineReader, LineTypes);

TYPED_TEST(LineReader, SplitsAtLineFeedsAndDropsOneCarriageReturn) {
  using V = std::vector<std::string>;
  // A line feed ends a line and does not start another, so "a\nb\n" gives two lines, while
  // "a\n\nb" keeps the empty one between. Of two carriage returns before a line feed, one stays in
  // the text. Empty text still counts as one empty line.
  struct Case {
    const char* in;
    V lines;
  } cases[] = {
      {"x\r\ny", {"x", "y"}},
      {"x\r\r\ny", {"x\r", "y"}},
      {"a\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"", {""}},
      {"\n", {""}},
      {"\r\n", {""}},
      {"only", {"only"}},
      {"\x95\n\x82\xA0\r\n", {"\x95", "\x82\xA0"}},  // a lead byte never hides a line feed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ReadLines<TypeParam>(c.in), c.lines);
  }
}

TYPED_TEST(LineReader, KeepsReturningEmptyLinesAfterTheEnd) {
  TypeParam s("a");
  EXPECT_STREQ(s.GetFirstLine().GetString(), "a");
  // Reading the last line does not set the end flag; the following read does. An empty result
  // alone therefore does not mean the end, as a blank line looks the same.
  EXPECT_FALSE(s.IsEndOfLines());
  EXPECT_TRUE(s.GetNextLine().IsEmpty());
  EXPECT_TRUE(s.IsEndOfLines());
  EXPECT_TRUE(s.GetNextLine().IsEmpty());
  EXPECT_TRUE(s.IsEndOfLines());
}

std::vector<std::string> Tokens(const char* text, const char* delimiters) {
  CKMString s(text);
  std::vector<std::string> out;
  CKMString t = s.TokenizeFirst(delimiters);
  // The empty token that ends the text is stored before the loop stops, so it appears in the
  // expected lists; the limit stops a tokenizer that never reaches the end.
  for (int i = 0; i < 100; ++i) {
    out.push_back(S(t));
    if (t.IsEmpty()) break;
    t = s.TokenizeNext(delimiters);
  }
  return out;
}

TEST(CKMStringTokenizer, RunsOfDelimitersSeparateAndAnEmptyTokenEnds) {
  using V = std::vector<std::string>;
  // Delimiters are a set of characters, and a run of them counts as one separator, so " ,a,,b, "
  // yields just a and b before the empty token. An empty set yields no token at all, not the whole
  // text. In 81 40 the byte 0x40 equals '@' but belongs to a double-byte character, so it does not
  // split.
  struct Case {
    const char* text;
    const char* delimiters;
    V tokens;
  } cases[] = {
      {" ,a,,b, ", ", ", {"a", "b", ""}},
      {"a b", " ", {"a", "b", ""}},
      {",,,", ",", {""}},
      {"", ",", {""}},
      {"abc", "", {""}},
      {"\x95\x5C\\x", "\\", {"\x95\x5C", "x", ""}},  // 表 ends in 0x5C: no split inside it
      {"\x81\x40"
       "a",
       "@",
       {"\x81\x40"
        "a",
        ""}},
      {"k\x82", ",", {"k\x82", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.delimiters);
    EXPECT_EQ(Tokens(c.text, c.delimiters), c.tokens);
  }
}

}  // namespace
