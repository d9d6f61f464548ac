// The bullet table "bfx.txt": its lines read into entries, the lines it skips and the messages
// they give, the table's growth, and the load from "data.fpk" that may find no file.
#include "scenario/bullet_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/quillon.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "scenario/scenario_services.h"
#include "scenario/screen_effects.h"
#include "tests/app/app_fixture.h"

namespace {

// Puts each size beside its own point, while a file line gives both points first and the two sizes
// last: index, x0, y0, x1, y1, size0, size1. So "3,100,200,900,400,16,64" reads "100,200 size 16
// to 900,400 size 64", and a reader that mixed up the columns would fail the comparison.
std::string Entry(const BulletDef& b) {
  return std::to_string(b.x0) + "," + std::to_string(b.y0) + " size " + std::to_string(b.size0) +
         " to " + std::to_string(b.x1) + "," + std::to_string(b.y1) + " size " +
         std::to_string(b.size1);
}

TEST(BulletTableTest, LinesBecomeEntriesAndTheRestIsSkipped) {
  struct Case {
    const char* name;
    std::string text;
    // The table's size after the read: 30 unless an index lies past the end, then that index plus
    // 10. Index 45 gives 55, index 30 gives 40, and index 29 still fits.
    size_t size;
    int index;  // the entry to look at
    std::string entry;
    std::vector<std::string> invalid;
  } cases[] = {
      {"fields in file order", "3, 100, 200, 900, 400, 16, 64\n", 30, 3,
       "100,200 size 16 to 900,400 size 64", {}},
      {"comments and blank CRLF lines", "# a comment\r\n\r\n  \t\r\n5,1,2,3,4,5,6\r\n", 30, 5,
       "1,2 size 5 to 3,4 size 6", {}},
      {"a comment after blanks", "   #1,2,3,4,5,6,7\n", 30, 1, "0,0 size 0 to 0,0 size 0", {}},
      {"fewer than seven fields", "2,1,1,1,1,1\n4,1,1,1,1,1,1", 30, 2, "0,0 size 0 to 0,0 size 0",
       {"2,1,1,1,1,1"}},
      {"an index past the end grows the table", "45,1,2,3,4,5,6\n", 55, 45,
       "1,2 size 5 to 3,4 size 6", {}},
      {"the last index is at size - 1", "29,1,1,1,1,1,1\n30,1,1,1,1,1,1\n", 40, 30,
       "1,1 size 1 to 1,1 size 1", {}},
      {"a negative index changes nothing", "-1,1,2,3,4,5,6\n", 30, 0, "0,0 size 0 to 0,0 size 0",
       {}},
      {"fields after the seventh are ignored", "1,1,2,3,4,5,6,7,8\n", 30, 1,
       "1,2 size 5 to 3,4 size 6", {}},
      {"text that is no number is 0", "1, x, 2y, +3, -4, ,  6 pixels\n", 30, 1,
       "0,2 size 0 to 3,-4 size 6", {}},
      {"a later line replaces an entry", "1,1,1,1,1,1,1\n1,2,2,2,2,2,2\n", 30, 1,
       "2,2 size 2 to 2,2 size 2", {}},
      // One CR is dropped; a second is the line's text and makes it too short.
      {"two carriage returns", "\r\r\n7,1,1,1,1,1,1\n", 30, 7, "1,1 size 1 to 1,1 size 1", {"\r"}},
      {"an index too large for memory", "2147483647,1,1,1,1,1,1\n99999,1,1,1,1,1,1\n", 100009,
       99999, "1,1 size 1 to 1,1 size 1", {"2147483647,1,1,1,1,1,1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three entries to begin with, so an expected size of 30 shows that the reader sizes the table
    // itself.
    std::vector<BulletDef> table(3);
    std::vector<std::string> invalid;
    ReadBulletTable(c.text, table,
                    [&](std::string_view line) { invalid.emplace_back(line); });
    EXPECT_EQ(table.size(), c.size);
    // Guards the indexing below; a negative index would turn into a huge size_t and stop here too.
    ASSERT_LT(size_t(c.index), table.size());
    EXPECT_EQ(Entry(table[size_t(c.index)]), c.entry);
    EXPECT_EQ(invalid, c.invalid);
  }
}

class BulletLoadTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app = std::make_unique<CQuillon>();
    // Gives the message a format with a place for the line. The load failure message gets no text
    // here, which is why its bare key is expected in the box.
    app->messages.Parse("fxBulletInvalidLine=skipped: %s\n");
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const plat::MessageBoxRecord& b : Boxes()) out.push_back(Utf8(b.text));
    return out;
  }
  std::unique_ptr<CQuillon> app;
};

TEST_F(BulletLoadTest, TheTableIsReadFromTheDataArchiveWithAMessageForEachSkippedLine) {
  // Three kinds of line: a comment, a full entry and one with two fields. Only the last is
  // reported, and without its CR.
  Pack("data.fpk", {{"bfx.txt", "# bullets\r\n3,100,200,900,400,16,64\r\n8,1\r\n"}});
  EXPECT_TRUE(EffectsOf(*app).LoadBulletTable());
  ASSERT_EQ(EffectsOf(*app).Bullets().size(), 30u);
  EXPECT_EQ(Entry(EffectsOf(*app).Bullets()[3]), "100,200 size 16 to 900,400 size 64");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"skipped: 8,1"});
}

TEST_F(BulletLoadTest, AMissingFileShowsItsMessageAndLeavesTheTableEmpty) {
  // The archive is there but holds another file, so it is the lookup of "bfx.txt" that fails.
  Pack("data.fpk", {{"other.txt", "x"}});
  EXPECT_FALSE(EffectsOf(*app).LoadBulletTable());
  EXPECT_TRUE(EffectsOf(*app).Bullets().empty());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"fxLoadBulletFailure"});
  // Start-up reads it through the scenario engine's entry.
  plat::headless_clear_message_boxes();
  // Fills in the service that is called below; the boxes were cleared first, so the one box
  // expected at the end comes from this second way in.
  AttachScenarioServices(*app);
  ASSERT_TRUE(app->services.loadBulletTable);
  app->services.loadBulletTable();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"fxLoadBulletFailure"});
}

}  // namespace
