// The frame of the typical scene on the software device at 1280x720: the snapshot and the
// composition together, at one device thread and at the device's default, with and without six
// buttons (one fading), and the snapshot alone with 100 sprites in use. After the table the
// figures are printed against the frame's 16.7 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/ratio_reporter.h"
#include "bench/typical_scene.h"

namespace {

using bench_support::TypicalScene;

void Frame(benchmark::State& state, TypicalScene& scene) {
  for (auto _ : state) scene.DrawFrame();
  state.SetItemsProcessed(state.iterations());
}

// threads 0: the device's default.
void BM_Frame(benchmark::State& state) {
  TypicalScene scene;
  if (!scene.ok) {
    state.SkipWithError("no device");
    return;
  }
  if (state.range(1)) scene.AddButtons();
  if (state.range(0) > 0)
    plat::gpu::set_max_threads(scene.app->d3d.Edit(scene.app->WaitForDrawThread()).GetDevice(), int(state.range(0)));
  Frame(state, scene);
}
BENCHMARK(BM_Frame)
    ->ArgNames({"threads", "buttons"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SnapshotWith100Sprites(benchmark::State& state) {
  TypicalScene scene;
  if (!scene.ok) {
    state.SkipWithError("no device");
    return;
  }
  scene.AddSprites(100);
  CQuillon& app = *scene.app;
  for (auto _ : state) {
    ++app.tick;
    app.SnapshotFrame(app.WaitForDrawThread());
    benchmark::DoNotOptimize(app.drawCopy->upperItems.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnapshotWith100Sprites)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nframe of the typical scene (target at most 3 ms; the frame lasts 16.7 ms):\n");
  for (const auto& [name, rate] : reporter.item_rate)
    if (rate > 0)
      std::printf("  %-52s %8.3f ms  (%4.1f %% of a frame)\n", name.c_str(), 1000.0 / rate,
                  100.0 * (1000.0 / rate) / 16.667);
  benchmark::Shutdown();
  return 0;
}
