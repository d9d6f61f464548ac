// Cost of the picture codecs at frame size: a 1280x720 screenshot saved as JPEG at quality 80,
// and decoding it and a 24-bit BMP of the same size; a frame saved as PNG, next to libpng's own
// in-memory writer, which compresses the picture twice (once to learn the size).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/image/image.h"

namespace {

constexpr int kW = 1280, kH = 720;

std::vector<uint32_t> frame() {
  // Red rises with x and green with y, both reaching 254 at most, while blue is the XOR of the two
  // and changes from pixel to pixel. The top byte stays 0.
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
  // Encoded once before the loop, so just the decoding is timed.
  plat::encode_jpeg({px.data(), kW, kH, kW}, 80, &jpg);
  plat::Image img;
  for (auto _ : state) plat::decode_image(jpg.data(), jpg.size(), &img);
}
BENCHMARK(BM_DecodeJpegFrame)->Unit(benchmark::kMillisecond);

void BM_DecodeBmp24Frame(benchmark::State& state) {
  // BMP rows are padded to a multiple of four bytes. At this width a row is 3840 bytes and needs
  // no padding; a width that is not a multiple of four would.
  size_t stride = size_t(kW) * 3;
  // 54 is the 14-byte file header plus the 40-byte info header. Fields not written below stay
  // zero, which among other things means uncompressed pixels.
  std::vector<uint8_t> bmp(54 + stride * kH, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  // In order: file size, offset of the pixels, info header size, width and height, then one plane
  // and 24 bits a pixel. A positive height means the rows are stored bottom up.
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

// The frame as the PNG writer takes it: three bytes a pixel.
std::vector<uint8_t> frame_bgr(const std::vector<uint32_t>& px) {
  std::vector<uint8_t> bgr;
  bgr.reserve(px.size() * 3);
  for (uint32_t v : px) {
    // Lowest byte first gives blue, green, red, the order PNG_FORMAT_BGR expects. The top byte is
    // dropped.
    bgr.push_back(uint8_t(v));
    bgr.push_back(uint8_t(v >> 8));
    bgr.push_back(uint8_t(v >> 16));
  }
  return bgr;
}

std::vector<uint8_t> libpng_memory_writer(const std::vector<uint8_t>& bgr) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = kW;
  img.height = kH;
  img.format = PNG_FORMAT_BGR;
  png_alloc_size_t size = 0;
  // With no buffer this call just stores the needed size, at the price of a full compression. The
  // second call compresses again into the allocated buffer.
  png_image_write_to_memory(&img, nullptr, &size, 0, bgr.data(), kW * 3, nullptr);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&img, out.data(), &size, 0, bgr.data(), kW * 3, nullptr);
  out.resize(size);
  return out;
}

void BM_EncodePngFrame(benchmark::State& state) {
  std::vector<uint32_t> px = frame();
  std::vector<uint8_t> out;
  // Argument 0 is the smallest output and 1 the fast one. They appear as the suffixes /0 and /1 in
  // the names that main looks up.
  auto compression = state.range(0) ? plat::PngCompression::kFast : plat::PngCompression::kSmallest;
  for (auto _ : state) plat::encode_png({px.data(), kW, kH, kW}, false, &out, nullptr, compression);
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
  state.counters["png_bytes"] = double(out.size());
}
BENCHMARK(BM_EncodePngFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LibpngMemoryWriterFrame(benchmark::State& state) {
  std::vector<uint8_t> bgr = frame_bgr(frame());
  std::vector<uint8_t> out;
  for (auto _ : state) out = libpng_memory_writer(bgr);
  // Counts four bytes a pixel although libpng is given three, the same as in BM_EncodePngFrame, so
  // that the ratio of the rates is the ratio of the times.
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
  state.counters["png_bytes"] = double(out.size());
}
BENCHMARK(BM_LibpngMemoryWriterFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // A benchmark that was filtered out yields 0 here, and the test below then skips the summary.
  double peer = reporter.rate["BM_LibpngMemoryWriterFrame"];
  double smallest = reporter.rate["BM_EncodePngFrame/0"];
  double fast = reporter.rate["BM_EncodePngFrame/1"];
  if (peer > 0 && smallest > 0 && fast > 0) {
    std::vector<uint32_t> px = frame();
    std::vector<uint8_t> ours;
    plat::encode_png({px.data(), kW, kH, kW}, false, &ours);
    // Runs after the timing and compares the whole files byte by byte, not just their lengths.
    bool same = ours == libpng_memory_writer(frame_bgr(px));
    std::printf("PNG frame, time against libpng's memory writer: smallest %.2f, fast %.2f "
                "(smallest gives %s bytes)\n",
                peer / smallest, peer / fast, same ? "the same" : "DIFFERENT");
  }
  return 0;
}
