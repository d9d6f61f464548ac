/*
 * Tests the touch controller's table of points: how touch batches fill and free its slots, how
 * screen positions become client pixels, and what the queries answer before registration or
 * without touch support. On the normal path start() runs init, SetWindow and RegisterWindow in
 * that order, the platform queues injected contacts as messages, and deliver() passes these to
 * OnTouch. Where exact flags or fractions matter, a test fills in an input and calls UpdatePoint
 * directly.
 */
#include <gtest/gtest.h>

#include "media/input/gestures.h"
#include "media/input/touch_ctrl.h"
#include "tests/platform/input/headless_window.h"

namespace {

using inputtest::HeadlessWindow;
using inputtest::kClientX;
using inputtest::kClientY;
using plat::TouchKind;

struct Touch : HeadlessWindow {
  CTouchCtrl touch;

  void start() {
    ASSERT_EQ(touch.init(), 0);
    touch.SetWindow(window);
    ASSERT_TRUE(touch.RegisterWindow());
    ASSERT_EQ(touch.GetState(), CTouchCtrl::kStateRegistered);
  }

  // Hands every queued WM_TOUCH to the controller as the window procedure does.
  int deliver() {
    // Counts messages, not contacts: eleven fingers injected in one call arrive as a single
    // message.
    int n = 0;
    for (auto [wp, lp] : take_touch_messages()) {
      EXPECT_EQ(touch.OnTouch(window, plat::WM_TOUCH, wp, lp), 0);
      plat::TouchInput in;
      // OnTouch has to close the handle of a batch it takes. A read through the handle that now
      // fails is how the test sees this.
      EXPECT_FALSE(plat::get_touch_input_info(lp, 1, &in)) << "the handle must be closed";
      ++n;
    }
    return n;
  }

