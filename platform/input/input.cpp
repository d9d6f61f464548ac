// The input state shared by every backend, the devices that read it, touch batches and the
// test injections.
#include "platform/input/input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/input/input_internal.h"
#include "platform/time/time.h"

namespace plat {

// Guarded by Hub::mu, like the hub itself, because the injection functions write into the mice's
// records from outside the device.
struct InputDevice::Impl {
  bool has_format = false;
  DataFormat format = DataFormat::mouse;
  WindowHandle window = nullptr;
  // True only together with a window; set_cooperative_level drops the request when there is none.
  bool foreground = false;
  bool acquired = false;
  int32_t dx = 0, dy = 0, wheel = 0;  // movement since the last read (mice)
  // Buttons pressed since the last read (mice): a tap shorter than one poll (a touchpad's, or a
  // quick click) still reads as down once, rather than being lost between two reads.
  bool pressed[8] = {};
};

namespace {

// Batches nobody closes (a window procedure that ignores WM_TOUCH) are dropped beyond this.
constexpr size_t kMaxOpenBatches = 256;

// One mutex covers the hub and every device's Impl. It is not recursive, so calls into the window
// layer, the script and the touch handler are made with it released.
struct Hub {
  std::mutex mu;
  // Indexed by scan code, 0x80 while the key is down and 0 otherwise; buttons uses the same
  // values.
  uint8_t keys[256] = {};
  uint8_t buttons[8] = {};
  // Marks what was down when swallow_held_input ran. Such a key reads as up until it is released,
  // and the release clears the mark.
  bool swallowed_keys[256] = {};
  bool swallowed_buttons[8] = {};
  // Not owned: a mouse device adds its Impl when constructed and takes it out when destroyed.
  std::vector<InputDevice::Impl*> mice;
  bool swapped = false;
  bool touch_available = true;
  HeadlessInputFaults faults;

  // In order of registration; the last one receives the touches.
  std::vector<WindowHandle> touch_windows;
  std::map<uint32_t, bool> contacts_down;  // id -> primary
  // Ordered by handle, so the first entry is the lowest handle and the first to be dropped when
  // too many are open.
  std::map<LParam, std::vector<TouchInput>> batches;
  LParam next_handle = 1;
  TouchBatchHandler handler;
};

// Never destroyed: devices held by objects with static storage may go after it.
Hub& hub() {
  static Hub* h = new Hub;
  return *h;
}

// Runs once in the life of the process. A script that fails to load is reported and not tried
// again, and one removed by headless_reset_input does not come back with the next InputSystem.
void load_script_from_environment() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* path = std::getenv("QUILLON_INPUT_SCRIPT");
    if (!path || !*path) return;
    std::string error;
    if (!load_input_script(path, &error))
      std::fprintf(stderr, "input script %s: %s\n", path, error.c_str());
  });
}

bool has_focus(WindowHandle w) {
  return is_window(w) && get_foreground_window() == w;
}

}  // namespace

// --- devices -----------------------------------------------------------------------------------

InputDevice::InputDevice(DeviceKind kind) : kind_(kind), impl_(std::make_unique<Impl>()) {
  // Only mice gather movement and presses between reads. A keyboard reads the shared key table
  // directly and needs no entry.
  if (kind == DeviceKind::mouse) {
    Hub& h = hub();
    std::lock_guard<std::mutex> lock(h.mu);
    h.mice.push_back(impl_.get());
  }
}

// The pointer has to leave the list before impl_ is freed, or the next movement would be written
// into released memory. For a keyboard nothing is found and nothing happens.
InputDevice::~InputDevice() {
  Hub& h = hub();
  std::lock_guard<std::mutex> lock(h.mu);
  std::erase(h.mice, impl_.get());
}

