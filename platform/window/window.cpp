// The window core: classes, window records, per-thread message queues, dispatch, focus and the
// waits. Backends only make native windows and turn native events into messages.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/window/window.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace {

constexpr int kBorder = 3;
constexpr int kCaption = 23;
constexpr int kMenu = 20;

std::recursive_mutex g_state;
std::condition_variable_any g_sent_cv;
std::map<std::string, std::shared_ptr<WindowClassRec>> g_classes;
std::set<WindowHandle> g_live;
std::map<std::thread::id, std::unique_ptr<ThreadQueue>> g_queues;
WindowHandle g_active = nullptr;
WindowHandle g_focus = nullptr;
WindowHandle g_capture = nullptr;
WindowHandle g_foreground = nullptr;

std::mutex g_backend_mu;
std::unique_ptr<WindowBackend> g_backend;

using Lock = std::unique_lock<std::recursive_mutex>;

Rect frame_for(uint32_t style, bool menu) {
  Rect f;
  if ((style & WS_CAPTION) == WS_CAPTION) {
    f = {kBorder, kBorder + kCaption, kBorder, kBorder};
  } else if (style & (WS_BORDER | WS_THICKFRAME)) {
    f = {1, 1, 1, 1};
  }
  if (menu) f.top += kMenu;
  return f;
}

ThreadQueue& queue_of_locked(std::thread::id tid) {
  auto& q = g_queues[tid];
  if (!q) {
    q = std::make_unique<ThreadQueue>();
    q->tid = tid;
  }
  return *q;
}

WindowHandle top_level_of_locked(WindowHandle w) {
  while (w && (w->style & WS_CHILD) && w->parent && is_live_locked(w->parent)) w = w->parent;
  return w;
}

// Screen position of the client area's origin.
Point client_origin_locked(WindowHandle w) {
  Point p{w->window.left + w->frame.left, w->window.top + w->frame.top};
  if ((w->style & WS_CHILD) && w->parent && is_live_locked(w->parent)) {
    Point o = client_origin_locked(w->parent);
    p.x += o.x;
    p.y += o.y;
  }
  return p;
}

LParam make_lparam(int lo, int hi) {
  return LParam(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16));
}

bool has_pending_locked(ThreadQueue& q) {
  if (!q.posted.empty() || !q.sent.empty() || q.quit) return true;
  for (WindowHandle w : g_live)
    if (w->owner == q.tid && w->needs_paint && w->visible && !w->destroying) return true;
  return false;
}

// Handles messages other threads sent to this thread's windows.
void process_sent() {
  Lock lock(g_state);
  ThreadQueue& q = queue_of_locked(std::this_thread::get_id());
  while (!q.sent.empty()) {
    SentCall* call = q.sent.front();
    q.sent.pop_front();
    WindowProc proc = nullptr;
    if (is_live_locked(call->msg.window)) proc = call->msg.window->proc;
    lock.unlock();
    LResult r =
        proc ? proc(call->msg.window, call->msg.message, call->msg.wparam, call->msg.lparam) : 0;
    lock.lock();
    call->result = r;
    call->done = true;
    g_sent_cv.notify_all();
  }
}

void pump_native() {
  current_backend().pump();
}

void send_focus_change(WindowHandle old_focus, WindowHandle new_focus) {
  if (old_focus) send_message(old_focus, WM_KILLFOCUS, WParam(new_focus), 0);
  if (new_focus) send_message(new_focus, WM_SETFOCUS, WParam(old_focus), 0);
}

// Activation common to program calls and the desktop's focus changes.
WindowHandle activate(WindowHandle w, bool from_user) {
  WindowHandle prev, old_focus = nullptr;
  bool change_focus = false;
  {
    Lock lock(g_state);
    if (w && !is_live_locked(w)) return nullptr;
    w = top_level_of_locked(w);
    prev = g_active;
    if (prev == w) return prev;
    g_active = w;
    g_foreground = w;
    if (!w || !g_focus || top_level_of_locked(g_focus) != w) {
      old_focus = g_focus;
      g_focus = w;
      change_focus = old_focus != w;
    }
  }
  if (prev && is_window(prev)) send_message(prev, WM_ACTIVATE, WA_INACTIVE, LParam(w));
  if (w) send_message(w, WM_ACTIVATE, WA_ACTIVE, LParam(prev));
  if (change_focus) send_focus_change(old_focus && is_window(old_focus) ? old_focus : nullptr, w);
  if (w && !from_user) current_backend().raise(w);
  return prev;
}

}  // namespace

