// CTouchCtrl: the game window's touch points, kept up to date from its WM_TOUCH messages.
// Slot 0 holds the primary touch, slots 1..9 the other fingers.
#pragma once

#include <cstdint>

#include "platform/input/input.h"
#include "platform/window/window.h"

struct TouchPoint {
  int32_t id;    // -1 = free
  int32_t x, y;  // client pixels
};

constexpr int kTouchPointCount = 10;

class CTouchCtrl {
 public:
  enum : uint32_t { kStateNone = 0, kStateRegistered = 3, kStateUnavailable = 4 };

  CTouchCtrl();
  virtual ~CTouchCtrl() = default;

  // 0 when touch is usable, else -1 (and every query reports that nothing touches).
  int32_t init();
  // The window whose touch messages arrive here; set before RegisterWindow.
  void SetWindow(plat::WindowHandle window) { m_window = window; }
  bool RegisterWindow();
  plat::LResult OnTouch(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                        plat::LParam lParam);
  plat::LResult OnGesture(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                          plat::LParam lParam);
  void UpdatePoint(const plat::TouchInput* input);

  plat::Point* GetPoint(plat::Point* out, int index = 0) const;
  bool IsTouching(int index = 0) const;
  // Copies all ten points; 10, or 0 when touch is unavailable or the buffer is null.
  int32_t GetPoints(TouchPoint* buffer, int reserved1 = 0, int reserved2 = 0) const;
  int32_t GetCount() const;
  uint32_t GetState() const { return m_state; }

 private:
  uint32_t m_state;
  TouchPoint m_points[kTouchPointCount];
  plat::WindowHandle m_window;
};
