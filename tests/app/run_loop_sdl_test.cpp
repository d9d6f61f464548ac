// The run loop on a real display (Xvfb in CI) and the real clock: frames come from the timer,
// and closing the window ends the run through the quit sequence.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/app/loop_fixture.h"
#include "tests/support/test_env.h"

// SDL's video start-up leaves allocations of the desktop-bus library behind on purpose.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace apptest {
namespace {

TEST(RunLoopSdlTest, FramesRunAndClosingTheWindowQuitsThroughTheQuitSequence) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
  testenv::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ASSERT_TRUE(plat::set_backend(plat::Backend::sdl));
  LoopApp app;
  app.ResetGameState();
  app.SetGameStage(3);
  app.system.noQuery[7] = 1;
  plat::WindowHandle w = CloseWindow::Create(&app, 320, 180);
  ASSERT_NE(w, nullptr);
  plat::show_window(w, plat::SW_SHOW);
  int frames = 0, cleanups = 0;
  app.services.cleanup = [&] { ++cleanups; };
  app.services.destroyMainWindow = [&] { plat::destroy_window(w); };
  app.services.pollInput = [&] {
    ++frames;
    if (frames == 3) plat::post_message(w, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
    if (frames == 1000) plat::post_quit_message(1);  // never reached when the quit works
  };
  EXPECT_EQ(app.Run(nullptr, nullptr, nullptr, 0), 7);
  EXPECT_EQ(CloseWindow::closes, 1);
  EXPECT_EQ(cleanups, 1);
  EXPECT_EQ(app.game.subState[kStageQuit], 900);
  EXPECT_GE(frames, 6);
  EXPECT_LT(frames, 1000);
  EXPECT_FALSE(plat::is_window(w));
}

}  // namespace
}  // namespace apptest
