// The demo's pictures as a player gets them, read from the frames of its own route: no flat band
// at the top of a background, no line of clock hands through the message window, and no
// illustration under the month's digits of the date page.
#include <gtest/gtest.h>

#include <cstdlib>

#include "scenario/cutin_state.h"
#include "scenario/date_change.h"
#include "scenario/interpreter_state.h"
#include "tests/demo/demo_fixture.h"

namespace {

using namespace demotest;

// Whether two pixels differ by at most `tolerance` on each channel.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

class DemoArtPixels : public DemoGame {
 protected:
  DemoArtPixels() : DemoGame(testenv::Sandbox::Install::demo_as_shipped) {}
};

TEST_F(DemoArtPixels, TheFirstPageHasNoBandAtTheTopAndNoLineThroughTheWindow) {
  ASSERT_NO_FATAL_FAILURE(StartNewGame());
  ASSERT_TRUE(ToPage());
  ASSERT_TRUE(game->run_until([&] { return At(kScriptPageWait); }, 600)) << game->dump();
  game->step(2);
  const testenv::Frame f = game->last_frame();
  // The shop's wall darkens smoothly from the top: rows 39 and 40 (the old band's edge) match.
  for (int x : {640, 1200})
    EXPECT_TRUE(Near(f.at(x, 39), f.at(x, 40), 3)) << "x " << x << ": " << std::hex
                                                   << f.at(x, 39) << " over " << f.at(x, 40);
  // The window's rows above the first line: the clock's column (x 958, 959) looks like the
  // window beside it.
  for (int y : {569, 570})
    for (int x : {958, 959})
      EXPECT_TRUE(Near(f.at(x, y), f.at(950, y), 3))
          << x << "," << y << ": " << std::hex << f.at(x, y) << " beside " << f.at(950, y);
}

TEST_F(DemoArtPixels, TheDatePageKeepsItsIllustrationClearOfTheMonthsDigits) {
  // The evening's scene ends with the date page to October 15th (illustration 3).
  ASSERT_NO_FATAL_FAILURE(StartNewGame(0, 10, 0));
  ASSERT_TRUE(game->run_until(
      [&] {
        if (At(kScriptPageWait)) {
          game->key_down("mespg");
          game->step();
          game->key_up("mespg");
        }
        return app->game.stage == kStageDateChange && app->game.subState[kStageDateChange] == 100;
      },
      8000))
      << game->dump();
  ASSERT_EQ(static_cast<const DateChangeStage&>(*app->stages().Find(kStageDateChange)).Page().month,
            10);
  // The digits fade in over the page's first frames; the "1" (x 658..668) is then drawn.
  testenv::Frame f;
  uint32_t paper = 0;
  for (int n = 0; n < 240; ++n) {
    game->step();
    f = game->last_frame();
    paper = f.at(780, 200);
    if (!Near(f.at(663, 330), paper, 60)) break;
  }
  ASSERT_FALSE(Near(f.at(663, 330), paper, 60)) << "the month's tens digit is not drawn";
  // Left of the "1" and right of it, before the ones digit, the page's paper shows, as it
  // does between the month and the day.
  for (int x : {645, 650, 655, 676})
    for (int y : {200, 320})
      EXPECT_TRUE(Near(f.at(x, y), paper, 3))
          << x << "," << y << ": " << std::hex << f.at(x, y) << " where the paper is " << paper;
}

}  // namespace
