// Keys and clicks sent to a real SDL window by xdotool reach the input devices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/input/input.h"
#include "platform/window/window.h"
#include "tests/support/test_env.h"

// The system's D-Bus library, which SDL's video start-up loads, keeps a buffer for the life of
// the process.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer finds this function by its unmangled name, hence the extern "C". The pattern
  // covers only leaks whose stack passes through that library, so others are still reported.
  return "leak:libdbus-1.so\n";
}

namespace {

plat::LResult proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
  return plat::def_window_proc(w, m, wp, lp);
}

// Pumps the window's messages until done() holds or the time is up.
bool pump_until(const std::function<bool()>& done, int ms = 30000) {
  // A steady clock keeps changes of the system time from stretching or cutting the wait.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    plat::Message m;
    while (plat::peek_message(&m, true)) plat::dispatch_message(m);
    // The queue is emptied before done() is asked, so a device read inside it comes after the
    // dispatch. done() runs once a round, so it may gather values over many reads.
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Asks xdotool for the X id of the window with this title. The option --sync waits until one
// matches, ^ and $ rule out longer titles, and head keeps the first id of several. The result is
// empty if the command cannot start or prints nothing.
std::string x_window_id(const std::string& title) {
  std::string cmd = "xdotool search --sync --name '^" + title + "$' 2>/dev/null | head -n1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "";
  char buf[64] = {};
  std::string id = fgets(buf, sizeof buf, p) ? buf : "";
  pclose(p);
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
  return id;
}

TEST(SdlInput, XdotoolKeysAndClicksReachTheDevices) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  if (testenv::run("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
  // Other display tests running beside this one would take the focus and the keys: run on a
  // display of our own where one can be had.
  if (!std::getenv("QUILLON_INPUT_SMOKE_CHILD") &&
      testenv::run("command -v xvfb-run >/dev/null") == 0) {
    // The link gives the path of the running binary whatever the working directory. The variable
    // set for the child keeps it from starting another child, and the filter limits it to this
    // test.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int rc = testenv::run("QUILLON_INPUT_SMOKE_CHILD=1 xvfb-run -a -s '-screen 0 1024x768x24' '" +
                          self + "' --gtest_filter=SdlInput.XdotoolKeysAndClicksReachTheDevices");
    // The child's exit code stands for the whole test, and the parent returns before it picks a
    // backend. Without xvfb-run the test goes on below, on the current display.
    EXPECT_EQ(rc, 0) << "the run on a display of its own failed (its output is above)";
    return;
  }
  ASSERT_TRUE(plat::set_backend(plat::Backend::sdl));

  // The process id keeps the title search from finding the window of another run.
  const std::string title = "input smoke " + std::to_string(getpid());
  plat::WindowClass wc;
  wc.proc = proc;
  wc.name = "InputSmoke";
  plat::register_class(wc);
  plat::CreateStruct cs;
  cs.class_name = wc.name;
  cs.name = std::u16string(title.begin(), title.end());
  cs.style = plat::WS_OVERLAPPED | plat::WS_CAPTION;
  cs.x = 0;
  cs.y = 0;
  cs.cx = 320;
  cs.cy = 240;
  plat::WindowHandle w = plat::create_window(cs);
  ASSERT_NE(w, nullptr);
  plat::show_window(w, plat::SW_SHOW);
  // The condition never holds, so this pumps messages for the full 200 ms and the false result
  // means nothing.
  pump_until([] { return false; }, 200);  // let the window appear

  auto system = plat::InputSystem::create();
  ASSERT_NE(system, nullptr);
  auto kb = system->create_device(plat::DeviceKind::keyboard);
  auto mouse = system->create_device(plat::DeviceKind::mouse);
  ASSERT_TRUE(kb->set_data_format(plat::DataFormat::keyboard));
  ASSERT_TRUE(mouse->set_data_format(plat::DataFormat::mouse));
  ASSERT_TRUE(kb->set_cooperative_level(w, true));
  ASSERT_TRUE(mouse->set_cooperative_level(w, true));

  std::string xid = x_window_id(title);
  ASSERT_FALSE(xid.empty()) << "xdotool cannot find the window";
  ASSERT_EQ(testenv::run("xdotool windowfocus --sync " + xid), 0);
  // The devices are tied to the focus, so acquiring waits until the platform layer itself reports
  // the window as foreground, which takes pumped messages even after xdotool is done.
  ASSERT_TRUE(pump_until([&] { return plat::get_foreground_window() == w; }))
      << "the window never got the focus";
  ASSERT_TRUE(kb->acquire());
  ASSERT_TRUE(mouse->acquire());

  uint8_t keys[256];
  // Input from another process arrives at no fixed moment, so the state is polled until the key
  // has the wanted value.
  auto key_is = [&](uint8_t code, uint8_t want) {
    return pump_until([&] {
      return kb->get_state(sizeof keys, keys) == plat::InputResult::ok && keys[code] == want;
    });
  };
  ASSERT_EQ(testenv::run("xdotool keydown Return"), 0);
  EXPECT_TRUE(key_is(plat::scan::enter, 0x80));
  // Both changes may arrive in the same poll. Keys are read as up or down and not as events, so
  // checking them one after the other misses neither.
  ASSERT_EQ(testenv::run("xdotool keyup Return keydown Up"), 0);
  EXPECT_TRUE(key_is(plat::scan::enter, 0));
  EXPECT_TRUE(key_is(plat::scan::up, 0x80));
  ASSERT_EQ(testenv::run("xdotool keyup Up"), 0);
  EXPECT_TRUE(key_is(plat::scan::up, 0));

  plat::MouseState s;
  int moved_x = 0;
  ASSERT_EQ(testenv::run("xdotool mousemove --window " + xid + " 50 60"), 0);
  // The move starts at the known point 50, 60 and goes 40 to the right, which gives the positive
  // dx checked below.
  ASSERT_EQ(testenv::run("xdotool mousemove --window " + xid + " 90 60 mousedown 1"), 0);
  EXPECT_TRUE(pump_until([&] {
    if (mouse->get_state(sizeof s, &s) != plat::InputResult::ok) return false;
    // Each read uses up the movement, so the parts are summed; the last read alone could miss what
    // came before the button press.
    moved_x += s.dx;
    return s.buttons[0] == 0x80;
  }));
  EXPECT_GT(moved_x, 0);
  plat::Point p;
  ASSERT_TRUE(plat::get_cursor_client_pos(w, &p));
  EXPECT_EQ(p.x, 90);
  EXPECT_EQ(p.y, 60);
  ASSERT_EQ(testenv::run("xdotool mouseup 1"), 0);
  EXPECT_TRUE(pump_until([&] {
    return mouse->get_state(sizeof s, &s) == plat::InputResult::ok && s.buttons[0] == 0;
  }));

  // A warp moves the cursor without counting as movement; the user's next move counts.
  int dx = 0;
  // Returning false keeps pump_until going for its full time, so movement that arrives late is
  // counted too.
  auto add_dx = [&] {
    if (mouse->get_state(sizeof s, &s) == plat::InputResult::ok) dx += s.dx;
    return false;
  };
  plat::Point origin;
  ASSERT_TRUE(plat::client_to_screen(w, &origin));
  ASSERT_TRUE(plat::warp_cursor(origin.x + 200, origin.y + 100));
  pump_until(add_dx, 300);
  EXPECT_EQ(dx, 0);
  ASSERT_TRUE(plat::get_cursor_client_pos(w, &p));
  EXPECT_EQ(p.x, 200);
  ASSERT_EQ(testenv::run("xdotool mousemove_relative 7 0"), 0);
  // The comma operator reads first and then tests the sum. dx is still 0 after the warp, so a
  // total of 7 is the relative move alone.
  EXPECT_TRUE(pump_until([&] { return add_dx(), dx == 7; }));

  plat::destroy_window(w);
}

}  // namespace
