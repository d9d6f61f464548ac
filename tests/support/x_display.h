// A display server of a test's own, for whole-program runs in a real window: an Xvfb started on a
// free display number, xdotool commands sent to it, screenshots of a window read back as frames,
// and the server killed under a running game.
//
//   testenv::XDisplay x;
//   ASSERT_TRUE(x.ok()) << x.error();
//   run.env("DISPLAY", x.name()).env("QUILLON_BACKEND", "sdl").start();
//   testenv::XWindow w;
//   ASSERT_TRUE(x.wait_window("Quillon", &w));
//   x.xdotool("mousemove 100 200");
//   testenv::Frame f;
//   ASSERT_TRUE(x.shot(w, &f));
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include "tests/support/fixture_picture.h"

namespace testenv {

// A top-level window's X id and its client area on the screen.
struct XWindow {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;
};

class XDisplay {
 public:
  XDisplay(int width = 1600, int height = 1000);
  ~XDisplay();  // the server, if still running, is killed
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Whether the server runs (and Xvfb, xdotool and ffmpeg are there); error() says why not.
  bool ok() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  const std::string& name() const { return name_; }  // ":N"

  // An xdotool command line against this display; its exit status.
  int xdotool(const std::string& args);
  // Waits (polling, generously) for a visible window whose name matches the pattern.
  bool wait_window(const std::string& name_pattern, XWindow* out,
                   std::chrono::seconds limit = std::chrono::seconds(60));
  // The window's client area as it is on the screen, without the pointer.
  bool shot(const XWindow& w, Frame* out);
  // Shots of the window until one satisfies done(); false after the limit. The last shot is
  // left in *out.
  bool wait_for(const XWindow& w, const std::function<bool(const Frame&)>& done, Frame* out,
                std::chrono::seconds limit = std::chrono::seconds(60));
  // A window manager (openbox) takes the display's windows, framing and focusing them as a
  // desktop's does; false, with error(), when openbox is missing or did not come up.
  bool start_window_manager();
  // The server ends at once, as when its machine's session goes (its window manager with it).
  void kill();

 private:
  pid_t pid_ = -1;
  pid_t wm_pid_ = -1;
  std::string name_;
  std::string error_;
};

}  // namespace testenv
