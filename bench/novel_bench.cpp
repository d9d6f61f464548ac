// The novel page over the typical scene on the software device at 1280x720: fifteen history
// lines and a four-line page of 40 glyphs each (two picture characters a line), thick edge and
// shadow on, drawn through the message text, against the typical scene's own frame. After the
// table the difference is printed against its 3 ms budget.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/typical_scene.h"
#include "platform/gpu/gpu.h"
#include "scenario/scenario_services.h"

namespace {

using bench_support::TypicalScene;

// 40 glyphs: 38 characters and two picture characters.
CKMStringU NovelLine(int n) {
  std::u16string s = u"Line " + std::u16string(1, char16_t(u'A' + n % 26)) +
                     u" &star; of the novel &moon; ";
  while (s.size() < 38 + 2 * 6) s += char16_t(u'a' + s.size() % 26);
  return CKMStringU(s.c_str());
}

// threads 0: the device's default.
void Frame(benchmark::State& state, TypicalScene& scene) {
  if (state.range(0) > 0)
    plat::gpu::set_max_threads(scene.app->d3d.Edit(scene.app->WaitForDrawThread()).GetDevice(), int(state.range(0)));
  for (auto _ : state) scene.DrawFrame();
  state.SetItemsProcessed(state.iterations());
}

void BM_TypicalScene(benchmark::State& state) {
  TypicalScene scene;
  if (!scene.ok) {
    state.SkipWithError("no device");
    return;
  }
  Frame(state, scene);
}
BENCHMARK(BM_TypicalScene)->ArgNames({"threads"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NovelPage(benchmark::State& state) {
  TypicalScene scene;
  if (!scene.ok) {
    state.SkipWithError("no device");
    return;
  }
  CQuillon& app = *scene.app;
  AttachScenarioServices(app);
  const std::string back = scene.WriteKG("NovelBack.kg", 1280, 720,
                                         std::vector<uint32_t>(1280 * 720, 0xFFFFFFFFu));
  app.images.At(app.WaitForDrawThread(), kNovelBackSlot)
      .LoadKG(&app.d3d.Edit(app.WaitForDrawThread()), back.c_str(), nullptr, false);
  app.system.textEdge = 1;
  app.system.textShadow = 1;
  app.game.novelMode = 1;
  app.textMode = 1;
  app.shownLines.Edit(app.WaitForDrawThread()).clear();
  for (int i = 0; i < 15; ++i) app.shownLines.Edit(app.WaitForDrawThread()).push_back(NovelLine(i));
  for (int i = 0; i < kMessageLines; ++i) app.SetMessageLine(i, NovelLine(15 + i).GetString());
  Frame(state, scene);
}
BENCHMARK(BM_NovelPage)->ArgNames({"threads"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* threads : {"1", "0"}) {
    const std::string tail = std::string("/threads:") + threads + "/real_time";
    const double scene = reporter.item_rate["BM_TypicalScene" + tail];
    const double novel = reporter.item_rate["BM_NovelPage" + tail];
    if (scene <= 0 || novel <= 0) continue;
    std::printf("\ndevice threads %s: novel page %.3f ms, typical scene %.3f ms: %+.3f ms "
                "(target at most +3 ms)\n", threads, 1000.0 / novel, 1000.0 / scene,
                1000.0 / novel - 1000.0 / scene);
  }
  benchmark::Shutdown();
  return 0;
}
