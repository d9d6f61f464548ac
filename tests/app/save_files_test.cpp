// The save files in a folder: "system.dat" with its backups, "gamesave.sav" through its
// operations and their failure texts, the companion files, and what a crash after any folder
// change leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/save_data.h"
#include "app/save_load_mode.h"
#include "app/script_flags.h"
#include "platform/fs/fs_testing.h"
#include "platform/time/time.h"
#include "tests/app/save_fixture.h"
#include "tests/support/test_env.h"

namespace apptest {
namespace {

// --- system data

TEST_F(SaveFilesTest, FirstStartKeepsDefaultsAndTheWriteCreatesTheFileWithoutBackups) {
  // The 5 must not survive: a read that finds no file returns false and leaves the default of 100,
  // without showing a box.
  app->system.masterVolume = 5;
  EXPECT_FALSE(app->saves().ReadSystemData());
  EXPECT_EQ(app->system.masterVolume, 100);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(app->saves().WriteSystemData());
  EXPECT_EQ(fs::file_size(at("system.dat")), 20004u);
  // There was no earlier "system.dat" to keep, so the first write has nothing to turn into a
  // backup.
  EXPECT_FALSE(fs::exists(at("system.da0")));
  // The window key of the configuration file goes first.
  std::ifstream ini(install() / "Quillon.ini");
  std::string text((std::istreambuf_iterator<char>(ini)), {});
  EXPECT_NE(text.find("[general]"), std::string::npos);
  EXPECT_NE(text.find("window=true"), std::string::npos);
}

// The cases are a key that exists, a section without the key and a file without the section. The
// first matches "[General]" despite its capital and drops the spaces around the equals sign, the
// second adds the key after the section's last entry and before the blank line, and the third ends
// the unfinished last line before appending a section. Line ends stay as the file had them.
TEST_F(SaveFilesTest, TheWindowKeyIsReplacedInPlaceKeepingEveryOtherLine) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"[General]\r\nwindow = false\r\nuse3d=true\r\n[keyboard]\r\nup=200\r\n",
       "[General]\r\nwindow=true\r\nuse3d=true\r\n[keyboard]\r\nup=200\r\n"},
      {"[general]\nuse3d=true\n\n[keyboard]\nup=200\n",
       "[general]\nuse3d=true\nwindow=true\n\n[keyboard]\nup=200\n"},
      {"[keyboard]\nup=200", "[keyboard]\nup=200\n[general]\nwindow=true\n"},
  };
  for (const Case& c : cases) {
    // Binary mode keeps the line ends exactly as the case gives them. The stream is a temporary,
    // so the file is closed before WriteSystemData opens it.
    std::ofstream(install() / "Quillon.ini", std::ios::binary) << c.before;
    ASSERT_TRUE(app->saves().WriteSystemData());
    std::ifstream ini(install() / "Quillon.ini", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(ini)), {}), c.after) << c.before;
  }
}

// Feeds the reader a file that is too short, one of another title and a sound one, and checks the
// box, the files left behind and the damage mark after each. The sound file comes last, so it also
// shows that a good read brings resetAfterDamage from 1 back to 0.
TEST_F(SaveFilesTest, ReaderOutcomesShowTheirMessages) {
  const Bytes good = EncodeSystemData(app->system, app->persistent, 0, 5);
  SystemData other = app->system;
  std::strcpy(other.title, "OTHER");
  struct Case {
    const char* name;
    Bytes file;
    bool loaded;
    const char* box;
  } cases[] = {
      {"743 bytes", Bytes(743, 0), false, "fileInvalidSysSaveFile"},
      {"other title", EncodeSystemData(other, app->persistent, 0, 5), false,
       "fileInvalidTitleSysSaveFile"},
      {"sound", good, true, nullptr},
  };
  for (const Case& c : cases) {
    // Without this, a copy left by an earlier case could pass for one made by this read.
    fs::remove(at("system.da_"));
    WriteBytes(at("system.dat"), c.file);
    EXPECT_EQ(app->saves().ReadSystemData(), c.loaded) << c.name;
    const std::vector<std::string> boxes = Boxes();
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u) << c.name;
      // The reader's own text first, then that the settings start again from the defaults.
      EXPECT_EQ(boxes[0], std::string(c.box) + "\n\nfileSysSaveFileReset") << c.name;
    } else {
      EXPECT_TRUE(boxes.empty()) << c.name;
    }
    // Only a file that loaded becomes the copy of the last good start.
    EXPECT_EQ(fs::exists(at("system.da_")), c.loaded) << c.name;
    // A file that could not be used is kept aside as it was, out of the backups' way.
    const fs::path kept = c.loaded ? at("system.dat") : at("system.dat.damaged");
    EXPECT_EQ(ReadBytes(kept), c.file) << c.name << ": the file stays";
    EXPECT_EQ(app->system.resetAfterDamage, c.loaded ? 0 : 1) << c.name;
  }
  EXPECT_EQ(ReadBytes(at("system.da_")), good);
}

