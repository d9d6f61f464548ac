// CTouchCtrl: registration, touch messages and the ten points.
#include "media/input/touch_ctrl.h"

#include <vector>

// Turns touch messages into a table of ten points that callers poll. OnTouch unpacks a message and
// passes each contact to UpdatePoint, which picks its slot and stores the position in client
// pixels. Call init first, then set and register the window. The state gates the queries: those
// about the primary touch need registration, while the full table and the count only need touch
// not to be unavailable.
CTouchCtrl::CTouchCtrl() : m_state(kStateNone), m_window(nullptr) {
  for (TouchPoint& p : m_points) p = {-1, 0, 0};
}

int32_t CTouchCtrl::init() {
  // Drops an earlier registration state, so RegisterWindow does its work again after a repeated
  // init.
  m_state = kStateNone;
  if (!plat::touch_available()) {
    m_state = kStateUnavailable;
    return -1;
  }
  return 0;
}

bool CTouchCtrl::RegisterWindow() {
  if (m_state == kStateUnavailable) return false;
  if (m_state == kStateRegistered) return true;
  m_state = kStateRegistered;
  if (!plat::is_touch_window(m_window)) plat::register_touch_window(m_window);
  return true;
}

plat::LResult CTouchCtrl::OnTouch(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                  plat::LParam lParam) {
  if (m_state == kStateUnavailable) return plat::def_window_proc(window, message, wParam, lParam);
  m_window = window;
  // The low word of wParam carries the number of contacts.
  int count = int(wParam & 0xFFFF);
  std::vector<plat::TouchInput> inputs(static_cast<size_t>(count));
  // A message that was not read goes to the default procedure, which then disposes of the touch
  // handle; one that was read has its handle closed below.
  if (count == 0 || !plat::get_touch_input_info(lParam, count, inputs.data()))
    return plat::def_window_proc(window, message, wParam, lParam);
  for (const plat::TouchInput& in : inputs) UpdatePoint(&in);
  plat::close_touch_input_handle(lParam);
  return 0;
}

plat::LResult CTouchCtrl::OnGesture(plat::WindowHandle window, uint32_t message,
                                    plat::WParam wParam, plat::LParam lParam) {
  m_window = window;
  return plat::def_window_proc(window, message, wParam, lParam);
}

void CTouchCtrl::UpdatePoint(const plat::TouchInput* input) {
  int slot = -1;
  if (input->flags & plat::TOUCHEVENTF_PRIMARY) {
    // Slot 0 is reserved for the primary touch, so the searches for other fingers start at 1.
    slot = 0;
  } else if (input->flags & plat::TOUCHEVENTF_DOWN) {
    for (int i = 1; i < kTouchPointCount && slot < 0; ++i)
      if (m_points[i].id == -1) slot = i;
  } else {
    for (int i = 1; i < kTouchPointCount && slot < 0; ++i)
      if (m_points[i].id == int32_t(input->id)) slot = i;
  }
  if (slot < 0) return;  // beyond nine other fingers, or a finger we never saw go down

  // Hundredths of a pixel, truncated toward zero, then into the window's client area.
  plat::Point p{input->x / 100, input->y / 100};
  plat::screen_to_client(m_window, &p);
  TouchPoint& t = m_points[slot];
  if (input->flags & plat::TOUCHEVENTF_DOWN) {
    t = {int32_t(input->id), p.x, p.y};
  } else if (input->flags & plat::TOUCHEVENTF_MOVE) {
    t.x = p.x;
    t.y = p.y;
  } else if (input->flags & plat::TOUCHEVENTF_UP) {
    // Only the id is cleared, so GetPoint still returns the last position after the lift.
    t.id = -1;
  }
}

plat::Point* CTouchCtrl::GetPoint(plat::Point* out, int) const {
  if (m_state == kStateRegistered) {
    *out = {m_points[0].x, m_points[0].y};
  } else {
    *out = {0, 0};
  }
  return out;
}

bool CTouchCtrl::IsTouching(int) const {
  return m_state == kStateRegistered && m_points[0].id != -1;
}

int32_t CTouchCtrl::GetPoints(TouchPoint* buffer, int, int) const {
  if (m_state == kStateUnavailable || !buffer) return 0;
  for (int i = 0; i < kTouchPointCount; ++i) buffer[i] = m_points[i];
  return kTouchPointCount;
}

int32_t CTouchCtrl::GetCount() const {
  if (m_state == kStateUnavailable) return 0;
  int32_t n = 0;
  for (const TouchPoint& p : m_points)
    if (p.id != -1) ++n;
  return n;
}
