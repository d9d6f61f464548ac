// The name dialog in a real SDL window: keys typed with xdotool reach its edit as text, and Enter
// closes it with the name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/window/window.h"
#include "tests/support/test_env.h"

// The system's D-Bus library, which SDL's video start-up loads, keeps a buffer for the life of
// the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace {

plat::LResult proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
  return plat::def_window_proc(w, m, wp, lp);
}

std::u16string g_name;

intptr_t name_proc(plat::WindowHandle dlg, uint32_t m, plat::WParam wp, plat::LParam) {
  if (m == plat::WM_INITDIALOG) return 1;
  if (m != plat::WM_COMMAND) return 0;
  const int id = int(wp & 0xFFFF);
  if (id == plat::IDOK || id == plat::IDCANCEL) {
    g_name = plat::get_window_text(plat::get_dlg_item(dlg, 1002));
    plat::end_dialog(dlg, id);
  }
  return 1;
}

TEST(SdlDialog, XdotoolTypesTheNameAndEnterClosesTheDialog) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  if (testenv::run("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
  // Other display tests would take the focus and the keys: a display of our own where possible.
  if (!std::getenv("QUILLON_DIALOG_SMOKE_CHILD") &&
      testenv::run("command -v xvfb-run >/dev/null") == 0) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int rc = testenv::run("QUILLON_DIALOG_SMOKE_CHILD=1 xvfb-run -a -s '-screen 0 1024x768x24' '" +
                          self + "' --gtest_filter=SdlDialog.*");
    EXPECT_EQ(rc, 0) << "the run on a display of its own failed (its output is above)";
    return;
  }
  ASSERT_TRUE(plat::set_backend(plat::Backend::sdl));
  const std::string title = "dialog smoke " + std::to_string(getpid());
  plat::WindowClass wc;
  wc.proc = proc;
  wc.name = "DialogSmoke";
  plat::register_class(wc);
  plat::CreateStruct cs;
  cs.class_name = wc.name;
  cs.name = std::u16string(title.begin(), title.end());
  cs.style = plat::WS_OVERLAPPED | plat::WS_CAPTION;
  cs.cx = 640;
  cs.cy = 480;
  plat::WindowHandle w = plat::create_window(cs);
  ASSERT_NE(w, nullptr);
  plat::show_window(w, plat::SW_SHOW);
  std::vector<uint32_t> frame(640 * 480, 0x00405060);
  plat::present_frame(w, frame.data(), 640, 480, 640 * 4, 0, 0, 640, 480);
  EXPECT_FALSE(plat::text_input_enabled()) << "no edit has the focus yet";

  plat::DialogTemplate t;
  t.title = u"Name";
  t.width = 181;
  t.height = 51;
  t.controls = {
      {plat::ControlKind::edit, 1002, u"", 7, 7, 167, 14},
      {plat::ControlKind::button, plat::IDOK, u"OK", 125, 29, 50, 14},
  };
  // The player types while the dialog's loop runs on this thread.
  std::thread player([title] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    testenv::run("xdotool search --sync --name '^" + title +
                 "$' windowfocus --sync type --delay 30 Taro");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    testenv::run("xdotool key Return");
    // Should the keys go astray, the close request ends the test rather than waiting forever.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    testenv::run("xdotool search --name '^" + title + "$' key Escape");
  });
  const intptr_t result = plat::dialog_box(nullptr, &t, w, name_proc, 0);
  player.join();
  EXPECT_EQ(result, plat::IDOK);
  EXPECT_EQ(g_name, u"Taro");
  EXPECT_FALSE(plat::text_input_enabled()) << "off again once the dialog has gone";
  plat::destroy_window(w);
}

}  // namespace
