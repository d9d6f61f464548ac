// DInputBase: creation, acquisition and polling shared by the mouse and the keyboard.
#include "media/input/dinput_base.h"

DInputBase::DInputBase() = default;

DInputBase::~DInputBase() {
  Release();
}

bool DInputBase::Init(plat::WindowHandle window) {
  // A second Init must leave the working device and its window alone.
  if (m_input) return false;
  m_window = window;
  m_device.reset();
  m_input = plat::InputSystem::create();
  if (!m_input) {
    Release();
    return false;
  }
  if (!CreateDevice()) {
    Release();
    return false;
  }
  // Without the focus rule the device still works; not worth failing the start-up for.
  if (m_device) m_device->set_cooperative_level(window, true);
  if (!ConfigureDevice()) {
    Release();
    return false;
  }
  return true;
}

void DInputBase::Release() {
  m_device.reset();
  m_input.reset();
  m_window = nullptr;
}

bool DInputBase::Acquire() {
  return m_device && m_device->acquire();
}

bool DInputBase::Unacquire() {
  return m_device && m_device->unacquire();
}

bool DInputBase::Poll() {
  if (!m_device) return false;
  if (m_device->get_state(m_stateSize, m_state) == plat::InputResult::ok) return true;
  m_device->acquire();
  return false;
}
