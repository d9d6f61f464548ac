// The particles' heaviest frame on the software device at 1280x720: the typical scene alone,
// and with all sixty stars glinting in the middle band and all ten petals falling over it, each
// composed through the real snapshot and composition at the device's default threads. After
// the table the particles' cost is printed against the typical scene's frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/typical_scene.h"
#include "foundation/util.h"
#include "scenario/particles.h"

namespace {

using bench_support::TypicalScene;

void Frame(benchmark::State& state, TypicalScene& scene) {
  for (auto _ : state) scene.DrawFrame();
  state.SetItemsProcessed(state.iterations());
}

// Stars and petals started as the script starts them, stepped by the frame until every star
// shows and every petal falls. Both draw from slot 43, which holds the petal sheet they load
// last.
bool StartParticles(TypicalScene& scene) {
  CQuillon& app = *scene.app;
  AttachParticles(app);
  SeedRandom(12345);
  app.StartStars(1);
  app.StartPetals(0);
  // Translucent throughout, so that no texel of a cell can be skipped.
  const std::vector<uint32_t> sheet(200 * 143, 0xC0F0B0C0u);
  app.images[43].LoadKG(&app.d3d, scene.WriteKG("hanachip.kg", 200, 143, sheet).c_str(), nullptr,
                        false);
  for (StarParticle& s : app.stars) s.nextFrame = app.tick;
  for (int frame = 0; frame < 40; ++frame) {
    ++app.tick;
    app.UpdateStars();
    app.UpdatePetals();
    int falling = 0;
    for (const PetalParticle& p : app.petals) falling += p.active && p.spriteId != -1;
    if (falling == kPetalCount && frame >= 20) break;
  }
  int stars = 0, petals = 0;
  for (const StarParticle& s : app.stars) stars += s.spriteId != -1;
  for (const PetalParticle& p : app.petals) petals += p.active && p.spriteId != -1;
  return stars == kStarCount && petals == kPetalCount;
}

void BM_TypicalScene(benchmark::State& state) {
  TypicalScene scene;
  if (!scene.ok) {
    state.SkipWithError("no device");
    return;
  }
  Frame(state, scene);
}
BENCHMARK(BM_TypicalScene)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StarsAndPetals(benchmark::State& state) {
  TypicalScene scene;
  if (!scene.ok) {
    state.SkipWithError("no device");
    return;
  }
  if (!StartParticles(scene)) {
    state.SkipWithError("not every star and petal showed");
    return;
  }
  Frame(state, scene);
}
BENCHMARK(BM_StarsAndPetals)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // With repetitions the median stands for the benchmark; the loaded machine is noisy.
  auto rate = [&](const std::string& name) {
    for (const char* tail : {"/real_time_median", "/real_time"}) {
      auto it = reporter.item_rate.find(name + tail);
      if (it != reporter.item_rate.end()) return it->second;
    }
    return 0.0;
  };
  const double scene = rate("BM_TypicalScene"), particles = rate("BM_StarsAndPetals");
  if (scene > 0 && particles > 0) {
    const double sceneMs = 1000.0 / scene, particlesMs = 1000.0 / particles;
    std::printf("\n60 stars and 10 petals over the typical scene (target at most 1.5 ms more):\n");
    std::printf("  typical scene     %8.3f ms\n  stars and petals  %8.3f ms  (%+.3f ms)\n",
                sceneMs, particlesMs, particlesMs - sceneMs);
  }
  benchmark::Shutdown();
  return 0;
}