// At 744 bytes the file is one byte longer than the 743 refused above with a message, and its
// zeros end the program instead. EXPECT_EXIT runs the read in a child process, so the test program
// itself goes on.
TEST_F(SaveFilesTest, ACorruptedFileEndsTheProgramWithItsText) {
  WriteBytes(at("system.dat"), Bytes(744, 0));
  EXPECT_EXIT(app->saves().ReadSystemData(), ::testing::ExitedWithCode(255), "");
}

// The first twenty flags live in the persistent values and are copied into the game on a read.
// Flag 10 is stored as 0 here and still comes back as 1 in both places.
TEST_F(SaveFilesTest, LoadingAppliesGlobalFlagsAndForcesFlag10) {
  app->persistent.globalFlags[3] = 33;
  app->persistent.globalFlags[10] = 0;
  app->persistent.systemFlags[7] = 1;
  ASSERT_TRUE(app->saves().WriteSystemData());
  // Clears the game's copy, so the 33 expected below has to come from the read.
  app->game.flags[3] = 0;
  ASSERT_TRUE(app->saves().ReadSystemData());
  EXPECT_EQ(app->game.flags[3], 33);
  EXPECT_EQ(app->persistent.globalFlags[10], 1);
  EXPECT_EQ(app->game.flags[10], 1);
  EXPECT_EQ(app->persistent.systemFlags[7], 1);
}

// Each write stores the play time in memory plus the whole seconds since the start: 3600 + 90 =
// 3690, with the last 900 ms dropped. The value in memory stays 3600, so a second write begins
// from the same base and stores 3690 again.
TEST_F(SaveFilesTest, PlayTimeCountsWholeSecondsSinceStartOnce) {
  app->system.playTime = 3600;
  app->saves().SetStartTime(plat::tick_count_ms());
  plat::advance_clock_ms(90900);
  ASSERT_TRUE(app->saves().WriteSystemData());
  ASSERT_TRUE(app->saves().WriteSystemData());  // a second write does not count the stretch twice
  EXPECT_EQ(app->system.playTime, 3600u);
  ASSERT_TRUE(app->saves().ReadSystemData());
  EXPECT_EQ(app->system.playTime, 3690u);
}

// The play time each write stores identifies its generation.
uint32_t Generation(const fs::path& p) {
  SystemData s;
  PersistentValues v;
  const Bytes b = ReadBytes(p);
  if (DecodeSystemData(b.data(), b.size(), "DUVARURIDAZO", "Normal", &s, &v) !=
      SystemDataStatus::kLoaded)
    return 0;
  return s.playTime;
}

// The file that each write replaces becomes backup 0 and pushes the older ones up by one. After
// write 11, backup 0 holds generation 10 and backup 9 holds generation 1, hence 10 - n.
TEST_F(SaveFilesTest, ElevenWritesLeaveTheTenPreviousFilesOldestInBackup9) {
  for (uint32_t g = 1; g <= 11; ++g) {
    app->system.playTime = g;
    ASSERT_TRUE(app->saves().WriteSystemData());
  }
  EXPECT_EQ(Generation(at("system.dat")), 11u);
  for (int n = 0; n <= 9; ++n)
    EXPECT_EQ(Generation(folder() / ("system.da" + std::to_string(n))), uint32_t(10 - n)) << n;
}

// Three earlier writes leave backups in the folder, so the comparison would also notice if they
// had been shifted before the new content was known to be written.
TEST_F(SaveFilesTest, AFailedWriteLeavesTheFolderUntouched) {
  for (uint32_t g = 1; g <= 3; ++g) {
    app->system.playTime = g;
    ASSERT_TRUE(app->saves().WriteSystemData());
  }
  const FolderState before = Snapshot(folder());
  // The failure is injected by file name and hits the next write of "system.dat"; its cause
  // appears on a second line of the box.
  plat::fs_testing::fail_next_write("system.dat");
  EXPECT_FALSE(app->saves().WriteSystemData());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"fileWriteSysSaveFileFailure\n(injected write failure)"});
  EXPECT_EQ(Snapshot(folder()), before);
}

