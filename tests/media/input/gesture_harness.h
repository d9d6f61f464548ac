// Touch sequences for gesture tests: injected through the platform's touch batches into a
// CTouchCtrl registered on a headless window, fed to a GestureManager once per frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "media/input/gestures.h"
#include "media/input/touch_ctrl.h"
#include "tests/platform/input/headless_window.h"

namespace inputtest {

// One frame: the clock moves to `at` ms, the contacts change, the gestures update.
// Changes read "d1@100,200" (finger 1 down there), "m1@110,200" (moves), "u1" (lifts).
struct Frame {
  uint32_t at;
  const char* changes;
};

inline std::vector<plat::TouchContact> parse_changes(const char* text) {
  std::vector<plat::TouchContact> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    plat::TouchContact c{plat::TouchKind::down, 0, 0, 0};
    c.kind = word[0] == 'd'   ? plat::TouchKind::down
             : word[0] == 'm' ? plat::TouchKind::move
                              : plat::TouchKind::up;
    size_t at = word.find('@');
    c.id = uint32_t(std::stoul(word.substr(1, at - 1)));
    if (at != std::string::npos) {
      size_t comma = word.find(',', at);
      c.x = std::stoi(word.substr(at + 1, comma - at - 1));
      c.y = std::stoi(word.substr(comma + 1));
    }
    out.push_back(c);
  }
  return out;
}

struct Gestures : HeadlessWindow {
  // Made afresh by SetUp, so a table test can start each case clean with TearDown + SetUp.
  std::unique_ptr<CTouchCtrl> touch_ptr;
  std::unique_ptr<GestureManager> gestures_ptr;

  void SetUp() override {
    HeadlessWindow::SetUp();
    touch_ptr = std::make_unique<CTouchCtrl>();
    gestures_ptr = std::make_unique<GestureManager>();
    CTouchCtrl& touch = *touch_ptr;
    GestureManager& gestures = *gestures_ptr;
    ASSERT_EQ(touch.init(), 0);
    touch.SetWindow(window);
    ASSERT_TRUE(touch.RegisterWindow());
    plat::set_touch_batch_handler([this](plat::WindowHandle, const plat::TouchInput* in, int n) {
      for (int i = 0; i < n; ++i) touch_ptr->UpdatePoint(&in[i]);
    });
    ASSERT_EQ(gestures.SetSource(&touch), 0);
  }

  // Runs the frames; one character per frame: '1' when the slot's recogniser reports a
  // recognition after that frame's update. With consume, a recognition is reset at once, as
  // the input poll does with the two-finger tap.
  std::string run(const std::vector<Frame>& frames, int slot, bool consume = false) {
    GestureManager& gestures = *gestures_ptr;
    std::string seen;
    for (const Frame& f : frames) {
      // Forward in time, also across the wrap of the millisecond clock.
      uint32_t step = f.at - plat::tick_count_ms();
      EXPECT_LT(step, 1u << 31) << "frames must go forward in time";
      if (step && step < (1u << 31)) plat::advance_clock_ms(step);
      auto changes = parse_changes(f.changes);
      if (!changes.empty()) plat::headless_touch(changes);
      EXPECT_EQ(gestures.Update(), 0);
      bool r = gestures.GetRecognizer(slot)->IsRecognized();
      seen += r ? '1' : '0';
      if (r && consume) gestures.Reset(slot);
    }
    return seen;
  }
};

}  // namespace inputtest
