// KG picture decoding (1280x720, a standing character over transparency) against libpng
// decoding the same picture from memory; the ratio is printed last.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "foundation/kg.h"

namespace {

constexpr uint32_t kW = 1280, kH = 720;

// An ellipse-shaped figure with shaded colour and a soft edge, transparent around it.
std::vector<uint8_t> make_rgba() {
  // Starts as all zeros, so each pixel skipped below stays fully transparent with black colour.
  std::vector<uint8_t> px(size_t(kW) * kH * 4, 0);
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      // The centre is (640, 400) with half-axes of 300 and 340. The figure starts near row 60 and
      // is cut off by the bottom edge, as its lowest point would be row 740.
      double dx = (double(x) - 640.0) / 300.0, dy = (double(y) - 400.0) / 340.0;
      double d = dx * dx + dy * dy;
      if (d >= 1.0) continue;
      uint8_t* p = &px[(size_t(y) * kW + x) * 4];
      p[0] = uint8_t(120 + 100 * std::sin(x * 0.02));
      p[1] = uint8_t(90 + 80 * std::cos(y * 0.015));
      p[2] = uint8_t((x ^ y) & 0x3F) + 150;
      // Alpha falls from 255 at d = 0.96 to 0 at the outline; d = 0.98 gives about 127. This soft
      // edge produces many short runs, as neighbouring alphas differ.
      p[3] = d > 0.96 ? uint8_t((1.0 - d) / 0.04 * 255) : 255;
    }
  }
  return px;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Codes each row on its own as runs of equal alpha and records where the row starts, counted from
// the beginning of the run data. The file is the magic, 16-bit width and height, the data size,
// one offset per row, and then the runs.
std::vector<uint8_t> encode_kg(const std::vector<uint8_t>& px) {
  std::vector<uint8_t> data;
  std::vector<uint32_t> offsets;
  for (uint32_t y = 0; y < kH; ++y) {
    offsets.push_back(uint32_t(data.size()));
    const uint8_t* row = &px[size_t(y) * kW * 4];
    for (uint32_t x = 0; x < kW;) {
      uint8_t a = row[x * 4 + 3];
      uint32_t n = 1;
      while (n < 256 && x + n < kW && row[(x + n) * 4 + 3] == a) ++n;
      data.push_back(a);
      // A run has 1 to 256 pixels and its length is kept in one byte, so 256 is stored as 0. A
      // fully transparent row of 1280 pixels becomes five such runs, 10 bytes in all.
      data.push_back(uint8_t(n & 0xFF));
      // Transparent runs carry no colour. Others are followed by three colour bytes for every
      // pixel, even where the colours repeat.
      if (a) {
        for (uint32_t i = 0; i < n; ++i) {
          data.insert(data.end(), row + (x + i) * 4, row + (x + i) * 4 + 3);
        }
      }
      x += n;
    }
  }
  std::vector<uint8_t> file = {
      'G', 'C', 'G', 'K', uint8_t(kW), uint8_t(kW >> 8), uint8_t(kH), uint8_t(kH >> 8)};
  put32(file, uint32_t(data.size()));
  for (uint32_t o : offsets) put32(file, o);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

std::vector<uint8_t> encode_png(const std::vector<uint8_t>& px) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = kW;
  img.height = kH;
  img.format = PNG_FORMAT_RGBA;
  // The first call, without a buffer, finds the size and the second writes the file. A row stride
  // of 0 tells libpng that the rows are tightly packed.
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&img, nullptr, &size, 0, px.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&img, out.data(), &size, 0, px.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// The same picture in both forms: the PNG stays in memory, while the KG goes to a temporary file
// because the benchmarks load it by path. The pixels themselves are not kept.
struct Fixture {
  std::vector<uint8_t> png;
  std::string kgPath;
  Fixture() {
    std::vector<uint8_t> px = make_rgba();
    std::vector<uint8_t> kg = encode_kg(px);
    png = encode_png(px);
    kgPath = "/tmp/quillon-kg-bench-" + std::to_string(getpid()) + ".kg";
    std::FILE* f = std::fopen(kgPath.c_str(), "wb");
    std::fwrite(kg.data(), 1, kg.size(), f);
    std::fclose(f);
    std::printf("1280x720 picture: KG %zu bytes, PNG %zu bytes\n", kg.size(), png.size());
  }
  ~Fixture() { std::remove(kgPath.c_str()); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

const int64_t kPixelBytes = int64_t(kW) * kH * 4;

void BM_KgDecode(benchmark::State& state) {
  CKG kg;
  // Loaded once outside the loop, so this measures the decoding without file access.
  if (!kg.Load(fixture().kgPath.c_str(), "")) {
    state.SkipWithError("load");
    return;
  }
  std::vector<uint32_t> out(size_t(kW) * kH);
  for (auto _ : state) {
    if (!KGDecode(kg, out.data(), kW)) state.SkipWithError("decode");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPixelBytes);
}

// Load from the file and decode: what a texture load costs.
void BM_KgLoadAndDecode(benchmark::State& state) {
  std::vector<uint32_t> out(size_t(kW) * kH);
  for (auto _ : state) {
    // A fresh object each time, so nothing loaded in one iteration is carried into the next. After
    // the first read the file normally comes from the system's page cache, so disk speed hardly
    // counts.
    CKG kg;
    if (!kg.Load(fixture().kgPath.c_str(), "") || !KGDecode(kg, out.data(), kW)) {
      state.SkipWithError("load");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPixelBytes);
}

void BM_PngDecode(benchmark::State& state) {
  const std::vector<uint8_t>& png = fixture().png;
  std::vector<uint8_t> out(static_cast<size_t>(kPixelBytes));
  for (auto _ : state) {
    png_image img;
    // The simplified libpng API wants a cleared structure with the version set before each read,
    // so this is repeated for every iteration.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, png.data(), png.size())) {
      state.SkipWithError("png");
      return;
    }
    // Has to come after the begin call, which fills in the file's own format, and before the
    // finish call, which converts to the one set here. Four bytes a pixel is what out is sized
    // for.
    img.format = PNG_FORMAT_BGRA;
    png_image_finish_read(&img, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPixelBytes);
}

BENCHMARK(BM_KgDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KgLoadAndDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

using bench_support::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& r = reporter.rate;
  // All three results are needed; a filtered run prints no ratio.
  if (r.count("BM_KgDecode") && r.count("BM_PngDecode") && r.count("BM_KgLoadAndDecode")) {
    // Rates of decoded bytes are compared, so a value above 1 means faster than libpng: 3000 MB/s
    // against 600 MB/s prints 5.00x.
    std::printf("KG decode: %.2fx libpng (load and decode: %.2fx)\n",
                r["BM_KgDecode"] / r["BM_PngDecode"], r["BM_KgLoadAndDecode"] / r["BM_PngDecode"]);
  }
  benchmark::Shutdown();
  return 0;
}
