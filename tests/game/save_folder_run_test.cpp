// Whole-program runs over a save folder that a player's machine damaged: a cut "system.dat"
// keeps its good copies through its start and one can be put back, the starts after a reset keep
// backups again for a file damaged later, a corrupted one names the folder as the file manager
// shows it, a cut "gamesave.sav" keeps its intact saves through the next save, a thumbnail that
// cannot be written says so, temporaries of killed writes and the return points no save needs
// go at the next start, a save folder deleted while the game runs is made again by the next
// write, and a save file changed from outside between two saves of one run is checked again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/save_data.h"
#include "platform/text/text.h"
#include "tests/support/demo_layout.h"
#include "tests/support/game_run.h"
#include "tests/support/in_process_game.h"

namespace {

using namespace testenv::demo_layout;
namespace fs = std::filesystem;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

constexpr int kPlayerTextSpeed = 9;  // a setting no default has

bool DecodeSystem(const Sandbox& box, const fs::path& file, SystemData* s) {
  if (!fs::exists(file)) return false;
  const std::string bytes = testenv::read_file(file);
  PersistentValues v;
  return DecodeSystemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                          box.identity().title.c_str(), box.identity().mode.c_str(), s,
                          &v) == SystemDataStatus::kLoaded;
}

// The player's settings among "system.da_" and the ten numbered backups.
int GoodCopies(const Sandbox& box) {
  int good = 0;
  std::vector<std::string> names = {"system.da_"};
  for (int n = 0; n < 10; ++n) names.push_back("system.da" + std::to_string(n));
  for (const std::string& name : names) {
    SystemData s;
    if (DecodeSystem(box, box.save_folder() / name, &s) && s.textSpeed == kPlayerTextSpeed) ++good;
  }
  return good;
}

// A start that quits at once, the quit question answered OK (or Yes on the demo's panel); its
// boxes.
std::vector<testenv::BoxEntry> StartAndQuit(Sandbox& box, int expectedStatus = 0,
                                            bool panel = false) {
  GameRun run(box);
  if (panel)
    run.script(GameScript().wait(60).close().answer_query(true));
  else
    run.script(GameScript().wait(20).close()).answers({"ok"});
  EXPECT_EQ(run.run(), expectedStatus) << run.report();
  return run.boxes();
}

std::vector<testenv::BoxEntry> BoxesStartingWith(const std::vector<testenv::BoxEntry>& boxes,
                                                 const std::string& head) {
  std::vector<testenv::BoxEntry> found;
  for (const testenv::BoxEntry& b : boxes)
    if (b.text.rfind(head, 0) == 0) found.push_back(b);
  return found;
}

TEST(SaveFolderRunTest, ACutSystemFileKeepsItsGoodCopiesThroughItsStartAndOneCanBePutBack) {
  Sandbox box;
  box.set_message("fileInvalidSysSaveFile", "The system data is damaged.");
  box.set_message("fileSysSaveFileResetBackups", "Reset. Good copies in %s.");
  StartAndQuit(box);
  // The player's settings, then enough starts for every backup to hold them.
  SystemData mine;
  ASSERT_TRUE(DecodeSystem(box, box.save_folder() / "system.dat", &mine));
  mine.textSpeed = kPlayerTextSpeed;
  PersistentValues values;
  const std::vector<uint8_t> file = EncodeSystemData(mine, values, mine.playTime, 0x1357ACE1u);
  testenv::write_file(box.save_folder() / "system.dat", std::string(file.begin(), file.end()));
  for (int start = 0; start < 6; ++start) StartAndQuit(box);
  ASSERT_EQ(GoodCopies(box), 11);

  const std::string cut = testenv::read_file(box.save_folder() / "system.dat").substr(0, 500);
  testenv::write_file(box.save_folder() / "system.dat", cut);
  const std::string damaged = box.message("fileInvalidSysSaveFile");
  // The damage, that the settings were reset, and the folder as a file manager shows it.
  const std::vector<testenv::BoxEntry> boxes = BoxesStartingWith(StartAndQuit(box), damaged);
  ASSERT_EQ(boxes.size(), 1u) << testenv::describe(boxes);
  EXPECT_NE(boxes[0].text.find("Reset. Good copies in " + box.save_folder().string() + "."),
            std::string::npos)
      << boxes[0].text;
  EXPECT_EQ(boxes[0].text.find('\\'), std::string::npos) << boxes[0].text;
  // The start's first write moved no backup; its write at the end rotated them once, as every
  // later write does: the copy of the last good start and nine backups are the player's.
  EXPECT_EQ(GoodCopies(box), 10);
  EXPECT_EQ(testenv::read_file(box.save_folder() / "system.dat.damaged"), cut);

  // The player puts the copy of the last good start back: it loads, and the backups go on.
  fs::copy_file(box.save_folder() / "system.da_", box.save_folder() / "system.dat",
                fs::copy_options::overwrite_existing);
  EXPECT_TRUE(BoxesStartingWith(StartAndQuit(box), damaged).empty());
  SystemData back;
  ASSERT_TRUE(DecodeSystem(box, box.save_folder() / "system.dat", &back));
  EXPECT_EQ(back.textSpeed, kPlayerTextSpeed);
  EXPECT_EQ(back.resetAfterDamage, 0);
  SystemData newest;
  ASSERT_TRUE(DecodeSystem(box, box.save_folder() / "system.da0", &newest));
  EXPECT_EQ(newest.textSpeed, kPlayerTextSpeed);
}

