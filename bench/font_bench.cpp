// Cost of text through the font source: a line of cached glyphs drawn, and first-time glyphs.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/font/font.h"

namespace {

const char16_t kLine[] = u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。";

void BM_DrawCachedLine(benchmark::State& state) {
  auto font = plat::Font::open({"MS Gothic", 28, 400, false, plat::kShiftJisCharset});
  std::vector<uint32_t> px(1280 * 40, 0);
  plat::Canvas canvas{px.data(), 1280, 40, 1280};
  plat::draw_line(*font, kLine, 0, 0, 0xFFFFFFFF, canvas);  // fills the glyph cache
  for (auto _ : state) {
    benchmark::DoNotOptimize(plat::draw_line(*font, kLine, 0, 0, 0xFFFFFFFF, canvas));
  }
}
BENCHMARK(BM_DrawCachedLine);

void BM_MeasureCachedLine(benchmark::State& state) {
  auto font = plat::Font::open({"MS Gothic", 28, 400, false, plat::kShiftJisCharset});
  plat::measure_line(*font, kLine);
  for (auto _ : state) benchmark::DoNotOptimize(plat::measure_line(*font, kLine));
}
BENCHMARK(BM_MeasureCachedLine);

// A fresh font each round: every glyph of the line is loaded, hinted and rasterised.
void BM_RenderNewGlyphs(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto font = plat::Font::open({"MS Gothic", 28, 400, false, plat::kShiftJisCharset});
    state.ResumeTiming();
    for (const char16_t* p = kLine; *p; ++p) benchmark::DoNotOptimize(font->glyph(*p));
  }
}
BENCHMARK(BM_RenderNewGlyphs);

}  // namespace

BENCHMARK_MAIN();