// --- shared with backends ----------------------------------------------------------------------

std::recursive_mutex& state_mutex() {
  return g_state;
}

ThreadQueue& my_queue() {
  Lock lock(g_state);
  return queue_of_locked(std::this_thread::get_id());
}

bool is_live_locked(WindowHandle w) {
  return w && g_live.count(w) != 0;
}

std::thread::id get_window_thread(WindowHandle w) {
  Lock lock(g_state);
  return is_live_locked(w) ? w->owner : std::thread::id();
}

std::vector<WindowHandle> live_windows_locked() {
  return {g_live.begin(), g_live.end()};
}

WindowBackend& current_backend() {
  std::lock_guard<std::mutex> lock(g_backend_mu);
  if (!g_backend) {
    const char* env = std::getenv("QUILLON_BACKEND");
    std::string want = env ? env : "";
    bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (want == "sdl" || (want != "headless" && display)) {
      g_backend = make_sdl_backend();
      if (!g_backend && want == "sdl")
        std::fprintf(stderr, "window: SDL video could not start; running headless\n");
    }
    if (!g_backend) g_backend = make_headless_backend();
  }
  return *g_backend;
}

Backend backend() {
  return current_backend().kind();
}

bool set_backend(Backend b) {
  {
    Lock lock(g_state);
    if (!g_live.empty()) return false;
  }
  std::lock_guard<std::mutex> lock(g_backend_mu);
  if (g_backend && g_backend->kind() == b) return true;
  std::unique_ptr<WindowBackend> next =
      b == Backend::sdl ? make_sdl_backend() : make_headless_backend();
  if (!next) return false;
  g_backend.reset();
  g_backend = std::move(next);
  return true;
}

void native_moved(WindowHandle w, int client_x, int client_y) {
  LParam lp;
  {
    Lock lock(g_state);
    if (!is_live_locked(w)) return;
    int wd = w->window.width(), ht = w->window.height();
    w->window.left = client_x - w->frame.left;
    w->window.top = client_y - w->frame.top;
    w->window.right = w->window.left + wd;
    w->window.bottom = w->window.top + ht;
    lp = make_lparam(client_x, client_y);
  }
  send_message(w, WM_MOVE, 0, lp);
}

void native_resized(WindowHandle w, int client_w, int client_h) {
  WParam kind;
  {
    Lock lock(g_state);
    if (!is_live_locked(w)) return;
    w->window.right = w->window.left + w->frame.left + client_w + w->frame.right;
    w->window.bottom = w->window.top + w->frame.top + client_h + w->frame.bottom;
    w->needs_paint = true;
    kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
  }
  send_message(w, WM_SIZE, kind, make_lparam(client_w, client_h));
}

void native_focus(WindowHandle w, bool gained) {
  if (gained) {
    activate(w, true);
    return;
  }
  WindowHandle was_focus = nullptr;
  bool was_active = false;
  {
    Lock lock(g_state);
    if (g_active != w) return;
    was_active = true;
    g_active = nullptr;
    g_foreground = nullptr;
    was_focus = g_focus;
    g_focus = nullptr;
  }
  if (was_active) send_message(w, WM_ACTIVATE, WA_INACTIVE, 0);
  if (was_focus && is_window(was_focus)) send_message(was_focus, WM_KILLFOCUS, 0, 0);
}

void native_state(WindowHandle w, bool minimized, bool maximized) {
  Lock lock(g_state);
  if (!is_live_locked(w)) return;
  w->minimized = minimized;
  w->maximized = maximized;
}

void queue_input(WindowHandle w, uint32_t message, WParam wp, LParam lp) {
  post_message(w, message, wp, lp);
}

// --- displays ----------------------------------------------------------------------------------

std::vector<DisplayInfo> displays() {
  return current_backend().displays();
}
Rect work_area() {
  return current_backend().work_area();
}
int caption_height() {
  return kCaption;
}

// --- classes -----------------------------------------------------------------------------------

