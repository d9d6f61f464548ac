// CDIMouse: the mouse device and the reading of its state.
#include "media/input/di_mouse.h"

// Registers the mouse state as the poll buffer and keeps the cursor separately, because Update
// asks the window for it before polling. The button swap is read once, here.
CDIMouse::CDIMouse() : m_swapped(plat::mouse_buttons_swapped()) {
  m_stateSize = sizeof(m_mouseState);
  m_state = &m_mouseState;
}

bool CDIMouse::CreateDevice() {
  if (!m_input || m_device) return false;
  m_device = m_input->create_device(plat::DeviceKind::mouse);
  return m_device && m_device->set_data_format(plat::DataFormat::mouse);
}

bool CDIMouse::Update() {
  plat::Point p;
  // A failed query keeps the previous cursor position, and the poll still runs.
  if (plat::get_cursor_client_pos(m_window, &p)) m_cursor = p;
  return Poll();
}

bool CDIMouse::IsButtonDown(int button) const {
  if (button < 0 || button > 7) return false;
  // Exchanges 0 and 1 only: when swapped, asking for button 0 reads entry 1.
  if (m_swapped && button < 2) button ^= 1;
  return (m_mouseState.buttons[button] & 0x80) != 0;
}

int32_t CDIMouse::GetAxis(int axis) const {
  switch (axis) {
    case 0:
      return m_mouseState.dx;
    case 1:
      return m_mouseState.dy;
    case 2:
      return m_mouseState.wheel;
    default:
      return 0;
  }
}

plat::Point* CDIMouse::GetPosition(plat::Point* out) const {
  *out = m_cursor;
  return out;
}