bool InputDevice::set_data_format(DataFormat format) {
  // Both sides must agree on being a mouse or not: a keyboard with the mouse format compares false
  // with true and is refused.
  bool fits = (kind_ == DeviceKind::mouse) == (format == DataFormat::mouse);
  if (!fits) return false;
  std::lock_guard<std::mutex> lock(hub().mu);
  impl_->format = format;
  impl_->has_format = true;
  return true;
}

// A null window is accepted and removes the foreground condition.
bool InputDevice::set_cooperative_level(WindowHandle window, bool foreground) {
  if (window && !is_window(window)) return false;
  std::lock_guard<std::mutex> lock(hub().mu);
  impl_->window = window;
  impl_->foreground = foreground && window;
  return true;
}

// The settings are copied out under the lock and the focus is checked without it. Acquiring a
// device that is already acquired succeeds and keeps the movement gathered so far.
bool InputDevice::acquire() {
  WindowHandle w;
  bool foreground;
  {
    std::lock_guard<std::mutex> lock(hub().mu);
    if (!impl_->has_format) return false;
    w = impl_->window;
    foreground = impl_->foreground;
  }
  if (foreground && !has_focus(w)) return false;
  std::lock_guard<std::mutex> lock(hub().mu);
  if (!impl_->acquired) {
    impl_->acquired = true;
    // The hub feeds every mouse, acquired or not, so whatever came in before this moment is thrown
    // away here.
    impl_->dx = impl_->dy = impl_->wheel = 0;
    std::memset(impl_->pressed, 0, sizeof impl_->pressed);
  }
  return true;
}

bool InputDevice::unacquire() {
  std::lock_guard<std::mutex> lock(hub().mu);
  impl_->acquired = false;
  return true;
}

bool InputDevice::acquired() const {
  std::lock_guard<std::mutex> lock(hub().mu);
  return impl_->acquired;
}

InputResult InputDevice::get_state(uint32_t size, void* out) {
  // Due script events run first, before the lock is taken, since they change the same state; this
  // read then already includes them.
  run_input_script();
  WindowHandle w;
  bool foreground;
  {
    std::lock_guard<std::mutex> lock(hub().mu);
    if (!impl_->has_format) return InputResult::invalid;
    uint32_t want = impl_->format == DataFormat::mouse ? sizeof(MouseState) : kKeyboardStateSize;
    if (size != want || !out) return InputResult::invalid;
    if (!impl_->acquired) return InputResult::not_acquired;
    w = impl_->window;
    foreground = impl_->foreground;
  }
  bool focused = !foreground || has_focus(w);
  Hub& h = hub();
  std::lock_guard<std::mutex> lock(h.mu);
  // Checked again because another thread may have released the device while the lock was open for
  // the focus check.
  if (!impl_->acquired) return InputResult::not_acquired;
  if (!focused) {
    // The loss is reported once. Later reads return not_acquired until acquire() succeeds again.
    impl_->acquired = false;
    return InputResult::lost;
  }
  if (impl_->format == DataFormat::keyboard) {
    // Swallowed keys are blanked in the caller's copy only; the shared table still knows that they
    // are held, which other devices and the release depend on.
    std::memcpy(out, h.keys, kKeyboardStateSize);
    auto* bytes = static_cast<uint8_t*>(out);
    for (size_t k = 0; k < kKeyboardStateSize && k < 256; ++k)
      if (h.swallowed_keys[k]) bytes[k] = 0;
  } else {
    // For each button a swallow mark wins, then being held or pressed since the last read counts
    // as down. A click that starts and ends between two reads gives 0x80 once and 0 the next time.
    MouseState s;
    s.dx = impl_->dx;
    s.dy = impl_->dy;
    s.wheel = impl_->wheel;
    for (int b = 0; b < 8; ++b)
      s.buttons[b] = h.swallowed_buttons[b] ? 0 : (h.buttons[b] || impl_->pressed[b]) ? 0x80 : 0;
    std::memcpy(out, &s, sizeof s);
  }
  // Movement is relative, so reading consumes it. Each device has its own totals, and one mouse
  // device does not take movement from another.
  impl_->dx = impl_->dy = impl_->wheel = 0;
  std::memset(impl_->pressed, 0, sizeof impl_->pressed);
  return InputResult::ok;
}

