// Return points: their file per play, one record per index, the return to the previous
// decision, and what a named write leaves alone (the slot table, the thumbnails, the slots' pages).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/return_points.h"
#include "app/script_flags.h"
#include "platform/time/time.h"
#include "tests/app/save_fixture.h"

namespace apptest {
namespace {

// Checks return points both through the app and by opening the file on disk, so that a wrong write
// cannot be hidden by a matching wrong read.
class ReturnPointTest : public SaveFilesTest {
 protected:
  // The name follows the flag of the current play. A test that starts another game must copy it
  // first.
  std::string File() const {
    return ReturnPointFile(uint32_t(app->game.flags[kFlagReturnFile]));
  }
  // The record of an index in this play's return-point file.
  bool PointRecord(int index, GameSaveRecord* r) {
    SaveFileImage image;
    if (image.Parse(ReadBytes(folder() / File())) != SaveFileStatus::kOk) return false;
    const int e = image.Find(index);
    uint8_t entry[kSaveEntrySize];
    // The steps run in this order and stop at the first failure. The index is tested before the
    // cast, since a negative one would turn into a huge unsigned number. r is meaningful only when
    // the result is true.
    return e >= 0 && image.ReadEntry(uint32_t(e), entry) && OpenSaveEntry(entry, r);
  }
  // Switches both modes to 1 and replaces whatever was shown with this single line.
  void Page(const char16_t* line) {
    app->game.novelMode = 1;
    app->textMode = 1;
    app->shownLines.Edit(app->WaitForDrawThread()) = {CKMStringU(line)};
  }
  std::u16string ShownPage() const {
    return app->shownLines->empty() ? u"" : std::u16string((*app->shownLines)[0].GetString());
  }
};

TEST_F(ReturnPointTest, FileNamesAreEightLowerCaseHexDigits) {
  EXPECT_EQ(ReturnPointFile(0x1A2B), "rs00001a2b.dat");
  EXPECT_EQ(ReturnPointFile(0xFFFFFFFFu), "rsffffffff.dat");
  EXPECT_EQ(ReturnPointFile(0), "rs00000000.dat");
}

TEST_F(ReturnPointTest, TwoWritesUnderOneIndexLeaveTheLaterRecord) {
  app->game.flags[kFlagReturnIndex] = 2;
  app->game.flags[100] = 1;
  ASSERT_TRUE(app->saves().SaveReturnPoint());
  app->game.flags[100] = 2;
  ASSERT_TRUE(app->saves().SaveReturnPoint());
  const Bytes b = ReadBytes(folder() / File());
  // The number at byte 4 is still 1 after two writes: the second replaces the record of index 2
  // and does not add another.
  EXPECT_EQ(U32(b, 4), 1u);
  GameSaveRecord r;
  ASSERT_TRUE(PointRecord(2, &r));
  EXPECT_EQ(r.flags[100], 2);
}

TEST_F(ReturnPointTest, ReturnAfterTheFirstChoiceLoadsRecordZero) {
  EXPECT_FALSE(app->saves().HasReturnPoint());
  app->game.flags[100] = 7;
  ASSERT_TRUE(app->saves().SaveReturnPoint());  // before the first choice
  app->saves().AdvanceReturnPoint();            // the choice is taken
  EXPECT_TRUE(app->saves().HasReturnPoint());
  app->game.flags[100] = 9;

  // Both values are copied out because the reset and the new game below change the flags.
  const uint32_t id = uint32_t(app->game.flags[kFlagReturnFile]);
  const int32_t index = app->game.flags[kFlagReturnIndex];
  app->ResetGameState();
  app->InitNewGame();
  // The advance moved the index from 0 to 1, so index - 1 is record 0, written while flag 100 was
  // 7. Loading it also brings back the file id that the new game had replaced.
  ASSERT_TRUE(app->saves().LoadReturnPoint(id, index - 1));
  EXPECT_EQ(app->game.flags[100], 7);
  EXPECT_EQ(uint32_t(app->game.flags[kFlagReturnFile]), id);  // the play keeps its file
  EXPECT_EQ(app->game.flags[kFlagReturnIndex], 0);
  EXPECT_FALSE(app->saves().HasReturnPoint());  // no further return is offered
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ReturnPointTest, IndexesFrom160OnWriteNothingAndReportNothing) {
  // 160 is the first index that is refused. The write returns false without even creating the
  // file, which is why the load below finds nothing.
  for (int32_t index : {160, 161, 100000}) {
    app->game.flags[kFlagReturnIndex] = index;
    EXPECT_FALSE(app->saves().SaveReturnPoint()) << index;
  }
  EXPECT_FALSE(fs::exists(folder() / File()));
  EXPECT_TRUE(Boxes().empty());
  // Going back to such a point fails with the save file's box.
  EXPECT_FALSE(app->saves().LoadReturnPoint(uint32_t(app->game.flags[kFlagReturnFile]), 3));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed to load savedata (gamesave.sav)"});
}

TEST_F(ReturnPointTest, ANamedWriteLeavesTheSlotTableTheLatestMarkAndTheOtherFiles) {
  ASSERT_TRUE(app->saves().SaveGame(3, nullptr, nullptr));
  // 7 differs from the saved slot 3 and from the indexes 3 and 5 used below, so any stray update
  // of the mark would show.
  app->system.lastSavedSlot = 7;
  SaveSlotInfo slots[kSaveSlotCount];
  std::memcpy(slots, app->saves().Slots().data(), sizeof slots);
  const FolderState before = Snapshot(folder());

  for (int32_t index : {3, 5}) {
    app->game.flags[kFlagReturnIndex] = index;
    app->game.flags[100] = index;
    ASSERT_TRUE(app->saves().SaveReturnPoint());
  }
  EXPECT_EQ(std::memcmp(slots, app->saves().Slots().data(), sizeof slots), 0);
  EXPECT_EQ(app->system.lastSavedSlot, 7);
  FolderState after = Snapshot(folder());
  // erase returns 1 only if the return-point file was there. Once it is taken out, the rest of the
  // folder must equal the earlier snapshot.
  ASSERT_EQ(after.erase(File()), 1u);
  EXPECT_EQ(after, before);
}

TEST_F(ReturnPointTest, ANovelPageGoesBesideTheReturnPointNotIntoTheSlotsPage) {
  Page(u"slot page");
  ASSERT_TRUE(app->saves().SaveGame(3, nullptr, nullptr));
  const Bytes slotPage = ReadBytes(at("ex003.exd"));
  ASSERT_FALSE(slotPage.empty());

  Page(u"return page");
  // The index equals the slot number on purpose: if both used one page file, this write would
  // destroy the slot's page.
  app->game.flags[kFlagReturnIndex] = 3;
  ASSERT_TRUE(app->saves().SaveReturnPoint());
  EXPECT_EQ(ReadBytes(at("ex003.exd")), slotPage);
  // The first ten characters are "rs" and the eight digits, without ".dat". The index follows in
  // three digits, as in rs00001a2b_003.exd.
  const std::string companion = File().substr(0, 10) + "_003.exd";
  EXPECT_TRUE(fs::exists(folder() / companion));

  // Replaces the shown line, so that the page seen after the load can only have come from the
  // file.
  Page(u"changed");
  ASSERT_TRUE(app->saves().LoadReturnPoint(uint32_t(app->game.flags[kFlagReturnFile]), 3));
  EXPECT_EQ(ShownPage(), u"return page");
  ASSERT_TRUE(app->saves().LoadGame(3, nullptr));
  EXPECT_EQ(ShownPage(), u"slot page");
  // Deleting the slot takes its own page only.
  app->saves().ReadSaveSlots();
  ASSERT_TRUE(app->saves().DeleteSaveSlot(3));
  EXPECT_FALSE(fs::exists(at("ex003.exd")));
  EXPECT_TRUE(fs::exists(folder() / companion));
}

TEST_F(ReturnPointTest, EveryNewGameStartsAFileOfItsOwnAndEarlierOnesStay) {
  // The clock is set before each new game, so the two plays start at different times, 100000000
  // seconds apart.
  plat::set_virtual_utc_start(plat::UtcTime{1700000000, 0});
  app->InitNewGame();
  const std::string first = File();
  ASSERT_TRUE(app->saves().SaveReturnPoint());
  plat::set_virtual_utc_start(plat::UtcTime{1800000000, 0});
  app->InitNewGame();
  const std::string second = File();
  ASSERT_TRUE(app->saves().SaveReturnPoint());
  EXPECT_NE(first, second);
  EXPECT_TRUE(fs::exists(folder() / first));
  EXPECT_TRUE(fs::exists(folder() / second));
}

}  // namespace
}  // namespace apptest
