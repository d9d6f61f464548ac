// The SDL2 backend: one SDL window per top-level window, SDL events turned into window messages
// on the thread that owns the windows, and frames shown through a streaming texture.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/window/sdl/sdl_events.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace {

// Drives real windows through SDL on the one thread that started its video subsystem. pump takes
// SDL events, offers each to the registered watches, translates it into queued window messages and
// then shows waiting frames of the thread's windows. Each window has a NativeWindow behind
// backend_data, made by create and freed by destroy, with a renderer and texture made on first
// use. Window records are read under the state lock, frames under their slot's mutex, and the
// backend's own tables under mu_.
std::mutex g_watch_mu;
// A function-local static exists from its first use, so a watch can be added however early.
// Callers hold g_watch_mu.
std::vector<std::function<void(const SDL_Event&)>>& watches() {
  static std::vector<std::function<void(const SDL_Event&)>> list;
  return list;
}

// What SDL holds for one window. Apart from the pointer to it, which sdl_window also follows, it
// is used on the SDL thread, so its fields have no lock of their own.
struct NativeWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int tex_w = 0, tex_h = 0;
  SDL_Rect dest{0, 0, 0, 0};
  // False until a frame has reached the texture; render then shows plain black instead of
  // undefined texture contents.
  bool has_frame = false;
  std::vector<SDL_Rect> black;  // painted over the frame until the next one
  // SDL's software renderer draws into the window's own surface, which keeps what it shows
  // between presents: a part of the frame can be drawn and shown alone.
  bool renders_in_window_surface = false;
};

// Null before create and after destroy, so callers test it before use.
NativeWindow* native_of(WindowHandle w) {
  return static_cast<NativeWindow*>(w->backend_data);
}

// Windows virtual-key codes for SDL scancodes (layout independent, like the keys' positions).
uint32_t virtual_key(SDL_Scancode sc) {
  // Each run of scancodes is contiguous, so an offset is enough: D is 0x41 + 3 = 0x44 and F5 is
  // 0x70 + 4 = 0x74. SDL puts 0 after 9, hence its separate case.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 0x41 + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return 0x31 + (sc - SDL_SCANCODE_1);
  if (sc == SDL_SCANCODE_0) return 0x30;
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return 0x70 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 0x61 + (sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_KP_0:
      return 0x60;
    // Both Enter keys share one code, as do left and right Shift, Ctrl and Alt. For Enter, Ctrl
    // and Alt the extended bit from extended_key still tells the two apart.
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return 0x0D;
    case SDL_SCANCODE_ESCAPE:
      return 0x1B;
    case SDL_SCANCODE_BACKSPACE:
      return 0x08;
    case SDL_SCANCODE_TAB:
      return 0x09;
    case SDL_SCANCODE_SPACE:
      return 0x20;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
      return 0x10;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
      return 0x11;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
      return 0x12;
    case SDL_SCANCODE_PAUSE:
      return 0x13;
    case SDL_SCANCODE_CAPSLOCK:
      return 0x14;
    case SDL_SCANCODE_PAGEUP:
      return 0x21;
    case SDL_SCANCODE_PAGEDOWN:
      return 0x22;
    case SDL_SCANCODE_END:
      return 0x23;
    case SDL_SCANCODE_HOME:
      return 0x24;
    case SDL_SCANCODE_LEFT:
      return 0x25;
    case SDL_SCANCODE_UP:
      return 0x26;
    case SDL_SCANCODE_RIGHT:
      return 0x27;
    case SDL_SCANCODE_DOWN:
      return 0x28;
    case SDL_SCANCODE_PRINTSCREEN:
      return 0x2C;
    case SDL_SCANCODE_INSERT:
      return 0x2D;
    case SDL_SCANCODE_DELETE:
      return 0x2E;
    case SDL_SCANCODE_LGUI:
      return 0x5B;
    case SDL_SCANCODE_RGUI:
      return 0x5C;
    case SDL_SCANCODE_KP_MULTIPLY:
      return 0x6A;
    case SDL_SCANCODE_KP_PLUS:
      return 0x6B;
    case SDL_SCANCODE_KP_MINUS:
      return 0x6D;
    case SDL_SCANCODE_KP_PERIOD:
      return 0x6E;
    case SDL_SCANCODE_KP_DIVIDE:
      return 0x6F;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return 0x90;
    case SDL_SCANCODE_SCROLLLOCK:
      return 0x91;
    case SDL_SCANCODE_SEMICOLON:
      return 0xBA;
    case SDL_SCANCODE_EQUALS:
      return 0xBB;
    case SDL_SCANCODE_COMMA:
      return 0xBC;
    case SDL_SCANCODE_MINUS:
      return 0xBD;
    case SDL_SCANCODE_PERIOD:
      return 0xBE;
    case SDL_SCANCODE_SLASH:
      return 0xBF;
    case SDL_SCANCODE_GRAVE:
      return 0xC0;
    case SDL_SCANCODE_LEFTBRACKET:
      return 0xDB;
    case SDL_SCANCODE_BACKSLASH:
      return 0xDC;
    case SDL_SCANCODE_RIGHTBRACKET:
      return 0xDD;
    case SDL_SCANCODE_APOSTROPHE:
      return 0xDE;
    default:
      // 0 means no matching code, and key_event drops such a key.
      return 0;
  }
}

