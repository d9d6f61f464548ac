// Speed of the save and load screen's two costly steps over a full "gamesave.sav" of 160 slots,
// each with its 1280x720 thumbnail: the thumbnail of a hovered row (decode and upload into its
// image slot) beside the raw file read, and a page build (the slot listing, the page's sprites
// and row buttons) beside the slot listing alone. main() prints each against its frame budget.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "bench/headless_window.h"
#include "platform/fs/fs.h"
#include "platform/gpu/gpu_testing.h"
#include "screens/save_load.h"
#include "screens/save_slots.h"

namespace {

using namespace plat::gpu;

struct Scene {
  plat::WindowHandle window = nullptr;
  std::unique_ptr<CQuillon> app;
  SaveLoadStage* saveLoad = nullptr;
  std::string folder;

  Scene() {
    std::string pattern = "/dev/shm/save_load_bench_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data())) std::abort();
    folder = buffer.data();
    window = bench_support::HeadlessWindow("SaveLoadBench", 1280, 720);
    set_adapter_profiles({default_adapter_profile()});
    app = std::make_unique<CQuillon>();
    CD3D9& d = app->d3d.Edit(app->WaitForDrawThread());
    d.SetWindow(window);
    d.SetMode(1280, 720, kFormatX8R8G8B8);
    d.EnumerateAdapters();
    d.CreateDevice(0, true);
    CDD9Texture& capture = app->images.At(app->WaitForDrawThread(), kCaptureSlot);
    capture.Create(&d, 1280, 720, false, true);
    CDD9Surface s;
    capture.GetSurface(&s);
    // A picture with detail, so the thumbnail decodes as a real screen would.
    for (int y = 0; y < 720; y += 8)
      for (int x = 0; x < 1280; x += 16) {
        const Rect r{x, y, x + 16, y + 8};
        d.GetDevice()->color_fill(s.GetSurface(), &r, 0xFF000000u | uint32_t(x * 131 + y * 7919));
      }
    s.Detach();
    app->env.saveFolder = plat::from_os_path(folder).c_str();
    app->env.installFolder = plat::from_os_path(folder).c_str();
    app->ResetSystemData();
    app->InitNewGame();
    for (int slot = 0; slot < kSaveSlotCount; ++slot)
      app->saves().SaveGame(slot, "a saved scene", nullptr);
    app->system.lastSavedSlot = 3;
    saveLoad = &AttachSaveLoadScreen(*app);
    SetSaveLoadButtons(*app, true, 0);
  }
  ~Scene() {
    for (CDD9Texture& t : app->images.All(app->WaitForDrawThread())) t.Release();
    app.reset();
    plat::destroy_window(window);
    std::system(("rm -rf '" + folder + "'").c_str());
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_HoverThumbnail(benchmark::State& state) {
  Scene& sc = TheScene();
  CDD9Texture& slot = sc.app->images.At(sc.app->WaitForDrawThread(), kSaveLoadThumbSlot);
  for (auto _ : state) {
    slot.Release();
    benchmark::DoNotOptimize(sc.app->saves().LoadThumbnail(5, &slot));
  }
}
BENCHMARK(BM_HoverThumbnail)->Unit(benchmark::kMillisecond);

// The floor of the thumbnail: reading its file's bytes.
void BM_ThumbnailFileRead(benchmark::State& state) {
  Scene& sc = TheScene();
  const std::string path = sc.folder + "/thumb005.thm";
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_ThumbnailFileRead)->Unit(benchmark::kMillisecond);

void BM_PageBuild(benchmark::State& state) {
  Scene& sc = TheScene();
  CQuillon& app = *sc.app;
  app.game.stage = kStageSaveLoad;
  sc.saveLoad->State().page = 0;
  for (auto _ : state) {
    app.game.subState[kStageSaveLoad] = kSaveLoadBuild;
    sc.saveLoad->RunFrame();
  }
  sc.saveLoad->FreeSprites();
}
BENCHMARK(BM_PageBuild)->Unit(benchmark::kMillisecond);

// The peer of the page build: the slot listing it starts with.
void BM_SlotListing(benchmark::State& state) {
  Scene& sc = TheScene();
  for (auto _ : state) benchmark::DoNotOptimize(sc.app->saves().ReadSaveSlots());
}
BENCHMARK(BM_SlotListing)->Unit(benchmark::kMillisecond);

class BudgetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ms;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BudgetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto show = [&](const char* name, const char* floor, double budget) {
    if (!reporter.ms.count(name)) return;
    const double t = reporter.ms[name];
    std::printf("%s: %.2f ms (budget %.0f ms, %s)", name, t, budget, t < budget ? "within" : "OVER");
    if (reporter.ms.count(floor) && reporter.ms[floor] > 0)
      std::printf(", %.1fx %s", t / reporter.ms[floor], floor);
    std::printf("\n");
  };
  show("BM_HoverThumbnail", "BM_ThumbnailFileRead", 8);
  show("BM_PageBuild", "BM_SlotListing", 16);
  benchmark::Shutdown();
  return 0;
}
