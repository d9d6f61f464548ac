// What the window core shares with its backends: the window record, the per-thread queues, the
// one state lock and the backend interface.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/text/text.h"
#include "platform/window/window.h"

namespace plat {

struct WindowClassRec {
  WindowClass wc;
};

// A frame handed over by present_frame, shown by the window's thread.
struct PendingFrame {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  Rect dest;
  bool pending = false;
  uint64_t count = 0;
  std::vector<Rect> black;  // client rectangles painted black since this frame was shown
  // Rows whose pixels changed since the backend last showed a frame, [dirty_top, dirty_bottom),
  // and within them the columns [dirty_left, dirty_right); everything when the size or the place
  // changed. The backend uploads only these.
  int dirty_top = 0, dirty_bottom = 0;
  int dirty_left = 0, dirty_right = 0;
  bool dest_changed = false;
};

struct FrameSlot {
  std::mutex mu;
  PendingFrame data;
};

struct WindowRec {
  std::shared_ptr<WindowClassRec> cls;
  WindowProc proc = nullptr;
  std::thread::id owner;
  std::vector<intptr_t> extra;
  intptr_t user_data = 0;
  void* instance = nullptr;
  void* menu = nullptr;
  WindowHandle parent = nullptr;
  uint32_t style = 0, ex_style = 0;
  std::u16string title;
  Rect window;  // outer rectangle, screen coordinates
  Rect frame;   // widths of the non-client frame on each side (left, top, right, bottom)
  bool visible = false, minimized = false, maximized = false;
  bool needs_paint = false;
  bool destroying = false;
  bool native = false;  // has a backend window
  void* backend_data = nullptr;
  WParam icon_big = 0, icon_small = 0, font = 0;
  int fs_mode = 0;  // set_fullscreen's mode
  uint32_t windowed_style = 0;
  Rect windowed_rect;
  int control_id = 0;  // child controls of dialogs
  // Dialog state (dialog windows only).
  bool is_dialog = false;
  bool dialog_ended = false;
  intptr_t dialog_result = 0;
  // Frames: guarded by frame_mu, not by the state lock, so the drawing thread never waits for
  // the window thread's work.
  std::shared_ptr<FrameSlot> frames = std::make_shared<FrameSlot>();
};

// A message sent from another thread than the window's owner.
struct SentCall {
  Message msg;
  LResult result = 0;
  bool done = false;
};

struct ThreadQueue {
  std::thread::id tid;
  std::atomic<bool> frames_pending{false};
  std::deque<Message> posted;
  std::deque<SentCall*> sent;
  bool quit = false;
  int quit_code = 0;
};

// The one lock over window records, classes and queues. Never held while a window procedure
// runs or while the time layer's wait lock is taken.
std::recursive_mutex& state_mutex();
// The calling thread's queue (created on first use).
ThreadQueue& my_queue();
// True when the record is a live window (caller holds the state lock).
bool is_live_locked(WindowHandle w);
std::vector<WindowHandle> live_windows_locked();
std::thread::id get_window_thread(WindowHandle w);

// Called by backends on the owning thread when the native window changed by the user.
void native_moved(WindowHandle w, int client_x, int client_y);
void native_resized(WindowHandle w, int client_w, int client_h);
void native_focus(WindowHandle w, bool gained);
void native_state(WindowHandle w, bool minimized, bool maximized);

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual Backend kind() const = 0;
  // Native window for a top-level window; called on the creating thread, no lock held.
  virtual bool create(WindowHandle w) = 0;
  virtual void destroy(WindowHandle w) = 0;
  // The record's geometry, visibility, title or focus changed; no lock held.
  virtual void geometry_changed(WindowHandle w) = 0;
  virtual void visibility_changed(WindowHandle w) = 0;
  virtual void title_changed(WindowHandle w) = 0;
  virtual void raise(WindowHandle w) = 0;
  virtual void capture_changed(WindowHandle w, bool on) = 0;
  // Turns native events into messages; the calling thread's windows only.
  virtual void pump() = 0;
  // True when waits must return now and then to pump native events.
  virtual bool needs_polling() const = 0;
  // Shows the window's pending frame (window thread).
  virtual void show_frame(WindowHandle w) = 0;
  // Shows the last frame again with the frame slot's black rectangles over it.
  virtual void repaint(WindowHandle) {}
  virtual std::vector<DisplayInfo> displays() = 0;
  virtual Rect work_area() = 0;
  virtual bool set_fullscreen(WindowHandle w, int mode, int width, int height) = 0;
  virtual bool get_cursor_pos(Point* p) = 0;
  virtual bool set_cursor_pos(int x, int y) = 0;
  virtual void show_cursor(bool show) = 0;
  // Makes the cursor the pointer's shape (null: no shape); forget_cursor drops what the backend
  // made for a cursor that is being freed.
  virtual void set_cursor(CursorObject* cursor) = 0;
  virtual void forget_cursor(CursorObject* cursor) = 0;
  virtual void text_input(WindowHandle, bool /*on*/, const Rect* /*caret*/) {}
  virtual std::u16string clipboard() { return {}; }
};

// The composition the backend last reported (window's thread).
void set_text_composition(const std::u16string& text);

struct CursorObject {
  CursorShape shape;
  void* native = nullptr;  // the backend's own cursor, made when first set
};

WindowBackend& current_backend();

// create_window with control over the backend window: dialogs and their controls have none.
WindowHandle create_window_internal(const CreateStruct& cs, const void* message_param,
                                    bool allow_native, bool is_dialog);
std::unique_ptr<WindowBackend> make_headless_backend();
// Null when SDL's video cannot start.
std::unique_ptr<WindowBackend> make_sdl_backend();

// Message-translation helpers shared by backends (window's thread, no lock held).
void queue_input(WindowHandle w, uint32_t message, WParam wp, LParam lp);

}  // namespace plat
