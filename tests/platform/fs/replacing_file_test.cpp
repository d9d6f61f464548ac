// ReplacingFile: the target changes only at commit, in one step, with the old permissions; an
// abandoned or failed write leaves the old file and no temporary behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/fs/fs.h"
#include "tests/support/test_env.h"

namespace {

// Takes ReplacingFile through open, write, write_at and commit and looks at the folder between the
// steps. The target is read back to tell old contents from new, and entries counts the names in
// the folder, so a leftover temporary shows as 2 instead of 1. The refusals then open unusable
// paths and compare the message and the kind, and the last test fixes which errno value gives
// which kind.
size_t entries(const std::filesystem::path& dir) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.path().empty() ? 0 : 1;
  return n;
}

TEST(ReplacingFileTest, TargetChangesOnlyAtCommit) {
  testenv::TempDir dir;
  const std::string target = (dir / "t.bin").string();
  testenv::write_file(target, "old");
  ::chmod(target.c_str(), 0600);
  {
    // This object leaves its scope without a commit, so its destructor has to drop the nine bytes
    // together with the temporary.
    plat::ReplacingFile out;
    ASSERT_TRUE(out.open(target));
    EXPECT_TRUE(out.write("abandoned", 9));
  }
  EXPECT_EQ(testenv::read_file(target), "old");
  EXPECT_EQ(entries(dir.path()), 1u) << "the temporary is gone";

  // Many small appends across the gathering size, a header patched at the end.
  std::string expect = "HEAD";
  plat::ReplacingFile out;
  ASSERT_TRUE(out.open(target));
  ASSERT_TRUE(out.write("????", 4));
  for (int i = 0; i < 30000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    ASSERT_TRUE(out.write(piece.data(), piece.size()));
    expect += piece;
  }
  // The pieces come to 138890 digits and 30000 commas; with the four header bytes size() is 168894
  // here.
  EXPECT_EQ(out.size(), expect.size());
  // Patches the four bytes reserved at the start without moving the append position, so "end"
  // still lands behind the last piece.
  ASSERT_TRUE(out.write_at(0, "HEAD", 4));
  ASSERT_TRUE(out.write("end", 3));
  expect += "end";
  EXPECT_EQ(testenv::read_file(target), "old") << "nothing visible before the commit";
  std::string error;
  ASSERT_TRUE(out.commit(&error)) << error;
  EXPECT_EQ(testenv::read_file(target), expect);
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a private file stays private";
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ReplacingFileTest, RefusalsNameTheirCauseAndItsKind) {
  using plat::FileFailure;
  testenv::TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  // A file where a folder of the path should be: not a missing folder.
  testenv::write_file(dir / "file", "x");
  const struct {
    std::string path, cause;
    FileFailure kind;
  } cases[] = {
      {(dir / "missing" / "t.bin").string(),
       "the folder " + (dir / "missing").string() + " does not exist", FileFailure::folder_missing},
      {(dir / "file" / "t.bin").string(), (dir / "file").string() + " is a file, not a folder",
       FileFailure::not_a_folder},
      {(dir / "file" / "deeper" / "t.bin").string(),
       "a file stands in the path of the folder " + (dir / "file" / "deeper").string(),
       FileFailure::not_a_folder},
      {(dir / "sub").string(), "is a folder", FileFailure::is_a_folder},
      {(dir / "sub").string() + "/", "no file name", FileFailure::other},
  };
  // Each path is tried by hand and through write_file_atomic, and both must report the same kind.
  // whole starts as none, so a call that leaves it unset fails the check.
  for (const auto& c : cases) {
    plat::ReplacingFile out;
    std::string error;
    EXPECT_FALSE(out.open(c.path, &error)) << c.path;
    EXPECT_EQ(error, c.cause) << c.path;
    EXPECT_EQ(out.failure_kind(), c.kind) << c.path;
    FileFailure whole = FileFailure::none;
    EXPECT_FALSE(plat::write_file_atomic(c.path, "x", 1, &error, &whole)) << c.path;
    EXPECT_EQ(whole, c.kind) << c.path;
  }
  // The refused open must not have created the folder it missed.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(ReplacingFileTest, TheSystemsErrorsHaveTheKindsTheirWordsAreChosenBy) {
  using plat::FileFailure;
  // Zero is no error and gives none. ENOSPC and EDQUOT share a kind, as do EACCES and EPERM; EIO
  // has no kind of its own and falls to other.
  const struct {
    int error;
    FileFailure kind;
  } cases[] = {
      {0, FileFailure::none},           {ENOSPC, FileFailure::no_space},
      {EDQUOT, FileFailure::no_space},  {ENOENT, FileFailure::folder_missing},
      {ENOTDIR, FileFailure::not_a_folder}, {EISDIR, FileFailure::is_a_folder},
      {EACCES, FileFailure::denied},    {EPERM, FileFailure::denied},
      {EROFS, FileFailure::read_only},  {EIO, FileFailure::other},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::file_failure_of_errno(c.error), c.kind) << c.error;
}

}  // namespace
