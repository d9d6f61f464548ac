// Whole-program runs at a chosen count of drawing threads: the demo's title, its opening
// transition and first pages give the same pictures at one thread as at eight, and a count the
// headless run cannot use ends it with the reason before anything starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/demo_route.h"
#include "tests/support/game_run.h"

namespace {

using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

TEST(DrawThreadsRunTest, TheDemoDrawsTheSameFramesOnOneThreadAsOnEight) {
  GameScript s;
  s.wait(60).click(testenv::kDemoNewGameX, testenv::kDemoNewGameY).wait(150);
  s.click(testenv::kDemoReadX, testenv::kDemoReadY).wait(60).close().answer_query(true);
  const std::string frames = "40,70,90,110,140,200,260";
  std::vector<Frame> seen[2];
  for (int k = 0; k < 2; ++k) {
    Sandbox box(Sandbox::Install::demo);
    box.skip_logos();
    GameRun run(box);
    run.script(s).frames(frames).env("QUILLON_DRAW_THREADS", k == 0 ? "1" : "8");
    ASSERT_EQ(run.run(), 0) << run.report();
    for (int n : run.frame_numbers()) seen[k].push_back(run.frame(n));
  }
  ASSERT_EQ(seen[0].size(), seen[1].size());
  ASSERT_GE(seen[0].size(), 5u) << "too few frames written to compare";
  for (size_t i = 0; i < seen[0].size(); ++i) {
    ASSERT_EQ(seen[0][i].width, seen[1][i].width);
    ASSERT_EQ(seen[0][i].height, seen[1][i].height);
    EXPECT_TRUE(seen[0][i].pixels == seen[1][i].pixels) << "frame " << i << " of " << frames;
  }
}

TEST(DrawThreadsRunTest, ACountOutOfRangeEndsTheRunWithTheReason) {
  Sandbox box;
  for (const char* bad : {"0", "17", "eight", "-1"}) {
    GameRun run(box);
    run.script(GameScript().wait(10).close()).env("QUILLON_DRAW_THREADS", bad);
    EXPECT_EQ(run.run(), 2) << bad << "\n" << run.report();
    EXPECT_NE(run.output().find("QUILLON_DRAW_THREADS"), std::string::npos) << run.output();
  }
}

}  // namespace
