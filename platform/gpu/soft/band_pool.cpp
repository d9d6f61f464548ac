// The band pool: worker threads that share the rows of one draw with the drawing thread.
#include <emmintrin.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#include "platform/gpu/soft/raster_parts.h"

namespace plat::gpu {

namespace {

using Clock = std::chrono::steady_clock;

// How long an idle worker spins before it sleeps. A frame's runs come in small bursts (the
// list of recorded draws, then the present), so a short spin catches the next run of a burst;
// between frames the workers sleep, costing nothing. Waking a sleeper costs a few microseconds
// of the drawing thread and tens of the worker, so the runs decide how many to wake by their
// work (see raster::threads_for).
constexpr auto kSpin = std::chrono::microseconds(10);
// How long the drawing thread waits for the workers' last bands before it sleeps too: a band
// takes microseconds unless its worker lost its core.
constexpr auto kHoldCore = std::chrono::microseconds(100);
// How often a run tries one more worker than lately paid.
constexpr auto kProbeEvery = std::chrono::milliseconds(50);

// The hand-off word: generation << 32 | bands << 16 | next band.
constexpr uint64_t generation_of(uint64_t w) {
  return w >> 32;
}
constexpr int bands_of(uint64_t w) {
  return int(w >> 16 & 0xFFFF);
}
constexpr int next_of(uint64_t w) {
  return int(w & 0xFFFF);
}

static_assert(sizeof(std::atomic<uint32_t>) == 4 && sizeof(std::atomic<int>) == 4,
              "futex words are 32-bit");

// Sleeps while *word holds `expected` (or until a wake or a signal: callers look again).
void futex_wait(const void* word, uint32_t expected) {
  syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}
void futex_wake(const void* word, int count) {
  syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

}  // namespace

// A draw publishes its job and band count under a new generation in one atomic word; workers
// and the drawing thread claim bands by compare-and-swap on it, so a worker that wakes late can
// never take a band of the next draw with the job of the last. Workers sleep on the futex of
// `bell`, which each run that wants helpers rings after publishing; the drawing thread sleeps on
// `finished` when the last bands keep it waiting.
struct BandPool::Impl {
  std::atomic<uint64_t> word{0};
  std::atomic<const std::function<void(int)>*> job{nullptr};
  std::atomic<int> finished{0};
  std::atomic<uint32_t> bell{0};
  std::atomic<int> sleepers{0};
  std::atomic<bool> caller_sleeps{false};
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  std::vector<std::unique_ptr<raster::Scratch>> scratch;  // one per worker
  // How many workers have lately been worth waking, and when one more was last tried (in
  // Clock ticks). Written by runs, under the device's drawing lock; read also by the start of a
  // scene, which does not take it.
  std::atomic<int> useful{0};
  std::atomic<Clock::rep> probed{0};

  bool probe_due(Clock::time_point now) const {
    return now.time_since_epoch().count() - probed.load(std::memory_order_relaxed) >=
           std::chrono::duration_cast<Clock::duration>(kProbeEvery).count();
  }

  // Runs bands of generation g until none is left; how many it ran.
  int take_bands(uint64_t g) {
    uint64_t w = word.load(std::memory_order_acquire);
    for (int taken = 0;; ++taken) {
      if (generation_of(w) != g || next_of(w) >= bands_of(w)) return taken;
      if (!word.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel)) {
        --taken;
        continue;
      }
      (*job.load(std::memory_order_acquire))(next_of(w));
      // The last band's end wakes the drawing thread if it went to sleep waiting for it. Both
      // sides go through one total order (seq_cst): either the worker sees the sleeper or the
      // sleeper sees the count complete and does not sleep.
      const int done = finished.fetch_add(1) + 1;
      if (done == bands_of(w) && caller_sleeps.load()) futex_wake(&finished, 1);
      w = word.load(std::memory_order_acquire);
    }
  }

  void work_loop(raster::Scratch* own) {
    const ScratchScope scope(own);
    // A worker woken for a run must not take the core of the thread that woke it: that thread
    // is drawing bands too, and on a busy machine the scheduler puts the wakee beside its waker.
    // Batch threads never preempt on waking; they wait for a free core or the next tick.
    sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    uint64_t seen = 0;
    auto idle_since = Clock::now();
    for (int spins = 0;; ++spins) {
      // Read before the generation: a run published after this read rings the bell after it,
      // so the sleep below returns at once.
      const uint32_t rung = bell.load();
      if (stop.load(std::memory_order_relaxed)) return;
      const uint64_t g = generation_of(word.load(std::memory_order_acquire));
      if (g != seen) {
        seen = g;
        take_bands(g);
        idle_since = Clock::now();
        spins = 0;
        continue;
      }
      if ((spins & 63) != 63 || Clock::now() - idle_since < kSpin) {
        _mm_pause();
        continue;
      }
      // Announced before the generation is looked at again, so that a run published meanwhile
      // either sees the sleeper and wakes it or is seen by it.
      sleepers.fetch_add(1);
      if (!stop.load() && generation_of(word.load()) == seen) futex_wait(&bell, rung);
      sleepers.fetch_sub(1);
      idle_since = Clock::now();
    }
  }