// One complete write counts the folder changes. The same write is then repeated from the same
// starting folder and stopped after 0, 1, 2 and so on of them, so every point between two changes
// is tried.
TEST_F(SaveFilesTest, ACrashAfterAnyFolderChangeOfTheWriteLosesAtMostOneBackup) {
  for (uint32_t g = 1; g <= 11; ++g) {
    app->system.playTime = g;
    ASSERT_TRUE(app->saves().WriteSystemData());
  }
  const FolderState before = Snapshot(folder());
  app->system.playTime = 12;
  // Starts the count anew, so that operation_count covers this one write and not the eleven that
  // built the folder.
  plat::fs_testing::reset();
  ASSERT_TRUE(app->saves().WriteSystemData());
  const uint64_t operations = plat::fs_testing::operation_count();
  // Keeps the loop below from passing without having tried anything.
  ASSERT_GE(operations, 11u);
  for (uint64_t k = 0; k < operations; ++k) {
    Restore(folder(), before);
    plat::fs_testing::reset();
    plat::fs_testing::stop_after(k);
    app->saves().WriteSystemData();
    // Lifts the stop before the folder is examined; the call to Boxes then drops whatever the
    // stopped write may have shown.
    plat::fs_testing::reset();
    Boxes();
    // Whatever the moment of the stop, "system.dat" has to be a whole file, either the old
    // generation 11 or the new 12. A missing or half-written one would give 0.
    const uint32_t current = Generation(at("system.dat"));
    EXPECT_TRUE(current == 11 || current == 12) << "stop after " << k;
    // Generations 1..11 were on disk before; the write drops 1, a crash may lose one more.
    std::vector<uint32_t> kept;
    for (int n = 0; n <= 9; ++n) {
      const fs::path p = folder() / ("system.da" + std::to_string(n));
      if (fs::exists(p)) kept.push_back(Generation(p));
    }
    kept.push_back(current);
    int missing = 0;
    // Generation 1 is left out because a completed twelfth write drops it anyway. With 12 in
    // "system.dat", the backups should hold 2 to 11, and one gap among them is tolerated.
    for (uint32_t g = 2; g <= 11; ++g) missing += std::find(kept.begin(), kept.end(), g) == kept.end();
    EXPECT_LE(missing, 1) << "stop after " << k;
  }
}

// --- game saves

TEST_F(SaveFilesTest, SaveSequencesShapeTheFile) {
  struct Case {
    const char* name;
    std::vector<int> saves;
    uint32_t count;
    std::vector<int> index;
    size_t length;
    int lastSaved;
  } cases[] = {
      {"5 into an empty folder", {5}, 1, {5}, 332 + 4428, 5},
      {"5 twice", {5, 5}, 1, {5}, 332 + 4428, 5},
      {"7, 3, 9", {7, 3, 9}, 3, {7, 3, 9}, 332 + 3 * 4428, 9},
      {"automatic and quick saves", {4, 136, 152}, 3, {4, 136, 152}, 332 + 3 * 4428, 4},
      {"slot 135", {135}, 1, {135}, 332 + 4428, 135},
  };
  for (const Case& c : cases) {
    // Each case starts without a file and without a last slot, since the expected index and
    // lastSavedSlot depend on what was saved before.
    fs::remove(at("gamesave.sav"));
    app->system.lastSavedSlot = -1;
    for (int slot : c.saves) ASSERT_TRUE(app->saves().SaveGame(slot, nullptr, nullptr)) << c.name;
    const SaveFileShape s = Shape();
    EXPECT_EQ(s.count, c.count) << c.name;
    EXPECT_EQ(s.index, c.index) << c.name;
    EXPECT_EQ(s.length, c.length) << c.name;
    EXPECT_EQ(app->system.lastSavedSlot, c.lastSaved) << c.name;
    for (int slot : c.saves) EXPECT_TRUE(app->saves().Slots()[slot].used) << c.name;
  }
  // Slots run from 0 to 159, so 160 is the first number outside the table; it is refused without a
  // box.
  EXPECT_FALSE(app->saves().SaveGame(160, nullptr, nullptr));
  EXPECT_TRUE(Boxes().empty());
}

// Checks the stored record first, then the table kept in memory, and finally the table rebuilt
// from the file. The date joins month and day as 9 * 100 + 14 = 914.
TEST_F(SaveFilesTest, TheRecordCarriesTheGameAndTheTableItsSummary) {
  app->game.flags[kFlagMonth] = 9;
  app->game.flags[kFlagDay] = 14;
  app->game.flags[kFlagDateChangePicture] = 77;
  app->game.flags[500] = -3;
  // The game's own flag 2 is not set here, so the 8 in the record shows that the persistent copy
  // was the one saved.
  app->persistent.globalFlags[2] = 8;
  app->game.backgroundId = 1234;
  app->saves().Slots()[6].protect = 1;
  ASSERT_TRUE(app->saves().SaveGame(6, "My caption", nullptr));
  GameSaveRecord r;
  ASSERT_TRUE(Record(6, &r));
  EXPECT_EQ(r.gameDate, 914);
  EXPECT_EQ(r.flags[2], 8);  // flags 0..19 are the persistent copy
  EXPECT_EQ(r.flags[500], -3);
  EXPECT_EQ(r.cgId, 1234);
  EXPECT_EQ(r.act, 3);
  EXPECT_EQ(r.commandIndex, 12);
  EXPECT_EQ(std::string(r.caption), "My caption");
  EXPECT_EQ(r.protect, 1);
  EXPECT_EQ(app->saves().Slots()[6].protect, 0);  // the record keeps it, the table is cleared
  EXPECT_EQ(app->saves().Slots()[6].gameDate, 914);
  EXPECT_EQ(app->saves().Slots()[6].flag50, 77);

  // A null caption makes the save take the scene's own.
  ASSERT_TRUE(app->saves().SaveGame(7, nullptr, nullptr));
  ASSERT_TRUE(Record(7, &r));
  EXPECT_EQ(std::string(r.caption), "Scene caption");

  // Empties the table in memory, so that what is checked afterwards was read from the file. The
  // protect mark, which the save had cleared in the table, returns with the record's 1.
  std::fill(std::begin(app->saves().Slots()), std::end(app->saves().Slots()), SaveSlotInfo());
  ASSERT_TRUE(app->saves().ReadSaveSlots());
  EXPECT_TRUE(app->saves().Slots()[6].used);
  EXPECT_EQ(app->saves().Slots()[6].protect, 1);
  EXPECT_EQ(app->saves().Slots()[6].gameDate, 914);
  EXPECT_EQ(app->saves().Slots()[6].flag50, 77);
  EXPECT_EQ(std::string(app->saves().Slots()[6].caption), "My caption");
  EXPECT_FALSE(app->saves().Slots()[8].used);
}

