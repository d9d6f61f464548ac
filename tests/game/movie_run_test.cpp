// Whole-program runs of the demo's movies and standing-character extras, with a scenario of its
// own over the demo install: a character with the aura and the ribbon decoration, the stage
// movie that may not be skipped, and the bridge movie under the scene before the next picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/demo_layout.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/demo_pictures.h"
#include "tests/support/game_run.h"

namespace {

using namespace testenv::demo_layout;
namespace fs = std::filesystem;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// Movie row 0 is the demo's stage movie; image row 40 its movie background.
constexpr char kScenario[] =
    "languages EN ja ja_alt\n"
    "narrator 0\n"
    "act A fallback\n"
    "part 0 0 plain \"Movies\" -> end\n"
    "  ShowImage 1\n"
    "  ShowImage 10 pos 1\n"
    "  Extended 46 1\n"
    "  Extended 200 1 1\n"
    "  ShowMessage \",A ribbon and an aura.\"\n"
    "  PlayMovie 0 unskippable\n"
    "  ShowMessage \",After the movie.\"\n"
    "  PlayBridgeMovie 40 2\n"
    "  ShowMessage \",Up the hill.\"\n";

class MovieRunTest : public ::testing::Test {
 protected:
  MovieRunTest() : box(Sandbox::Install::demo) {
    box.skip_logos();
    // Every question comes as its yes/no box, whatever pictures the demo has for the panel.
    box.use_query_boxes();
    EXPECT_TRUE(box.install_scenario(kScenario));
  }
  Sandbox box;
};

// Colours of the run's pictures: the ribbon's knot and the hill's top. The stage movie shows
// scaled to the screen, the movie background at its own size under the scene.
constexpr uint32_t kKnot = 0xFFAA1428u;
constexpr uint32_t kHillTop = 0xFF285A32u;
constexpr int kKnotX = 690, kKnotY = 160;

TEST_F(MovieRunTest, TheDemosMoviesPlayInTheWholeProgram) {
  GameScript s;
  s.wait(60).click(kNewGameX, kTitleMenuY).wait(120);
  const int dressed = s.frame() - 4;
  s.click(640, 400).wait(60);
  const int movie = s.frame();
  s.click(640, 400).wait(60);  // a movie that may not be skipped plays on
  const int held = s.frame();
  s.wait(140);
  const int after = s.frame();
  s.click(640, 400).wait(30);
  const int bridge = s.frame();
  s.wait(150);
  const int hill = s.frame();
  s.close();
  GameRun run(box);
  run.script(s).answers({"ok"}).frames(std::to_string(dressed) + "," + std::to_string(movie) +
                                       "," + std::to_string(held) + "," +
                                       std::to_string(after) + "," + std::to_string(bridge) +
                                       "," + std::to_string(hill));
  ASSERT_EQ(run.run(), 0) << run.report();
  // No box but the quit question: the movies opened.
  EXPECT_EQ(run.boxes().size(), 1u) << testenv::describe(run.boxes());

  // The decoration from "def.json" sits in the character's hair, over the aura.
  EXPECT_TRUE(testenv::probe(run.frame(dressed), kKnotX, kKnotY, kKnot, 8));
  for (int f : {movie, held}) {
    SCOPED_TRACE(f);
    const Frame frame = run.frame(f);
    EXPECT_TRUE(testenv::demo_film_shown(frame, 2));
  }
  // Three seconds on, the movie has ended and the scene is back.
  const Frame back = run.frame(after);
  EXPECT_TRUE(testenv::probe(back, kKnotX, kKnotY, kKnot, 8));
  EXPECT_FALSE(testenv::demo_film_shown(back, 2));
  // The movie background plays under the scene, then the next picture takes its place.
  EXPECT_TRUE(testenv::demo_film_shown(run.frame(bridge), 1));
  const Frame next = run.frame(hill);
  EXPECT_TRUE(testenv::probe(next, 40, 10, kHillTop, 8));
  EXPECT_TRUE(testenv::probe(next, kKnotX, kKnotY, kKnot, 8));
}

TEST_F(MovieRunTest, TheQuitQuestionHoldsTheMovieUntilItIsAnswered) {
  GameScript s;
  s.wait(60).click(kNewGameX, kTitleMenuY).wait(120);
  s.click(640, 400).wait(60);
  // Asked a second into the movie and answered "Cancel": the movie stage comes back and plays
  // on to its end. (A headless box takes no time, so the hold itself is shown in-process.)
  s.close().wait(60);
  const int resumed = s.frame();
  s.wait(200);
  const int after = s.frame();
  s.close();
  GameRun run(box);
  run.script(s).answers({"cancel", "ok"}).frames(std::to_string(resumed) + "," +
                                                  std::to_string(after));
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_EQ(run.boxes().size(), 2u) << testenv::describe(run.boxes());
  EXPECT_TRUE(testenv::demo_film_shown(run.frame(resumed), 2));
  EXPECT_TRUE(testenv::probe(run.frame(after), kKnotX, kKnotY, kKnot, 8));
}

}  // namespace
