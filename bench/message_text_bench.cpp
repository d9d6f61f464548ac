// The message window's text over the typical scene on the software device: a page of 1k, 10k
// and 100k characters (four lines of a quarter each, most of them past the window's right
// edge) revealed up to its last character, against the same scene with an empty page. After
// the table the text's own cost of each page is printed as a ratio to the 1k page's; a drawing
// that is linear in the text gives 10 and 100.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "bench/typical_scene.h"

namespace {

using bench_support::TypicalScene;

constexpr int kSizes[] = {0, 1000, 10000, 100000};

void BM_MessagePage(benchmark::State& state) {
  TypicalScene scene;
  if (!scene.ok) {
    state.SkipWithError("no device");
    return;
  }
  const int chars = int(state.range(0));
  MessageWindowState& m = scene.app->messageWindow;
  for (int i = 0; i < kMessageLines; ++i) {
    std::u16string line;
    for (int k = 0; k < chars / kMessageLines; ++k) line += char16_t(u'a' + (k + i) % 26);
    m.lines[i] = CKMStringU(line.c_str());
  }
  m.rubyList.clear();
  m.pageComplete = 0;
  m.revealed = chars;
  for (auto _ : state) scene.DrawFrame();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessagePage)
    ->ArgNames({"chars"})
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Arg(kSizes[3])
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ms = [&](int chars) {
    const double rate =
        reporter.item_rate["BM_MessagePage/chars:" + std::to_string(chars) + "/real_time"];
    return rate > 0 ? 1000.0 / rate : 0.0;
  };
  const double empty = ms(0), base = ms(1000) - empty;
  if (empty > 0 && base > 0) {
    std::printf("\nframe with an empty page %.3f ms; the text's own cost:\n", empty);
    for (int chars : {1000, 10000, 100000}) {
      const double own = ms(chars) - empty;
      std::printf("  %6d characters: %9.3f ms, %7.1f x the 1k page (linear: %d)\n", chars, own,
                  own / base, chars / 1000);
    }
  }
  benchmark::Shutdown();
  return 0;
}
