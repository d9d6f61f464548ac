// Test controls of the events and the virtual clock: who waits for an event, whether it is set,
// and what the threads blocked on the virtual clock wait for.
#pragma once

#include <cstdint>

#include "platform/time/time.h"

namespace plat {

struct EventWaits {
  bool set = false;
  int waiters = 0;      // threads blocked now in a wait that the event would end
  uint64_t blocks = 0;  // how often a thread has blocked in such a wait so far
};
EventWaits event_waits(const Event& event);

// True when the event is not set and some thread waits for it: the thread that took its last
// signal has done its work and waits again.
inline bool event_awaited(const Event& event) {
  const EventWaits w = event_waits(event);
  return !w.set && w.waiters > 0;
}

// The earliest deadline (virtual microseconds) of the threads now blocked in a timed wait on the
// virtual clock; UINT64_MAX when none is. Periodic timers do not count.
uint64_t earliest_wait_deadline_us();

}  // namespace plat
