// The configuration file, the install folder from the profile store, the save folder and the
// adapter GUID.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/config.h"
#include "app/ini_file.h"
#include "app/quillon.h"
#include "platform/fs/fs.h"
#include "platform/profile/profile.h"
#include "tests/app/app_fixture.h"

namespace {

using apptest::AppTest;
using apptest::ScopedEnv;

// Feeds text to the number and GUID parsers, settings files to LoadConfig and registrations to
// InitFolders, then checks the environment fields that come out. The configuration tests write an
// ini file into the install folder and load it, often several times on one object, so they also
// check that a load replaces what the last one left. The folder tests register an install path and
// a type in the profile store, then follow InitFolders through finding the install folder, making
// it current and creating the save folder. A failed lookup is observed through its message box.
TEST(ParseHexNumberTest, DigitsOfEitherCaseAndTheFailureValue) {
  const struct {
    const char* text;
    int32_t value;
  } kCases[] = {{"", 0},
                {"0", 0},
                {"1f", 31},
                {"1F", 31},
                {"7fffffff", 0x7fffffff},
                {"ffffffff", -1},
                {"123456789", 0x23456789},
                {"12g", -1},
                {"-1", -1},
                {" 1", -1}};
  // The result is 32 bits wide, so nine digits lose the first: 123456789 becomes 0x23456789. Text
  // with a bad digit gives -1, the same value as ffffffff, so the result alone cannot tell the two
  // apart.
  for (const auto& c : kCases) EXPECT_EQ(ParseHexNumber(c.text), c.value) << c.text;
}

// A valid id has five fields of 8, 4, 4, 4 and 12 hex digits. The rejected cases each break one
// part of that: the number of fields, the length of one field, or a single character.
TEST(ParseGuidStringTest, OnlyTheStandardFormParses) {
  const struct {
    const char* text;
    bool ok;
  } kCases[] = {
      {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", true},
      {"6BA7B810-9DAD-11D1-80B4-00C04FD430C8", true},
      // All F digits are a valid id, not the failure value of the digit parser.
      {"ffffffff-ffff-ffff-ffff-ffffffffffff", true},
      {"6ba7b810-9dad-11d1-80b4", false},                  // four fields
      {"6ba7b810-9dad-11d1-80b4-00c04fd430c8-00", false},  // six fields
      {"{6ba7b810-9dad-11d1-80b4-00c04fd430c8}", false},   // braces
      {"6ba7b810-9dad-11d1-80b4-00c04fd430cg", false},     // not a digit
      {"6ba7b810-9dad-11d1-80b-00c04fd430c8", false},      // short fourth field
      {"6ba7b810-9dad-11d1-80b4-00c04fd430c", false},      // short fifth field
      {"6ba7b810-9dad-11d1-80b4-00c04fd430c800", false},   // long fifth field
      {"6ba7b8100-9dad-11d1-80b4-00c04fd430c8", false},    // long first field
      {"", false},
  };
  for (const auto& c : kCases) {
    plat::gpu::Guid g;
    EXPECT_EQ(ParseGuidString(&g, c.text), c.ok) << c.text;
  }
  plat::gpu::Guid g;
  ASSERT_TRUE(ParseGuidString(&g, "6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
  EXPECT_EQ(g.data1, 0x6ba7b810u);
  EXPECT_EQ(g.data2, 0x9dad);
  EXPECT_EQ(g.data3, 0x11d1);
  // The last eight bytes are the fourth and fifth fields in text order: 80b4 gives 80 b4, then
  // 00c04fd430c8 gives the other six.
  const uint8_t d4[8] = {0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
  EXPECT_EQ(std::memcmp(g.data4, d4, 8), 0);
}

// The app object lives through a whole test, so repeated LoadIni calls load into the same
// environment. A value left over from an earlier load would show up in a later case.
class ConfigTest : public AppTest {
 protected:
  CQuillon app;
  void LoadIni(const std::string& text) {
    // Empty text writes nothing, so the file is missing unless an earlier call in the same test
    // wrote one. To test an empty value, pass a section with a bare key instead.
    if (!text.empty()) testenv::write_file(install() / "Quillon.ini", text);
    app.env.installFolder = P(install()).c_str();
    ASSERT_TRUE(app.LoadConfig());
  }
};

TEST_F(ConfigTest, MissingFileGivesTheDefaults) {
  LoadIni("");
  const AppEnvironment& e = app.env;
  EXPECT_EQ(e.windowed, 1);
  EXPECT_EQ(e.hardwareDevice, 1);
  // These fields hold 0 or 1, so a sum of 0 means all eight are off, and the sum of 5 below means
  // all five are on. A new option has to change the expected number too.
  EXPECT_EQ(e.singleTexture + e.singleLayer + e.highColour + e.hasDeviceGuid + e.economy +
                e.moveLimit + e.d3dxFont + e.useIma,
            0);
  EXPECT_EQ(e.pool + e.use3d + e.dsemu + e.vmr9 + e.morvane, 5);
  EXPECT_EQ(e.copyMethod, 0);
  EXPECT_EQ(e.adapter, -1);
  EXPECT_EQ(e.screenWidth, 1280);
  EXPECT_EQ(e.screenHeight, 720);
}

// Letter case, surrounding spaces and quotes are ignored, but any other word counts as false, even
// 1 and yes. An empty value also gives 0, unlike a missing key, which keeps the default of 1.
TEST_F(ConfigTest, BooleansAreTrueOnlyForTheWordTrue) {
  const struct {
    const char* value;
    uint8_t windowed;
  } kCases[] = {{"true", 1}, {"TRUE", 1}, {"True", 1}, {" true ", 1}, {"\"true\"", 1},
                {"1", 0},    {"yes", 0},  {"", 0},     {"false", 0},  {"truex", 0}};
  for (const auto& c : kCases) {
    LoadIni(std::string("[general]\nwindow=") + c.value + "\n");
    EXPECT_EQ(app.env.windowed, c.windowed) << c.value;
  }
}

// The file's ddemu=true turns hardwareDevice off. A file without the key gives 1, the same as
// ddemu=false.
TEST_F(ConfigTest, DdemuIsStoredInverted) {
  LoadIni("[general]\r\nddemu=true\r\n");
  EXPECT_EQ(app.env.hardwareDevice, 0);
  LoadIni("[general]\r\nddemu=false\r\n");
  EXPECT_EQ(app.env.hardwareDevice, 1);
  LoadIni("[general]\r\nwindow=false\r\n");
  EXPECT_EQ(app.env.hardwareDevice, 1);
  EXPECT_EQ(app.env.windowed, 0);
}

// Section and key names match in either case, and the spaces inside the brackets are dropped. The
// window and ddemu lines stand in other sections, so windowed and hardwareDevice must keep their
// defaults of 1.
TEST_F(ConfigTest, EveryOptionIsReadFromTheGeneralSectionOnly) {
  LoadIni(
      "; hand-written\n[keyboard]\nwindow=false\n[ GENERAL ]\nSingleTex=true\nsinglelayer=true\n"
      "hicolor=true\neconomy=true\npool=false\nuse3d=false\nmovelimit=true\ndsemu=false\n"
      "vmr9=false\nd3dxfont=true\nuseima=true\nmorvane=false\ncopymethod=2\nadapter=1\n"
      "[other]\nddemu=true\n");
  const AppEnvironment& e = app.env;
  // Every flag set in the file is the opposite of its default, so an option that is not read shows
  // up in one of the two sums.
  EXPECT_EQ(e.windowed, 1);
  EXPECT_EQ(e.hardwareDevice, 1);
  EXPECT_EQ(e.singleTexture + e.singleLayer + e.highColour + e.economy + e.moveLimit + e.d3dxFont +
                e.useIma,
            7);
  EXPECT_EQ(e.pool + e.use3d + e.dsemu + e.vmr9 + e.morvane, 0);
  EXPECT_EQ(e.copyMethod, 2);
  EXPECT_EQ(e.adapter, 1);
}

// Prefixes choose the base: 0x10 is 16, 0o17 is 15 and 0b101 is 5. Reading stops at the first
// character that is no digit, so 12abc gives 12 and abc gives 0. An empty value falls back to the
// default -1, and 4294967295 wraps to -1 in 32 bits.
TEST_F(ConfigTest, IntegersFollowTheSettingsFileRules) {
  const struct {
    const char* value;
    int32_t adapter;
  } kCases[] = {{"3", 3},     {"-1", -1},   {"0x10", 16},      {"0X1f", 31},
                {"0o17", 15}, {"0b101", 5}, {"12abc", 12},     {"abc", 0},
                {"", -1},     {"+7", 7},    {"4294967295", -1}};
  for (const auto& c : kCases) {
    LoadIni(std::string("[general]\nadapter=") + c.value + "\n");
    EXPECT_EQ(app.env.adapter, c.adapter) << c.value;
  }
}

// The valid id comes first, so the rejected ones after it also show that a load clears the flag
// set by the previous one.
TEST_F(ConfigTest, AdapterGuidIsTakenOnlyWhenItParses) {
  const struct {
    const char* line;
    uint8_t has;
  } kCases[] = {{"ddguid=6ba7b810-9dad-11d1-80b4-00c04fd430c8", 1},
                {"ddguid=!", 0},
                {"window=true", 0},
                {"ddguid=6ba7b810-9dad-11d1-80b4", 0},
                {"ddguid=6ba7b810-9dad-11d1-80b4-00c04fd430cx", 0}};
  for (const auto& c : kCases) {
    LoadIni(std::string("[general]\n") + c.line + "\n");
    EXPECT_EQ(app.env.hasDeviceGuid, c.has) << c.line;
  }
  LoadIni("[general]\nddguid=6ba7b810-9dad-11d1-80b4-00c04fd430c8\n");
  EXPECT_EQ(app.env.deviceGuid.data1, 0x6ba7b810u);
}

// --- install and save folders ---------------------------------------------------------------

class FoldersTest : public AppTest {
 protected:
  static constexpr const char* kKey = "Maker\\Game";
  CQuillon app;
  void SetUp() override {
    AppTest::SetUp();
    app.env.registryKey = kKey;
    app.env.saveDirName = "Maker\\Game";
    app.env.displayTitle = "Game";
  }
  // Writes either value by itself, so that half a registration can be set up. The type 7 is what
  // the tests later expect in installType.
  void Register(const char* root, bool folder, bool type, const std::string& path) {
    if (folder)
      SetProfile(root, std::string("Software\\") + kKey, "Install folder", "string", path);
    if (type) SetProfile(root, std::string("Software\\") + kKey, "Type", "dword", "7");
  }
};

// A root counts only when it holds both the folder and the type. The values are not mixed between
// roots: a user folder without a type is passed over, and both values come from the default user.
TEST_F(FoldersTest, TheCurrentUserIsAskedFirstThenTheDefaultUser) {
  const std::string user = (tmp_ / "user-install").string();
  const std::string dflt = (tmp_ / "default-install").string();
  std::filesystem::create_directories(user);
  std::filesystem::create_directories(dflt);
  const struct {
    const char* what;
    bool userFolder, userType, defaultFolder, defaultType;
    const std::string* expected;  // null: not installed
  } kCases[] = {
      {"both values for the current user", true, true, true, true, &user},
      {"no Type for the current user", true, false, true, true, &dflt},
      {"no folder for the current user", false, true, true, true, &dflt},
      {"only the default user", false, false, true, true, &dflt},
      {"Type missing in both", true, false, true, false, nullptr},
      {"nothing registered", false, false, false, false, nullptr},
  };
  for (const auto& c : kCases) {
    // The profile store, the current folder and the list of boxes outlive one round, so each is
    // reset. Since a successful InitFolders changes the current folder, starting from install()
    // makes the later check on it meaningful.
    std::filesystem::remove_all(tmp_ / "profile");
    std::filesystem::current_path(install());
    plat::headless_clear_message_boxes();
    // A new object each round keeps the install folder of an earlier case from passing for this
    // one's result.
    CQuillon a;
    a.env.registryKey = kKey;
    a.env.saveDirName = "Save";
    a.env.displayTitle = "Game";
    if (c.userFolder || c.userType) Register("user", c.userFolder, c.userType, user);
    if (c.defaultFolder || c.defaultType) Register("default", c.defaultFolder, c.defaultType, dflt);
    const bool ok = a.InitFolders();
    EXPECT_EQ(ok, c.expected != nullptr) << c.what;
    if (c.expected) {
      EXPECT_EQ(a.env.installFolder.GetString(), *c.expected) << c.what;
      EXPECT_EQ(a.env.installType, 7) << c.what;
      EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(*c.expected)) << c.what;
      EXPECT_TRUE(Boxes().empty()) << c.what;
    } else {
      const auto boxes = Boxes();
      ASSERT_EQ(boxes.size(), 1u) << c.what;
      // No message table yet: the program's own words, in the locale's language.
      EXPECT_EQ(Utf8(boxes[0].text).rfind("Game ", 0), 0u) << c.what;
      EXPECT_NE(Utf8(boxes[0].text).find("scripts/run.sh"), std::string::npos) << c.what;
      EXPECT_EQ(Utf8(boxes[0].caption), BuiltInMessage("errSystemError")) << c.what;
      EXPECT_EQ(boxes[0].type, plat::MB_ICONHAND | plat::MB_SETFOREGROUND) << c.what;
    }
  }
}

TEST_F(FoldersTest, NotInstalledNamesTheDisplayTitleInUtf8) {
  // The second byte of the first character is 0x5c, the backslash, so code that handles the title
  // byte by byte would damage it. The box must show the same three characters as nine UTF-8 bytes.
  app.env.displayTitle = "\x83\x5c\x83\x74\x83\x67";  // ソフト in CP932
  app.messages.Parse("sysNotInstalled=%s is not installed.\n");
  EXPECT_FALSE(app.InitFolders());
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes[0].text), "\xe3\x82\xbd\xe3\x83\x95\xe3\x83\x88 is not installed.");
}

// The backslash in the save folder name becomes two folder levels. An absolute XDG path wins, then
// the default below home, then the current folder; the install folder's SAVE is used when the full
// path is too long.
TEST_F(FoldersTest, SaveFolderChoices) {
  const std::filesystem::path data = tmp_ / "xdg-data";
  // One name of 240 letters still fits a file system that allows 255 bytes, but with the temporary
  // folder in front and Maker/Game behind it the whole path is too long for the program.
  const std::string longData = (tmp_ / std::string(240, 'd')).string();
  const struct {
    const char* what;
    const char* xdgData;  // null: unset
    bool withHome;
    std::filesystem::path expected;
  } kCases[] = {
      {"the XDG data folder", data.c_str(), true, data / "Maker" / "Game"},
      {"the default data folder below home", nullptr, true,
       home() / ".local" / "share" / "Maker" / "Game"},
      {"a relative XDG data folder is ignored", "relative", true,
       home() / ".local" / "share" / "Maker" / "Game"},
      {"no home and no data folder: the current folder", nullptr, false,
       tmp_ / "user-install" / "Maker" / "Game"},
      {"a path that does not fit: SAVE in the install folder", longData.c_str(), true,
       tmp_ / "user-install" / "SAVE"},
  };
  const std::string folder = (tmp_ / "user-install").string();
  std::filesystem::create_directories(folder);
  // The registration is the same for all the cases and is not removed between them, so once is
  // enough.
  Register("user", true, true, folder);
  for (const auto& c : kCases) {
    std::filesystem::current_path(tmp_ / "user-install");
    ScopedEnv xdg("XDG_DATA_HOME", c.xdgData);
    ScopedEnv h("HOME", c.withHome ? home().c_str() : nullptr);
    CQuillon a;
    a.env.registryKey = kKey;
    a.env.saveDirName = "Maker\\Game";
    ASSERT_TRUE(a.InitFolders()) << c.what;
    EXPECT_EQ(plat::to_os_path(a.env.saveFolder.GetString()), c.expected.string()) << c.what;
    // The test creates none of the expected folders itself, so InitFolders must have made them.
    EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << c.what;
  }
}

TEST_F(FoldersTest, AHomeFolderThatCp932CannotHoldStillGetsItsSaveFolder) {
  // The two escaped bytes are a u with an umlaut in UTF-8, a letter CP932 has no code for.
  // Converting the path to the program's text and back must still lead to the same folder.
  const std::filesystem::path jhome = tmp_ / "j\xc3\xbcrgen";
  std::filesystem::create_directories(jhome);
  const std::filesystem::path game = jhome / "game";
  std::filesystem::create_directories(game);
  // Written through the store itself: the program text of such a path is not UTF-8.
  plat::ProfileStore store(plat::ProfileRoot::current_user);
  ASSERT_TRUE(store.create_key("Software\\Maker\\Game"));
  // A string value is stored with its terminating zero, which has to be added by hand when writing
  // to the store directly.
  ASSERT_TRUE(store.set_value("Software\\Maker\\Game",
                              {"Install folder", plat::REG_SZ, P(game) + std::string(1, '\0')}));
  // The number 1 is stored as four bytes, lowest first. The explicit length is needed because the
  // zeros would otherwise end the string after one byte.
  ASSERT_TRUE(store.set_value("Software\\Maker\\Game",
                              {"Type", plat::REG_DWORD, std::string("\1\0\0\0", 4)}));
  ScopedEnv h("HOME", jhome.c_str());
  ASSERT_TRUE(app.InitFolders());
  const std::filesystem::path save = jhome / ".local" / "share" / "Maker" / "Game";
  EXPECT_TRUE(std::filesystem::is_directory(save));
  // The folder existing is not enough: the stored text must also convert back to the exact path,
  // since later file access starts from that text.
  EXPECT_EQ(plat::to_os_path(app.env.saveFolder.GetString()), save.string());
  EXPECT_EQ(std::filesystem::current_path(), game);
}

}  // namespace
