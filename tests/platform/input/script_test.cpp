/*
 * Checks timed input scripts, whose lines read 'at <ms> <event>' and take effect once the virtual
 * clock reaches their time. The fixture holds an acquired keyboard and mouse, through which key,
 * button, wheel and movement lines are seen, while touch, command and close lines are picked out
 * of the window's message queue. Due events show up in a device read without a separate call to
 * run_input_script; tests that look at the queue or the cursor call it themselves. The last tests
 * cover refused lines and scripts loaded from a file.
 */
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "tests/platform/input/headless_window.h"
#include "tests/support/test_env.h"

namespace {

using inputtest::HeadlessWindow;

struct Script : HeadlessWindow {
  std::unique_ptr<plat::InputSystem> system;
  std::unique_ptr<plat::InputDevice> keyboard, mouse;

  // The devices get no cooperative level, since a data format is enough for them to be acquired.
  void SetUp() override {
    HeadlessWindow::SetUp();
    system = plat::InputSystem::create();
    keyboard = system->create_device(plat::DeviceKind::keyboard);
    mouse = system->create_device(plat::DeviceKind::mouse);
    ASSERT_TRUE(keyboard->set_data_format(plat::DataFormat::keyboard));
    ASSERT_TRUE(mouse->set_data_format(plat::DataFormat::mouse));
    ASSERT_TRUE(keyboard->acquire());
    ASSERT_TRUE(mouse->acquire());
  }