// Deleting fills the gap with the last entry instead of moving all that follow: with slots 1, 2, 3
// stored, removing 1 gives the index 3, 2. Code that walks the entries must not expect them to
// keep their order.
TEST_F(SaveFilesTest, DeleteMovesTheLastEntryAndRefusesProtectedOrEmptySlots) {
  for (int slot : {1, 2, 3}) ASSERT_TRUE(app->saves().SaveGame(slot, nullptr, nullptr));
  const Bytes before = ReadBytes(at("gamesave.sav"));
  // The mark is set in the table alone and not stored, so the refusal is decided by the table and
  // not by the record in the file.
  app->saves().Slots()[2].protect = 1;
  EXPECT_FALSE(app->saves().DeleteSaveSlot(2));
  EXPECT_FALSE(app->saves().DeleteSaveSlot(9));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadBytes(at("gamesave.sav")), before);

  ASSERT_TRUE(app->saves().DeleteSaveSlot(1));
  const SaveFileShape s = Shape();
  EXPECT_EQ(s.count, 2u);
  EXPECT_EQ(s.index, (std::vector<int>{3, 2}));
  // The count falls to 2 but the file keeps its length, so the length does not tell how many
  // entries are in use.
  EXPECT_EQ(s.length, before.size());
  const Bytes after = ReadBytes(at("gamesave.sav"));
  // Slot 3 was the third entry, at 332 + 2 * 4428 = 9188, and its bytes now stand at 332,
  // unchanged.
  EXPECT_TRUE(std::equal(after.begin() + 332, after.begin() + 332 + 4428, before.begin() + 332 + 2 * 4428));
  EXPECT_FALSE(app->saves().Slots()[1].used);
  // Deleting slot 1 does not touch the mark of the newest save, which is slot 3; deleting slot 3
  // itself sets it to -1 and does not fall back to slot 2.
  EXPECT_EQ(app->system.lastSavedSlot, 3);
  ASSERT_TRUE(app->saves().DeleteSaveSlot(3));
  EXPECT_EQ(app->system.lastSavedSlot, -1);
}

// A copy duplicates the entry's 4428 stored bytes as they are, whereas a changed protect mark
// means that the record has to be sealed again. The copy onto the same slot is refused.
TEST_F(SaveFilesTest, CopyKeepsTheStoredBytesAndProtectReseals) {
  ASSERT_TRUE(app->saves().SaveGame(4, nullptr, nullptr));
  EXPECT_FALSE(app->saves().CopySaveSlot(4, 4));
  ASSERT_TRUE(app->saves().CopySaveSlot(4, 9));
  Bytes b = ReadBytes(at("gamesave.sav"));
  EXPECT_TRUE(std::equal(b.begin() + 332, b.begin() + 332 + 4428, b.begin() + 332 + 4428));
  EXPECT_EQ(app->system.lastSavedSlot, 9);  // the newest save moved with the copy
  EXPECT_TRUE(app->saves().Slots()[9].used);

  app->saves().Slots()[9].protect = 1;
  ASSERT_TRUE(app->saves().StoreSaveSlotProtect(9));
  b = ReadBytes(at("gamesave.sav"));
  // The seed is the last four bytes of an entry, at offset 4424. Slot 9 is the second entry and
  // got the seed of slot 4 with the copy, so equal values show that sealing again kept it.
  EXPECT_EQ(U32(b, 332 + 4428 + 4424), U32(b, 332 + 4424)) << "the same seed";
  GameSaveRecord r;
  ASSERT_TRUE(Record(9, &r));
  EXPECT_EQ(r.protect, 1);
  // Protecting the copy must leave the entry it was made from alone.
  ASSERT_TRUE(Record(4, &r));
  EXPECT_EQ(r.protect, 0);
}

