// Whole-program runs of the demo's save and load screen: a save from a message page into an
// empty row, a load from the title that resumes the saved scene, the right button's release
// taking the load screen back to the title, declined copy, move and delete leaving every file as
// it was, copy, move, delete and protect carried out with their marks and thumbnails, and a
// saved record whose scene cannot be read sending the game back to the title, and the question's
// do-not-ask box ticked before Yes letting later saves go without a question, in that run and
// the next. Every question is asked on the demo's question panel and answered by a click or the
// keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/query_state.h"
#include "app/save_data.h"
#include "platform/image/image.h"
#include "tests/support/demo_layout.h"
#include "tests/support/game_run.h"

namespace {

using namespace testenv::demo_layout;
namespace fs = std::filesystem;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// The demo question sheet's colours: question picture 0, a button's normal and hover looks.
constexpr uint32_t kQuestionZero = 0xFF465AC8u, kButtonNormal = 0xFFECE6D6u,
                   kButtonHover = 0xFFFFD678u;
// The top band of the demo's first background.
constexpr uint32_t kShopBand = 0xFF5A321Eu;

class SaveLoadRunTest : public ::testing::Test {
 protected:
  SaveLoadRunTest() : box(Sandbox::Install::demo) {
    box.skip_logos();
  }
  // A new game up to its first page, then the save screen, row 0 and Yes on the question's
  // panel; `panel`, when given, gets the frame of the panel with the pointer over Yes.
  void SaveIntoRow0(testenv::Frame* panel = nullptr) {
    GameScript s = GameScript().wait(60);
    s.click(kNewGameX, kTitleMenuY).wait(240);
    s.pointer(kWindowSaveX, kWindowButtonY).wait(20);
    s.click(kWindowSaveX, kWindowButtonY).wait(40);
    s.click(kSlotRowX, kSlotRow0Y).wait(GameScript::kQueryFrames).pointer(GameScript::kQueryYesX, GameScript::kQueryButtonY).wait(10);
    const int shown = s.frame() - 2;
    s.click(GameScript::kQueryYesX, GameScript::kQueryButtonY).wait(GameScript::kQueryFrames);
    s.close().answer_query(true);
    GameRun run(box);
    run.script(s).start_time("2024-05-01 09:30:00");
    if (panel) run.frames(std::to_string(shown));
    ASSERT_EQ(run.run(), 0) << run.report();
    EXPECT_TRUE(run.boxes().empty()) << run.report();
    if (panel) *panel = run.frame(shown);
  }
  bool Record(int slot, GameSaveRecord* r, SaveFileImage* image = nullptr, uint8_t* entry = nullptr) {
    const std::string bytes = testenv::read_file(box.save_folder() / "gamesave.sav");
    SaveFileImage local;
    SaveFileImage& im = image ? *image : local;
    if (im.Parse(std::vector<uint8_t>(bytes.begin(), bytes.end())) != SaveFileStatus::kOk) return false;
    const int e = im.Find(slot);
    uint8_t own[kSaveEntrySize];
    uint8_t* at = entry ? entry : own;
    return e >= 0 && im.ReadEntry(uint32_t(e), at) && OpenSaveEntry(at, r);
  }
  std::map<std::string, std::string> SaveFiles() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(box.save_folder()))
      if (e.path().filename() != "system.dat" && e.path().extension() != ".bak" &&
          e.path().filename().string().rfind("system", 0) != 0)
        files[e.path().filename().string()] = testenv::read_file(e.path());
    return files;
  }
  Sandbox box;
};

TEST_F(SaveLoadRunTest, ASaveFromTheMessagePageWritesTheSlotItsThumbnailAndTheLatestMark) {
  testenv::Frame panel;
  SaveIntoRow0(&panel);
  // The question on its panel: the demo's question picture 0 at (507, 234), Yes in its hover
  // look under the pointer, No in its normal look.
  EXPECT_TRUE(testenv::demo_query_shown(panel));
  EXPECT_TRUE(testenv::probe(panel, 507 + 200, 234 + 5, kQuestionZero, 0));
  EXPECT_TRUE(testenv::probe(panel, 520, 283, kButtonHover, 0));
  EXPECT_TRUE(testenv::probe(panel, 680, 283, kButtonNormal, 0));
  GameSaveRecord r;
  ASSERT_TRUE(Record(0, &r));
  EXPECT_EQ(2024, r.saveTime.year);
  EXPECT_EQ(5, r.saveTime.month);
  EXPECT_EQ(1, r.saveTime.day);
  EXPECT_EQ(9, r.saveTime.hour);
  EXPECT_EQ(30, r.saveTime.minute);
  const std::string thumb = testenv::read_file(box.save_folder() / "thumb000.thm");
  plat::Image picture;
  ASSERT_TRUE(plat::decode_image(thumb.data(), thumb.size(), &picture));
  EXPECT_EQ(1280, picture.width);
  EXPECT_EQ(720, picture.height);
  const std::string sys = testenv::read_file(box.save_folder() / "system.dat");
  SystemData s;
  PersistentValues v;
  ASSERT_EQ(DecodeSystemData(reinterpret_cast<const uint8_t*>(sys.data()), sys.size(),
                             box.identity().title.c_str(), box.identity().mode.c_str(), &s, &v),
            SystemDataStatus::kLoaded);
  EXPECT_EQ(0, s.lastSavedSlot);
}

