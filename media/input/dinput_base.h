// DInputBase: one input device of the system (mouse or keyboard) with its creation,
// acquisition and polling; the derived classes choose the device and read its state.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/input/input.h"

class DInputBase {
 public:
  DInputBase();
  virtual ~DInputBase();
  DInputBase(const DInputBase&) = delete;
  DInputBase& operator=(const DInputBase&) = delete;

  // Creates the input object and the device for the window, non-exclusive and foreground.
  // False when an input object is held already (nothing changes then) or creation fails.
  bool Init(plat::WindowHandle window);
  void Release();
  bool Acquire();
  bool Unacquire();
  bool IsAcquired() const { return m_device && m_device->acquired(); }
  // Reads the device state; on failure acquires once and returns false, the old state kept.
  bool Poll();

 protected:
  // Makes the device and sets its data format (the derived classes).
  virtual bool CreateDevice() { return true; }
  // Runs after the cooperative level is set.
  virtual bool ConfigureDevice() { return true; }

  std::unique_ptr<plat::InputSystem> m_input;
  std::unique_ptr<plat::InputDevice> m_device;
  plat::WindowHandle m_window = nullptr;
  uint32_t m_stateSize = 0;
  void* m_state = nullptr;  // inside the derived object
};