std::unique_ptr<InputSystem> InputSystem::create() {
  input_detail::start_sdl_input();
  // Comes before the fault check, so the script is loaded even when creation is then made to fail.
  load_script_from_environment();
  {
    std::lock_guard<std::mutex> lock(hub().mu);
    if (hub().faults.system) return nullptr;
  }
  return std::unique_ptr<InputSystem>(new InputSystem());
}

std::unique_ptr<InputDevice> InputSystem::create_device(DeviceKind kind) {
  {
    std::lock_guard<std::mutex> lock(hub().mu);
    const HeadlessInputFaults& f = hub().faults;
    if ((kind == DeviceKind::mouse && f.mouse) || (kind == DeviceKind::keyboard && f.keyboard))
      return nullptr;
  }
  return std::unique_ptr<InputDevice>(new InputDevice(kind));
}

bool mouse_buttons_swapped() {
  std::lock_guard<std::mutex> lock(hub().mu);
  return hub().swapped;
}

bool get_cursor_client_pos(WindowHandle window, Point* p) {
  // Converted in a local, so *p is unchanged when a step fails.
  Point c;
  if (!p || !get_cursor_pos(&c) || !screen_to_client(window, &c)) return false;
  *p = c;
  return true;
}

bool warp_cursor(int x, int y) {
  // Noted before the cursor is moved, so the note is already in place when the move takes effect.
  input_detail::note_warp(x, y);
  return set_cursor_pos(x, y);
}

// --- touch -------------------------------------------------------------------------------------

bool touch_available() {
  input_detail::start_sdl_input();
  std::lock_guard<std::mutex> lock(hub().mu);
  return hub().touch_available;
}

bool register_touch_window(WindowHandle window) {
  if (!is_window(window)) return false;
  input_detail::start_sdl_input();
  std::lock_guard<std::mutex> lock(hub().mu);
  auto& list = hub().touch_windows;
  // Registering again moves the window to the end of the list, which makes it the touch target.
  std::erase(list, window);
  list.push_back(window);
  return true;
}

bool unregister_touch_window(WindowHandle window) {
  std::lock_guard<std::mutex> lock(hub().mu);
  auto& list = hub().touch_windows;
  size_t before = list.size();
  std::erase(list, window);
  return list.size() != before;
}

bool is_touch_window(WindowHandle window) {
  std::lock_guard<std::mutex> lock(hub().mu);
  auto& list = hub().touch_windows;
  return window && std::find(list.begin(), list.end(), window) != list.end();
}

// The count may be smaller than the batch, but a larger one fails without copying anything. The
// batch stays available until its handle is closed.
bool get_touch_input_info(LParam handle, int count, TouchInput* out) {
  std::lock_guard<std::mutex> lock(hub().mu);
  auto it = hub().batches.find(handle);
  if (it == hub().batches.end() || !out || count <= 0 || size_t(count) > it->second.size())
    return false;
  std::copy_n(it->second.begin(), count, out);
  return true;
}

bool close_touch_input_handle(LParam handle) {
  std::lock_guard<std::mutex> lock(hub().mu);
  return hub().batches.erase(handle) != 0;
}

// An empty handler brings back delivery by WM_TOUCH. A delivery already under way works on its own
// copy and may still call the previous handler.
void set_touch_batch_handler(TouchBatchHandler handler) {
  std::lock_guard<std::mutex> lock(hub().mu);
  hub().handler = std::move(handler);
}

