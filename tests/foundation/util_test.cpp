// The random generator (whose sequence is part of the save format), paths, folder creation,
// field splitting and the log-line writer.
#include "foundation/util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_env.h"

namespace {

// Save files are scrambled with this sequence: if these values change, old saves become
// unreadable.
TEST(Random, SequenceAfterSeedingIsPinned) {
  // The global generator is checked with seed 1 and a separate RandomState with another seed, so
  // both entry points are held to fixed numbers and not merely to each other.
  SeedRandom(1);
  const uint32_t want[] = {14103203, 4738237, 26862, 5891707, 11089546};
  for (uint32_t w : want) EXPECT_EQ(Random(), w);

  RandomState state;
  state.Seed(0x12345678);
  EXPECT_EQ(state.Next(), 10675444u);
  EXPECT_EQ(state.Next(), 11021926u);
  EXPECT_EQ(state.Next(), 3958806u);
}

TEST(Random, FirstValueAfterSeedingIsThe101stStep) {
  uint32_t seed = 777;
  // Each step wraps in 32 bits and a draw returns the state without its low 8 bits. The first draw
  // gives step 101, so the values of the first 100 steps are never handed out.
  for (int i = 0; i < 101; ++i) seed = seed * kRandomMultiplier + kRandomIncrement;
  SeedRandom(777);
  EXPECT_EQ(Random(), seed >> 8);
  RandomState state;
  state.Seed(777);
  EXPECT_EQ(state.Next(), seed >> 8);
}

TEST(Random, OwnStateIsUntouchedByGlobalDraws) {
  RandomState a, b;
  a.Seed(42);
  b.Seed(42);
  // The same seed as a and b: if the global generator shared a's state, each pass below would
  // advance it twice and b would no longer reproduce the values kept in first.
  SeedRandom(42);
  std::vector<uint32_t> first;
  for (int i = 0; i < 50; ++i) {
    first.push_back(a.Next());
    Random();
  }
  for (uint32_t v : first) EXPECT_EQ(b.Next(), v);
  // Seed 0 takes the clock: still a valid, reproducible-by-seed state.
  RandomState c;
  c.Seed(0);
  // The clock makes these values differ from run to run, so only their range can be checked: a
  // 32-bit state shifted right by 8 stays below 1 << 24.
  for (int i = 0; i < 1000; ++i) ASSERT_LT(c.Next(), 1u << 24);
}

TEST(Random, DrawsFromSeveralThreadsLoseNoStep) {
  SeedRandom(99);
  constexpr int kThreads = 4, kDraws = 20000;
  std::vector<std::thread> threads;
  // Each thread writes only its own element and the vector is not resized while they run, so the
  // counts need no lock.
  std::vector<int> above(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&above, t] {
      for (int i = 0; i < kDraws; ++i)
        if (Random() >= (1u << 24)) ++above[t];
    });
  for (auto& th : threads) th.join();
  for (int n : above) EXPECT_EQ(n, 0);
  // Every draw advanced the one shared state by exactly one step.
  RandomState expect;
  expect.Seed(99);
  // The order in which the threads drew does not matter, only the total: after 4 * 20000 = 80000
  // steps, draw 80001 must agree. A lost update would leave the shared state behind.
  for (int i = 0; i < kThreads * kDraws; ++i) expect.Next();
  EXPECT_EQ(Random(), expect.Next());
}

TEST(PathJoin, OneBackslashBetweenDirectoryAndName) {
  // One trailing backslash of the directory and one leading backslash of the name are dropped
  // before the separator goes in. A directory that is then empty gets no separator, so "\\" +
  // "name" gives "name", while an empty name still leaves "dir\\".
  struct Case {
    const char* dir;
    const char* name;
    const char* want;
  } cases[] = {
      {"dir\\", "\\name", "dir\\name"},
      {"dir", "name", "dir\\name"},
      {"", "name", "name"},
      {"\\", "name", "name"},
      {nullptr, "name", "name"},
      {"dir", "", "dir\\"},
      {"dir", nullptr, "dir\\"},
      {"a\\\\", "b", "a\\\\b"},          // only one backslash is dropped
      {"\x95\x5C", "x", "\x95\x5C\\x"},  // 表 ends in 0x5C, which is no separator
      {"\x95\x5C\\", "x", "\x95\x5C\\x"},
  };
  for (const auto& c : cases) {
    // A std::string must not be built from a null pointer, so the null rows get a substitute text
    // here.
    SCOPED_TRACE(std::string(c.dir ? c.dir : "(null)") + " + " + (c.name ? c.name : "(null)"));
    char out[260];
    EXPECT_EQ(PathJoin(out, sizeof(out), c.dir, c.name), out);
    EXPECT_STREQ(out, c.want);
  }
}

