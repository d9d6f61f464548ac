// CRegProfile over the profile store in a temporary folder.
#include "foundation/profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "platform/profile/profile.h"
#include "tests/support/test_env.h"

namespace {

// Tests CRegProfile against a profile store kept in a temporary folder, which SetUp names through
// an environment variable and TearDown clears again. user and deflt open the same store directly,
// so a test can prepare values behind the object's back or check where its writes went.
// CRegProfile takes paths below its base, "Software" by default, while the direct store needs the
// full path.
class RegProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("QUILLON_PROFILE_DIR", dir_.path().c_str(), 1); }
  void TearDown() override { unsetenv("QUILLON_PROFILE_DIR"); }
  plat::ProfileStore user() { return plat::ProfileStore(plat::ProfileRoot::current_user); }
  plat::ProfileStore deflt() { return plat::ProfileStore(plat::ProfileRoot::default_user); }
  testenv::TempDir dir_;
};

TEST_F(RegProfileTest, OpeningAMissingKeyFailsAndHoldsNothing) {
  CRegProfile p;
  EXPECT_FALSE(p.Open("Maker\\Game"));
  // The failed Open leaves no key behind, so reads and writes fail and the count is 0.
  uint32_t v = 0;
  EXPECT_FALSE(p.GetDWORD("Type", &v));
  EXPECT_FALSE(p.SetDWORD("Type", 1));
  EXPECT_EQ(p.GetSubKeyCount(), 0u);
}

TEST_F(RegProfileTest, InstallValuesWrittenByTheInstallerAreRead) {
  plat::ProfileStore s = user();
  ASSERT_TRUE(s.create_key("Software\\Maker\\Game"));
  // The length 7 is given so that the stored data includes the terminator, which a plain literal
  // would drop.
  s.set_value("Software\\Maker\\Game",
              {"Install folder", plat::REG_SZ, std::string("/opt/g\0", 7)});
  // The bytes are in little-endian order: 03 00 00 00 reads back as 3.
  s.set_value("Software\\Maker\\Game", {"Type", plat::REG_DWORD, std::string("\x03\0\0\0", 4)});
  CRegProfile p;
  ASSERT_TRUE(p.OpenReadOnly("Maker\\Game"));
  // GetString is given no size and may fill up to 260 bytes, so a smaller buffer could be overrun.
  char folder[260];
  ASSERT_TRUE(p.GetString("Install folder", folder));
  EXPECT_STREQ(folder, "/opt/g");
  uint32_t type = 0;
  ASSERT_TRUE(p.GetDWORD("Type", &type));
  EXPECT_EQ(type, 3u);
  EXPECT_FALSE(p.GetDWORD("Install folder", &type));  // wrong type
  EXPECT_FALSE(p.SetDWORD("Type", 4));                // read-only
  EXPECT_FALSE(p.SetString("Install folder", "x"));
  p.Close();
}

TEST_F(RegProfileTest, SetRootTakesEffectOnlyWhileNothingIsOpen) {
  CRegProfile p;
  p.SetRoot(HKEY_USERS, ".DEFAULT\\Software");
  ASSERT_TRUE(p.Create("Maker\\Game"));
  EXPECT_TRUE(deflt().key_exists("Software\\Maker\\Game"));
  EXPECT_FALSE(user().key_exists("Software\\Maker\\Game"));
  p.SetRoot(HKEY_CURRENT_USER, "Software");  // ignored: a key is open
  ASSERT_TRUE(p.SetDWORD("Type", 9));
  plat::ProfileValue v;
  // The value landed under the default user, which shows that the second SetRoot changed nothing.
  EXPECT_TRUE(deflt().get_value("Software\\Maker\\Game", "Type", &v));
  p.Close();
  p.SetRoot(HKEY_CURRENT_USER, nullptr);  // ignored: no base path
  // The key exists only under the default user, so opening it proves that the root was kept.
  EXPECT_TRUE(p.Open("Maker\\Game"));     // still the default user's
  p.Close();
}