TEST_F(SaveLoadRunTest, ALoadFromTheTitleResumesTheSavedScene) {
  SaveIntoRow0();
  GameScript s = GameScript().wait(60);
  s.click(kLoadX, kTitleMenuY).wait(40);
  s.pointer(kSlotRowX, kSlotRow0Y).wait(20);
  s.click(kSlotRowX, kSlotRow0Y).answer_query(true).wait(30);
  const int resumed = s.frame();
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(std::to_string(resumed));
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(testenv::probe(run.frame(resumed), 640, 10, kShopBand, 1));
}

TEST_F(SaveLoadRunTest, TheRightButtonLeavesTheLoadScreenForTheTitle) {
  GameScript s = GameScript().wait(60);
  s.click(kLoadX, kTitleMenuY).wait(40);
  s.button(1, true).wait(3).button(1, false).wait(60);
  const int back = s.frame();
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(std::to_string(back));
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(testenv::probe(run.frame(back), kTitleSkyX, kTitleSkyY, kTitleSky, 1));
  EXPECT_TRUE(run.boxes().empty()) << run.report();  // the close sound is in the demo
}

TEST_F(SaveLoadRunTest, ARecordWhoseSceneCannotBeReadSendsTheGameBackToTheTitle) {
  SaveIntoRow0();
  SaveFileImage image;
  uint8_t entry[kSaveEntrySize];
  GameSaveRecord r;
  ASSERT_TRUE(Record(0, &r, &image, entry));
  r.scene = 9999;
  r.part = 9999;
  SealSaveEntry(r, 0x13572468u, entry);
  ASSERT_TRUE(image.WriteEntry(uint32_t(image.Find(0)), entry));
  testenv::write_file(box.save_folder() / "gamesave.sav",
                      std::string(image.bytes().begin(), image.bytes().end()));
  const auto before = SaveFiles();

  GameScript s = GameScript().wait(60);
  s.click(kLoadX, kTitleMenuY).wait(40);
  s.click(kSlotRowX, kSlotRow0Y).answer_query(true).wait(30);
  const int title = s.frame();
  s.click(kNewGameX, kTitleMenuY).wait(120);  // the title still answers
  const int newGame = s.frame();
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).answers({"ok", "ok", "ok"}).frames(std::to_string(title) + "," +
                                                   std::to_string(newGame));
  ASSERT_EQ(run.run(), 0) << run.report();
  const std::vector<testenv::BoxEntry> boxes = run.boxes();
  ASSERT_GE(boxes.size(), 2u) << run.report();  // the load's own and the screen's
  bool told = false;
  for (const testenv::BoxEntry& b : boxes)
    told = told || box.is_message_text("slLoadSaveDataFailure", b.text);
  EXPECT_TRUE(told) << run.report();
  EXPECT_TRUE(testenv::probe(run.frame(title), kTitleSkyX, kTitleSkyY, kTitleSky, 1));
  EXPECT_TRUE(testenv::probe(run.frame(newGame), 640, 10, kShopBand, 1));
  EXPECT_EQ(before, SaveFiles());
}

TEST_F(SaveLoadRunTest, DeclinedCopyMoveAndDeleteLeaveEverySaveFileAsItWas) {
  SaveIntoRow0();
  const auto before = SaveFiles();
  ASSERT_TRUE(before.count("gamesave.sav"));
  ASSERT_TRUE(before.count("thumb000.thm"));
  constexpr int kCopyX = 927, kMoveX = 987, kDeleteX = 1047, kOperationY = 680;
  constexpr int kRow1Y = kSlotRow0Y + 67, kRow2Y = kSlotRow0Y + 134;
  GameScript s = GameScript().wait(60);
  s.click(kLoadX, kTitleMenuY).wait(40);
  s.click(kCopyX, kOperationY).wait(20);
  s.click(kSlotRowX, kSlotRow0Y).wait(20);
  s.click(kSlotRowX, kRow1Y).answer_query(false);
  s.button(1, true).wait(3).button(1, false).wait(20);  // ends the copy, still on the screen
  s.click(kMoveX, kOperationY).wait(20);
  s.click(kSlotRowX, kSlotRow0Y).wait(20);
  s.click(kSlotRowX, kRow2Y).answer_query(false);
  s.button(1, true).wait(3).button(1, false).wait(20);
  s.click(kDeleteX, kOperationY).wait(20);
  s.click(kSlotRowX, kSlotRow0Y).answer_query_by_key(false);
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s);
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(run.boxes().empty()) << run.report();  // every question asked on its panel
  EXPECT_EQ(before, SaveFiles());
}

