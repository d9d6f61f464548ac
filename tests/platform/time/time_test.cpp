#include "platform/time/time.h"
#include "platform/time/time_testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

struct VirtualClock : ::testing::Test {
  void SetUp() override { plat::use_virtual_clock(true); }
  void TearDown() override {
    plat::set_clock_driver(false);
    plat::set_auto_advance(true);
    plat::use_virtual_clock(false);
  }
};

TEST_F(VirtualClock, StartsAtZeroAndMovesOnlyWhenAdvanced) {
  EXPECT_EQ(plat::now_us(), 0u);
  plat::advance_clock_ms(16);
  EXPECT_EQ(plat::tick_count_ms(), 16u);
}

TEST_F(VirtualClock, SleepAdvancesTheClockByItself) {
  plat::sleep_ms(250);
  EXPECT_EQ(plat::tick_count_ms(), 250u);
}

TEST_F(VirtualClock, TimedWaitTimesOutAtItsDeadline) {
  plat::Event e;
  EXPECT_FALSE(e.wait(40));
  EXPECT_EQ(plat::tick_count_ms(), 40u);
}

TEST_F(VirtualClock, PeriodicTimerTicksCollapseWhileTheEventIsSet) {
  plat::Event e;
  plat::PeriodicTimer t;
  plat::set_auto_advance(false);
  ASSERT_TRUE(t.start(16, &e));
  EXPECT_FALSE(e.try_wait());
  plat::advance_clock_ms(15);
  EXPECT_FALSE(e.try_wait());
  EXPECT_EQ(t.last_tick_us(), 0u);
  plat::advance_clock_ms(1);
  EXPECT_TRUE(e.try_wait());
  EXPECT_EQ(t.last_tick_us(), 16000u);
  plat::advance_clock_ms(16 * 5);  // five ticks while nobody waits: one wake-up
  EXPECT_TRUE(e.try_wait());
  EXPECT_FALSE(e.try_wait());
  EXPECT_EQ(t.last_tick_us(), 96000u);
  t.stop();
}

TEST_F(VirtualClock, WaitingForTheTimerMovesTimeToItsNextTick) {
  plat::Event e;
  plat::PeriodicTimer t;
  ASSERT_TRUE(t.start(16, &e));
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(e.wait());
    EXPECT_EQ(plat::tick_count_ms(), uint32_t(16 * i));
  }
}

// The pacing thread alone moves the clock: a sleeper elsewhere wakes only when the pacing
// thread's own waits have brought the time to its deadline.
TEST_F(VirtualClock, WithADriverOnlyThatThreadMovesTheClock) {
  plat::set_clock_driver(true);
  std::atomic<uint32_t> wokeAt{0};
  std::thread sleeper([&] {
    plat::sleep_ms(50);
    wokeAt = plat::tick_count_ms();
  });
  // However long the sleeper waits for someone to move the time, nobody else does.
  while (plat::earliest_wait_deadline_us() == UINT64_MAX) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(plat::tick_count_ms(), 0u);
  EXPECT_EQ(wokeAt.load(), 0u);
  plat::Event e;
  plat::PeriodicTimer t;
  ASSERT_TRUE(t.start(16, &e));
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(e.wait());
    EXPECT_EQ(plat::tick_count_ms(), uint32_t(16 * i));
  }
  sleeper.join();
  EXPECT_GE(wokeAt.load(), 50u);  // read after the wake, perhaps once the driver went on
  t.stop();
}

