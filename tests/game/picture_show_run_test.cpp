// Whole-program runs of the demo's picture show, reached from the title's new game through the
// route before it: the movie that plays to its end whatever the player does and the one a right
// click stops, the movie background under the scene before the next picture, the window's
// styles, its hiding, the count beside the face, the extra button, and novel pages with and
// without a continued line.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/demo_layout.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/demo_pictures.h"
#include "tests/support/game_run.h"
#include "tests/support/route_reader.h"

namespace {

using namespace testenv::demo_layout;
namespace fs = std::filesystem;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// The hill's top. The stage movies show scaled to the screen, the movie background at its own
// size under the scene.
constexpr uint32_t kHillTop = 0xFF285A32u;
// The stage movie's length (3 s), the pause after the first reel (8 s), the movie background's
// (2 s) with the page after it, in frames.
constexpr int kMovieFrames = 188, kPauseFrames = 500, kBridgeFrames = 250;
// How far the reader may go, how often its run writes a frame (so the show began at most that
// many frames before the frame it was seen in), and the frames looked at.
constexpr int kReadLimit = 6000, kSeenEvery = 15, kStep = 5;
// The script's frames run ahead of the game's after a dialog, which takes clock time but no
// frame (the name entry's, until the reader's key closes it): input lands up to this many frames
// before the frame it is written at.
constexpr int kLead = 30;
// Past the first reel and the pause after it.
constexpr int kPauseEnd = kLead + kMovieFrames + kPauseFrames + 60;

bool MovieShown(const Frame& f) {
  return testenv::demo_film_shown(f, 2);
}

class PictureShowRunTest : public ::testing::Test {
 protected:
  PictureShowRunTest() : box(Sandbox::Install::demo) {
    box.skip_logos();
  }
  // The title's new game.
  static GameScript NewGame() {
    GameScript s;
    s.wait(60).click(kNewGameX, kTitleMenuY).wait(60);
    return s;
  }
  Sandbox box;
};

// From the title's new game through the route: the reader gets to the show, the first reel
// plays to its end under the reader's keys, a right click stops the second, and the movie
// background plays under the scene before the hill's picture takes its place.
TEST_F(PictureShowRunTest, TheShowsMoviesPlayAfterTheRouteBeforeThem) {
  const GameScript prefix = NewGame();
  const int at = testenv::frame_reached(box, prefix, kReadLimit, MovieShown, kSeenEvery);
  ASSERT_GE(at, 0);

  // The same input gives the same run, so the reader goes on until the show has begun; the
  // unskippable reel takes its keys.
  GameScript s = prefix;
  s.skim_on(at + kLead - prefix.frame());
  s.at_frame(at + kPauseEnd);
  const int second = s.frame();
  s.click(640, 400).wait(40);  // the page after the first reel: the second starts
  s.button(1, true).wait(2).button(1, false);
  const int stopped = s.frame();
  s.wait(60).click(640, 400);  // the page after the second reel: the bridge
  const int bridge = s.frame();
  s.wait(kBridgeFrames);
  const int hill = s.frame();
  s.wait(30).close().answer_query(true);

  std::string frames;
  for (int f = at - kSeenEvery; f <= s.frame(); f += kStep)
    frames += (frames.empty() ? "" : ",") + std::to_string(f);
  GameRun run(box);
  run.script(s).frames(frames).watchdog(std::chrono::seconds(240));
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(run.boxes().empty()) << testenv::describe(run.boxes());

  // Frames are not written while drawing is held (a movie's start, a picture change): the
  // latest written frame at or before a frame stands for it.
  const std::vector<int> written = run.frame_numbers();
  auto shown = [&](int f) {
    int g = -1;
    for (int w : written)
      if (w <= f) g = w;
    return run.frame(g);
  };
  // The first reel: one stretch of movie frames as long as the movie, whatever was pressed.
  int first = -1, last = -1;
  for (int f : written)
    if (f < second - kLead && MovieShown(run.frame(f))) {
      if (first < 0) first = f;
      last = f;
    }
  ASSERT_GE(first, 0) << "the first reel was not seen";
  // Where the reader's run saw it.
  EXPECT_GT(first, at - kSeenEvery);
  EXPECT_TRUE(MovieShown(run.frame(at))) << "the reel is not where the reader's run saw it";
  EXPECT_GE(last - first, kMovieFrames - 2 * kStep) << first << ".." << last;
  EXPECT_LE(last - first, kMovieFrames + 2 * kStep) << first << ".." << last;
  for (int f : written) {
    if (f >= first && f <= last) {
      EXPECT_TRUE(MovieShown(run.frame(f))) << f;
    }
  }
  // The second: playing, then gone right after the right button's release.
  EXPECT_TRUE(MovieShown(shown(stopped - kLead - 5)));
  EXPECT_FALSE(MovieShown(shown(stopped + 2 * kStep)));
  // The movie background under the scene, then the hill.
  bool background = false;
  for (int f : written)
    if (f > bridge && f < hill - 30)
      background = background || testenv::demo_film_shown(run.frame(f), 1);
  EXPECT_TRUE(background) << "the movie background was not seen";
  EXPECT_TRUE(testenv::probe(shown(hill), 40, 10, kHillTop, 8));
}

}  // namespace
