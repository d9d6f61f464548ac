// CDIKeyboard: the keyboard device and its key states.
#include "media/input/di_keyboard.h"

// Hands the base class the key array as its poll buffer, so each successful Poll refreshes what
// IsKeyDown reads; CreateDevice supplies the device during Init.
CDIKeyboard::CDIKeyboard() {
  m_stateSize = sizeof(m_keys);
  m_state = m_keys;
}

bool CDIKeyboard::CreateDevice() {
  if (!m_input || m_device) return false;
  m_device = m_input->create_device(plat::DeviceKind::keyboard);
  return m_device && m_device->set_data_format(plat::DataFormat::keyboard);
}

bool CDIKeyboard::IsKeyDown(int scanCode) const {
  if (!m_device || scanCode < 0 || scanCode > 255) return false;
  // The high bit of a key's byte means held.
  return (m_keys[scanCode] & 0x80) != 0;
}
