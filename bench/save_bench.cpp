// Speed of the save files on tmpfs (arg 0) and on disk (arg 1): a save into a file of 160
// entries with its 1280x720 thumbnail, the slot listing over that file, and the system data
// write with its rotation; beside them the floors, one atomic write of a file of the same size,
// and after the table the save's time over the floor of a file of its size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "bench/headless_window.h"
#include "platform/fs/fs.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/text/text.h"

namespace {

using namespace plat::gpu;

struct Folder {
  std::string path;
  explicit Folder(const std::string& base) {
    std::string pattern = base + "/save_bench_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data())) std::abort();
    path = buffer.data();
  }
  ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

struct Scene {
  plat::WindowHandle window = nullptr;
  std::unique_ptr<CQuillon> app;
  Folder shm{"/dev/shm"};
  Folder disk{QUILLON_BINARY_DIR};

  Scene() {
    window = bench_support::HeadlessWindow("SaveBench", 1280, 720);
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
    // A picture with detail, so the encoder works as on a real screen.
    for (int y = 0; y < 720; y += 8)
      for (int x = 0; x < 1280; x += 16) {
        const Rect r{x, y, x + 16, y + 8};
        d.GetDevice()->color_fill(s.GetSurface(), &r, 0xFF000000u | uint32_t(x * 131 + y * 7919));
      }
    s.Detach();
    app->env.installFolder = plat::from_os_path(shm.path).c_str();
    app->env.title = "DUVARURIDAZO";
    app->env.mode = "Normal";
    app->ResetSystemData();
    app->InitNewGame();
    for (const Folder* f : {&shm, &disk}) {
      Use(*f);
      // 160 entries, the thumbnails aside (only the slot saved in the loop keeps one).
      for (int slot = 0; slot < kSaveSlotCount; ++slot)
        app->saves().SaveGame(slot, nullptr, "gamesave.sav");
    }
  }
  void Use(const Folder& f) { app->env.saveFolder = plat::from_os_path(f.path).c_str(); }
  ~Scene() {
    for (CDD9Texture& t : app->images.All(app->WaitForDrawThread())) t.Release();
    app.reset();
    plat::destroy_window(window);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void Place(benchmark::State& state) {
  Scene& s = scene();
  s.Use(state.range(0) ? s.disk : s.shm);
  state.SetLabel(state.range(0) ? "disk" : "tmpfs");
}

void BM_SaveGameWithThumbnail(benchmark::State& state) {
  Place(state);
  CQuillon& app = *scene().app;
  for (auto _ : state) benchmark::DoNotOptimize(app.saves().SaveGame(5, nullptr, nullptr));
}

void BM_ReadSaveSlots(benchmark::State& state) {
  Place(state);
  CQuillon& app = *scene().app;
  for (auto _ : state) benchmark::DoNotOptimize(app.saves().ReadSaveSlots());
}

void BM_WriteSystemData(benchmark::State& state) {
  Place(state);
  CQuillon& app = *scene().app;
  for (auto _ : state) benchmark::DoNotOptimize(app.saves().WriteSystemData());
}

// The floor of a save or of a system data write: the file replaced once, with no encoding.
void BM_AtomicWriteFloor(benchmark::State& state) {
  Place(state);
  const std::vector<uint8_t> bytes(size_t(state.range(1)), 0x5A);
  const std::string path = scene().app->env.saveFolder.GetString() + std::string("\\floor.bin");
  for (auto _ : state)
    benchmark::DoNotOptimize(plat::write_file_atomic(path, bytes.data(), bytes.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(1));
}

constexpr int64_t kSaveFileBytes = 332 + 160 * 4428;
BENCHMARK(BM_SaveGameWithThumbnail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSaveSlots)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSystemData)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtomicWriteFloor)
    ->Args({0, kSaveFileBytes})
    ->Args({1, kSaveFileBytes})
    ->Args({0, 20004})
    ->Args({1, 20004})
    ->Unit(benchmark::kMillisecond);

// Remembers each run's time, for the ratios after the table.
class TimeReporter : public benchmark::ConsoleReporter {
 public:
  TimeReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ms;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("targets on tmpfs: ReadSaveSlots < 8 ms, SaveGame < 40 ms, WriteSystemData < 10 ms\n");
  for (const auto& [arg, where] : {std::pair{0, "tmpfs"}, std::pair{1, "disk"}}) {
    const auto save = reporter.ms.find("BM_SaveGameWithThumbnail/" + std::to_string(arg));
    const auto floor = reporter.ms.find("BM_AtomicWriteFloor/" + std::to_string(arg) + "/" +
                                        std::to_string(kSaveFileBytes));
    if (save != reporter.ms.end() && floor != reporter.ms.end() && floor->second > 0)
      std::printf("a save with its thumbnail on %s: %.1fx the atomic write of a file of its size "
                  "(target at most 10x)\n",
                  where, save->second / floor->second);
  }
  benchmark::Shutdown();
  return 0;
}
