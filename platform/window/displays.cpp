// Displays, the work area, screen modes of a window and the pointer, as the backend reports them.
#include <mutex>
#include <vector>

#include "platform/window/window.h"
#include "platform/window/window_core_internal.h"

namespace plat {

// Passes display, pointer, clipboard and text-input requests to the current backend and adds the
// little state the backend does not keep. set_fullscreen saves a window's style and place in its
// record when it leaves windowed mode, then reshapes it through the window calls before the
// backend switches the screen. The text-input flag and the composition text are guarded by
// g_text_mu, which is released before the backend is called.
std::vector<DisplayInfo> displays() {
  return current_backend().displays();
}
Rect work_area() {
  return current_backend().work_area();
}
// Mode 0 is windowed with the given client size, mode 1 takes the given size at the first
// display's origin, and mode 2 covers that display at its own size.
bool set_fullscreen(WindowHandle w, int mode, int width, int height) {
  if (!is_window(w) || mode < 0 || mode > 2 || width <= 0 || height <= 0) return false;
  std::vector<DisplayInfo> list = displays();
  if (list.empty()) return false;
  const DisplayInfo& d = list.front();
  int old_mode;
  uint32_t windowed_style;
  Rect windowed_rect;
  {
    Lock lock(state_mutex());
    old_mode = w->fs_mode;
    // Saved only on the way out of windowed mode: a switch from 1 to 2 must not overwrite the
    // windowed place with a full-screen one.
    if (old_mode == 0) {
      w->windowed_style = w->style;
      w->windowed_rect = w->window;
    }
    windowed_style = w->windowed_style;
    windowed_rect = w->windowed_rect;
    w->fs_mode = mode;
  }
  if (mode == 0) {
    if (old_mode != 0) set_window_style(w, windowed_style);
    Rect r{0, 0, width, height};
    // Grows the client size to the outer size under the style just restored, so the style has to
    // be set first.
    adjust_window_rect(&r, get_window_style(w), false, 0);
    int x = windowed_rect.left, y = windowed_rect.top;
    // A window that was windowed already stays where it is now; only a return from full screen
    // uses the saved corner.
    if (old_mode == 0) {
      Rect now;
      get_window_rect(w, &now);
      x = now.left;
      y = now.top;
    }
    move_window(w, x, y, r.width(), r.height(), true);
  } else {
    set_window_style(w, WS_POPUP | (windowed_style & (WS_SYSMENU | WS_MINIMIZEBOX)));
    int cw = mode == 1 ? width : d.width, ch = mode == 1 ? height : d.height;
    move_window(w, d.x, d.y, cw, ch, true);
  }
  if (!w->native) return true;
  return current_backend().set_fullscreen(w, mode, width, height);
}

bool get_cursor_pos(Point* p) {
  return p && current_backend().get_cursor_pos(p);
}
bool set_cursor_pos(int x, int y) {
  return current_backend().set_cursor_pos(x, y);
}
void show_cursor(bool show) {
  current_backend().show_cursor(show);
}

namespace {
std::mutex g_text_mu;
bool g_text_input = false;
std::u16string g_composition;
}  // namespace

void set_text_input(WindowHandle w, bool on, const Rect* caret) {
  {
    std::lock_guard<std::mutex> lock(g_text_mu);
    g_text_input = on;
    // Switching input off drops half-composed text, so text_composition does not return it later.
    if (!on) g_composition.clear();
  }
  current_backend().text_input(w, on, caret);
}

bool text_input_enabled() {
  std::lock_guard<std::mutex> lock(g_text_mu);
  return g_text_input;
}

std::u16string text_composition() {
  std::lock_guard<std::mutex> lock(g_text_mu);
  return g_composition;
}

void set_text_composition(const std::u16string& text) {
  std::lock_guard<std::mutex> lock(g_text_mu);
  g_composition = text;
}

std::u16string clipboard_text() { return current_backend().clipboard(); }

}  // namespace plat
