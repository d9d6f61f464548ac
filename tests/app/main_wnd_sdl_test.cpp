// The main window on a real display (a virtual one of its own): it opens at the configured
// client size, Alt+Enter pressed on the keyboard takes it to the scaled borderless window with
// black bars around the picture, a second Alt+Enter brings the framed window back, and with the
// move limit a window moved over the monitor's edge comes back inside.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/quillon.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/window/window.h"
#include "platform/window/window_testing.h"
#include "tests/app/device_fixture.h"
#include "tests/support/test_env.h"

namespace apptest {
namespace {

constexpr int kScreenWidth = 1600, kScreenHeight = 1200;

class MainWndSdlTest : public AppTest {
 protected:
  void TearDown() override {
    if (app && plat::is_window(app->mainWindow)) plat::destroy_window(app->mainWindow);
    plat::Message m;
    while (plat::peek_message(&m, true)) {
    }
    app.reset();
    plat::unregister_class("KMWndClassU");
    plat::gpu::set_adapter_profiles({});
    plat::set_backend(plat::Backend::headless);
    AppTest::TearDown();
  }
  // Dispatches the window's messages until done() holds; false after 30 s.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      plat::Message m;
      while (plat::peek_message(&m, true)) plat::dispatch_message(m);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Shows one frame of a flat colour through the device.
  void PresentColour(uint32_t argb) {
    CD3D9& d = app->d3d.Edit(app->WaitForDrawThread());
    ASSERT_TRUE(d.BeginScene());
    // The scaled window draws the logical screen into its scaling texture, as a frame does.
    d.SetRenderToTexture(false);
    ASSERT_EQ(plat::gpu::kOk, d.GetDevice()->clear(0, nullptr, 1, argb, 1.0f, 0));
    d.SetRenderToTexture(true);
    ASSERT_TRUE(d.EndScene());
    ASSERT_TRUE(d.Present());
  }
  // The screen's pixel (0xRRGGBB), read from the display server.
  uint32_t ScreenPixel(int x, int y) {
    const std::string file = (tmp_ / "screen.rgb").string();
    const std::string cmd = "ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size " +
                            std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) +
                            " -i \"$DISPLAY\" -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + file +
                            "'";
    if (testenv::run(cmd) != 0) return 0xFFFFFFFF;
    const std::string bytes = testenv::read_file(file);
    const size_t at = (size_t(y) * kScreenWidth + size_t(x)) * 3;
    if (bytes.size() < at + 3) return 0xFFFFFFFF;
    return uint32_t(uint8_t(bytes[at])) << 16 | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint8_t(bytes[at + 2]);
  }
  std::string XWindowId(const std::string& title) {
    FILE* p = popen(("xdotool search --sync --name '^" + title + "' 2>/dev/null | head -n1").c_str(),
                    "r");
    if (!p) return "";
    char buf[64] = {};
    std::string id = fgets(buf, sizeof buf, p) ? buf : "";
    pclose(p);
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    return id;
  }

