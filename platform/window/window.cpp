// The window core: classes, window records, their geometry, visibility, text, focus and
// activation, and the choice of backend. Backends only make native windows and turn native
// events into messages; the queues are in message_queue.cpp, displays and screen modes in
// displays.cpp and presented frames in frames.cpp.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/window/window.h"
#include "platform/window/window_core_internal.h"
#include "platform/window/window_testing.h"

namespace plat {

namespace {

constexpr int kBorder = 3;
constexpr int kCaption = 23;
constexpr int kMenu = 20;

std::recursive_mutex g_state;
std::map<std::string, std::shared_ptr<WindowClassRec>> g_classes;
std::set<WindowHandle> g_live;
WindowHandle g_active = nullptr;
WindowHandle g_focus = nullptr;
WindowHandle g_capture = nullptr;
WindowHandle g_foreground = nullptr;

std::mutex g_backend_mu;
std::unique_ptr<WindowBackend> g_backend;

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

std::set<WindowHandle>& live_set_locked() {
  return g_live;
}

// --- shared with backends ----------------------------------------------------------------------

std::recursive_mutex& state_mutex() {
  return g_state;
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
  Rect proposed;
  {
    Lock lock(g_state);
    if (!is_live_locked(w)) return;
    proposed.left = client_x - w->frame.left;
    proposed.top = client_y - w->frame.top;
    proposed.right = proposed.left + w->window.width();
    proposed.bottom = proposed.top + w->window.height();
  }
  // The window procedure may keep a dragged window in bounds: the window then goes where it
  // says (the desktop reports a move only once it has happened).
  Rect asked = proposed;
  send_message(w, WM_MOVING, 0, reinterpret_cast<LParam>(&asked));
  if (asked.left != proposed.left || asked.top != proposed.top ||
      asked.right != proposed.right || asked.bottom != proposed.bottom) {
    move_window(w, asked.left, asked.top, asked.width(), asked.height(), false);
    return;
  }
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

// --- the non-client frame ---------------------------------------------------------------------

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

namespace {

// The rectangle around every display: the largest a window may track to, before its frame.
Rect desktop_bounds() {
  const std::vector<DisplayInfo> list = displays();
  if (list.empty()) return {0, 0, 0, 0};
  Rect r{list[0].x, list[0].y, list[0].x + list[0].width, list[0].y + list[0].height};
  for (const DisplayInfo& d : list) {
    r.left = std::min(r.left, d.x);
    r.top = std::min(r.top, d.y);
    r.right = std::max(r.right, d.x + d.width);
    r.bottom = std::max(r.bottom, d.y + d.height);
  }
  return r;
}

}  // namespace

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
  // A captioned top-level window is at most the desktop plus its frame unless the procedure
  // allows more, so on a desktop narrower than the asked size the client area comes out smaller.
  MinMaxInfo mmi{};
  mmi.max_track_size = {cx, cy};
  const Rect desktop = desktop_bounds();
  const bool tracked = !(w->style & WS_CHILD) && (w->style & WS_CAPTION) == WS_CAPTION &&
                       desktop.width() > 0 && desktop.height() > 0;
  if (tracked) {
    mmi.max_track_size = {desktop.width() + w->frame.left + w->frame.right,
                          desktop.height() + w->frame.top + w->frame.bottom};
  }
  send_message(w, WM_GETMINMAXINFO, 0, LParam(&mmi));
  if (tracked && (cx > mmi.max_track_size.x || cy > mmi.max_track_size.y)) {
    cx = std::min(cx, mmi.max_track_size.x);
    cy = std::min(cy, mmi.max_track_size.y);
    Lock lock(g_state);
    w->window = {x, y, x + cx, y + cy};
  }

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
  drop_posted_locked(w);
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

}  // namespace plat