  // Wakes up to `count` sleeping workers for the run just published.
  void ring(int count) {
    bell.fetch_add(1);
    if (count > 0 && sleepers.load() > 0) futex_wake(&bell, count);
  }
};

BandPool::BandPool(int threads) : impl_(std::make_unique<Impl>()), threads_(threads) {
  impl_->useful = std::max(0, threads - 1);
  for (int i = 1; i < threads; ++i) {
    impl_->scratch.push_back(std::make_unique<raster::Scratch>());
    raster::Scratch* own = impl_->scratch.back().get();
    impl_->workers.emplace_back([this, own] { impl_->work_loop(own); });
  }
}

BandPool::~BandPool() {
  impl_->stop = true;
  impl_->bell.fetch_add(1);
  futex_wake(&impl_->bell, INT_MAX);
  for (std::thread& t : impl_->workers) t.join();
}

// On a machine whose cores are all taken, woken workers come late or lose their core in the
// middle of a band, and the drawing thread, which would have drawn those bands in less time, waits
// for them. So a run wakes no more workers than lately paid, and now and then more to see
// whether cores have come free.
int BandPool::threads_for_run(int wanted) {
  Impl& p = *impl_;
  int helpers = std::min(int(p.workers.size()), wanted - 1);
  const int useful = p.useful.load(std::memory_order_relaxed);
  if (helpers > useful) {
    const auto now = Clock::now();
    if (p.probe_due(now)) {
      // Twice as many as lately paid (one when none did): after a busy spell the count is back
      // within a few tries.
      p.probed.store(now.time_since_epoch().count(), std::memory_order_relaxed);
      helpers = std::min(helpers, std::max(1, 2 * useful));
    } else {
      helpers = useful;
    }
  }
  return std::max(0, helpers) + 1;
}

bool BandPool::helps() const {
  return impl_->useful.load(std::memory_order_relaxed) > 0 || impl_->probe_due(Clock::now());
}

void BandPool::run(int bands, const std::function<void(int)>& job, int threads) {
  Impl& p = *impl_;
  const int workers = int(p.workers.size());
  const int helpers =
      std::min(threads <= 0 ? workers : std::min(workers, threads - 1), bands - 1);
  if (bands <= 1 || helpers <= 0) {
    for (int b = 0; b < bands; ++b) job(b);
    return;
  }
  p.job.store(&job, std::memory_order_relaxed);
  p.finished.store(0, std::memory_order_relaxed);
  const uint64_t g = generation_of(p.word.load(std::memory_order_relaxed)) + 1;
  const auto start = Clock::now();
  p.word.store(g << 32 | uint64_t(bands) << 16);
  p.ring(helpers);
  const int own = p.take_bands(g);
  // The last bands are running on the workers; they take microseconds. Yielding or sleeping
  // meanwhile gives the core, on a busy machine, to another thread for the rest of its time
  // slice: a list of glyphs whose last band ended after ~250 us was seen back after ~700 us on
  // average. So the drawing thread keeps its core for a while, and sleeps only when a worker is
  // held up.
  const auto drawn = Clock::now();
  for (int spins = 0;; ++spins) {
    const int done = p.finished.load(std::memory_order_acquire);
    if (done == bands) break;
    if ((spins & 255) != 255 || Clock::now() - drawn < kHoldCore) {
      _mm_pause();
      continue;
    }
    p.caller_sleeps.store(true);
    if (p.finished.load() != bands) futex_wait(&p.finished, uint32_t(done));
    p.caller_sleeps.store(false);
  }
  // The workers paid when the run ended well before the drawing thread alone would have ended
  // it, by the time its own bands took (bands are of about equal work): a worker late by a
  // scheduler tick with one band costs more than it saves, one a little late does not. All bands
  // taken by workers before the drawing thread came is as good as it gets.
  const int useful = p.useful.load(std::memory_order_relaxed);
  const auto ran = Clock::now() - start;
  if (own < bands && (own == 0 || ran * own * 4 <= (drawn - start) * bands * 3))
    p.useful.store(std::min(workers, std::max(useful, helpers)), std::memory_order_relaxed);
  else
    p.useful.store(std::max(0, std::min(useful, helpers) - 1), std::memory_order_relaxed);
}

}  // namespace plat::gpu
