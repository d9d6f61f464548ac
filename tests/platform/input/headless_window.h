// A headless top-level window with the focus, on the virtual clock, for input tests; the input
// state is reset around each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/input/input_testing.h"
#include "platform/time/time.h"
#include "platform/window/window.h"
#include "platform/window/window_testing.h"

namespace inputtest {

inline plat::LResult plain_proc(plat::WindowHandle w, uint32_t m, plat::WParam wp,
                                plat::LParam lp) {
  return plat::def_window_proc(w, m, wp, lp);
}

// The window's client area starts at (kClientX, kClientY) on the screen.
constexpr int kClientX = 200, kClientY = 100;

struct HeadlessWindow : ::testing::Test {
  plat::WindowHandle window = nullptr;

  void SetUp() override {
    ASSERT_TRUE(plat::set_backend(plat::Backend::headless));
    plat::use_virtual_clock(true);
    plat::headless_reset_input();
    plat::WindowClass wc;
    wc.proc = plain_proc;
    wc.name = "InputTestWindow";
    plat::register_class(wc);
    plat::CreateStruct cs;
    cs.class_name = wc.name;
    cs.style = plat::WS_POPUP | plat::WS_VISIBLE;
    cs.x = kClientX;
    cs.y = kClientY;
    cs.cx = 1280;
    cs.cy = 720;
    window = plat::create_window(cs);
    ASSERT_NE(window, nullptr);
    plat::Point origin;
    ASSERT_TRUE(plat::client_to_screen(window, &origin));
    ASSERT_EQ(origin.x, kClientX);
    ASSERT_EQ(origin.y, kClientY);
    plat::headless_set_focus(window);
    ASSERT_EQ(plat::get_foreground_window(), window);
  }

  void TearDown() override {
    plat::headless_reset_input();
    if (window) plat::destroy_window(window);
    drain();
    plat::use_virtual_clock(false);
  }

  // Takes every queued WM_TOUCH (wParam, lParam) and dispatches the other messages.
  std::vector<std::pair<plat::WParam, plat::LParam>> take_touch_messages() {
    std::vector<std::pair<plat::WParam, plat::LParam>> out;
    plat::Message m;
    // Bounded: a message that keeps coming back (an unhandled paint) must not hang the test.
    for (int i = 0; i < 10000 && plat::peek_message(&m, true); ++i) {
      if (m.message == plat::WM_TOUCH && m.window == window)
        out.emplace_back(m.wparam, m.lparam);
      else
        plat::dispatch_message(m);
    }
    return out;
  }

  void drain() { take_touch_messages(); }
};

}  // namespace inputtest
