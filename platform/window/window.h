// Windows, window classes and message queues over two backends: SDL2 (a real window) and
// headless (no display; sizes, focus and every message still work). The message numbers,
// styles and flags are in window_codes.h; the headless backend's controls in window_testing.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/time.h"
#include "platform/window/window_codes.h"

namespace plat {

// The program's window handle; null means none.
using WindowHandle = struct WindowRec*;

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// Standard cursors a class may name.
enum class Cursor { none, arrow };

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// lParam of WM_GETMINMAXINFO.
struct MinMaxInfo {
  Point reserved, max_size, max_position, min_track_size, max_track_size;
};

struct Message {
  WindowHandle window = nullptr;
  uint32_t message = 0;
  WParam wparam = 0;
  LParam lparam = 0;
  uint32_t time = 0;  // tick_count_ms() when queued
};

// --- displays ----------------------------------------------------------------------------------

struct DisplayMode {
  int width, height, refresh_hz;
};
struct DisplayInfo {
  std::string name;
  int x, y, width, height;
  DisplayMode current;
  std::vector<DisplayMode> modes;
};
// Every display, the primary one first. Headless: one 1920x1080 display at 60 Hz.
std::vector<DisplayInfo> displays();
// The usable area of the primary display (the desktop without panels).
Rect work_area();
// Height of the caption that the non-client frame of a captioned window adds.
int caption_height();

// --- backends ----------------------------------------------------------------------------------

enum class Backend { headless, sdl };
// The backend in use. Chosen on first use: QUILLON_BACKEND=headless|sdl, else SDL when a display
// is there (DISPLAY or WAYLAND_DISPLAY set and SDL's video starts), else headless.
Backend backend();
// Picks the backend before any window exists; false when SDL cannot start or windows exist.
bool set_backend(Backend b);

// --- window classes ----------------------------------------------------------------------------

using WindowProc = LResult (*)(WindowHandle, uint32_t message, WParam, LParam);

struct WindowClass {
  uint32_t style = 0;
  WindowProc proc = nullptr;
  int extra_words = 0;  // pointer-sized words per window, read with get_window_long(h, 0..)
  void* instance = nullptr;
  void* icon = nullptr;
  void* small_icon = nullptr;
  Cursor cursor = Cursor::arrow;
  int background = 0;
  std::string name;  // compared exactly
};

enum class RegisterResult { registered, already_exists, failed };
RegisterResult register_class(const WindowClass& wc);
bool unregister_class(const std::string& name);

// --- creation ----------------------------------------------------------------------------------

// What a window is created from; WM_NCCREATE and WM_CREATE carry a pointer to it in lParam
// (or to the caller's own structure, see create_window).
struct CreateStruct {
  void* create_params = nullptr;
  void* instance = nullptr;
  void* menu = nullptr;
  WindowHandle parent = nullptr;
  int cy = 0, cx = 0, y = 0, x = 0;  // outer size and position (CW_USEDEFAULT allowed)
  uint32_t style = 0;
  std::u16string name;     // title
  std::string class_name;  // a registered class
  uint32_t ex_style = 0;
};

// Creates a window on the calling thread, which then owns it (its messages go to that thread's
// queue). Sends WM_NCCREATE (a false result fails the creation) and WM_CREATE (-1 fails it) with
// lParam = message_param, or &cs when message_param is null. Null on failure.
WindowHandle create_window(const CreateStruct& cs, const void* message_param = nullptr);
// Sends WM_DESTROY and WM_NCDESTROY; the handle is invalid afterwards (is_window false).
bool destroy_window(WindowHandle w);
bool is_window(WindowHandle w);
// The window rectangle (outer, screen coordinates) for a client rectangle with that style.
bool adjust_window_rect(Rect* r, uint32_t style, bool menu, uint32_t ex_style);

// Extra words (index >= 0) and the user-data word (GWLP_USERDATA); set returns the old value.
intptr_t get_window_long(WindowHandle w, int index);
intptr_t set_window_long(WindowHandle w, int index, intptr_t value);
uint32_t get_window_style(WindowHandle w);
void set_window_style(WindowHandle w, uint32_t style);
WindowHandle get_parent(WindowHandle w);
std::string get_class_name(WindowHandle w);

// --- geometry, visibility, text ----------------------------------------------------------------

bool get_window_rect(WindowHandle w, Rect* r);
bool get_client_rect(WindowHandle w, Rect* r);  // left = top = 0
bool client_to_screen(WindowHandle w, Point* p);
bool screen_to_client(WindowHandle w, Point* p);
// Outer position and size; also sends WM_MOVE / WM_SIZE when they change.
bool move_window(WindowHandle w, int x, int y, int width, int height, bool repaint);
bool set_window_pos(WindowHandle w, WindowHandle insert_after, int x, int y, int cx, int cy,
                    uint32_t flags);
// True when the window was visible before.
bool show_window(WindowHandle w, int show_command);
bool is_window_visible(WindowHandle w);
bool is_iconic(WindowHandle w);
bool is_zoomed(WindowHandle w);
bool update_window(WindowHandle w);  // sends WM_PAINT now when an update is pending
bool invalidate_rect(WindowHandle w, const Rect* r, bool erase);
bool validate_rect(WindowHandle w, const Rect* r);

// Painting without device contexts: begin_paint gives the area to repaint and validates the
// window, so WM_PAINT stops coming until the next invalidate.
bool begin_paint(WindowHandle w, Rect* paint_area);
void end_paint(WindowHandle w);

bool set_window_text(WindowHandle w, const std::u16string& text);
std::u16string get_window_text(WindowHandle w);

// --- focus, activation, capture ----------------------------------------------------------------

// Each returns the previous window (null when none or on failure).
WindowHandle set_active_window(WindowHandle w);
WindowHandle get_active_window();
bool set_foreground_window(WindowHandle w);
WindowHandle get_foreground_window();
WindowHandle set_focus(WindowHandle w);
WindowHandle get_focus();
WindowHandle set_capture(WindowHandle w);
WindowHandle get_capture();
bool release_capture();

// --- messages ----------------------------------------------------------------------------------

// Queues a message for the window's owning thread; any thread may call it. A null window queues
// a message for the calling thread that dispatch_message hands to no window.
bool post_message(WindowHandle w, uint32_t message, WParam wp, LParam lp);
// Calls the window procedure and returns its result. From another thread than the owner, the
// call waits until the owner handles it in one of its get/peek/wait calls.
LResult send_message(WindowHandle w, uint32_t message, WParam wp, LParam lp);
// Ends the calling thread's loop: its next get_message answers WM_QUIT with wParam = code.
void post_quit_message(int exit_code);
// Blocks until a message for the calling thread arrives. 0 for WM_QUIT, 1 otherwise.
int get_message(Message* msg);
// Takes (remove) or looks at the next message; false when none. Never blocks.
bool peek_message(Message* msg, bool remove);
// Calls the target window's procedure with the message; 0 for none or a dead window.
LResult dispatch_message(const Message& msg);
// Characters already come as WM_CHAR / WM_SYSCHAR from the backend's text input, so this only
// reports whether the message was a key press; kept for the usual loop shape.
bool translate_message(const Message& msg);
LResult def_window_proc(WindowHandle w, uint32_t message, WParam wp, LParam lp);

// Waits for the event (may be null) or any message for the calling thread, at most timeout_ms.
// A backend whose input has to be polled (SDL) is looked at when the wait starts and whenever it
// ends; while it waits on an event (the frame timer's), input that comes meanwhile ends the wait
// only with the event, so that a waiting frame loop wakes once a tick and not once a poll.
constexpr int kWaitEvent = 0;
constexpr int kWaitMessage = 1;
// kWaitTimeout (-1) from time.h on time-out.
int wait_event_or_message(Event* event, uint32_t timeout_ms);

// --- frames and screen modes -------------------------------------------------------------------

// What present_frame did: the frame's number on the window (every caller's frames counted, 0 when
// none was taken) and whether its picture or its place differ from the frame before it.
struct PresentResult {
  uint64_t number = 0;
  bool changed = false;
};
// Shows a finished 32-bit frame (XRGB, 0x00RRGGBB per pixel) stretched into the destination
// rectangle of the client area, black around it. Any thread; the window's thread shows it, and
// only the rows that changed are sent on; a frame like the last one shows nothing new. With
// `changed` (frame coordinates), the caller knows that no pixel outside it differs from the last
// frame of that size: only it is looked at and sent on, and a backend that can shows only it.
PresentResult present_frame(WindowHandle w, const void* xrgb8888, int width, int height, int pitch,
                            int dest_x, int dest_y, int dest_w, int dest_h,
                            const Rect* changed = nullptr);
// The number of the last frame the window took (0: none yet).
uint64_t presented_frame_count(WindowHandle w);
// Paints a rectangle of the client area black until the next frame is shown (the bars around
// a letterboxed picture). The window's thread shows it.
void fill_client_black(WindowHandle w, const Rect& r);
// mode 0: window of that client size; 1: exclusive full screen at width x height; 2: borderless
// window over the whole desktop.
bool set_fullscreen(WindowHandle w, int mode, int width, int height);

// --- text input --------------------------------------------------------------------------------

// Text input (committed text as WM_CHAR, an input method's composition as WM_IME_COMPOSITION)
// is off from the start and on only while an edit has the focus, so an input method never takes
// the game's keys. `caret`: the caret's client rectangle, where the candidate window goes.
void set_text_input(WindowHandle w, bool on, const Rect* caret);
bool text_input_enabled();
// The composition not yet committed (empty when none).
std::u16string text_composition();
// The clipboard's text (empty when none).
std::u16string clipboard_text();

// --- losing the display -----------------------------------------------------------------------

// When the display goes away under a real window, the handler runs once, on the thread that
// found it gone, and saves what it can (it gets a few seconds); the process then ends with
// status 1 without running destructors, which would wait on locks that thread still holds.
void set_display_lost_handler(std::function<void()> handler);

// --- the pointer -------------------------------------------------------------------------------

bool get_cursor_pos(Point* p);  // screen coordinates
bool set_cursor_pos(int x, int y);
void show_cursor(bool show);

// A pointer shape: width x height 0xAARRGGBB pixels, rows top down, and the pixel that points.
struct CursorShape {
  int width = 0;
  int height = 0;
  int hotspot_x = 0;
  int hotspot_y = 0;
  std::vector<uint32_t> pixels;
};

// Image `index` of a cursor file: an icon container of type 2, whose entry gives the hotspot and
// holds a 32-bit DIB (colour rows, then the AND mask; without any alpha in the colours the mask
// decides what shows) or a PNG. False (with a reason) for anything else or a damaged file.
bool decode_cursor_file(const void* data, size_t size, int index, CursorShape* out,
                        std::string* error = nullptr);

struct CursorObject;
using CursorHandle = CursorObject*;
// Image 0 of a ".cur" file at a program path; null when it cannot be read or decoded.
CursorHandle load_cursor_file(std::string_view program_path);
// The pointer's shape over our windows from now on; null leaves no shape (nothing is drawn).
void set_cursor(CursorHandle cursor);
// Frees a loaded cursor (null does nothing); when it is the pointer's shape, the shape goes too.
void free_cursor(CursorHandle cursor);
// The shape last set (null: none) and the shape of a loaded cursor.
CursorHandle current_cursor();
const CursorShape* cursor_shape(CursorHandle cursor);

}  // namespace plat
