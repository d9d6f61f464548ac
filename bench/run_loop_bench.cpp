// The run loop on the real clock with an idle stage: frames per second and how late each frame
// starts after the timer's tick (median and 99th percentile). Runs QUILLON_BENCH_SECONDS seconds
// (default 10).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/quillon.h"
#include "platform/time/time.h"
#include "platform/window/window.h"

namespace {

constexpr uint64_t kTickUs = 16000;

class IdleLoopApp : public CQuillon {
 public:
  uint64_t timerStartUs = 0;
  bool InitInstance(void*, void*, char*, int) override {
    timerStartUs = plat::now_us();
    return StartFrameTimer();
  }
  int ExitInstance() override {
    StopFrameTimer();
    return 0;
  }
};

double BenchSeconds() {
  const char* v = std::getenv("QUILLON_BENCH_SECONDS");
  const double s = v ? std::atof(v) : 10.0;
  return s > 0 ? s : 10.0;
}

void BM_RunLoopIdleStage(benchmark::State& state) {
  plat::set_backend(plat::Backend::headless);
  const uint64_t runUs = uint64_t(BenchSeconds() * 1e6);
  for (auto _ : state) {
    IdleLoopApp app;
    app.ResetGameState();
    app.SetGameStage(10);  // a stage that runs nothing
    std::vector<uint64_t> starts;
    std::vector<double> lateMs;
    starts.reserve(size_t(runUs / kTickUs) + 16);
    lateMs.reserve(starts.capacity());
    app.services.pollInput = [&] {
      const uint64_t now = plat::now_us();
      starts.push_back(now);
      // The frame runs on the newest tick (older ones collapsed into it).
      lateMs.push_back(double(now - app.frameTimer.last_tick_us()) / 1000.0);
      if (now - app.timerStartUs >= runUs) plat::post_quit_message(0);
    };
    app.Run(nullptr, nullptr, nullptr, 0);
    std::sort(lateMs.begin(), lateMs.end());
    auto pct = [&](double p) {
      return lateMs.empty() ? 0.0 : lateMs[std::min(lateMs.size() - 1, size_t(p * lateMs.size()))];
    };
    const double seconds = double(starts.empty() ? 1 : starts.back() - app.timerStartUs) / 1e6;
    const double fps = double(starts.size()) / seconds;
    state.counters["frames_per_s"] = fps;
    state.counters["late_median_ms"] = pct(0.5);
    state.counters["late_p99_ms"] = pct(0.99);
    std::printf("run loop, idle stage, %.1f s: %.2f frames/s, lateness median %.3f ms, p99 %.3f ms\n",
                seconds, fps, pct(0.5), pct(0.99));
  }
}
BENCHMARK(BM_RunLoopIdleStage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