RegisterResult register_class(const WindowClass& wc) {
  if (wc.name.empty() || !wc.proc || wc.extra_words < 0) return RegisterResult::failed;
  Lock lock(g_state);
  if (g_classes.count(wc.name)) return RegisterResult::already_exists;
  auto rec = std::make_shared<WindowClassRec>();
  rec->wc = wc;
  g_classes[wc.name] = rec;
  return RegisterResult::registered;
}

bool unregister_class(const std::string& name) {
  Lock lock(g_state);
  auto it = g_classes.find(name);
  if (it == g_classes.end()) return false;
  for (WindowHandle w : g_live)
    if (w->cls == it->second) return false;
  g_classes.erase(it);
  return true;
}

// --- creation ----------------------------------------------------------------------------------

bool adjust_window_rect(Rect* r, uint32_t style, bool menu, uint32_t) {
  if (!r) return false;
  Rect f = frame_for(style, menu);
  r->left -= f.left;
  r->top -= f.top;
  r->right += f.right;
  r->bottom += f.bottom;
  return true;
}

WindowHandle create_window_internal(const CreateStruct& cs, const void* message_param,
                                    bool allow_native, bool is_dialog) {
  auto* w = new WindowRec;
  {
    Lock lock(g_state);
    auto it = g_classes.find(cs.class_name);
    if (it == g_classes.end()) {
      delete w;
      return nullptr;
    }
    w->cls = it->second;
    w->proc = it->second->wc.proc;
    w->extra.assign(size_t(it->second->wc.extra_words), 0);
    w->icon_big = WParam(it->second->wc.icon);
    w->icon_small = WParam(it->second->wc.small_icon);
  }
  w->owner = std::this_thread::get_id();
  w->instance = cs.instance;
  w->menu = cs.menu;
  w->parent = cs.parent;
  w->style = cs.style & ~WS_VISIBLE;
  w->ex_style = cs.ex_style;
  w->title = cs.name;
  w->is_dialog = is_dialog;
  w->frame = frame_for(w->style, cs.menu != nullptr && !(cs.style & WS_CHILD));
  int x = cs.x, y = cs.y, cx = cs.cx, cy = cs.cy;
  if (cx == CW_USEDEFAULT) {
    cx = 800 + w->frame.left + w->frame.right;
    cy = 600 + w->frame.top + w->frame.bottom;
  }
  if (x == CW_USEDEFAULT) {
    Rect area = work_area();
    x = area.left + 64;
    y = area.top + 64;
  }
  w->window = {x, y, x + cx, y + cy};

  {
    Lock lock(g_state);
    if (w->parent && !is_live_locked(w->parent)) w->parent = nullptr;
    g_live.insert(w);
  }
  LParam lp = LParam(message_param ? message_param : &cs);

  // Win32 sends this one before WM_NCCREATE; procedures must cope with not knowing the window.
  MinMaxInfo mmi{};
  mmi.max_track_size = {cx, cy};
  send_message(w, WM_GETMINMAXINFO, 0, LParam(&mmi));

  if (allow_native && !(w->style & WS_CHILD)) {
    bool native = current_backend().create(w);
    Lock lock(g_state);
    if (!native) {
      g_live.erase(w);
      delete w;
      return nullptr;
    }
    w->native = true;
  }
  if (send_message(w, WM_NCCREATE, 0, lp) == 0) {
    send_message(w, WM_NCDESTROY, 0, 0);
    if (w->native) current_backend().destroy(w);
    Lock lock(g_state);
    g_live.erase(w);
    delete w;
    return nullptr;
  }
  if (send_message(w, WM_CREATE, 0, lp) == -1) {
    destroy_window(w);
    return nullptr;
  }
  if (cs.style & WS_VISIBLE) {
    Lock lock(g_state);
    if (is_live_locked(w)) w->style |= WS_VISIBLE;
    lock.unlock();
    if (is_window(w)) show_window(w, SW_SHOW);
  }
  return is_window(w) ? w : nullptr;
}

WindowHandle create_window(const CreateStruct& cs, const void* message_param) {
  return create_window_internal(cs, message_param, true, false);
}

