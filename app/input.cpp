// Input start-up and the per-frame poll: mouse, the eighteen configurable keys, the primary
// touch and the two-finger tap folded into one input word, the pointer in logical coordinates.
#include "app/input.h"

#include <cstdint>

#include "app/config.h"
#include "app/game_state.h"
#include "app/ini_file.h"
#include "app/system_error.h"
#include "foundation/max_path.h"
#include "foundation/util.h"
#include "media/graphics/d3d9.h"

namespace {

struct KeyBinding {
  const char* name;  // key of the "keyboard" section
  uint8_t defaultCode;
  uint32_t bit;
};

const KeyBinding kKeyBindings[kInputKeyCount] = {
    {"ok", 0x1C, kInputOkKey},           {"cancel", 0x01, kInputCancel},
    {"up", 0xC8, kInputUpKey},           {"down", 0xD0, kInputDownKey},
    {"left", 0xCB, kInputLeftKey},       {"right", 0xCD, kInputRightKey},
    {"mespg", 0x1C, kInputPageKey},      {"meshide", 0x39, kInputHideKey},
    {"menu", 0x01, kInputMenuKey},       {"config", 0x43, kInputConfigKey},
    {"bklog", 0x0F, kInputBacklogKey},   {"skip", 0x1D, kInputSkipKey},
    {"auto", 0x0E, kInputAutoKey},       {"mode", 0x3B, kInputMode},
    {"qsave", 0x3D, kInputQuickSaveKey}, {"qload", 0x3E, kInputQuickLoadKey},
    {"boss", 0x3F, kInputBoss},          {"jump", 0x42, kInputJumpKey},
};

// Enter, Ctrl, Shift and Alt answer to either of their two keys; 0 for other codes.
uint8_t PairedKey(uint8_t code) {
  static const uint8_t kPairs[][2] = {{0x1C, 0x9C}, {0x1D, 0x9D}, {0x2A, 0x36}, {0x38, 0xB8}};
  for (const auto& p : kPairs) {
    if (code == p[0]) return p[1];
    if (code == p[1]) return p[0];
  }
  return 0;
}

// The pointer's moves; the wheel, the touch and the two-finger tap set the shared input bits.
constexpr uint32_t kBitRight = 0x100, kBitLeft = 0x200, kBitDown = 0x400, kBitUp = 0x800;
constexpr int kMouseButtons = 4;

}  // namespace

uint32_t InputControl::KeyBit(int index) {
  return index >= 0 && index < kInputKeyCount ? kKeyBindings[index].bit : 0;
}

bool InputControl::Init() {
  const bool mouseReady = m_mouse.Init(m_window);
  if (!m_keyboard.Init(m_window)) {
    m_errors.ShowByKey("sysInitKeyboardFailure");
    return false;
  }
  if (m_touch.init() != 0 && !mouseReady) {
    m_errors.ShowByKey("sysInitMouseFailure");
    return false;
  }
  m_touch.SetWindow(m_window);
  m_touch.RegisterWindow();
  m_gestures.SetSource(&m_touch);
  m_bits = m_prevBits = 0;

  char path[kMaxPath];
  PathJoin(path, sizeof path, m_env.installFolder.GetString(), "Quillon.ini");
  for (int i = 0; i < kInputKeyCount; ++i) m_keyMap[i] = kKeyBindings[i].defaultCode;
  for (int i = 0; i < kInputKeyCount; ++i)
    m_keyMap[i] = uint8_t(GetIniInt(path, "keyboard", kKeyBindings[i].name, m_keyMap[i]) & 0xFF);
  return true;
}

bool InputControl::Pressed(uint32_t mask) const {
  return ((m_prevBits ^ m_bits) & m_bits & mask) != 0;
}

bool InputControl::Released(uint32_t mask) const {
  return ((m_prevBits ^ m_bits) & m_prevBits & mask) != 0;
}

bool InputControl::Held(uint32_t mask) const {
  return (m_bits & mask) != 0;
}

bool InputControl::Poll() {
  m_prevBits = m_bits;
  uint32_t bits = 0;
  if (m_mouse.Update()) {
    plat::Point p;
    m_mouse.GetPosition(&p);
    SetPointerFromWindow(p);
    for (int b = 0; b < kMouseButtons; ++b)
      if (m_mouse.IsButtonDown(b)) bits |= 1u << b;
    const int32_t dx = m_mouse.GetAxis(0), dy = m_mouse.GetAxis(1), wheel = m_mouse.GetAxis(2);
    if (wheel > 0) bits |= kInputWheelUp;
    if (wheel < 0) bits |= kInputWheelDown;
    if (dx > 0) bits |= kBitRight;
    if (dx < 0) bits |= kBitLeft;
    if (dy > 0) bits |= kBitDown;
    if (dy < 0) bits |= kBitUp;
  }
  if (m_keyboard.Poll()) {
    for (int i = 0; i < kInputKeyCount; ++i) {
      const uint8_t code = m_keyMap[i];
      if (code == 0) continue;
      const uint8_t pair = PairedKey(code);
      if (m_keyboard.IsKeyDown(code) || (pair && m_keyboard.IsKeyDown(pair)))
        bits |= kKeyBindings[i].bit;
    }
  }
  if (m_touch.IsTouching()) {
    plat::Point p;
    m_touch.GetPoint(&p);
    SetPointerFromWindow(p);
    bits |= kInputTouch;
  }
  m_gestures.Update();
  GESTURERECOGNIZER* twoFingerTap = m_gestures.GetRecognizer(GestureManager::kSlotDoubleTap);
  if (twoFingerTap && twoFingerTap->IsRecognized()) {
    bits |= kInputRight;
    m_gestures.Reset(GestureManager::kSlotDoubleTap);
  }
  m_bits = bits;
  return true;
}

void InputControl::SetPointerFromWindow(const plat::Point& window) {
  plat::Point logical;
  m_device.WindowToLogical(&logical, window.x, window.y);
  m_cursorX = logical.x;
  m_cursorY = logical.y;
}

bool InputControl::WarpPointer(int32_t x, int32_t y) {
  plat::Point p;
  m_device.LogicalToWindow(&p, x, y);
  // Both conversions truncate, so at a scale such as 1.5 the window pixel found for x reads
  // back as x - 1: step to the first window pixel that reads back as the asked point.
  for (int step = 0; step < 4; ++step) {
    plat::Point back;
    m_device.WindowToLogical(&back, p.x, p.y);
    if (back.x >= x && back.y >= y) break;
    if (back.x < x) ++p.x;
    if (back.y < y) ++p.y;
  }
  if (!plat::client_to_screen(m_window, &p)) return false;
  return plat::warp_cursor(p.x, p.y);
}
