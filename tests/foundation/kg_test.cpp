// CKG loading over hand-made KG files, and the row decoder on well-formed and damaged rows.
#include "foundation/kg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/foundation/fpk_fixture.h"
#include "tests/support/test_env.h"

namespace {

// Builds picture files byte by byte and checks how CKG loads them and how the row decoder turns
// run-length rows into 32-bit pixels with alpha in the top byte. A file is the magic, a 16-bit
// width and height, a 32-bit data size, a table of 32-bit row offsets and then the row data. The
// tests write such bytes to a temporary folder, loose or inside an archive, load them and pass the
// result to KGDecode. KGDecodeRow is also called directly on bare rows, so that damage to one row
// is tested apart from the checks on the file.
std::string kg_file(uint16_t w, uint16_t h, const std::vector<uint32_t>& offsets,
                    const std::string& data, int64_t sizeField = -1) {
  std::string s = "GCGK";
  fpkfix::put16(s, w);
  fpkfix::put16(s, h);
  // A negative sizeField writes the true length of data; 0 and above go in unchanged, so a case
  // can make the header disagree with the bytes that follow.
  fpkfix::put32(s, sizeField >= 0 ? uint32_t(sizeField) : uint32_t(data.size()));
  for (uint32_t o : offsets) fpkfix::put32(s, o);
  return s + data;
}

// Two rows of three pixels: a transparent pixel and two red-ish ones; then one opaque pixel
// and two transparent ones.
const std::string kRows = std::string("\x00\x01\x80\x02\x10\x20\x30\x11\x21\x31", 10) +
                          std::string("\xFF\x01\x01\x02\x03\x00\x02", 7);

TEST(KgTest, LoadsAndDecodesAPicture) {
  testenv::TempDir dir;
  std::string file = kg_file(3, 2, {0, 10}, kRows);
  testenv::write_file(dir / "pic.kg", file);
  // The member is stored as PIC.KG but asked for as pic.kg below, so the lookup has to ignore
  // case.
  testenv::write_file(dir / "pics.fpk", fpkfix::old_archive({{"x", "y"}, {"PIC.KG", file}}));

  // An empty archive name means a loose file on disk; otherwise the first argument of Load names a
  // member of the archive.
  for (const std::string& archive : {std::string(), (dir / "pics.fpk").string()}) {
    CKG kg;
    std::string member = archive.empty() ? (dir / "pic.kg").string() : "pic.kg";
    ASSERT_TRUE(kg.Load(member.c_str(), archive.c_str()));
    EXPECT_EQ(kg.width, 3);
    EXPECT_EQ(kg.height, 2);
    EXPECT_EQ(kg.dataSize, kRows.size());
    // Row 1 starts at byte 10 because row 0 takes 2 + 2 + 2 * 3 bytes. Rows outside 0..1 give 0
    // instead of reading beyond the table.
    EXPECT_EQ(kg.GetRowOffset(1), 10u);
    EXPECT_EQ(kg.GetRowOffset(2), 0u);
    EXPECT_EQ(kg.GetRowOffset(-1), 0u);
    for (uint32_t i = 0; i < CKG::kSlack; ++i) EXPECT_EQ(kg.rowData[kg.dataSize + i], 0);
    std::vector<uint32_t> px(6, 0xDEADBEEF);
    EXPECT_TRUE(KGDecode(kg, px.data(), 3));
    // The run 80 02 supplies one alpha for two pixels, 10 20 30 and 11 21 31, giving 0x80102030
    // and 0x80112131. Transparent runs carry no colour bytes and decode to 0.
    EXPECT_EQ(px, (std::vector<uint32_t>{0, 0x80102030, 0x80112131, 0xFF010203, 0, 0}));
  }
}

TEST(KgTest, RefusesBadFiles) {
  std::string good = kg_file(3, 2, {0, 10}, kRows);
  // The good file has 12 header bytes, 8 of offsets and 17 of rows, so cutting at 10 ends in the
  // header and cutting at 16 ends after one offset. In the last case 1025 offsets use 4100 of the
  // 4200 zero bytes and leave the declared 100, so the file is long enough and the pixel count
  // alone is at fault.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"wrong magic", "GCGX" + good.substr(4)},
      {"width 0", kg_file(0, 2, {0, 10}, kRows)},
      {"height 0", kg_file(3, 0, {}, kRows)},
      {"data size 0", kg_file(3, 2, {0, 10}, "", 0)},
      {"header cut short", good.substr(0, 10)},
      {"ends inside the offset table", good.substr(0, 16)},
      {"ends inside the row data", good.substr(0, good.size() - 1)},
      {"data size beyond the file", kg_file(3, 2, {0, 10}, kRows, 0x7FFFFFF0)},
      {"height beyond the file", kg_file(3, 0xFFFF, {0, 10}, kRows)},
      {"more pixels than the image limit", kg_file(0xFFFF, 1025, {}, std::string(4200, '\0'), 100)},
  };
  testenv::TempDir dir;
  for (const Case& c : cases) {
    std::string path = (dir / "bad.kg").string();
    testenv::write_file(path, c.bytes);
    CKG kg;
    EXPECT_FALSE(kg.Load(path.c_str(), "")) << c.what;
    // A refused load must leave the object empty, with no buffers and zero sizes, so that
    // GetRowOffset still answers 0.
    EXPECT_EQ(kg.rowData, nullptr) << c.what;
    EXPECT_EQ(kg.rowOffsets, nullptr) << c.what;
    EXPECT_EQ(kg.width, 0) << c.what;
    EXPECT_EQ(kg.GetRowOffset(0), 0u) << c.what;
  }
  CKG kg;
  EXPECT_FALSE(kg.Load("missing.kg", ""));
  EXPECT_FALSE(kg.Load("pic.kg", (dir / "no.fpk").string().c_str()));
}

