// Whole-program runs of keys held as a player holds them: a player's Tab stays down for several
// frames, and the backlog it opens stays open when it is let go, just as it does after the
// short press of an input script; the up key that opens it does not scroll it on its release.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/demo_layout.h"
#include "tests/support/game_run.h"
#include "tests/support/window_text.h"

namespace {

using namespace testenv::demo_layout;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

constexpr int kPageFrames = 200;

TEST(HeldKeysRun, TheBacklogOpenedByAHeldKeyStaysOpenWhenTheKeyIsLetGo) {
  Sandbox box{Sandbox::Install::demo};
  GameScript s;
  s.wait(600).click(kNewGameX, kTitleMenuY).wait(kPageFrames);
  s.click(kSceneX, kSceneY).wait(kPageFrames);
  const int page = s.frame() - 4;
  struct Hold {
    const char* key;
    int frames;
    int seen = 0;
  } holds[] = {{"bklog", GameScript::kHoldFrames}, {"bklog", 12}, {"up", 12}};
  for (Hold& h : holds) {
    s.key_down(h.key).wait(h.frames).key_up(h.key).wait(40);
    h.seen = s.frame() - 4;
    // The right button closes the backlog again.
    s.button(1, true).wait(2).button(1, false).wait(40);
  }
  const int back = s.frame() - 4;
  s.close().answer_query(true);  // the quit question

  GameRun run(box);
  std::string frames = std::to_string(page) + "," + std::to_string(back);
  for (const Hold& h : holds) frames += "," + std::to_string(h.seen);
  run.script(s).frames(frames);
  ASSERT_EQ(run.run(), 0) << run.report();

  const Frame pageFrame = run.frame(page);
  const Frame shortPress = run.frame(holds[0].seen);
  EXPECT_FALSE(testenv::same_page(pageFrame, shortPress)) << "a short Tab opens the backlog";
  for (const Hold& h : holds) {
    SCOPED_TRACE(std::string(h.key) + " held " + std::to_string(h.frames) + " frames");
    const Frame f = run.frame(h.seen);
    // Open, at its newest rows, as after the short press.
    EXPECT_FALSE(testenv::same_page(pageFrame, f));
    EXPECT_TRUE(f.pixels == shortPress.pixels);
  }
  EXPECT_TRUE(testenv::same_page(pageFrame, run.frame(back))) << "the right button closed it";
}

}  // namespace
