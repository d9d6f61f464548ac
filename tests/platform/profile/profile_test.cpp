// The profile store: values of every type survive a round trip, keys nest and delete, corrupt
// files read as empty and are kept aside, unreadable stores are never written over, a write
// killed half-way leaves the old or the new file, and the tool.
#include "platform/profile/profile.h"
#include "platform/fs/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_env.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  testenv::TempDir dir_;
  std::string file_ = (dir_ / "store.profile").string();
};

TEST_F(ProfileTest, ValuesOfEveryTypeRoundTripWithAwkwardNames) {
  plat::ProfileStore s(file_);
  ASSERT_TRUE(s.create_key("Software\\Maker 1\\Game%"));
  const std::vector<plat::ProfileValue> values = {
      {"Install folder", plat::REG_SZ, std::string("/opt/game dir\0", 14)},
      {"Type", plat::REG_DWORD, std::string("\x02\x00\x00\x00", 4)},
      {"blob", plat::REG_BINARY, std::string("\x00\xff\n\r %", 6)},
      {"\x93\xfa\x96\x7b", plat::REG_EXPAND_SZ, "x"},  // CP932 name, another type
      {"", 0x12345, ""},                               // default value, unknown type, no data
  };
  for (const auto& v : values) ASSERT_TRUE(s.set_value("Software\\Maker 1\\Game%", v));
  plat::ProfileStore again(file_);
  for (const auto& v : values) {
    plat::ProfileValue got;
    ASSERT_TRUE(again.get_value("software\\MAKER 1\\game%", v.name, &got)) << v.name;
    EXPECT_EQ(got.type, v.type);
    EXPECT_EQ(got.data, v.data);
  }
  EXPECT_EQ(again.values("Software\\Maker 1\\Game%").size(), values.size());
  ASSERT_TRUE(again.set_value("Software\\Maker 1\\Game%", {"type", plat::REG_DWORD, "\x05\0\0\0"}));
  EXPECT_EQ(again.values("Software\\Maker 1\\Game%").size(), values.size());  // replaced
  EXPECT_FALSE(again.set_value("Software\\Missing", {"x", plat::REG_SZ, "a"}));
}

TEST_F(ProfileTest, ANewStoreIsPrivateAndAReplacedOneKeepsItsPermissions) {
  plat::ProfileStore s(file_);
  ASSERT_TRUE(s.create_key("Software\\Game"));
  struct stat st;
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
  ASSERT_TRUE(s.set_value("Software\\Game", {"v", plat::REG_SZ, std::string("x\0", 2)}));
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ProfileTest, DeletingAKeyRemovesEverythingBelowIt) {
  plat::ProfileStore s(file_);
  ASSERT_TRUE(s.create_key("A\\B\\C\\D"));
  ASSERT_TRUE(s.create_key("A\\E"));
  ASSERT_TRUE(s.set_value("A\\B\\C\\D", {"v", plat::REG_SZ, std::string("x\0", 2)}));
  EXPECT_EQ(s.sub_keys("A"), (std::vector<std::string>{"B", "E"}));
  ASSERT_TRUE(s.delete_key("a\\b"));
  EXPECT_FALSE(s.key_exists("A\\B\\C\\D"));
  EXPECT_FALSE(s.key_exists("A\\B"));
  EXPECT_TRUE(s.key_exists("A\\E"));
  EXPECT_FALSE(s.delete_key("A\\B"));
  EXPECT_FALSE(s.delete_key(""));
}

TEST_F(ProfileTest, CorruptFilesReadAsEmptyAndTheNextWriteReplacesThem) {
  const std::vector<std::string> bad = {
      "",
      "not a profile\n",
      "quillon-profile 1\nK Software\n",                         // truncated: no end line
      "quillon-profile 1\nK Software\nV x 4 zz\nend 2\n",        // bad hex
      "quillon-profile 1\nK Software\nV x 4 01020304\nend 3\n",  // count mismatch
      "quillon-profile 1\nV x 4 01\nend 1\n",                    // value outside any key
      "quillon-profile 1\nK %4\nend 1\n",                        // broken escape
      std::string("quillon-profile 1\nK A\0B\nend 1\n", 29),
  };
  for (const std::string& text : bad) {
    testenv::write_file(file_, text);
    plat::ProfileStore s(file_);
    EXPECT_FALSE(s.key_exists("Software")) << text;
    EXPECT_TRUE(s.sub_keys("").empty());
    ASSERT_TRUE(s.create_key("Software"));
    EXPECT_TRUE(plat::ProfileStore(file_).key_exists("Software"));
  }
}

// Whether mode 000 keeps this process from reading (it does not for root).
bool mode_000_stops_reads(const std::string& scratch) {
  testenv::write_file(scratch, "x");
  chmod(scratch.c_str(), 0);
  const int fd = open(scratch.c_str(), O_RDONLY);
  if (fd >= 0) close(fd);
  chmod(scratch.c_str(), 0600);
  return fd < 0;
}