bool destroy_window(WindowHandle w) {
  std::vector<WindowHandle> children;
  bool deactivated = false, lost_focus = false;
  {
    Lock lock(g_state);
    if (!is_live_locked(w) || w->destroying) return false;
    if (w->owner != std::this_thread::get_id()) return false;
    w->destroying = true;
    w->visible = false;
    for (WindowHandle c : g_live)
      if (c->parent == w) children.push_back(c);
    if (g_active == w) {
      g_active = nullptr;
      deactivated = true;
    }
    if (g_foreground == w) g_foreground = nullptr;
    if (g_focus && (g_focus == w || top_level_of_locked(g_focus) == w)) {
      lost_focus = true;
      g_focus = nullptr;
    }
    if (g_capture == w) g_capture = nullptr;
  }
  if (deactivated) send_message(w, WM_ACTIVATE, WA_INACTIVE, 0);
  if (lost_focus) send_message(w, WM_KILLFOCUS, 0, 0);
  if (w->native) current_backend().visibility_changed(w);
  send_message(w, WM_DESTROY, 0, 0);
  for (WindowHandle c : children) destroy_window(c);
  send_message(w, WM_NCDESTROY, 0, 0);
  if (w->native) current_backend().destroy(w);
  Lock lock(g_state);
  g_live.erase(w);
  for (auto& [tid, q] : g_queues) {
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(),
                                   [w](const Message& m) { return m.window == w; }),
                    q->posted.end());
  }
  for (WindowHandle c : g_live)
    if (c->parent == w) c->parent = nullptr;
  delete w;
  return true;
}

bool is_window(WindowHandle w) {
  Lock lock(g_state);
  return is_live_locked(w) && !w->destroying;
}

intptr_t get_window_long(WindowHandle w, int index) {
  Lock lock(g_state);
  if (!is_live_locked(w)) return 0;
  if (index == GWLP_USERDATA) return w->user_data;
  if (index < 0 || size_t(index) >= w->extra.size()) return 0;
  return w->extra[size_t(index)];
}

intptr_t set_window_long(WindowHandle w, int index, intptr_t value) {
  Lock lock(g_state);
  if (!is_live_locked(w)) return 0;
  intptr_t* slot = nullptr;
  if (index == GWLP_USERDATA) {
    slot = &w->user_data;
  } else if (index >= 0 && size_t(index) < w->extra.size()) {
    slot = &w->extra[size_t(index)];
  }
  if (!slot) return 0;
  intptr_t old = *slot;
  *slot = value;
  return old;
}

uint32_t get_window_style(WindowHandle w) {
  Lock lock(g_state);
  if (!is_live_locked(w)) return 0;
  return w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0) |
         (w->maximized ? WS_MAXIMIZE : 0);
}

void set_window_style(WindowHandle w, uint32_t style) {
  {
    Lock lock(g_state);
    if (!is_live_locked(w)) return;
    Rect client{0, 0, w->window.width() - w->frame.left - w->frame.right,
                w->window.height() - w->frame.top - w->frame.bottom};
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    Point origin{w->window.left + w->frame.left, w->window.top + w->frame.top};
    w->frame = frame_for(w->style, w->menu != nullptr && !(w->style & WS_CHILD));
    w->window = {origin.x - w->frame.left, origin.y - w->frame.top,
                 origin.x + client.right + w->frame.right,
                 origin.y + client.bottom + w->frame.bottom};
  }
  if (w->native) current_backend().geometry_changed(w);
}

WindowHandle get_parent(WindowHandle w) {
  Lock lock(g_state);
  return is_live_locked(w) ? w->parent : nullptr;
}

std::string get_class_name(WindowHandle w) {
  Lock lock(g_state);
  return is_live_locked(w) ? w->cls->wc.name : std::string();
}

// --- geometry ----------------------------------------------------------------------------------

bool get_window_rect(WindowHandle w, Rect* r) {
  Lock lock(g_state);
  if (!r || !is_live_locked(w)) return false;
  Point o = client_origin_locked(w);
  *r = {o.x - w->frame.left, o.y - w->frame.top, o.x - w->frame.left + w->window.width(),
        o.y - w->frame.top + w->window.height()};
  return true;
}

bool get_client_rect(WindowHandle w, Rect* r) {
  Lock lock(g_state);
  if (!r || !is_live_locked(w)) return false;
  *r = {0, 0, std::max(0, w->window.width() - w->frame.left - w->frame.right),
        std::max(0, w->window.height() - w->frame.top - w->frame.bottom)};
  return true;
}

