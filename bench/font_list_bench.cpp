// The font choice's list over this machine's installed fonts, built at every entry of the
// configuration screen: the first build (every font file read) and later ones (file facts
// cached), against the floor of fontconfig listing the families alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/language.h"
#include "app/quillon.h"
#include "bench/ratio_reporter.h"
#include "platform/font/font.h"
#include "platform/font/font_testing.h"
#include "screens/config_screen_state.h"

namespace {

// The application object in a folder of its own: it writes its "Quillon.ini" where it runs.
struct App {
  App() {
    char tmpl[] = "/tmp/font-list-bench-XXXXXX";
    folder = mkdtemp(tmpl) ? tmpl : "";
    old = std::filesystem::current_path();
    if (!folder.empty()) std::filesystem::current_path(folder);
    app = std::make_unique<CQuillon>();
    language.fontface = "IPAGothic,WenQuanYi Micro Hei";
    app->currentLanguage = &language;
  }
  ~App() {
    app->currentLanguage = nullptr;
    app.reset();
    std::filesystem::current_path(old);
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
  std::string folder;
  std::filesystem::path old;
  LanguageRecord language;
  std::unique_ptr<CQuillon> app;
};

void BM_BuildFontListFirst(benchmark::State& state) {
  App a;
  for (auto _ : state) {
    state.PauseTiming();
    plat::forget_font_catalog_cache();
    state.ResumeTiming();
    a.app->BuildFontList("WenQuanYi Micro Hei");
    benchmark::DoNotOptimize(a.app->configFonts->current);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildFontListFirst)->Unit(benchmark::kMillisecond);

void BM_BuildFontListAgain(benchmark::State& state) {
  App a;
  a.app->BuildFontList("WenQuanYi Micro Hei");
  for (auto _ : state) {
    a.app->BuildFontList("WenQuanYi Micro Hei");
    benchmark::DoNotOptimize(a.app->configFonts->current);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildFontListAgain)->Unit(benchmark::kMillisecond);

// The floor: fontconfig's list of the installed families, nothing read from the files.
void BM_ListFamiliesFloor(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plat::list_font_families());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListFamiliesFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double first = reporter.item_rate["BM_BuildFontListFirst"],
               again = reporter.item_rate["BM_BuildFontListAgain"],
               floor = reporter.item_rate["BM_ListFamiliesFloor"];
  if (first > 0 && again > 0 && floor > 0) {
    std::printf(
        "BuildFontList: first %.2f ms, later %.3f ms (target 5 ms), later %.1f x the floor of "
        "listing the families\n",
        1e3 / first, 1e3 / again, floor / again);
  }
  benchmark::Shutdown();
  return 0;
}
