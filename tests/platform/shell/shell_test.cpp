// Known folders from the XDG variables and user-dirs.dirs.
#include "platform/shell/shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fs/fs.h"
#include "platform/shell/shell_testing.h"
#include "tests/support/test_env.h"

namespace {

void Set(const char* name, const std::string* value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

// An empty result means there is no such folder; it skips the path conversion so that checks can
// compare it with "".
std::string Os(plat::KnownFolder f) {
  const std::string p = plat::known_folder(f);
  return p.empty() ? p : plat::to_os_path(p);
}

TEST(KnownFolderTest, Choices) {
  testenv::TempDir tmp;
  const std::string home = (tmp / "home").string();
  const std::string data = (tmp / "data").string();
  const std::string relative = "data";
  std::filesystem::create_directories(tmp / "home" / "Documents");
  std::filesystem::create_directories(tmp / "home" / "Papers");
  std::filesystem::create_directories(tmp / "home" / ".config");
  const auto userDirs = [&](const std::string& text) {
    testenv::write_file(tmp / "home" / ".config" / "user-dirs.dirs", text);
  };
  const char* saved[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
  std::string old[3];
  bool had[3];
  // Values are copied because later setenv calls may invalidate what getenv returned; had tells an
  // unset variable from an empty one.
  for (int i = 0; i < 3; ++i) {
    const char* v = std::getenv(saved[i]);
    had[i] = v != nullptr;
    if (v) old[i] = v;
  }

  // With this unset, the lookup uses .config under HOME, where userDirs writes.
  unsetenv("XDG_CONFIG_HOME");
  Set("HOME", &home);
  Set("XDG_DATA_HOME", &data);
  EXPECT_EQ(Os(plat::KnownFolder::app_data), data);
  Set("XDG_DATA_HOME", &relative);  // not absolute: ignored
  EXPECT_EQ(Os(plat::KnownFolder::app_data), home + "/.local/share");
  Set("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(Os(plat::KnownFolder::app_data), home + "/.local/share");

  EXPECT_EQ(Os(plat::KnownFolder::documents), home + "/Documents");
  EXPECT_EQ(Os(plat::KnownFolder::desktop), "");  // no such folder
  userDirs("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_DESKTOP_DIR=\"$HOME/\"\n");
  EXPECT_EQ(Os(plat::KnownFolder::documents), home + "/Papers");
  EXPECT_EQ(Os(plat::KnownFolder::desktop), "");  // the home folder itself means none
  userDirs("XDG_DOCUMENTS_DIR=\"" + (tmp / "home" / "Papers").string() + "\"\n");
  EXPECT_EQ(Os(plat::KnownFolder::documents), home + "/Papers");
  userDirs("XDG_DOCUMENTS_DIR=\"$HOME/Missing\"\n");  // a folder that is not there
  EXPECT_EQ(Os(plat::KnownFolder::documents), home + "/Documents");

  Set("HOME", nullptr);
  EXPECT_EQ(Os(plat::KnownFolder::app_data), "");
  EXPECT_EQ(Os(plat::KnownFolder::documents), "");

  // The checks above are EXPECT, not ASSERT, so a failed one still reaches this restore.
  for (int i = 0; i < 3; ++i) Set(saved[i], had[i] ? &old[i] : nullptr);
}

}  // namespace

namespace {

TEST(MachineNamesTest, SystemAnswersAndTestValues) {
  EXPECT_FALSE(plat::host_name().empty());
  plat::set_user_name_for_testing(std::string("tester"));
  plat::set_host_name_for_testing(std::string(""));
  EXPECT_EQ(plat::user_name(), "tester");
  EXPECT_EQ(plat::host_name(), "");
  // nullopt removes the override, whereas the empty string above is itself an override.
  plat::set_user_name_for_testing(std::nullopt);
  plat::set_host_name_for_testing(std::nullopt);
  EXPECT_NE(plat::user_name(), "tester");
  EXPECT_FALSE(plat::host_name().empty());
}

}  // namespace
