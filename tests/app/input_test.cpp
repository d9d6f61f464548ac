// The input on its own over a window, a device and settings of the test's: its start-up, the
// frame's poll into the input word and the pointer, the pointer warp; and a click through the
// whole game's frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/input.h"
#include "app/quillon.h"
#include "app/string_table.h"
#include "app/system_error.h"
#include "foundation/km_wnd.h"
#include "media/graphics/d3d9.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/text/text.h"
#include "tests/platform/input/headless_window.h"
#include "tests/support/test_env.h"

namespace {

using inputtest::kClientX;
using inputtest::kClientY;

constexpr uint32_t kOk = 0x1000, kCancel = 0x2000, kMespg = 0x01000000, kMenu = 0x00200000;
constexpr uint32_t kShiftKeyBit = 0x02000000;  // "skip"
constexpr uint32_t kMovementBits = 0xF00;

// What an input reads besides its own state: the game window, the device that maps the pointer,
// the settings naming the install folder, and the error box; none of it an application object's.
struct InputSurroundings {
  plat::WindowHandle window = nullptr;
  CD3D9 device;
  AppEnvironment env;
  CStringTable messages;
  CKMWnd owner;
  SystemErrorBox errors{messages, owner};
};

class InputTest : public inputtest::HeadlessWindow {
 protected:
  void SetUp() override {
    HeadlessWindow::SetUp();
    plat::headless_clear_message_boxes();
    around.window = window;
    around.env.installFolder = tmp.path().string().c_str();
    MakeInput();
    plat::set_touch_batch_handler([this](plat::WindowHandle, const plat::TouchInput* in, int n) {
      InputControl& target = app ? app->input() : *input;
      for (int i = 0; i < n; ++i) target.touch().UpdatePoint(&in[i]);
    });
  }
  void TearDown() override {
    plat::set_touch_batch_handler(nullptr);
    app.reset();
    input.reset();
    HeadlessWindow::TearDown();
  }
  void MakeInput() {
    input = std::make_unique<InputControl>(around.window, around.device, around.env, around.errors);
  }
  void WriteIni(const std::string& keyboardSection) {
    testenv::write_file(tmp.path() / "Quillon.ini", "[keyboard]\n" + keyboardSection);
  }
  // One frame: the clock moves on a frame, touch batches are delivered, then the poll.
  uint32_t Poll(InputControl& target) {
    plat::advance_clock_ms(16);
    drain();
    target.Poll();
    return target.Bits();
  }
  uint32_t Poll() { return Poll(app ? app->input() : *input); }
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const auto& b : plat::headless_message_boxes()) out.push_back(plat::utf16_to_utf8(b.text));
    return out;
  }

  testenv::TempDir tmp;
  InputSurroundings around;
  // The input alone; the test of a click through the frame makes a whole game instead.
  std::unique_ptr<InputControl> input;
  std::unique_ptr<CQuillon> app;
};