// Saves a scene, wipes or changes what was saved, and loads it again; the script's part is checked
// through the calls in the log. The last steps repeat this for a script position at its very start
// and for a script that does not load.
TEST_F(SaveFilesTest, LoadRestoresTheSceneFlagsAndScriptPosition) {
  app->game.flags[5] = 1;
  app->game.flags[kFlagStatusBarSwitch] = 20;
  app->game.flags[999] = 999;
  // The two characters take slots 0 and 1 in the order they are set, so the decoration given to
  // slot 1 below belongs to picture 301.
  app->standing().SetKG(300, 2, 0);
  app->standing().SetKG(301, 5, 0);
  app->standing().Slots()[1].decoId = 7;
  app->standing().Slots()[1].decoScale = 0.5f;
  app->game.bgmId = 11;
  ASSERT_TRUE(app->saves().SaveGame(2, nullptr, nullptr));

  for (int i = 0; i < kKGSlotCount; ++i) app->standing().Slots()[i] = KGSlot();
  std::fill(std::begin(app->game.kgOrder), std::end(app->game.kgOrder), -1);
  // A character already at position 5 takes slot 0, so the saved slot 1 comes back in slot 0.
  app->standing().SetKG(999, 5, 0);
  app->game.flags[5] = 0;
  app->game.flags[kFlagStatusBarSwitch] = 0;
  app->game.flags[999] = 0;
  app->game.bgmId = -1;
  // Drops earlier entries, so that the log holds the calls of the load alone.
  log.clear();
  ASSERT_TRUE(app->saves().LoadGame(2, nullptr));
  EXPECT_EQ(app->game.flags[5], 0) << "flags below 20 stay";
  EXPECT_EQ(app->game.flags[kFlagStatusBarSwitch], 20);
  EXPECT_EQ(app->game.flags[999], 999);
  EXPECT_EQ(app->game.bgmId, 11);
  EXPECT_EQ(app->standing().Slots()[0].imageId, 301);
  // The decoration follows its character: it was saved with slot 1 and comes back in slot 0, where
  // picture 301 now is. Slot 1 holds picture 300, which had none.
  EXPECT_EQ(app->standing().Slots()[0].decoId, 7);
  EXPECT_EQ(app->standing().Slots()[0].decoScale, 0.5f);
  EXPECT_EQ(app->standing().Slots()[1].imageId, 300);
  EXPECT_EQ(app->standing().Slots()[1].decoId, -1);
  // The saved command index is 12 and the script is set to 11, one before it.
  EXPECT_EQ(log, (std::vector<std::string>{"loadScript(3,4,5)", "setCommandIndex(11)"}));

  // An index of 0 has nothing before it, so the load leaves the script where loadScript put it
  // instead of setting -1.
  position.commandIndex = 0;
  ASSERT_TRUE(app->saves().SaveGame(3, nullptr, nullptr));
  log.clear();
  ASSERT_TRUE(app->saves().LoadGame(3, nullptr));
  EXPECT_EQ(log, std::vector<std::string>{"loadScript(3,4,5)"});

  // The save file is sound here; a script that cannot be loaded is reported with the same text as
  // a damaged save.
  loadScriptResult = false;
  EXPECT_FALSE(app->saves().LoadGame(3, nullptr));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"savedata is corrupted"});
}

// There are six character slots, so a 7 in the stored draw order names none of them. The load
// drops it and closes the gap: 7, 0, -1 becomes 0, -1.
TEST_F(SaveFilesTest, DrawOrderValuesOutsideTheSlotsAreSkippedOnLoad) {
  ASSERT_TRUE(app->saves().SaveGame(2, nullptr, nullptr));
  SaveFileImage image;
  ASSERT_EQ(image.Parse(ReadBytes(at("gamesave.sav"))), SaveFileStatus::kOk);
  GameSaveRecord r;
  ASSERT_TRUE(Record(2, &r));
  r.kgOrder[0] = 7;
  r.kgOrder[1] = 0;
  r.kgOrder[2] = -1;
  r.kgImage[0] = 55;
  r.kgPosition[0] = 1;
  uint8_t entry[kSaveEntrySize];
  // The changed record is sealed as a complete entry of its own, so that the odd draw order is
  // what the load has to deal with. It goes to entry 0 because slot 2 is the file's single save.
  SealSaveEntry(r, 99, entry);
  ASSERT_TRUE(image.WriteEntry(0, entry));
  WriteBytes(at("gamesave.sav"), image.bytes());
  ASSERT_TRUE(app->saves().LoadGame(2, nullptr));
  EXPECT_EQ(app->standing().Slots()[0].imageId, 55);
  EXPECT_EQ(app->game.kgOrder[0], 0);
  EXPECT_EQ(app->game.kgOrder[1], -1);
}

