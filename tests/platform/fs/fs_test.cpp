// The file layer: program paths (CP932, '\') at the OS boundary, case-insensitive lookup, sorted
// listings and the file operations.
#include "platform/fs/fs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

// "ソ" is 0x83 0x5C in CP932: its second byte is a backslash.
const std::string kSoCp932 = "\x83\x5C";
// The same character in UTF-8. None of its three bytes is a slash or a backslash, so the CP932
// form alone can be mistaken for a separator.
const std::string kSoUtf8 = "\xE3\x82\xBD";

// Gives a temporary folder's path the program's spelling, so that the tests call the layer with
// the kind of path the program uses.
std::string program(const fs::path& p) {
  return plat::from_os_path(p.string());
}

TEST(FsTest, ConvertsTheCodePageBeforeTheSeparators) {
  // The input has three 0x5C bytes but only two separators; the one inside ソ must survive.
  // Swapping the bytes before decoding would cut the character in two. The folder does not exist,
  // so its spelling passes through as given.
  EXPECT_EQ(plat::to_os_path("no-such-dir\\" + kSoCp932 + "\\a.txt"),
            "no-such-dir/" + kSoUtf8 + "/a.txt");
  EXPECT_EQ(plat::from_os_path("x/" + kSoUtf8 + "/b"), "x\\" + kSoCp932 + "\\b");
  EXPECT_EQ(plat::to_os_path("/abs\\path"), "/abs/path");
}

TEST(FsTest, ResolvesEachComponentWithoutRegardToCase) {
  testenv::TempDir dir;
  fs::create_directories(dir.path() / "Data" / (kSoUtf8 + "Sub"));
  testenv::write_file(dir.path() / "Data" / (kSoUtf8 + "Sub") / "File.TXT", "inner");
  testenv::write_file(dir.path() / "Data" / "a.txt", "lower");
  // Both spellings must exist side by side, which takes a case-sensitive file system; elsewhere
  // this write would replace "lower".
  testenv::write_file(dir.path() / "Data" / "A.TXT", "upper");
  const std::string base = program(dir.path());
  struct Case {
    std::string path;
    std::string expect;
  } cases[] = {
      {base + "\\data\\" + kSoCp932 + "sub\\file.txt", "inner"},
      {base + "\\DATA\\" + kSoCp932 + "SUB\\FILE.txt", "inner"},
      {base + "\\Data\\a.txt", "lower"},  // an exact match wins over a folded one
      {base + "\\data\\A.TXT", "upper"},
      {base + "\\data\\A.txt", "upper"},  // no exact match: the first in sorted order
  };
  // For the last path neither name matches exactly, and A.TXT is taken because 'A' (0x41) sorts
  // before 'a' (0x61).
  for (const Case& c : cases) {
    plat::File f;
    ASSERT_TRUE(f.open(c.path, plat::OpenMode::kRead)) << c.path;
    // Zero-filled and longer than the five bytes read, so the text is terminated when it is turned
    // into a string.
    char buf[16] = {};
    EXPECT_EQ(f.read(buf, sizeof buf), int64_t(c.expect.size()));
    EXPECT_EQ(std::string(buf), c.expect);
  }
  EXPECT_TRUE(plat::file_exists(base + "\\DATA"));
  EXPECT_TRUE(plat::is_directory(base + "\\DATA"));
  EXPECT_FALSE(plat::file_exists(base + "\\DATA\\missing"));

  // A new file lands in the existing folder, whatever case the path spells it in.
  plat::File w;
  ASSERT_TRUE(w.open(base + "\\DATA\\New.txt", plat::OpenMode::kWrite));
  EXPECT_EQ(w.write("n", 1), 1);
  w.close();
  EXPECT_TRUE(fs::exists(dir.path() / "Data" / "New.txt"));
}

TEST(FsTest, ListsFoldersSortedWithAPattern) {
  testenv::TempDir dir;
  for (const char* n : {"patch2.fpk", "Patch1.FPK", "patch10.fpk", "readme.txt"}) {
    testenv::write_file(dir.path() / n, "x");
  }
  testenv::write_file(dir.path() / ("v" + kSoUtf8 + ".fpk"), "yy");
  fs::create_directory(dir.path() / "sub");
  const std::string base = program(dir.path());
  // Joins the listing into one string with a blank after each name and a '/' after a folder, so
  // that one comparison checks order and members together.
  auto names = [&](const std::string& pattern) {
    std::string s;
    for (const plat::DirEntry& e : plat::list_directory(base, pattern)) {
      s += e.name + (e.is_directory ? "/" : "") + " ";
    }
    return s;
  };
  // Digits sort as characters, not as numbers: patch10 comes before patch2 because '1' is below
  // '2'.
  EXPECT_EQ(names("patch*.fpk"), "Patch1.FPK patch10.fpk patch2.fpk ");
  EXPECT_EQ(names("*"), "Patch1.FPK patch10.fpk patch2.fpk readme.txt sub/ v" + kSoCp932 + ".fpk ");
  EXPECT_EQ(names(""), names("*"));
  EXPECT_EQ(names("v?.fpk"), "v" + kSoCp932 + ".fpk ");  // '?' takes a whole double-byte character
  EXPECT_EQ(names("PATCH?.FPK"), "Patch1.FPK patch2.fpk ");
  EXPECT_EQ(names("*.bin"), "");
  auto list = plat::list_directory(base, "v*");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].size, 2);
  EXPECT_TRUE(plat::list_directory(base + "\\nope", "*").empty());
}

