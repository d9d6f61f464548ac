// The mixer's cost: 16 playing buffers of mixed formats, rates, volumes and pans mixed into
// 44.1 kHz stereo. One iteration is one second of audio, so its CPU time is the share of one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_testing.h"

namespace {

void BM_MixSixteenBuffers(benchmark::State& state) {
  plat::configure_audio({.backend = plat::AudioBackend::Manual});
  auto dev = plat::open_audio_device();
  const uint32_t rates[] = {44100, 22050, 48000, 11025, 32000, 44100, 16000, 24000};
  std::vector<std::unique_ptr<plat::SoundBuffer>> buffers;
  const uint32_t flags =
      plat::kBufferCtrlVolume | plat::kBufferCtrlPan | plat::kBufferCtrlFrequency;
  for (int i = 0; i < 16; ++i) {
    uint16_t channels = i % 3 == 0 ? 1 : 2;
    uint16_t bits = i % 5 == 4 ? 8 : 16;
    auto f = plat::pcm_format(rates[i % 8], channels, bits);
    uint32_t bytes = f.avg_bytes_per_sec;  // one second, looped
    auto b = dev->create_buffer(flags, &f, bytes);
    std::vector<uint8_t> data(bytes);
    for (uint32_t k = 0; k < bytes; ++k) data[k] = uint8_t(std::sin(k * 0.01) * 100 + 128);
    b->write(0, data.data(), bytes);
    b->set_volume(i == 0 ? 0 : -100 * i);
    b->set_pan((i % 2 ? 1 : -1) * 500 * i);
    b->play(true);
    buffers.push_back(std::move(b));
  }
  for (auto _ : state) benchmark::DoNotOptimize(plat::advance_audio(*dev, 44100));
  // Seconds of CPU per second of audio, in per cent of one core.
  state.counters["core_pct"] = benchmark::Counter(
      0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixSixteenBuffers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
