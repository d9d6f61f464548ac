// CDIKeyboard: the system keyboard as 256 key states indexed by scan code.
#pragma once

#include "media/input/dinput_base.h"

class CDIKeyboard : public DInputBase {
 public:
  CDIKeyboard();

  // As of the last poll; false without a device or for codes outside 0..255.
  bool IsKeyDown(int scanCode) const;

 protected:
  bool CreateDevice() override;

 private:
  uint8_t m_keys[plat::kKeyboardStateSize] = {};
};
