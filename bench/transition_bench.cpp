// Each background transition midway over the typical scene (snapshot and composition on the
// software device at 1280x720, at the device's default threads and at one), beside the typical
// scene alone; each transition's extra over the scene is printed after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/typical_scene.h"
#include "scenario/transitions.h"

namespace {

using bench_support::TypicalScene;

struct Transition {
  const char* name;
  int32_t kind;  // of the background change; 0 the scene alone
  uint32_t midway;
};
const Transition kTransitions[] = {
    {"scene", 0, 0},    {"cross-fade", 1, 9}, {"mask", 20, 30}, {"blinds (rows)", 2, 90},
    {"blinds (columns)", 3, 90}, {"soft wipe", 10, 9}, {"push slide", 6, 60},
};

void BM_TransitionMidway(benchmark::State& state) {
  TypicalScene scene;
  if (!scene.ok) {
    state.SkipWithError("no device");
    return;
  }
  CQuillon& app = *scene.app;
  const Transition& t = kTransitions[state.range(0)];
  if (state.range(1) > 0) plat::gpu::set_max_threads(app.d3d.Edit(app.WaitForDrawThread()).GetDevice(), int(state.range(1)));
  // The capture targets as the graphics start-up makes them.
  for (int slot : {kEffectCaptureSlot, kEffectSecondCaptureSlot})
    app.images.At(app.WaitForDrawThread(), slot)
        .Create(&app.d3d.Edit(app.WaitForDrawThread()), 1280, 720, false, true);
  scene.DrawFrame();
  if (t.kind != 0) {
    StartBackgroundTransition(app, t.kind, -1);
    if (t.kind >= 20) {
      // The first demo mask, a ramp from left to right, as the chip archive would give it.
      std::vector<uint32_t> ramp(size_t(1280) * 720);
      for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
          ramp[size_t(y) * 1280 + size_t(x)] = uint32_t(x * 255 / 1279) << 24 | 0xFFFFFFu;
      app.images.At(app.WaitForDrawThread(), kEffectMaskSlot)
          .LoadKG(&app.d3d.Edit(app.WaitForDrawThread()),
                  scene.WriteKG("Mask00.KG", 1280, 720, ramp).c_str(), nullptr, false);
    }
  }
  const uint32_t at = app.effect.startFrame + t.midway;
  app.tick = at;
  app.UpdateEffect();
  if (t.kind != 0 && !app.IsEffectActive()) {
    state.SkipWithError("the transition did not run");
    return;
  }
  for (auto _ : state) {
    app.tick = at - 1;  // the frame steps the counter to the midway frame
    scene.DrawFrame();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransitionMidway)
    ->ArgNames({"transition", "threads"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(std::size(kTransitions)) - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // With repetitions the median stands for the run: the machine may be shared.
  auto frameMs = [&](size_t i, const char* threads) {
    const std::string name = "BM_TransitionMidway/transition:" + std::to_string(i) +
                             "/threads:" + threads + "/real_time";
    double rate = reporter.item_rate[name + "_median"];
    if (rate <= 0) rate = reporter.item_rate[name];
    return rate > 0 ? 1000.0 / rate : 0.0;
  };
  // threads 0: the device's default.
  for (const char* threads : {"0", "1"}) {
    const double scene = frameMs(0, threads);
    if (scene <= 0) continue;
    std::printf("\ndevice threads %s: typical scene alone %.3f ms\n", threads, scene);
    for (size_t i = 1; i < std::size(kTransitions); ++i) {
      const double total = frameMs(i, threads);
      if (total <= 0) continue;
      std::printf("  %-17s midway: %.3f ms, %+.3f ms over the scene%s\n", kTransitions[i].name,
                  total, total - scene, threads[0] == '0' ? " (target at most +1.5 ms)" : "");
    }
  }
  benchmark::Shutdown();
  return 0;
}
