// The band pool: worker threads that share the rows of one draw with the drawing thread.
#include <emmintrin.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/gpu/soft/raster_parts.h"

namespace plat::gpu {

namespace {

using Clock = std::chrono::steady_clock;

// How long an idle worker spins before it sleeps: a little after each draw, so that the next
// draw of a burst finds it awake, and longer while a scene is open, whose draws come every few
// microseconds. Waking a sleeping worker costs tens of microseconds; spinning costs a core.
constexpr auto kSpinAfterDraw = std::chrono::microseconds(100);
constexpr auto kSpinInScene = std::chrono::milliseconds(2);
// How long the drawing thread waits for the workers' last bands without giving up its core.
constexpr auto kHoldCore = std::chrono::microseconds(200);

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

}  // namespace

// A draw publishes its job and band count under a new generation in one atomic word; workers
// and the drawing thread claim bands by compare-and-swap on it, so a worker that wakes late can
// never take a band of the next draw with the job of the last. Sleeping goes through the mutex.
struct BandPool::Impl {
  std::atomic<uint64_t> word{0};
  std::atomic<const std::function<void(int)>*> job{nullptr};
  std::atomic<int> finished{0};
  std::atomic<int> sleepers{0};
  std::atomic<uint32_t> scenes{0};  // counts scene openings: each one wakes the workers
  std::atomic<bool> in_scene{false};
  std::atomic<bool> stop{false};
  std::mutex m;
  std::condition_variable wake;
  std::vector<std::thread> workers;
  std::vector<std::unique_ptr<raster::Scratch>> scratch;  // one per worker

  // Runs bands of generation g until none is left.
  void take_bands(uint64_t g) {
    uint64_t w = word.load(std::memory_order_acquire);
    for (;;) {
      if (generation_of(w) != g || next_of(w) >= bands_of(w)) return;
      if (!word.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel)) continue;
      (*job.load(std::memory_order_acquire))(next_of(w));
      finished.fetch_add(1, std::memory_order_release);
      w = word.load(std::memory_order_acquire);
    }
  }

  void work_loop(raster::Scratch* own) {
    const ScratchScope scope(own);
    uint64_t seen = 0;
    uint32_t seen_scenes = scenes.load();
    auto idle_since = Clock::now();
    for (int spins = 0;; ++spins) {
      if (stop.load(std::memory_order_relaxed)) return;
      const uint64_t g = generation_of(word.load(std::memory_order_acquire));
      if (g != seen) {
        seen = g;
        take_bands(g);
        idle_since = Clock::now();
        spins = 0;
        continue;
      }
      // Pausing first, then yielding: on a busy machine a waiting worker gives its core to the
      // threads that have work, the drawing thread among them.
      if (spins < 64) {
        _mm_pause();
        continue;
      }
      std::this_thread::yield();
      if ((spins & 15) != 15) continue;
      const auto idle = Clock::now() - idle_since;
      if (idle < kSpinAfterDraw ||
          (in_scene.load(std::memory_order_relaxed) && idle < kSpinInScene))
        continue;
      // Announced before the generation is looked at again, so that a draw published meanwhile
      // either sees the sleeper or is seen by it.
      std::unique_lock<std::mutex> lk(m);
      sleepers.fetch_add(1);
      wake.wait(lk, [&] {
        return stop.load() || generation_of(word.load()) != seen || scenes.load() != seen_scenes;
      });
      sleepers.fetch_sub(1);
      seen_scenes = scenes.load();
      idle_since = Clock::now();
    }
  }

  void wake_sleepers() {
    if (sleepers.load() == 0) return;
    { std::lock_guard<std::mutex> g(m); }
    wake.notify_all();
  }
};

BandPool::BandPool(int threads) : impl_(std::make_unique<Impl>()), threads_(threads) {
  for (int i = 1; i < threads; ++i) {
    impl_->scratch.push_back(std::make_unique<raster::Scratch>());
    raster::Scratch* own = impl_->scratch.back().get();
    impl_->workers.emplace_back([this, own] { impl_->work_loop(own); });
  }
}

BandPool::~BandPool() {
  {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->stop = true;
  }
  impl_->wake.notify_all();
  for (std::thread& t : impl_->workers) t.join();
}

void BandPool::set_scene(bool open) {
  Impl& p = *impl_;
  p.in_scene.store(open, std::memory_order_relaxed);
  if (!open) return;
  // The first draw of a frame should not wait for the workers to wake.
  p.scenes.fetch_add(1);
  p.wake_sleepers();
}

void BandPool::run(int bands, const std::function<void(int)>& job) {
  Impl& p = *impl_;
  if (bands <= 1 || p.workers.empty()) {
    for (int b = 0; b < bands; ++b) job(b);
    return;
  }
  p.job.store(&job, std::memory_order_relaxed);
  p.finished.store(0, std::memory_order_relaxed);
  const uint64_t g = generation_of(p.word.load(std::memory_order_relaxed)) + 1;
  p.word.store(g << 32 | uint64_t(bands) << 16);
  p.wake_sleepers();
  p.take_bands(g);
  // The last bands are running on the workers; they take microseconds. Yielding the core
  // meanwhile gives it, on a busy machine, to another thread for the rest of its time slice: a
  // list of glyphs whose last band ended after ~250 us was seen back after ~700 us on average.
  // So the drawing thread keeps its core for a while, and yields only when a worker is held up.
  const auto since = Clock::now();
  for (int spins = 0; p.finished.load(std::memory_order_acquire) != bands; ++spins) {
    if ((spins & 255) != 255 || Clock::now() - since < kHoldCore)
      _mm_pause();
    else
      std::this_thread::yield();
  }
}

}  // namespace plat::gpu
