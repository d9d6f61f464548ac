// The save files on their own, over a game state, settings and a host of the test's: a slot's
// save read back into another set of save files over the same folder, the slot table and the
// play time they keep themselves, and the settings' file written and read again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/draw_tables.h"
#include "app/game_state.h"
#include "app/save_files.h"
#include "app/script_flags.h"
#include "app/system_data.h"
#include "app/system_error.h"
#include "foundation/km_string_u.h"
#include "foundation/km_wnd.h"
#include "media/graphics/d3d9.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/fs/fs.h"
#include "platform/fs/fs_testing.h"
#include "platform/time/time.h"
#include "platform/window/window.h"
#include "tests/support/test_env.h"

namespace apptest {
namespace {

// What the whole game would do for its saves, recorded.
class RecordingHost : public SavedGameHost {
 public:
  // Fills the record from fixed values apart from the slot and caption, so a test can tell which
  // save it reads back: slot 6 gives command index 40 + 6 = 46.
  void BuildSaveRecord(GameSaveRecord* record, int32_t slot, const char* caption) override {
    *record = GameSaveRecord();
    record->gameDate = 914;
    record->act = 2;
    record->scene = 5;
    record->part = 1;
    record->commandIndex = 40 + slot;
    record->flags[kFlagDateChangePicture] = 77;
    // Copies at most one byte less than the field holds, so a long caption cannot overwrite the
    // last byte that the reset above left there.
    std::strncpy(record->caption, caption ? caption : "the scene", sizeof record->caption - 1);
    calls.push_back("build " + std::to_string(slot));
  }
  // Returning false does not fail the load: the first test below still expects LoadGame to succeed
  // and go on to ResumeSavedScript, with no "glow" entry between the two.
  bool RestoreSavedScene(const GameSaveRecord& record) override {
    restored = record;
    calls.push_back("restore " + std::string(record.caption));
    return false;
  }
  void LoadGlowPictures() override { calls.push_back("glow"); }
  bool ResumeSavedScript(int32_t act, int32_t scene, int32_t part, int32_t command) override {
    calls.push_back("resume " + std::to_string(act) + " " + std::to_string(scene) + " " +
                    std::to_string(part) + " " + std::to_string(command));
    return true;
  }
  void ResetSystemData() override { calls.push_back("reset settings"); }
  void SetLanguage(const char*) override {}

  // Keeps the calls in the order they came, so one comparison checks both what the save files
  // asked for and when.
  std::vector<std::string> calls;
  GameSaveRecord restored;
};

// Everything a set of save files reads and writes, none of it an application object's.
struct SaveParts {
  SaveParts(const std::filesystem::path& folder, const std::filesystem::path& install) {
    env.saveFolder = plat::from_os_path(folder.string()).c_str();
    env.installFolder = plat::from_os_path(install.string()).c_str();
    env.title = "DUVARURIDAZO";
    env.mode = "Normal";
    // What the game's own reset of the settings writes into them.
    system.headerSize = kSystemDataSize;
    std::strcpy(system.title, "DUVARURIDAZO");
    std::strcpy(system.mode, "Normal");
  }
  // The tests look in this object for what the save files changed, such as lastSavedSlot, so it
  // has to be declared before the SaveFiles built from it and outlive them.
  SaveFileParts Parts() {
    return {.env = env, .system = system, .persistent = persistent, .game = game,
            .messages = messages, .errors = errors, .drawGate = drawGate, .images = images,
            .d3d = d3d, .shownLines = shownLines, .textMode = textMode,
            .lineContinues = lineContinues};
  }

  AppEnvironment env;
  SystemData system;
  PersistentValues persistent;
  GameState game;
  CStringTable messages;
  CKMWnd window;
  // Built from messages and window, so both must stay declared above it: members are initialized
  // in the order of their declaration.
  SystemErrorBox errors{messages, window};
  DrawGate drawGate;
  ImageSlots images;
  DrawGuarded<CD3D9> d3d;
  DrawGuarded<std::vector<CKMStringU>> shownLines;
  int32_t textMode = 0;
  uint8_t lineContinues = 0;
  RecordingHost host;
};

class SaveFilesAloneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    // Boxes left by an earlier test would break the checks below that none was shown.
    plat::headless_clear_message_boxes();
    plat::fs_testing::reset();
    // With the virtual clock a test moves time itself through advance_clock_ms, so the play time
    // comes out exact.
    plat::use_virtual_clock(true);
    std::filesystem::create_directories(folder());
    std::filesystem::create_directories(install());
  }
  void TearDown() override {
    plat::fs_testing::reset();
    plat::use_virtual_clock(false);
  }
  std::filesystem::path folder() const { return dir_.path() / "save"; }
  std::filesystem::path install() const { return dir_.path() / "game"; }

  testenv::TempDir dir_;
};

