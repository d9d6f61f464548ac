// A real window whose display server is killed while the program sets its pointer shape every
// frame (the game does, and holds the cursor lock meanwhile): the process runs its display-lost
// handler and ends promptly, instead of hanging in the destructors Xlib's exit would run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/window/window.h"
#include "tests/support/cursor_file.h"
#include "tests/support/test_env.h"
#include "tests/support/x_display.h"

namespace {

plat::LResult proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
  return plat::def_window_proc(w, m, wp, lp);
}

// Frees its cursor when the process's static objects go, as the application object does.
struct CursorHolder {
  plat::CursorHandle cursor = nullptr;
  ~CursorHolder() { plat::free_cursor(cursor); }
};
CursorHolder g_holder;

// The child: a window, a pointer shape set over and over, until the display goes.
[[noreturn]] void RunChild(const std::string& folder) {
  setenv("SDL_RENDER_DRIVER", "software", 1);
  if (!plat::set_backend(plat::Backend::sdl)) _exit(3);
  plat::WindowClass wc;
  wc.name = "test.loss";
  wc.proc = proc;
  plat::register_class(wc);
  plat::CreateStruct cs;
  cs.class_name = wc.name;
  cs.name = u"display loss";
  cs.style = plat::WS_OVERLAPPED | plat::WS_CAPTION;
  cs.cx = 320;
  cs.cy = 240;
  plat::WindowHandle w = plat::create_window(cs);
  if (!w) _exit(4);
  plat::show_window(w, plat::SW_SHOW);
  const uint32_t px[4] = {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF};
  const bool mask[4] = {false, false, false, false};
  testenv::write_file(folder + "/arrow.cur", testenv::CursorFile(testenv::Dib2x2(px, mask), 2, 2, 0, 0));
  g_holder.cursor = plat::load_cursor_file(folder + "/arrow.cur");
  if (!g_holder.cursor) _exit(5);
  plat::set_display_lost_handler([folder] { testenv::write_file(folder + "/saved", "yes"); });
  testenv::write_file(folder + "/ready", "yes");
  for (;;) {
    plat::set_cursor(g_holder.cursor);
    plat::set_cursor(nullptr);
    plat::Message m;
    while (plat::peek_message(&m, true)) plat::dispatch_message(m);
  }
}

TEST(SdlDisplayLoss, AKilledServerEndsTheProcessThroughTheHandler) {
  if (const char* child = std::getenv("QUILLON_DISPLAY_LOSS_CHILD")) RunChild(child);
  testenv::XDisplay x(640, 480);
  if (!x.ok()) GTEST_SKIP() << x.error();
  testenv::TempDir tmp;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QUILLON_DISPLAY_LOSS_CHILD", tmp.path().c_str(), 1);
    setenv("DISPLAY", x.name().c_str(), 1);
    execl(self.c_str(), self.c_str(), "--gtest_filter=SdlDisplayLoss.*", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  auto exited = [&](int* status, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid, status, WNOHANG) == pid) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  int status = 0;
  const auto ready_end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(tmp.path() / "ready") &&
         std::chrono::steady_clock::now() < ready_end && !exited(&status, std::chrono::seconds(0)))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(std::filesystem::exists(tmp.path() / "ready")) << "the child did not start";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  x.kill();
  const bool ended = exited(&status, std::chrono::seconds(20));
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  ASSERT_TRUE(ended) << "the process hangs after its display went away";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(std::filesystem::exists(tmp.path() / "saved")) << "the handler did not run";
}

}  // namespace
