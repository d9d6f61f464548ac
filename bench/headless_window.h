// A popup window of the given size on the headless backend, for benchmarks that need a device.
#pragma once

#include "platform/window/window.h"

namespace bench_support {

inline plat::WindowHandle HeadlessWindow(const char* className, int width, int height) {
  plat::set_backend(plat::Backend::headless);
  plat::WindowClass wc;
  wc.name = className;
  wc.proc = plat::def_window_proc;
  plat::register_class(wc);
  plat::CreateStruct cs;
  cs.class_name = className;
  cs.style = plat::WS_POPUP;
  cs.cx = width;
  cs.cy = height;
  return plat::create_window(cs);
}

}  // namespace bench_support