// Saves slot 6 through one set of parts and reads it through a second that shares nothing with the
// first but the folder, so what the second set knows must have come from the file.
TEST_F(SaveFilesAloneTest, ASlotSavedIsListedAndLoadedByAnotherSetOverTheSameFolder) {
  SaveParts first(folder(), install());
  SaveFiles saves(first.Parts(), first.host);
  ASSERT_TRUE(saves.SaveGame(6, "By the fountain", nullptr));
  EXPECT_EQ(first.host.calls, (std::vector<std::string>{"build 6"}));
  EXPECT_TRUE(saves.Slots()[6].used);
  EXPECT_EQ(saves.Slots()[6].gameDate, 914);
  EXPECT_EQ(saves.Slots()[6].flag50, 77);
  EXPECT_EQ(first.system.lastSavedSlot, 6);

  SaveParts second(folder(), install());
  SaveFiles again(second.Parts(), second.host);
  // A new set starts with an empty table; the file's slots appear in it after ReadSaveSlots.
  for (const SaveSlotInfo& slot : again.Slots()) EXPECT_FALSE(slot.used);
  ASSERT_TRUE(again.ReadSaveSlots());
  EXPECT_TRUE(again.Slots()[6].used);
  EXPECT_FALSE(again.Slots()[5].used);
  EXPECT_EQ(std::string(again.Slots()[6].caption), "By the fountain");
  ASSERT_TRUE(again.LoadGame(6, nullptr));
  // The numbers are the act, scene, part and command index that BuildSaveRecord stored, with 46 =
  // 40 + slot 6, handed on unchanged.
  EXPECT_EQ(second.host.calls,
            (std::vector<std::string>{"restore By the fountain", "resume 2 5 1 46"}));
  // The host merely records the restored scene, so this flag was put into the game state by
  // LoadGame itself.
  EXPECT_EQ(second.game.flags[kFlagDateChangePicture], 77);
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

// The clock moves 90900 ms, which counts as 90 whole seconds, so the stored 3600 is read back as
// 3690.
TEST_F(SaveFilesAloneTest, TheSettingsFileCarriesThePlayTimeCountedFromTheSavesOwnStart) {
  SaveParts first(folder(), install());
  SaveFiles saves(first.Parts(), first.host);
  first.system.playTime = 3600;
  first.persistent.globalFlags[2] = 8;
  saves.SetStartTime(plat::tick_count_ms());
  plat::advance_clock_ms(90900);
  ASSERT_TRUE(saves.WriteSystemData());

  SaveParts second(folder(), install());
  SaveFiles again(second.Parts(), second.host);
  ASSERT_TRUE(again.ReadSystemData());
  EXPECT_EQ(second.system.playTime, 3690u);
  EXPECT_EQ(second.persistent.globalFlags[2], 8);
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

// Writes the settings with the install folder known or not and checks where the configuration file
// turns up: in the install folder when it is known, and otherwise in none of the three folders
// looked at.
TEST_F(SaveFilesAloneTest, TheWindowKeyIsWrittenIntoTheInstallFoldersSettingsOnly) {
  struct Case {
    bool installKnown;
    bool windowed;
    const char* iniText;  // of the install folder's "Quillon.ini"; null: no file
  } cases[] = {
      {true, true, "[general]\r\nwindow=true\r\n"},
      {true, false, "[general]\r\nwindow=false\r\n"},
      {false, true, nullptr},
  };
  // The folder current while the settings are written, which must gain no file.
  const std::filesystem::path current = dir_.path() / "current";
  std::filesystem::create_directories(current);
  // The current folder belongs to the whole process, so it is put back after the loop. The loop
  // uses EXPECT and no ASSERT, so a failed check does not return early and skip that step.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(current);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.installKnown << c.windowed);
    // Removes the file of the case before, so that the text compared below was written by this
    // one.
    std::filesystem::remove(install() / "Quillon.ini");
    SaveParts parts(folder(), install());
    if (!c.installKnown) parts.env.installFolder = "";
    parts.env.windowed = c.windowed;
    SaveFiles saves(parts.Parts(), parts.host);
    EXPECT_TRUE(saves.WriteSystemData());
    // The settings themselves go to the save folder in every case, so an unknown install folder
    // does not make the write fail.
    EXPECT_TRUE(std::filesystem::exists(folder() / "system.dat"));
    if (c.iniText)
      EXPECT_EQ(testenv::read_file(install() / "Quillon.ini"), c.iniText);
    else
      EXPECT_FALSE(std::filesystem::exists(install() / "Quillon.ini"));
    EXPECT_FALSE(std::filesystem::exists(current / "Quillon.ini"));
    EXPECT_FALSE(std::filesystem::exists(folder() / "Quillon.ini"));
  }
  std::filesystem::current_path(before);
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

}  // namespace
}  // namespace apptest