namespace input_detail {

void set_key(uint8_t code, bool down) {
  std::lock_guard<std::mutex> lock(hub().mu);
  hub().keys[code] = down ? 0x80 : 0;
  // Only the release lifts the mark, so repeated down events of a held key stay hidden.
  if (!down) hub().swallowed_keys[code] = false;
}

void set_button(int button, bool down) {
  if (button < 0 || button > 7) return;
  std::lock_guard<std::mutex> lock(hub().mu);
  hub().buttons[button] = down ? 0x80 : 0;
  if (!down) hub().swallowed_buttons[button] = false;
  // Kept for each mouse separately, so every device sees a short click in its own next read.
  if (down)
    for (InputDevice::Impl* m : hub().mice) m->pressed[button] = true;
}

void release_keys_and_buttons() {
  std::lock_guard<std::mutex> lock(hub().mu);
  std::memset(hub().keys, 0, sizeof hub().keys);
  std::memset(hub().buttons, 0, sizeof hub().buttons);
  std::memset(hub().swallowed_keys, 0, sizeof hub().swallowed_keys);
  std::memset(hub().swallowed_buttons, 0, sizeof hub().swallowed_buttons);
}

void add_motion(int dx, int dy) {
  std::lock_guard<std::mutex> lock(hub().mu);
  for (InputDevice::Impl* m : hub().mice) {
    m->dx += dx;
    m->dy += dy;
  }
}

void add_wheel(int delta) {
  std::lock_guard<std::mutex> lock(hub().mu);
  for (InputDevice::Impl* m : hub().mice) m->wheel += delta;
}

WindowHandle touch_target() {
  std::lock_guard<std::mutex> lock(hub().mu);
  auto& list = hub().touch_windows;
  return list.empty() ? nullptr : list.back();
}

// Takes client positions in hundredths of a pixel and keeps contacts_down in step, so that a
// receiver sees a down before any move or up of the same id. Must be called without the hub lock.
void deliver_touch(const std::vector<RawContact>& contacts) {
  WindowHandle w = touch_target();
  if (!w) return;
  Point origin;
  if (!client_to_screen(w, &origin)) return;
  uint32_t now = tick_count_ms();

  Hub& h = hub();
  std::unique_lock<std::mutex> lock(h.mu);
  std::vector<TouchInput> batch;
  for (const RawContact& c : contacts) {
    TouchInput in;
    in.id = c.id;
    in.time = now;
    // A window at 50 and a contact at 10 give 50 * 100 + 1000 = 6000, screen pixel 60 in
    // hundredths. The sum is made in 64 bits before it is narrowed.
    in.x = int32_t(int64_t(origin.x) * 100 + c.x100);
    in.y = int32_t(int64_t(origin.y) * 100 + c.y100);
    auto it = h.contacts_down.find(c.id);
    switch (c.kind) {
      case TouchKind::down:
        if (it != h.contacts_down.end()) continue;  // already down: not a new contact
        // The argument is evaluated before the insertion, so a contact is primary only when no
        // other is down. When the primary lifts first, the remaining ones are not promoted.
        it = h.contacts_down.emplace(c.id, h.contacts_down.empty()).first;
        in.flags = TOUCHEVENTF_DOWN;
        break;
      case TouchKind::move:
        // A move or up without a known down is left out of the batch; continue goes on to the next
        // contact, not just out of the switch.
        if (it == h.contacts_down.end()) continue;
        in.flags = TOUCHEVENTF_MOVE;
        break;
      case TouchKind::up:
        if (it == h.contacts_down.end()) continue;
        in.flags = TOUCHEVENTF_UP;
        break;
    }
    // Read before the erase below, which invalidates the iterator. The up event of the primary
    // contact thus still carries the flag.
    if (it->second) in.flags |= TOUCHEVENTF_PRIMARY;
    if (c.kind == TouchKind::up) h.contacts_down.erase(it);
    batch.push_back(in);
  }
  if (batch.empty()) return;

  if (h.handler) {
    // Copied and called without the lock, since the handler may poll devices or install another
    // handler, and both take the same mutex.
    TouchBatchHandler handler = h.handler;
    lock.unlock();
    handler(w, batch.data(), int(batch.size()));
    return;
  }
  LParam handle = h.next_handle++;
  if (h.next_handle <= 0) h.next_handle = 1;
  // Taken before the batch is moved away, which leaves the vector without its contents.
  WParam count = batch.size();
  // Stored before the message is posted, as the receiver may ask for the handle at once. With 257
  // batches open, the one with the lowest handle is discarded.
  h.batches.emplace(handle, std::move(batch));
  while (h.batches.size() > kMaxOpenBatches) h.batches.erase(h.batches.begin());
  lock.unlock();
  // If the message cannot be posted nobody will learn the handle, so the batch is removed here.
  if (!post_message(w, WM_TOUCH, count, handle)) close_touch_input_handle(handle);
}

}  // namespace input_detail