// A start over another title's "system.dat" resets the settings, and the starts after it keep
// backups again: when the file is later cut, the box names copies that are there and load.
TEST(SaveFolderRunTest, AfterAResetTheBackupsGoOnSoALaterDamagedFileFindsThem) {
  Sandbox box;
  box.set_message("fileInvalidTitleSysSaveFile", "Another game's system data.");
  box.set_message("fileInvalidSysSaveFile", "The system data is damaged.");
  box.set_message("fileSysSaveFileReset", "Reset.");
  box.set_message("fileSysSaveFileResetBackups", "Reset. Good copies in %s.");
  SystemData other;
  std::snprintf(other.title, sizeof other.title, "%s", "ANOTHERGAME");
  std::snprintf(other.mode, sizeof other.mode, "%s", box.identity().mode.c_str());
  PersistentValues values;
  const std::vector<uint8_t> file = EncodeSystemData(other, values, 0, 0x2468ACE1u);
  fs::create_directories(box.save_folder());
  testenv::write_file(box.save_folder() / "system.dat", std::string(file.begin(), file.end()));

  const std::string wrongTitle = box.message("fileInvalidTitleSysSaveFile");
  const std::string damaged = box.message("fileInvalidSysSaveFile");
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const std::vector<testenv::BoxEntry> boxes = BoxesStartingWith(StartAndQuit(box), wrongTitle);
    ASSERT_EQ(boxes.size(), start == 1 ? 1u : 0u) << testenv::describe(boxes);
    // The first: no copy to go back to yet.
    if (start == 1) {
      EXPECT_NE(boxes[0].text.find("Reset."), std::string::npos) << boxes[0].text;
      EXPECT_EQ(boxes[0].text.find("Good copies"), std::string::npos) << boxes[0].text;
    }
  }
  const std::string cut = testenv::read_file(box.save_folder() / "system.dat").substr(0, 500);
  testenv::write_file(box.save_folder() / "system.dat", cut);
  const std::vector<testenv::BoxEntry> boxes = BoxesStartingWith(StartAndQuit(box), damaged);
  ASSERT_EQ(boxes.size(), 1u) << testenv::describe(boxes);
  EXPECT_NE(boxes[0].text.find("Reset. Good copies in " + box.save_folder().string() + "."),
            std::string::npos)
      << boxes[0].text;
  // What the box offers is there: the copy of the last start that loaded, and the backups.
  SystemData s;
  EXPECT_TRUE(DecodeSystem(box, box.save_folder() / "system.da_", &s));
  EXPECT_TRUE(DecodeSystem(box, box.save_folder() / "system.da1", &s));
}

TEST(SaveFolderRunTest, ACorruptedSystemFileNamesTheSaveFolderAsTheFileManagerShowsIt) {
  Sandbox box;
  StartAndQuit(box);
  // A sound file whose stated body length no longer adds up.
  std::string bytes = testenv::read_file(box.save_folder() / "system.dat");
  std::vector<uint8_t> plain(bytes.begin(), bytes.end());
  const uint32_t seed = uint32_t(plain[20000]) | uint32_t(plain[20001]) << 8 |
                        uint32_t(plain[20002]) << 16 | uint32_t(plain[20003]) << 24;
  ScrambleSaveData(seed, plain.data(), 20000);
  plain[744] = 7;
  ScrambleSaveData(seed, plain.data(), 20000);
  testenv::write_file(box.save_folder() / "system.dat", std::string(plain.begin(), plain.end()));

  const std::vector<testenv::BoxEntry> boxes = StartAndQuit(box, 255);
  ASSERT_EQ(boxes.size(), 1u) << testenv::describe(boxes);
  EXPECT_NE(boxes[0].text.find("Save folder: " + box.save_folder().string()), std::string::npos)
      << boxes[0].text;
  EXPECT_EQ(boxes[0].text.find('\\'), std::string::npos) << boxes[0].text;
  EXPECT_EQ(testenv::read_file(box.save_folder() / "system.dat"),
            std::string(plain.begin(), plain.end()));
}

