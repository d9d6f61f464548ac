// The screen-mode change on a real display (Xvfb in CI): the game window goes from the framed
// window to the scaled borderless window over its monitor and back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/quillon.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/window/window.h"
#include "tests/app/device_fixture.h"
#include "tests/support/test_env.h"

namespace apptest {
namespace {

// Unlike the headless tests, this one owns its window and switches the window backend, so it keeps
// both the application and the window as members for TearDown to undo, also after a failed
// assertion.
class ScreenModeSdlTest : public AppTest {
 protected:
  void TearDown() override {
    // The application goes before the window it draws in, and the window goes before the switch
    // back to the headless backend, while the backend that made it is still set.
    app.reset();
    // The window is null when the test was skipped or stopped before creating it.
    if (window) plat::destroy_window(window);
    plat::gpu::set_adapter_profiles({});
    plat::set_backend(plat::Backend::headless);
    AppTest::TearDown();
  }
  plat::Rect Frame() const {
    plat::Rect r;
    plat::get_window_rect(window, &r);
    return r;
  }
  // A client rectangle starts at 0, 0, so its right and bottom are the width and height; Frame
  // needs a subtraction because it is placed on the screen.
  plat::Rect Client() const {
    plat::Rect r;
    plat::get_client_rect(window, &r);
    return r;
  }
  std::unique_ptr<CQuillon> app;
  plat::WindowHandle window = nullptr;
};

TEST_F(ScreenModeSdlTest, FramedToScaledAndBackOnTheRealWindow) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
  testenv::TempDir runtime;
  // Set before the backend is chosen, so that SDL finds a runtime folder even where the
  // environment has none.
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ASSERT_TRUE(plat::set_backend(plat::Backend::sdl));
  Pack("chip.fpk", {{"MesChip.kg", DeviceAppTest::Kg(4, 4, 0xFF204060u)},
                    {"NovelBack.kg", DeviceAppTest::Kg(2, 2, 0xFF000000u)}});
  plat::WindowClass wc;
  wc.name = "ScreenModeSdlTestWindow";
  wc.proc = plat::def_window_proc;
  ASSERT_NE(plat::register_class(wc), plat::RegisterResult::failed);
  plat::CreateStruct cs;
  cs.class_name = wc.name;
  cs.style = plat::WS_CAPTION | plat::WS_SYSMENU;
  // The window starts at half the logical size, so the first framed check proves that InitGraphics
  // resized it.
  cs.cx = 640;
  cs.cy = 360;
  window = plat::create_window(cs);
  ASSERT_NE(window, nullptr);
  plat::show_window(window, plat::SW_SHOW);

  app = std::make_unique<CQuillon>();
  app->ResetGameState();
  app->mainWindow = window;
  app->env.installFolder = P(install()).c_str();
  app->env.windowed = 1;
  ASSERT_TRUE(app->InitGraphics());
  ASSERT_TRUE(app->d3d->IsWindowed());
  const plat::Rect monitor = app->d3d->GetMonitorRect();
  // An empty monitor rectangle would make the later size comparison meaningless.
  ASSERT_GT(monitor.right - monitor.left, 0);

  // The framed window: a client area of the logical size inside the border the window layer
  // gives a captioned window.
  auto expectFramed = [&] {
    const plat::Rect client = Client();
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 720);
    plat::Rect border{0, 0, 1280, 720};
    // Grows a 1280 x 720 client area by the border. Sizes are compared and not positions, which a
    // window manager may choose.
    plat::adjust_window_rect(&border, plat::WS_CAPTION, false, 0);
    const plat::Rect frame = Frame();
    EXPECT_EQ(frame.right - frame.left, border.right - border.left);
    EXPECT_EQ(frame.bottom - frame.top, border.bottom - border.top);
    EXPECT_NE(plat::get_window_style(window) & plat::WS_CAPTION, 0u);
  };
  expectFramed();

  ASSERT_TRUE(app->ChangeScreenMode(true, true, 0, false));
  const plat::Rect scaled = Frame();
  EXPECT_EQ(scaled.right - scaled.left, monitor.right - monitor.left);
  EXPECT_EQ(scaled.bottom - scaled.top, monitor.bottom - monitor.top);
  EXPECT_EQ(plat::get_window_style(window) & plat::WS_CAPTION, 0u);
  EXPECT_TRUE(app->d3d->IsFullscreenWindow());

  ASSERT_TRUE(app->ChangeScreenMode(true, false, 0, false));
  // The same check as at the start, so the caption, the border and the client size must all have
  // come back.
  expectFramed();
  EXPECT_FALSE(app->d3d->IsFullscreenWindow());
}

}  // namespace
}  // namespace apptest