TEST_F(RegProfileTest, StringsAlwaysEndWithinTheBuffer) {
  plat::ProfileStore s = user();
  ASSERT_TRUE(s.create_key("Software\\K"));
  struct Case {
    std::string data;
    uint32_t type;
    bool ok;
    std::string text;
  };
  const std::vector<Case> cases = {
      {std::string(300, 'a') + '\0', plat::REG_SZ, false, ""},
      {std::string(259, 'b') + '\0', plat::REG_SZ, true, std::string(259, 'b')},
      {std::string(259, 'c'), plat::REG_SZ, true, std::string(259, 'c')},  // no terminator
      {std::string(260, 'd'), plat::REG_SZ, false, ""},                    // no room for one
      {std::string("ab\0cd\0", 6), plat::REG_SZ, true, "ab"},
      {std::string("%PATH%\0", 7), plat::REG_EXPAND_SZ, false, ""},
  };
  // The limit is 260 bytes with the terminator. 259 characters fit, and get a terminator if the
  // data has none; 260 without one are refused rather than cut. Text ends at its first null, and
  // expandable strings are refused as the wrong type.
  for (const Case& c : cases) {
    s.set_value("Software\\K", {"v", c.type, c.data});
    CRegProfile p;
    ASSERT_TRUE(p.Open("K"));
    char buf[300];
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(p.GetString("v", buf), c.ok) << c.data.size();
    if (c.ok) {
      EXPECT_EQ(std::string(buf), c.text);
    }
    // Nothing from byte 260 on may be written, whether the call succeeds or fails.
    for (size_t i = 260; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 'X') << i;
    EXPECT_FALSE(p.GetString("v", nullptr));
    p.Close();
  }
}

TEST_F(RegProfileTest, BinaryValuesReportTheirSize) {
  CRegProfile p;
  ASSERT_TRUE(p.Create("K"));
  const unsigned char data[5] = {1, 2, 3, 4, 5};
  EXPECT_FALSE(p.SetBinary("b", data, 0));
  EXPECT_FALSE(p.SetBinary("b", nullptr, 5));
  ASSERT_TRUE(p.SetBinary("b", data, 5));
  uint32_t size = 0;
  // A null buffer asks for the size only.
  EXPECT_TRUE(p.GetBinary("b", nullptr, &size));
  EXPECT_EQ(size, 5u);
  unsigned char buf[8] = {};
  // Four bytes are too few: the call fails but still reports the 5 needed, so the caller can try
  // again.
  size = 4;
  EXPECT_FALSE(p.GetBinary("b", buf, &size));
  EXPECT_EQ(size, 5u);
  size = 8;
  EXPECT_TRUE(p.GetBinary("b", buf, &size));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::memcmp(buf, data, 5), 0);
  ASSERT_TRUE(p.SetDWORD("d", 7));
  size = 8;
  EXPECT_FALSE(p.GetBinary("d", buf, &size));  // not binary
  // The size is set to 0 on failure, so the capacity of 8 passed in is not mistaken for a length.
  EXPECT_EQ(size, 0u);
  size = 8;
  EXPECT_FALSE(p.GetBinary("missing", buf, &size));
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(p.SetString("s", ""));
  p.Close();
}

TEST_F(RegProfileTest, SubKeysNestOneLevelAndDeleteDepthFirst) {
  CRegProfile p;
  ASSERT_TRUE(p.Create("Game"));
  EXPECT_FALSE(p.CloseSubKey());  // none current
  ASSERT_TRUE(p.CreateSubKey("Saves"));
  EXPECT_FALSE(p.CreateSubKey("Deeper"));  // only from the base key
  ASSERT_TRUE(p.SetDWORD("n", 1));
  // Back to the base key; the calls below count and list its children.
  ASSERT_TRUE(p.CloseSubKey());
  plat::ProfileValue v;
  EXPECT_TRUE(user().get_value("Software\\Game\\Saves", "n", &v));
  ASSERT_TRUE(user().create_key("Software\\Game\\Tree\\L1\\L2\\L3"));
  // Saves and Tree; the levels below Tree are not counted.
  EXPECT_EQ(p.GetSubKeyCount(), 2u);
  char name[16];
  ASSERT_TRUE(p.EnumSubKey(1, name, sizeof name));
  EXPECT_STREQ(name, "Tree");
  // "Tree" needs 5 bytes with its terminator.
  EXPECT_FALSE(p.EnumSubKey(1, name, 4));  // does not fit
  EXPECT_FALSE(p.EnumSubKey(2, name, sizeof name));
  ASSERT_TRUE(p.DeleteSubKey("Tree"));
  EXPECT_FALSE(user().key_exists("Software\\Game\\Tree\\L1"));
  EXPECT_FALSE(p.DeleteSubKey("Tree"));
  EXPECT_EQ(p.GetSubKeyCount(), 1u);
  p.Close();
  CRegProfile r;
  ASSERT_TRUE(r.OpenReadOnly("Game"));
  EXPECT_FALSE(r.DeleteSubKey("Saves"));  // a key opened for reading cannot delete
  r.Close();
}

TEST_F(RegProfileTest, KeyPathsThatDoNotFitNameNoKey) {
  CRegProfile p;
  // One character less gives 9 + 250 = 259, which leaves room for the terminator in 260.
  std::string sub(251, 'k');  // "Software\" + 251 = 260 characters: one too many
  EXPECT_FALSE(p.Create(sub.c_str()));
  sub.pop_back();
  EXPECT_TRUE(p.Create(sub.c_str()));
  p.Close();
}

}  // namespace
