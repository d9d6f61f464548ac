// Cost of the picture codecs at frame size: a 1280x720 screenshot saved as JPEG at quality 80,
// and decoding it and a 24-bit BMP of the same size.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/image/image.h"

namespace {

constexpr int kW = 1280, kH = 720;

std::vector<uint32_t> frame() {
  std::vector<uint32_t> px(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      px[size_t(y) * kW + size_t(x)] =
          uint32_t(x * 255 / kW) << 16 | uint32_t(y * 255 / kH) << 8 | uint32_t((x ^ y) & 0xFF);
  return px;
}

void BM_EncodeJpegFrame(benchmark::State& state) {
  std::vector<uint32_t> px = frame();
  std::vector<uint8_t> out;
  for (auto _ : state) plat::encode_jpeg({px.data(), kW, kH, kW}, 80, &out);
}
BENCHMARK(BM_EncodeJpegFrame)->Unit(benchmark::kMillisecond);

void BM_DecodeJpegFrame(benchmark::State& state) {
  std::vector<uint32_t> px = frame();
  std::vector<uint8_t> jpg;
  plat::encode_jpeg({px.data(), kW, kH, kW}, 80, &jpg);
  plat::Image img;
  for (auto _ : state) plat::decode_image(jpg.data(), jpg.size(), &img);
}
BENCHMARK(BM_DecodeJpegFrame)->Unit(benchmark::kMillisecond);

void BM_DecodeBmp24Frame(benchmark::State& state) {
  size_t stride = size_t(kW) * 3;
  std::vector<uint8_t> bmp(54 + stride * kH, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put32(2, uint32_t(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, kW);
  put32(22, kH);
  bmp[26] = 1, bmp[28] = 24;
  for (size_t i = 54; i < bmp.size(); ++i) bmp[i] = uint8_t(i * 7);
  plat::Image img;
  for (auto _ : state) plat::decode_image(bmp.data(), bmp.size(), &img);
}
BENCHMARK(BM_DecodeBmp24Frame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
