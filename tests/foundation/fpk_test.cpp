// CFPK over hand-assembled archives: the three layouts, lookup, stored, ZLC2 and RLE0 members,
// seeking, damaged data and direct-access mode.
#include "foundation/fpk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/foundation/fpk_fixture.h"
#include "tests/support/test_env.h"

using fpkfix::Entry;
using fpkfix::Zlc2;

namespace {

// Runs CFPK against archives built in memory, written to a temporary folder and read back through
// Create, Open, Read and Seek, in that order. The fixture's helpers do the writing and reading,
// while archive_of turns one list of entries into the layout a test asks for. Many cases place
// other members next to the one under test, so bytes taken from outside it would show up in the
// result. Members are read in pieces of different sizes because the data must not depend on where
// a read ends.
class FpkTest : public ::testing::Test {
 protected:
  // With the default name a later call writes to the same path, so a test that still holds one
  // archive passes another name for the second.
  std::string write(const std::string& bytes, const std::string& name = "a.fpk") {
    std::string path = (dir_ / name).string();
    testenv::write_file(path, bytes);
    return path;
  }
  // The whole member as read in pieces of the given size.
  static std::string read_all(CFPK& f, int piece) {
    std::string out;
    std::vector<uint8_t> buf(static_cast<size_t>(piece));
    for (;;) {
      // Read gives 0 at the end of the member and also where a damaged ZLC2 stream is cut, so
      // damage shows here as a short result and not as an error.
      int32_t n = f.Read(buf.data(), piece);
      if (n <= 0) break;
      out.append(reinterpret_cast<char*>(buf.data()), size_t(n));
    }
    return out;
  }
  // Uses EXPECT because gtest's ASSERT macros work only in functions that return void. After a
  // failed Open, Read gives 0 and the result is empty.
  std::string open_and_read(const std::string& archive, const char* member, int piece = 65536) {
    CFPK f;
    EXPECT_TRUE(f.Create(archive.c_str()));
    EXPECT_TRUE(f.Open(member)) << member;
    return read_all(f, piece);
  }
  testenv::TempDir dir_;
};

// Repeatable noise from a linear congruential generator: the same n and seed give the same bytes.
// The byte is taken from bit 16 up because the low bits of such a generator modulo 2^32 repeat
// after short periods, which could hide data copied from a wrong offset.
std::string pattern(size_t n, uint32_t seed = 1) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = char(seed >> 16);
  }
  return s;
}

enum class Kind { kOld, kNew, kHashed };

// The entries are taken by value, so sorting them for kHashed leaves the caller's list in its own
// order. The mask matters for kHashed only.
std::string archive_of(Kind kind, std::vector<Entry> entries, uint32_t mask = 0x5A3C9617u) {
  if (kind == Kind::kOld) return fpkfix::old_archive(entries);
  if (kind == Kind::kNew) return fpkfix::new_archive(entries, false, 0);
  // Puts the hashed directory in ascending order of hash. The key is the hash of the name, not the
  // entry's own hash field, and names with equal hashes keep their given order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return fpkfix::name_hash(a.name) < fpkfix::name_hash(b.name);
  });
  return fpkfix::new_archive(entries, true, mask);
}

// --- directory and lookup ----------------------------------------------------------------------

TEST_F(FpkTest, EveryLayoutFindsMembersWhateverTheirCase) {
  for (Kind kind : {Kind::kOld, Kind::kNew, Kind::kHashed}) {
    std::string path = write(archive_of(
        kind, {{"Data.txt", "first"}, {"system.DAT", "second member"}, {"bg\\title.kg", "third"}}));
    CFPK f;
    ASSERT_TRUE(f.Create(path.c_str()));
    EXPECT_EQ(f.GetFileCount(), 3);
    struct Case {
      const char* query;
      const char* expect;
    } cases[] = {{"data.txt", "first"},
                 {"DATA.TXT", "first"},
                 {"SYSTEM.dat", "second member"},
                 {"BG\\TITLE.KG", "third"}};
    for (const Case& c : cases) {
      ASSERT_TRUE(f.Open(c.query)) << c.query;
      EXPECT_EQ(f.GetFileSize(), int32_t(std::string(c.expect).size()));
      EXPECT_EQ(read_all(f, 7), c.expect) << c.query;
    }
    EXPECT_FALSE(f.Open("missing.txt"));
    EXPECT_FALSE(f.Open("data.tx"));
    uint8_t b[4];
    EXPECT_EQ(f.Read(b, 4), 0);  // nothing open after a failed Open
  }
}

