// The run loop on the headless backend and the virtual clock: frames on the timer's ticks,
// collapsed ticks, frames paced by the millisecond clock without a timer, and the way a close
// request ends the run through the quit sequence, and frames after a long modal dialog.
#include <gtest/gtest.h>

#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/input/input.h"
#include "platform/input/input_testing.h"
#include "platform/window/window_testing.h"
#include "tests/app/game_fixture.h"
#include "tests/app/loop_fixture.h"
#include "tests/support/pinned_fonts.h"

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
  EXPECT_EQ(app->game.subState[kStageQuit], 900);
  EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{3}));
  EXPECT_FALSE(plat::is_window(w));
}

TEST_F(RunLoopTest, AfterALongModalDialogOneFrameRunsAtOnceAndThenOnePerTick) {
  // A modal dialog opened by a frame holds the game thread for a second while the timer keeps
  // ticking; the ticks it missed must not come back as a burst of frames.
  testenv::pin_fontconfig();
  plat::headless_reset_input();
  plat::WindowClass wc;
  wc.name = "RunLoopTestDialogSurface";
  wc.proc = [](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::def_window_proc(w, m, wp, lp);
  };
  ASSERT_NE(plat::register_class(wc), plat::RegisterResult::failed);
  plat::CreateStruct cs;
  cs.class_name = wc.name;
  cs.style = plat::WS_POPUP | plat::WS_VISIBLE;
  cs.cx = 320;
  cs.cy = 240;
  plat::WindowHandle w = plat::create_window(cs);
  ASSERT_NE(w, nullptr);
  plat::headless_set_focus(w);
  std::vector<uint32_t> picture(size_t(320) * 240, 0x00204060);
  plat::present_frame(w, picture.data(), 320, 240, 320 * 4, 0, 0, 320, 240);
  plat::DialogTemplate t;
  t.title = u"Wait";
  t.width = 120;
  t.height = 50;
  t.controls = {{plat::ControlKind::label, -1, u"Waiting", 10, 10, 100, 9},
                {plat::ControlKind::button, plat::IDCANCEL, u"Cancel", 35, 30, 50, 14}};
  const plat::DialogProc proc = [](plat::WindowHandle dlg, uint32_t m, plat::WParam wp,
                                   plat::LParam) -> intptr_t {
    if (m == plat::WM_INITDIALOG) return 1;
    if (m == plat::WM_COMMAND && (wp & 0xFFFF) == plat::WParam(plat::IDCANCEL)) {
      plat::end_dialog(dlg, plat::IDCANCEL);
      return 1;
    }
    return 0;
  };

  for (const bool timer : {true, false}) {
    SCOPED_TRACE(timer ? "frame timer" : "millisecond clock");
    app = std::make_unique<LoopApp>();
    app->ResetGameState();
    app->SetGameStage(3);
    app->withTimer = timer;
    frames.clear();
    uint32_t closed = 0;
    intptr_t answer = 0;
    OnFrame([&](int n) {
      if (n == 2) {
        // Escape a second after the dialog opens.
        const uint32_t at = plat::tick_count_ms() + 1000;
        std::string error;
        ASSERT_TRUE(plat::parse_input_script("at " + std::to_string(at) + " key down 0x01\nat " +
                                                 std::to_string(at + 5) + " key up 0x01\n",
                                             &error))
            << error;
        answer = plat::dialog_box(nullptr, &t, w, proc, 0);
        closed = plat::tick_count_ms();
      }
      if (n == 5) plat::post_quit_message(0);
    });
    EXPECT_EQ(app->Run(nullptr, nullptr, nullptr, 0), 7);
    EXPECT_EQ(answer, plat::IDCANCEL);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_GE(closed, frames[1] + 1000);
    EXPECT_EQ(frames[2], closed) << "the frame after the dialog comes at once";
    EXPECT_GT(frames[3], frames[2]);
    EXPECT_LE(frames[3], frames[2] + 16) << "the next one on the next tick";
    EXPECT_EQ(frames[4], frames[3] + 16);
    EXPECT_EQ(app->tick, 5u) << "the dialog's second counts no frames";
  }
  plat::headless_reset_input();
  plat::destroy_window(w);
  plat::unregister_class(wc.name);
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
