// Frames that would draw the picture the window already shows are left out; whole-program runs
// with and without that give the same pictures at every frame, through the title's hover looks,
// a new game's pages revealed and waiting (the click-wait icon), the backlog and back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/demo_layout.h"
#include "tests/support/game_run.h"

namespace {

namespace layout = testenv::demo_layout;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

std::string frame_file(const GameRun& run, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame%06d.png", number);
  return testenv::read_file(run.folder() / "frames" / name);
}

TEST(UnchangedFramesRunTest, LeavingOutUnchangedFramesShowsTheSamePicturesAsDrawingEveryFrame) {
  GameScript s;
  s.wait(90);  // the title at rest
  s.pointer(layout::kLoadX, layout::kTitleMenuY).wait(40);  // a hover look after a quiet stretch
  s.pointer(layout::kTitleSkyX, layout::kTitleSkyY).wait(40);
  s.click(layout::kNewGameX, layout::kTitleMenuY).wait(120);
  s.click(layout::kSceneX, layout::kSceneY).wait(150);  // a page revealed, then waiting
  s.click(layout::kSceneX, layout::kSceneY).wait(30);
  s.key("bklog").wait(40);
  s.key("cancel").wait(40);
  s.click(layout::kSceneX, layout::kSceneY).wait(120);
  const int to = s.frame();
  s.close().answer_query(true);

  Sandbox reuse_box(Sandbox::Install::demo), every_box(Sandbox::Install::demo);
  reuse_box.skip_logos();
  every_box.skip_logos();
  GameRun reuse(reuse_box), every(every_box);
  for (GameRun* run : {&reuse, &every})
    run->script(s).frames("every 2").watchdog(std::chrono::seconds(180));
  every.env("QUILLON_DRAW_EVERY_FRAME", "1");
  reuse.start();
  every.start();
  ASSERT_EQ(reuse.wait(), 0) << reuse.report();
  ASSERT_EQ(every.wait(), 0) << every.report();

  const std::vector<int> written = every.frame_numbers();
  ASSERT_EQ(reuse.frame_numbers(), written);
  ASSERT_GT(written.size(), size_t(to / 2 - 10));
  std::vector<int> differing;
  for (int f : written)
    if (frame_file(reuse, f) != frame_file(every, f)) differing.push_back(f);
  std::string list;
  for (int f : differing) list += " " + std::to_string(f);
  EXPECT_TRUE(differing.empty()) << differing.size() << " of " << written.size()
                                 << " frames differ:" << list;
}

}  // namespace