TEST_F(FpkTest, EmptyDirectories) {
  std::string zero;
  fpkfix::put32(zero, 0);
  // The top bit of the first word selects the hashed layout, with a count of 0. Directory offset 4
  // is also where the 8-byte trailer starts, so the directory takes no bytes in this 12-byte file.
  std::string hashedEmpty;
  fpkfix::put32(hashedEmpty, 0x80000000u);
  fpkfix::put32(hashedEmpty, 0x12345678u);  // mask
  fpkfix::put32(hashedEmpty, 4);            // directory offset
  for (const std::string& bytes : {zero, hashedEmpty}) {
    CFPK f;
    ASSERT_TRUE(f.Create(write(bytes).c_str()));
    EXPECT_EQ(f.GetFileCount(), 0);
    EXPECT_EQ(f.GetEntry(0), nullptr);
    EXPECT_FALSE(f.Open(""));
    EXPECT_FALSE(f.Open("a"));
  }
}

TEST_F(FpkTest, PlainNewLayoutIgnoresHashFields) {
  // Bit 24 only selects the layout; the hash fields hold nonsense and are not used.
  std::vector<Entry> e = {{"one", "1", 0x1111}, {"two", "22", 0x0001}, {"three", "333", 0xFFFF}};
  std::string path = write(fpkfix::new_archive(e, false, 0xDEADBEEF, 0x01000000u));
  CFPK f;
  ASSERT_TRUE(f.Create(path.c_str()));
  EXPECT_EQ(f.GetFileCount(), 3);
  for (const Entry& x : e) {
    ASSERT_TRUE(f.Open(x.name.c_str())) << x.name;
    EXPECT_EQ(read_all(f, 100), x.data);
  }
  // "two" was given hash 1, yet its entry reports 0: without the hashed layout the stored field is
  // not passed on.
  EXPECT_EQ(f.GetEntry(1)->hash, 0);
  EXPECT_EQ(std::string(f.GetEntry(2)->name), "three");
  EXPECT_EQ(f.GetEntry(3), nullptr);
  EXPECT_EQ(f.GetEntry(-1), nullptr);
}

TEST_F(FpkTest, HashedLookupFindsEveryEntryOfARunOfEqualHashes) {
  // "AB", "CA", "1J", "3I" and "5H" all hash to 197; the rest spread around them.
  std::vector<Entry> e;
  for (int i = 0; i < 40; ++i) e.push_back({"file" + std::to_string(i), "d" + std::to_string(i)});
  for (const char* n : {"AB", "CA", "1J", "3I", "5H"}) e.push_back({n, std::string("x") + n});
  std::string path = write(archive_of(Kind::kHashed, e));
  CFPK f;
  ASSERT_TRUE(f.Create(path.c_str()));
  for (const Entry& x : e) {
    ASSERT_TRUE(f.Open(x.name.c_str())) << x.name;
    EXPECT_EQ(read_all(f, 3), x.data) << x.name;
  }
  ASSERT_TRUE(f.Open("ca"));
  EXPECT_EQ(read_all(f, 10), "xCA");
  for (int32_t i = 1; i < f.GetFileCount(); ++i) {
    EXPECT_LE(f.GetEntry(i - 1)->hash, f.GetEntry(i)->hash);  // unmasked and sorted
  }
  // 7G7 hashes to 55 + 2*71 + 3*55 = 362. That lies between the run at 197 and the file names, the
  // lowest of which is FILE0 with 960, so no entry shares its hash.
  EXPECT_FALSE(f.Open("7G7"));
}

TEST_F(FpkTest, HashedEntryWithWrongStoredHashIsNotFound) {
  // GOOD hashes to 738 and BAD to 400. Storing 1234 for "bad" keeps the stored hashes ascending,
  // so its lookup fails on the value and not because the directory is out of order.
  std::vector<Entry> e = {{"good", "g"}, {"bad", "b", 1234}};
  std::string path = write(fpkfix::new_archive(e, true, 0x01020304u));
  CFPK f;
  ASSERT_TRUE(f.Create(path.c_str()));
  EXPECT_TRUE(f.Open("good"));
  EXPECT_FALSE(f.Open("bad"));
}

