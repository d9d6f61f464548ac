// The band pool hands every band of a draw to exactly one thread, also when draws follow each
// other at once with other band counts, inside and outside a scene, and after workers slept.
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
void run_draws(BandPool& pool, const std::vector<int>& band_counts) {
  for (int bands : band_counts) {
    std::vector<std::atomic<int>> runs(size_t(bands) + 1);
    const std::function<void(int)> job = [&](int b) { runs[size_t(b)].fetch_add(1); };
    pool.run(bands, job);
    for (int b = 0; b < bands; ++b) ASSERT_EQ(1, runs[size_t(b)].load()) << bands << " bands";
    EXPECT_EQ(0, runs[size_t(bands)].load());
  }
}

TEST(BandPool, EveryBandRunsOnceAcrossBackToBackDraws) {
  struct Case {
    int threads;
    bool scene;
  } cases[] = {{2, false}, {4, true}, {8, false}, {8, true}};
  for (const Case& c : cases) {
    BandPool pool(c.threads);
    pool.set_scene(c.scene);
    // Band counts that shrink and grow so that a worker late from one draw meets the next.
    std::vector<int> counts;
    for (int i = 0; i < 300; ++i) counts.push_back(1 + (i * 7) % 33);
    run_draws(pool, counts);
    pool.set_scene(false);
  }
}

TEST(BandPool, WorkersThatFellAsleepTakeBandsAgain) {
  BandPool pool(4);
  run_draws(pool, {8, 3});
  // Long enough for every worker to give up spinning and sleep (real time, but the result does
  // not depend on it: only which path the hand-off takes).
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  run_draws(pool, {16, 5});
  pool.set_scene(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  run_draws(pool, {12});
  pool.set_scene(false);
}

}  // namespace
