// One process-wide lock serves every event, timer and the virtual clock: the number of waiters is
// small, and one lock makes "wait for any of these, or a message, or a deadline" free of lost
// wake-ups. On the real clock each blocked thread sleeps on a condition of its own, woken only by
// what would end its wait (one of its events, or a wake for a wait that takes them), so that a
// frame timer's tick does not wake every sound thread; the virtual clock's waits share one.
#include "platform/time/time.h"
#include "platform/time/time_testing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <cpuid.h>
#include <x86intrin.h>

namespace plat {

struct Event::State {
  bool manual = false;
  bool set = false;
  int waiters = 0;      // threads blocked in a wait that this event would end
  uint64_t blocks = 0;  // how often a thread has blocked in such a wait
};

namespace {

using steady = std::chrono::steady_clock;

std::mutex g_mu;
std::condition_variable g_cv;
// A thread blocked in a wait on the real clock: what would end it, and its own condition.
struct Sleeper {
  std::condition_variable cv;
  Event* const* events = nullptr;
  int count = 0;
  bool takes_wakes = false;
};
std::vector<Sleeper*> g_sleepers;
const steady::time_point g_real_start = steady::now();
std::atomic<bool> g_virtual{false};
std::atomic<uint64_t> g_virtual_us{0};
// UTC at virtual time 0: seconds since 1970 and nanoseconds (kept apart so that any calendar
// date, however far from 1970, can be set).
std::atomic<int64_t> g_virtual_utc_start_s{0};
std::atomic<uint32_t> g_virtual_utc_start_ns{0};
bool g_auto_advance = true;
// When set, only this thread moves the clock by blocking; every other thread waits for it.
std::thread::id g_clock_driver;
// Deadlines (virtual microseconds) of everyone currently waiting on the virtual clock.
std::multiset<uint64_t> g_deadlines;

// Followers (ClockFollower) by registration; a worker's own one is also known to its thread.
std::vector<ClockFollower::State*> g_followers;
thread_local ClockFollower::State* t_follower = nullptr;
// A worker that has not gone idle within this much real time is not waited for longer in that
// wait, so a worker blocked on something other than the clock slows the run instead of stopping
// it.
constexpr auto kSettleLimit = std::chrono::seconds(2);

struct VirtualTimer {
  PeriodicTimer::Impl* owner;
  uint64_t next_due;
  uint64_t period;
  std::shared_ptr<Event::State> event;
  std::atomic<uint64_t>* last_tick;
};
std::vector<VirtualTimer> g_vtimers;

uint64_t real_now_us() {
  return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(steady::now() - g_real_start)
                      .count());
}

// Sets an event's state; caller holds g_mu and notifies.
void set_locked(Event::State* s) { s->set = true; }

// Wakes every waiter, whatever it waits for; caller holds g_mu.
void notify_all_locked() {
  g_cv.notify_all();
  for (Sleeper* w : g_sleepers) w->cv.notify_one();
}
// Wakes the waiters that the event would end; caller holds g_mu.
void notify_event_locked(const Event::State* s) {
  g_cv.notify_all();
  for (Sleeper* w : g_sleepers)
    for (int i = 0; i < w->count; ++i)
      if (w->events[i] && w->events[i]->state() == s) {
        w->cv.notify_one();
        break;
      }
}

// Fires due virtual timers; caller holds g_mu.
void fire_virtual_timers_locked(uint64_t now) {
  for (auto& t : g_vtimers) {
    if (t.next_due <= now) {
      set_locked(t.event.get());
      t.last_tick->store(now);
      uint64_t behind = now - t.next_due;
      t.next_due += (behind / t.period + 1) * t.period;
    }
  }
}

void advance_to_locked(uint64_t target) {
  uint64_t now = g_virtual_us.load();
  if (target <= now) return;
  g_virtual_us.store(target);
  fire_virtual_timers_locked(target);
  notify_all_locked();
}

uint64_t earliest_deadline_locked() {
  uint64_t best = UINT64_MAX;
  if (!g_deadlines.empty()) best = *g_deadlines.begin();
  for (auto& t : g_vtimers) best = std::min(best, t.next_due);
  return best;
}

}  // namespace

struct ClockFollower::State {
  bool blocked = false;  // in a wait of its own, which these say when it ends
  Event* const* events = nullptr;
  int count = 0;
  uint64_t deadline = UINT64_MAX;  // virtual microseconds
  const std::function<bool()>* wake = nullptr;
};

