// Movie decoding speed: a 1280x720 MPEG-1 movie decoded, converted and delivered as fast as the
// decoder goes (the virtual clock takes the pacing away), and the processor share that playing
// it at its own speed costs.
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/movie/movie.h"
#include "platform/time/time.h"

namespace {

constexpr double kMovieFps = 30.0;

// Made once per machine; ten seconds of a moving test picture with a tone.
const std::string& movie_path() {
  static const std::string path = [] {
    const std::string p = "/tmp/quillon-movie-bench-720p.mpg";
    if (!std::filesystem::exists(p)) {
      const std::string cmd =
          "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=1280x720:rate=30 "
          "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 10 -c:v mpeg1video -b:v 6M "
          "-c:a mp2 -b:a 192k -f mpeg '" +
          p + ".part' && mv '" + p + ".part' '" + p + "'";
      if (std::system(cmd.c_str()) != 0) return std::string();
    }
    return p;
  }();
  return path;
}

struct Watch {
  std::mutex mu;
  std::condition_variable cv;
  bool ended = false;
  std::atomic<uint64_t> frames{0};
  std::atomic<uint32_t> checksum{0};

  plat::MovieOptions options(plat::FrameFormat format) {
    plat::MovieOptions o;
    o.format = format;
    o.on_frame = [this](const plat::VideoFrame& f) {
      checksum.fetch_add(f.pixels[size_t(f.stride) * (f.height / 2)]);  // keep the copy honest
      frames.fetch_add(1);
    };
    o.on_event = [this] {
      std::lock_guard<std::mutex> l(mu);
      ended = true;
      cv.notify_all();
    };
    return o;
  }
};

double cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_DecodeUnpaced(benchmark::State& state) {
  const auto format = plat::FrameFormat(state.range(0));
  if (movie_path().empty()) {
    state.SkipWithError("the ffmpeg program could not make the movie");
    return;
  }
  plat::use_virtual_clock(true);
  uint64_t frames = 0;
  for (auto _ : state) {
    Watch w;
    plat::Movie m;
    if (!m.open(plat::open_file_source(movie_path()), plat::Container::mpeg_system,
                w.options(format))) {
      state.SkipWithError("the movie does not open");
      break;
    }
    m.play();
    std::unique_lock<std::mutex> l(w.mu);
    w.cv.wait(l, [&] { return w.ended; });
    frames += w.frames.load();
  }
  plat::use_virtual_clock(false);
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] =
      benchmark::Counter(double(frames) / kMovieFps, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeUnpaced)
    ->Arg(int(plat::FrameFormat::xrgb32))
    ->Arg(int(plat::FrameFormat::rgb24))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Plays three seconds at the movie's own pace and reports the processor time used per second
// of playing (1.0 = one core busy).
void BM_RealTimePlaybackCpu(benchmark::State& state) {
  if (movie_path().empty()) {
    state.SkipWithError("the ffmpeg program could not make the movie");
    return;
  }
  double cpu = 0, wall = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    Watch w;
    plat::Movie m;
    if (!m.open(plat::open_file_source(movie_path()), plat::Container::mpeg_system,
                w.options(plat::FrameFormat::xrgb32))) {
      state.SkipWithError("the movie does not open");
      break;
    }
    const double c0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    m.play();
    std::unique_lock<std::mutex> l(w.mu);
    w.cv.wait_for(l, std::chrono::seconds(3), [&] { return w.ended; });
    l.unlock();
    m.pause();
    cpu += cpu_seconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    frames += w.frames.load();
  }
  state.counters["cpu_share"] = cpu / wall;
  state.counters["shown_fps"] = double(frames) / wall;
}
BENCHMARK(BM_RealTimePlaybackCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
