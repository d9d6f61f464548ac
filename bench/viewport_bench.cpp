// The typical scene's frame (snapshot and composition on the software device at 1280x720) with
// a custom viewport, a quarter of the background stretched over the screen, beside the same
// frame showing the whole background, at one device thread and at the device's default; the
// differences are printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "bench/typical_scene.h"

namespace {

using bench_support::TypicalScene;

void BM_TypicalSceneFrame(benchmark::State& state) {
  TypicalScene scene;
  if (!scene.ok) {
    state.SkipWithError("no device");
    return;
  }
  CQuillon& app = *scene.app;
  if (state.range(1) > 0) plat::gpu::set_max_threads(app.d3d.Edit(app.WaitForDrawThread()).GetDevice(), int(state.range(1)));
  // The work surface the viewport's copy method 1 goes through, as the start-up makes it.
  app.surfaces.At(app.WaitForDrawThread(), 6)
      .CreateOffscreen(&app.d3d.Edit(app.WaitForDrawThread()), 1280, 720,
                       plat::gpu::kFormatX8R8G8B8, true);
  if (state.range(0))
    app.viewports().Set(320, 180, 960, 540);
  else
    app.viewports().Reset();
  for (auto _ : state) scene.DrawFrame();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypicalSceneFrame)
    ->ArgNames({"viewport", "threads"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // threads 0: the device's default.
  for (const char* threads : {"1", "0"}) {
    const std::string tail = std::string("/threads:") + threads + "/real_time";
    const double whole = reporter.item_rate["BM_TypicalSceneFrame/viewport:0" + tail];
    const double quarter = reporter.item_rate["BM_TypicalSceneFrame/viewport:1" + tail];
    if (whole <= 0 || quarter <= 0) continue;
    const double a = 1000.0 / whole, b = 1000.0 / quarter;
    std::printf("\ndevice threads %s: whole background %.3f ms, a quarter stretched %.3f ms:"
                " the viewport costs %+.3f ms (target at most +2 ms)\n",
                threads, a, b, b - a);
  }
  benchmark::Shutdown();
  return 0;
}
