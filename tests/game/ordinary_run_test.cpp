// Whole-program runs that start and quit as a player would: the window's close button, the
// quit question answered, a clean exit; and the same script twice giving the same save folder.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/dialog/dialog.h"
#include "tests/support/game_run.h"

namespace {

using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

TEST(OrdinaryRunTest, CloseAsksToQuitAndOkEndsCleanlyWritingTheSystemDataOnce) {
  Sandbox box;
  box.write_file("Quillon.ini", "[general]\nmovelimit=false\n");  // no "window" key yet
  GameRun run(box);
  run.script(GameScript().wait(30).close()).answers({"ok"});
  ASSERT_EQ(run.run(), 0) << run.report();

  // The stages without their screens yet show nothing: the question is the only box.
  const std::vector<testenv::BoxEntry> boxes = run.boxes();
  ASSERT_EQ(boxes.size(), 1u) << run.report();
  EXPECT_EQ(boxes[0].caption, box.message("qryYesNoCaption"));
  EXPECT_EQ(boxes[0].text, box.message("qryYesNo"));
  EXPECT_EQ(boxes[0].buttons(), "OK Cancel");
  EXPECT_EQ(boxes[0].answer, plat::IDOK);
  EXPECT_EQ(boxes[0].thread, "main");

  // Start-up writes the system data once and the exit once more: the exit's write keeps the
  // first as backup 0, and no other write made a second backup.
  const std::map<std::string, std::string> saved = box.save_files();
  EXPECT_EQ(saved.count("system.dat"), 1u);
  EXPECT_EQ(saved.count("system.da0"), 1u);
  EXPECT_EQ(saved.count("system.da1"), 0u);
  const std::string ini = testenv::read_file(box.install() / "Quillon.ini");
  EXPECT_NE(ini.find("window=true"), std::string::npos) << ini;
}

TEST(OrdinaryRunTest, CancelKeepsTheGameGoingUntilTheNextCloseIsAnsweredOk) {
  Sandbox box;
  GameRun run(box);
  run.script(GameScript().wait(10).close().wait(10).close()).answers({"cancel", "ok"});
  ASSERT_EQ(run.run(), 0) << run.report();
  const std::vector<testenv::BoxEntry> boxes = run.boxes();
  ASSERT_EQ(boxes.size(), 2u) << run.report();
  EXPECT_EQ(boxes[0].answer, plat::IDCANCEL);
  EXPECT_EQ(boxes[1].text, box.message("qryYesNo"));
  EXPECT_EQ(boxes[1].answer, plat::IDOK);
}

TEST(OrdinaryRunTest, TwoRunsOfOneScriptOverFreshSandboxesLeaveIdenticalSaveFolders) {
  const GameScript script = GameScript().wait(20).key("ok").wait(20).close();
  std::map<std::string, std::string> saved[2];
  for (auto& s : saved) {
    Sandbox box;
    GameRun run(box);
    run.script(script).answers({"ok"}).start_time("2024-05-01 09:30:00");
    ASSERT_EQ(run.run(), 0) << run.report();
    s = box.save_files();
  }
  ASSERT_FALSE(saved[0].empty());
  EXPECT_EQ(saved[0].size(), saved[1].size());
  for (const auto& [name, bytes] : saved[0]) {
    auto it = saved[1].find(name);
    ASSERT_NE(it, saved[1].end()) << name;
    EXPECT_TRUE(it->second == bytes) << name << " differs";
  }
}

}  // namespace
