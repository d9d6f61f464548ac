// The headless game window a movie test plays into, made the same way by every test suite here.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

namespace movie_test {

// Registers the class and makes one window of it; null when the window could not be made.
inline plat::WindowHandle MakeWindow(const char* className, plat::WindowProc proc, uint32_t style,
                                     int cx, int cy) {
  plat::WindowClass wc;
  wc.proc = proc;
  wc.name = className;
  plat::register_class(wc);
  plat::CreateStruct cs;
  cs.class_name = wc.name;
  cs.style = style;
  cs.cx = cx;
  cs.cy = cy;
  return plat::create_window(cs);
}

}  // namespace movie_test
