// The runner with a stand-in program: the environment and start folder it gives, the box log,
// frames and status it reads back, and the watchdog that ends a hung run.
#include "tests/support/game_run.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <fstream>
#include <string>

#include "platform/dialog/dialog.h"

namespace {

using testenv::GameRun;
using testenv::Sandbox;

// A shell script as the program; it is written into the sandbox and made executable.
std::filesystem::path Program(Sandbox& box, const std::string& body) {
  // The name is fixed, so a second call on the same sandbox replaces the first script.
  const std::filesystem::path p = box.root() / "stand-in.sh";
  testenv::write_file(p, "#!/bin/sh\n" + body);
  std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  return p;
}

TEST(GameRunTest, TheProgramGetsTheSandboxAndTheRunReadsWhatItLeft) {
  Sandbox box(Sandbox::Install::empty);
  testenv::write_file(box.root() / "frame.png", testenv::FixturePicture(4, 3, 0xFF0000FF).png());
  GameRun run(box);
  // The escapes pass through C++ and then the shell's printf: \\t reaches the log as a tab between
  // fields, while \\\\n arrives as a backslash and an n, which boxes() must turn back into a line
  // break. The fields are caption, text, type, answer and thread. Frame 40 is copied before frame
  // 12 so that the order of the result is tested too.
  run.program(Program(box,
                      "printf 'Cap\\tline\\\\none\\t0x10\\t1\\tmain\\n' >> \"$QUILLON_MESSAGEBOX_LOG\"\n"
                      "printf 'Q\\tsure?\\t0x1\\t2\\tother\\n' >> \"$QUILLON_MESSAGEBOX_LOG\"\n"
                      "cp ../frame.png \"$QUILLON_FRAME_DIR/frame-00040.png\"\n"
                      "cp ../frame.png \"$QUILLON_FRAME_DIR/frame-00012.png\"\n"
                      "env > env.txt; pwd > pwd.txt; cat \"$QUILLON_INPUT_SCRIPT\" > script.txt\n"
                      "cat \"$QUILLON_MESSAGEBOX_ANSWERS\" > answers.txt\n"
                      "exit 255\n"))
      .script(testenv::GameScript().wait(2).close())
      .answers({"cancel"})
      .frames("12,40")
      .start_time("2024-05-01 09:30:00");
  // The top exit status has to come back as 255, distinct from the -1 of a run that was ended.
  EXPECT_EQ(run.run(), 255);

  const std::vector<testenv::BoxEntry> boxes = run.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Cap");
  EXPECT_EQ(boxes[0].text, "line\none");
  // The logged 0x10 is the icon flag over an OK box; the second entry's 0x1 is what adds Cancel.
  EXPECT_EQ(boxes[0].type, plat::MB_OK | plat::MB_ICONHAND);
  EXPECT_EQ(boxes[0].buttons(), "OK");
  EXPECT_EQ(boxes[1].buttons(), "OK Cancel");
  EXPECT_EQ(boxes[1].answer, plat::IDCANCEL);
  EXPECT_EQ(boxes[1].thread, "other");

  // Numbers come back ascending, without the file names' leading zeros.
  EXPECT_EQ(run.frame_numbers(), (std::vector<int>{12, 40}));
  EXPECT_TRUE(testenv::probe(run.frame(40), 3, 2, 0xFF0000FF));

  EXPECT_EQ(testenv::read_file(box.install() / "pwd.txt"), box.install().string() + "\n");
  // Two frames of 16 ms each put the close at 32.
  EXPECT_EQ(testenv::read_file(box.install() / "script.txt"), "at 32 close\n");
  EXPECT_EQ(testenv::read_file(box.install() / "answers.txt"), "cancel\n");
  const std::string env = testenv::read_file(box.install() / "env.txt");
  // Adding the newline to the search makes a longer value fail: TZ=UTC must end there.
  for (const std::string& line :
       {"HOME=" + box.home().string(), "XDG_RUNTIME_DIR=" + box.runtime_dir().string(),
        "QUILLON_PROFILE_DIR=" + box.profile_dir().string(), std::string("QUILLON_BACKEND=headless"),
        std::string("QUILLON_FRAMES=12,40"), std::string("QUILLON_START_TIME=2024-05-01 09:30:00"),
        std::string("TZ=UTC")})
    EXPECT_NE(env.find(line + "\n"), std::string::npos) << line;
  // As a substring search this also rules out names that end in DISPLAY, such as WAYLAND_DISPLAY.
  EXPECT_EQ(env.find("DISPLAY="), std::string::npos);
}

TEST(GameRunTest, TheWatchdogEndsAHungRunAndReportsItsBoxes) {
  Sandbox box(Sandbox::Install::empty);
  GameRun run(box);
  // The box is logged before the hang, so there is something to report. exec turns the shell into
  // sleep itself, leaving no child behind when the process is killed.
  run.program(Program(box,
                      "printf 'Hung\\there\\t0\\t1\\tmain\\n' >> \"$QUILLON_MESSAGEBOX_LOG\"\n"
                      "exec sleep 300\n"))
      .watchdog(std::chrono::seconds(1));
  // The limit said is the one given, stretched under the sanitizers.
  const std::string said = "did not end within " + std::to_string(QUILLON_TEST_SLOWDOWN) + " s";
  // run() reports the timeout as a test failure of its own. The macro captures that failure and
  // passes if it is the single one and contains this text.
  EXPECT_NONFATAL_FAILURE(run.run(), said);
  EXPECT_EQ(run.status(), -1);
  // Type 0 reads as a plain OK box and the logged answer 1 follows the arrow.
  EXPECT_NE(run.report().find("Hung | here | OK -> 1 (main)"), std::string::npos) << run.report();
}

TEST(GameRunTest, RunsOverOneSandboxKeepTheirOwnFolders) {
  Sandbox box(Sandbox::Install::empty);
  GameRun first(box), second(box);
  // Both runs exist at once here, so separate folders keep one run's logs and frames out of the
  // other's results.
  EXPECT_NE(first.folder(), second.folder());
  first.program(Program(box, "exit 3\n"));
  EXPECT_EQ(first.run(), 3);
  // The script wrote no box log and no frames; that reads as empty lists, not as an error.
  EXPECT_TRUE(first.boxes().empty());
  EXPECT_TRUE(first.frame_numbers().empty());
}

}  // namespace
