// The application object with start-up and shut-down reduced to what the run loop needs, and a
// stand-in for the program's main window: a close request asks the game to quit, and the
// window's destruction posts the quit message.
#pragma once

#include "app/quillon.h"
#include "platform/window/window.h"

namespace apptest {

class LoopApp : public CQuillon {
 public:
  bool withTimer = true;
  int initCalls = 0, exitCalls = 0;
  bool InitInstance(void*, void*, char*, int) override {
    ++initCalls;
    if (withTimer) StartFrameTimer();
    return true;
  }
  int ExitInstance() override {
    ++exitCalls;
    StopFrameTimer();
    return 7;
  }
};

struct CloseWindow {
  static inline CQuillon* app = nullptr;
  static inline int closes = 0;
  static plat::LResult Proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    if (m == plat::WM_CLOSE) {
      ++closes;
      app->RequestQuit(false);
      return 0;
    }
    if (m == plat::WM_DESTROY) {
      plat::post_quit_message(0);
      return 0;
    }
    return plat::def_window_proc(w, m, wp, lp);
  }
  // Registers the class (once per process) and makes a window of it for the application.
  static plat::WindowHandle Create(CQuillon* owner, int width = 0, int height = 0) {
    app = owner;
    closes = 0;
    plat::WindowClass wc;
    wc.name = "LoopTestMainWindow";
    wc.proc = &Proc;
    if (plat::register_class(wc) == plat::RegisterResult::failed) return nullptr;
    plat::CreateStruct cs;
    cs.class_name = wc.name;
    cs.cx = width;
    cs.cy = height;
    return plat::create_window(cs);
  }
};

}  // namespace apptest
