// The end of the process when the X display goes away under it (the server killed or the
// connection cut): Xlib's own answer exits through the static destructors, which wait on locks
// the lost thread still holds and hang the process for good, keeping its single-instance lock.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/window/sdl/sdl_events.h"
// Last: its macros (Cursor, None...) would rename the program's own names above.
#include <X11/Xlib.h>

namespace plat {

namespace {

std::mutex g_lost_mu;
std::function<void()> g_lost_handler;

// What the program saves may itself wait on the lost display; it gets this long.
constexpr auto kSaveTime = std::chrono::seconds(3);

int on_io_error(Display*) {
  std::fprintf(stderr, "window: the display went away; the program ends\n");
  std::thread([] {
    std::this_thread::sleep_for(kSaveTime);
    _exit(1);
  }).detach();
  std::function<void()> handler;
  if (g_lost_mu.try_lock()) {
    handler = g_lost_handler;
    g_lost_mu.unlock();
  }
  if (handler) handler();
  _exit(1);
}

}  // namespace

void set_display_lost_handler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(g_lost_mu);
  g_lost_handler = std::move(handler);
}

void watch_x11_display_loss() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::string_view(driver) == "x11") XSetIOErrorHandler(on_io_error);
}

}  // namespace plat
