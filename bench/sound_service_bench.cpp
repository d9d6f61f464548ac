// The sound service to the start of play, on the calling (game) thread: PlayCV of a 5-second mono
// voice from a voice archive, decoded whole into its buffer, beside the floor of decoding the same
// member alone; and PlayBGM of a 3-minute stereo Ogg from the music archive, up to the stream's
// first fill and the start of its buffer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "bench/ratio_reporter.h"
#include "foundation/fpk.h"
#include "media/sound/ogg.h"
#include "platform/audio/audio.h"
#include "platform/audio/vorbis_decoder.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/window/window.h"

namespace {

namespace fs = std::filesystem;

// The music's length in seconds; the smoke run shortens it (QUILLON_BENCH_BGM_SECONDS).
int BgmSeconds() {
  const char* s = std::getenv("QUILLON_BENCH_BGM_SECONDS");
  return s && std::atoi(s) > 0 ? std::atoi(s) : 180;
}

void Run(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    std::abort();
  }
}

// An install folder with "CV01.FPK" holding voice 1 of character 1 and "bgm.fpk" holding the
// music, both generated test tones encoded by oggenc. Made once; removed at exit.
class Install {
 public:
  Install() {
    char tmpl[] = "/tmp/quillon-sound-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir_ = tmpl;
    const std::string d = "'" + dir_.string() + "/";
    const std::string fpk = "'" + std::string(QUILLON_BINARY_DIR) + "/tools/fpk/fpk' pack ";
    Run("sox -V1 -n -r 44100 -c 1 -b 16 -t wav - synth 5 sine 300-900 gain -3 | oggenc -Q -o " +
        d + "voice.ogg' -");
    Run("sox -V1 -n -r 44100 -c 2 -b 16 -t wav - synth " + std::to_string(BgmSeconds()) +
        " sine 440 sine 660 gain -3 | oggenc -Q -o " + d + "music.ogg' -");
    Run(fpk + d + "CV01.FPK' 0001.ogg=" + d + "voice.ogg' >/dev/null");
    Run(fpk + d + "bgm.fpk' music.ogg=" + d + "music.ogg' >/dev/null");
    fs::current_path(dir_);
  }
  ~Install() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  fs::path dir_;
};

Install& Files() {
  static Install install;
  return install;
}

// The application object with its sound device on the silent, manually clocked output: nothing
// plays, so every figure is the service's own work.
CQuillon& App() {
  static CQuillon* app = [] {
    Files();
    plat::set_backend(plat::Backend::headless);
    plat::configure_audio({.backend = plat::AudioBackend::Manual});
    auto* a = new CQuillon();
    if (!a->sound().device().Init(nullptr, false)) std::abort();
    a->ResetGameState();
    a->ResetConfig();
    a->tables().Tables().bgm[0].name = "music.ogg";
    return a;
  }();
  return *app;
}

void BM_PlayCVFiveSecondVoice(benchmark::State& state) {
  CQuillon& app = App();
  for (auto _ : state) {
    state.PauseTiming();
    app.sound().cv().Stop();
    app.sound().cv().Free();
    state.ResumeTiming();
    if (app.sound().PlayCV(1, 1, false) != 0) state.SkipWithError("PlayCV failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayCVFiveSecondVoice)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same member decoded whole through the Vorbis decoder alone.
void BM_DecodeVoiceAlone(benchmark::State& state) {
  Files();
  std::vector<char> pcm(5 * 44100 * 2 + 65536);
  for (auto _ : state) {
    CFPK reader;
    if (!reader.Create("CV01.FPK") || !reader.Open("0001.ogg")) {
      state.SkipWithError("no voice member");
      break;
    }
    auto decoder = plat::open_vorbis(COGGS::ArchiveSource(&reader));
    size_t done = 0;
    for (int64_t n; decoder && (n = decoder->read(pcm.data() + done, pcm.size() - done)) > 0;)
      done += size_t(n);
    benchmark::DoNotOptimize(done);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeVoiceAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlayBGMThreeMinuteOgg(benchmark::State& state) {
  CQuillon& app = App();
  for (auto _ : state) {
    state.PauseTiming();
    app.sound().bgm().Release();
    state.ResumeTiming();
    if (!app.sound().PlayBGM(0)) state.SkipWithError("PlayBGM failed");
  }
  app.sound().bgm().Release();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayBGMThreeMinuteOgg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Milliseconds per call: the median of repetitions, or the single run.
  const auto ms = [&](const char* name) {
    for (const char* suffix : {"/real_time_median", "/real_time"}) {
      auto it = reporter.item_rate.find(name + std::string(suffix));
      if (it != reporter.item_rate.end() && it->second > 0) return 1000.0 / it->second;
    }
    return 0.0;
  };
  const double cv = ms("BM_PlayCVFiveSecondVoice"), floor = ms("BM_DecodeVoiceAlone");
  const double bgm = ms("BM_PlayBGMThreeMinuteOgg");
  std::printf("PlayCV, 5 s mono voice to the start of play: %.2f ms (decoding alone %.2f ms, "
              "%.2fx); target 8 ms\n",
              cv, floor, floor > 0 ? cv / floor : 0.0);
  std::printf("PlayBGM, %d s stereo Ogg to the start of play: %.2f ms; target 8 ms\n",
              BgmSeconds(), bgm);
  benchmark::Shutdown();
  return 0;
}
