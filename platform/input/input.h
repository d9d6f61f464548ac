// Mouse, keyboard and touch input. Keyboard state is indexed by the scan codes the key map stores
// (0x01 Escape, 0x1C Return, 0xC8 Up...); touch arrives as batches of touch records posted to the
// registered window as WM_TOUCH. The SDL backend feeds everything from SDL's events; the
// headless backend from a timed script or from a test (input_testing.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/window.h"

namespace plat {

// --- scan codes the program names --------------------------------------------------------------

namespace scan {
constexpr uint8_t escape = 0x01;
constexpr uint8_t backspace = 0x0E;
constexpr uint8_t tab = 0x0F;
constexpr uint8_t enter = 0x1C;
constexpr uint8_t left_ctrl = 0x1D;
constexpr uint8_t left_shift = 0x2A;
constexpr uint8_t right_shift = 0x36;
constexpr uint8_t left_alt = 0x38;
constexpr uint8_t space = 0x39;
constexpr uint8_t f1 = 0x3B;
constexpr uint8_t f3 = 0x3D;
constexpr uint8_t f4 = 0x3E;
constexpr uint8_t f5 = 0x3F;
constexpr uint8_t f8 = 0x42;
constexpr uint8_t f9 = 0x43;
constexpr uint8_t keypad_enter = 0x9C;
constexpr uint8_t right_ctrl = 0x9D;
constexpr uint8_t right_alt = 0xB8;
constexpr uint8_t up = 0xC8;
constexpr uint8_t left = 0xCB;
constexpr uint8_t right = 0xCD;
constexpr uint8_t down = 0xD0;
}  // namespace scan

// --- mouse and keyboard devices ----------------------------------------------------------------

// One poll of the mouse: movement since the previous poll, and the buttons (0x80 = down).
struct MouseState {
  int32_t dx = 0, dy = 0;
  int32_t wheel = 0;  // WHEEL_DELTA (120) per notch, positive away from the user
  uint8_t buttons[8] = {};
};
static_assert(sizeof(MouseState) == 20);
constexpr uint32_t kKeyboardStateSize = 256;  // one byte per scan code, 0x80 = down

enum class DeviceKind { mouse, keyboard };
// What get_state writes: a MouseState, or the 256 key bytes.
enum class DataFormat { mouse, keyboard };
enum class InputResult {
  ok,
  not_acquired,  // never acquired, or unacquired
  lost,          // the window lost the focus; the device is unacquired now
  invalid,       // no data format, or a size that does not match it
};

class InputDevice {
 public:
  ~InputDevice();
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  DeviceKind kind() const { return kind_; }
  // False when the format does not suit the device.
  bool set_data_format(DataFormat format);
  // Foreground: the device can be acquired only while the window has the focus and is
  // unacquired when the focus goes. Background (the default, window null): always readable.
  // False for a window that does not exist.
  bool set_cooperative_level(WindowHandle window, bool foreground);
  // False without a data format, or in the foreground while the window lacks the focus.
  // Starts a fresh movement count.
  bool acquire();
  bool unacquire();
  bool acquired() const;
  // Copies the state into out (size bytes, which must match the format) and starts a new
  // movement count. Nothing is written unless the result is ok.
  InputResult get_state(uint32_t size, void* out);

  struct Impl;

 private:
  friend class InputSystem;
  InputDevice(DeviceKind kind);
  DeviceKind kind_;
  std::unique_ptr<Impl> impl_;
};

class InputSystem {
 public:
  // Null when input cannot start (headless: when a test asked for that failure).
  static std::unique_ptr<InputSystem> create();
  // The system mouse or keyboard; null on failure.
  std::unique_ptr<InputDevice> create_device(DeviceKind kind);

 private:
  InputSystem() = default;
};

// Whether the user swapped the primary and secondary buttons (never, where the system has no
// such setting).
bool mouse_buttons_swapped();
// The cursor in the window's client coordinates.
bool get_cursor_client_pos(WindowHandle window, Point* p);
// Puts the cursor at a screen position without it counting as mouse movement (plain
// set_cursor_pos shows up as movement where the system reports the jump as motion).
bool warp_cursor(int x, int y);

// --- touch -------------------------------------------------------------------------------------

constexpr uint32_t TOUCHEVENTF_MOVE = 0x0001;
constexpr uint32_t TOUCHEVENTF_DOWN = 0x0002;
constexpr uint32_t TOUCHEVENTF_UP = 0x0004;
constexpr uint32_t TOUCHEVENTF_PRIMARY = 0x0010;

// One contact's change. The first contact to go down while none is down is the primary one
// (flagged on all of its records); ids stay the same from down to up.
struct TouchInput {
  int32_t x = 0, y = 0;  // screen coordinates in hundredths of a pixel
  uint32_t id = 0;
  uint32_t flags = 0;  // TOUCHEVENTF_*
  uint32_t time = 0;   // tick_count_ms()
};

// Whether the system takes touch input at all (headless: unless a test switched it off).
bool touch_available();
// Touch inside a registered window reaches it as WM_TOUCH with wParam = number of records and
// lParam = a handle for get_touch_input_info; the receiver closes the handle. Handles nobody
// closes are dropped after a while.
bool register_touch_window(WindowHandle window);
bool unregister_touch_window(WindowHandle window);
bool is_touch_window(WindowHandle window);
// Copies the first count records of the batch; false for an unknown handle or a count of 0 or
// more than the batch holds.
bool get_touch_input_info(LParam handle, int count, TouchInput* out);
bool close_touch_input_handle(LParam handle);
// With a handler set, batches go to it (on the thread that produced them) instead of being
// posted. An empty function restores posting.
using TouchBatchHandler = std::function<void(WindowHandle, const TouchInput*, int count)>;
void set_touch_batch_handler(TouchBatchHandler handler);

// How a touch point changed.
enum class TouchKind { down, move, up };

// A timed input script, one event a line ('#' starts a comment):
//   at <ms> key down|up <scan code>        (decimal or 0x hex)
//   at <ms> button down|up <0..7>
//   at <ms> move <dx> <dy>
//   at <ms> wheel <delta>
//   at <ms> touch down|move|up <id> <x> <y>
//   at <ms> pointer <x> <y>                (the pointer put there, in the client coordinates
//                                           of the foreground window)
//   at <ms> command <id>                   (WM_COMMAND with that id to the foreground window)
//   at <ms> close                          (WM_CLOSE to the foreground window)
//   at <ms> text <UTF-8 text>              (committed text: WM_CHAR per UTF-16 unit to the
//                                           window with the keyboard focus; the text is the
//                                           rest of the line after one blank)
// Times are tick_count_ms() values; events run in time order once the clock reaches them (every
// device poll runs the ones that are due). A file named by QUILLON_INPUT_SCRIPT is loaded when
// input first starts. On error nothing is loaded and error says which line and why.
bool parse_input_script(std::string_view text, std::string* error);
bool load_input_script(const std::string& path, std::string* error);
// Runs the script events that are due; returns how many are still waiting.
size_t run_input_script();
// While on (an on-screen dialog is open), the script's keys and left button also reach the window
// with the keyboard focus as WM_KEYDOWN/WM_KEYUP and WM_LBUTTONDOWN/WM_LBUTTONUP, as a real
// window's events do.
// Returns the setting before.
bool set_script_window_messages(bool on);

// Keys and buttons down now read as up until they are released: what went down inside a dialog
// is not a new press for the game when the dialog ends.
void swallow_held_input();

}  // namespace plat