  // Reads slot 0, the primary touch's slot.
  plat::Point point() const {
    plat::Point p;
    touch.GetPoint(&p, 0);
    return p;
  }
};

TEST_F(Touch, WmTouchMovesThePrimaryPointInClientPixels) {
  start();
  plat::headless_touch(TouchKind::down, 1, 10, 20);
  ASSERT_EQ(deliver(), 1);
  EXPECT_TRUE(touch.IsTouching(0));
  EXPECT_EQ(touch.GetCount(), 1);
  EXPECT_EQ(point().x, 10);
  EXPECT_EQ(point().y, 20);
  plat::headless_touch(TouchKind::move, 1, 640, 700);
  ASSERT_EQ(deliver(), 1);
  EXPECT_EQ(point().x, 640);
  EXPECT_EQ(point().y, 700);
  plat::headless_touch(TouchKind::up, 1, 640, 700);
  ASSERT_EQ(deliver(), 1);
  EXPECT_FALSE(touch.IsTouching(0));
  EXPECT_EQ(touch.GetCount(), 0);
  EXPECT_EQ(point().x, 640) << "a lifted point keeps its position";
}

TEST_F(Touch, OtherFingersTakeTheFirstFreeSlotAndATenthOtherIsIgnored) {
  start();
  std::vector<plat::TouchContact> down;
  // Finger 1 is the primary and takes slot 0, fingers 2 to 10 fill slots 1 to 9, and finger 11
  // finds no room. Slot i therefore holds id i + 1.
  for (uint32_t id = 1; id <= 11; ++id) down.push_back({TouchKind::down, id, int(id), 0});
  plat::headless_touch(down);
  ASSERT_EQ(deliver(), 1);
  EXPECT_EQ(touch.GetCount(), 10);
  TouchPoint pts[kTouchPointCount];
  ASSERT_EQ(touch.GetPoints(pts, 0, 0), 10);
  for (int i = 0; i < kTouchPointCount; ++i) EXPECT_EQ(pts[i].id, i + 1) << "slot " << i;

  // Lifting finger 4 (slot 3) frees that slot for the next finger; the primary lifting frees
  // slot 0, which only a primary touch fills.
  plat::headless_touch({{TouchKind::up, 4, 0, 0}, {TouchKind::up, 1, 0, 0}});
  // Finger 12 is not a primary touch, so it passes over the empty slot 0 and takes slot 3. Eight
  // fingers were left, which makes nine.
  plat::headless_touch(TouchKind::down, 12, 50, 60);
  ASSERT_EQ(deliver(), 2);
  // GetPoints returns the number of slots copied, not of fingers down; a free slot has id -1.
  ASSERT_EQ(touch.GetPoints(pts, 0, 0), 10);
  EXPECT_EQ(pts[0].id, -1);
  EXPECT_EQ(pts[3].id, 12);
  EXPECT_EQ(pts[3].x, 50);
  EXPECT_EQ(pts[3].y, 60);
  EXPECT_FALSE(touch.IsTouching(0));
  EXPECT_EQ(touch.GetCount(), 9);
}

TEST_F(Touch, PositionsTruncateHundredthsTowardZeroBeforeTheClientShift) {
  start();
  // Input positions are hundredths of a screen pixel. The fraction is dropped first and the client
  // origin taken off afterwards, and the third row depends on that order: 199.99 becomes 199 and
  // then -1, while shifting first would leave -0.01, which truncates to 0.
  const struct {
    int32_t screen_x100;
    int client_x;
  } cases[] = {
      {(kClientX + 12) * 100, 12},
      {(kClientX + 12) * 100 + 99, 12},
      {kClientX * 100 - 1, -1},  // 199.99 -> 199
      {-150, -1 - kClientX},     // -1.5 -> -1, not -2
      {-99, -kClientX},
  };
  for (const auto& c : cases) {
    plat::TouchInput in;
    in.id = 1;
    in.flags = plat::TOUCHEVENTF_DOWN | plat::TOUCHEVENTF_PRIMARY;
    in.x = c.screen_x100;
    in.y = (kClientY + 5) * 100;
    touch.UpdatePoint(&in);
    EXPECT_EQ(point().x, c.client_x) << c.screen_x100;
    EXPECT_EQ(point().y, 5);
  }
}

TEST_F(Touch, InputsForUnknownFingersAreIgnored) {
  start();
  // No down came for finger 42, so no slot holds it, and neither the move nor the lift may claim
  // one.
  plat::TouchInput in;
  in.id = 42;
  in.flags = plat::TOUCHEVENTF_MOVE;
  touch.UpdatePoint(&in);
  in.flags = plat::TOUCHEVENTF_UP;
  touch.UpdatePoint(&in);
  EXPECT_EQ(touch.GetCount(), 0);
}

TEST_F(Touch, BadTouchMessagesGoToTheDefaultHandling) {
  start();
  // The return value is 0 here just as for a good batch, so the count is what shows that nothing
  // was taken in.
  EXPECT_EQ(touch.OnTouch(window, plat::WM_TOUCH, 1, 12345), 0);
  EXPECT_EQ(touch.OnTouch(window, plat::WM_TOUCH, 0, 0), 0);
  EXPECT_EQ(touch.GetCount(), 0);
  EXPECT_EQ(touch.OnGesture(window, plat::WM_GESTURE, 0, 0), 0);
}

TEST_F(Touch, BeforeRegistrationQueriesReadAsNotTouching) {
  ASSERT_EQ(touch.init(), 0);
  EXPECT_EQ(touch.GetState(), CTouchCtrl::kStateNone);
  plat::TouchInput in;
  in.flags = plat::TOUCHEVENTF_DOWN | plat::TOUCHEVENTF_PRIMARY;
  in.x = 5000;
  in.y = 5000;
  // An input before registration is dropped even with the down and primary flags set; had it been
  // taken in, x would no longer read 0.
  touch.UpdatePoint(&in);
  EXPECT_FALSE(touch.IsTouching(0));
  EXPECT_EQ(point().x, 0);
  EXPECT_EQ(point().y, 0);
  touch.SetWindow(window);
  EXPECT_TRUE(touch.RegisterWindow());
  EXPECT_TRUE(plat::is_touch_window(window));
  EXPECT_TRUE(touch.RegisterWindow()) << "a second registration is fine";
}

TEST_F(Touch, WithoutTouchSupportNothingTouchesAndGesturesStillRun) {
  plat::headless_set_touch_available(false);
  EXPECT_EQ(touch.init(), -1);
  EXPECT_EQ(touch.GetState(), CTouchCtrl::kStateUnavailable);
  touch.SetWindow(window);
  EXPECT_FALSE(touch.RegisterWindow());
  EXPECT_FALSE(plat::is_touch_window(window));

  // A batch that still reaches the window is left alone (its handle stays open).
  plat::headless_set_touch_available(true);
  // Touch is switched back on and the window registered directly with the platform only so that a
  // message is produced. The controller keeps the unavailable state from its failed init.
  ASSERT_TRUE(plat::register_touch_window(window));
  plat::headless_touch(TouchKind::down, 1, 10, 10);
  auto msgs = take_touch_messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(touch.OnTouch(window, plat::WM_TOUCH, msgs[0].first, msgs[0].second), 0);
  plat::TouchInput in;
  // The opposite of the check in deliver(): a controller that does not take the batch must leave
  // the handle open, so it can still be read.
  EXPECT_TRUE(plat::get_touch_input_info(msgs[0].second, 1, &in));

  in.flags = plat::TOUCHEVENTF_DOWN | plat::TOUCHEVENTF_PRIMARY;
  touch.UpdatePoint(&in);
  EXPECT_EQ(touch.GetCount(), 0);
  EXPECT_FALSE(touch.IsTouching(0));
  TouchPoint pts[kTouchPointCount];
  EXPECT_EQ(touch.GetPoints(pts, 0, 0), 0);

  GestureManager gestures;
  // An unavailable controller is still a valid source: updates return 0, see no fingers, and none
  // of the three recognisers fires.
  EXPECT_EQ(gestures.SetSource(&touch), 0);
  for (int i = 0; i < 3; ++i) {
    plat::advance_clock_ms(16);
    EXPECT_EQ(gestures.Update(), 0);
  }
  for (int slot : {0, 1, 3}) EXPECT_FALSE(gestures.GetRecognizer(slot)->IsRecognized());
}

TEST_F(Touch, GetPointsRefusesANullBuffer) {
  start();
  // The controller is registered here, so a real buffer would get 10; the 0 comes from the null
  // pointer alone.
  EXPECT_EQ(touch.GetPoints(nullptr, 0, 0), 0);
}

}  // namespace