TEST_F(FpkTest, LongNamesHashOnTheirFirst23CharactersAndCompareWithin24Bytes) {
  EXPECT_EQ(CFPK::_HashName("abcdefghijklmnopqrstuvwxyz"),
            CFPK::_HashName("ABCDEFGHIJKLMNOPQRSTUVW"));
  EXPECT_EQ(CFPK::_HashName(""), 0);
  // Each character counts times its position from 1: 65 + 2*66 = 197.
  EXPECT_EQ(CFPK::_HashName("AB"), 197);
  // Bytes above 0x7F count as negative amounts.
  EXPECT_EQ(CFPK::_HashName("\x82\xA0"), uint16_t(-126 + 2 * -96));

  // A full 24-byte name field has no NUL; the hash field right after it must not be read as
  // part of the name.
  std::string full(24, 'N');
  for (Kind kind : {Kind::kOld, Kind::kNew, Kind::kHashed}) {
    std::vector<Entry> e = {{full, "full", 0x4242}, {"short", "s"}};
    // archive_of sorts by the name's hash but stores this field, so the made-up 0x4242 has to be
    // replaced for the entry to be found.
    if (kind == Kind::kHashed) e[0].hash = fpkfix::name_hash(full);
    std::string path = write(archive_of(kind, e));
    CFPK f;
    ASSERT_TRUE(f.Create(path.c_str()));
    EXPECT_TRUE(f.Open(full.c_str()));
    EXPECT_EQ(read_all(f, 9), "full");
    // 0x4242 is the two bytes "BB", so a name compare that ran on into the hash field would accept
    // this query in the new layout.
    EXPECT_FALSE(f.Open((full + "BB").c_str()));
    // 23 and 24 times N hash alike, since only 23 characters count, so in the hashed layout the
    // name compare has to tell them apart.
    EXPECT_FALSE(f.Open(full.substr(0, 23).c_str()));
  }
}

TEST_F(FpkTest, CreateRefusesDirectoriesThatDoNotFitTheFile) {
  // 16777215 entries of 32 bytes would need about 512 MiB, while this file has 64 bytes.
  std::string oldHuge;
  fpkfix::put32(oldHuge, 0x00FFFFFFu);
  oldHuge += std::string(60, 'x');
  std::string oldShort = fpkfix::old_archive({{"a", "1"}, {"b", "2"}});
  oldShort.resize(4 + 32 + 10);  // the second entry is cut
  std::string newHuge;
  fpkfix::put32(newHuge, 0x80FFFFFFu);
  newHuge += std::string(36, 'y');
  fpkfix::put32(newHuge, 0);
  fpkfix::put32(newHuge, 4);
  std::string newPastTrailer = fpkfix::new_archive({{"a", "1"}}, false, 0);
  // Directory offset moved so that the entry overlaps the trailer.
  newPastTrailer[newPastTrailer.size() - 4] = char(newPastTrailer.size() - 8 - 30);
  std::string newDirOutside = fpkfix::new_archive({{"a", "1"}}, true, 7);
  // Sets the high byte of the little-endian directory offset, which puts the directory almost 2
  // GiB into a tiny file.
  newDirOutside[newDirOutside.size() - 1] = char(0x7F);
  std::string tinyNew = "\x01\x00\x00\x01\x00";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"empty file", ""},
               {"three bytes", std::string("\0\0\0", 3)},
               {"old count far beyond the file", oldHuge},
               {"old directory cut short", oldShort},
               {"new count far beyond the file", newHuge},
               {"new directory over the trailer", newPastTrailer},
               {"new directory offset outside", newDirOutside},
               {"new layout without a trailer", tinyNew}};
  for (const Case& c : cases) {
    CFPK f;
    EXPECT_FALSE(f.Create(write(c.bytes).c_str())) << c.what;
    EXPECT_EQ(f.GetFileCount(), 0) << c.what;
    EXPECT_FALSE(f.Open("a")) << c.what;
  }
  CFPK f;
  EXPECT_FALSE(f.Create((dir_ / "nothing-here.fpk").string().c_str()));
}

