// Clocks, auto-reset events and the periodic timer. Everything here runs either on the real
// steady clock or on a virtual clock that only moves when told to (tests, headless runs), so
// timed behaviour can be stepped deterministically and faster than real time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

// --- clock -------------------------------------------------------------------------------------

// Microseconds since the clock's start (real: process start; virtual: 0 when switched on).
uint64_t now_us();
// Milliseconds since the clock's start, wrapping like a 32-bit counter.
uint32_t tick_count_ms();
// Blocks the calling thread for ms milliseconds of clock time. On the virtual clock the caller
// moves the clock itself (it is the one waiting), unless auto-advance is off and another thread
// drives the time; then it waits for that.
void sleep_ms(uint32_t ms);

// Switches the process to the virtual clock (true) or back to the real one. Only call while no
// other thread waits on a timed operation.
void use_virtual_clock(bool on);
bool virtual_clock();
// Moves the virtual clock forward, firing periodic timers and timed waits that fall due.
void advance_clock_us(uint64_t us);
inline void advance_clock_ms(uint32_t ms) { advance_clock_us(uint64_t(ms) * 1000); }
// With auto-advance on (the default for the virtual clock), a thread that would block until a
// deadline (sleep, a timed wait, waiting for a periodic timer) moves the virtual clock to the
// earliest pending deadline at once instead of waiting for someone else to move it.
void set_auto_advance(bool on);
// With true, only the calling thread moves the virtual clock by blocking (it sets the pace, as
// the game thread of a headless run does); other threads wait for it. False: any thread does.
void set_clock_driver(bool calling_thread_only);

// A worker thread the clock's driver keeps in step with. While one exists, the driving thread
// (set_clock_driver) moves the virtual clock on, and comes back from its own waits, only once the
// worker is blocked in one of the waits here with nothing due for it: whatever the worker does at
// a clock time is done before the driver looks past that time, however the threads are scheduled.
// Made by the thread that starts the worker, just before it does, so that the worker counts as
// busy until it first waits; the worker calls bind() first thing and the follower goes with the
// worker's end:
//   auto follower = std::make_unique<plat::ClockFollower>();
//   worker = std::thread([f = std::move(follower)] { f->bind(); ... });
// Without a virtual clock and a driver nothing waits for it.
class ClockFollower {
 public:
  ClockFollower();
  ~ClockFollower();
  ClockFollower(const ClockFollower&) = delete;
  ClockFollower& operator=(const ClockFollower&) = delete;
  // On the worker thread: from here on its waits tell the driver when it is idle.
  void bind();

  struct State;

 private:
  std::unique_ptr<State> state_;
};
// On the driving thread: waits until every follower is idle at the present clock time (a no-op
// on any other thread or without a virtual clock). For work the driver itself has just asked of
// a follower (a command, a sound mixed), so that it is done before the driver goes on.
void settle_clock_followers();

// Calendar time in UTC: seconds since 1970-01-01 and the nanoseconds within that second.
struct UtcTime {
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
};
// The system's UTC time; on the virtual clock, the virtual start time plus the virtual clock.
UtcTime utc_now();
// Calendar time in the local time zone, as a save records it.
struct LocalTime {
  uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;  // month 1..12, day of week 0 = Sunday
  uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};
// utc_now() in the local time zone.
LocalTime local_now();
// The UTC time at which the virtual clock reads 0 (when the virtual clock is switched on it is
// taken from the system, so runs that need a reproducible date set it afterwards).
void set_virtual_utc_start(UtcTime start);

// --- events ------------------------------------------------------------------------------------

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// An auto-reset event: set() wakes one waiter (or the next one to wait), which resets it.
class Event {
 public:
  explicit Event(bool manual_reset = false, bool initially_set = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set();
  void reset();
  // True when the event was set within timeout_ms (clock time), false on time-out.
  bool wait(uint32_t timeout_ms = kInfinite);
  // True when set now (consumes it when auto-reset). Never blocks.
  bool try_wait();

  struct State;
  State* state() const { return state_.get(); }
  std::shared_ptr<State> shared_state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

// Waits until any of the events is set; returns its index (the lowest set one, which is
// consumed), or kWaitTimeout.
constexpr int kWaitTimeout = -1;
constexpr int kWaitWoken = -2;
int wait_any(Event* const* events, int count, uint32_t timeout_ms);

// The same wait, also ended (kWaitWoken) when wake_pending() returns true. The predicate is
// checked under the wait's lock; whoever makes it true calls pulse_wake() afterwards. The window
// layer's message queue uses this for "wait for an event or a window message".
int wait_any_or_wake(Event* const* events, int count, uint32_t timeout_ms,
                     const std::function<bool()>& wake_pending);
void pulse_wake();

// --- periodic timer ----------------------------------------------------------------------------

// Sets an event every period milliseconds of clock time until stopped. Ticks that come while the
// event is still set collapse into one.
class PeriodicTimer {
 public:
  PeriodicTimer();
  ~PeriodicTimer();
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  bool start(uint32_t period_ms, Event* event);
  void stop();
  bool running() const;
  // The clock time (now_us) of the latest tick; 0 before the first.
  uint64_t last_tick_us() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// --- processor ---------------------------------------------------------------------------------

// CPUID leaf/subleaf into eax, ebx, ecx, edx; false where the processor has no CPUID.
bool cpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]);
// The time-stamp counter.
uint64_t read_tsc();

}  // namespace plat