// Keys for which key_event sets the extended bit, 24, of the message's lParam. It separates, for
// example, the arrow keys from the number pad keys.
bool extended_key(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
      return true;
    default:
      return false;
  }
}

LParam xy(int x, int y) {
  // Going through uint16_t keeps a negative coordinate from spilling into the other half: (-1, 2)
  // packs to 0x0002FFFF, and a reader that takes signed halves gets -1 back.
  return LParam(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16));
}

// Builds the button and modifier flags from SDL's state at the moment of the call, not from the
// event being translated.
WParam mouse_keys() {
  uint32_t b = SDL_GetMouseState(nullptr, nullptr);
  SDL_Keymod m = SDL_GetModState();
  WParam k = 0;
  if (b & SDL_BUTTON_LMASK) k |= MK_LBUTTON;
  if (b & SDL_BUTTON_RMASK) k |= MK_RBUTTON;
  if (b & SDL_BUTTON_MMASK) k |= MK_MBUTTON;
  if (b & SDL_BUTTON_X1MASK) k |= MK_XBUTTON1;
  if (b & SDL_BUTTON_X2MASK) k |= MK_XBUTTON2;
  if (m & KMOD_SHIFT) k |= MK_SHIFT;
  if (m & KMOD_CTRL) k |= MK_CONTROL;
  return k;
}

// Must be constructed on the thread that will own the windows, because thread_ is fixed then. Most
// window calls do nothing on another thread. mu_ is released before calling the window functions
// that take the state lock, so the two are not nested.
class SdlBackend : public WindowBackend {
 public:
  SdlBackend() { refresh_displays(); }
  // SDL's video stays up for the life of the process once started: shutting it down unloads
  // the display's input-method modules, whose allocations then look like leaks.
  ~SdlBackend() override = default;

  Backend kind() const override { return Backend::sdl; }

  bool create(WindowHandle w) override {
    if (!on_sdl_thread()) return false;
    Rect r;
    std::u16string title;
    uint32_t style;
    {
      // Copies what is needed and lets go of the state lock before SDL is called.
      std::lock_guard<std::recursive_mutex> lock(state_mutex());
      r = w->window;
      title = w->title;
      style = w->style;
      // The record keeps the outer rectangle, while SDL places and sizes the client area, so the
      // frame is taken off each side. A left edge of 100 with a frame of 8 gives 108.
      r.left += w->frame.left;
      r.top += w->frame.top;
      r.right -= w->frame.right;
      r.bottom -= w->frame.bottom;
    }
    // Created hidden; visibility_changed shows it once the record says visible.
    uint32_t flags = SDL_WINDOW_HIDDEN;
    // WS_CAPTION consists of two bits, so the whole mask is compared; one bit alone means a border
    // without a title bar.
    if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* win = SDL_CreateWindow(utf16_to_utf8(title).c_str(), r.left, r.top,
                                       std::max(1, r.width()), std::max(1, r.height()), flags);
    if (!win) {
      std::fprintf(stderr, "window: SDL_CreateWindow failed: %s\n", SDL_GetError());
      return false;
    }
    auto* n = new NativeWindow;
    n->window = win;
    {
      // Under the state lock because sdl_window may read the pointer from another thread.
      std::lock_guard<std::recursive_mutex> state(state_mutex());
      w->backend_data = n;
    }
    std::lock_guard<std::mutex> lock(mu_);
    // Registered last: from here on, find maps events to the window, and its native data is
    // already in place.
    by_id_[SDL_GetWindowID(win)] = w;
    return true;
  }