bool client_to_screen(WindowHandle w, Point* p) {
  Lock lock(g_state);
  if (!p || !is_live_locked(w)) return false;
  Point o = client_origin_locked(w);
  p->x += o.x;
  p->y += o.y;
  return true;
}

bool screen_to_client(WindowHandle w, Point* p) {
  Lock lock(g_state);
  if (!p || !is_live_locked(w)) return false;
  Point o = client_origin_locked(w);
  p->x -= o.x;
  p->y -= o.y;
  return true;
}

bool move_window(WindowHandle w, int x, int y, int width, int height, bool repaint) {
  bool moved, sized;
  LParam pos, size;
  {
    Lock lock(g_state);
    if (!is_live_locked(w)) return false;
    width = std::max(0, width);
    height = std::max(0, height);
    moved = w->window.left != x || w->window.top != y;
    sized = w->window.width() != width || w->window.height() != height;
    w->window = {x, y, x + width, y + height};
    if (repaint || sized) w->needs_paint = true;
    pos = make_lparam(x + w->frame.left, y + w->frame.top);
    size = make_lparam(std::max(0, width - w->frame.left - w->frame.right),
                       std::max(0, height - w->frame.top - w->frame.bottom));
  }
  if (w->native) current_backend().geometry_changed(w);
  if (moved) send_message(w, WM_MOVE, 0, pos);
  if (sized) send_message(w, WM_SIZE, SIZE_RESTORED, size);
  return true;
}

bool set_window_pos(WindowHandle w, WindowHandle, int x, int y, int cx, int cy, uint32_t flags) {
  Rect r;
  {
    Lock lock(g_state);
    if (!is_live_locked(w)) return false;
    r = w->window;
  }
  if (flags & SWP_NOMOVE) {
    x = r.left;
    y = r.top;
  }
  if (flags & SWP_NOSIZE) {
    cx = r.width();
    cy = r.height();
  }
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
    move_window(w, x, y, cx, cy, true);
  if (flags & SWP_SHOWWINDOW) show_window(w, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) show_window(w, SW_HIDE);
  return true;
}

bool show_window(WindowHandle w, int cmd) {
  bool was_visible, now_visible, activate_it;
  {
    Lock lock(g_state);
    if (!is_live_locked(w)) return false;
    was_visible = w->visible;
    switch (cmd) {
      case SW_HIDE:
        w->visible = false;
        break;
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
      case SW_SHOWMINNOACTIVE:
        w->visible = true;
        w->minimized = true;
        break;
      case SW_SHOWMAXIMIZED:
        w->visible = true;
        w->minimized = false;
        w->maximized = true;
        break;
      case SW_RESTORE:
        w->visible = true;
        w->minimized = false;
        w->maximized = false;
        break;
      default:
        w->visible = true;
        break;
    }
    now_visible = w->visible;
    if (now_visible && !was_visible) w->needs_paint = true;
    activate_it = now_visible && !(w->style & WS_CHILD) &&
                  (cmd == SW_SHOWNORMAL || cmd == SW_SHOW || cmd == SW_SHOWDEFAULT ||
                   cmd == SW_RESTORE || cmd == SW_SHOWMAXIMIZED);
  }
  if (now_visible != was_visible) send_message(w, WM_SHOWWINDOW, now_visible ? 1 : 0, 0);
  if (w->native) current_backend().visibility_changed(w);
  if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) {
    send_message(w, WM_SIZE, SIZE_MINIMIZED, 0);
  }
  if (activate_it) activate(w, false);
  if (!now_visible) {
    Lock lock(g_state);
    bool was_active = g_active == w;
    lock.unlock();
    if (was_active) native_focus(w, false);
  }
  return was_visible;
}

bool is_window_visible(WindowHandle w) {
  Lock lock(g_state);
  return is_live_locked(w) && w->visible;
}

bool is_iconic(WindowHandle w) {
  Lock lock(g_state);
  return is_live_locked(w) && w->minimized;
}

bool is_zoomed(WindowHandle w) {
  Lock lock(g_state);
  return is_live_locked(w) && w->maximized;
}

bool update_window(WindowHandle w) {
  bool paint;
  {
    Lock lock(g_state);
    if (!is_live_locked(w)) return false;
    paint = w->needs_paint && w->visible;
  }
  if (paint) send_message(w, WM_PAINT, 0, 0);
  return true;
}