TEST_F(InputTest, KeyMapFromTheIni) {
  struct Case {
    const char* ini;
    uint8_t press;
    uint32_t bits;  // of ok, cancel, mespg, menu and skip
  } cases[] = {
      {"", 0x1C, kOk | kMespg},                     // defaults: Enter is ok and page
      {"", 0x01, kCancel | kMenu},                  // Escape is cancel and menu
      {"", 0x9C, kOk | kMespg},                     // keypad Enter answers to Enter
      {"ok=284\n", 0x1C, kOk | kMespg},             // low 8 bits kept
      {"ok=0x9C\nmespg=0\n", 0x1C, kOk},            // keypad code answers to Enter; 0 never sets
      {"ok=0x1C\n", 0x9C, kOk | kMespg},
      {"ok=abc\n", 0x1C, kMespg},                   // not a number: unassigned
      {"skip=0x36\n", 0x2A, kShiftKeyBit},          // right Shift configured, left pressed
      {"skip=0x2A\n", 0x36, kShiftKeyBit},
      {"cancel=0x39\nmenu=0x39\n", 0x01, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteIni(c.ini);
    MakeInput();
    ASSERT_TRUE(input->Init());
    Poll();  // the devices are acquired by their first poll
    plat::headless_key(c.press, true);
    EXPECT_EQ(c.bits, Poll() & (kOk | kCancel | kMespg | kMenu | kShiftKeyBit));
    plat::headless_key(c.press, false);
    EXPECT_EQ(0u, Poll() & 0xFFFFF000u);
  }
}

TEST_F(InputTest, InitInputFailures) {
  struct Case {
    plat::HeadlessInputFaults faults;
    bool touch;
    bool result;
    std::vector<std::string> boxes;
  } cases[] = {
      {{false, false, true}, true, false, {"sysInitKeyboardFailure"}},
      {{false, true, false}, false, false, {"sysInitMouseFailure"}},
      {{false, true, false}, true, true, {}},
      {{false, false, false}, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.faults.mouse << c.faults.keyboard << c.touch);
    plat::headless_clear_message_boxes();
    plat::headless_set_input_faults(c.faults);
    plat::headless_set_touch_available(c.touch);
    MakeInput();
    input->SetBits(9);
    input->SetPreviousBits(9);
    EXPECT_EQ(c.result, input->Init());
    EXPECT_EQ(c.boxes, BoxTexts());
    if (c.result) {
      EXPECT_EQ(0u, input->Bits() | input->PreviousBits());
      EXPECT_EQ(0x3F, input->KeyCode(16));  // "boss" default
    }
  }
  plat::headless_set_input_faults({});
}

TEST_F(InputTest, PollMouseTouchAndEdges) {
  ASSERT_TRUE(input->Init());
  Poll();
  plat::set_cursor_pos(kClientX + 100, kClientY + 50);
  Poll();
  EXPECT_EQ(100, input->CursorX());
  EXPECT_EQ(50, input->CursorY());

  plat::headless_mouse_button(0, true);
  plat::headless_mouse_button(1, true);
  plat::headless_mouse_move(5, -3);
  plat::headless_mouse_wheel(120);
  EXPECT_EQ(0x1u | 0x2 | 0x100 | 0x800 | 0x10, Poll());
  EXPECT_EQ(105, input->CursorX());
  plat::headless_mouse_move(-1, 2);
  plat::headless_mouse_wheel(-120);
  EXPECT_EQ(0x1u | 0x2 | 0x200 | 0x400 | 0x20, Poll());
  plat::headless_mouse_button(0, false);
  plat::headless_mouse_button(1, false);
  EXPECT_EQ(0u, Poll());

  // A held key sets its bit every frame; the press edge only in the first.
  plat::headless_key(0x39, true);  // "meshide"
  std::vector<bool> pressed, held;
  for (int f = 0; f < 3; ++f) {
    Poll();
    pressed.push_back(input->Pressed(0x00100000));
    held.push_back(input->Held(0x00100000));
  }
  plat::headless_key(0x39, false);
  EXPECT_EQ((std::vector<bool>{true, false, false}), pressed);
  EXPECT_EQ((std::vector<bool>{true, true, true}), held);

  // Mouse and touch together: the touch sets the pointer.
  plat::headless_touch(plat::TouchKind::down, 1, 400, 300);
  EXPECT_EQ(0x4000u, Poll() & 0x4000);
  EXPECT_EQ(400, input->CursorX());
  EXPECT_EQ(300, input->CursorY());
  plat::headless_touch(plat::TouchKind::up, 1, 400, 300);
  Poll();  // the finger is up: the mouse has the pointer again
  EXPECT_EQ(104, input->CursorX());
  EXPECT_EQ(49, input->CursorY());

  // An inactive window: the devices fail, nothing is set and the pointer stays.
  plat::headless_set_focus(nullptr);
  plat::headless_mouse_button(0, true);
  plat::set_cursor_pos(kClientX + 7, kClientY + 7);
  EXPECT_EQ(0u, Poll());
  EXPECT_EQ(104, input->CursorX());
  EXPECT_EQ(49, input->CursorY());
  plat::headless_mouse_button(0, false);
}

TEST_F(InputTest, TwoFingerTapIsTheSecondButtonForOneFrame) {
  ASSERT_TRUE(input->Init());
  Poll();
  plat::headless_touch({{plat::TouchKind::down, 1, 100, 100}, {plat::TouchKind::down, 2, 300, 100}});
  Poll();
  plat::headless_touch({{plat::TouchKind::up, 1, 100, 100}, {plat::TouchKind::up, 2, 300, 100}});
  std::string seen;
  for (int f = 0; f < 4; ++f) seen += (Poll() & 0x2) ? '1' : '0';
  EXPECT_EQ("1000", seen);
}

TEST_F(InputTest, WarpPointerInFramedAndScaledWindow) {
  using namespace plat::gpu;
  // 2560x1440 scales by 2, 1920x1080 by 1.5: there a truncated conversion alone lands one
  // logical pixel short.
  struct Case { bool scaled; int32_t w, h; };
  for (const Case c : {Case{false, 2560, 1440}, Case{true, 2560, 1440}, Case{true, 1920, 1080}}) {
    const bool scaled = c.scaled;
    SCOPED_TRACE(testing::Message() << scaled << " " << c.w << "x" << c.h);
    AdapterProfile profile = default_adapter_profile();
    profile.monitor = plat::Rect{0, 0, c.w, c.h};
    profile.desktop = DisplayMode{uint32_t(c.w), uint32_t(c.h), 60, kFormatX8R8G8B8};
    set_adapter_profiles({profile});
    CD3D9 device;
    device.SetWindow(window);
    device.SetMode(1280, 720, kFormatX8R8G8B8);
    device.m_scaling = scaled ? 1 : 0;
    ASSERT_EQ(1, device.EnumerateAdapters());
    ASSERT_TRUE(device.CreateDevice(0, true));
    plat::headless_set_focus(window);
    InputControl warped(around.window, device, around.env, around.errors);
    ASSERT_TRUE(warped.Init());
    Poll(warped);
    ASSERT_TRUE(warped.WarpPointer(517, 280));
    EXPECT_EQ(0u, Poll(warped) & kMovementBits);
    EXPECT_EQ(517, warped.CursorX());
    EXPECT_EQ(280, warped.CursorY());
    set_adapter_profiles({});
  }
}

TEST_F(InputTest, ClickThroughTheFrame) {
  app = std::make_unique<CQuillon>();
  app->mainWindow = window;
  app->env.installFolder = tmp.path().string().c_str();
  ASSERT_TRUE(app->input().Init());
  Poll();
  app->buttons.Push("Test");
  ButtonDesc d{};
  d.id = 12;
  d.hit = {200, 200, 300, 260};
  app->AddButton(&d);
  plat::set_cursor_pos(kClientX + 250, kClientY + 230);
  std::vector<int32_t> clicked;
  for (int frame = 0; frame < 8; ++frame) {
    if (frame == 2) plat::headless_mouse_button(0, true);
    if (frame == 4) plat::headless_mouse_button(0, false);
    plat::advance_clock_ms(16);
    drain();
    app->UpdateGameStage();
    clicked.push_back(app->UpdateButtons());
  }
  EXPECT_EQ((std::vector<int32_t>{-1, -1, -1, -1, 12, -1, -1, -1}), clicked);
}

}  // namespace
