// The run loop on the headless backend and the virtual clock: frames on the timer's ticks,
// collapsed ticks, frames paced by the millisecond clock without a timer, and the way a close
// request ends the run through the quit sequence.
#include <gtest/gtest.h>

#include <vector>

#include "tests/app/game_fixture.h"
#include "tests/app/loop_fixture.h"

namespace apptest {
namespace {

class RunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    plat::use_virtual_clock(true);
    app = std::make_unique<LoopApp>();
    app->ResetGameState();
    app->SetGameStage(3);
  }
  void TearDown() override {
    app.reset();
    plat::use_virtual_clock(false);
  }

  // Records the clock at each frame; calls the test's step with the frame number.
  void OnFrame(std::function<void(int)> step) {
    app->services.pollInput = [this, step] {
      frames.push_back(plat::tick_count_ms());
      step(int(frames.size()));
    };
  }

  std::unique_ptr<LoopApp> app;
  std::vector<uint32_t> frames;
};

TEST_F(RunLoopTest, ThreeTicksDuringOneLongFrameGiveOneMoreFrame) {
  OnFrame([](int n) {
    if (n == 1) plat::advance_clock_ms(48);  // a frame as long as three ticks
    if (n == 4) plat::post_quit_message(0);
  });
  EXPECT_EQ(app->Run(nullptr, nullptr, nullptr, 0), 7);
  EXPECT_EQ(frames, (std::vector<uint32_t>{16, 64, 80, 96}));
  EXPECT_EQ(app->tick, 4u);
  EXPECT_EQ(app->exitCalls, 1);
}

TEST_F(RunLoopTest, MessagesAreHandledBetweenFramesWithoutRunningOne) {
  int handled = 0;
  plat::WindowClass wc;
  wc.name = "RunLoopTestCounter";
  static int* counter;
  counter = &handled;
  wc.proc = [](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    if (m == plat::WM_USER) ++*counter;
    return plat::def_window_proc(w, m, wp, lp);
  };
  ASSERT_NE(plat::register_class(wc), plat::RegisterResult::failed);
  plat::CreateStruct cs;
  cs.class_name = wc.name;
  plat::WindowHandle w = plat::create_window(cs);
  ASSERT_NE(w, nullptr);
  OnFrame([w](int n) {
    if (n == 1) {
      // Posted during a frame: handled by the drain right after it.
      for (int i = 0; i < 5; ++i) plat::post_message(w, plat::WM_USER, 0, 0);
    }
    if (n == 2) plat::post_quit_message(0);
  });
  app->Run(nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(handled, 5);
  EXPECT_EQ(frames, (std::vector<uint32_t>{16, 32}));
  plat::destroy_window(w);
  plat::unregister_class(wc.name);
}

TEST_F(RunLoopTest, WithoutATimerFramesComeEvery16msAndACloseRequestEndsTheRun) {
  app->withTimer = false;
  plat::WindowHandle w = CloseWindow::Create(app.get());
  ASSERT_NE(w, nullptr);
  int cleanups = 0;
  app->system.noQuery[7] = 1;
  app->services.cleanup = [&] { ++cleanups; };
  app->services.destroyMainWindow = [&] { plat::destroy_window(w); };
  OnFrame([w](int n) {
    if (n == 3) {
      // Two close requests in a row ask once.
      plat::post_message(w, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
      plat::post_message(w, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
    }
  });
  EXPECT_EQ(app->Run(nullptr, nullptr, nullptr, 0), 7);
  EXPECT_EQ(app->timerId, 0u);
  // Frames 4..6 run the quit sequence: 0 -> 500 -> 520 (clean-up, window destroyed) -> 900.
  EXPECT_EQ(frames, (std::vector<uint32_t>{16, 32, 48, 64, 80, 96}));
  EXPECT_EQ(CloseWindow::closes, 2);
  EXPECT_EQ(cleanups, 1);
  EXPECT_EQ(app->game.subState[13], 900);
  EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{3}));
  EXPECT_FALSE(plat::is_window(w));
}

TEST_F(RunLoopTest, FailedStartUpEndsAtOnce) {
  struct FailingApp : CQuillon {
    bool InitInstance(void*, void*, char*, int) override { return false; }
  } failing;
  EXPECT_EQ(failing.Run(nullptr, nullptr, nullptr, 0), -1);
  EXPECT_EQ(failing.tick, 0u);
}

}  // namespace
}  // namespace apptest