// Which text appears depends on the operation as well as on the damage: a bad magic gives the read
// failure on a save but the corruption text on a load. A missing file gives the read failure for
// load, copy, delete and protect, and nothing at all for listing.
TEST_F(SaveFilesTest, DamagedFilesFailWithTheirPhaseText) {
  ASSERT_TRUE(app->saves().SaveGame(1, nullptr, nullptr));
  const Bytes good = ReadBytes(at("gamesave.sav"));
  // Overwrites four bytes of the good file with a value, lowest byte first. The cases use offset 0
  // for the magic, 4 for the entry count, 8 for the entry size and 12 for the first slot in the
  // index.
  auto with = [&](size_t at, uint32_t v) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    return b;
  };
  const char* const read = "Failed to load savedata (gamesave.sav)";
  const char* const corrupted = "savedata is corrupted";
  struct Case {
    const char* name;
    Bytes file;
    std::function<bool()> op;
    const char* box;
  } cases[] = {
      {"save over a bad magic", with(0, 0),
       [&] { return app->saves().SaveGame(2, nullptr, nullptr); }, read},
      {"save with 161 entries", with(4, 161),
       [&] { return app->saves().SaveGame(2, nullptr, nullptr); }, corrupted},
      {"save with slot 200", with(12, 200),
       [&] { return app->saves().SaveGame(2, nullptr, nullptr); }, corrupted},
      {"load of a bad magic", with(0, 0), [&] { return app->saves().LoadGame(1, nullptr); },
       corrupted},
      {"load of a foreign entry size", with(8, 5000),
       [&] { return app->saves().LoadGame(1, nullptr); }, corrupted},
      {"load of an absent slot", good, [&] { return app->saves().LoadGame(2, nullptr); },
       corrupted},
      {"load of a cut entry", Bytes(good.begin(), good.end() - 1),
       [&] { return app->saves().LoadGame(1, nullptr); }, corrupted},
      {"list of a foreign entry size", with(8, 5000), [&] { return app->saves().ReadSaveSlots(); },
       corrupted},
      {"copy of an absent slot", good, [&] { return app->saves().CopySaveSlot(3, 4); }, corrupted},
      {"delete of a foreign entry size", with(8, 5000),
       [&] { return app->saves().DeleteSaveSlot(1); }, corrupted},
      {"protect of a foreign entry size", with(8, 5000),
       [&] { return app->saves().StoreSaveSlotProtect(1); }, corrupted},
  };
  for (const Case& c : cases) {
    WriteBytes(at("gamesave.sav"), c.file);
    // Marks the slot as used by hand, since an operation such as delete refuses an unused slot
    // silently and would never reach the damaged file.
    app->saves().Slots()[1].used = 1;
    EXPECT_FALSE(c.op()) << c.name;
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box}) << c.name;
    // A failed operation must neither repair nor replace the file it could not use.
    EXPECT_EQ(ReadBytes(at("gamesave.sav")), c.file) << c.name;
  }
  fs::remove(at("gamesave.sav"));
  app->saves().Slots()[1].used = 1;
  for (const auto& op :
       std::vector<std::function<bool()>>{[&] { return app->saves().LoadGame(1, nullptr); },
                                          [&] { return app->saves().CopySaveSlot(1, 2); },
                                          [&] { return app->saves().DeleteSaveSlot(1); },
                                          [&] { return app->saves().StoreSaveSlotProtect(1); }}) {
    EXPECT_FALSE(op());
    EXPECT_EQ(Boxes(), std::vector<std::string>{read});
  }
  EXPECT_FALSE(app->saves().ReadSaveSlots());
  EXPECT_TRUE(Boxes().empty()) << "listing a missing file shows nothing";
}

// Builds a file whose 160 places are all taken although slot 100 is not among them, so a save into
// 100 finds neither its own entry nor room for another.
TEST_F(SaveFilesTest, ASaveIntoAFullFileWithoutTheSlotFails) {
  SaveFileImage image;
  uint8_t entry[kSaveEntrySize];
  SealSaveEntry(GameSaveRecord(), 5, entry);
  for (int slot = 0; slot < kSaveSlotCount; ++slot) {
    // In place of slot 100 the loop asks for slot 0 again, which is already there, so nothing is
    // appended and the image ends with 159 entries.
    const int e = image.FindOrAppend(slot == 100 ? 0 : slot);
    // True for an entry that was just appended, as that is the last one. The repeated slot 0
    // returns place 0 while the count is 100, so it is not written again.
    if (e >= 0 && uint32_t(e) + 1 == image.count()) image.WriteEntry(uint32_t(e), entry);
  }
  Bytes b = image.bytes();
  // Raises the count from 159 to 160 by its lowest byte; the entry added after it makes the file
  // long enough for that count.
  b[4] = 160;  // 160 entries, slot 0 twice, no slot 100
  b.insert(b.end(), entry, entry + kSaveEntrySize);  // every one of them whole
  WriteBytes(at("gamesave.sav"), b);
  EXPECT_FALSE(app->saves().SaveGame(100, nullptr, nullptr));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"savedata is corrupted"});
  EXPECT_EQ(ReadBytes(at("gamesave.sav")), b);
}