// A follower's work due at a clock time is done before the driver goes past it: a worker that
// takes real time over each step (as a decoder does) is counted in full at every frame tick, and
// work the driver sets going at once is done when settle_clock_followers returns. Without the
// follower the driver would run ahead of the worker.
TEST_F(VirtualClock, TheDriverWaitsForItsFollowersWorkAtEachTime) {
  plat::set_clock_driver(true);
  std::atomic<int> steps{0}, pokes{0};
  std::atomic<bool> quit{false};
  plat::Event poke;
  auto follower = std::make_unique<plat::ClockFollower>();
  std::thread worker([&, f = std::move(follower)] {
    f->bind();
    while (!quit.load()) {
      if (poke.wait(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++pokes;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++steps;
      }
    }
  });
  plat::Event tick;
  plat::PeriodicTimer t;
  ASSERT_TRUE(t.start(16, &tick));
  for (int i = 1; i <= 6; ++i) {
    ASSERT_TRUE(tick.wait());
    ASSERT_EQ(plat::tick_count_ms(), uint32_t(16 * i));
    // The worker's 10 ms steps: one due at each 10 ms up to now, however slow its thread.
    EXPECT_EQ(steps.load(), 16 * i / 10) << "at " << 16 * i << " ms";
  }
  poke.set();
  plat::settle_clock_followers();
  EXPECT_EQ(pokes.load(), 1);
  EXPECT_EQ(plat::tick_count_ms(), 96u);  // settling moves no time
  t.stop();
  quit = true;
  poke.set();
  worker.join();
}

TEST_F(VirtualClock, UtcTimeFollowsTheVirtualClockFromItsStart) {
  plat::set_virtual_utc_start({1714555800, 999999500});
  plat::advance_clock_us(1);  // 1000 ns: carries into the next second
  const plat::UtcTime t = plat::utc_now();
  EXPECT_EQ(t.seconds, 1714555801);
  EXPECT_EQ(t.nanoseconds, 500u);
  plat::advance_clock_ms(2500);
  EXPECT_EQ(plat::utc_now().seconds, 1714555803);
  EXPECT_EQ(plat::utc_now().nanoseconds, 500000500u);
  // Dates far from 1970 (a day in 1601) are kept exactly.
  plat::set_virtual_utc_start({-11644473600 + 13743, 895347700});
  EXPECT_EQ(plat::utc_now().seconds, -11644473600 + 13743 + 3);
  EXPECT_EQ(plat::utc_now().nanoseconds, 395348700u);
}

TEST(RealClock, UtcTimeIsTheSystemTime) {
  const plat::UtcTime t = plat::utc_now();
  const auto sys = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  EXPECT_LE(t.seconds, sys);
  EXPECT_GE(t.seconds, sys - 5);
  EXPECT_LT(t.nanoseconds, 1000000000u);
}

TEST(Events, WaitAnyReturnsTheLowestSetEventAndConsumesIt) {
  plat::Event a, b, c;
  b.set();
  c.set();
  plat::Event* all[] = {&a, &b, &c};
  EXPECT_EQ(plat::wait_any(all, 3, 0), 1);
  EXPECT_EQ(plat::wait_any(all, 3, 0), 2);
  EXPECT_EQ(plat::wait_any(all, 3, 0), plat::kWaitTimeout);
}

TEST(Events, ManualResetStaysSet) {
  plat::Event m(true, true);
  EXPECT_TRUE(m.wait(0));
  EXPECT_TRUE(m.wait(0));
  m.reset();
  EXPECT_FALSE(m.wait(0));
}

TEST(Events, SetFromAnotherThreadWakesTheWaiter) {
  plat::Event e;
  std::thread t([&] { e.set(); });
  EXPECT_TRUE(e.wait(30000));
  t.join();
}

TEST(Events, WakePredicateEndsTheWait) {
  plat::Event e;
  std::atomic<bool> flag{false};
  std::thread t([&] {
    flag = true;
    plat::pulse_wake();
  });
  plat::Event* one[] = {&e};
  EXPECT_EQ(plat::wait_any_or_wake(one, 1, 30000, [&] { return flag.load(); }), plat::kWaitWoken);
  t.join();
}

TEST(RealClock, TickCountIsMonotonic) {
  uint32_t a = plat::tick_count_ms();
  plat::sleep_ms(2);
  EXPECT_GE(plat::tick_count_ms() - a, 2u);
}

}  // namespace