TEST(FsTest, ListingTellsPlainFilesFromFoldersAndLinks) {
  testenv::TempDir dir;
  testenv::write_file(dir.path() / "file.thm", "x");
  fs::create_directory(dir.path() / "folder.thm");
  testenv::TempDir outside;
  testenv::write_file(outside.path() / "target", "y");
  fs::create_symlink(outside.path() / "target", dir.path() / "link.thm");
  fs::create_directory_symlink(dir.path() / "folder.thm", dir.path() / "linkdir.thm");
  // is_regular describes the entry itself and does not follow links: link.thm leads to a plain
  // file and is still "other".
  std::string s;
  for (const plat::DirEntry& e : plat::list_directory(program(dir.path()), "*.thm"))
    s += e.name + (e.is_regular ? "=file " : "=other ");
  EXPECT_EQ(s, "file.thm=file folder.thm=other link.thm=other linkdir.thm=other ");
}

TEST(FsTest, FileOperations) {
  testenv::TempDir dir;
  const std::string base = program(dir.path());
  const std::string a = base + "\\a.bin", b = base + "\\b.bin";

  plat::File f;
  EXPECT_FALSE(f.open(a, plat::OpenMode::kRead));
  ASSERT_TRUE(f.open(a, plat::OpenMode::kWrite));
  EXPECT_EQ(f.write("hello world", 11), 11);
  // 64-bit offsets: a position beyond 4 GB (the file stays sparse).
  const int64_t far = (int64_t(5) << 30) + 3;
  // far is 5 * 2^30 + 3 = 5368709123; cut to 32 bits it would come back as 1073741827. Seeking
  // past the end is allowed, and the one byte written there makes the size far + 1.
  EXPECT_EQ(f.seek(far, plat::SeekOrigin::kBegin), far);
  EXPECT_EQ(f.write("!", 1), 1);
  EXPECT_EQ(f.size(), far + 1);
  EXPECT_EQ(f.tell(), far + 1);
  EXPECT_EQ(f.seek(-1, plat::SeekOrigin::kBegin), -1);
  f.close();
  EXPECT_FALSE(f.is_open());
  // A closed file answers -1 even when zero bytes are asked for, not 0.
  EXPECT_EQ(f.read(nullptr, 0), -1);

  ASSERT_TRUE(f.open(a, plat::OpenMode::kRead));
  char buf[8] = {};
  // The size is far + 1, so five bytes back from the end is far - 4.
  EXPECT_EQ(f.seek(-5, plat::SeekOrigin::kEnd), far - 4);
  EXPECT_EQ(f.seek(6, plat::SeekOrigin::kBegin), 6);
  EXPECT_EQ(f.read(buf, 5), 5);
  EXPECT_EQ(std::string(buf), "world");
  // The open handle passes to moved. f is opened again further down, so a moved-from File has to
  // stay usable.
  plat::File moved(std::move(f));
  EXPECT_TRUE(moved.is_open());
  moved.close();

  ASSERT_TRUE(plat::write_file_atomic(b, "new", 3));
  ASSERT_TRUE(plat::write_file_atomic(b, "newer", 5));
  EXPECT_EQ(testenv::read_file(dir.path() / "b.bin"), "newer");
  ASSERT_TRUE(plat::rename_file(b, a));  // replaces a
  EXPECT_EQ(testenv::read_file(dir.path() / "a.bin"), "newer");
  EXPECT_FALSE(plat::file_exists(b));
  // Only the target is left: no temporary file stays behind.
  EXPECT_EQ(plat::list_directory(base, "*").size(), 1u);
  // The missing folder is not created on the way; the write is refused.
  EXPECT_FALSE(plat::write_file_atomic(base + "\\missing\\c.bin", "x", 1));

  ASSERT_TRUE(f.open(a, plat::OpenMode::kAppend));
  EXPECT_EQ(f.write("+", 1), 1);
  f.close();
  EXPECT_EQ(testenv::read_file(dir.path() / "a.bin"), "newer+");

  // The other spelling removes a.bin itself, which is why the exact name finds nothing on the next
  // line.
  EXPECT_TRUE(plat::delete_file(base + "\\A.BIN"));
  EXPECT_FALSE(plat::delete_file(a));
  EXPECT_TRUE(plat::create_directory(base + "\\sub"));
  EXPECT_TRUE(plat::create_directory(base + "\\SUB"));  // already there
  EXPECT_TRUE(plat::is_directory(base + "\\sub"));
  EXPECT_FALSE(f.open(base + "\\sub", plat::OpenMode::kRead));  // a folder is not a file
}

TEST(FsTest, CurrentDirectory) {
  testenv::TempDir dir;
  // The working directory belongs to the whole process, so it is kept here and set back at the
  // end; otherwise later tests would start from the temporary folder.
  const std::string old = plat::current_directory();
  ASSERT_FALSE(old.empty());
  ASSERT_TRUE(plat::set_current_directory(program(dir.path())));
  // The system reports the directory with symbolic links resolved, while the temporary path may
  // lead through one, so the expected path is made canonical.
  EXPECT_EQ(plat::current_directory(), program(fs::canonical(dir.path())));
  testenv::write_file(dir.path() / "Here.txt", "h");
  EXPECT_TRUE(plat::file_exists("here.txt"));
  EXPECT_EQ(plat::list_directory("", "*.txt").size(), 1u);
  EXPECT_FALSE(plat::set_current_directory(program(dir.path() / "none")));
  ASSERT_TRUE(plat::set_current_directory(old));
}

}  // namespace
