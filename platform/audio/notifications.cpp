// Notifications: the mixer queues the events it reaches without blocking; the notifier thread
// (or advance, inline) sets them, and quiesce waits until a pass and its events are done.
#include "platform/audio/audio_internal.h"

namespace plat {

void AudioDevice::Impl::quiesce() {
  uint64_t s = mix_seq.load();
  if (s & 1) {
    while (mix_seq.load() == s) std::this_thread::yield();
  }
  uint64_t q = queued.load(std::memory_order_acquire);
  while (delivered.load(std::memory_order_acquire) < q) std::this_thread::yield();
}

void AudioDevice::Impl::post(Event* e) {
  fired_in_pass = true;
  uint64_t q = queued.load(std::memory_order_relaxed);
  if (q - delivered.load(std::memory_order_acquire) >= kQueue) return;  // notifier far behind
  queue[q % kQueue] = e;
  queued.store(q + 1, std::memory_order_release);
}

void AudioDevice::Impl::deliver_pending() {
  uint64_t d = delivered.load(std::memory_order_relaxed);
  uint64_t q = queued.load(std::memory_order_acquire);
  while (d < q) {
    queue[d % kQueue]->set();
    delivered.store(++d, std::memory_order_release);
  }
}

void AudioDevice::Impl::notifier_loop() {
  for (;;) {
    wake.acquire();
    if (notifier_quit.load()) break;
    deliver_pending();
  }
  deliver_pending();
}

}  // namespace plat