namespace {

// Whether every follower waits with nothing due: no event of its wait set, its wake predicate
// false and its deadline still ahead. Caller holds g_mu.
bool followers_idle_locked() {
  const uint64_t now = g_virtual_us.load();
  for (const ClockFollower::State* f : g_followers) {
    if (!f->blocked || f->deadline <= now) return false;
    for (int i = 0; i < f->count; ++i)
      if (f->events[i] && f->events[i]->state()->set) return false;
    if (f->wake && (*f->wake)()) return false;
  }
  return true;
}

// On the driving thread of a virtual clock: waits until the followers are idle. Caller holds
// g_mu through the lock.
void settle_locked(std::unique_lock<std::mutex>& lock) {
  if (g_followers.empty()) return;
  const auto limit = steady::now() + kSettleLimit;
  while (!followers_idle_locked()) {
    if (g_cv.wait_until(lock, limit) == std::cv_status::timeout && !followers_idle_locked()) {
      static std::atomic<bool> warned{false};
      if (!warned.exchange(true))
        std::fprintf(stderr, "time: a worker thread did not go idle in time\n");
      return;
    }
  }
}

bool leads_virtual_clock_locked() {
  return g_virtual.load() && g_clock_driver != std::thread::id() &&
         g_clock_driver == std::this_thread::get_id();
}

bool consume_locked(Event::State* s) {
  if (!s->set) return false;
  if (!s->manual) s->set = false;
  return true;
}

// The one wait loop. Returns the index of the consumed event, kWaitWoken or kWaitTimeout.
int wait_locked(std::unique_lock<std::mutex>& lock, Event* const* events, int count,
                uint32_t timeout_ms, const std::function<bool()>* wake) {
  auto check = [&]() -> int {
    for (int i = 0; i < count; ++i)
      if (events[i] && consume_locked(events[i]->state())) return i;
    if (wake && (*wake)()) return kWaitWoken;
    return -100;  // nothing yet
  };
  constexpr int kNothing = -100;
  // The driver of a virtual clock looks at nothing before the followers have done their work.
  const bool leads = timeout_ms != 0 && leads_virtual_clock_locked();
  if (leads) settle_locked(lock);
  int r = check();
  if (r != kNothing) return r;
  if (timeout_ms == 0) return kWaitTimeout;
  // From here on the thread blocks: the events count it as their waiter until it returns.
  struct Waiting {
    Event* const* events;
    int count;
    Waiting(Event* const* e, int n) : events(e), count(n) {
      step(1);
      for (int i = 0; i < count; ++i)
        if (events[i]) ++events[i]->state()->blocks;
    }
    ~Waiting() {
      step(-1);
      if (t_follower) t_follower->blocked = false;
    }
    void step(int d) {
      for (int i = 0; i < count; ++i)
        if (events[i]) events[i]->state()->waiters += d;
    }
  } waiting(events, count);

  if (!g_virtual.load()) {
    Sleeper me;
    me.events = events;
    me.count = count;
    me.takes_wakes = wake != nullptr;
    g_sleepers.push_back(&me);
    struct Listed {
      Sleeper* me;
      ~Listed() { g_sleepers.erase(std::find(g_sleepers.begin(), g_sleepers.end(), me)); }
    } listed{&me};
    if (timeout_ms == kInfinite) {
      for (;;) {
        me.cv.wait(lock);
        if ((r = check()) != kNothing) return r;
      }
    }
    auto deadline = steady::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (me.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
        r = check();
        return r == kNothing ? kWaitTimeout : r;
      }
      if ((r = check()) != kNothing) return r;
    }
  }

  const bool timed = timeout_ms != kInfinite;
  const uint64_t deadline = timed ? g_virtual_us.load() + uint64_t(timeout_ms) * 1000 : UINT64_MAX;
  std::multiset<uint64_t>::iterator mine;
  if (timed) mine = g_deadlines.insert(deadline);
  if (ClockFollower::State* f = t_follower) {
    f->blocked = true;
    f->events = events;
    f->count = count;
    f->deadline = deadline;
    f->wake = wake;
    notify_all_locked();  // a driver may be waiting for this follower to go idle
  }
  for (;;) {
    if (leads) settle_locked(lock);
    if ((r = check()) != kNothing) break;
    if (g_virtual_us.load() >= deadline) {
      r = kWaitTimeout;
      break;
    }
    uint64_t next = earliest_deadline_locked();
    const bool drives =
        g_clock_driver == std::thread::id() || g_clock_driver == std::this_thread::get_id();
    if (g_auto_advance && drives && next != UINT64_MAX && next > g_virtual_us.load()) {
      advance_to_locked(next);
      continue;
    }
    if (!g_virtual.load()) {  // switched back to real time meanwhile: give up the wait slice
      r = check();
      if (r == kNothing) r = kWaitTimeout;
      break;
    }
    g_cv.wait(lock);
  }
  if (timed) {
    g_deadlines.erase(mine);
    // A driving thread may be waiting for this deadline to go before it moves on.
    if (g_clock_driver != std::thread::id()) notify_all_locked();
  }
  return r;
}

}  // namespace

