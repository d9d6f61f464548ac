// A whole-program run of the demo's route to its end: from the title's New Game every page read,
// the choices and the name dialog answered, up to the end cards, which turn by themselves, and
// the title after the last one.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/demo_layout.h"
#include "tests/support/demo_route.h"
#include "tests/support/game_run.h"

namespace {

using namespace testenv::demo_layout;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// Each card stays 300 frames unless the player turns it.
constexpr int kCardFrames = 300;
// The route is long: some ten thousand frames with every page revealed in full.
constexpr std::chrono::seconds kRunLimit{400};
// Frames written around the cards: this often, from this long before the route's estimate of
// where they begin (the allowances run ahead of the game), for this long.
constexpr int kEvery = 5, kBefore = 200, kSpan = 1300;

// The cards as the demo draws them: a band across the middle in the card's colour with one light
// bar per place in the sequence, over a sky whose rows at the window's height are given too.
struct Card {
  uint32_t band;
  uint32_t lowSky;  // row 650
};
constexpr Card kCards[] = {
    {0xFF3C3278u, 0xFF1B1C4Cu},
    {0xFFAA505Au, 0xFF8A546Bu},
    {0xFFE6A03Cu, 0xFFF0BD89u},
};
constexpr int kBandX = 300, kBarY = 360, kLowSkyX = 640, kLowSkyY = 650;
constexpr int kBarX[] = {580, 640, 700};
constexpr uint32_t kBar = 0xFFF0F0E6u;

// Which card a frame shows (1..3), or 0.
int CardOf(const Frame& f) {
  for (int c = 0; c < 3; ++c) {
    if (!testenv::probe(f, kBandX, kBarY, kCards[c].band, 2)) continue;
    for (int b = 0; b < 3; ++b)
      if (bool(testenv::probe(f, kBarX[b], kBarY, kBar, 2)) != (b <= c)) return 0;
    return c + 1;
  }
  return 0;
}

TEST(EndCardsRun, TheRouteEndsWithThreeCardsTurningByThemselvesAndThenTheTitle) {
  const testenv::DemoRoute route = testenv::demo_route({'A', 9, 0});
  ASSERT_TRUE(route.error.empty()) << route.error;

  Sandbox box(Sandbox::Install::demo);
  box.skip_logos();
  GameScript s;
  s.wait(60).click(testenv::kDemoNewGameX, testenv::kDemoNewGameY);
  testenv::read_demo_route(s, route);
  const int estimate = s.frame();
  std::string list;
  for (int f = estimate - kBefore; f <= estimate - kBefore + kSpan; f += kEvery)
    list += (list.empty() ? "" : ",") + std::to_string(f);
  s.at_frame(estimate - kBefore + kSpan + 10).close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(list).watchdog(kRunLimit);
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(run.boxes().empty()) << run.report();

  // The first frame of each card and of the title.
  int first[4] = {-1, -1, -1, -1};
  int last = 0;  // the card (or 4, the title) of the frame before
  for (int n : run.frame_numbers()) {
    const Frame f = run.frame(n);
    int now = CardOf(f);
    if (now == 0 && last >= 3 && testenv::probe(f, kTitleSkyX, kTitleSkyY, kTitleSky, 1)) now = 4;
    SCOPED_TRACE(testing::Message() << "frame " << n);
    if (now != 0 && now != last) {
      // Cards come one after the other, never one skipped or shown again.
      ASSERT_EQ(now, last + 1) << run.report();
      first[now - 1] = n;
    }
    if (now >= 1 && now <= 3) {
      EXPECT_TRUE(testenv::probe(f, kLowSkyX, kLowSkyY, kCards[now - 1].lowSky, 2))
          << "the message window is hidden under the cards";
    }
    if (now != 0) last = now;
  }
  ASSERT_EQ(last, 4) << "the cards and the title after them; route parts: "
                     << route.parts.size() << "\n"
                     << run.report();
  ASSERT_GT(first[0], estimate - kBefore) << "the route's last page was still up before them";
  for (int c = 1; c < 4; ++c)
    EXPECT_NEAR(first[c] - first[c - 1], kCardFrames, kEvery + 2) << "card " << c;
}

}  // namespace