bool invalidate_rect(WindowHandle w, const Rect*, bool) {
  if (!w) {
    Lock lock(g_state);
    for (WindowHandle x : g_live) x->needs_paint = true;
  } else {
    Lock lock(g_state);
    if (!is_live_locked(w)) return false;
    w->needs_paint = true;
  }
  pulse_wake();
  return true;
}

bool validate_rect(WindowHandle w, const Rect*) {
  Lock lock(g_state);
  if (!is_live_locked(w)) return false;
  w->needs_paint = false;
  return true;
}

bool begin_paint(WindowHandle w, Rect* area) {
  Lock lock(g_state);
  if (!is_live_locked(w)) return false;
  w->needs_paint = false;
  if (area)
    *area = {0, 0, std::max(0, w->window.width() - w->frame.left - w->frame.right),
             std::max(0, w->window.height() - w->frame.top - w->frame.bottom)};
  return true;
}

void end_paint(WindowHandle) {}

bool set_window_text(WindowHandle w, const std::u16string& text) {
  {
    Lock lock(g_state);
    if (!is_live_locked(w)) return false;
    w->title = text;
  }
  if (w->native) current_backend().title_changed(w);
  return true;
}

std::u16string get_window_text(WindowHandle w) {
  Lock lock(g_state);
  return is_live_locked(w) ? w->title : std::u16string();
}

// --- focus -------------------------------------------------------------------------------------

WindowHandle set_active_window(WindowHandle w) {
  if (w && !is_window(w)) return nullptr;
  return activate(w, false);
}

WindowHandle get_active_window() {
  Lock lock(g_state);
  return g_active;
}

bool set_foreground_window(WindowHandle w) {
  if (!is_window(w)) return false;
  activate(w, false);
  return true;
}

WindowHandle get_foreground_window() {
  Lock lock(g_state);
  return g_foreground;
}

WindowHandle set_focus(WindowHandle w) {
  WindowHandle prev;
  bool need_activate = false;
  {
    Lock lock(g_state);
    if (w && !is_live_locked(w)) return nullptr;
    prev = g_focus;
    if (prev == w) return prev;
    if (w && top_level_of_locked(w) != g_active) need_activate = true;
  }
  if (need_activate) activate(w, false);
  {
    Lock lock(g_state);
    prev = g_focus;
    if (prev == w) return prev;
    g_focus = w;
  }
  send_focus_change(prev && is_window(prev) ? prev : nullptr, w);
  return prev;
}

WindowHandle get_focus() {
  Lock lock(g_state);
  return g_focus;
}

WindowHandle set_capture(WindowHandle w) {
  WindowHandle prev;
  {
    Lock lock(g_state);
    if (w && !is_live_locked(w)) return nullptr;
    prev = g_capture;
    g_capture = w;
  }
  if (prev && prev != w && is_window(prev) && prev->native)
    current_backend().capture_changed(prev, false);
  if (w && w->native) current_backend().capture_changed(w, true);
  return prev;
}

WindowHandle get_capture() {
  Lock lock(g_state);
  return g_capture;
}

bool release_capture() {
  set_capture(nullptr);
  return true;
}

void headless_set_focus(WindowHandle w) {
  if (w) {
    native_focus(w, true);
    return;
  }
  WindowHandle active = get_active_window();
  if (active) native_focus(active, false);
}

// --- messages ----------------------------------------------------------------------------------

bool post_message(WindowHandle w, uint32_t message, WParam wp, LParam lp) {
  {
    Lock lock(g_state);
    std::thread::id tid = std::this_thread::get_id();
    if (w) {
      if (!is_live_locked(w) || w->destroying) return false;
      tid = w->owner;
    }
    queue_of_locked(tid).posted.push_back({w, message, wp, lp, tick_count_ms()});
  }
  pulse_wake();
  return true;
}

LResult send_message(WindowHandle w, uint32_t message, WParam wp, LParam lp) {
  Lock lock(g_state);
  if (!is_live_locked(w)) return 0;
  WindowProc proc = w->proc;
  if (w->owner == std::this_thread::get_id()) {
    lock.unlock();
    return proc ? proc(w, message, wp, lp) : 0;
  }
  SentCall call;
  call.msg = {w, message, wp, lp, tick_count_ms()};
  queue_of_locked(w->owner).sent.push_back(&call);
  lock.unlock();
  pulse_wake();
  lock.lock();
  g_sent_cv.wait(lock, [&] { return call.done; });
  return call.result;
}

