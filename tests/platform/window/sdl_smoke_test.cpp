// The SDL backend on a real display (Xvfb in CI): a window of the asked client size, frames
// handed over from another thread, closing through the usual messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/time/time.h"
#include "platform/window/sdl/sdl_events.h"
#include "platform/window/window.h"
#include "platform/window/window_testing.h"

// SDL's video start-up leaves allocations of the desktop-bus library behind on purpose.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

// Under Xvfb the window's pictures go through Mesa's software rasteriser, whose worker threads
// hand work over with futexes that ThreadSanitizer cannot see (the library is not instrumented):
// it then reports Mesa's own mutexes as racing. Nothing of ours is in those reports.
extern "C" const char* __tsan_default_suppressions() {
  return "race:swrast_dri.so\n";
}

namespace {

// Points at the running test's local vector while it records; while it is null, proc records
// nothing. It is set before the window is created, or WM_CREATE would be missed, and cleared
// before the vector goes out of scope.
std::vector<uint32_t>* g_seen = nullptr;

// A captioned window of its own class, on the real window backend.
plat::WindowHandle MakeWindow(const char* class_name, plat::WindowProc proc, int cx, int cy) {
  plat::WindowClass wc;
  wc.name = class_name;
  wc.proc = proc;
  plat::register_class(wc);
  plat::CreateStruct cs;
  cs.class_name = class_name;
  cs.style = plat::WS_OVERLAPPED | plat::WS_CAPTION;
  // These are outer sizes. Unlike the first test, nothing here grows them by the frame, so the
  // client area comes out smaller than cx by cy.
  cs.cx = cx;
  cs.cy = cy;
  return plat::create_window(cs);
}

plat::LResult proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
  if (g_seen) g_seen->push_back(m);
  // The WM_QUIT posted here is what ends the test's loop once the window is gone.
  if (m == plat::WM_DESTROY) plat::post_quit_message(0);
  return plat::def_window_proc(w, m, wp, lp);
}

TEST(SdlSmokeTest, RealWindowCreatesPresentsAndClosesThroughTheMessageLoop) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  // The software renderer: the GL one under Xvfb compiles shaders that the leak checker
  // cannot follow.
  setenv("SDL_RENDER_DRIVER", "software", 1);
  ASSERT_TRUE(plat::set_backend(plat::Backend::sdl));
  std::vector<uint32_t> seen;
  g_seen = &seen;
  plat::WindowClass wc;
  wc.name = "test.sdl";
  wc.proc = proc;
  plat::register_class(wc);
  plat::Rect r{0, 0, 1280, 720};
  const uint32_t style = plat::WS_OVERLAPPED | plat::WS_CAPTION | plat::WS_SYSMENU;
  // Grows the wanted client rectangle by the frame. create_window takes outer sizes, so without
  // this step the client area would fall short of 1280 by 720.
  plat::adjust_window_rect(&r, style, false, 0);
  plat::CreateStruct cs;
  cs.class_name = "test.sdl";
  cs.style = style;
  cs.cx = r.width();
  cs.cy = r.height();
  cs.name = u"smoke 100%";
  plat::WindowHandle w = plat::create_window(cs);
  ASSERT_NE(w, nullptr);
  plat::show_window(w, plat::SW_SHOW);
  plat::Rect c;
  plat::get_client_rect(w, &c);
  EXPECT_EQ(c.width(), 1280);
  EXPECT_EQ(c.height(), 720);

  // An SDL event names its window by this number, so it is fetched here, while the window surely
  // exists, and the drawer only copies it into the event.
  const uint32_t id = SDL_GetWindowID(plat::sdl_window(w));
  std::vector<uint32_t> frame(320 * 180, 0x00FF8000);
  // The drawer hands over five frames of 320 by 180, each to be stretched four times to fill 1280
  // by 720, and only then asks for the close. SDL_PushEvent may be called from any thread.
  std::thread drawer([&] {
    for (int i = 0; i < 5; ++i)
      plat::present_frame(w, frame.data(), 320, 180, 320 * 4, 0, 0, 1280, 720);
    // What the desktop sends when the user closes the window.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = id;
    SDL_PushEvent(&e);
  });
  plat::Event tick;
  plat::PeriodicTimer timer;
  // Sets tick about every 16 ms. The wait below has no time-out of its own, so this is what brings
  // the loop back to its 30-second limit when no message comes.
  timer.start(16, &tick);
  bool quit = false;
  const uint32_t start = plat::tick_count_ms();
  while (!quit && plat::tick_count_ms() - start < 30000) {
    plat::wait_event_or_message(&tick, plat::kInfinite);
    plat::Message m;
    while (plat::peek_message(&m, true)) {
      // WM_QUIT belongs to no window and is not dispatched. The break leaves only the inner loop;
      // quit then ends the outer one.
      if (m.message == plat::WM_QUIT) {
        quit = true;
        break;
      }
      plat::dispatch_message(m);
    }
  }
  // The drawer uses w, id and frame by reference, so it must have ended before any of them goes
  // out of scope.
  drawer.join();
  timer.stop();
  EXPECT_TRUE(quit);
  EXPECT_FALSE(plat::is_window(w));
  EXPECT_EQ(plat::presented_frame_count(w), 0u);  // gone with the window
  // Looks for presence only, not for order. Together the four messages show the route of the
  // close: system command, close, then destroy.
  auto has = [&](uint32_t m) { return std::find(seen.begin(), seen.end(), m) != seen.end(); };
  EXPECT_TRUE(has(plat::WM_CREATE));
  EXPECT_TRUE(has(plat::WM_SYSCOMMAND));
  EXPECT_TRUE(has(plat::WM_CLOSE));
  EXPECT_TRUE(has(plat::WM_DESTROY));
  g_seen = nullptr;
  plat::unregister_class("test.sdl");
  EXPECT_TRUE(plat::set_backend(plat::Backend::headless));
}

