// The band pool: worker threads that share the rows of one draw with the drawing thread.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/gpu/soft/soft.h"

namespace plat::gpu {

// Bands are handed out under the mutex; the caller takes bands too and returns when all are done.
struct BandPool::Impl {
  std::mutex m;
  std::condition_variable wake, done;
  std::vector<std::thread> workers;
  const std::function<void(int)>* job = nullptr;
  int bands = 0;
  int next = 0;
  std::atomic<int> finished{0};
  std::atomic<uint64_t> generation{0};
  std::atomic<bool> stop{false};

  void work_loop() {
    uint64_t seen = 0;
    for (;;) {
      std::unique_lock<std::mutex> lk(m);
      wake.wait(lk, [&] { return stop.load() || generation.load() != seen; });
      if (stop.load()) return;
      seen = generation.load();
      drain(lk);
    }
  }
  // Takes bands until none is left; called with the lock held.
  void drain(std::unique_lock<std::mutex>& lk) {
    while (job && next < bands) {
      const int b = next++;
      const std::function<void(int)>* j = job;
      lk.unlock();
      (*j)(b);
      lk.lock();
      if (finished.fetch_add(1) + 1 == bands) done.notify_all();
    }
  }
};

BandPool::BandPool(int threads) : impl_(std::make_unique<Impl>()), threads_(threads) {
  for (int i = 1; i < threads; ++i) impl_->workers.emplace_back([this] { impl_->work_loop(); });
}

BandPool::~BandPool() {
  {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->stop = true;
  }
  impl_->wake.notify_all();
  for (std::thread& t : impl_->workers) t.join();
}

void BandPool::run(int bands, const std::function<void(int)>& job) {
  if (bands <= 1 || impl_->workers.empty()) {
    for (int b = 0; b < bands; ++b) job(b);
    return;
  }
  std::unique_lock<std::mutex> lk(impl_->m);
  impl_->job = &job;
  impl_->bands = bands;
  impl_->next = 0;
  impl_->finished = 0;
  impl_->generation.fetch_add(1, std::memory_order_release);
  impl_->wake.notify_all();
  impl_->drain(lk);
  impl_->done.wait(lk, [&] { return impl_->finished.load() == impl_->bands; });
  impl_->job = nullptr;
}

}  // namespace plat::gpu
