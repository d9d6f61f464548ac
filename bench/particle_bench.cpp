// The particles' heaviest frame on the software device at 1280x720 (snapshot and composition,
// the device's default threads), drawing the demo's own pictures from its built install folder:
// the typical scene alone; with all sixty stars glinting in the middle band and all ten petals
// falling over it; and the worst combined frame, a custom viewport under the scene with the
// sixty stars and a radial burst at mid-turn. After the table the particles' extra over the
// scene and the combined frame's total are printed with their targets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "bench/typical_scene.h"
#include "foundation/util.h"
#include "scenario/particles.h"
#include "scenario/screen_effects.h"

namespace {

using bench_support::TypicalScene;

// The burst turns a full circle in 180 frames; at 90 its two copies are half-way round.
constexpr uint32_t kBurstMidTurn = 90;

// The scene with the demo's pictures and the capture targets as the graphics start-up makes
// them; false without a device.
bool Prepare(TypicalScene& scene, benchmark::State& state) {
  if (!scene.ok) {
    state.SkipWithError("no device");
    return false;
  }
  CQuillon& app = *scene.app;
  app.env.installFolder = QUILLON_BINARY_DIR "/demo/install";
  for (int slot : {kEffectCaptureSlot, kEffectSecondCaptureSlot})
    app.images.At(app.WaitForDrawThread(), slot)
        .Create(&app.d3d.Edit(app.WaitForDrawThread()), 1280, 720, false, true);
  AttachParticles(app);
  SeedRandom(12345);
  return true;
}

// Every star made to appear at once, then stepped until all have faded fully in.
bool ShowAllStars(CQuillon& app) {
  SceneParticles& particles = ParticlesOf(app);
  particles.StartStars(1);
  for (StarParticle& s : particles.Records().stars) s.nextFrame = app.tick;
  particles.UpdateStars();
  int shown = 0;
  for (const StarParticle& s : particles.Records().stars) shown += s.spriteId != -1;
  return shown == kStarCount && !app.images[kEffectPictureSlot].tiles.empty();
}

// Petals started and stepped by the frame until all ten fall.
bool DropAllPetals(CQuillon& app) {
  SceneParticles& particles = ParticlesOf(app);
  if (!particles.StartPetals(0)) return false;
  for (int frame = 0; frame < 200; ++frame) {
    ++app.tick;
    particles.UpdatePetals();
    int falling = 0;
    for (const PetalParticle& p : particles.Records().petals) falling += p.active && p.spriteId != -1;
    if (falling == kPetalCount) return true;
  }
  return false;
}

// One frame at a fixed counter, so that every motion stays at the chosen moment.
void FramesAt(benchmark::State& state, TypicalScene& scene, uint32_t at) {
  for (auto _ : state) {
    scene.app->tick = at - 1;  // the frame steps the counter to the chosen frame
    scene.DrawFrame();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_TypicalScene(benchmark::State& state) {
  TypicalScene scene;
  if (!Prepare(scene, state)) return;
  FramesAt(state, scene, scene.app->tick + 1);
}
BENCHMARK(BM_TypicalScene)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stars fully in (from 40 frames after they appeared) under the petals, which load their
// sheet into the shared slot last.
void BM_StarsAndPetals(benchmark::State& state) {
  TypicalScene scene;
  if (!Prepare(scene, state)) return;
  CQuillon& app = *scene.app;
  const uint32_t appeared = app.tick;
  if (!ShowAllStars(app) || !DropAllPetals(app)) {
    state.SkipWithError("not every star and petal showed (is the demo built?)");
    return;
  }
  FramesAt(state, scene, std::max(app.tick + 1, appeared + 40));
}
BENCHMARK(BM_StarsAndPetals)->Unit(benchmark::kMillisecond)->UseRealTime();

// A quarter of the background stretched over the screen, the scene, and the sixty stars under
// a radial burst half-way round. A starter stops only a running effect, so the stars started
// first go on, drawing from the burst's picture that now holds their shared slot.
void BM_CombinedFrame(benchmark::State& state) {
  TypicalScene scene;
  if (!Prepare(scene, state)) return;
  CQuillon& app = *scene.app;
  // The work surface the viewport's copy goes through, as the start-up makes it.
  app.surfaces.At(app.WaitForDrawThread(), 6)
      .CreateOffscreen(&app.d3d.Edit(app.WaitForDrawThread()), 1280, 720,
                       plat::gpu::kFormatX8R8G8B8, true);
  app.viewports().Set(320, 180, 960, 540);
  scene.DrawFrame();
  const bool stars = ShowAllStars(app);
  EffectsOf(app).StartRadialBurst();
  if (!stars || !app.IsEffectActive() || !ParticlesOf(app).StarsRunning() ||
      app.images[kEffectPictureSlot].GetDisplayWidth() == 38) {
    state.SkipWithError("the stars or the burst did not start (is the demo built?)");
    return;
  }
  FramesAt(state, scene, app.effect.startFrame + kBurstMidTurn);
}
BENCHMARK(BM_CombinedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // With repetitions the median stands for the benchmark: the machine may be shared.
  auto frameMs = [&](const std::string& name) {
    for (const char* tail : {"/real_time_median", "/real_time"}) {
      auto it = reporter.item_rate.find(name + tail);
      if (it != reporter.item_rate.end() && it->second > 0) return 1000.0 / it->second;
    }
    return 0.0;
  };
  const double scene = frameMs("BM_TypicalScene"), particles = frameMs("BM_StarsAndPetals"),
               combined = frameMs("BM_CombinedFrame");
  if (scene > 0) std::printf("\ntypical scene alone: %.3f ms\n", scene);
  if (scene > 0 && particles > 0)
    std::printf("60 stars and 10 petals: %.3f ms, %+.3f ms over the scene (target at most +1.5 ms)\n",
                particles, particles - scene);
  if (combined > 0)
    std::printf("viewport, scene, radial burst and 60 stars: %.3f ms (target at most 10 ms in all)\n",
                combined);
  benchmark::Shutdown();
  return 0;
}