pid_t DeadProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

TEST(SaveFolderRunTest, TheNextStartRemovesOnlyTheTemporariesKilledWritesLeft) {
  Sandbox box;
  StartAndQuit(box);
  const std::string dead = std::to_string(DeadProcessId());
  const std::string alive = std::to_string(getpid());
  const fs::path save = box.save_folder(), profile = box.profile_dir();
  const fs::path outside = box.root() / "outside.txt";
  testenv::write_file(outside, "kept");
  const std::vector<fs::path> gone = {save / (".tmp-" + dead + "-0"), save / (".tmp-" + dead + "-17"),
                                      profile / (".tmp-" + dead + "-2")};
  for (const fs::path& p : gone) testenv::write_file(p, "cut write");
  const std::vector<fs::path> kept = {save / (".tmp-" + alive + "-3"), save / ".tmp-x-1",
                                      save / ("notes.tmp-" + dead + "-1"),
                                      save / (".tmp-" + dead + "-4-old")};
  for (const fs::path& p : kept) testenv::write_file(p, "not ours to remove");
  fs::create_directory(save / (".tmp-" + dead + "-5"));
  fs::create_symlink(outside, save / (".tmp-" + dead + "-6"));

  StartAndQuit(box);
  for (const fs::path& p : gone) EXPECT_FALSE(fs::exists(p)) << p;
  for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::is_directory(save / (".tmp-" + dead + "-5")));
  EXPECT_TRUE(fs::is_symlink(save / (".tmp-" + dead + "-6")));
  EXPECT_EQ(testenv::read_file(outside), "kept");
  EXPECT_TRUE(fs::exists(save / "system.dat"));
}

// The demo's saves through its screens.
class SaveFolderDemoRunTest : public ::testing::Test {
 protected:
  SaveFolderDemoRunTest() : box(Sandbox::Install::demo) { box.skip_logos(); }
  // A new game up to its first page, the save screen and row 0, Yes; the run's boxes.
  std::vector<testenv::BoxEntry> SaveIntoRow0() {
    GameScript s = GameScript().wait(60);
    s.click(kNewGameX, kTitleMenuY).wait(240);
    s.pointer(kWindowSaveX, kWindowButtonY).wait(20);
    s.click(kWindowSaveX, kWindowButtonY).wait(40);
    s.click(kSlotRowX, kSlotRow0Y).wait(GameScript::kQueryFrames);
    s.click(GameScript::kQueryYesX, GameScript::kQueryButtonY).wait(GameScript::kQueryFrames);
    s.close().answer_query(true);
    GameRun run(box);
    run.script(s);
    EXPECT_EQ(run.run(), 0) << run.report();
    return run.boxes();
  }
  SaveFileImage SaveFile() {
    const std::string bytes = testenv::read_file(box.save_folder() / "gamesave.sav");
    SaveFileImage image;
    EXPECT_EQ(image.Parse(std::vector<uint8_t>(bytes.begin(), bytes.end())), SaveFileStatus::kOk);
    return image;
  }
  // Slot -> record of every entry, and whether each one opened.
  bool Records(std::map<int, GameSaveRecord>* out) {
    const SaveFileImage image = SaveFile();
    bool all = true;
    for (uint32_t e = 0; e < image.count(); ++e) {
      uint8_t entry[kSaveEntrySize];
      GameSaveRecord r;
      if (image.ReadEntry(e, entry) && OpenSaveEntry(entry, &r))
        (*out)[image.slotAt(e)] = r;
      else
        all = false;
    }
    return all;
  }
  Sandbox box;
};