TEST_F(ProfileTest, AStoreThatCannotBeReadIsNeverWrittenOver) {
  const bool modes = mode_000_stops_reads((dir_ / "probe").string());
  const std::string folder = (dir_ / "cfg").string(), store = folder + "/store.profile";
  const std::string elsewhere = (dir_ / "elsewhere").string();
  // Each case makes the store unreadable and returns what must still be there afterwards;
  // where mode 000 does not stop this process, an error of the same kind stands in.
  struct Case {
    const char* what;
    std::function<void()> make, undo;
  } cases[] = {
      {"mode-000 store",
       [&] {
         if (modes) {
           chmod(store.c_str(), 0);
         } else {  // read through a link to a folder fails; a write would replace the link
           std::filesystem::rename(store, elsewhere);
           std::filesystem::create_directory(store + ".d");
           std::filesystem::create_symlink(store + ".d", store);
         }
       },
       [&] {
         if (modes) {
           chmod(store.c_str(), 0600);
         } else {
           ASSERT_TRUE(std::filesystem::is_symlink(store));
           std::filesystem::remove(store);
           std::filesystem::remove(store + ".d");
           std::filesystem::rename(elsewhere, store);
         }
       }},
      {"a folder in place of the store",
       [&] {
         std::filesystem::rename(store, elsewhere);
         std::filesystem::create_directory(store);
       },
       [&] {
         ASSERT_TRUE(std::filesystem::is_directory(store));
         std::filesystem::remove(store);
         std::filesystem::rename(elsewhere, store);
       }},
      {"unreadable folder",
       [&] {
         if (modes) {
           chmod(folder.c_str(), 0);
         } else {  // a folder that is a link to itself cannot be entered by anyone
           std::filesystem::rename(folder, elsewhere);
           std::filesystem::create_directory_symlink(folder, folder);
         }
       },
       [&] {
         if (modes) {
           chmod(folder.c_str(), 0700);
         } else {
           std::filesystem::remove(folder);
           std::filesystem::rename(elsewhere, folder);
         }
       }},
  };
  ASSERT_TRUE(plat::ProfileStore(store).create_key("Software\\Game"));
  ASSERT_TRUE(plat::ProfileStore(store).set_value(
      "Software\\Game", {"v", plat::REG_DWORD, std::string("\x07\0\0\0", 4)}));
  const std::string before = testenv::read_file(store);
  for (const Case& c : cases) {
    c.make();
    plat::ProfileStore s(store);
    plat::ProfileValue v;
    EXPECT_FALSE(s.get_value("Software\\Game", "v", &v)) << c.what;
    EXPECT_NE(s.error().find("cannot be read"), std::string::npos) << c.what << ": " << s.error();
    EXPECT_FALSE(s.set_value("Software\\Game", {"w", plat::REG_SZ, std::string("x\0", 2)}))
        << c.what;
    EXPECT_FALSE(s.error().empty()) << c.what;
    EXPECT_FALSE(s.create_key("Other")) << c.what;
    EXPECT_FALSE(s.delete_key("Software")) << c.what;
    c.undo();
    EXPECT_EQ(testenv::read_file(store), before) << c.what;
    EXPECT_TRUE(plat::ProfileStore(store).get_value("Software\\Game", "v", &v)) << c.what;
  }
  // Only a missing store reads as empty, with no error.
  plat::ProfileStore missing((dir_ / "none" / "store.profile").string());
  EXPECT_FALSE(missing.key_exists("Software"));
  EXPECT_EQ(missing.error(), "");
}

TEST_F(ProfileTest, ACorruptStoreIsKeptBesideTheNewOne) {
  std::vector<std::string> seen;
  for (const std::string text : {"not a profile\n", "quillon-profile 1\nK Software\n"}) {
    testenv::write_file(file_, text);
    plat::ProfileStore s(file_);
    EXPECT_FALSE(s.key_exists("Software"));
    EXPECT_NE(s.error().find("corrupt"), std::string::npos) << s.error();
    ASSERT_TRUE(s.create_key("New"));
    const std::string copy = s.kept_corrupt();
    ASSERT_EQ(copy.rfind(file_ + ".corrupt-", 0), 0u) << copy;
    EXPECT_EQ(testenv::read_file(copy), text);
    EXPECT_TRUE(plat::ProfileStore(file_).key_exists("New"));
    // The next write finds a good store and keeps nothing.
    ASSERT_TRUE(s.create_key("Newer"));
    EXPECT_EQ(s.kept_corrupt(), "");
    EXPECT_EQ(s.error(), "");
    seen.push_back(copy);
  }
  // Two corrupt stores within one second get names of their own.
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_TRUE(std::filesystem::exists(seen[0]));
}

TEST_F(ProfileTest, TemporaryFilesAreNeverOpenedThroughALink) {
  // Links to a victim under the names the replacing writes of this process take next (a
  // counter that earlier tests have moved on somewhat): a write that would open one through
  // the link would overwrite the victim. Writes skip taken names or fail; none follows a link.
  const std::string victim = (dir_ / "victim").string();
  testenv::write_file(victim, "keep me");
  for (int serial = 0; serial < 1000; ++serial)
    std::filesystem::create_symlink(
        victim, dir_ / (".tmp-" + std::to_string(getpid()) + "-" + std::to_string(serial)));
  plat::ProfileStore s(file_);
  bool stored = false;
  for (int i = 0; i < 20 && !stored; ++i) stored = s.create_key("Software");
  EXPECT_TRUE(stored);
  const std::string target = (dir_ / "target.bin").string();
  bool written = false;
  for (int i = 0; i < 20 && !written; ++i) written = plat::write_file_atomic(target, "new", 3);
  EXPECT_TRUE(written);
  EXPECT_EQ(testenv::read_file(victim), "keep me");
  EXPECT_TRUE(plat::ProfileStore(file_).key_exists("Software"));
}

