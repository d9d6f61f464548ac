// The backlog screen's frame on the software device at 1280x720: the typical scene alone, and
// with the screen open over it (its full-screen background, the thumb, four rows of a name and
// four 40-character lines as outlined text sprites). After the table the screen's cost is
// printed against the typical scene's frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "bench/typical_scene.h"
#include "scenario/backlog_screen.h"

namespace {

using bench_support::TypicalScene;

constexpr int32_t kBacklogStage = 16;

void Frame(benchmark::State& state, TypicalScene& scene) {
  for (auto _ : state) scene.DrawFrame();
  state.SetItemsProcessed(state.iterations());
}

// Five pages, so that every row of the newest four has a jump button but the newest.
void OpenBacklog(CQuillon& app) {
  for (int page = 0; page < 5; ++page) {
    BacklogEntry e;
    e.speakerName = CKMStringU(u"Speaker");
    e.lines[0] = CKMStringU(u"The morning train left the station befor");
    e.lines[1] = CKMStringU(u"e the bell had finished ringing, and the");
    e.lines[2] = CKMStringU(u" platform stood $Lempty$M again under a ");
    e.lines[3] = CKMStringU(u"sky that promised rain by the afternoon.");
    e.character = 1;
    e.voice = page + 1;
    e.pageStart = 1;
    app.backlog.Append(e);
  }
  Stage& stage = AttachBacklogScreen(app);
  app.PushGameStage(kBacklogStage);
  stage.RunFrame();  // enter
  // The background picture the screen would have loaded from its archive.
  const plat::Rect whole{0, 0, 1280, 720};
  app.images.At(app.WaitForDrawThread(), kBacklogBackSlot)
      .CopyFromSurface(&app.surfaces.At(app.WaitForDrawThread(), 0), &whole);
  stage.RunFrame();  // the rows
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

void BM_BacklogScreen(benchmark::State& state) {
  TypicalScene scene;
  if (!scene.ok) {
    state.SkipWithError("no device");
    return;
  }
  OpenBacklog(*scene.app);
  if (scene.app->game.subState[kBacklogStage] != kBacklogRunning) {
    state.SkipWithError("the backlog screen did not open");
    return;
  }
  Frame(state, scene);
}
BENCHMARK(BM_BacklogScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto rate = [&](const std::string& prefix) {
    for (const auto& [name, value] : reporter.item_rate)
      if (name.rfind(prefix, 0) == 0) return value;
    return 0.0;
  };
  const double scene = rate("BM_TypicalScene"), backlog = rate("BM_BacklogScreen");
  if (scene > 0 && backlog > 0) {
    const double sceneMs = 1000.0 / scene, backlogMs = 1000.0 / backlog;
    std::printf("\nbacklog screen's four rows over the typical scene (target at most 1 ms more):\n");
    std::printf("  typical scene  %8.3f ms\n  backlog screen %8.3f ms  (%+.3f ms)\n", sceneMs,
                backlogMs, backlogMs - sceneMs);
  }
  benchmark::Shutdown();
  return 0;
}