  // Polls the whole keyboard and picks out one code. The buffer starts zeroed, so a failed read
  // gives 0 besides its recorded failure.
  uint8_t key(uint8_t code) {
    uint8_t keys[256] = {};
    EXPECT_EQ(keyboard->get_state(sizeof keys, keys), plat::InputResult::ok);
    return keys[code];
  }
};

TEST_F(Script, EventsRunWhenTheClockReachesThem) {
  std::string error;
  // The line for 150 stands before those for 120, so time decides the order and not the place in
  // the text. 28 is 0x1C in decimal, so that line releases the key pressed at 100. Blank lines and
  // comments, also after an event, are skipped.
  ASSERT_TRUE(
      plat::parse_input_script("# enter, then a click with some movement\n"
                               "at 100 key down 0x1C\n"
                               "at 150 key up 28   # decimal works too\n"
                               "\n"
                               "at 120 button down 0\n"
                               "at 120 move -4 6\n"
                               "at 130 wheel 120\n",
                               &error))
      << error;
  EXPECT_EQ(key(0x1C), 0);
  plat::advance_clock_ms(100);
  EXPECT_EQ(key(0x1C), 0x80);
  // The clock now stands at 130: the button, move and wheel lines are due, the key up at 150 is
  // not.
  plat::advance_clock_ms(30);
  plat::MouseState s;
  ASSERT_EQ(mouse->get_state(sizeof s, &s), plat::InputResult::ok);
  EXPECT_EQ(s.buttons[0], 0x80);
  EXPECT_EQ(s.dx, -4);
  EXPECT_EQ(s.dy, 6);
  EXPECT_EQ(s.wheel, 120);
  // The result counts the events still waiting, here the key up at 150; once that has run the
  // count is 0.
  EXPECT_EQ(plat::run_input_script(), 1u);
  plat::advance_clock_ms(20);
  EXPECT_EQ(key(0x1C), 0);
  EXPECT_EQ(plat::run_input_script(), 0u);
}

TEST_F(Script, TouchLinesReachTheTouchWindow) {
  ASSERT_TRUE(plat::register_touch_window(window));
  ASSERT_TRUE(
      plat::parse_input_script("at 0 touch down 5 40 50\nat 10 touch up 5 40 50\n", nullptr));
  // The clock has not moved, so only the touch down at 0 is due and the touch up at 10 posts
  // nothing yet.
  plat::run_input_script();
  auto msgs = take_touch_messages();
  ASSERT_EQ(msgs.size(), 1u);
  plat::TouchInput in;
  ASSERT_TRUE(plat::get_touch_input_info(msgs[0].second, 1, &in));
  EXPECT_EQ(in.id, 5u);
  // Script positions are client pixels and touch records are hundredths of a screen pixel, so x is
  // (200 + 40) * 100 = 24000.
  EXPECT_EQ(in.x, (inputtest::kClientX + 40) * 100);
  EXPECT_EQ(in.flags, plat::TOUCHEVENTF_DOWN | plat::TOUCHEVENTF_PRIMARY);
}

TEST_F(Script, PointerLinesPlaceThePointerInTheClientAreaWithoutMovement) {
  ASSERT_TRUE(plat::parse_input_script("at 0 pointer 640 360\nat 10 pointer -5 0\n", nullptr));
  plat::run_input_script();
  plat::Point p;
  ASSERT_TRUE(plat::get_cursor_client_pos(window, &p));
  EXPECT_EQ(p.x, 640);
  EXPECT_EQ(p.y, 360);
  plat::MouseState s;
  ASSERT_EQ(mouse->get_state(sizeof s, &s), plat::InputResult::ok);
  EXPECT_EQ(s.dx, 0);
  EXPECT_EQ(s.dy, 0);
  plat::advance_clock_ms(10);
  plat::run_input_script();
  ASSERT_TRUE(plat::get_cursor_pos(&p));
  // A position outside the client area is accepted: -5 lands at 200 - 5 = 195 on the screen.
  EXPECT_EQ(p.x, inputtest::kClientX - 5);
  EXPECT_EQ(p.y, inputtest::kClientY);
}

TEST_F(Script, CommandAndCloseLinesReachTheForegroundWindowInOrder) {
  // The text runs from the latest line to the earliest, so the expected order 200, 202, close can
  // come only from the times.
  ASSERT_TRUE(
      plat::parse_input_script("at 9 close\nat 5 command 202\nat 0 command 200\n", nullptr));
  plat::advance_clock_ms(9);
  plat::run_input_script();
  std::vector<std::pair<uint32_t, plat::WParam>> seen;
  plat::Message m;
  // take_touch_messages would dispatch the commands and the close, so this loop picks them out
  // itself under the same bound.
  for (int i = 0; i < 10000 && plat::peek_message(&m, true); ++i) {
    if ((m.message == plat::WM_COMMAND || m.message == plat::WM_CLOSE) && m.window == window)
      seen.emplace_back(m.message, m.wparam);
    else
      plat::dispatch_message(m);
  }
  const std::vector<std::pair<uint32_t, plat::WParam>> expected = {
      {plat::WM_COMMAND, 200}, {plat::WM_COMMAND, 202}, {plat::WM_CLOSE, 0}};
  EXPECT_EQ(seen, expected);
}

TEST_F(Script, BadLinesAreRefusedWithTheirLineAndNothingIsLoaded) {
  // A valid script is loaded first, so the end of the test can tell whether a refused one replaced
  // it.
  ASSERT_TRUE(plat::parse_input_script("at 0 key down 0x1C\n", nullptr));
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"key down 1", "line 1: expected 'at <ms> <event>'"},
      {"at x key down 1", "line 1: bad time"},
      {"at -5 key down 1", "line 1: bad time"},
      {"\n\nat 0 key sideways 1", "line 3: expected down or up"},
      {"at 0 key down 256", "line 1: bad scan code"},
      {"at 0 key down 0x", "line 1: bad scan code"},
      {"at 0 key down 12abc", "line 1: bad scan code"},
      {"at 0 button down 8", "line 1: bad button"},
      {"at 0 move 1", "line 1: wrong number of words for 'move'"},
      {"at 0 wheel 1 2", "line 1: wrong number of words for 'wheel'"},
      {"at 0 touch press 1 0 0", "line 1: expected down, move or up"},
      {"at 0 touch down -1 0 0", "line 1: bad touch id"},
      {"at 0 touch down 1 0 99999999999", "line 1: bad touch position"},
      {"at 0 pointer 1", "line 1: wrong number of words for 'pointer'"},
      {"at 0 pointer 1 y", "line 1: bad pointer position"},
      {"at 0 command 0", "line 1: bad command id"},
      {"at 0 command 65536", "line 1: bad command id"},
      {"at 0 command 200 1", "line 1: wrong number of words for 'command'"},
      {"at 0 close now", "line 1: wrong number of words for 'close'"},
      {"at 0 jump", "line 1: unknown event 'jump'"},
      {"at 99999999999 key down 1", "line 1: bad time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh string for each case keeps the message of an earlier one from passing the check.
    std::string error;
    EXPECT_FALSE(plat::parse_input_script(c.text, &error));
    EXPECT_EQ(error, c.error);
  }
  // The script loaded before the bad ones is still the one that runs.
  plat::run_input_script();
  EXPECT_EQ(key(0x1C), 0x80);
}

TEST_F(Script, FilesLoadAndMissingOnesSaySo) {
  testenv::TempDir dir;
  // The line ends in CR LF, and the carriage return must not become part of the scan code.
  testenv::write_file(dir / "input.txt", "at 0 key down 0x39\r\n");
  std::string error;
  ASSERT_TRUE(plat::load_input_script((dir / "input.txt").string(), &error)) << error;
  EXPECT_EQ(key(0x39), 0x80);
  EXPECT_FALSE(plat::load_input_script((dir / "missing.txt").string(), &error));
  EXPECT_EQ(error, "cannot open the file");
}

}  // namespace
