// CDIMouse: the system mouse: buttons, movement, wheel and the cursor in client coordinates.
#pragma once

#include "media/input/dinput_base.h"

class CDIMouse : public DInputBase {
 public:
  CDIMouse();

  // Takes the cursor position, then polls; the poll's result.
  bool Update();
  // Button 0..7 as of the last poll; 0 and 1 follow the system's button swap.
  bool IsButtonDown(int button) const;
  // 0 x, 1 y, 2 wheel: movement of the last poll; 0 for any other axis.
  int32_t GetAxis(int axis) const;
  plat::Point* GetPosition(plat::Point* out) const;

 protected:
  bool CreateDevice() override;

 private:
  plat::MouseState m_mouseState;
  plat::Point m_cursor;
  bool m_swapped;
};