struct Got {
  uint32_t message;
  plat::WParam wparam;
  plat::LParam lparam;
};
std::vector<Got>* g_got = nullptr;

plat::LResult input_proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
  // The lower-numbered messages, such as those of creation, are left out, so that the size of the
  // list can serve as a count of input messages.
  if (g_got && m >= plat::WM_KEYDOWN && m != plat::WM_PAINT) g_got->push_back({m, wp, lp});
  return plat::def_window_proc(w, m, wp, lp);
}

TEST(SdlSmokeTest, SdlEventsBecomeWindowMessagesAndReachTheWatch) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  ASSERT_TRUE(plat::set_backend(plat::Backend::sdl));
  std::vector<Got> got;
  g_got = &got;
  // The watch is not removed in this test, so the counter it writes to must outlive the test.
  // Being static, it also needs no capture.
  static int watched = 0;
  plat::add_sdl_event_watch([](const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN) ++watched;
  });
  plat::WindowHandle w = MakeWindow("test.sdl.input", input_proc, 400, 300);
  ASSERT_NE(w, nullptr);
  SDL_Window* sw = plat::sdl_window(w);
  ASSERT_NE(sw, nullptr);
  const uint32_t id = SDL_GetWindowID(sw);

  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = id;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = SDL_SCANCODE_A;
  SDL_PushEvent(&e);
  // SDL_PushEvent copies the event into the queue, so the same structure can be changed and pushed
  // again; window and state carry over from the first key.
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  e.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&e);
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.windowID = id;
  b.button.button = SDL_BUTTON_LEFT;
  b.button.state = SDL_PRESSED;
  b.button.x = 12;
  b.button.y = 34;
  SDL_PushEvent(&b);
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  t.text.windowID = id;
  std::snprintf(t.text.text, sizeof t.text.text, "%s", "\xe3\x81\x82");  // U+3042
  SDL_PushEvent(&t);

  plat::Message m;
  const uint32_t start = plat::tick_count_ms();
  // Five messages are looked up below: two key presses, the character of the Alt key press, the
  // click and the typed character. The short wait lets the limit be checked when nothing arrives.
  while (got.size() < 5 && plat::tick_count_ms() - start < 30000) {
    plat::wait_event_or_message(nullptr, 50);
    while (plat::peek_message(&m, true)) plat::dispatch_message(m);
  }
  // Gives the first message with this number and wparam, or null. The pointer leads into got, so
  // it holds only while no further message is recorded.
  auto find = [&](uint32_t msg, plat::WParam wp) -> const Got* {
    for (const Got& g : got)
      if (g.message == msg && g.wparam == wp) return &g;
    return nullptr;
  };
  EXPECT_NE(find(plat::WM_KEYDOWN, 0x41), nullptr);
  const Got* sys = find(plat::WM_SYSKEYDOWN, 0x0D);
  ASSERT_NE(sys, nullptr);
  // Bit 29 of a key message's lparam says that Alt was held; KMOD_LALT on the Return event has to
  // end up there.
  EXPECT_NE(sys->lparam & (plat::LParam(1) << 29), 0);
  const Got* syschar = find(plat::WM_SYSCHAR, 13);
  ASSERT_NE(syschar, nullptr);
  EXPECT_NE(syschar->lparam & (plat::LParam(1) << 29), 0);
  const Got* click = nullptr;
  for (const Got& g : got)
    if (g.message == plat::WM_LBUTTONDOWN) click = &g;
  ASSERT_NE(click, nullptr);
  // The position is packed with x in the low 16 bits and y above it: (12, 34) becomes 0x0022000C.
  EXPECT_EQ(click->lparam & 0xFFFF, 12);
  EXPECT_EQ((click->lparam >> 16) & 0xFFFF, 34);
  // The three UTF-8 bytes E3 81 82 carry the bits 3, 01 and 02, so 0x3000 + 0x40 + 2 gives the
  // single UTF-16 unit 0x3042.
  EXPECT_NE(find(plat::WM_CHAR, 0x3042), nullptr);
  // The two key presses; the mouse and text events do not count.
  EXPECT_EQ(watched, 2);

  plat::destroy_window(w);
  g_got = nullptr;
  plat::unregister_class("test.sdl.input");
  EXPECT_TRUE(plat::set_backend(plat::Backend::headless));
}