// --- stored members ----------------------------------------------------------------------------

TEST_F(FpkTest, StoredMemberReadsTheSameInAnyPieceSize) {
  std::string big = pattern(200000);
  std::string path = write(archive_of(Kind::kNew, {{"small", "abc"}, {"big", big}, {"z", "!"}}));
  for (int piece : {1, 1000, 65536, 100000, 300000}) {
    EXPECT_EQ(open_and_read(path, "big", piece), big) << piece;
  }
  EXPECT_EQ(open_and_read(path, "z"), "!");
}

TEST_F(FpkTest, StoredMemberSeeks) {
  std::string data = pattern(70000, 9);
  std::string path = write(archive_of(Kind::kOld, {{"m", data}}));
  CFPK f;
  ASSERT_TRUE(f.Create(path.c_str()));
  ASSERT_TRUE(f.Open("m"));
  const int32_t size = int32_t(data.size());
  uint8_t buf[16];

  // The end itself is a valid position where reads give 0; one byte past it is refused.
  EXPECT_TRUE(f.Seek(0, size));
  EXPECT_EQ(f.Read(buf, 16), 0);
  EXPECT_FALSE(f.Seek(0, size + 1));
  EXPECT_FALSE(f.Seek(0, -1));
  // Origins are 0 for the start, 1 for the current position and 2 for the end; 3 is refused.
  EXPECT_FALSE(f.Seek(3, 0));

  ASSERT_TRUE(f.Seek(2, -10));
  EXPECT_EQ(f.GetFilePosition(), size - 10);
  ASSERT_EQ(f.Read(buf, 16), 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 10), data.substr(size - 10));

  ASSERT_TRUE(f.Seek(0, 65530));  // near a window boundary
  ASSERT_TRUE(f.Seek(1, 3));
  EXPECT_EQ(f.GetFilePosition(), 65533);
  // Bytes 65533 to 65548 lie on both sides of 65536, so this read has to cross the window
  // boundary.
  ASSERT_EQ(f.Read(buf, 16), 16);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 16), data.substr(65533, 16));
  // 65549 - 70000 is below 0: the seek fails and the position stays where the last read ended.
  EXPECT_FALSE(f.Seek(1, -70000));
  EXPECT_EQ(f.GetFilePosition(), 65549);
}

TEST_F(FpkTest, EmptyStoredMemberOpensWithSizeZero) {
  std::string path = write(archive_of(Kind::kHashed, {{"empty", ""}, {"next", "data"}}));
  CFPK f;
  ASSERT_TRUE(f.Create(path.c_str()));
  // A size of 0 is no failure: the member counts as open, so Seek to 0 works, unlike the same call
  // with nothing held.
  ASSERT_TRUE(f.Open("empty"));
  EXPECT_EQ(f.GetFileSize(), 0);
  uint8_t b[4];
  EXPECT_EQ(f.Read(b, 4), 0);
  EXPECT_TRUE(f.Seek(0, 0));
}

TEST_F(FpkTest, MembersAboveTheI32RangeAreRefused) {
  // 0x80000000 is 2147483648, one more than an int32_t can hold, and member sizes are reported in
  // that type. The fourth field replaces the stored member's size in the directory; the packed
  // members carry theirs in their own headers.
  std::vector<Entry> e = {{"stored", "abcd", -1, 0x80000000u}};
  std::string rle = fpkfix::rle0(0, 0x80000000u, 1, "");
  std::string zlc = Zlc2(0x80000000u).lit('a').bytes();
  std::string path = write(archive_of(Kind::kOld, {e[0], {"rle", rle}, {"zlc", zlc}}));
  CFPK f;
  ASSERT_TRUE(f.Create(path.c_str()));
  EXPECT_FALSE(f.Open("stored"));
  EXPECT_FALSE(f.Open("rle"));
  EXPECT_FALSE(f.Open("zlc"));
}

// The old directory has no flag for packing: the first bytes of the data decide, so content that
// starts with a magic is not handed back raw.
TEST_F(FpkTest, StoredDataThatBeginsWithAMagicIsReadAsPacked) {
  std::string path =
      write(archive_of(Kind::kOld, {{"m", Zlc2(3).lit('x').lit('y').lit('z').bytes()}}));
  EXPECT_EQ(open_and_read(path, "m"), "xyz");
}

