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

// The devices start on the game window; the device maps the pointer between the window and
// the logical screen; the key map is read from "Quillon.ini" of the install folder. The input
// owns its devices, the key map, the frame's input word, the word of the frame before and the
// pointer in logical coordinates.
class InputControl {
 public:
  InputControl(const plat::WindowHandle& window, const CD3D9& device, const AppEnvironment& env,
               const SystemErrorBox& errors)
      : m_window(window), m_device(device), m_env(env), m_errors(errors) {}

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

  // The input word of this frame and of the frame before, and the pointer, as the last poll
  // left them.
  uint32_t Bits() const { return m_bits; }
  uint32_t PreviousBits() const { return m_prevBits; }
  int32_t CursorX() const { return m_cursorX; }
  int32_t CursorY() const { return m_cursorY; }
  // The scan code of key index 0..17 (0 unassigned, and for other indexes).
  uint8_t KeyCode(int index) const {
    return index >= 0 && index < kInputKeyCount ? m_keyMap[index] : 0;
  }
  // A frame's input set as a poll would leave it: for frames driven without the devices.
  void SetBits(uint32_t bits) { m_bits = bits; }
  void SetPreviousBits(uint32_t bits) { m_prevBits = bits; }
  void SetPointer(int32_t x, int32_t y) {
    m_cursorX = x;
    m_cursorY = y;
  }

  CDIMouse& mouse() { return m_mouse; }
  CDIKeyboard& keyboard() { return m_keyboard; }
  const CDIKeyboard& keyboard() const { return m_keyboard; }
  CTouchCtrl& touch() { return m_touch; }
  GestureManager& gestures() { return m_gestures; }

 private:
  void SetPointerFromWindow(const plat::Point& window);

  const plat::WindowHandle& m_window;
  const CD3D9& m_device;
  const AppEnvironment& m_env;
  const SystemErrorBox& m_errors;
  CDIMouse m_mouse;
  CDIKeyboard m_keyboard;
  CTouchCtrl m_touch;
  GestureManager m_gestures;
  uint8_t m_keyMap[kInputKeyCount] = {};  // scan codes by key index; 0 unassigned
  uint32_t m_bits = 0;
  uint32_t m_prevBits = 0;
  int32_t m_cursorX = 0, m_cursorY = 0;
};
