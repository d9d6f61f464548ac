// OS names that CP932 cannot hold travel through the program unchanged.
#include <gtest/gtest.h>

#include <string>

#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "tests/support/test_env.h"

namespace {

// Converts OS names to the program's form and back, requires the same bytes, and then reaches real
// files through such names. kNames mixes text that CP932 holds with characters and raw bytes it
// cannot, each with a label for the failure message. The tests also look at the form in between: a
// '?' there would mean a lost character, and an extra backslash would split one path component
// into two.
struct NameCase {
  const char* what;
  std::string os;  // the OS spelling (UTF-8 or raw bytes)
};

const NameCase kNames[] = {
    {"plain ASCII", "save/data"},
    {"Japanese that CP932 holds",
     "\xe3\x82\xbd\xe3\x83\x95\xe3\x83\x88/\xe8\xa1\xa8"},       // ソフト/表
    {"Latin letter outside CP932", "/home/j\xc3\xbcrgen/game"},  // jürgen
    {"yen sign, which must not become a separator",
     "a\xc2\xa5"
     "b"},
    {"four-byte character", "x\xf0\x9f\x98\x80y"},
    {"bytes that are not UTF-8", "bad\xff\xfe\x80name"},
    {"private-use character of the user-defined area", "p\xee\x80\x80q"},
    {"truncated sequence at the end", "cut\xe3\x82"},
};

TEST(OsNamesTest, EveryNameComesBackUnchanged) {
  for (const NameCase& c : kNames) {
    const std::string program = plat::from_os_path(c.os);
    EXPECT_EQ(program.find('?'), std::string::npos) << c.what;
    EXPECT_EQ(plat::to_os_path(program), c.os) << c.what;
  }
}

TEST(OsNamesTest, UnheldCharactersAddNoSeparators) {
  // "jürgen" and "a¥b" are one path component each inside the program too.
  for (const std::string& os : {std::string("j\xc3\xbcrgen"),
                                std::string("a\xc2\xa5"
                                            "b"),
                                std::string("\xff\xfe")}) {
    const std::string program = plat::from_os_path(os);
    // The second byte of a double-byte character may itself be 0x5C, so the scan steps over both
    // bytes and tests only bytes that stand alone.
    for (size_t i = 0; i < program.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(program[i]);
      if (plat::is_cp932_lead_byte(c)) {
        ++i;
        continue;
      }
      EXPECT_NE(c, '\\') << os;
    }
  }
}

TEST(OsNamesTest, HeldTextConvertsAsBefore) {
  EXPECT_EQ(plat::from_os_path("\xe3\x82\xbd/a"), "\x83\x5c\\a");  // ソ keeps its 0x5C trail
  EXPECT_EQ(plat::to_os_path("\x83\x5c\\a"), "\xe3\x82\xbd/a");
  // A user-defined character the program holds as text still maps to its private-use character.
  EXPECT_EQ(plat::to_os_path("\xf0\x40"), "\xee\x80\x80");
}

TEST(OsNamesTest, FilesBelowAnUnheldFolderCanBeListedCreatedAndRead) {
  testenv::TempDir tmp;
  const std::filesystem::path home = tmp / "j\xc3\xbcrgen";
  std::filesystem::create_directory(home);
  testenv::write_file(home / "se\xc3\xb1or.txt", "hola");

  const std::string folder = plat::from_os_path(home.string());
  const auto entries = plat::list_directory(folder, "*.txt");
  ASSERT_EQ(entries.size(), 1u);
  plat::File f;
  // Folder and entry name were converted separately and are joined here, so the form of a
  // character must not depend on the text around it.
  ASSERT_TRUE(f.open(folder + "\\" + entries[0].name, plat::OpenMode::kRead));
  char buf[8] = {};
  EXPECT_EQ(f.read(buf, 8), 4);
  EXPECT_EQ(std::string(buf), "hola");

  ASSERT_TRUE(plat::create_directory(folder + "\\SAVE"));
  EXPECT_TRUE(std::filesystem::is_directory(home / "SAVE"));
  // The trip also works from the program's side: a path it has kept comes back as the same string
  // after passing through the OS form.
  EXPECT_EQ(plat::from_os_path(plat::to_os_path(folder + "\\SAVE")), folder + "\\SAVE");
}

}  // namespace