  // Undoes create, and does nothing for a window without native data. The id and the pointer are
  // withdrawn before anything is freed, so lookups no longer reach it.
  void destroy(WindowHandle w) override {
    NativeWindow* n = native_of(w);
    if (!n) return;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // The id comes from the SDL window, so this has to happen before that window is destroyed.
      by_id_.erase(SDL_GetWindowID(n->window));
    }
    {
      std::lock_guard<std::recursive_mutex> state(state_mutex());
      w->backend_data = nullptr;
    }
    // The texture belongs to the renderer and the renderer to the window, so they go in that
    // order.
    if (n->texture) SDL_DestroyTexture(n->texture);
    if (n->renderer) SDL_DestroyRenderer(n->renderer);
    SDL_DestroyWindow(n->window);
    delete n;
  }

  // Brings the SDL window into line with the record's border, size and position.
  void geometry_changed(WindowHandle w) override {
    NativeWindow* n = native_of(w);
    if (!n || !on_sdl_thread()) return;
    Rect r;
    bool captioned;
    int fs_mode;
    {
      std::lock_guard<std::recursive_mutex> lock(state_mutex());
      r = {w->window.left + w->frame.left, w->window.top + w->frame.top,
           w->window.right - w->frame.right, w->window.bottom - w->frame.bottom};
      captioned = (w->style & WS_CAPTION) == WS_CAPTION;
      fs_mode = w->fs_mode;
    }
    if (fs_mode != 0) return;  // the full-screen switch places the window itself
    SDL_SetWindowBordered(n->window, captioned ? SDL_TRUE : SDL_FALSE);
    // SDL's present values are compared first, and size and position are set only where they
    // differ.
    int cw, ch, cx, cy;
    SDL_GetWindowSize(n->window, &cw, &ch);
    SDL_GetWindowPosition(n->window, &cx, &cy);
    if (cw != r.width() || ch != r.height())
      SDL_SetWindowSize(n->window, std::max(1, r.width()), std::max(1, r.height()));
    if (cx != r.left || cy != r.top) SDL_SetWindowPosition(n->window, r.left, r.top);
  }

  void visibility_changed(WindowHandle w) override {
    NativeWindow* n = native_of(w);
    if (!n || !on_sdl_thread()) return;
    bool visible, minimized, maximized;
    {
      std::lock_guard<std::recursive_mutex> lock(state_mutex());
      // A window being destroyed counts as hidden, whatever its flag says.
      visible = w->visible && !w->destroying;
      minimized = w->minimized;
      maximized = w->maximized;
    }
    uint32_t f = SDL_GetWindowFlags(n->window);
    if (!visible) {
      if (f & SDL_WINDOW_SHOWN) SDL_HideWindow(n->window);
      return;
    }
    if (!(f & SDL_WINDOW_SHOWN)) SDL_ShowWindow(n->window);
    // Minimized wins when both flags are set. Each call is made only if SDL's own flags disagree,
    // so a state that came from SDL is not requested again.
    if (minimized && !(f & SDL_WINDOW_MINIMIZED)) {
      SDL_MinimizeWindow(n->window);
    } else if (maximized && !(f & SDL_WINDOW_MAXIMIZED)) {
      SDL_MaximizeWindow(n->window);
    } else if (!minimized && !maximized && (f & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))) {
      SDL_RestoreWindow(n->window);
    }
  }

  void title_changed(WindowHandle w) override {
    NativeWindow* n = native_of(w);
    if (!n || !on_sdl_thread()) return;
    std::u16string t;
    {
      std::lock_guard<std::recursive_mutex> lock(state_mutex());
      t = w->title;
    }
    SDL_SetWindowTitle(n->window, utf16_to_utf8(t).c_str());
  }

  void raise(WindowHandle w) override {
    NativeWindow* n = native_of(w);
    if (!n || !on_sdl_thread()) return;
    // A hidden window is left alone; raising is only for one that is shown.
    if (SDL_GetWindowFlags(n->window) & SDL_WINDOW_SHOWN) SDL_RaiseWindow(n->window);
  }

  void capture_changed(WindowHandle w, bool on) override {
    if (native_of(w) && on_sdl_thread()) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
  }

  // SDL's events do not wake the queue's wait, so get_message looks for them in 4 ms steps.
  bool needs_polling() const override { return true; }

  // Drains SDL's queue, then shows frames handed over by other threads. Elsewhere than on the SDL
  // thread it does nothing.
  void pump() override {
    if (!on_sdl_thread()) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      {
        // The watches run from a copy with the mutex released, so a watch may add another one
        // without blocking itself; the new one sees the next event.
        std::vector<std::function<void(const SDL_Event&)>> list;
        {
          std::lock_guard<std::mutex> lock(g_watch_mu);
          list = watches();
        }
        for (auto& f : list) f(e);
      }
      translate(e);
    }
    // Cleared before the frames are looked at: one that arrives during the loop below raises the
    // notice again and gets another pump. Cleared afterwards, that notice could be lost.
    my_queue().frames_pending.store(false);
    // The windows are collected under the state lock and shown after it is released, so drawing
    // does not hold up other threads.
    std::vector<WindowHandle> mine;
    {
      std::lock_guard<std::recursive_mutex> lock(state_mutex());
      for (WindowHandle w : live_windows_locked())
        if (w->native && w->owner == std::this_thread::get_id() && !w->destroying)
          mine.push_back(w);
    }
    for (WindowHandle w : mine) show_frame(w);
  }

  // Uploads the dirty part of a pending frame and puts it on screen: as that part alone where
  // possible, else by a full render. Returns at once when nothing is pending.
  void show_frame(WindowHandle w) override {
    NativeWindow* n = native_of(w);
    if (!n || !on_sdl_thread()) return;
    std::shared_ptr<FrameSlot> slot = w->frames;
    {
      // Held through the upload because a presenting thread may resize or overwrite the pixels.
      // The full render comes after its release and uses only the texture and NativeWindow.
      std::lock_guard<std::mutex> lock(slot->mu);
      PendingFrame& f = slot->data;
      if (!f.pending) return;
      f.pending = false;
      int top = f.dirty_top, bottom = f.dirty_bottom;
      int left = f.dirty_left, right = f.dirty_right;
      const bool moved = f.dest_changed;
      // The dirty area is taken over and reset, so the next present starts a new one.
      f.dirty_top = f.dirty_bottom = 0;
      f.dirty_left = f.dirty_right = 0;
      f.dest_changed = false;
      if (!ensure_renderer(n)) return;
      // A new texture has no defined contents, so the whole picture is uploaded whatever the dirty
      // area says. The size must match exactly because the frame is copied pixel for pixel.
      if (!n->texture || n->tex_w != f.width || n->tex_h != f.height) {
        if (n->texture) SDL_DestroyTexture(n->texture);
        n->texture = SDL_CreateTexture(n->renderer, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, f.width, f.height);
        n->tex_w = f.width;
        n->tex_h = f.height;
        n->has_frame = false;
        if (!n->texture) return;
        top = 0;
        bottom = f.height;
        left = 0;
        right = f.width;
      }
      // The same picture in the same place over no bars: the window already shows it.
      if (top >= bottom && !moved && n->has_frame && n->black.empty()) return;
      left = std::clamp(left, 0, f.width);
      // With left as the lower bound, the width can be zero but not negative.
      right = std::clamp(right, left, f.width);
      // Columns 10 to 50 of rows 5 to 25 become {10, 5, 40, 20}: the dirty bounds are exclusive at
      // the right and bottom, while SDL wants width and height.
      const SDL_Rect part{left, top, right - left, bottom - top};
      if (top < bottom && left < right)
        SDL_UpdateTexture(n->texture, &part,
                          &f.pixels[size_t(top) * size_t(f.width) + size_t(left)], f.width * 4);
      const SDL_Rect dest{f.dest.left, f.dest.top, f.dest.width(), f.dest.height()};
      // A part of a picture shown unscaled in the same place over no bars: only that part is
      // drawn and shown (the wait mark of a waiting page), not the whole window.
      const bool alone = !moved && n->has_frame && n->black.empty() && top < bottom &&
                         left < right && dest.w == f.width && dest.h == f.height &&
                         (part.w < f.width || part.h < f.height);
      n->dest = dest;
      n->has_frame = true;
      // The new frame replaces whatever the bars covered. The test for drawing a part alone has to
      // read them before this.
      n->black.clear();
      // When the part cannot be drawn alone, control falls through to the full render, which needs
      // nothing from the attempt.
      if (alone && render_part(n, part)) return;
    }
    render(n);
  }

  // Takes the bars from the frame record afresh and redraws the frame with them on top. No new
  // picture is uploaded.
  void repaint(WindowHandle w) override {
    NativeWindow* n = native_of(w);
    if (!n || !on_sdl_thread() || !ensure_renderer(n)) return;
    {
      std::lock_guard<std::mutex> lock(w->frames->mu);
      n->black.clear();
      for (const Rect& r : w->frames->data.black)
        n->black.push_back({r.left, r.top, r.width(), r.height()});
    }
    render(n);
  }

  std::vector<DisplayInfo> displays() override {
    std::lock_guard<std::mutex> lock(mu_);
    return displays_;
  }

  Rect work_area() override {
    std::lock_guard<std::mutex> lock(mu_);
    return work_area_;
  }

  // Switches the SDL window only; plat::set_fullscreen has updated the record and moved the window
  // before this. Returns false when SDL refuses.
  bool set_fullscreen(WindowHandle w, int mode, int width, int height) override {
    NativeWindow* n = native_of(w);
    if (!n || !on_sdl_thread()) return false;
    if (mode == 0) {
      // Full screen has to end first, so that the size and position that follow apply to the
      // ordinary window.
      if (SDL_SetWindowFullscreen(n->window, 0) != 0) return false;
      SDL_SetWindowBordered(n->window, SDL_TRUE);
      SDL_SetWindowSize(n->window, width, height);
      Rect r;
      {
        std::lock_guard<std::recursive_mutex> lock(state_mutex());
        // Only the corner is used here; the size was already set from the arguments.
        r = {w->window.left + w->frame.left, w->window.top + w->frame.top, 0, 0};
      }
      SDL_SetWindowPosition(n->window, r.left, r.top);
      return true;
    }
    if (mode == 1) {
      // The zero refresh rate and null driver data leave those open. SDL looks for a mode at least
      // as large as asked, and the switch fails if there is none.
      SDL_DisplayMode want{SDL_PIXELFORMAT_RGB888, width, height, 0, nullptr};
      SDL_DisplayMode got;
      // SDL answers with a negative index on error; the first display is used then.
      int display = std::max(0, SDL_GetWindowDisplayIndex(n->window));
      if (!SDL_GetClosestDisplayMode(display, &want, &got)) return false;
      if (SDL_SetWindowDisplayMode(n->window, &got) != 0) return false;
      return SDL_SetWindowFullscreen(n->window, SDL_WINDOW_FULLSCREEN) == 0;
    }
    // Desktop full screen keeps the display's current mode, so width and height play no part.
    return SDL_SetWindowFullscreen(n->window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  }

  // The pointer is where the last motion over one of our windows put it, in that window's
  // client pixels: the display's global pointer query is not updated by every motion (it stays
  // at the last click under some servers), and the window's place on the desktop as a window
  // manager keeps it may differ from ours.
  bool get_cursor_pos(Point* p) override {
    WindowHandle w = nullptr;
    Point at;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (pointer_known_) {
        // The window may have been destroyed since the last motion. Looking its id up again keeps
        // a stale handle from being used; the global query answers instead.
        auto it = by_id_.find(pointer_window_);
        if (it != by_id_.end()) w = it->second;
        at = pointer_;
      }
    }
    if (w && client_to_screen(w, &at)) {
      *p = at;
      return true;
    }
    SDL_GetGlobalMouseState(&p->x, &p->y);
    return true;
  }
  bool set_cursor_pos(int x, int y) override {
    if (!on_sdl_thread()) return SDL_WarpMouseGlobal(x, y) == 0;
    // Into the window under that point (else the pointer's window), in its client pixels, so the
    // pointer reads back exactly where it was put.
    WindowHandle target = nullptr;
    uint32_t target_id = 0;
    {
      std::vector<std::pair<uint32_t, WindowHandle>> list;
      uint32_t last = 0;
      {
        std::lock_guard<std::mutex> lock(mu_);
        // A copy, because the loop calls window functions that take other locks and mu_ should not
        // be held across them.
        list.assign(by_id_.begin(), by_id_.end());
        last = pointer_window_;
      }
      for (auto& [id, w] : list) {
        Point c{x, y};
        Rect r;
        if (screen_to_client(w, &c) && get_client_rect(w, &r) && c.x >= 0 && c.y >= 0 &&
            c.x < r.right && c.y < r.bottom && is_window_visible(w)) {
          target = w;
          target_id = id;
          break;
        }
        // Fallback while no window contains the point: the first one in the list, replaced by the
        // pointer's last window when that comes up. A visible window under the point ends the
        // search.
        if (id == last || !target) {
          target = w;
          target_id = id;
        }
      }
    }
    NativeWindow* n = target ? native_of(target) : nullptr;
    if (!n) return SDL_WarpMouseGlobal(x, y) == 0;
    Point c{x, y};
    // With the client area's corner at (100, 80), the screen point (130, 100) becomes (30, 20).
    screen_to_client(target, &c);
    SDL_WarpMouseInWindow(n->window, c.x, c.y);
    // Recorded at once, so get_cursor_pos gives the new place without waiting for SDL's motion
    // event.
    note_pointer(target_id, c.x, c.y);
    return true;
  }
  void show_cursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
  void text_input(WindowHandle, bool on, const Rect* caret) override {
    // The caret's place is given before input starts, so an input method can open beside it. An
    // empty caret is widened to one pixel.
    if (on && caret) {
      SDL_Rect r{caret->left, caret->top, std::max(caret->width(), 1), std::max(caret->height(), 1)};
      SDL_SetTextInputRect(&r);
    }
    if (on && !SDL_IsTextInputActive()) SDL_StartTextInput();
    if (!on && SDL_IsTextInputActive()) SDL_StopTextInput();
  }
  std::u16string clipboard() override {
    char* text = SDL_GetClipboardText();
    std::u16string out = text ? utf8_to_utf16(text) : std::u16string();
    // SDL allocated the text, so SDL's own free releases it after the conversion has copied it.
    SDL_free(text);
    return out;
  }
  // A null cursor shows the transparent one, not the system arrow. If no native cursor can be
  // made, the present one stays.
  void set_cursor(CursorObject* cursor) override {
    if (!on_sdl_thread()) return;
    SDL_Cursor* native = cursor ? native_cursor(cursor) : blank_cursor();
    if (native) SDL_SetCursor(native);
  }
  // Frees the SDL cursor made for this object, and does nothing if it was never shown. Clearing
  // the handle lets native_cursor make a new one later.
  void forget_cursor(CursorObject* cursor) override {
    if (!cursor->native || !on_sdl_thread()) return;
    // SDL keeps showing a freed cursor's shape until another is set.
    if (SDL_GetCursor() == cursor->native) {
      if (SDL_Cursor* blank = blank_cursor()) SDL_SetCursor(blank);
    }
    SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor->native));
    cursor->native = nullptr;
  }

  // SDL's video calls and its event pump belong to the thread that started the video
  // subsystem; windows are made and driven there only.
  bool on_sdl_thread() const { return thread_ == std::this_thread::get_id(); }

 private:
  static SDL_Cursor* cursor_from(const CursorShape& shape) {
    // The surface borrows the shape's pixels instead of copying them, so it is freed before this
    // function returns and the shape must stay unchanged until then. Rows are packed, hence the
    // pitch of width * 4.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(shape.pixels.data()), shape.width, shape.height, 32,
        shape.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    SDL_Cursor* c = SDL_CreateColorCursor(surface, shape.hotspot_x, shape.hotspot_y);
    SDL_FreeSurface(surface);
    return c;
  }
  static SDL_Cursor* native_cursor(CursorObject* cursor) {
    // Converted on first use and kept in the object. A failed conversion leaves null, so the next
    // call tries again.
    if (!cursor->native) cursor->native = cursor_from(cursor->shape);
    return static_cast<SDL_Cursor*>(cursor->native);
  }
  // The pointer without a shape: one transparent pixel, made once.
  SDL_Cursor* blank_cursor() {
    if (!blank_) blank_ = cursor_from(CursorShape{1, 1, 0, 0, {0}});
    return blank_;
  }
  SDL_Cursor* blank_ = nullptr;

  // An OpenGL renderer whose OpenGL draws on the processor (no graphics device, as on a virtual
  // display): every present then rasterises the whole window on the CPU's threads, where SDL's
  // own software renderer copies the picture once.
  static bool rasterises_on_cpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    // Comparing six characters accepts both "opengl" and the OpenGL ES renderers, whose names
    // begin the same way.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        std::strncmp(info.name, "opengl", 6) != 0)
      return false;
    using GetString = const unsigned char* (*)(unsigned int);
    // Needs the renderer to exist already: its creation loaded OpenGL and made the context that
    // glGetString answers for.
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = get_string(kGlRenderer);
    if (!name) return false;
    const std::string gl(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
      if (gl.find(soft) != std::string::npos) return true;
    return false;
  }

  // Makes the renderer on first use. Software comes first where direct rendering is lacking, then
  // an accelerated one, which is swapped for software if it turns out to draw on the processor;
  // software is the last resort.
  bool ensure_renderer(NativeWindow* n) {
    if (n->renderer) return true;
    // Asking OpenGL for its renderer's name loads its driver (on a virtual display Mesa's LLVM
    // rasteriser, some 60 MB and a thread per core) and keeps it until the display closes;
    // where the display itself says OpenGL cannot have a device, the question is not asked.
    if (x11_lacks_direct_rendering(n->window))
      n->renderer = SDL_CreateRenderer(n->window, -1, SDL_RENDERER_SOFTWARE);
    if (!n->renderer) n->renderer = SDL_CreateRenderer(n->window, -1, SDL_RENDERER_ACCELERATED);
    if (n->renderer && rasterises_on_cpu(n->renderer)) {
      // The first renderer must go before another is made, because SDL allows one renderer per
      // window. If software then fails, the accelerated one is made again.
      SDL_DestroyRenderer(n->renderer);
      n->renderer = SDL_CreateRenderer(n->window, -1, SDL_RENDERER_SOFTWARE);
      if (!n->renderer) n->renderer = SDL_CreateRenderer(n->window, -1, SDL_RENDERER_ACCELERATED);
    }
    if (!n->renderer) n->renderer = SDL_CreateRenderer(n->window, -1, SDL_RENDERER_SOFTWARE);
    if (!n->renderer) {
      std::fprintf(stderr, "window: no SDL renderer: %s\n", SDL_GetError());
      return false;
    }
    SDL_RendererInfo info;
    // Looked up from the renderer actually obtained, since any of the attempts above may have
    // supplied it.
    n->renders_in_window_surface = SDL_GetRendererInfo(n->renderer, &info) == 0 && info.name &&
                                   std::strcmp(info.name, "software") == 0;
    return true;
  }

  // Draws and shows one part of the frame's texture in the window's own surface; false when the
  // renderer does not draw there (the whole frame is then rendered).
  bool render_part(NativeWindow* n, const SDL_Rect& part) {
    if (!n->renderer || !n->texture || !n->renders_in_window_surface) return false;
    // The picture is unscaled here, so an offset is enough: a part at (5, 6) of a frame placed at
    // (10, 20) lands at (15, 26) with its size unchanged.
    const SDL_Rect on_window{n->dest.x + part.x, n->dest.y + part.y, part.w, part.h};
    if (SDL_RenderCopy(n->renderer, n->texture, &part, &on_window) != 0) return false;
    // The software renderer's present shows its surface whole; this shows only the part drawn.
    SDL_RenderFlush(n->renderer);
    return SDL_UpdateWindowSurfaceRects(n->window, &on_window, 1) == 0;
  }

  // Redraws the whole window in layers: black background, the frame at its target rectangle, then
  // the bars. Everything is redrawn because the back buffer's contents are not defined after a
  // present.
  void render(NativeWindow* n) {
    if (!n->renderer) return;
    SDL_SetRenderDrawColor(n->renderer, 0, 0, 0, 255);
    SDL_RenderClear(n->renderer);
    if (n->has_frame && n->texture) SDL_RenderCopy(n->renderer, n->texture, nullptr, &n->dest);
    if (!n->black.empty())
      SDL_RenderFillRects(n->renderer, n->black.data(), int(n->black.size()));
    SDL_RenderPresent(n->renderer);
  }

  // Builds the complete list without the lock and swaps it in at the end, so readers get either
  // the old or the new displays. Runs at construction and on SDL display events.
  void refresh_displays() {
    std::vector<DisplayInfo> list;
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
      SDL_Rect b;
      if (SDL_GetDisplayBounds(i, &b) != 0) continue;
      DisplayInfo d;
      const char* name = SDL_GetDisplayName(i);
      d.name = name ? name : "";
      d.x = b.x;
      d.y = b.y;
      d.width = b.w;
      d.height = b.h;
      SDL_DisplayMode m;
      if (SDL_GetDesktopDisplayMode(i, &m) == 0) {
        d.current = {m.w, m.h, m.refresh_rate};
      } else {
        // Without a desktop mode, the bounds and an assumed 60 Hz stand in.
        d.current = {b.w, b.h, 60};
      }
      int modes = SDL_GetNumDisplayModes(i);
      for (int k = 0; k < modes; ++k) {
        if (SDL_GetDisplayMode(i, k, &m) != 0) continue;
        DisplayMode dm{m.w, m.h, m.refresh_rate};
        // SDL may list a mode once per pixel format; entries equal in size and refresh rate are
        // kept once.
        bool dup = std::any_of(d.modes.begin(), d.modes.end(), [&](const DisplayMode& x) {
          return x.width == dm.width && x.height == dm.height && x.refresh_hz == dm.refresh_hz;
        });
        if (!dup) d.modes.push_back(dm);
      }
      list.push_back(std::move(d));
    }
    // The list is never left empty: the work area below reads its first entry, as does the
    // full-screen switch its own copy.
    if (list.empty()) list.push_back({"default", 0, 0, 1920, 1080, {1920, 1080, 60}, {}});
    Rect area{list[0].x, list[0].y, list[0].x + list[0].width, list[0].y + list[0].height};
    SDL_Rect u;
    // The usable bounds leave out panels and docks. When SDL cannot give them, the full first
    // display is the work area.
    if (SDL_GetDisplayUsableBounds(0, &u) == 0 && u.w > 0 && u.h > 0)
      area = {u.x, u.y, u.x + u.w, u.y + u.h};
    std::lock_guard<std::mutex> lock(mu_);
    displays_ = std::move(list);
    work_area_ = area;
  }

  // Null for an id that is not registered, such as a late event for a destroyed window; callers
  // then drop the event.
  WindowHandle find(uint32_t id) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second;
  }

  // Keyboard messages go to the window with the focus when it is ours.
  WindowHandle key_target(uint32_t id) {
    // SDL names only its own top-level window, while the focus may be on another of our windows,
    // so the focus is asked first.
    WindowHandle f = get_focus();
    if (f && is_window(f)) return f;
    return find(id);
  }

  // Turns one SDL event into queued messages. It queues and does not call procedures itself, so
  // they run later, when the thread dispatches.
  void translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_DISPLAYEVENT:
        refresh_displays();
        break;
      case SDL_WINDOWEVENT:
        window_event(e.window);
        break;
      case SDL_MOUSEMOTION:
        if (WindowHandle w = find(e.motion.windowID)) {
          note_pointer(e.motion.windowID, e.motion.x, e.motion.y);
          queue_input(w, WM_MOUSEMOVE, mouse_keys(), xy(e.motion.x, e.motion.y));
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (WindowHandle w = find(e.button.windowID)) {
          note_pointer(e.button.windowID, e.button.x, e.button.y);
          bool down = e.type == SDL_MOUSEBUTTONDOWN;
          uint32_t msg = 0;
          // For the two side buttons, the high word of wParam says which one it is; the message is
          // the same for both.
          WParam extra = 0;
          switch (e.button.button) {
            case SDL_BUTTON_LEFT:
              msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
              break;
            case SDL_BUTTON_RIGHT:
              msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
              break;
            case SDL_BUTTON_MIDDLE:
              msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
              break;
            case SDL_BUTTON_X1:
              msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
              extra = 1u << 16;
              break;
            case SDL_BUTTON_X2:
              msg = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
              extra = 2u << 16;
              break;
            default:
              break;
          }
          // Buttons without a message leave msg at 0 and are dropped, though the pointer's place
          // has been noted.
          if (msg) queue_input(w, msg, mouse_keys() | extra, xy(e.button.x, e.button.y));
        }
        break;
      case SDL_MOUSEWHEEL:
        if (WindowHandle w = find(e.wheel.windowID)) {
          int dy = e.wheel.y;
          // Flipped scrolling reports the opposite sign; negating it gives the usual direction.
          if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
          if (dy == 0) break;
          Point g;
          get_cursor_pos(&g);
          // The signed distance goes into the high word: one notch towards the user is -120,
          // stored as 0xFF88. The int16_t and uint16_t steps keep the sign from spreading further
          // up.
          WParam wp = mouse_keys() | (WParam(uint16_t(int16_t(dy * WHEEL_DELTA))) << 16);
          // The wheel message carries screen coordinates, unlike the other mouse messages here,
          // which use client ones.
          queue_input(w, WM_MOUSEWHEEL, wp, xy(g.x, g.y));
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        key_event(e.key);
        break;
      case SDL_TEXTEDITING:
        if (WindowHandle w = key_target(e.edit.windowID)) {
          // Stored before the message is queued, so its receiver finds the new text through
          // text_composition.
          set_text_composition(utf8_to_utf16(e.edit.text));
          queue_input(w, WM_IME_COMPOSITION, 0, 0);
        }
        break;
      case SDL_TEXTINPUT:
        // Committed text ends the composition, so the old text is cleared even if no window takes
        // the characters.
        set_text_composition({});
        if (WindowHandle w = key_target(e.text.windowID)) {
          if (SDL_GetModState() & KMOD_ALT) break;  // Alt combinations came as WM_SYSCHAR
          // One message per UTF-16 unit: a character outside the basic plane arrives as two, high
          // surrogate first.
          for (char16_t c : utf8_to_utf16(e.text.text)) queue_input(w, WM_CHAR, c, 1);
        }
        break;
      default:
        break;
    }
  }

  // Queues the key message and, on a press, the character for keys that SDL sends no text for.
  // Messages keep that order: key first, then character.
  void key_event(const SDL_KeyboardEvent& k) {
    WindowHandle w = key_target(k.windowID);
    if (!w) return;
    SDL_Scancode sc = k.keysym.scancode;
    uint32_t vk = virtual_key(sc);
    if (!vk) return;
    bool down = k.type == SDL_KEYDOWN;
    bool alt = (k.keysym.mod & KMOD_ALT) != 0;
    bool sys = alt || vk == 0x79;  // F10 is a system key
    // The low bits hold the repeat count, 1. Bit 24 marks an extended key, 29 Alt, 30 a key that
    // was already down and 31 a release: letting go of right Ctrl gives 0xC1000001.
    LParam lp = 1;
    if (extended_key(sc)) lp |= LParam(1) << 24;
    if (alt) lp |= LParam(1) << 29;
    if (!down || k.repeat) lp |= LParam(1) << 30;
    if (!down) lp |= LParam(1) << 31;
    uint32_t msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    queue_input(w, msg, vk, lp);
    if (!down) return;
    // Keys that give no text input but a character all the same.
    char16_t ch = 0;
    // Enter, Backspace, Tab and Escape have codes equal to their control characters.
    if (vk == 0x0D || vk == 0x08 || vk == 0x09 || vk == 0x1B) ch = char16_t(vk);
    if (alt) {
      // Adding 0x20 turns a letter's code into lower case: Alt+A sends 0x61. The digit codes below
      // already equal their characters.
      if (vk >= 0x41 && vk <= 0x5A) ch = char16_t(vk + 0x20);
      if (vk >= 0x30 && vk <= 0x39) ch = char16_t(vk);
      if (ch) queue_input(w, WM_SYSCHAR, ch, lp);
    } else if (ch) {
      queue_input(w, WM_CHAR, ch, lp);
    }
  }

  // Carries changes made by the user or the window manager into the record. SDL also reports
  // changes this program made, so each case for place, size or state first compares with the
  // record and ignores an echo.
  void window_event(const SDL_WindowEvent& e) {
    WindowHandle w = find(e.windowID);
    if (!w) return;
    switch (e.event) {
      case SDL_WINDOWEVENT_CLOSE:
        // Queued as a system command, not a direct destruction: def_window_proc turns it into
        // WM_CLOSE, which the window's procedure can answer its own way.
        queue_input(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        native_focus(w, true);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        native_focus(w, false);
        break;
      case SDL_WINDOWEVENT_MOVED: {
        // SDL reports the client area's corner, so the record's client origin is what has to be
        // compared, not the outer rectangle.
        Point o{0, 0};
        client_to_screen(w, &o);
        if (o.x != e.data1 || o.y != e.data2) native_moved(w, e.data1, e.data2);
        break;
      }
      case SDL_WINDOWEVENT_SIZE_CHANGED: {
        Rect c;
        get_client_rect(w, &c);
        if (c.right != e.data1 || c.bottom != e.data2) native_resized(w, e.data1, e.data2);
        break;
      }
      case SDL_WINDOWEVENT_EXPOSED: {
        invalidate_rect(w, nullptr, false);
        // The kept texture is drawn again right away, so the window is filled without waiting for
        // a new frame.
        if (NativeWindow* n = native_of(w)) render(n);
        break;
      }
      case SDL_WINDOWEVENT_MINIMIZED:
        if (!is_iconic(w)) {
          // The record is changed first, so code that handles the queued message already sees the
          // new state.
          native_state(w, true, false);
          queue_input(w, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
      case SDL_WINDOWEVENT_MAXIMIZED:
        if (!is_zoomed(w)) {
          native_state(w, false, true);
          queue_input(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        }
        break;
      case SDL_WINDOWEVENT_RESTORED:
        if (is_iconic(w) || is_zoomed(w)) {
          native_state(w, false, false);
          queue_input(w, WM_SYSCOMMAND, SC_RESTORE, 0);
        }
        break;
      default:
        break;
    }
  }

  // Stores window and position together under the lock, because get_cursor_pos may read them from
  // another thread.
  void note_pointer(uint32_t window_id, int x, int y) {
    std::lock_guard<std::mutex> lock(mu_);
    pointer_known_ = true;
    pointer_window_ = window_id;
    pointer_ = {x, y};
  }

  // Guards the id table, the pointer fields, the display list and the work area.
  std::mutex mu_;
  std::map<uint32_t, WindowHandle> by_id_;
  bool pointer_known_ = false;
  uint32_t pointer_window_ = 0;
  Point pointer_;  // client pixels of pointer_window_
  std::vector<DisplayInfo> displays_;
  Rect work_area_;
  const std::thread::id thread_ = std::this_thread::get_id();
};

}  // namespace

// Watches stay registered and run on the SDL thread, in the order added, before the event is
// translated.
void add_sdl_event_watch(std::function<void(const SDL_Event&)> watch) {
  std::lock_guard<std::mutex> lock(g_watch_mu);
  watches().push_back(std::move(watch));
}

SDL_Window* sdl_window(WindowHandle w) {
  // Checked before native_of casts: backend_data is a NativeWindow only when this backend made it.
  if (current_backend().kind() != Backend::sdl) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  if (!is_live_locked(w) || !w->native || !w->backend_data) return nullptr;
  return native_of(w)->window;
}

// Starts SDL's video on the calling thread, which becomes the windows' thread. The hints are set
// before the start, because SDL reads some of them while it initialises. Returns null when video
// cannot start.
std::unique_ptr<WindowBackend> make_sdl_backend() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The software renderer (chosen only where OpenGL would draw on the processor anyway) hands
  // its picture straight to the display, not through another OpenGL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  watch_x11_display_loss();
  // SDL starts with text input on, which lets an input method take the game's keys; it goes on
  // only while an edit has the focus.
  SDL_StopTextInput();
  return std::make_unique<SdlBackend>();
}

}  // namespace plat
