// The launcher the desktop's menu entry runs (scripts/run.sh --launch, with no terminal to read)
// over a copy of its folder: when the recorded install folder has gone, or none is recorded, the
// player still gets the game's own box saying so, and the launcher ends with a failure status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/game_run.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;
using testenv::GameRun;
using testenv::Sandbox;

constexpr int kFailedStart = 255;

// The checkout as the launcher sees it: its script and the run build's game, tool and demo.
fs::path FakeCheckout(const Sandbox& box, bool with_demo) {
  const fs::path root = box.root() / "checkout";
  fs::create_directories(root / "scripts");
  fs::copy_file(fs::path(QUILLON_SOURCE_DIR) / "scripts" / "run.sh", root / "scripts" / "run.sh");
  const fs::path build = root / "build" / "run";
  fs::create_directories(build / "tools" / "profile");
  fs::create_directories(build / "game");
  fs::create_directories(build / "demo");
  fs::create_symlink(testenv::tool_path("profile"), build / "tools" / "profile" / "profile");
  fs::create_symlink(testenv::game_path(), build / "game" / "quillon");
  if (with_demo) fs::create_directory_symlink(box.install(), build / "demo" / "install");
  const fs::path launch = box.root() / "launch";
  testenv::write_file(launch, "#!/bin/bash\nexec '" + (root / "scripts" / "run.sh").string() +
                                  "' --launch\n");
  fs::permissions(launch, fs::perms::owner_exec, fs::perm_options::add);
  return launch;
}

TEST(LauncherRun, AGoneOrMissingInstallShowsTheGamesOwnBoxAndFails) {
  const struct {
    const char* what;
    bool record, with_demo;
    const char* box_text;
  } kCases[] = {
      {"the recorded folder has gone", true, true, "is not installed"},
      {"nothing recorded", false, true, "is not installed"},
      {"nothing recorded, no install at all", false, false, "Failed to load DDF file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Sandbox box{Sandbox::Install::demo};
    box.forget_install();
    if (c.record) box.record_install(box.root() / "moved away");
    GameRun run(box);
    run.program(FakeCheckout(box, c.with_demo));
    EXPECT_EQ(run.run(), kFailedStart) << run.report();
    const std::vector<testenv::BoxEntry> boxes = run.boxes();
    ASSERT_FALSE(boxes.empty()) << run.report();
    EXPECT_NE(boxes[0].text.find(c.box_text), std::string::npos) << run.report();
  }
}

}  // namespace