uint64_t now_us() { return g_virtual.load() ? g_virtual_us.load() : real_now_us(); }

uint32_t tick_count_ms() { return uint32_t(now_us() / 1000); }

void sleep_ms(uint32_t ms) {
  if (!g_virtual.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  std::unique_lock<std::mutex> lock(g_mu);
  wait_locked(lock, nullptr, 0, ms, nullptr);
}

namespace {

UtcTime system_utc() {
  const int64_t ns = int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
  UtcTime t;
  t.seconds = ns / 1000000000;
  int64_t rest = ns % 1000000000;
  if (rest < 0) {
    rest += 1000000000;
    --t.seconds;
  }
  t.nanoseconds = uint32_t(rest);
  return t;
}

void store_virtual_utc_start(UtcTime start) {
  g_virtual_utc_start_s.store(start.seconds + start.nanoseconds / 1000000000);
  g_virtual_utc_start_ns.store(start.nanoseconds % 1000000000);
}

}  // namespace

UtcTime utc_now() {
  if (!g_virtual.load()) return system_utc();
  const uint64_t ns = uint64_t(g_virtual_utc_start_ns.load()) + g_virtual_us.load() * 1000;
  UtcTime t;
  t.seconds = g_virtual_utc_start_s.load() + int64_t(ns / 1000000000);
  t.nanoseconds = uint32_t(ns % 1000000000);
  return t;
}

LocalTime local_now() {
  const UtcTime t = utc_now();
  const time_t seconds = time_t(t.seconds);
  struct tm parts {};
  LocalTime out;
  if (!localtime_r(&seconds, &parts)) return out;
  out.year = uint16_t(parts.tm_year + 1900);
  out.month = uint16_t(parts.tm_mon + 1);
  out.dayOfWeek = uint16_t(parts.tm_wday);
  out.day = uint16_t(parts.tm_mday);
  out.hour = uint16_t(parts.tm_hour);
  out.minute = uint16_t(parts.tm_min);
  out.second = uint16_t(parts.tm_sec);
  out.milliseconds = uint16_t(t.nanoseconds / 1000000);
  return out;
}

void set_virtual_utc_start(UtcTime start) { store_virtual_utc_start(start); }

void use_virtual_clock(bool on) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (on && !g_virtual.load()) {
    g_virtual_us.store(0);
    store_virtual_utc_start(system_utc());
  }
  g_virtual.store(on);
  notify_all_locked();
}

bool virtual_clock() { return g_virtual.load(); }

void advance_clock_us(uint64_t us) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (!g_virtual.load()) return;
  advance_to_locked(g_virtual_us.load() + us);
}

void set_auto_advance(bool on) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_auto_advance = on;
  notify_all_locked();
}

void set_clock_driver(bool calling_thread_only) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_clock_driver = calling_thread_only ? std::this_thread::get_id() : std::thread::id();
  notify_all_locked();
}

ClockFollower::ClockFollower() : state_(std::make_unique<State>()) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_followers.push_back(state_.get());
}

ClockFollower::~ClockFollower() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_followers.erase(std::remove(g_followers.begin(), g_followers.end(), state_.get()),
                    g_followers.end());
  if (t_follower == state_.get()) t_follower = nullptr;
  notify_all_locked();
}

void ClockFollower::bind() {
  std::lock_guard<std::mutex> lock(g_mu);
  t_follower = state_.get();
}

void settle_clock_followers() {
  std::unique_lock<std::mutex> lock(g_mu);
  if (leads_virtual_clock_locked()) settle_locked(lock);
}

Event::Event(bool manual_reset, bool initially_set) : state_(std::make_shared<State>()) {
  state_->manual = manual_reset;
  state_->set = initially_set;
}

Event::~Event() = default;

void Event::set() {
  std::lock_guard<std::mutex> lock(g_mu);
  set_locked(state_.get());
  notify_event_locked(state_.get());
}

EventWaits event_waits(const Event& event) {
  std::lock_guard<std::mutex> lock(g_mu);
  const Event::State& s = *event.state();
  return EventWaits{s.set, s.waiters, s.blocks};
}

