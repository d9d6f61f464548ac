// The screen-mode change over the typical scene (every device object released and made again
// from its source), beside making the bare device again on the same adapter; and the build of
// the six game fonts. After the table the figures are printed against their targets.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/ratio_reporter.h"
#include "bench/typical_scene.h"

namespace {

using bench_support::TypicalScene;

struct Mode {
  const char* name;
  bool windowed, scaled;
};
constexpr Mode kModes[] = {
    {"framed", true, false}, {"scaled", true, true}, {"exclusive", false, false}};

// The scene with its standing characters in the image cache and the modes it may change to.
bool Prepare(TypicalScene& scene, benchmark::State& state) {
  if (!scene.ok) {
    state.SkipWithError("no device");
    return false;
  }
  CQuillon& app = *scene.app;
  app.env.windowModeAvailable = 1;
  app.env.fullscreenModeAvailable = 1;
  app.deviceAdapter = app.d3d->GetAdapter();
  app.SnapshotFrame(app.WaitForDrawThread());  // loads the characters through the cache
  return true;
}

void ChangeTo(benchmark::State& state, CQuillon& app, const Mode& m) {
  if (!app.ChangeScreenMode(m.windowed, m.scaled, 0, true)) state.SkipWithError("change refused");
}

// From the framed window to mode range(0); the way back is not timed.
void BM_ChangeScreenMode(benchmark::State& state) {
  TypicalScene scene;
  if (!Prepare(scene, state)) return;
  CQuillon& app = *scene.app;
  const Mode& to = kModes[state.range(0)];
  state.SetLabel(std::string("framed to ") + to.name);
  for (auto _ : state) {
    ChangeTo(state, app, to);
    state.PauseTiming();
    ChangeTo(state, app, kModes[0]);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChangeScreenMode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the device alone released and made again in the framed window.
void BM_DeviceAlone(benchmark::State& state) {
  TypicalScene scene;
  if (!Prepare(scene, state)) return;
  CD3D9& d3d = scene.app->d3d.Edit(scene.app->WaitForDrawThread());
  const int32_t adapter = d3d.GetAdapter();
  // The objects on the device go first, as the mode change would release them.
  scene.app->ChangeScreenMode(true, false, 0, true);
  for (auto _ : state) {
    d3d.ReleaseDevice();
    if (!d3d.CreateDevice(adapter, true)) state.SkipWithError("no device");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildFonts(benchmark::State& state) {
  TypicalScene scene;
  if (!Prepare(scene, state)) return;
  CQuillon& app = *scene.app;
  std::strcpy(app.system.messageFontFace, "DejaVu Sans");
  for (auto _ : state) {
    app.fontMaker().fontRebuildRequested = true;
    if (!app.fontMaker().Build(app.WaitForDrawThread()))
      state.SkipWithError("a font could not be made");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildFonts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ms = [&](const std::string& name) {
    const auto it = reporter.item_rate.find(name + "/real_time");
    return it != reporter.item_rate.end() && it->second > 0 ? 1000.0 / it->second : 0.0;
  };
  const double floor = ms("BM_DeviceAlone");
  std::printf("\nscreen-mode change of the typical scene (target under 250 ms):\n");
  for (int i = 0; i < 3; ++i) {
    const double t = ms("BM_ChangeScreenMode/" + std::to_string(i));
    std::printf("  framed to %-10s %8.2f ms  (%5.1f %% of the target, %5.1f x the bare device)\n",
                kModes[i].name, t, 100.0 * t / 250.0, floor > 0 ? t / floor : 0.0);
  }
  std::printf("  the bare device     %8.2f ms\n", floor);
  const double fonts = ms("BM_BuildFonts");
  std::printf("six game fonts built (target under 30 ms): %.2f ms (%.1f %% of the target)\n",
              fonts, 100.0 * fonts / 30.0);
  benchmark::Shutdown();
  return 0;
}
