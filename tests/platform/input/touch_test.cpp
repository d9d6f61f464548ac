/*
 * Follows injected touch contacts to a registered window. An injection becomes one batch, posted
 * as a WM_TOUCH whose wParam is the number of records and whose lParam is a handle; the records
 * are read through the handle, which is then closed. A batch handler, while set, receives the
 * records in place of the message. Which contacts are down is remembered between injections and
 * decides both the primary flag and which changes are dropped.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/input/input.h"
#include "tests/platform/input/headless_window.h"

namespace {

using inputtest::HeadlessWindow;
using inputtest::kClientX;
using inputtest::kClientY;
using plat::TouchKind;

struct Touch : HeadlessWindow {
  void SetUp() override {
    HeadlessWindow::SetUp();
    // Touch is posted only to registered windows, so without this the tests would find an empty
    // queue.
    ASSERT_TRUE(plat::register_touch_window(window));
  }

  // The records of the one WM_TOUCH the last injection posted (its handle closed).
  std::vector<plat::TouchInput> take_batch() {
    // This empties the queue, so a test must take each injection's batch before the next one, or
    // the count is not 1.
    auto msgs = take_touch_messages();
    EXPECT_EQ(msgs.size(), 1u);
    if (msgs.size() != 1) return {};
    // The count in wParam sizes the buffer to the whole batch. The records are read before the
    // close, because the handle gives nothing afterwards.
    std::vector<plat::TouchInput> in(msgs[0].first);
    EXPECT_TRUE(plat::get_touch_input_info(msgs[0].second, int(in.size()), in.data()));
    EXPECT_TRUE(plat::close_touch_input_handle(msgs[0].second));
    return in;
  }
};

TEST_F(Touch, ContactArrivesAsWmTouchInScreenHundredths) {
  plat::advance_clock_ms(250);
  plat::headless_touch(TouchKind::down, 7, 10, 20);
  auto in = take_batch();
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0].id, 7u);
  // In hundredths of a pixel x is (200 + 10) * 100 = 21000 and y is (100 + 20) * 100 = 12000.
  EXPECT_EQ(in[0].x, (kClientX + 10) * 100);
  EXPECT_EQ(in[0].y, (kClientY + 20) * 100);
  EXPECT_EQ(in[0].flags, plat::TOUCHEVENTF_DOWN | plat::TOUCHEVENTF_PRIMARY);
  EXPECT_EQ(in[0].time, 250u);
}

TEST_F(Touch, FirstContactDownWhileNoneIsDownIsThePrimaryOne) {
  // The steps build on each other. Contact 1 is primary until it goes up; 3 comes down while 2 is
  // still there and gets no flag. Only when 2 and 3 are both up can 4 become primary.
  const struct {
    TouchKind kind;
    uint32_t id;
    uint32_t flags;
  } steps[] = {
      {TouchKind::down, 1, plat::TOUCHEVENTF_DOWN | plat::TOUCHEVENTF_PRIMARY},
      {TouchKind::down, 2, plat::TOUCHEVENTF_DOWN},
      {TouchKind::move, 1, plat::TOUCHEVENTF_MOVE | plat::TOUCHEVENTF_PRIMARY},
      {TouchKind::up, 1, plat::TOUCHEVENTF_UP | plat::TOUCHEVENTF_PRIMARY},
      {TouchKind::down, 3, plat::TOUCHEVENTF_DOWN},  // 2 is still down: no new primary
      {TouchKind::up, 2, plat::TOUCHEVENTF_UP},
      {TouchKind::up, 3, plat::TOUCHEVENTF_UP},
      {TouchKind::down, 4, plat::TOUCHEVENTF_DOWN | plat::TOUCHEVENTF_PRIMARY},
  };
  int n = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE("step " + std::to_string(n++));
    plat::headless_touch(s.kind, s.id, 5, 5);
    auto in = take_batch();
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].id, s.id);
    EXPECT_EQ(in[0].flags, s.flags);
  }
}

TEST_F(Touch, ChangesOfUnknownContactsAreDropped) {
  plat::headless_touch(TouchKind::move, 9, 1, 1);
  plat::headless_touch(TouchKind::up, 9, 1, 1);
  EXPECT_TRUE(take_touch_messages().empty());
  plat::headless_touch(TouchKind::down, 9, 1, 1);
  plat::headless_touch(TouchKind::down, 9, 2, 2);  // already down
  // The one message is the first down: the move and up before it left no trace of contact 9, and
  // the second down was dropped.
  EXPECT_EQ(take_touch_messages().size(), 1u);
}

TEST_F(Touch, OneBatchCarriesSimultaneousContacts) {
  plat::headless_touch({{TouchKind::down, 1, 0, 0}, {TouchKind::down, 2, 300, 400}});
  auto in = take_batch();
  ASSERT_EQ(in.size(), 2u);
  // Both contacts come down in one batch, and the first in the list becomes the primary one.
  EXPECT_TRUE(in[0].flags & plat::TOUCHEVENTF_PRIMARY);
  EXPECT_FALSE(in[1].flags & plat::TOUCHEVENTF_PRIMARY);
  EXPECT_EQ(in[1].x, (kClientX + 300) * 100);
}

TEST_F(Touch, HandlesReadOnlyWhatTheBatchHoldsAndCloseOnce) {
  plat::headless_touch({{TouchKind::down, 1, 0, 0}, {TouchKind::down, 2, 0, 0}});
  auto msgs = take_touch_messages();
  ASSERT_EQ(msgs.size(), 1u);
  plat::LParam h = msgs[0].second;
  plat::TouchInput in[3];
  // Asking for three records of a batch of two fails outright, as does asking for none, while one
  // of two is allowed.
  EXPECT_FALSE(plat::get_touch_input_info(h, 3, in));
  EXPECT_FALSE(plat::get_touch_input_info(h, 0, in));
  EXPECT_TRUE(plat::get_touch_input_info(h, 1, in));
  EXPECT_TRUE(plat::close_touch_input_handle(h));
  EXPECT_FALSE(plat::close_touch_input_handle(h));
  EXPECT_FALSE(plat::get_touch_input_info(h, 1, in));
}

TEST_F(Touch, BatchesNobodyClosesAreDroppedOldestFirst) {
  std::vector<plat::LParam> handles;
  // Lifting the contact on each pass makes the next down count as new, so 300 passes post 600
  // messages.
  for (int i = 0; i < 300; ++i) {
    plat::headless_touch(TouchKind::down, 1, 0, 0);
    plat::headless_touch(TouchKind::up, 1, 0, 0);
  }
  for (auto& m : take_touch_messages()) handles.push_back(m.second);
  ASSERT_EQ(handles.size(), 600u);
  plat::TouchInput in;
  // The messages all stay queued while the oldest records are dropped, so a handle from the queue
  // may no longer be readable. The test fixes no limit, only that the first batch is gone and the
  // last is kept.
  EXPECT_FALSE(plat::get_touch_input_info(handles.front(), 1, &in));
  EXPECT_TRUE(plat::get_touch_input_info(handles.back(), 1, &in));
}

TEST_F(Touch, UnregisteredWindowsGetNoTouch) {
  EXPECT_TRUE(plat::is_touch_window(window));
  EXPECT_TRUE(plat::unregister_touch_window(window));
  EXPECT_FALSE(plat::is_touch_window(window));
  plat::headless_touch(TouchKind::down, 1, 0, 0);
  EXPECT_TRUE(take_touch_messages().empty());
  EXPECT_FALSE(plat::register_touch_window(nullptr));
}

TEST_F(Touch, AHandlerTakesBatchesInsteadOfTheQueue) {
  std::vector<plat::TouchInput> seen;
  plat::WindowHandle target = nullptr;
  plat::set_touch_batch_handler([&](plat::WindowHandle w, const plat::TouchInput* in, int n) {
    target = w;
    // The records are copied, so the checks below do not depend on the pointer after the handler
    // returns.
    seen.assign(in, in + n);
  });
  plat::headless_touch(TouchKind::down, 3, 1, 2);
  // No message has been pumped yet, so the handler ran inside the injection call.
  EXPECT_EQ(target, window);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].id, 3u);
  EXPECT_TRUE(take_touch_messages().empty());
  // The handler refers to locals of this test and must be removed before they go away. Contact 3
  // is still down, so its release is accepted and goes to the queue again.
  plat::set_touch_batch_handler(nullptr);
  plat::headless_touch(TouchKind::up, 3, 1, 2);
  EXPECT_EQ(take_touch_messages().size(), 1u);
}

TEST_F(Touch, AvailabilityCanBeSwitchedOffForTests) {
  EXPECT_TRUE(plat::touch_available());
  plat::headless_set_touch_available(false);
  EXPECT_FALSE(plat::touch_available());
}

}  // namespace
