// The main-window path on a real display (Xvfb in CI): CKMWndU with a 1280x720 client area
// under CApp's run loop, closed through WM_CLOSE and WM_DESTROY.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "foundation/km_app.h"
#include "foundation/km_wnd.h"
#include "tests/support/test_env.h"

// SDL's video start-up leaves allocations of the desktop-bus library behind on purpose.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace {

class SmokeWnd : public CKMWndU {
 public:
  int OnCreateW(KMCreateStructW*) override {
    created = true;
    return 0;
  }
  plat::LResult WindowProc(uint32_t m, plat::WParam wp, plat::LParam lp) override {
    if (m == plat::WM_CLOSE) closed = true;
    if (m == plat::WM_DESTROY) destroyed = true;
    return CKMWndU::WindowProc(m, wp, lp);
  }
  bool created = false, closed = false, destroyed = false;
};

class SmokeApp : public CApp {
 public:
  bool InitInstance(void* i, void* p, char* c, int s) override {
    if (!CApp::InitInstance(i, p, c, s)) return false;
    if (!wnd.Create(nullptr, 1280, 720)) return false;
    wnd.ShowWindow(plat::SW_SHOWDEFAULT);
    wnd.UpdateWindow();
    wnd.GetClientRect(&client);
    wnd.SetWindowTextW(u"%s", u"Quillon 100%");
    wnd.PostMessage(plat::WM_CLOSE, 0, 0);
    return true;
  }
  SmokeWnd wnd;
  plat::Rect client;
};

TEST(KMWndSdlTest, MainWindowOpensAtItsSizeAndClosesThroughTheLoop) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
  testenv::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ASSERT_TRUE(plat::set_backend(plat::Backend::sdl));
  {
    SmokeApp app;
    EXPECT_EQ(app.RunWithGetMessage(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(app.wnd.created);
    EXPECT_TRUE(app.wnd.closed);
    EXPECT_TRUE(app.wnd.destroyed);
    EXPECT_EQ(app.client.width(), 1280);
    EXPECT_EQ(app.client.height(), 720);
  }
  plat::unregister_class("KMWndClassU");
  EXPECT_TRUE(plat::set_backend(plat::Backend::headless));
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