// --- ZLC2 ----------------------------------------------------------------------------------------

TEST_F(FpkTest, Zlc2Items) {
  struct Case {
    const char* what;
    std::string member;
    std::string expect;
  };
  // 4096 bytes of output: "QRS" and 4093 'S', then a reference 4096 back copies "QRS".
  Zlc2 far(4099);
  far.lit('Q').lit('R').lit('S');
  // 3 literals, 227 copies of 18 and one of 7 make 3 + 4086 + 7 = 4096 bytes, so the last
  // reference points at the very first byte.
  for (int i = 0; i < 227; ++i) far.ref(1, 18);
  far.ref(1, 7).ref(4096, 3);
  Case cases[] = {
      {"reference before the start yields zeros", Zlc2(5).ref(4096, 3).lit('a').lit('b').bytes(),
       std::string("\0\0\0ab", 5)},
      {"distance 1, length 18 repeats the last byte", Zlc2(19).lit('k').ref(1, 18).bytes(),
       std::string(19, 'k')},
      {"distance 2 repeats a pair", Zlc2(7).lit('a').lit('b').ref(2, 5).bytes(), "abababa"},
      {"distance 0 reaches 4096 back", far.bytes(), "QRS" + std::string(4093, 'S') + "QRS"},
      {"eight items share one flag byte, the ninth takes the next",
       Zlc2(12)
           .lit('1')
           .lit('2')
           .lit('3')
           .lit('4')
           .lit('5')
           .lit('6')
           .lit('7')
           .lit('8')
           .ref(8, 4)
           .bytes(),
       "123456781234"},
      {"empty member", Zlc2(0).bytes(), ""},
  };
  for (const Case& c : cases) {
    std::string path =
        write(archive_of(Kind::kOld, {{"before", "x"}, {"m", c.member}, {"after", "yy"}}));
    for (int piece : {1, 1000, 100000}) {
      EXPECT_EQ(open_and_read(path, "m", piece), c.expect) << c.what << " piece " << piece;
    }
  }
}

std::string periodic_zlc2(uint32_t total, std::string* expect) {
  // 4096 varied literals, then references 4096 back: the output repeats with period 4096, so
  // every window change must carry the history over.
  std::string first = pattern(4096, 77);
  Zlc2 z(total);
  for (char c : first) z.lit(uint8_t(c));
  uint32_t produced = 4096;
  while (produced < total) {
    // A reference holds 3 to 18 bytes, so a remainder of 1 or 2 would make the last one overshoot
    // and leave the cut to the header's total. For 200000, 10883 copies of 18 leave exactly 10 for
    // the last.
    uint32_t len = std::min<uint32_t>(18, std::max<uint32_t>(3, total - produced));
    z.ref(4096, len);
    produced += len;
  }
  expect->resize(total);
  for (uint32_t i = 0; i < total; ++i) (*expect)[i] = first[i % 4096];
  return z.bytes();
}

TEST_F(FpkTest, Zlc2ReadsTheSameInAnyPieceSizeAndStopsAtItsSize) {
  std::string expect;
  std::string member = periodic_zlc2(200000, &expect);
  std::string path = write(archive_of(Kind::kHashed, {{"m", member}, {"n", "tail"}}));
  for (int piece : {1, 1000, 4097, 65536, 100000, 250000}) {
    EXPECT_EQ(open_and_read(path, "m", piece), expect) << piece;
  }
  CFPK f;
  ASSERT_TRUE(f.Create(path.c_str()));
  ASSERT_TRUE(f.Open("m"));
  EXPECT_EQ(f.GetFileSize(), 200000);
  // An open ZLC2 member reports -1 here, unlike stored and RLE0 members, which give their
  // position.
  EXPECT_EQ(f.GetFilePosition(), -1);
  std::vector<uint8_t> buf(300000);
  EXPECT_EQ(f.Read(buf.data(), 300000), 200000);
  EXPECT_EQ(f.Read(buf.data(), 10), 0);
}

