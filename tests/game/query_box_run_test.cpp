// Whole-program run of the demo without the query's pictures: the quick save and quick load
// questions are asked in message boxes, and once each is answered the game goes on drawing the
// pages it reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/demo_layout.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/game_run.h"
#include "tests/support/window_text.h"

namespace {

using namespace testenv::demo_layout;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

constexpr int kPageFrames = 200;
constexpr int kBoxFrames = 60;

// Pixels of the window's lines that are text in one frame and not in the other.
int TextDifference(const Frame& a, const Frame& b) {
  int n = 0;
  for (int y = kTextTop; y < kTextBottom; ++y)
    for (int x = kTextLeft; x < kTextRight; ++x)
      if (testenv::bright_text(a.at(x, y)) != testenv::bright_text(b.at(x, y))) ++n;
  return n;
}

// Another page differs in far more pixels than this; the same page, drawn in the colour of a
// page read before, only at the edges of its glyphs.
constexpr int kOtherPage = 2000;

int Seen(const GameScript& s) { return s.frame() - 4; }

TEST(QueryBoxRun, PagesAreDrawnAgainAfterAQuickSaveAndAQuickLoadAnsweredInTheBox) {
  Sandbox box{Sandbox::Install::demo};
  box.use_query_boxes();

  GameScript s;
  s.wait(600).click(kNewGameX, kTitleMenuY).wait(kPageFrames);
  const int pageOne = Seen(s);
  s.key("qsave").wait(kBoxFrames);
  const int saved = Seen(s);
  s.click(kSceneX, kSceneY).wait(kPageFrames);
  const int pageTwo = Seen(s);
  s.key("qload").wait(kPageFrames);
  const int loaded = Seen(s);
  s.close().wait(kBoxFrames);  // the quit question, in a box as well

  GameRun run(box);
  run.script(s)
      .answers({"ok", "ok", "ok"})
      .frames(std::to_string(pageOne) + "," + std::to_string(saved) + "," +
              std::to_string(pageTwo) + "," + std::to_string(loaded))
      .start_time("2024-05-01 09:30:00");
  ASSERT_EQ(run.run(), 0) << run.report();

  const std::vector<testenv::BoxEntry> boxes = run.boxes();
  ASSERT_EQ(boxes.size(), 3u) << testenv::describe(boxes);
  for (const testenv::BoxEntry& b : boxes) EXPECT_EQ(b.buttons(), "OK Cancel");

  // Every frame asked for is written: the ones after an answered box are presented at all.
  ASSERT_EQ(run.frame_numbers(), (std::vector<int>{pageOne, saved, pageTwo, loaded}));
  const Frame one = run.frame(pageOne), two = run.frame(pageTwo);
  EXPECT_LT(TextDifference(one, run.frame(saved)), kOtherPage);
  // The page turned after the quick save reaches the screen, and so does the loaded page.
  EXPECT_GT(TextDifference(one, two), kOtherPage);
  EXPECT_GT(TextDifference(two, run.frame(loaded)), kOtherPage);
  EXPECT_LT(TextDifference(one, run.frame(loaded)), kOtherPage);
}

}  // namespace
