// CHitTestMap loading and lookup, with maps whose sizes disagree with their data.
#include "foundation/hit_test_map.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/foundation/fpk_fixture.h"
#include "tests/support/test_env.h"

namespace {

// Builds small maps byte by byte and checks the id that HitTest gives for a point, or -1 where
// there is none. A map is a 32-bit width and height followed by one byte per cell, row by row; hmp
// writes all three as given, so the sizes can disagree with the ids. Each map goes through a
// temporary file or archive into Load. HitTest gives -1 before a load, after Free and after a
// failed load.
std::string hmp(uint32_t w, uint32_t h, const std::string& ids) {
  std::string s;
  fpkfix::put32(s, w);
  fpkfix::put32(s, h);
  return s + ids;
}

TEST(HitTestMapTest, AnswersTheRegionUnderAPoint) {
  testenv::TempDir dir;
  std::string archive = (dir / "maps.fpk").string();
  testenv::write_file(
      archive, fpkfix::new_archive({{"title.hmp", hmp(3, 2, "\x01\x02\x03\x04\x05\xFF")}}, true,
                                   0xA5A5A5A5u));
  CHitTestMap map;
  EXPECT_EQ(map.HitTest(0, 0), -1);  // nothing loaded yet
  ASSERT_TRUE(map.Load("TITLE.HMP", archive.c_str()));
  // The index is y * 3 + x, so (0,1) is the fourth byte and (2,1) the sixth, 0xFF, which reads as
  // 255 and not as -1. (3,0) would land on index 3, a real byte, so x has to be checked against
  // the width.
  struct Case {
    int x, y, expect;
  } cases[] = {{0, 0, 1},  {2, 0, 3},   {0, 1, 4},   {2, 1, 255},     {3, 0, -1},
               {0, 2, -1}, {-1, 0, -1}, {0, -1, -1}, {1 << 30, 1, -1}};
  for (const Case& c : cases) EXPECT_EQ(map.HitTest(c.x, c.y), c.expect) << c.x << "," << c.y;
  map.Free();
  EXPECT_EQ(map.HitTest(0, 0), -1);
}

TEST(HitTestMapTest, RefusesMapsLargerThanTheirData) {
  // 0x10000 * 0x10000 is 2^32, which becomes 0 in 32 bits, so a size check on the wrapped product
  // would accept that one-byte map.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"ids cut short", hmp(3, 2, "\x01\x02\x03\x04\x05")},
      {"height missing", std::string("\x03\x00\x00\x00\x02\x00", 6)},
      {"empty member", ""},
      {"product wraps in 32 bits", hmp(0x10000, 0x10000, "\x01")},
      {"huge product", hmp(0xFFFFFFFFu, 0xFFFFFFFFu, "")},
  };
  testenv::TempDir dir;
  for (const Case& c : cases) {
    std::string path = (dir / "bad.hmp").string();
    testenv::write_file(path, c.bytes);
    CHitTestMap map;
    EXPECT_FALSE(map.Load(path.c_str(), "")) << c.what;
    EXPECT_EQ(map.ids, nullptr) << c.what;
    EXPECT_EQ(map.HitTest(0, 0), -1) << c.what;
  }
  CHitTestMap map;
  EXPECT_FALSE(map.Load("x.hmp", (dir / "missing.fpk").string().c_str()));
  // A failed load drops a map that was loaded before.
  std::string good = (dir / "good.hmp").string();
  testenv::write_file(good, hmp(1, 1, "\x07"));
  ASSERT_TRUE(map.Load(good.c_str(), ""));
  EXPECT_EQ(map.HitTest(0, 0), 7);
  EXPECT_FALSE(map.Load("missing.hmp", ""));
  EXPECT_EQ(map.HitTest(0, 0), -1);
}

TEST(HitTestMapTest, ReadsTheIdsAndLeavesWhatFollowsThem) {
  // Only width x height bytes are read; a member padded after its ids is still a whole map.
  struct Case {
    const char* what;
    std::string bytes;
    int x, y, expect;
  } cases[] = {
      {"one byte after the ids", hmp(3, 2, "\x01\x02\x03\x04\x05\x06\x07"), 2, 1, 6},
      {"a padded block", hmp(2, 1, std::string("\x0A\x0B") + std::string(30, '\0')), 1, 0, 11},
      {"an empty map before padding", hmp(0, 4, "\x09"), 0, 0, -1},
  };
  testenv::TempDir dir;
  for (const Case& c : cases) {
    std::string path = (dir / "padded.hmp").string();
    testenv::write_file(path, c.bytes);
    CHitTestMap map;
    ASSERT_TRUE(map.Load(path.c_str(), "")) << c.what;
    EXPECT_EQ(map.HitTest(c.x, c.y), c.expect) << c.what;
    // In the first case (3,1) would be index 6, the extra byte 0x07.
    EXPECT_EQ(map.HitTest(c.x + 1, c.y), -1) << c.what;  // the padding is no part of the map
  }
}

}  // namespace