TEST_F(SaveFilesTest, EveryOperationsFailedWriteKeepsTheOldFile) {
  for (int slot : {1, 2}) ASSERT_TRUE(app->saves().SaveGame(slot, nullptr, nullptr));
  const Bytes before = ReadBytes(at("gamesave.sav"));
  const std::vector<NamedOperation> cases = SlotOperations();
  for (const NamedOperation& c : cases) {
    // Both slots are marked as used again before each operation, so that it gets as far as the
    // write that is to fail.
    app->saves().Slots()[1].used = app->saves().Slots()[2].used = 1;
    plat::fs_testing::fail_next_write("gamesave.sav");
    EXPECT_FALSE(c.op()) << c.name;
    // The system's cause follows the text, so that a full disk does not read as a damaged file.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"savedata is corrupted\n(injected write failure)"})
        << c.name;
    EXPECT_EQ(ReadBytes(at("gamesave.sav")), before) << c.name;
  }
}

// Runs each operation once to the end to learn its result and its number of folder changes, then
// repeats it from the same folder with a stop after each possible number of changes.
TEST_F(SaveFilesTest, ACrashAtAnyPointOfASaveFileOperationKeepsOldOrNew) {
  for (int slot : {1, 2}) ASSERT_TRUE(app->saves().SaveGame(slot, nullptr, nullptr));
  fs::create_directories(folder());
  WriteBytes(at("ex001.exd"), EncodeExtraData(ExtraPage(), 70));
  const std::vector<NamedOperation> cases = SlotOperations();
  const FolderState before = Snapshot(folder());
  for (const NamedOperation& c : cases) {
    Restore(folder(), before);
    app->saves().Slots()[1].used = app->saves().Slots()[2].used = 1;
    app->saves().Slots()[2].protect = 1;
    plat::fs_testing::reset();
    ASSERT_TRUE(c.op()) << c.name;
    const Bytes after = ReadBytes(at("gamesave.sav"));
    const uint64_t operations = plat::fs_testing::operation_count();
    for (uint64_t k = 0; k < operations; ++k) {
      Restore(folder(), before);
      app->saves().Slots()[1].used = app->saves().Slots()[2].used = 1;
      plat::fs_testing::reset();
      plat::fs_testing::stop_after(k);
      c.op();
      plat::fs_testing::reset();
      Boxes();
      const Bytes now = ReadBytes(at("gamesave.sav"));
      // Compares with the result of a separate complete run, so the operations have to produce the
      // same bytes each time. If one stored something that differs from run to run, a correct new
      // file would fail here.
      EXPECT_TRUE(now == before.at("gamesave.sav") || now == after) << c.name << " after " << k;
    }
  }
}

// The page shown in novel mode goes into a companion file named after the slot with three digits.
// Copying the slot copies that file, loading brings back the mode and the lines, and deleting the
// slot removes it.
TEST_F(SaveFilesTest, ANovelModePageTravelsWithTheSave) {
  app->game.novelMode = 1;
  app->textMode = 1;
  app->lineContinues = 1;
  // The lines are guarded against the draw thread, so Edit takes what WaitForDrawThread returns.
  app->shownLines.Edit(app->WaitForDrawThread()) = {CKMStringU(u"first"),
                                                    CKMStringU(u"\u65E5\u672C")};
  ASSERT_TRUE(app->saves().SaveGame(8, nullptr, nullptr));
  EXPECT_TRUE(fs::exists(at("ex008.exd")));
  GameSaveRecord r;
  ASSERT_TRUE(Record(8, &r));
  EXPECT_EQ(r.hasExtraData, 1);
  ASSERT_TRUE(app->saves().CopySaveSlot(8, 9));
  EXPECT_EQ(ReadBytes(at("ex009.exd")), ReadBytes(at("ex008.exd")));

  // Clears the page and its modes, so that the values expected after the load come from the files
  // of slot 9.
  app->game.novelMode = 0;
  app->textMode = 0;
  app->lineContinues = 0;
  app->shownLines.Edit(app->WaitForDrawThread()).clear();
  ASSERT_TRUE(app->saves().LoadGame(9, nullptr));
  EXPECT_EQ(app->game.novelMode, 1);
  EXPECT_EQ(app->textMode, 1);
  EXPECT_EQ(app->lineContinues, 1);
  ASSERT_EQ(app->shownLines->size(), 2u);
  EXPECT_EQ(std::u16string((*app->shownLines)[1].GetString()), u"\u65E5\u672C");

  ASSERT_TRUE(app->saves().DeleteSaveSlot(9));
  EXPECT_FALSE(fs::exists(at("ex009.exd")));
  // Copying onto the same slot and slot numbers outside 0 to 159 are refused.
  EXPECT_FALSE(app->saves().CopyExtraData(8, 8));
  EXPECT_FALSE(app->saves().CopyExtraData(8, 160));
  EXPECT_FALSE(app->saves().DeleteExtraData(-1));

  // An empty companion file counts as an empty page: the read succeeds, replaces text mode 4 with
  // 0 and leaves no lines. A file that does not exist makes the read fail.
  WriteBytes(at("ex010.exd"), Bytes());
  app->textMode = 4;
  EXPECT_TRUE(app->saves().ReadExtraData("ex010.exd"));
  EXPECT_EQ(app->textMode, 0);
  EXPECT_TRUE(app->shownLines->empty());
  EXPECT_FALSE(app->saves().ReadExtraData("ex011.exd"));
}