TEST(IsNameInsideFolder, RefusesParentComponentsRootsAndDrives) {
  // Only a component that is exactly ".." is refused, so "..x" and "y.." pass. Nothing is resolved
  // first: "a\\.." is refused although it leads no higher than the folder itself.
  struct Case {
    const char* name;
    bool inside;
  } cases[] = {
      {"save", true},
      {"Maker\\Game Save", true},
      {"a/b.png", true},
      {"..x\\y..", true},
      {".\\save", true},
      {"", true},
      {"\x95\\..\\x", true},  // a double-byte character whose second byte is the separator
      {"..", false},
      {"..\\..\\x", false},
      {"a\\..\\..\\x", false},
      {"a/../x", false},
      {"a\\..", false},
      {"\\x", false},
      {"/etc/x", false},
      {"C:\\x", false},
      {"c:x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNameInsideFolder(c.name), c.inside) << c.name;
  EXPECT_FALSE(IsNameInsideFolder(nullptr));
}

TEST(PathJoin, RefusesRatherThanCutsAndAllowsTheDirectoryAsDestination) {
  char out[8];
  // "abc\\defg" is 8 characters and needs 9 bytes with its terminator; "abc\\def" needs exactly 8.
  // A refusal leaves an empty string in the buffer, not a null result.
  EXPECT_STREQ(PathJoin(out, sizeof(out), "abc", "defg"), "");         // one byte too long
  EXPECT_STREQ(PathJoin(out, sizeof(out), "abc", "def"), "abc\\def");  // exactly fits
  EXPECT_EQ(PathJoin(nullptr, 8, "a", "b"), nullptr);

  char buf[32] = "save";
  // The directory is read from the same buffer the result is written to, so PathJoin must not
  // clear or overwrite its destination before it has used the directory.
  PathJoin(buf, sizeof(buf), buf, "slot.dat");
  EXPECT_STREQ(buf, "save\\slot.dat");
}

TEST(GetExtension, LastDotOfTheFileName) {
  // The dot counts only after the last separator, so "dir.d\\file" has no extension, and a name
  // that begins with its only dot is all extension.
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {
      {"a.txt", ".txt"},
      {"a", ""},
      {"dir.d\\file", ""},
      {"a.b.c", ".c"},
      {"file.", "."},
      {"dir\\.hidden", ".hidden"},
      {"dir/x.y", ".y"},
      {"\x95\x5C.kg", ".kg"},
      {"\x95\x5C", ""},
      {"C:x.bmp", ".bmp"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    char out[256];
    EXPECT_STREQ(GetExtension(c.path, out), c.want);
  }
  char out[256];
  const std::string longExt = "f." + std::string(300, 'e');
  // The extension is the dot and 300 letters, 301 characters. It is cut to 255, which with the
  // terminator fills the 256 bytes, whereas PathJoin gives an empty string when the room is short.
  EXPECT_EQ(std::strlen(GetExtension(longExt.c_str(), out)), 255u);
}

TEST(CreateDirectoryRecursive, CreatesEveryMissingLevel) {
  testenv::TempDir tmp;
  const std::string base = tmp.path().string();
  EXPECT_TRUE(CreateDirectoryRecursive(base.c_str()));  // exists already

  EXPECT_TRUE(CreateDirectoryRecursive((base + "\\a\\b\\c").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "a" / "b" / "c"));

  // Trailing separators are stripped; existing levels are accepted.
  EXPECT_TRUE(CreateDirectoryRecursive((base + "\\a\\d\\\\").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "a" / "d"));

  // CP932 names become UTF-8 names on disk; 表's 0x5C is no separator.
  EXPECT_TRUE(CreateDirectoryRecursive((base + "\\\x95\x5C\\x").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "\xE8\xA1\xA8" / "x"));

  EXPECT_FALSE(CreateDirectoryRecursive(""));
  EXPECT_FALSE(CreateDirectoryRecursive(nullptr));
  testenv::write_file(tmp.path() / "file", "x");
  // Existing is not enough: a plain file fails both as the last level and as a parent.
  EXPECT_FALSE(CreateDirectoryRecursive((base + "\\file").c_str()));
  EXPECT_FALSE(CreateDirectoryRecursive((base + "\\file\\sub").c_str()));
}

TEST(SplitFields, EveryDelimiterEndsAFieldAndNoneSplitsACharacter) {
  using V = std::vector<std::pair<int, int>>;
  // Offsets and lengths count bytes. In "a,,b" the fields start at 0, 2 and 3, the middle one
  // empty; n delimiters give n + 1 fields, so an empty text still has one.
  struct Case {
    const char* text;
    char delimiter;
    V fields;
  } cases[] = {
      {"a,,b", ',', {{0, 1}, {2, 0}, {3, 1}}}, {"", ',', {{0, 0}}},
      {"ab,", ',', {{0, 2}, {3, 0}}},          {",", ',', {{0, 0}, {1, 0}}},
      {"\x95\x5C\\x", '\\', {{0, 2}, {3, 1}}},  // 表's 0x5C is inside the character
      {"\x83\x7C|z", '|', {{0, 2}, {3, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The list starts with a stale entry, which would show up in got if SplitFields appended
    // without clearing.
    std::vector<FieldSpan> list{{9, 9}};
    const int n = SplitFields(c.text, c.delimiter, &list);
    V got;
    for (const auto& f : list) got.push_back({f.offset, f.length});
    EXPECT_EQ(n, static_cast<int>(c.fields.size()));
    EXPECT_EQ(got, c.fields);
  }
  std::vector<FieldSpan> list;
  // A null text gives no field at all, unlike the empty text above, which gives one.
  EXPECT_EQ(SplitFields(nullptr, ',', &list), 0);
  EXPECT_EQ(SplitFields("a", ',', nullptr), 0);
}

TEST(CopyField, CopiesAndTerminatesWithinTheDestination) {
  const char* text = "ab,\x95\x5C\x95\x5C,c";
  std::vector<FieldSpan> list;
  // The checks below index list[0] to list[2], so a wrong count has to end the test here.
  ASSERT_EQ(SplitFields(text, ',', &list), 3);
  char out[8];
  // The filler makes a missing terminator visible, as the comparison would run on into the Z's.
  std::memset(out, 'Z', sizeof(out));
  EXPECT_STREQ(CopyField(out, sizeof(out), text, list[0]), "ab");
  EXPECT_STREQ(CopyField(out, sizeof(out), text, list[1]), "\x95\x5C\x95\x5C");
  // Four bytes leave three for text. The third would be the lead byte of the second character, so
  // only the first character's two bytes are copied.
  EXPECT_STREQ(CopyField(out, 4, text, list[1]), "\x95\x5C");  // never half a character
  EXPECT_STREQ(CopyField(out, 1, text, list[2]), "");
  EXPECT_EQ(CopyField(nullptr, 8, text, list[0]), nullptr);
  EXPECT_STREQ(CopyField(out, sizeof(out), "ab", FieldSpan{5, 2}), "");  // outside the text
}

TEST(WriteLogLine, WritesTimestampedTextCutAt255Characters) {
  WriteLogLine("dropped: no log file is open");
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  SetLogFile(f);
  WriteLogLine("hello");
  WriteLogLine(std::string(400, 'x').c_str());
  // The log file is detached before it is closed, so no later line can go to a closed stream.
  // Detaching does not close it: the test still reads it and closes it itself.
  SetLogFile(nullptr);
  std::rewind(f);
  char buf[1024] = {};
  const size_t n = std::fread(buf, 1, sizeof(buf) - 1, f);
  std::fclose(f);
  const std::string all(buf, n);
  // "YYYY-MM-DD hh:mm:ss : " is 22 characters.
  ASSERT_GE(all.size(), 27u);
  // The stamp takes 19 characters, " : " 3 and "hello" 5, so the next line starts at 27. The
  // dropped line would shift these positions if it had been kept for later.
  EXPECT_EQ(all.substr(19, 8), " : hello");
  EXPECT_EQ(all[4], '-');
  EXPECT_EQ(all[13], ':');
  const std::string second = all.substr(27);
  // The limit covers the stamp too: 22 characters and 233 of the 400 x's. The exact size also
  // shows that no line ending is added.
  EXPECT_EQ(second.size(), 255u);
  EXPECT_EQ(second.substr(19, 4), " : x");
}

}  // namespace

namespace {

TEST(Utf8CompleteLength, DropsOnlyACharacterCutShort) {
  // The length given may stop before the text does, and only the bytes within it are judged. With
  // length 3, the lead byte at index 1 calls for three bytes and has two, so the result falls back
  // to 1.
  struct Case {
    const char* text;
    size_t length, want;
  } cases[] = {
      {"abc", 3, 3},
      {"", 0, 0},
      {"a\xE3\x81\x82", 4, 4},          // complete three-byte character
      {"a\xE3\x81\x82", 3, 1},          // two of its three bytes
      {"a\xE3\x81\x82", 2, 1},          // its lead byte alone
      {"\xC3\xA9", 2, 2},               // complete two-byte character
      {"\xC3\xA9", 1, 0},
      {"x\xF0\x9F\x98\x80", 4, 1},      // four-byte character without its last byte
      {"x\xF0\x9F\x98\x80", 5, 5},
      {"\x81\x82", 2, 2},               // no lead byte at all: nothing to judge
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8CompleteLength(c.text, c.length), c.want) << c.length;
}

}  // namespace
