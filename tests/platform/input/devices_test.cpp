/*
 * Drives the polled keyboard and mouse devices with injected input and checks what a read returns.
 * The fixture puts an input system on top of a focused headless window, and a helper takes a
 * device through data format, cooperative level and acquire before a test reads it. State goes
 * from an injection into the device and out through get_state, which fills the caller's buffer and
 * answers ok, lost, not_acquired or invalid. Later tests take the focus away, leave out set-up
 * steps or inject faults to pin down the refusals.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/input/input.h"
#include "tests/platform/input/headless_window.h"

namespace {

using inputtest::HeadlessWindow;

struct Devices : HeadlessWindow {
  std::unique_ptr<plat::InputSystem> system;

  void SetUp() override {
    // The base set-up comes first because it selects the headless backend and creates the window
    // that make() hands to each device.
    HeadlessWindow::SetUp();
    system = plat::InputSystem::create();
    ASSERT_NE(system, nullptr);
  }

  // With acquire false the device stops one step short of reading, so a test can inject input
  // first. ASSERT macros return void and cannot be used in a function with a result, so failures
  // here are recorded and the test goes on; a device that could not be created comes back null.
  std::unique_ptr<plat::InputDevice> make(plat::DeviceKind kind, bool acquire = true) {
    auto d = system->create_device(kind);
    if (!d) {
      ADD_FAILURE() << "no device";
      return d;
    }
    EXPECT_TRUE(d->set_data_format(kind == plat::DeviceKind::mouse ? plat::DataFormat::mouse
                                                                   : plat::DataFormat::keyboard));
    // The true ties the device to the window's focus; the background test passes false to read
    // without it.
    EXPECT_TRUE(d->set_cooperative_level(window, true));
    if (acquire) {
      EXPECT_TRUE(d->acquire());
    }
    return d;
  }
};

TEST_F(Devices, KeyboardStateShowsInjectedKeysByScanCode) {
  auto kb = make(plat::DeviceKind::keyboard);
  uint8_t keys[256];
  plat::headless_key(plat::scan::enter, true);
  plat::headless_key(plat::scan::down, true);
  ASSERT_EQ(kb->get_state(sizeof keys, keys), plat::InputResult::ok);
  // The buffer is indexed by scan code and a held key reads 0x80, so Enter shows at 0x1C and the
  // down arrow at 0xD0.
  EXPECT_EQ(keys[0x1C], 0x80);
  EXPECT_EQ(keys[0xD0], 0x80);
  EXPECT_EQ(keys[0x9C], 0);  // keypad Enter is a key of its own
  plat::headless_key(plat::scan::enter, false);
  ASSERT_EQ(kb->get_state(sizeof keys, keys), plat::InputResult::ok);
  EXPECT_EQ(keys[0x1C], 0);
  EXPECT_EQ(keys[0xD0], 0x80);
}

TEST_F(Devices, MouseMovementAndWheelAddUpUntilThePollThatReadsThem) {
  auto mouse = make(plat::DeviceKind::mouse);
  plat::headless_mouse_move(5, -3);
  plat::headless_mouse_move(2, 0);
  plat::headless_mouse_wheel(120);
  plat::headless_mouse_wheel(-240);
  plat::headless_mouse_button(0, true);
  plat::headless_mouse_button(7, true);
  plat::MouseState s;
  ASSERT_EQ(mouse->get_state(sizeof s, &s), plat::InputResult::ok);
  // The moves add up to 5 + 2 = 7 and -3 + 0 = -3, and the wheel to 120 - 240 = -120.
  EXPECT_EQ(s.dx, 7);
  EXPECT_EQ(s.dy, -3);
  EXPECT_EQ(s.wheel, -120);
  EXPECT_EQ(s.buttons[0], 0x80);
  EXPECT_EQ(s.buttons[1], 0);
  EXPECT_EQ(s.buttons[7], 0x80);
  // Nothing is injected between the two reads, so the zeros below show that the first read used up
  // the totals.
  ASSERT_EQ(mouse->get_state(sizeof s, &s), plat::InputResult::ok);
  EXPECT_EQ(s.dx, 0);
  EXPECT_EQ(s.dy, 0);
  EXPECT_EQ(s.wheel, 0);
  EXPECT_EQ(s.buttons[0], 0x80);  // held buttons stay down
}

TEST_F(Devices, AClickWithinOnePollReadsAsDownOnceThenUp) {
  auto mouse = make(plat::DeviceKind::mouse);
  plat::MouseState s;
  // Pressed and let go between two reads, as a touchpad's tap can be.
  plat::headless_mouse_button(0, true);
  plat::headless_mouse_button(0, false);
  ASSERT_EQ(mouse->get_state(sizeof s, &s), plat::InputResult::ok);
  EXPECT_EQ(s.buttons[0], 0x80);
  // The button was already up at the first read, which still reported the press; the release shows
  // only from here on.
  ASSERT_EQ(mouse->get_state(sizeof s, &s), plat::InputResult::ok);
  EXPECT_EQ(s.buttons[0], 0);
  // A press before the device was acquired is not a click of its own.
  auto late = make(plat::DeviceKind::mouse, false);
  plat::headless_mouse_button(1, true);
  plat::headless_mouse_button(1, false);
  ASSERT_TRUE(late->acquire());
  ASSERT_EQ(late->get_state(sizeof s, &s), plat::InputResult::ok);
  EXPECT_EQ(s.buttons[1], 0);
}

TEST_F(Devices, MovementBeforeAcquiringIsNotReported) {
  auto mouse = make(plat::DeviceKind::mouse, false);
  plat::headless_mouse_move(40, 40);
  // Acquiring discards what came before, so the 40, 40 above never reaches the read.
  ASSERT_TRUE(mouse->acquire());
  plat::MouseState s;
  ASSERT_EQ(mouse->get_state(sizeof s, &s), plat::InputResult::ok);
  EXPECT_EQ(s.dx, 0);
  EXPECT_EQ(s.dy, 0);
}

TEST_F(Devices, CursorMovesWithTheMouseAndReadsInClientCoordinates) {
  ASSERT_TRUE(plat::set_cursor_pos(inputtest::kClientX + 10, inputtest::kClientY + 20));
  plat::headless_mouse_move(5, 5);
  plat::Point p;
  ASSERT_TRUE(plat::get_cursor_client_pos(window, &p));
  // The cursor goes from 210, 120 to 215, 125 on the screen; less the client origin 200, 100 that
  // leaves 15, 25.
  EXPECT_EQ(p.x, 15);
  EXPECT_EQ(p.y, 25);
  EXPECT_FALSE(plat::get_cursor_client_pos(nullptr, &p));
}

TEST_F(Devices, WarpingTheCursorIsNoMovement) {
  auto mouse = make(plat::DeviceKind::mouse);
  ASSERT_TRUE(plat::warp_cursor(inputtest::kClientX + 300, inputtest::kClientY + 40));
  plat::Point p;
  ASSERT_TRUE(plat::get_cursor_client_pos(window, &p));
  EXPECT_EQ(p.x, 300);
  EXPECT_EQ(p.y, 40);
  plat::MouseState s;
  // The warp changed the cursor position but must add nothing to the relative totals that this
  // read returns.
  ASSERT_EQ(mouse->get_state(sizeof s, &s), plat::InputResult::ok);
  EXPECT_EQ(s.dx, 0);
  EXPECT_EQ(s.dy, 0);
}

TEST_F(Devices, FocusLossUnacquiresAndOnlyTheFocusAcquiresAgain) {
  auto kb = make(plat::DeviceKind::keyboard);
  uint8_t keys[256];
  // The fill differs from the 0 and 0x80 of key states, so an untouched buffer can be told from a
  // cleared one.
  std::memset(keys, 0x55, sizeof keys);
  plat::headless_set_focus(nullptr);
  ASSERT_EQ(plat::get_foreground_window(), nullptr);
  // The loss is reported once as lost, and this read also drops the acquisition. Reads after it
  // give not_acquired, and acquire keeps failing while the window is without the focus.
  EXPECT_EQ(kb->get_state(sizeof keys, keys), plat::InputResult::lost);
  EXPECT_FALSE(kb->acquired());
  EXPECT_EQ(kb->get_state(sizeof keys, keys), plat::InputResult::not_acquired);
  EXPECT_FALSE(kb->acquire());
  EXPECT_EQ(keys[0], 0x55) << "a failed read must leave the buffer alone";

  plat::headless_set_focus(window);
  EXPECT_TRUE(kb->acquire());
  EXPECT_EQ(kb->get_state(sizeof keys, keys), plat::InputResult::ok);
}

TEST_F(Devices, BackgroundDevicesReadWithoutTheFocus) {
  auto kb = system->create_device(plat::DeviceKind::keyboard);
  ASSERT_TRUE(kb->set_data_format(plat::DataFormat::keyboard));
  ASSERT_TRUE(kb->set_cooperative_level(window, false));
  plat::headless_set_focus(nullptr);
  ASSERT_TRUE(kb->acquire());
  uint8_t keys[256];
  EXPECT_EQ(kb->get_state(sizeof keys, keys), plat::InputResult::ok);
}

TEST_F(Devices, FormatsSizesAndWindowsAreChecked) {
  auto mouse = system->create_device(plat::DeviceKind::mouse);
  plat::MouseState s;
  EXPECT_FALSE(mouse->acquire()) << "no data format yet";
  EXPECT_EQ(mouse->get_state(sizeof s, &s), plat::InputResult::invalid);
  EXPECT_FALSE(mouse->set_data_format(plat::DataFormat::keyboard));
  ASSERT_TRUE(mouse->set_data_format(plat::DataFormat::mouse));
  // No cooperative level has been set, so the data format alone is enough for acquire.
  ASSERT_TRUE(mouse->acquire());
  uint8_t keys[256];
  // The size must fit the format, and 256 bytes of keys do not fit a MouseState. The refusal
  // leaves the device acquired, as the next read shows.
  EXPECT_EQ(mouse->get_state(sizeof keys, keys), plat::InputResult::invalid);
  EXPECT_EQ(mouse->get_state(sizeof s, &s), plat::InputResult::ok);

  plat::WindowHandle dead = window;
  plat::destroy_window(window);
  // TearDown destroys a non-null window, so the member is cleared to avoid a second destroy, while
  // dead keeps the old handle for the check.
  window = nullptr;
  EXPECT_FALSE(mouse->set_cooperative_level(dead, true));
}

TEST_F(Devices, InjectedFaultsFailCreation) {
  // The mouse fault stops only that kind of device, and the system made in SetUp can still create
  // a keyboard.
  plat::headless_set_input_faults({.system = false, .mouse = true, .keyboard = false});
  EXPECT_EQ(system->create_device(plat::DeviceKind::mouse), nullptr);
  EXPECT_NE(system->create_device(plat::DeviceKind::keyboard), nullptr);
  plat::headless_set_input_faults({.system = true});
  EXPECT_EQ(plat::InputSystem::create(), nullptr);
  plat::headless_set_input_faults({});
  EXPECT_NE(plat::InputSystem::create(), nullptr);
}

TEST_F(Devices, ButtonsAreNotSwappedUnlessATestSaysSo) {
  EXPECT_FALSE(plat::mouse_buttons_swapped());
  plat::headless_set_mouse_buttons_swapped(true);
  EXPECT_TRUE(plat::mouse_buttons_swapped());
}

}  // namespace