TEST_F(ProfileTest, AWriteKilledHalfWayLeavesTheOldOrTheNewStore) {
  // Big values make each write take long enough to be interrupted.
  const std::string a(200000, 'a'), b(200000, 'b');
  {
    plat::ProfileStore s(file_);
    ASSERT_TRUE(s.create_key("K"));
    ASSERT_TRUE(s.set_value("K", {"v", plat::REG_BINARY, a}));
  }
  for (int round = 0; round < 12; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      plat::ProfileStore s(file_);
      for (int i = 0;; ++i) s.set_value("K", {"v", plat::REG_BINARY, i % 2 ? a : b});
    }
    usleep(useconds_t(2000 + round * 1500));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    plat::ProfileValue got;
    ASSERT_TRUE(plat::ProfileStore(file_).get_value("K", "v", &got)) << "round " << round;
    EXPECT_TRUE(got.data == a || got.data == b);
  }
}

TEST_F(ProfileTest, RootFilesFollowTheEnvironment) {
  setenv("QUILLON_PROFILE_DIR", "/x/p", 1);
  EXPECT_EQ(plat::profile_file(plat::ProfileRoot::current_user), "/x/p/user.profile");
  EXPECT_EQ(plat::profile_file(plat::ProfileRoot::default_user), "/x/p/default.profile");
  unsetenv("QUILLON_PROFILE_DIR");
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  setenv("XDG_CONFIG_DIRS", "/etc/one:/etc/two", 1);
  EXPECT_EQ(plat::profile_file(plat::ProfileRoot::current_user), "/cfg/quillon/user.profile");
  EXPECT_EQ(plat::profile_file(plat::ProfileRoot::default_user),
            "/etc/one/quillon/default.profile");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_CONFIG_DIRS");
  EXPECT_EQ(plat::profile_file(plat::ProfileRoot::default_user),
            "/etc/xdg/quillon/default.profile");
}

TEST_F(ProfileTest, ToolSetsReadsAndDeletesValues) {
  const std::string tool = testenv::tool_path("profile").string();
  ASSERT_TRUE(std::filesystem::exists(tool)) << "build the profile tool first";
  const std::string f = " --file '" + file_ + "' ";
  const std::string out = (dir_ / "out.txt").string();
  auto run = [&](const std::string& args) {
    return testenv::run(tool + f + args + " > '" + out + "' 2>/dev/null");
  };
  EXPECT_EQ(run("set 'Software\\Maker\\Game' 'Install folder' string '/opt/ゲーム'"), 0);
  EXPECT_EQ(run("set 'Software\\Maker\\Game' Type dword 0x10"), 0);
  EXPECT_EQ(run("set 'Software\\Maker\\Game' Key binary 00ff10"), 0);
  EXPECT_NE(run("set 'Software\\Maker\\Game' Type dword -1"), 0);
  EXPECT_NE(run("set 'Software\\Maker\\Game' Key binary 0"), 0);
  EXPECT_EQ(run("get 'Software\\Maker\\Game' 'Install folder'"), 0);
  EXPECT_EQ(testenv::read_file(out), "/opt/ゲーム\n");
  EXPECT_EQ(run("get 'Software\\Maker\\Game' type"), 0);
  EXPECT_EQ(testenv::read_file(out), "16\n");
  EXPECT_EQ(run("get 'Software\\Maker\\Game' Key"), 0);
  EXPECT_EQ(testenv::read_file(out), "00ff10\n");
  plat::ProfileValue v;
  ASSERT_TRUE(plat::ProfileStore(file_).get_value("Software\\Maker\\Game", "Install folder", &v));
  EXPECT_EQ(v.data, std::string("/opt/\x83\x51\x81\x5b\x83\x80\0", 12));  // CP932, terminated
  // A folder whose name CP932 cannot hold comes back as the same OS path.
  EXPECT_EQ(run("set 'Software\\Maker\\Game' Data path '/home/j\xc3\xbcrgen/game'"), 0);
  ASSERT_TRUE(plat::ProfileStore(file_).get_value("Software\\Maker\\Game", "Data", &v));
  EXPECT_EQ(plat::to_os_path(v.data.c_str()), "/home/j\xc3\xbcrgen/game");
  EXPECT_EQ(run("delete 'Software\\Maker\\Game' Key"), 0);
  EXPECT_NE(run("get 'Software\\Maker\\Game' Key"), 0);
  EXPECT_EQ(run("delete 'Software\\Maker'"), 0);
  EXPECT_NE(run("get 'Software\\Maker\\Game' Type"), 0);
}

}  // namespace