TEST(KgTest, RowDecoder) {
  const uint32_t kFill = 0xDEADBEEF;
  // A false result still leaves a usable row: pixels decoded before the damage stay and the rest
  // become 0. With 40 03 and the bytes abcd, the first pixel is 0x40616263, and the lone d makes
  // no pixel.
  struct Case {
    const char* what;
    std::string data;
    uint32_t offset;
    uint32_t width;
    bool ok;
    std::vector<uint32_t> expect;  // width pixels, then one guard pixel that must stay kFill
  } cases[] = {
      {"alpha 0, count 0 is 256 transparent pixels", std::string("\x00\x00", 2), 0, 256, true, {}},
      {"alpha 255, count 1, then three colour bytes",
       std::string("\xFF\x01\x0A\x0B\x0C", 5),
       0,
       1,
       true,
       {0xFF0A0B0C, kFill}},
      {"run longer than the row is cut at the width",
       std::string("\x40\x03"
                   "abcdefghi",
                   11),
       0,
       2,
       false,
       {0x40616263, 0x40646566, kFill}},
      {"colours missing at the end of the data",
       std::string("\x40\x03"
                   "abcd",
                   6),
       0,
       3,
       false,
       {0x40616263, 0, 0, kFill}},
      {"runs fall short of the width",
       std::string("\x00\x02", 2),
       0,
       4,
       false,
       {0, 0, 0, 0, kFill}},
      {"run header cut in half", std::string("\x00\x01\x00", 3), 0, 3, false, {0, 0, 0, kFill}},
      {"offset past the row data", std::string("\x00\x01", 2), 2, 2, false, {0, 0, kFill}},
      {"offset far outside", std::string("\x00\x01", 2), 0xFFFFFFF0u, 1, false, {0, kFill}},
      {"offset of a second row",
       std::string("\x00\x01\x20\x01xyz", 7),
       2,
       1,
       true,
       {0x2078797A, kFill}},
  };
  for (const Case& c : cases) {
    // The extra element shows a write past the width, and filling with kFill shows pixels that
    // were left unwritten instead of cleared.
    std::vector<uint32_t> out(c.width + 1, kFill);
    EXPECT_EQ(KGDecodeRow(reinterpret_cast<const uint8_t*>(c.data.data()), uint32_t(c.data.size()),
                          c.offset, c.width, out.data()),
              c.ok)
        << c.what;
    std::vector<uint32_t> expect = c.expect;
    // An empty list stands for a fully transparent row, which saves spelling out 256 zeros.
    if (expect.empty()) {
      expect.assign(c.width, 0);
      expect.push_back(kFill);
    }
    EXPECT_EQ(out, expect) << c.what;
  }
}

TEST(KgTest, HoldsOnlyTheRowDataTheRowsCanReach) {
  // A row reads at most 5 bytes a pixel from its offset; bytes past the last row's reach are
  // not kept, and the picture decodes the same.
  const std::string row = std::string("\xFF\x01\x0A\x0B\x0C", 5);
  // The costliest pixel is a run of one: two header bytes and three colours. The second case
  // therefore keeps 100 + 5 = 105 of its 109 bytes; the fourth could reach 4 * 5 = 20 but has just
  // 7.
  struct Case {
    const char* what;
    uint16_t w, h;
    std::vector<uint32_t> offsets;
    std::string data;
    uint32_t kept;
  } cases[] = {
      {"a 1x1 picture with 4 KB of rows", 1, 1, {0}, row + std::string(4091, '\xEE'), 5},
      {"the last row begins late", 1, 2, {0, 100}, row + std::string(95, '\0') + row + "tail", 105},
      {"an offset past the data does not count", 1, 2, {0, 9999}, row + std::string(50, '\0'), 5},
      {"data shorter than the reach is kept whole", 4, 1, {0}, row + "xy", 7},
  };
  testenv::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = (dir / "pic.kg").string();
    testenv::write_file(path, kg_file(c.w, c.h, c.offsets, c.data));
    CKG kg;
    ASSERT_TRUE(kg.Load(path.c_str(), "")) << c.what;
    EXPECT_EQ(kg.dataSize, c.kept) << c.what;
    std::vector<uint32_t> px(size_t(c.w) * c.h);
    // The result is not checked, because the last two cases contain rows that cannot be decoded in
    // full; the first pixel must be right in each case.
    KGDecode(kg, px.data(), c.w);
    EXPECT_EQ(px[0], 0xFF0A0B0Cu) << c.what;
  }
}

TEST(KgTest, DamagedRowsAreCutNotRefused) {
  // Row 1 points past the data: the picture loads, row 1 decodes transparent.
  testenv::TempDir dir;
  std::string path = (dir / "cut.kg").string();
  testenv::write_file(path, kg_file(1, 2, {0, 500}, std::string("\x10\x01\x01\x02\x03", 5)));
  CKG kg;
  ASSERT_TRUE(kg.Load(path.c_str(), ""));
  // Starting from 1 proves that the transparent pixel of row 1 is really written as 0.
  std::vector<uint32_t> px(2, 1);
  EXPECT_FALSE(KGDecode(kg, px.data(), 1));
  EXPECT_EQ(px, (std::vector<uint32_t>{0x10010203, 0}));
  CKG empty;
  EXPECT_FALSE(KGDecode(empty, px.data(), 1));
}

}  // namespace
