// The band pool hands every band of a draw to exactly one thread, also when draws follow each
// other at once with other band and thread counts, after workers slept, and when the drawing
// thread slept waiting for a slow band; workers that come too late stop being woken.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/gpu/soft/soft.h"

namespace {

using plat::gpu::BandPool;

// Runs draws of the given band counts back to back and checks that each band ran once.
void run_draws(BandPool& pool, const std::vector<int>& band_counts, int threads = 0,
               std::chrono::microseconds slow_band = {}) {
  for (int bands : band_counts) {
    std::vector<std::atomic<int>> runs(size_t(bands) + 1);
    const std::function<void(int)> job = [&](int b) {
      runs[size_t(b)].fetch_add(1);
      if (b == bands - 1) std::this_thread::sleep_for(slow_band);
    };
    pool.run(bands, job, threads);
    for (int b = 0; b < bands; ++b) ASSERT_EQ(1, runs[size_t(b)].load()) << bands << " bands";
    EXPECT_EQ(0, runs[size_t(bands)].load());
  }
}

TEST(BandPool, EveryBandRunsOnceAcrossBackToBackDraws) {
  struct Case {
    int pool_threads, run_threads;  // run_threads 0: all
  } cases[] = {{2, 0}, {4, 2}, {8, 0}, {8, 3}, {8, 1}};
  for (const Case& c : cases) {
    BandPool pool(c.pool_threads);
    // Band counts that shrink and grow so that a worker late from one draw meets the next.
    std::vector<int> counts;
    for (int i = 0; i < 300; ++i) counts.push_back(1 + (i * 7) % 33);
    run_draws(pool, counts, c.run_threads);
  }
}

TEST(BandPool, WorkersThatFellAsleepTakeBandsAgain) {
  BandPool pool(4);
  run_draws(pool, {8, 3});
  // Long enough for every worker to give up spinning and sleep (real time, but the result does
  // not depend on it: only which path the hand-off takes).
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  run_draws(pool, {16, 5});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  run_draws(pool, {12}, 2);
}

TEST(BandPool, ADrawingThreadAsleepOnASlowBandWakesWhenItEnds) {
  BandPool pool(4);
  // The last band outlasts the drawing thread's wait on its core, so it sleeps until the worker
  // running that band ends it; draws that follow at once still see every band run once.
  for (int i = 0; i < 20; ++i) {
    run_draws(pool, {6}, 0, std::chrono::microseconds(500));
    run_draws(pool, {3, 9});
  }
}

TEST(BandPool, WorkersThatComeTooLateAreNotWokenUntilOneIsTriedAgain) {
  BandPool pool(4);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> worker_bands{0};
  // Bands on a worker take long, as when its core was taken: the drawing thread waits for
  // them far longer than it drew.
  const std::function<void(int)> late = [&](int) {
    if (std::this_thread::get_id() == caller) return;
    worker_bands.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  };
  int threads = pool.threads_for_run(4);
  EXPECT_EQ(4, threads) << "a new pool wakes every worker";
  for (int i = 0; i < 20 && threads > 1; ++i) {
    pool.run(8, late, threads);
    threads = pool.threads_for_run(4);
  }
  ASSERT_EQ(1, threads) << "late workers are still woken";
  EXPECT_FALSE(pool.helps());
  // Once a while has passed, one worker is tried again; when it takes bands in time (the
  // drawing thread's own bands are the long ones now), it is woken from then on.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_TRUE(pool.helps());
  threads = pool.threads_for_run(4);
  ASSERT_EQ(2, threads);
  const std::function<void(int)> in_time = [&](int) {
    if (std::this_thread::get_id() == caller)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    else
      worker_bands.fetch_add(1);
  };
  worker_bands = 0;
  pool.run(8, in_time, threads);
  EXPECT_GT(worker_bands.load(), 0);
  EXPECT_EQ(2, pool.threads_for_run(4));
  EXPECT_TRUE(pool.helps());
}

}  // namespace
