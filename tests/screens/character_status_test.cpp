// The status screen's page tables: which picture each profile line shows for the page's flags,
// the flags a page reads, the pip a gauge level marks and the gauges of each kind of page.
#include "screens/character_status.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusPageTables, LineIndexesFollowTheAlternativeRowTheFlagNames) {
  struct Case {
    int32_t page, line, flag, index;
  } cases[] = {
      {3, 6, 2, 14},   // page 3 with flag 131 = 2: alternative row 2
      {3, 5, 0, 0},    // flag 130 = 0: the page's own row
      {3, 6, 1, 7},    {3, 9, 2, 7},
      {1, 6, 3, 0},    {1, 9, 2, 5},    {10, 5, 1, 13},
      {0, 5, 1, 1},    // page 0 has no alternative rows: its lines never change
      {0, 9, 3, 1},
      {3, 6, 9, 0},    // a value naming no row of the page takes the page's row, as 0 does
      {3, 6, 3, 0},    {2, 6, 2, 6},    {3, 6, -1, 0},  {3, 6, INT32_MIN, 0},
      {8, 7, 1000000, 2},
      {3, 4, 2, 0},    // lines 0..4 take no alternative
      {9, 0, 1, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.index, StatusLineIndex(c.page, c.line, c.flag))
        << "page " << c.page << " line " << c.line << " flag " << c.flag;
}

TEST(StatusPageTables, EveryIndexHasACellOfItsLinesTable) {
  for (int32_t p = 0; p < kStatusPages; ++p)
    for (int32_t k = 0; k < kStatusLines; ++k)
      for (int32_t v : {0, 1, 2, 3}) {
        const plat::Rect r = StatusLineSource(k, StatusLineIndex(p, k, v));
        EXPECT_EQ(kStatusLineCellWidth, r.width()) << p << " " << k << " " << v;
        EXPECT_LE(r.bottom, 1024);
      }
  EXPECT_EQ(0, StatusLineSource(1, 2).width());
  EXPECT_EQ(0, StatusLineSource(10, 0).width());
}

TEST(StatusPageTables, FlagsOfLinesAndGauges) {
  EXPECT_EQ(130, StatusLineFlag(3, 5));
  EXPECT_EQ(131, StatusLineFlag(3, 6));
  // Page 0's lines would read 100..104, which its lines ignore; its gauges read 105..109.
  EXPECT_EQ(100, StatusLineFlag(0, 5));
  EXPECT_EQ(105, StatusGaugeFlag(0, 0));
  EXPECT_EQ(109, StatusGaugeFlag(0, 4));
  EXPECT_EQ(209, StatusGaugeFlag(10, 4));
}

TEST(StatusPageTables, AGaugeMarksOnlyThePipAtItsLevel) {
  struct Case {
    int32_t level, pip;
  } cases[] = {{0, -1}, {1, 0}, {3, 2}, {5, 4}, {6, -1}, {-1, -1}, {INT32_MAX, -1}};
  for (const Case& c : cases) EXPECT_EQ(c.pip, StatusMarkedPip(c.level)) << c.level;
}

TEST(StatusPageTables, MalePagesHaveFourGauges) {
  for (int32_t p = 0; p < kStatusPages; ++p) {
    const bool male = p == 0 || p == 8;
    EXPECT_EQ(!male, StatusPageIsFemale(p)) << p;
    EXPECT_EQ(male ? 4 : 5, StatusGaugeCount(p)) << p;
  }
}

}  // namespace