TEST_F(SaveFilesTest, ThumbnailFileOperationsRefuseOtherSlotsAndThemselves) {
  WriteBytes(at("thumb003.thm"), Bytes{1, 2, 3});
  EXPECT_FALSE(app->saves().CopyThumbnail(3, 3));
  EXPECT_FALSE(app->saves().CopyThumbnail(160, 3));
  // The target comes first here: this copies slot 3 to slot 4. CopySaveSlot takes its slots the
  // other way round, source first, so the two calls are easy to mix up.
  EXPECT_TRUE(app->saves().CopyThumbnail(4, 3));
  EXPECT_EQ(ReadBytes(at("thumb004.thm")), (Bytes{1, 2, 3}));
  EXPECT_FALSE(app->saves().DeleteThumbnail(-1));
  EXPECT_TRUE(app->saves().DeleteThumbnail(4));
  EXPECT_FALSE(fs::exists(at("thumb004.thm")));
  CDD9Texture& capture = app->images.At(app->WaitForDrawThread(), kCaptureSlot);
  EXPECT_FALSE(app->saves().SaveThumbnail(160, &capture));
  EXPECT_FALSE(app->saves().LoadThumbnail(3, &capture)) << "no picture without a device";
}

// Flags 0 to 19 are written to the game and to the persistent values and read from the latter;
// flag 25 lies beyond them. An index of 1000 is one past the end, so reading gives -1, and reading
// and writing each show a box.
TEST_F(SaveFilesTest, FlagsKeepTheirPersistentCopyAndRefuseIndexesPast999) {
  app->SetFlag(5, 9);
  app->SetFlag(25, 4);
  EXPECT_EQ(app->game.flags[5], 9);
  EXPECT_EQ(app->persistent.globalFlags[5], 9);
  EXPECT_EQ(app->GetFlag(25), 4);
  app->game.flags[5] = 1;  // flags 0..19 read the persistent copy
  EXPECT_EQ(app->GetFlag(5), 9);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(app->GetFlag(1000), -1);
  app->SetFlag(1000, 1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"scrInvalidFlagNoGetFlag", "scrInvalidFlagNoSetFlag"}));
}

// Fills all six slots, one to each position, then sets a new picture at position 2. It takes over
// slot 2 instead of needing a free one, and that slot moves to the end of the draw order: 0, 1, 3,
// 4, 5, 2. The flags 0x3 switch on both shake and glow.
TEST_F(SaveFilesTest, SetKGReusesThePositionsSlotDrawsItLastAndRefusesASeventh) {
  for (int i = 0; i < kKGSlotCount; ++i) ASSERT_TRUE(app->standing().SetKG(100 + i, i, 0));
  ASSERT_TRUE(app->standing().SetKG(200, 2, 0x3));
  EXPECT_EQ(app->standing().Slots()[2].imageId, 200);
  EXPECT_EQ(app->standing().Slots()[2].shake, 1);
  EXPECT_EQ(app->standing().Slots()[2].glow, 1);
  EXPECT_EQ(app->game.kgFlags[2], 3);
  EXPECT_EQ(std::vector<int32_t>(app->game.kgOrder, app->game.kgOrder + kKGSlotCount),
            (std::vector<int32_t>{0, 1, 3, 4, 5, 2}));
  // Position 9 belongs to none of the six characters and no slot is free, so the call fails with a
  // box.
  EXPECT_FALSE(app->standing().SetKG(300, 9, 0));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"scrTooManyKG"});
}

// Both ways into a scene have to clear the two marks, so they are set again before each step;
// otherwise the second would find them already cleared by the first.
TEST_F(SaveFilesTest, NewGameAndResumeClearTheSaveScreenModes) {
  for (const auto& step : std::vector<std::function<void()>>{[&] { app->InitNewGame(); },
                                                               [&] { app->ResumeScene(); }}) {
    app->saveLoadScreen.saveMode = 1;
    app->saveLoadScreen.fromTitle = 1;
    step();
    EXPECT_EQ(app->saveLoadScreen.saveMode, 0);
    EXPECT_EQ(app->saveLoadScreen.fromTitle, 0);
  }
}

}  // namespace
}  // namespace apptest