void post_quit_message(int exit_code) {
  {
    Lock lock(g_state);
    ThreadQueue& q = queue_of_locked(std::this_thread::get_id());
    q.quit = true;
    q.quit_code = exit_code;
  }
  pulse_wake();
}

bool peek_message(Message* msg, bool remove) {
  pump_native();
  process_sent();
  Lock lock(g_state);
  ThreadQueue& q = queue_of_locked(std::this_thread::get_id());
  Message m;
  if (!q.posted.empty()) {
    m = q.posted.front();
    if (remove) q.posted.pop_front();
  } else if (q.quit) {
    m = {nullptr, WM_QUIT, WParam(intptr_t(q.quit_code)), 0, tick_count_ms()};
    if (remove) q.quit = false;
  } else {
    WindowHandle paint = nullptr;
    for (WindowHandle w : g_live)
      if (w->owner == q.tid && w->needs_paint && w->visible && !w->destroying) {
        paint = w;
        break;
      }
    if (!paint) return false;
    m = {paint, WM_PAINT, 0, 0, tick_count_ms()};
  }
  if (msg) *msg = m;
  return true;
}

namespace {

// Blocks until something for this thread is queued, the event fires, or the time runs out.
// Returns the wait_any_or_wake result.
int wait_for_input(Event* event, uint32_t timeout_ms) {
  ThreadQueue* q = &my_queue();
  auto pending = [q] {
    if (q->frames_pending.load()) return true;
    Lock lock(g_state);
    return has_pending_locked(*q);
  };
  Event* events[1] = {event};
  return wait_any_or_wake(events, event ? 1 : 0, timeout_ms, pending);
}

}  // namespace

int get_message(Message* msg) {
  for (;;) {
    if (peek_message(msg, true)) return msg->message == WM_QUIT ? 0 : 1;
    wait_for_input(nullptr, current_backend().needs_polling() ? 4 : kInfinite);
  }
}

int wait_event_or_message(Event* event, uint32_t timeout_ms) {
  const uint32_t start = tick_count_ms();
  const bool polling = current_backend().needs_polling();
  for (;;) {
    pump_native();
    process_sent();
    if (event && event->try_wait()) return kWaitEvent;
    {
      Lock lock(g_state);
      if (has_pending_locked(my_queue())) return kWaitMessage;
    }
    uint32_t slice = timeout_ms;
    if (timeout_ms != kInfinite) {
      uint32_t spent = tick_count_ms() - start;
      if (spent >= timeout_ms) return kWaitTimeout;
      slice = timeout_ms - spent;
    }
    if (polling) slice = std::min<uint32_t>(slice, 4);
    int r = wait_for_input(event, slice);
    if (r == 0) return kWaitEvent;
    if (r == kWaitTimeout && !polling && timeout_ms != kInfinite) {
      if (tick_count_ms() - start >= timeout_ms) return kWaitTimeout;
    }
  }
}

LResult dispatch_message(const Message& msg) {
  WindowProc proc;
  {
    Lock lock(g_state);
    if (!is_live_locked(msg.window)) return 0;
    proc = msg.window->proc;
  }
  return proc ? proc(msg.window, msg.message, msg.wparam, msg.lparam) : 0;
}

bool translate_message(const Message& msg) {
  return msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
}

