// The backend without a display: windows exist only as records, the one display is a setting,
// and presented frames are kept for tests to look at.
#include <mutex>

#include "platform/window/window_internal.h"
#include "platform/window/window_testing.h"

namespace plat {

namespace {

std::mutex g_mu;
std::vector<DisplayInfo>& headless_displays() {
  static std::vector<DisplayInfo> list{
      {"headless", 0, 0, 1920, 1080, {1920, 1080, 60}, {{1920, 1080, 60}, {1280, 720, 60}}}};
  return list;
}
Point g_cursor;
std::u16string g_clipboard;
int g_failing_creations = 0;

class HeadlessBackend : public WindowBackend {
 public:
  Backend kind() const override { return Backend::headless; }
  bool create(WindowHandle) override {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_failing_creations == 0) return true;
    --g_failing_creations;
    return false;
  }
  void destroy(WindowHandle) override {}
  void geometry_changed(WindowHandle) override {}
  void visibility_changed(WindowHandle) override {}
  void title_changed(WindowHandle) override {}
  void raise(WindowHandle) override {}
  void capture_changed(WindowHandle, bool) override {}
  // Frames handed over by other threads are kept as presented already: nothing to show, but
  // the notice must go, or every wait of the window's thread would end at once.
  void pump() override { my_queue().frames_pending.store(false); }
  bool needs_polling() const override { return false; }
  void show_frame(WindowHandle) override {}
  std::vector<DisplayInfo> displays() override {
    std::lock_guard<std::mutex> lock(g_mu);
    return headless_displays();
  }
  Rect work_area() override {
    std::lock_guard<std::mutex> lock(g_mu);
    const DisplayInfo& d = headless_displays().front();
    return {d.x, d.y, d.x + d.width, d.y + d.height};
  }
  bool set_fullscreen(WindowHandle, int, int, int) override { return true; }
  bool get_cursor_pos(Point* p) override {
    std::lock_guard<std::mutex> lock(g_mu);
    *p = g_cursor;
    return true;
  }
  bool set_cursor_pos(int x, int y) override {
    std::lock_guard<std::mutex> lock(g_mu);
    g_cursor = {x, y};
    return true;
  }
  void show_cursor(bool) override {}
  void set_cursor(CursorObject*) override {}
  void forget_cursor(CursorObject*) override {}
  std::u16string clipboard() override {
    std::lock_guard<std::mutex> lock(g_mu);
    return g_clipboard;
  }
};

}  // namespace

void headless_set_displays(std::vector<DisplayInfo> list) {
  if (list.empty()) return;
  std::lock_guard<std::mutex> lock(g_mu);
  headless_displays() = std::move(list);
}

void headless_set_clipboard_text(const std::u16string& text) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_clipboard = text;
}

void headless_fail_window_creation(int count) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_failing_creations = count;
}

std::unique_ptr<WindowBackend> make_headless_backend() {
  return std::make_unique<HeadlessBackend>();
}

}  // namespace plat