// The maps of the process name every shared object it has loaded.
bool process_maps_name(const char* fragment) {
  // If the file cannot be opened, the first getline fails and the answer is false.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}

TEST(SdlSmokeTest, WindowOnADisplayWithoutDirectRenderingShowsFramesWithoutLoadingOpenGl) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  // The first test sets this variable for the whole process. It has to go, so that the backend
  // makes its own choice of renderer.
  unsetenv("SDL_RENDER_DRIVER");
  ASSERT_TRUE(plat::set_backend(plat::Backend::sdl));
  plat::WindowHandle w = MakeWindow("test.sdl.renderer", plat::def_window_proc, 320, 180);
  ASSERT_NE(w, nullptr);
  SDL_Window* sw = plat::sdl_window(w);
  ASSERT_NE(sw, nullptr);
  // GTEST_SKIP returns from the test, so window, class and backend are put back before it.
  if (!plat::x11_lacks_direct_rendering(sw)) {
    plat::destroy_window(w);
    plat::unregister_class("test.sdl.renderer");
    plat::set_backend(plat::Backend::headless);
    GTEST_SKIP() << "the display offers direct rendering";
  }
  plat::show_window(w, plat::SW_SHOW);
  std::vector<uint32_t> frame(320 * 180, 0x00336699);
  plat::present_frame(w, frame.data(), 320, 180, 320 * 4, 0, 0, 320, 180);
  const uint32_t start = plat::tick_count_ms();
  // The window may have no renderer yet when the frame is handed over. Handling messages on this
  // thread gives the backend the chance to make one, for up to ten seconds.
  while (!SDL_GetRenderer(sw) && plat::tick_count_ms() - start < 10000) {
    plat::wait_event_or_message(nullptr, 20);
    plat::Message m;
    while (plat::peek_message(&m, true)) plat::dispatch_message(m);
  }
  SDL_Renderer* renderer = SDL_GetRenderer(sw);
  ASSERT_NE(renderer, nullptr);
  SDL_RendererInfo ri;
  ASSERT_EQ(SDL_GetRendererInfo(renderer, &ri), 0);
  EXPECT_STREQ(ri.name, "software");
  // A software OpenGL driver, once loaded, stays for the life of the display connection.
  EXPECT_FALSE(process_maps_name("_dri.so"));
  // Mesa's software drivers may compile their shaders with LLVM, so its library would be a second
  // trace of OpenGL having been loaded.
  EXPECT_FALSE(process_maps_name("libLLVM"));
  plat::destroy_window(w);
  plat::unregister_class("test.sdl.renderer");
  EXPECT_TRUE(plat::set_backend(plat::Backend::headless));
}

}  // namespace
