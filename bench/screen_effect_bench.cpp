// Each screen effect's heaviest frame over the typical scene (snapshot and composition on the
// software device at 1280x720, the device's default threads), beside the typical scene alone;
// each effect's extra over the scene is printed after the table with its target. The effects
// draw the demo's own pictures from its built install folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>

#include "bench/ratio_reporter.h"
#include "bench/typical_scene.h"
#include "scenario/screen_effects.h"

namespace {

using bench_support::TypicalScene;

struct Effect {
  const char* name;
  std::function<void(CQuillon&)> start;  // null: the scene alone
  uint32_t frame;                        // the frame drawn, counted from the effect's start
  double targetMs;
};
const Effect kEffects[] = {
    {"scene", nullptr, 0, 0},
    {"shake", [](CQuillon& a) { EffectsOf(a).StartShake(0); }, 1, 1.5},
    {"white flash", [](CQuillon& a) { EffectsOf(a).StartWhiteFlash(); }, 10, 1.5},
    {"negative", [](CQuillon& a) { EffectsOf(a).StartNegative(); }, 1, 1.5},
    {"bullet", [](CQuillon& a) { EffectsOf(a).StartBullet(1); }, 8, 1.5},
    {"screen flash", [](CQuillon& a) { EffectsOf(a).StartScreenFlash(); }, 1, 2},
    {"light burst", [](CQuillon& a) { EffectsOf(a).StartLightBurst(); }, 119, 2},
    {"zoom flash", [](CQuillon& a) { EffectsOf(a).StartZoomFlash(); }, 15, 2},
    {"zoom flash to white", [](CQuillon& a) { EffectsOf(a).StartZoomFlashToWhite(); }, 15, 2},
    {"wave", [](CQuillon& a) { EffectsOf(a).StartWave(0); }, 5, 2},
    {"special effect", [](CQuillon& a) { EffectsOf(a).StartSpecialEffect(0, 1); }, 30, 2},
    {"spotlight", [](CQuillon& a) { EffectsOf(a).StartSpotlight(0, 0, 640, 360); }, 0, 2},
    {"radial burst", [](CQuillon& a) { EffectsOf(a).StartRadialBurst(); }, 90, 4},
    {"zoom echo", [](CQuillon& a) { EffectsOf(a).StartZoomEcho(); }, 15, 4},
    // The scene once more at the end: the faster of its two runs is the baseline, so that a
    // first run that warms the device's threads does not flatter the effects.
    {"scene", nullptr, 0, 0},
};

void BM_ScreenEffect(benchmark::State& state) {
  TypicalScene scene;
  if (!scene.ok) {
    state.SkipWithError("no device");
    return;
  }
  CQuillon& app = *scene.app;
  app.env.installFolder = QUILLON_BINARY_DIR "/demo/install";
  // The capture targets as the graphics start-up makes them.
  for (int slot : {kEffectCaptureSlot, kEffectSecondCaptureSlot})
    app.images.At(app.WaitForDrawThread(), slot)
        .Create(&app.d3d.Edit(app.WaitForDrawThread()), 1280, 720, false, true);
  EffectsOf(app).Bullets().assign(30, BulletDef());
  EffectsOf(app).Bullets()[1] = BulletDef{632, 352, 16, 576, 296, 128};
  scene.DrawFrame();
  const Effect& e = kEffects[state.range(0)];
  if (e.start) {
    e.start(app);
    if (!app.IsEffectActive()) {
      state.SkipWithError("the effect did not start (is the demo built?)");
      return;
    }
  }
  const uint32_t at = app.effect.startFrame + e.frame;
  if (e.start && e.frame > 0) {
    app.tick = at;
    app.UpdateEffect();
  }
  for (auto _ : state) {
    app.tick = at - 1;  // the frame steps the counter to the chosen frame
    scene.DrawFrame();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScreenEffect)
    ->ArgName("effect")
    ->DenseRange(0, int(std::size(kEffects)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // With repetitions the median stands for the run: the machine may be shared.
  auto frameMs = [&](size_t i) {
    const std::string name = "BM_ScreenEffect/effect:" + std::to_string(i) + "/real_time";
    double rate = reporter.item_rate[name + "_median"];
    if (rate <= 0) rate = reporter.item_rate[name];
    return rate > 0 ? 1000.0 / rate : 0.0;
  };
  const size_t last = std::size(kEffects) - 1;
  double scene = frameMs(0);
  if (frameMs(last) > 0 && (scene <= 0 || frameMs(last) < scene)) scene = frameMs(last);
  if (scene > 0) {
    std::printf("\ntypical scene alone: %.3f ms\n", scene);
    for (size_t i = 1; i < last; ++i) {
      const double total = frameMs(i);
      if (total <= 0) continue;
      std::printf("%-20s frame %3u: %.3f ms, %+.3f ms over the scene (target at most +%.1f ms)\n",
                  kEffects[i].name, kEffects[i].frame, total, total - scene,
                  kEffects[i].targetMs);
    }
  }
  benchmark::Shutdown();
  return 0;
}