TEST_F(SaveFolderDemoRunTest, ASaveIntoACutFileKeepsEveryIntactSaveAndWritesNoCutEntry) {
  ASSERT_TRUE(SaveIntoRow0().empty());
  // Saves 3 and 5, the file cut inside save 5.
  SaveFileImage first = SaveFile();
  uint8_t entry[kSaveEntrySize];
  ASSERT_TRUE(first.ReadEntry(0, entry));
  SaveFileImage two;
  for (int slot : {3, 5}) ASSERT_TRUE(two.WriteEntry(uint32_t(two.FindOrAppend(slot)), entry));
  const std::string cut(reinterpret_cast<const char*>(two.bytes().data()), two.bytes().size() - 2000);
  testenv::write_file(box.save_folder() / "gamesave.sav", cut);

  const std::vector<testenv::BoxEntry> boxes = SaveIntoRow0();
  ASSERT_EQ(boxes.size(), 1u) << testenv::describe(boxes);
  // In the game's language: under no locale the demo plays in Japanese.
  EXPECT_EQ(boxes[0].text.rfind("セーブデータが壊れています", 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("gamesave.sav.damaged"), std::string::npos) << boxes[0].text;
  std::map<int, GameSaveRecord> records;
  EXPECT_TRUE(Records(&records)) << "an entry that does not open";
  EXPECT_EQ(records.size(), 2u);
  EXPECT_EQ(records.count(3), 1u);
  EXPECT_EQ(records.count(0), 1u);
  EXPECT_EQ(testenv::read_file(box.save_folder() / "gamesave.sav.damaged"), cut);
}

TEST_F(SaveFolderDemoRunTest, ASaveWhoseThumbnailCannotBeWrittenSaysSo) {
  fs::create_directories(box.save_folder() / "thumb000.thm");  // in the picture's way
  const std::vector<testenv::BoxEntry> boxes = SaveIntoRow0();
  // One box, in the game's language, with the system's cause; the save is not called damaged.
  ASSERT_EQ(boxes.size(), 1u) << testenv::describe(boxes);
  EXPECT_NE(boxes[0].text.find("is a folder"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].text.find("セーブデータが壊れています"), std::string::npos) << boxes[0].text;
  std::map<int, GameSaveRecord> records;
  EXPECT_TRUE(Records(&records));
  EXPECT_EQ(records.count(0), 1u);  // the save itself was made
}

TEST_F(SaveFolderDemoRunTest, ReturnPointsNoSaveNeedsGoWhenTheirSlotIsOverwrittenOrAtTheNextStart) {
  ASSERT_TRUE(SaveIntoRow0().empty());
  std::map<int, GameSaveRecord> records;
  ASSERT_TRUE(Records(&records));
  char name[32];
  std::snprintf(name, sizeof name, "rs%08x", unsigned(records.at(0).flags[kFlagReturnFile]));
  const std::string saved = name;
  const fs::path folder = box.save_folder();
  // The play of save 0 with its return points, and an earlier play that no save refers to.
  for (const std::string& f : {saved + ".dat", saved + "_002.exd", std::string("rs0badf00d.dat"),
                               std::string("rs0badf00d_001.exd"), std::string("rsnotes.txt")})
    if (!fs::exists(folder / f)) testenv::write_file(folder / f, "return points");

  StartAndQuit(box, 0, true);
  EXPECT_TRUE(fs::exists(folder / (saved + ".dat")));
  EXPECT_TRUE(fs::exists(folder / (saved + "_002.exd")));
  EXPECT_FALSE(fs::exists(folder / "rs0badf00d.dat"));
  EXPECT_FALSE(fs::exists(folder / "rs0badf00d_001.exd"));
  EXPECT_TRUE(fs::exists(folder / "rsnotes.txt"));

  // A new play saved over slot 0: nothing refers to the old play any more.
  ASSERT_TRUE(SaveIntoRow0().empty());
  std::map<int, GameSaveRecord> after;
  ASSERT_TRUE(Records(&after));
  ASSERT_NE(after.at(0).flags[kFlagReturnFile], records.at(0).flags[kFlagReturnFile]);
  EXPECT_FALSE(fs::exists(folder / (saved + ".dat")));
  EXPECT_FALSE(fs::exists(folder / (saved + "_002.exd")));
}

// A scenario whose first part is a choice: every new game writes a return point at once.
constexpr char kForkFirst[] =
    "languages EN ja ja_alt\n"
    "narrator 0\n"
    "act A fallback\n"
    "part 0 0 choice \"The fork\" -> A 0 [1 2]\n"
    "  question \",Which way now?\"\n"
    "  option \"Left\"\n"
    "  option \"Right\"\n"
    "part 0 1 plain \"Left\" -> end\n"
    "  ShowMessage \",Went left.\"\n"
    "part 0 2 plain \"Right\" -> end\n"
    "  ShowMessage \",Went right.\"\n";

TEST_F(SaveFolderDemoRunTest, PlaysNeverSavedLeaveNoReturnPointsBehindThemAtTheNextStart) {
  ASSERT_TRUE(box.install_scenario(kForkFirst));
  std::set<std::string> plays;
  for (int run = 1; run <= 4; ++run) {
    SCOPED_TRACE("new game " + std::to_string(run));
    GameScript s = GameScript().wait(60);
    s.click(kNewGameX, kTitleMenuY).wait(120);
    s.close().answer_query(true);
    GameRun game(box);
    game.script(s);
    ASSERT_EQ(game.run(), 0) << game.report();
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(box.save_folder()))
      if (e.path().filename().string().rfind("rs", 0) == 0) files.insert(e.path().filename().string());
    // The play just ended has its return point; the ones before it went at this start.
    EXPECT_EQ(files.size(), 1u) << testenv::describe(game.boxes());
    for (const std::string& f : files) EXPECT_EQ(plays.count(f), 0u) << f;
    plays.insert(files.begin(), files.end());
  }
}

