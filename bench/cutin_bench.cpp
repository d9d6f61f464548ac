// The cut-ins' frames on the software device at 1280x720 (snapshot and composition, the
// device's default threads) over the typical scene: the cut-in animation with both bands and
// both pictures in (the demo's own pictures), the KG cut-in half-way through the entries of
// modes 3 (strips), 4 (turn) and 5 (flash) with a 600x720 standing picture, and the date page
// fully shown, which replaces the scene. After the table each extra over the scene is printed
// with its target.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/script_flags.h"
#include "bench/ratio_reporter.h"
#include "bench/typical_scene.h"
#include "foundation/util.h"
#include "scenario/cutin_state.h"
#include "scenario/cutins.h"
#include "scenario/date_change.h"
#include "scenario/scenario_services.h"

namespace {

using bench_support::TypicalScene;

constexpr int32_t kCutInPicture = 7000;  // an image id of the bench's own table row

// The cut-in's standing picture from the scene's folder; everything else from the archives.
class BenchMedia : public ResourceMedia {
 public:
  bool LoadKG(CDD9Texture& texture, CD3D9* device, const char* member, const char* path) override {
    auto it = files.find(member);
    if (it != files.end()) return texture.LoadKG(device, it->second.c_str(), nullptr, false);
    return ResourceMedia::LoadKG(texture, device, member, path);
  }
  std::map<std::string, std::string> files;
};

// An opaque oval figure of noise on a clear ground.
std::vector<uint32_t> Figure(int w, int h) {
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  uint32_t seed = 99;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const double dx = (x - w / 2.0) / (w * 0.45), dy = (y - h / 2.0) / (h * 0.5);
      const bool inside = dx * dx + dy * dy < 1.0;
      px[size_t(y) * size_t(w) + size_t(x)] = (inside ? 0xFF000000u : 0u) | (seed >> 8);
    }
  return px;
}

struct Bench {
  TypicalScene scene;
  BenchMedia media;
  DateChangeStage* page = nullptr;
  bool Prepare(benchmark::State& state) {
    if (!scene.ok) {
      state.SkipWithError("no device");
      return false;
    }
    CQuillon& app = *scene.app;
    app.env.installFolder = QUILLON_BINARY_DIR "/demo/install";
    media.files["cutin_figure.kg"] = scene.WriteKG("cutin_figure.kg", 600, 720, Figure(600, 720));
    app.media = &media;
    app.tables().Tables().image[kCutInPicture].name = "cutin_figure.kg";
    app.tables().Tables().image[kCutInPicture].type = kResourceKG;
    AttachCutIns(app);
    page = &AttachDateChange(app);
    app.layerFlags[kLayerCutIn] = 1;
    SeedRandom(12345);
    return true;
  }
};

// Frames at one moment: the frame steps the counter to the chosen frame.
void FramesAt(benchmark::State& state, TypicalScene& scene, uint32_t at) {
  for (auto _ : state) {
    scene.app->tick = at - 1;
    scene.DrawFrame();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_TypicalScene(benchmark::State& state) {
  Bench b;
  if (!b.Prepare(state)) return;
  FramesAt(state, b.scene, b.scene.app->tick + 1);
}
BENCHMARK(BM_TypicalScene)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both bands and both pictures at rest and opaque, 90 frames in.
void BM_CutInAnimation(benchmark::State& state) {
  Bench b;
  if (!b.Prepare(state)) return;
  CQuillon& app = *b.scene.app;
  if (!CutInAnimationOf(app).Start(0, 1) || app.images[kCutInSlot].GetDisplayWidth() < 1018 ||
      app.images[kCutInFirstBandSlot].GetDisplayWidth() == 0 ||
      app.images[kCutInSecondBandSlot].GetDisplayWidth() == 0) {
    state.SkipWithError("the cut-in pictures did not load (is the demo built?)");
    return;
  }
  const uint32_t start = CutInAnimationOf(app).State().startFrame;
  for (uint32_t t = start; t <= start + 90; ++t) {
    app.tick = t;
    CutInAnimationOf(app).Step();
  }
  FramesAt(state, b.scene, start + 90);
}
BENCHMARK(BM_CutInAnimation)->Unit(benchmark::kMillisecond)->UseRealTime();

// Half-way through the entry of a mode.
void BM_KGCutInEntry(benchmark::State& state) {
  Bench b;
  if (!b.Prepare(state)) return;
  CQuillon& app = *b.scene.app;
  KGCutInOf(app).Set(kCutInPicture, int32_t(state.range(0)), 1);
  app.game.subState[kStageKGCutIn] = 0;
  KGCutInOf(app).RunFrame();
  if (KGCutInOf(app).State().width != 600 || !app.kgCutInActive) {
    state.SkipWithError("the cut-in picture did not load");
    return;
  }
  FramesAt(state, b.scene, KGCutInOf(app).State().startFrame + 15);
}
BENCHMARK(BM_KGCutInEntry)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page of 12/31 with an illustration of its own picture, every fade finished.
void BM_DateChangePage(benchmark::State& state) {
  Bench b;
  if (!b.Prepare(state)) return;
  CQuillon& app = *b.scene.app;
  app.game.flags[kFlagDateChangePicture] = 6;
  b.page->SetDate(1231);
  app.game.stage = kStageDateChange;
  app.game.subState[kStageDateChange] = 0;
  b.page->RunFrame();
  if (app.images[kScreenChipSlot].GetDisplayWidth() < 977 ||
      app.images[kCutInSlot].GetDisplayWidth() == 0 || app.surfaces[0].GetWidth() != 1280) {
    state.SkipWithError("the date pictures did not load (is the demo built?)");
    return;
  }
  FramesAt(state, b.scene, b.page->Page().startFrame + 140);
}
BENCHMARK(BM_DateChangePage)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  const double scene = frameMs("BM_TypicalScene");
  if (scene > 0) {
    std::printf("\ntypical scene alone: %.3f ms\n", scene);
    const std::pair<const char*, const char*> extras[] = {
        {"BM_CutInAnimation", "cut-in animation, both bands and pictures"},
        {"BM_KGCutInEntry/3", "KG cut-in entry, mode 3 (strips)"},
        {"BM_KGCutInEntry/4", "KG cut-in entry, mode 4 (turn)"},
        {"BM_KGCutInEntry/5", "KG cut-in entry, mode 5 (flash)"}};
    for (const auto& [name, label] : extras) {
      const double ms = frameMs(name);
      if (ms > 0)
        std::printf("%s: %.3f ms, %+.3f ms over the scene (target at most +1.5 ms)\n", label, ms,
                    ms - scene);
    }
    const double page = frameMs("BM_DateChangePage");
    if (page > 0)
      std::printf("date page: %.3f ms (target at most the scene's %.3f ms)\n", page, scene);
  }
  benchmark::Shutdown();
  return 0;
}