TEST_F(FpkTest, Zlc2Seeks) {
  std::string expect;
  std::string member = periodic_zlc2(90000, &expect);
  std::string path = write(archive_of(Kind::kNew, {{"m", member}}));
  CFPK f;
  ASSERT_TRUE(f.Create(path.c_str()));
  ASSERT_TRUE(f.Open("m"));
  std::vector<uint8_t> buf(100);
  // A ZLC2 member refuses seeks from the end and steps backwards from the current position. The
  // way back is origin 0, which can start the stream again.
  EXPECT_FALSE(f.Seek(2, 0));
  EXPECT_FALSE(f.Seek(1, -1));
  EXPECT_FALSE(f.Seek(0, -1));
  EXPECT_TRUE(f.Seek(1, 0));

  ASSERT_EQ(f.Read(buf.data(), 100), 100);
  ASSERT_TRUE(f.Seek(1, 70000));  // skips across a window change
  ASSERT_EQ(f.Read(buf.data(), 100), 100);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), expect.substr(70100, 100));

  ASSERT_TRUE(f.Seek(0, 0));  // restart
  ASSERT_EQ(f.Read(buf.data(), 100), 100);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), expect.substr(0, 100));
  ASSERT_TRUE(f.Seek(0, 5000));
  ASSERT_EQ(f.Read(buf.data(), 100), 100);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), expect.substr(5000, 100));
  // The position is 5100, and 90000 more would need 95100 bytes of a 90000-byte member.
  EXPECT_FALSE(f.Seek(1, 90000));  // past the end: a short skip fails
}

TEST_F(FpkTest, DamagedZlc2StreamsAreCutAndNeverReadPastTheMember) {
  // The stream ends inside an item; the next member's bytes must not be decoded as its rest.
  std::string cutRef = "ZLC2";
  fpkfix::put32(cutRef, 10);
  // Flag bits are used from the top: 0x40 is 01000000, so the first item is a literal (0) and the
  // second a reference (1).
  cutRef += std::string("\x40", 1) + "a" + "\x01";  // literal, then a reference of one byte
  struct Case {
    const char* what;
    std::string member;
    std::string expect;
  } cases[] = {
      {"stream shorter than its size", Zlc2(10).lit('a').lit('b').bytes(), "ab"},
      {"reference cut after its first byte", cutRef, "a"},
      {"flag byte without items",
       Zlc2(10).lit('a').lit('b').lit('c').lit('d').lit('e').lit('f').lit('g').lit('h').bytes() +
           "\xFF",
       "abcdefgh"},
  };
  for (const Case& c : cases) {
    std::string path =
        write(archive_of(Kind::kOld, {{"m", c.member}, {"next", std::string(100, 'Z')}}));
    CFPK f;
    ASSERT_TRUE(f.Create(path.c_str()));
    // Open succeeds because the header is whole; the damage shows only when reading reaches it,
    // after the good bytes have been returned.
    ASSERT_TRUE(f.Open("m")) << c.what;
    EXPECT_EQ(read_all(f, 3), c.expect) << c.what;
  }
  // A ZLC2 header that does not fit its entry is refused.
  std::string path =
      write(archive_of(Kind::kOld, {{"m", std::string("ZLC2\x05\x00", 6)}, {"pad", "abcdefgh"}}));
  // The header takes 8 bytes, 4 of magic and 4 of size, but the entry has 6. The bytes of "pad"
  // must not fill the gap.
  CFPK f;
  ASSERT_TRUE(f.Create(path.c_str()));
  EXPECT_FALSE(f.Open("m"));
}

// --- RLE0 ----------------------------------------------------------------------------------------