uint64_t earliest_wait_deadline_us() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_deadlines.empty() ? UINT64_MAX : *g_deadlines.begin();
}

void Event::reset() {
  std::lock_guard<std::mutex> lock(g_mu);
  state_->set = false;
}

bool Event::wait(uint32_t timeout_ms) {
  Event* self = this;
  std::unique_lock<std::mutex> lock(g_mu);
  return wait_locked(lock, &self, 1, timeout_ms, nullptr) == 0;
}

bool Event::try_wait() {
  std::lock_guard<std::mutex> lock(g_mu);
  return consume_locked(state_.get());
}

int wait_any(Event* const* events, int count, uint32_t timeout_ms) {
  std::unique_lock<std::mutex> lock(g_mu);
  return wait_locked(lock, events, count, timeout_ms, nullptr);
}

int wait_any_or_wake(Event* const* events, int count, uint32_t timeout_ms,
                     const std::function<bool()>& wake_pending) {
  std::unique_lock<std::mutex> lock(g_mu);
  return wait_locked(lock, events, count, timeout_ms, &wake_pending);
}

void pulse_wake() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_cv.notify_all();
  for (Sleeper* w : g_sleepers)
    if (w->takes_wakes) w->cv.notify_one();
}

struct PeriodicTimer::Impl {
  bool running = false;
  bool is_virtual = false;
  bool stop_requested = false;
  uint32_t period_ms = 0;
  Event::State* event = nullptr;
  std::shared_ptr<Event::State> keep;  // the event's state outlives a timer that still runs
  std::thread thread;
  std::condition_variable cv;  // the real timer's thread sleeps on it between ticks
  std::atomic<uint64_t> last_tick{0};
};

PeriodicTimer::PeriodicTimer() : impl_(std::make_unique<Impl>()) {}

PeriodicTimer::~PeriodicTimer() { stop(); }

bool PeriodicTimer::start(uint32_t period_ms, Event* event) {
  if (!event || period_ms == 0) return false;
  stop();
  std::unique_lock<std::mutex> lock(g_mu);
  impl_->running = true;
  impl_->stop_requested = false;
  impl_->period_ms = period_ms;
  impl_->last_tick.store(0);
  impl_->keep = event->shared_state();
  impl_->event = impl_->keep.get();
  impl_->is_virtual = g_virtual.load();
  if (impl_->is_virtual) {
    g_vtimers.push_back(
        {impl_.get(), g_virtual_us.load() + uint64_t(period_ms) * 1000, uint64_t(period_ms) * 1000,
         impl_->keep, &impl_->last_tick});
    notify_all_locked();
    return true;
  }
  Impl* impl = impl_.get();
  impl->thread = std::thread([impl] {
    auto next = steady::now() + std::chrono::milliseconds(impl->period_ms);
    std::unique_lock<std::mutex> lk(g_mu);
    while (!impl->stop_requested) {
      // Its own condition: no other wait's end wakes it.
      if (impl->cv.wait_until(lk, next, [impl] { return impl->stop_requested; })) break;
      set_locked(impl->event);
      impl->last_tick.store(real_now_us());
      notify_event_locked(impl->event);
      auto now = steady::now();
      next += std::chrono::milliseconds(impl->period_ms);
      if (next < now) next = now + std::chrono::milliseconds(impl->period_ms);  // no catching up
    }
  });
  return true;
}

void PeriodicTimer::stop() {
  std::thread t;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!impl_->running) return;
    impl_->running = false;
    impl_->stop_requested = true;
    g_vtimers.erase(std::remove_if(g_vtimers.begin(), g_vtimers.end(),
                                   [this](const VirtualTimer& v) { return v.owner == impl_.get(); }),
                    g_vtimers.end());
    t = std::move(impl_->thread);
    notify_all_locked();
    impl_->cv.notify_all();
  }
  if (t.joinable()) t.join();
}

uint64_t PeriodicTimer::last_tick_us() const { return impl_->last_tick.load(); }

bool PeriodicTimer::running() const {
  std::lock_guard<std::mutex> lock(g_mu);
  return impl_->running;
}

bool cpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]) {
  unsigned a, b, c, d;
  if (!__get_cpuid_count(leaf, subleaf, &a, &b, &c, &d)) {
    // Leaves above the maximum are refused by the helper; leaf 0 always answers.
    out[0] = out[1] = out[2] = out[3] = 0;
    return false;
  }
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = d;
  return true;
}

uint64_t read_tsc() { return __rdtsc(); }

}  // namespace plat