  std::unique_ptr<CQuillon> app;
};

TEST_F(MainWndSdlTest, OpensAtItsSizeAndAltEnterTogglesTheScaledWindowWithBars) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
  if (testenv::run("command -v xdotool >/dev/null && command -v ffmpeg >/dev/null") != 0)
    GTEST_SKIP() << "no xdotool or ffmpeg";
  // Keys go to the focused window: other display tests running beside this one must not take
  // the focus, so the test runs on a display of its own.
  if (!getenv("QUILLON_MAIN_WND_CHILD")) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int rc = testenv::run(
        "QUILLON_MAIN_WND_CHILD=1 xvfb-run -a -s '-screen 0 " + std::to_string(kScreenWidth) +
        "x" + std::to_string(kScreenHeight) + "x24' '" + self +
        "' --gtest_filter=MainWndSdlTest.OpensAtItsSizeAndAltEnterTogglesTheScaledWindowWithBars");
    EXPECT_EQ(rc, 0) << "the run on a display of its own failed (its output is above)";
    return;
  }
  testenv::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ASSERT_TRUE(plat::set_backend(plat::Backend::sdl));
  Pack("chip.fpk", {{"MesChip.kg", DeviceAppTest::Kg(4, 4, 0xFF204060u)},
                    {"NovelBack.kg", DeviceAppTest::Kg(2, 2, 0xFF000000u)}});

  app = std::make_unique<CQuillon>();
  app->ResetGameState();
  app->SetGameStage(3);
  app->env.installFolder = P(install()).c_str();
  app->env.windowed = 1;
  const std::string title = "Window test " + std::to_string(getpid());
  app->env.displayTitle = title.c_str();
  ASSERT_TRUE(app->CreateMainWindow());
  plat::WindowHandle w = app->mainWindow;
  app->mainWnd.ShowWindow(plat::SW_SHOWDEFAULT);
  ASSERT_TRUE(app->InitGraphics());

  plat::Rect client;
  ASSERT_TRUE(plat::get_client_rect(w, &client));
  EXPECT_EQ(client.width(), 1280);
  EXPECT_EQ(client.height(), 720);
  EXPECT_FALSE(app->d3d->IsFullscreenWindow());

  const std::string xid = XWindowId(title);
  ASSERT_FALSE(xid.empty()) << "xdotool cannot find the window";
  ASSERT_EQ(testenv::run("xdotool windowfocus --sync " + xid), 0);
  ASSERT_TRUE(PumpUntil([&] { return plat::get_foreground_window() == w; }));

  // Alt+Enter from the keyboard: the scaled borderless window over the whole monitor.
  ASSERT_EQ(testenv::run("xdotool key alt+Return"), 0);
  ASSERT_TRUE(PumpUntil([&] { return app->system.displayMode == 2; }));
  EXPECT_TRUE(app->d3d->IsFullscreenWindow());
  ASSERT_TRUE(PumpUntil([&] {
    plat::get_client_rect(w, &client);
    return client.width() == kScreenWidth && client.height() == kScreenHeight;
  }));
  const plat::Rect game = app->d3d->GetLetterboxRect();
  EXPECT_EQ(game.top, 150);
  EXPECT_EQ(game.bottom, 1050);

  // The picture in the middle, the bars painted black above and below it.
  PresentColour(0xFF2060C0);
  plat::invalidate_rect(w, nullptr, false);
  plat::update_window(w);
  const std::vector<plat::Rect> bars = plat::black_fills(w);
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].bottom, 150);
  EXPECT_EQ(bars[1].top, 1050);
  uint32_t middle = 0;
  ASSERT_TRUE(PumpUntil([&] { return (middle = ScreenPixel(400, 500)) == 0x2060C0; }))
      << std::hex << middle;
  EXPECT_EQ(ScreenPixel(400, 40), 0u);
  EXPECT_EQ(ScreenPixel(400, 1160), 0u);

  // And back to the framed window at the configured size.
  ASSERT_EQ(testenv::run("xdotool key alt+Return"), 0);
  ASSERT_TRUE(PumpUntil([&] { return app->system.displayMode == 0; }));
  EXPECT_FALSE(app->d3d->IsFullscreenWindow());
  ASSERT_TRUE(PumpUntil([&] {
    plat::get_client_rect(w, &client);
    return client.width() == 1280 && client.height() == 720;
  }));
  EXPECT_NE(plat::get_window_style(w) & plat::WS_CAPTION, 0u);

  // Dragged out over the left edge with the move limit on, it comes back inside the monitor.
  app->mainWnd.moveLimit = 1;
  // The mode changes may have given the window a new native window.
  const std::string framed = XWindowId(title);
  ASSERT_FALSE(framed.empty());
  ASSERT_EQ(testenv::run("xdotool windowmove " + framed + " -300 100"), 0);
  plat::Rect frame;
  ASSERT_TRUE(PumpUntil([&] {
    plat::get_window_rect(w, &frame);
    return frame.left == 0 && frame.top > 50;
  })) << frame.left << "," << frame.top;
}

}  // namespace
}  // namespace apptest