LResult def_window_proc(WindowHandle w, uint32_t message, WParam wp, LParam lp) {
  switch (message) {
    case WM_NCCREATE:
      return 1;
    case WM_CLOSE:
      destroy_window(w);
      return 0;
    case WM_PAINT:
      validate_rect(w, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETTEXT:
      return set_window_text(
                 w, lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : std::u16string())
                 ? 1
                 : 0;
    case WM_GETTEXTLENGTH:
      return LResult(get_window_text(w).size());
    case WM_GETTEXT: {
      if (!lp || wp == 0) return 0;
      std::u16string t = get_window_text(w);
      size_t n = std::min<size_t>(t.size(), wp - 1);
      auto* out = reinterpret_cast<char16_t*>(lp);
      std::copy_n(t.data(), n, out);
      out[n] = 0;
      return LResult(n);
    }
    case WM_SETICON: {
      Lock lock(g_state);
      if (!is_live_locked(w)) return 0;
      WParam& slot = wp == 1 ? w->icon_big : w->icon_small;
      WParam old = slot;
      slot = WParam(lp);
      return LResult(old);
    }
    case WM_GETICON: {
      Lock lock(g_state);
      if (!is_live_locked(w)) return 0;
      return LResult(wp == 1 ? w->icon_big : w->icon_small);
    }
    case WM_SETFONT: {
      Lock lock(g_state);
      if (is_live_locked(w)) w->font = wp;
      return 0;
    }
    case WM_GETFONT: {
      Lock lock(g_state);
      return is_live_locked(w) ? LResult(w->font) : 0;
    }
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_CLOSE:
          send_message(w, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          show_window(w, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          show_window(w, SW_SHOWMAXIMIZED);
          break;
        case SC_RESTORE:
          show_window(w, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      if (wp == 0x73 && (lp & (LParam(1) << 29)))  // Alt+F4
        post_message(w, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    default:
      return 0;
  }
}

// --- frames ------------------------------------------------------------------------------------

void present_frame(WindowHandle w, const void* xrgb8888, int width, int height, int pitch,
                   int dest_x, int dest_y, int dest_w, int dest_h) {
  if (!xrgb8888 || width <= 0 || height <= 0 || pitch < width * 4) return;
  std::shared_ptr<FrameSlot> slot;
  std::thread::id owner;
  bool native;
  {
    Lock lock(g_state);
    if (!is_live_locked(w) || w->destroying) return;
    slot = w->frames;
    owner = w->owner;
    native = w->native;
  }
  {
    std::lock_guard<std::mutex> lock(slot->mu);
    PendingFrame& f = slot->data;
    f.pixels.resize(size_t(width) * size_t(height));
    const auto* src = static_cast<const uint8_t*>(xrgb8888);
    for (int y = 0; y < height; ++y)
      std::memcpy(&f.pixels[size_t(y) * size_t(width)], src + size_t(y) * size_t(pitch),
                  size_t(width) * 4);
    f.width = width;
    f.height = height;
    f.dest = {dest_x, dest_y, dest_x + dest_w, dest_y + dest_h};
    f.pending = true;
    ++f.count;
  }
  if (!native) return;
  if (owner == std::this_thread::get_id()) {
    current_backend().show_frame(w);
    return;
  }
  {
    Lock lock(g_state);
    queue_of_locked(owner).frames_pending.store(true);
  }
  pulse_wake();
}

bool set_fullscreen(WindowHandle w, int mode, int width, int height) {
  if (!is_window(w) || mode < 0 || mode > 2 || width <= 0 || height <= 0) return false;
  std::vector<DisplayInfo> list = displays();
  if (list.empty()) return false;
  const DisplayInfo& d = list.front();
  int old_mode;
  uint32_t windowed_style;
  Rect windowed_rect;
  {
    Lock lock(g_state);
    old_mode = w->fs_mode;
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
    adjust_window_rect(&r, get_window_style(w), false, 0);
    int x = windowed_rect.left, y = windowed_rect.top;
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

bool last_presented_frame(WindowHandle w, std::vector<uint32_t>& pixels, int& width, int& height) {
  std::shared_ptr<FrameSlot> slot;
  {
    Lock lock(g_state);
    if (!is_live_locked(w)) return false;
    slot = w->frames;
  }
  std::lock_guard<std::mutex> lock(slot->mu);
  if (slot->data.count == 0) return false;
  pixels = slot->data.pixels;
  width = slot->data.width;
  height = slot->data.height;
  return true;
}

uint64_t presented_frame_count(WindowHandle w) {
  std::shared_ptr<FrameSlot> slot;
  {
    Lock lock(g_state);
    if (!is_live_locked(w)) return 0;
    slot = w->frames;
  }
  std::lock_guard<std::mutex> lock(slot->mu);
  return slot->data.count;
}

bool last_presented_rect(WindowHandle w, Rect* dest) {
  std::shared_ptr<FrameSlot> slot;
  {
    Lock lock(g_state);
    if (!dest || !is_live_locked(w)) return false;
    slot = w->frames;
  }
  std::lock_guard<std::mutex> lock(slot->mu);
  if (slot->data.count == 0) return false;
  *dest = slot->data.dest;
  return true;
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

}  // namespace plat
