// The backlog list: the newest pages within its maximum, entries counted from the newest with
// the cursor following them.
#include "app/backlog.h"

#include <gtest/gtest.h>

namespace {

// Checks that appending drops the oldest entries beyond the maximum, and that lookups count back
// from the newest while moving the cursor. Each entry carries its number as its voice, which shows
// which ones survived.
TEST(BacklogListTest, AppendingKeepsTheNewestHundred) {
  BacklogList list;
  for (int i = 1; i <= 101; ++i) {
    BacklogEntry e;
    e.voice = i;
    list.Append(e);
  }
  ASSERT_EQ(list.Size(), 100);
  EXPECT_EQ(list.entries.front().voice, 2);
  EXPECT_EQ(list.entries.back().voice, 101);
  list.maxCount = 3;
  // One append must cut 100 entries down to 3, not just drop a single one.
  list.Append(BacklogEntry());
  EXPECT_EQ(list.Size(), 3);
}

TEST(BacklogListTest, EntriesCountFromTheNewest) {
  BacklogList list;
  EXPECT_EQ(list.GetEntry(0), nullptr);
  for (int i = 1; i <= 5; ++i) {
    BacklogEntry e;
    e.voice = i;
    list.Append(e);
  }
  struct Case {
    int32_t n;
    int32_t voice;  // 0: none
    int32_t cursor;
  };
  // The cases share one list: the misses at 5 and 99 leave the cursor at 4, where the previous hit
  // put it.
  for (const Case& c : {Case{-7, 5, 0}, Case{0, 5, 0}, Case{1, 4, 1}, Case{4, 1, 4}, Case{5, 0, 4},
                        Case{99, 0, 4}}) {
    SCOPED_TRACE(c.n);
    BacklogList::Position at = list.entries.end();
    const BacklogEntry* e = list.GetEntry(c.n, &at);
    EXPECT_EQ(e ? e->voice : 0, c.voice);
    if (e) {
      EXPECT_EQ(&*at, e);
    }
    EXPECT_EQ(list.cursor, c.cursor);
  }
  list.ResetCursor(&list.cursorNode);
  EXPECT_TRUE(list.cursorNode == list.entries.end());
}

}  // namespace