// Hides keys and buttons that are down now, for instance so that the press that closed one screen
// does not act on the next. Each works again after it has been released.
void swallow_held_input() {
  Hub& h = hub();
  std::lock_guard<std::mutex> lock(h.mu);
  for (int k = 0; k < 256; ++k)
    if (h.keys[k]) h.swallowed_keys[k] = true;
  for (int b = 0; b < 8; ++b)
    if (h.buttons[b]) h.swallowed_buttons[b] = true;
}

// --- injection ---------------------------------------------------------------------------------

void headless_key(uint8_t scan_code, bool down) {
  input_detail::set_key(scan_code, down);
}

void headless_mouse_button(int button, bool down) {
  input_detail::set_button(button, down);
}

// Feeds both views of the mouse: the relative movement that devices read and the cursor position
// on the screen.
void headless_mouse_move(int dx, int dy) {
  input_detail::add_motion(dx, dy);
  Point p;
  if (get_cursor_pos(&p)) set_cursor_pos(p.x + dx, p.y + dy);
}

void headless_mouse_wheel(int delta) {
  input_detail::add_wheel(delta);
}

void headless_touch(const std::vector<TouchContact>& contacts) {
  std::vector<input_detail::RawContact> raw;
  raw.reserve(contacts.size());
  for (const TouchContact& c : contacts)
    raw.push_back({c.kind, c.id, int64_t(c.x) * 100, int64_t(c.y) * 100});
  input_detail::deliver_touch(raw);
}

void headless_set_mouse_buttons_swapped(bool swapped) {
  std::lock_guard<std::mutex> lock(hub().mu);
  hub().swapped = swapped;
}

void headless_set_touch_available(bool available) {
  std::lock_guard<std::mutex> lock(hub().mu);
  hub().touch_available = available;
}

void headless_set_input_faults(const HeadlessInputFaults& faults) {
  std::lock_guard<std::mutex> lock(hub().mu);
  hub().faults = faults;
}

void headless_reset_input() {
  // Done before the hub lock is taken, so the script lock and the hub lock are not held together.
  input_detail::clear_script();
  Hub& h = hub();
  std::lock_guard<std::mutex> lock(h.mu);
  std::memset(h.keys, 0, sizeof h.keys);
  std::memset(h.buttons, 0, sizeof h.buttons);
  std::memset(h.swallowed_keys, 0, sizeof h.swallowed_keys);
  std::memset(h.swallowed_buttons, 0, sizeof h.swallowed_buttons);
  // The devices still exist, so they stay in the list with their format and acquisition; only what
  // they have gathered is cleared.
  for (InputDevice::Impl* m : h.mice) {
    m->dx = m->dy = m->wheel = 0;
    std::memset(m->pressed, 0, sizeof m->pressed);
  }
  h.swapped = false;
  h.touch_available = true;
  h.faults = {};
  h.touch_windows.clear();
  h.contacts_down.clear();
  // next_handle is not set back, so a handle from before the reset does not match a batch made
  // soon after it.
  h.batches.clear();
  h.handler = nullptr;
}

}  // namespace plat