TEST_F(SaveLoadRunTest, CopyMoveDeleteAndProtectCarryTheirMarksAndFiles) {
  SaveIntoRow0();
  constexpr int kCopyX = 927, kMoveX = 987, kDeleteX = 1047, kOperationY = 680;
  constexpr int kProtectX = 910, kProtect0Y = 114, kProtect1Y = 114 + 67;
  constexpr int kRow1Y = kSlotRow0Y + 67, kRow2Y = kSlotRow0Y + 134;
  auto play = [&](GameScript s) {
    s.close().answer_query(true);
    GameRun run(box);
    run.script(s);
    ASSERT_EQ(run.run(), 0) << run.report();
    ASSERT_TRUE(run.boxes().empty()) << run.report();
  };
  auto latest = [&] {
    const std::string sys = testenv::read_file(box.save_folder() / "system.dat");
    SystemData sd;
    PersistentValues v;
    EXPECT_EQ(DecodeSystemData(reinterpret_cast<const uint8_t*>(sys.data()), sys.size(),
                               box.identity().title.c_str(), box.identity().mode.c_str(), &sd, &v),
              SystemDataStatus::kLoaded);
    return sd.lastSavedSlot;
  };
  GameSaveRecord r;

  // A protected slot's copy is protected, and the latest mark goes with the copy.
  GameScript a = GameScript().wait(60);
  a.click(kLoadX, kTitleMenuY).wait(40);
  a.click(kProtectX, kProtect0Y).wait(20);
  a.click(kCopyX, kOperationY).wait(20);
  a.click(kSlotRowX, kSlotRow0Y).wait(20);
  a.click(kSlotRowX, kRow1Y).answer_query(true);
  play(a);
  ASSERT_TRUE(Record(1, &r));
  EXPECT_EQ(1, r.protect);
  ASSERT_TRUE(Record(0, &r));
  EXPECT_EQ(1, r.protect);
  EXPECT_EQ(1, latest());
  EXPECT_TRUE(SaveFiles().count("thumb001.thm"));

  // A move carries the mark and the thumbnail.
  GameScript b = GameScript().wait(60);
  b.click(kLoadX, kTitleMenuY).wait(40);
  b.click(kProtectX, kProtect1Y).wait(20);  // unprotected first: only then can it move
  b.click(kMoveX, kOperationY).wait(20);
  b.click(kSlotRowX, kRow1Y).wait(20);
  b.click(kSlotRowX, kRow2Y).answer_query_by_key(true);
  play(b);
  EXPECT_FALSE(Record(1, &r));
  ASSERT_TRUE(Record(2, &r));
  EXPECT_EQ(2, latest());
  EXPECT_FALSE(SaveFiles().count("thumb001.thm"));
  EXPECT_TRUE(SaveFiles().count("thumb002.thm"));

  // Deleting the latest slot clears the mark; the protected slot 0 stays.
  GameScript c = GameScript().wait(60);
  c.click(kLoadX, kTitleMenuY).wait(40);
  c.click(kDeleteX, kOperationY).wait(20);
  c.click(kSlotRowX, kSlotRow0Y).wait(20);  // protected: no question
  c.click(kSlotRowX, kRow2Y).answer_query(true);
  play(c);
  EXPECT_FALSE(Record(2, &r));
  EXPECT_TRUE(Record(0, &r));
  EXPECT_EQ(-1, latest());
  EXPECT_FALSE(SaveFiles().count("thumb002.thm"));
  EXPECT_TRUE(SaveFiles().count("thumb000.thm"));
}