TEST(SaveFolderInProcessTest, ASaveFolderDeletedWhileTheGameRunsIsMadeAgainByTheNextWrite) {
  Sandbox box;
  testenv::InProcessGame game(box);
  ASSERT_TRUE(game.start()) << game.dump();
  game.step(5);
  const size_t before = game.boxes().size();
  fs::remove_all(box.save_folder());
  ASSERT_TRUE(game.app().saves().SaveGame(3, "kept", nullptr)) << game.dump();
  EXPECT_TRUE(fs::exists(box.save_folder() / "gamesave.sav"));

  fs::remove_all(box.save_folder());
  game.app().system.textSpeed = kPlayerTextSpeed;
  game.app().ExitInstance();
  EXPECT_EQ(game.boxes().size(), before) << game.dump();
  SystemData s;
  ASSERT_TRUE(DecodeSystem(box, box.save_folder() / "system.dat", &s));
  EXPECT_EQ(s.textSpeed, kPlayerTextSpeed);
}

// The saves of a run open the file's entries only when its bytes are not those the run last
// wrote: whatever changed them from outside, even in place at the same size, the next save finds
// the damage, keeps the file aside and leaves the damaged entry out.
TEST(SaveFolderInProcessTest, ASaveFileDamagedFromOutsideBetweenTwoSavesIsCheckedAgain) {
  struct Case {
    const char* name;
    bool cut;  // else one entry's bytes flipped in place, the size kept
  };
  for (const Case& c : {Case{"flipped in place", false}, Case{"cut", true}}) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    testenv::InProcessGame game(box);
    ASSERT_TRUE(game.start()) << game.dump();
    game.step(5);
    CQuillon& app = game.app();
    for (int slot : {3, 5, 8})
      ASSERT_TRUE(app.saves().SaveGame(slot, "kept", nullptr)) << game.dump();
    const size_t before = game.boxes().size();

    const fs::path file = box.save_folder() / "gamesave.sav";
    std::string bytes = testenv::read_file(file);
    SaveFileImage image;
    ASSERT_EQ(image.Parse(std::vector<uint8_t>(bytes.begin(), bytes.end())), SaveFileStatus::kOk);
    const int damaged = image.slotAt(c.cut ? 2 : 1);
    if (c.cut) {
      bytes.resize(bytes.size() - 2000);
    } else {
      uint8_t entry[kSaveEntrySize];
      ASSERT_TRUE(image.ReadEntry(1, entry));
      entry[0] ^= 0x5A;
      ASSERT_TRUE(image.WriteEntry(1, entry));
      bytes.assign(reinterpret_cast<const char*>(image.bytes().data()), image.bytes().size());
    }
    testenv::write_file(file, bytes);

    ASSERT_TRUE(app.saves().SaveGame(10, "after", nullptr)) << game.dump();
    const std::vector<plat::MessageBoxRecord> boxes = game.boxes();
    ASSERT_EQ(boxes.size(), before + 1) << game.dump();
    const std::string text = plat::utf16_to_utf8(boxes.back().text);
    EXPECT_EQ(text.rfind("savedata is corrupted", 0), 0u) << text;
    EXPECT_EQ(testenv::read_file(box.save_folder() / "gamesave.sav.damaged"), bytes);
    const std::string after = testenv::read_file(file);
    SaveFileImage written;
    ASSERT_EQ(written.Parse(std::vector<uint8_t>(after.begin(), after.end())), SaveFileStatus::kOk);
    std::set<int> slots;
    for (uint32_t e = 0; e < written.count(); ++e) {
      uint8_t entry[kSaveEntrySize];
      GameSaveRecord record;
      ASSERT_TRUE(written.ReadEntry(e, entry) && OpenSaveEntry(entry, &record)) << e;
      slots.insert(written.slotAt(e));
    }
    std::set<int> expected = {3, 5, 8, 10};
    expected.erase(damaged);
    EXPECT_EQ(slots, expected);
  }
}

}  // namespace