TEST_F(FpkTest, Rle0Ops) {
  std::string lit64 = pattern(64, 3);
  // rle0 takes the packed size, the unpacked size, the mode and the payload. The top two bits of
  // an op choose literals, one byte, a pair or a triple. In the repeat ops here the low six bits
  // are one less than the count, except that 0 means 65: 0x42 gives 3 copies and 0x40 gives 65.
  // "\xC1" stands apart from "abc" because a hex escape would take those letters as further
  // digits.
  struct Case {
    const char* what;
    std::string member;
    std::string expect;
  } cases[] = {
      {"op 0x00 copies 64 literals", fpkfix::rle0(65, 64, 1, std::string(1, '\0') + lit64), lit64},
      {"op 0x40 repeats one byte 65 times", fpkfix::rle0(2, 65, 1, "\x40q"), std::string(65, 'q')},
      {"op 0x41 repeats one byte twice", fpkfix::rle0(2, 2, 1, "\x41q"), "qq"},
      {"op 0x81 repeats a pair twice", fpkfix::rle0(3, 4, 1, "\x81xy"), "xyxy"},
      {"op 0xC1 repeats a triple twice",
       fpkfix::rle0(4, 6, 1,
                    "\xC1"
                    "abc"),
       "abcabc"},
      {"ops in sequence",
       fpkfix::rle0(9, 11, 1,
                    "\x02hi\x42-\xC1"
                    "abc"),
       "hi---abcabc"},
      {"mode 0 copies the payload", fpkfix::rle0(5, 5, 0, "plain"), "plain"},
      {"the empty member", fpkfix::rle0(0, 0, 1, ""), ""},
      {"output past the unpacked size is cut", fpkfix::rle0(2, 10, 1, "\x40z"),
       std::string(10, 'z')},
      {"decoding stops at the packed size", fpkfix::rle0(2, 2, 1, "\x41qJUNK"), "qq"},
      {"the widest op at its full expansion", fpkfix::rle0(4, 195, 1, "\xC0xyz"),
       [] {
         // 65 copies of 3 bytes are the 195 that this 4-byte payload can reach; the refusal test
         // below claims 196.
         std::string s;
         for (int i = 0; i < 65; ++i) s += "xyz";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    for (Kind kind : {Kind::kOld, Kind::kHashed}) {
      std::string path = write(archive_of(kind, {{"m", c.member}, {"o", "other"}}));
      EXPECT_EQ(open_and_read(path, "m", 5), c.expect) << c.what;
    }
  }
}

TEST_F(FpkTest, BadRle0MembersAreRefused) {
  struct Case {
    const char* what;
    std::string member;
  } cases[] = {
      {"mode 2", fpkfix::rle0(2, 2, 2, "\x41q")},
      {"packed size beyond the entry", fpkfix::rle0(100, 2, 1, "\x41q")},
      {"mode 0 shorter than the unpacked size", fpkfix::rle0(3, 5, 0, "abc")},
      {"literal operands past the payload", fpkfix::rle0(3, 5, 1,
                                                         "\x05"
                                                         "ab")},
      {"pair operand past the payload", fpkfix::rle0(2, 4, 1, "\x81x")},
      {"triple operand past the payload", fpkfix::rle0(3, 6, 1, "\xC1xy")},
      {"header cut short", std::string("RLE0\0\0\0\0\x01", 9)},
      {"no payload for a size above 0", fpkfix::rle0(0, 3, 1, "")},
      {"ops that run out before the unpacked size", fpkfix::rle0(2, 4, 1, "\x41qJUNK")},
      {"a size past what the payload can expand to", fpkfix::rle0(4, 196, 1, "\xC0xyz")},
  };
  // Bad RLE0 members fail in Open itself, so no partial data is returned, unlike a cut ZLC2
  // stream.
  for (const Case& c : cases) {
    // With 200 bytes of pad, data beyond the entry does exist in the file, so the refusal has to
    // come from the entry's own bounds.
    std::string path =
        write(archive_of(Kind::kOld, {{"m", c.member}, {"pad", std::string(200, 'p')}}));
    CFPK f;
    ASSERT_TRUE(f.Create(path.c_str()));
    EXPECT_FALSE(f.Open("m")) << c.what;
    EXPECT_TRUE(f.Open("pad")) << c.what;  // the archive stays usable
  }
}

TEST_F(FpkTest, Rle0Seeks) {
  std::string path = write(archive_of(Kind::kOld, {{"m", fpkfix::rle0(9, 11, 1,
                                                                      "\x02hi\x42-\xC1"
                                                                      "abc")}}));
  CFPK f;
  ASSERT_TRUE(f.Create(path.c_str()));
  ASSERT_TRUE(f.Open("m"));
  uint8_t b[4];
  // 11 - 2 = 9, inside the second "abc" of "hi---abcabc". Seeking from the end works here, unlike
  // with ZLC2.
  ASSERT_TRUE(f.Seek(2, -2));
  EXPECT_EQ(f.GetFilePosition(), 9);
  ASSERT_EQ(f.Read(b, 4), 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 2), "bc");
  EXPECT_TRUE(f.Seek(0, 11));
  EXPECT_EQ(f.Read(b, 4), 0);
  EXPECT_FALSE(f.Seek(0, 12));
  // The refused seek before this left the position at 11, so -12 would land at -1.
  EXPECT_FALSE(f.Seek(1, -12));
  EXPECT_FALSE(f.Seek(5, 0));
}

// --- states and direct access --------------------------------------------------------------------

TEST_F(FpkTest, NothingHeldAnswersQuietly) {
  CFPK f;
  uint8_t b[4];
  EXPECT_FALSE(f.Open("a"));
  EXPECT_EQ(f.Read(b, 4), 0);
  EXPECT_FALSE(f.Seek(0, 0));
  EXPECT_EQ(f.GetFileSize(), 0);
  EXPECT_EQ(f.GetFilePosition(), -1);
  EXPECT_EQ(f.GetFileCount(), 0);
  EXPECT_EQ(f.GetEntry(0), nullptr);
  // Close and Delete are allowed with nothing held, and the object can still be used afterwards.
  f.Close();
  f.Delete();

  std::string path = write(archive_of(Kind::kOld, {{"m", "abc"}}));
  ASSERT_TRUE(f.Create(path.c_str()));
  EXPECT_EQ(f.Read(b, 4), 0);  // archive held, nothing open
  std::string longName(400, 'm');
  EXPECT_FALSE(f.Open(longName.c_str()));
  ASSERT_TRUE(f.Open("m"));
  EXPECT_EQ(f.Read(nullptr, 4), 0);
  EXPECT_EQ(f.Read(b, 0), 0);
  f.Delete();
  EXPECT_EQ(f.GetFileCount(), 0);
  EXPECT_FALSE(f.Open("m"));
  ASSERT_TRUE(f.Create(path.c_str()));  // usable again after Delete
  EXPECT_TRUE(f.Open("m"));
  // Create over a held archive replaces it (the old directory and member are released).
  std::string other = write(archive_of(Kind::kNew, {{"n", "xyz"}}), "b.fpk");
  // The second archive is b.fpk because f still holds a.fpk.
  ASSERT_TRUE(f.Create(other.c_str()));
  EXPECT_EQ(f.GetFileCount(), 1);
  EXPECT_FALSE(f.Open("m"));
  EXPECT_TRUE(f.Open("n"));
}

TEST_F(FpkTest, DirectAccessReadsLooseFilesFromTheCurrentFolder) {
  testenv::write_file(dir_ / "loose.txt", "loose contents");
  // The current folder belongs to the whole process, so it is saved here and set back at the end
  // for the tests that follow.
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  CFPK f;
  // An empty or null archive name selects direct access: Create succeeds without a file, and Open
  // then takes the names of loose files.
  EXPECT_TRUE(f.Create(""));
  EXPECT_EQ(f.GetFileCount(), 0);
  EXPECT_EQ(f.GetEntry(0), nullptr);
  uint8_t b[32];
  EXPECT_EQ(f.Read(b, 4), 0);
  EXPECT_FALSE(f.Open("absent.txt"));
  ASSERT_TRUE(f.Open("LOOSE.TXT"));  // names are matched without regard to case
  EXPECT_EQ(f.GetFileSize(), 14);
  EXPECT_TRUE(f.Seek(0, 6));
  EXPECT_EQ(f.GetFilePosition(), 6);
  // Of 14 bytes, 8 are left after offset 6, so a request for 32 returns 8.
  ASSERT_EQ(f.Read(b, 32), 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 8), "contents");
  EXPECT_TRUE(f.Seek(2, -8));
  EXPECT_FALSE(f.Seek(0, -1));
  EXPECT_FALSE(f.Seek(7, 0));
  ASSERT_TRUE(f.Open("loose.txt"));  // the open file is closed first
  EXPECT_EQ(f.GetFilePosition(), 0);
  CFPK g;
  EXPECT_TRUE(g.Create(nullptr));
  EXPECT_TRUE(g.Open("loose.txt"));
  ASSERT_EQ(chdir(old), 0);
}

}  // namespace
