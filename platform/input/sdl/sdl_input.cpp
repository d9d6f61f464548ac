// SDL events into the shared input state: keys through the scan-code table, mouse buttons,
// movement and wheel, and fingers as touch batches for the registered window.
#include <SDL.h>

#include <map>
#include <mutex>
#include <utility>

#include "platform/input/input_internal.h"
#include "platform/input/sdl/scan_codes.h"
#include "platform/window/sdl/sdl_events.h"

namespace plat::input_detail {
namespace {

// SDL button numbers (1 left, 2 middle, 3 right, 4 and 5 the side buttons) to device buttons.
int device_button(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return sdl_button >= 4 && sdl_button <= 8 ? sdl_button - 1 : -1;
  }
}

// Finger ids become small contact ids that stay the same from down to up. Only the pumping
// thread touches this.
std::map<std::pair<SDL_TouchID, SDL_FingerID>, uint32_t> g_fingers;
uint32_t g_next_contact = 0;

void finger_event(const SDL_TouchFingerEvent& f, TouchKind kind) {
  auto key = std::make_pair(f.touchId, f.fingerId);
  auto it = g_fingers.find(key);
  if (kind == TouchKind::down) {
    if (it == g_fingers.end()) it = g_fingers.emplace(key, g_next_contact).first;
    g_next_contact = (g_next_contact + 1) & 0x7FFFFFFF;
  } else if (it == g_fingers.end()) {
    return;
  }
  uint32_t id = it->second;
  if (kind == TouchKind::up) g_fingers.erase(it);

  WindowHandle w = touch_target();
  Rect client;
  if (!w || !get_client_rect(w, &client)) return;
  // SDL gives the position as a fraction of the window; touch records count hundredths of a
  // pixel.
  auto x100 = int64_t(double(f.x) * client.width() * 100.0);
  auto y100 = int64_t(double(f.y) * client.height() * 100.0);
  deliver_touch({RawContact{kind, id, x100, y100}});
}

// A pending cursor warp: its target in screen coordinates and when it was asked for.
std::mutex g_warp_mu;
bool g_warp_pending = false;
int g_warp_x = 0, g_warp_y = 0;
uint32_t g_warp_ticks = 0;
// The motion of a warp comes with the next events; one later than this is the user's.
constexpr uint32_t kWarpWindowMs = 250;

// True for the motion event that only reports a warp.
bool is_warp_motion(const SDL_MouseMotionEvent& m) {
  std::lock_guard<std::mutex> lock(g_warp_mu);
  if (!g_warp_pending) return false;
  if (SDL_TICKS_PASSED(m.timestamp, g_warp_ticks + kWarpWindowMs)) {
    g_warp_pending = false;
    return false;
  }
  SDL_Window* win = SDL_GetWindowFromID(m.windowID);
  int wx = 0, wy = 0;
  if (win) SDL_GetWindowPosition(win, &wx, &wy);
  if (wx + m.x != g_warp_x || wy + m.y != g_warp_y) return false;
  g_warp_pending = false;
  return true;
}

void on_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (uint8_t code = scan_code_from_sdl(e.key.keysym.scancode))
        set_key(code, e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID && !is_warp_motion(e.motion))
        add_motion(e.motion.xrel, e.motion.yrel);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID)
        set_button(device_button(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which != SDL_TOUCH_MOUSEID) {
        int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (y) add_wheel(y * WHEEL_DELTA);
      }
      break;
    case SDL_FINGERDOWN:
      finger_event(e.tfinger, TouchKind::down);
      break;
    case SDL_FINGERMOTION:
      finger_event(e.tfinger, TouchKind::move);
      break;
    case SDL_FINGERUP:
      finger_event(e.tfinger, TouchKind::up);
      break;
    case SDL_WINDOWEVENT:
      // Releases while another window has the focus never reach us.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_keys_and_buttons();
      break;
    default:
      break;
  }
}

}  // namespace

void note_warp(int x, int y) {
  std::lock_guard<std::mutex> lock(g_warp_mu);
  g_warp_pending = true;
  g_warp_x = x;
  g_warp_y = y;
  g_warp_ticks = SDL_GetTicks();
}

void start_sdl_input() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (backend() != Backend::sdl) return;
    // One tap must not also arrive as a click, nor a click as a touch.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    add_sdl_event_watch(on_event);
  });
}

}  // namespace plat::input_detail
