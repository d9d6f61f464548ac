// Whole-program runs of a start-up that cannot go on: one broken input each, the boxes the
// player sees in their order, and the exit status of a failed start.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/instance/instance.h"
#include "tests/support/game_run.h"

namespace {

using testenv::GameRun;
using testenv::Sandbox;

constexpr int kFailedStart = 255;  // the program's -1

struct Shown {
  std::string caption, text;
};

std::vector<Shown> Boxes(const GameRun& run) {
  std::vector<Shown> out;
  for (const testenv::BoxEntry& b : run.boxes()) out.push_back({b.caption, b.text});
  return out;
}

bool operator==(const Shown& a, const Shown& b) { return a.caption == b.caption && a.text == b.text; }
std::ostream& operator<<(std::ostream& o, const Shown& s) {
  return o << "{" << s.caption << " | " << s.text << "}";
}

TEST(StartFailuresTest, EachBrokenInputShowsItsBoxesInOrderAndEndsTheStart) {
  // Before the language is chosen the boxes show bare keys, the caption too.
  const Shown kBareError{"errSystemError", ""};
  const struct {
    const char* what;
    std::function<void(Sandbox&)> breakIt;
    std::vector<Shown> boxes;  // text "" + key: the sandbox's message for the key
    std::vector<std::string> keys;
  } kCases[] = {
      {"no data.fpk", [](Sandbox& b) { b.remove_file("data.fpk"); },
       {{"errSystemError", "Failed to load DDF file"}}, {}},
      {"wrong TITLE",
       [](Sandbox& b) {
         testenv::InstallIdentity id = b.identity();
         id.title = "SOMEOTHERGAME";
         b.set_member("data.fpk", "id.ddf", testenv::ddf_text(id));
       },
       {{"errSystemError", "ddfInvalidTitle"}, {"errSystemError", "Failed to load DDF file"}},
       {}},
      {"no install record", [](Sandbox& b) { b.forget_install(); },
       {{"errSystemError", "sysNotInstalled"}, {"errSystemError", "Failed to init app"}}, {}},
      {"no language", [](Sandbox& b) { b.remove_file("languages/en.lang"); },
       {{"errSystemError", "sysNoAvailableLanguage"}}, {}},
      {"a missing table", [](Sandbox& b) { b.remove_member("data.fpk", "se.tbl"); }, {},
       {"sysLoadTablesFailure"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    c.breakIt(box);
    std::vector<Shown> expected = c.boxes;
    for (const std::string& key : c.keys)
      expected.push_back({box.message("errSystemError"), box.message(key)});
    GameRun run(box);
    EXPECT_EQ(run.run(), kFailedStart) << run.report();
    EXPECT_EQ(Boxes(run), expected) << run.report();
    for (const testenv::BoxEntry& b : run.boxes()) EXPECT_EQ(b.thread, "main");
  }
}

TEST(StartFailuresTest, ARecordedInstallFolderThatHasGoneIsNotInstalledInWords) {
  // The demo's start-up folder has a default message table: its words stand for the keys.
  Sandbox box{Sandbox::Install::demo};
  box.record_install(box.root() / "moved away");
  GameRun run(box);
  EXPECT_EQ(run.run(), kFailedStart) << run.report();
  const std::vector<testenv::BoxEntry> boxes = run.boxes();
  ASSERT_FALSE(boxes.empty()) << run.report();
  EXPECT_EQ(boxes[0].caption, box.message("errSystemError"));
  EXPECT_NE(boxes[0].text.find("is not installed"), std::string::npos) << run.report();
  EXPECT_NE(run.output().find("moved away"), std::string::npos) << "stderr names the folder";
}

TEST(StartFailuresTest, ASecondInstanceIsRefusedWithTheLockBoxNamingTheGame) {
  Sandbox box;
  // The first instance holds the lock of the game's name in the sandbox's runtime folder.
  testenv::ScopedEnv runtime("XDG_RUNTIME_DIR", box.runtime_dir().c_str());
  plat::InstanceLock first;
  ASSERT_EQ(first.acquire("DUVARURIDAZO"), plat::InstanceLockResult::acquired);
  GameRun run(box);
  EXPECT_EQ(run.run(), kFailedStart) << run.report();
  const std::vector<testenv::BoxEntry> boxes = run.boxes();
  ASSERT_EQ(boxes.size(), 1u) << run.report();
  EXPECT_NE(boxes[0].text.find("DUVARURIDAZO"), std::string::npos) << run.report();
  // Nothing of the game's own start ran: no save folder was made.
  EXPECT_FALSE(std::filesystem::exists(box.save_folder()));
}

}  // namespace
