// The file layer's test controls: numbered folder changes, a stop after operation k that
// leaves every later change undone, and an armed write failure of one named file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/fs/fs.h"
#include "platform/fs/fs_testing.h"
#include "tests/support/test_env.h"

namespace {

// Runs short sequences of replace, link, rename and delete in a temporary folder while the layer's
// controls count, stop or fail them, then reads the folder back directly. The controls are state
// shared by the whole process, so each test builds a Controls first: its constructor clears what
// an earlier test left, and its destructor clears again even when an ASSERT returns early. Replace
// packs open, write and commit into one call for the steps whose parts do not matter.
struct Controls {
  Controls() { plat::fs_testing::reset(); }
  ~Controls() { plat::fs_testing::reset(); }
};

bool Replace(const std::string& path, const std::string& text) {
  plat::ReplacingFile out;
  return out.open(path) && out.write(text.data(), text.size()) && out.commit();
}

TEST(FileOperationsTest, EachFolderChangeIsCountedAndAStopUndoesTheRest) {
  Controls controls;
  testenv::TempDir dir;
  const std::string a = (dir / "a").string(), b = (dir / "b").string(), c = (dir / "c").string();
  ASSERT_TRUE(Replace(a, "1"));
  ASSERT_TRUE(plat::link_file(a, c));
  ASSERT_TRUE(plat::rename_file(c, b));
  ASSERT_TRUE(plat::delete_file(b));
  // One each for the commit of the replace, the link, the rename and the delete; writing the
  // temporary adds nothing.
  EXPECT_EQ(plat::fs_testing::operation_count(), 4u);

  plat::fs_testing::stop_after(1);
  // The limit counts from the stop_after call: four changes came before it, yet one more replace
  // still goes through.
  EXPECT_TRUE(Replace(a, "2"));
  EXPECT_FALSE(Replace(a, "3"));
  EXPECT_FALSE(plat::rename_file(a, b));
  EXPECT_FALSE(plat::delete_file(a));
  EXPECT_FALSE(plat::link_file(a, c));
  EXPECT_EQ(testenv::read_file(a), "2");
  EXPECT_FALSE(std::filesystem::exists(b));
  EXPECT_FALSE(std::filesystem::exists(c));
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += !e.path().empty();
  EXPECT_EQ(entries, 1u) << "no temporary is left behind";
}

TEST(FileOperationsTest, AnArmedFailureHitsTheNextWriteOfThatNameOnce) {
  Controls controls;
  testenv::TempDir dir;
  const std::string a = (dir / "a.dat").string(), other = (dir / "other").string();
  ASSERT_TRUE(Replace(a, "old"));
  plat::fs_testing::fail_next_write("a.dat");
  EXPECT_TRUE(Replace(other, "x"));
  plat::ReplacingFile out;
  ASSERT_TRUE(out.open(a));
  // The result is left unchecked, as the failure need not show before sync; commit must then
  // refuse as well.
  out.write("new", 3);
  EXPECT_FALSE(out.sync());
  EXPECT_FALSE(out.commit());
  EXPECT_EQ(testenv::read_file(a), "old");
  EXPECT_TRUE(Replace(a, "new"));
  EXPECT_EQ(testenv::read_file(a), "new");
}

TEST(FileOperationsTest, SyncBeforeCommitLeavesTheTargetAlone) {
  Controls controls;
  testenv::TempDir dir;
  const std::string a = (dir / "a").string();
  ASSERT_TRUE(Replace(a, "old"));
  plat::ReplacingFile out;
  ASSERT_TRUE(out.open(a));
  ASSERT_TRUE(out.write("new", 3));
  ASSERT_TRUE(out.sync());
  EXPECT_EQ(testenv::read_file(a), "old");
  // A sync does not end the writing: "er" is appended behind the synced "new".
  ASSERT_TRUE(out.write("er", 2));
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(testenv::read_file(a), "newer");
  EXPECT_FALSE(plat::link_file(a, a)) << "an existing name is not replaced";
}

}  // namespace
