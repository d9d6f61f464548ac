/*
 * Checks the keyboard and mouse device classes against input injected through the headless
 * platform. The usual path is Init on the fixture's window, Acquire, injection of keys, motion or
 * buttons, then a poll; the getters report what that poll read. The injected state and the window
 * focus live in the platform, outside the device objects, so a test that loops over cases must
 * clear what the case before left behind.
 */
#include <gtest/gtest.h>

#include "media/input/di_keyboard.h"
#include "media/input/di_mouse.h"
#include "tests/platform/input/headless_window.h"

namespace {

using inputtest::HeadlessWindow;

struct DirectDevices : HeadlessWindow {};

TEST_F(DirectDevices, KeyboardPollsInjectedKeys) {
  CDIKeyboard kb;
  ASSERT_TRUE(kb.Init(window));
  ASSERT_TRUE(kb.Acquire());
  plat::headless_key(plat::scan::space, true);
  // 0xFF is the highest key index. With 256 and -1 below it pins both ends of the range: an index
  // outside 0 to 255 reads as not down.
  plat::headless_key(0xFF, true);
  ASSERT_TRUE(kb.Poll());
  EXPECT_TRUE(kb.IsKeyDown(0x39));
  EXPECT_TRUE(kb.IsKeyDown(255));
  EXPECT_FALSE(kb.IsKeyDown(0x1C));
  EXPECT_FALSE(kb.IsKeyDown(256));
  EXPECT_FALSE(kb.IsKeyDown(-1));
}

TEST_F(DirectDevices, AKeyboardWithoutDeviceReportsNothing) {
  CDIKeyboard kb;
  EXPECT_FALSE(kb.Poll());
  EXPECT_FALSE(kb.IsKeyDown(0x39));
  EXPECT_FALSE(kb.Acquire());
  EXPECT_FALSE(kb.Unacquire());
}

TEST_F(DirectDevices, MouseReportsMovementWheelButtonsAndClientPosition) {
  CDIMouse mouse;
  ASSERT_TRUE(mouse.Init(window));
  ASSERT_TRUE(mouse.Acquire());
  // The cursor is placed in screen pixels, at 640,360 of the client area. The relative move of
  // -3,4 shifts it as well, so GetPosition, which takes the client origin off, gives 637,364.
  ASSERT_TRUE(plat::set_cursor_pos(inputtest::kClientX + 640, inputtest::kClientY + 360));
  plat::headless_mouse_move(-3, 4);
  plat::headless_mouse_wheel(-120);
  plat::headless_mouse_button(2, true);
  ASSERT_TRUE(mouse.Update());
  EXPECT_EQ(mouse.GetAxis(0), -3);
  EXPECT_EQ(mouse.GetAxis(1), 4);
  EXPECT_EQ(mouse.GetAxis(2), -120);
  EXPECT_EQ(mouse.GetAxis(3), 0);
  EXPECT_EQ(mouse.GetAxis(-1), 0);
  EXPECT_TRUE(mouse.IsButtonDown(2));
  EXPECT_FALSE(mouse.IsButtonDown(0));
  EXPECT_FALSE(mouse.IsButtonDown(8));
  EXPECT_FALSE(mouse.IsButtonDown(-1));
  plat::Point p;
  EXPECT_EQ(mouse.GetPosition(&p), &p);
  EXPECT_EQ(p.x, 637);
  EXPECT_EQ(p.y, 364);
  // Nothing has moved since the last update, so the axis reads zero: axes hold the movement of one
  // update, not a running total.
  ASSERT_TRUE(mouse.Update());
  EXPECT_EQ(mouse.GetAxis(0), 0);
}

TEST_F(DirectDevices, SwappedButtonsTradeOnlyTheFirstTwo) {
  const struct {
    bool swapped;
    int physical;   // the button that is really held
    bool reads[4];  // IsButtonDown(0..3)
  } cases[] = {
      {false, 0, {true, false, false, false}}, {false, 1, {false, true, false, false}},
      {true, 0, {false, true, false, false}},  {true, 1, {true, false, false, false}},
      {true, 2, {false, false, true, false}},  {true, 3, {false, false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "swapped " << c.swapped << " button " << c.physical);
    // Clears the button that the previous case left held, which would otherwise show up in this
    // case's reads.
    plat::headless_reset_input();
    plat::headless_set_mouse_buttons_swapped(c.swapped);
    CDIMouse mouse;  // reads the setting when it is made
    ASSERT_TRUE(mouse.Init(window));
    ASSERT_TRUE(mouse.Acquire());
    plat::headless_mouse_button(c.physical, true);
    ASSERT_TRUE(mouse.Update());
    for (int b = 0; b < 4; ++b) EXPECT_EQ(mouse.IsButtonDown(b), c.reads[b]) << "button " << b;
  }
}

TEST_F(DirectDevices, SecondInitFailsAndChangesNothing) {
  CDIKeyboard kb;
  ASSERT_TRUE(kb.Init(window));
  ASSERT_TRUE(kb.Acquire());
  EXPECT_FALSE(kb.Init(nullptr));
  plat::headless_key(plat::scan::escape, true);
  ASSERT_TRUE(kb.Poll()) << "the first device must still be there, acquired";
  EXPECT_TRUE(kb.IsKeyDown(0x01));
}

TEST_F(DirectDevices, CreationFailuresLeaveNoDevice) {
  // A system fault stops both devices, while a fault of one device must leave the other usable.
  // Acquire has to agree with Init in each case.
  const struct {
    plat::HeadlessInputFaults faults;
    bool mouse_ok, keyboard_ok;
  } cases[] = {
      {{.system = true}, false, false},
      {{.mouse = true}, false, true},
      {{.keyboard = true}, true, false},
  };
  for (const auto& c : cases) {
    plat::headless_set_input_faults(c.faults);
    CDIMouse mouse;
    CDIKeyboard kb;
    EXPECT_EQ(mouse.Init(window), c.mouse_ok);
    EXPECT_EQ(kb.Init(window), c.keyboard_ok);
    EXPECT_EQ(kb.Acquire(), c.keyboard_ok);
    EXPECT_EQ(mouse.Acquire(), c.mouse_ok);
    // The faults are lifted only after both devices have been tried, so that the retry below can
    // succeed on the same object.
    plat::headless_set_input_faults({});
    // Released after the failure: a new Init may try again.
    if (!c.keyboard_ok) {
      EXPECT_TRUE(kb.Init(window));
    }
  }
}

TEST_F(DirectDevices, PollWhileInactiveFailsKeepsTheStateAndReacquiresOnReturn) {
  CDIMouse mouse;
  ASSERT_TRUE(mouse.Init(window));
  ASSERT_TRUE(mouse.Acquire());
  plat::headless_mouse_button(0, true);
  ASSERT_TRUE(mouse.Update());
  ASSERT_TRUE(mouse.IsButtonDown(0));

  plat::headless_set_focus(nullptr);
  // Both changes happen while the window has no focus. The failed update must not take them in, so
  // button 0 still reads down and button 1 up.
  plat::headless_mouse_button(0, false);
  plat::headless_mouse_button(1, true);
  EXPECT_FALSE(mouse.Update());
  EXPECT_TRUE(mouse.IsButtonDown(0)) << "the state as last read stays";
  EXPECT_FALSE(mouse.IsButtonDown(1));
  EXPECT_FALSE(mouse.Update());

  // Back in front: the next failed poll acquires again, the one after reads.
  plat::headless_set_focus(window);
  EXPECT_FALSE(mouse.Update());
  EXPECT_TRUE(mouse.Update());
  EXPECT_FALSE(mouse.IsButtonDown(0));
  EXPECT_TRUE(mouse.IsButtonDown(1));
}

TEST_F(DirectDevices, ActivationAcquiresAndDeactivationUnacquires) {
  CDIKeyboard kb;
  ASSERT_TRUE(kb.Init(window));
  EXPECT_FALSE(kb.Poll()) << "not acquired yet: this poll acquires";
  EXPECT_TRUE(kb.Poll());
  EXPECT_TRUE(kb.Unacquire());
  EXPECT_FALSE(kb.Poll());
  EXPECT_TRUE(kb.Poll());
  // Without focus Acquire itself fails. Once focus is back an explicit Acquire succeeds, so the
  // next Poll reads at once instead of spending a failed call on acquiring.
  plat::headless_set_focus(nullptr);
  EXPECT_FALSE(kb.Acquire());
  plat::headless_set_focus(window);
  EXPECT_TRUE(kb.Acquire());
  EXPECT_TRUE(kb.Poll());
}

TEST_F(DirectDevices, ReleaseForgetsTheDevice) {
  CDIKeyboard kb;
  ASSERT_TRUE(kb.Init(window));
  kb.Release();
  // After Release the object behaves as if Init had never run. That is also why the last Init
  // succeeds, where a second Init on a live device is refused.
  EXPECT_FALSE(kb.Acquire());
  EXPECT_FALSE(kb.Poll());
  kb.Release();  // clean-up runs twice on an ordinary exit
  EXPECT_TRUE(kb.Init(window));
}

}  // namespace
