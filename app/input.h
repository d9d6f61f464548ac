// Input start-up and the per-frame poll: mouse, the eighteen configurable keys, the primary
// touch and the two-finger tap folded into one input word, the pointer in logical coordinates.
#pragma once

#include <cstdint>

#include "media/input/di_keyboard.h"
#include "media/input/di_mouse.h"
#include "media/input/gestures.h"
#include "media/input/touch_ctrl.h"
#include "platform/window/window.h"

struct AppEnvironment;
class CD3D9;
class SystemErrorBox;

constexpr int kInputKeyCount = 18;

// The devices and the words the poll writes: the input word, the word of the frame before,
// the pointer, and the key map it reads.
struct InputParts {
  CDIMouse& mouse;
  CDIKeyboard& keyboard;
  CTouchCtrl& touch;
  GestureManager& gestures;
  uint8_t (&keyMap)[kInputKeyCount];  // scan codes by key index; 0 unassigned
  uint32_t& inputBits;
  uint32_t& prevInputBits;
  int32_t& cursorX;
  int32_t& cursorY;
};

// The devices start on the game window; the device maps the pointer between the window and
// the logical screen; the key map is read from "Quillon.ini" of the install folder.
class InputControl {
 public:
  InputControl(const InputParts& parts, const plat::WindowHandle& window, const CD3D9& device,
               const AppEnvironment& env, const SystemErrorBox& errors)
      : m(parts), m_window(window), m_device(device), m_env(env), m_errors(errors) {}

  // The devices on the game window and the key map; false, after its box, when neither the
  // keyboard nor a pointing device starts.
  bool Init();
  bool Poll();
  bool Pressed(uint32_t mask) const;
  bool Released(uint32_t mask) const;
  bool Held(uint32_t mask) const;
  // The input-word bit of key index 0..17 of the key map; 0 for other indexes.
  static uint32_t KeyBit(int index);
  // Puts the system pointer on a logical position of the game window; movement bits stay
  // clear and the next poll reads the new place.
  bool WarpPointer(int32_t x, int32_t y);

 private:
  void SetPointerFromWindow(const plat::Point& window);

  InputParts m;
  const plat::WindowHandle& m_window;
  const CD3D9& m_device;
  const AppEnvironment& m_env;
  const SystemErrorBox& m_errors;
};
