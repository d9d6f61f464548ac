// Whole-program runs are frame for frame the same from run to run: the same input over the same
// install gives the same pictures at the same frames, also where threads of the game's own (a
// movie's decoder, a streamed sound's refill, the draw thread's shaking characters) do work the
// frames show.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/game_run.h"

namespace {

namespace fs = std::filesystem;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

constexpr int kNewGameX = 100, kCellY = 630;

// A page with a voice, the stage movie that may not be skipped, a page, the movie background
// under the scene before the next picture, and a page read while the movie background's sound
// plays on. Movie row 0 is the demo's stage movie; image row 40 its movie background.
constexpr char kScenario[] =
    "languages EN ja ja_alt\n"
    "narrator 0\n"
    "act A fallback\n"
    "part 0 0 plain \"Movies\" -> end\n"
    "  ShowImage 1\n"
    "  ShowImage 10 pos 1\n"
    "  ShowMessage \",Before the movie.\"\n"
    "  PlayMovie 0 unskippable\n"
    "  ShowMessage \",After the movie.\"\n"
    "  PlayBridgeMovie 40 2\n"
    "  ShowMessage \",Up the hill.\"\n"
    "  ShowMessage \",And on.\"\n";

// Two characters, one shaking over two pages while the other stands still: the shake's jitter
// comes from the generator the game thread draws from too. Image 10 is a demo character.
constexpr char kShakeScenario[] =
    "languages EN ja ja_alt\n"
    "narrator 0\n"
    "act A fallback\n"
    "part 0 0 plain \"Shaking\" -> end\n"
    "  ShowImage 1\n"
    "  ShowImage 10 pos 0\n"
    "  ShowImage 11 pos 2\n"
    "  Extended VibrateOn 0\n"
    "  ShowMessage \",It shakes.\"\n"
    "  ShowMessage \",It shakes on.\"\n"
    "  Extended VibrateOff 0\n"
    "  ShowMessage \",It stands still.\"\n";

// The demo install with a scenario of the test's in place of its own.
class RepeatSandbox : public Sandbox {
 public:
  explicit RepeatSandbox(const char* scenario) : Sandbox(Sandbox::Install::demo) {
    set_member("data.fpk", "logo.conf", "// no logos: straight to the title\n");
    const fs::path source = root() / "repeat.scn";
    const fs::path out = root() / "repeat_scenario";
    testenv::write_file(source, scenario);
    // The tool's warnings (texts only in the first language) are left out of the log.
    EXPECT_EQ(testenv::run("'" + testenv::tool_path("scenario").string() + "' build -d '" +
                           out.string() + "' '" + source.string() + "' 2>/dev/null"),
              0);
    for (const auto& e : fs::directory_iterator(out))
      set_member("data.fpk", e.path().filename().string(), testenv::read_file(e.path()));
  }
};

std::string frame_file(const GameRun& run, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame%06d.png", number);
  return testenv::read_file(run.folder() / "frames" / name);
}

// Two runs side by side (each over an install of its own, so neither sees what the other saved)
// with the same input: the same frames are written, and each is the same picture.
void ExpectTheSameFramesTwice(const char* scenario, const GameScript& s, int from, int to,
                              int every) {
  std::string frames;
  for (int f = from; f <= to; f += every)
    frames += (frames.empty() ? "" : ",") + std::to_string(f);
  RepeatSandbox first_box(scenario), second_box(scenario);
  GameRun first(first_box), second(second_box);
  // Two runs share the machine (and under the sanitizers each frame costs much more).
  for (GameRun* run : {&first, &second})
    run->script(s).frames(frames).watchdog(std::chrono::seconds(120));
  first.start();
  second.start();
  ASSERT_EQ(first.wait(), 0) << first.report();
  ASSERT_EQ(second.wait(), 0) << second.report();

  const std::vector<int> written = first.frame_numbers();
  ASSERT_EQ(written, second.frame_numbers());
  int compared = 0;
  std::vector<int> differing;
  for (int f : written) {
    ++compared;
    if (frame_file(first, f) != frame_file(second, f)) differing.push_back(f);
  }
  EXPECT_GT(compared, (to - from) / (2 * every));
  std::string list;
  for (int f : differing) list += " " + std::to_string(f);
  EXPECT_TRUE(differing.empty()) << differing.size() << " of " << compared
                                 << " frames differ:" << list;
}

TEST(RepeatableRunTest, TheSameInputGivesTheSameFramesThroughMovies) {
  GameScript s;
  s.wait(60).click(kNewGameX, kCellY).wait(90);
  const int from = s.frame();
  s.click(640, 400).wait(20);  // the page before the movie: the movie starts
  s.click(640, 400).wait(40);  // a movie that may not be skipped plays on
  s.wait(150);
  s.click(640, 400).wait(10);  // the page after the movie: the movie background
  s.wait(100);
  s.click(640, 400).wait(20);  // clicked while the next picture comes
  s.click(640, 400).wait(30);
  const int to = s.frame();
  s.close().answer_query(true);
  ExpectTheSameFramesTwice(kScenario, s, from, to, 3);
}

TEST(RepeatableRunTest, TheSameInputGivesTheSameFramesWhileACharacterShakes) {
  GameScript s;
  s.wait(60).click(kNewGameX, kCellY).wait(90);
  const int from = s.frame();
  s.wait(60).click(640, 400).wait(60);  // both shaking pages
  s.click(640, 400).wait(30);           // standing still again
  const int to = s.frame();
  s.close().answer_query(true);
  ExpectTheSameFramesTwice(kShakeScenario, s, from, to, 1);
}

}  // namespace