TEST_F(SaveLoadRunTest, ADeclinedOverwriteAndAClickOnAProtectedRowChangeNoFile) {
  SaveIntoRow0();
  constexpr int kCopyX = 927, kOperationY = 680, kProtectX = 910, kProtect1Y = 114 + 67;
  constexpr int kRow1Y = kSlotRow0Y + 67;
  // Slot 1 becomes a protected copy of slot 0.
  GameScript a = GameScript().wait(60);
  a.click(kLoadX, kTitleMenuY).wait(40);
  a.click(kCopyX, kOperationY).wait(20);
  a.click(kSlotRowX, kSlotRow0Y).wait(20);
  a.click(kSlotRowX, kRow1Y).answer_query(true);
  a.click(kProtectX, kProtect1Y).wait(20);
  a.close().answer_query(true);
  {
    GameRun run(box);
    run.script(a);
    ASSERT_EQ(run.run(), 0) << run.report();
  }
  const auto before = SaveFiles();
  GameScript s = GameScript().wait(60);
  s.click(kNewGameX, kTitleMenuY).wait(240);
  s.pointer(kWindowSaveX, kWindowButtonY).wait(20);
  s.click(kWindowSaveX, kWindowButtonY).wait(40);
  s.click(kSlotRowX, kSlotRow0Y).answer_query(false);  // the overwrite question, declined
  s.click(kSlotRowX, kRow1Y).wait(40);                // protected: nothing
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s);
  ASSERT_EQ(run.run(), 0) << run.report();
  ASSERT_TRUE(run.boxes().empty()) << run.report();
  EXPECT_EQ(before, SaveFiles());
}

TEST_F(SaveLoadRunTest, TheDoNotAskBoxTickedBeforeYesLetsLaterSavesGoWithoutTheQuestion) {
  // The question's do-not-ask box and its tick, green in the ticked looks only.
  constexpr int kNoAskX = 640, kNoAskY = 333, kTickX = 570, kTickY = 333;
  constexpr uint32_t kTick = 0xFF288C3Cu;
  constexpr int kRow1Y = kSlotRow0Y + 67, kRow2Y = kSlotRow0Y + 134;
  auto toSaveScreen = [](GameScript& s) {
    s.click(kNewGameX, kTitleMenuY).wait(240);
    s.pointer(kWindowSaveX, kWindowButtonY).wait(20);
    s.click(kWindowSaveX, kWindowButtonY).wait(40);
  };
  auto readSystem = [&] {
    const std::string sys = testenv::read_file(box.save_folder() / "system.dat");
    SystemData sd;
    PersistentValues v;
    EXPECT_EQ(DecodeSystemData(reinterpret_cast<const uint8_t*>(sys.data()), sys.size(),
                               box.identity().title.c_str(), box.identity().mode.c_str(), &sd, &v),
              SystemDataStatus::kLoaded);
    return sd;
  };

  GameScript s = GameScript().wait(60);
  toSaveScreen(s);
  s.click(kSlotRowX, kSlotRow0Y).wait(GameScript::kQueryFrames);
  const int clear = s.frame();
  s.click(kNoAskX, kNoAskY).wait(10);
  const int ticked = s.frame();
  s.click(GameScript::kQueryYesX, GameScript::kQueryButtonY).wait(GameScript::kQueryFrames);
  s.click(kSlotRowX, kRow1Y).wait(GameScript::kQueryFrames);
  const int unasked = s.frame();
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(std::to_string(clear) + "," + std::to_string(ticked) + "," +
                       std::to_string(unasked));
  ASSERT_EQ(run.run(), 0) << run.report();
  ASSERT_TRUE(run.boxes().empty()) << run.report();
  EXPECT_TRUE(testenv::demo_query_shown(run.frame(clear)));
  EXPECT_FALSE(testenv::probe(run.frame(clear), kTickX, kTickY, kTick, 0));
  EXPECT_TRUE(testenv::demo_query_shown(run.frame(ticked)));
  EXPECT_TRUE(testenv::probe(run.frame(ticked), kTickX, kTickY, kTick, 0));
  EXPECT_FALSE(testenv::demo_query_shown(run.frame(unasked)));
  GameSaveRecord r;
  EXPECT_TRUE(Record(0, &r));
  EXPECT_TRUE(Record(1, &r));
  SystemData sd = readSystem();
  EXPECT_EQ(1, sd.noQuery[kQuestionSaveEmpty]);
  for (int q = 0; q < 16; ++q) {
    if (q == kQuestionSaveEmpty) continue;
    EXPECT_EQ(0, sd.noQuery[q]) << "question " << q;
  }

  // The switch came back with system.dat: the next run's save asks nothing either.
  GameScript t = GameScript().wait(60);
  toSaveScreen(t);
  t.click(kSlotRowX, kRow2Y).wait(GameScript::kQueryFrames);
  const int next = t.frame();
  t.close().answer_query(true);
  GameRun second(box);
  second.script(t).frames(std::to_string(next));
  ASSERT_EQ(second.run(), 0) << second.report();
  ASSERT_TRUE(second.boxes().empty()) << second.report();
  EXPECT_FALSE(testenv::demo_query_shown(second.frame(next)));
  EXPECT_TRUE(Record(2, &r));
  EXPECT_EQ(1, readSystem().noQuery[kQuestionSaveEmpty]);
}

}  // namespace
