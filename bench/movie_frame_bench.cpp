// What a 1280x720 movie picture costs besides its decoding, on the software device: the movie
// thread's hand-over of a decoded picture into the frame texture (into a frame surface, then
// the device's copy into the texture), and the draw thread's frame of the movie stage, which
// draws that texture over the whole screen and presents it. The floor is a plain copy of the
// picture's bytes, measured in the same run; after the table each is printed as an extra over
// it, the draw thread's with its target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/typical_scene.h"
#include "media/movie/vmr_allocator.h"

namespace {

using bench_support::TypicalScene;

constexpr int kWidth = 1280, kHeight = 720;

// A decoded picture: rows of changing colours, so that no copy can skip anything.
std::vector<uint8_t> Picture() {
  std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
  uint32_t seed = 7;
  for (size_t i = 0; i < px.size(); i += 4) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t c = seed >> 8;
    std::memcpy(&px[i], &c, 4);
  }
  return px;
}

plat::VideoFrame Frame(const std::vector<uint8_t>& px, uint64_t n) {
  plat::VideoFrame f;
  f.pixels = px.data();
  f.width = kWidth;
  f.height = kHeight;
  f.stride = kWidth * 4;
  f.time_us = int64_t(n) * 33333;
  f.sequence = n;
  return f;
}

// The scene's application object showing the movie stage, its presenter ready with pictures of
// the movie's size in the player's frame texture.
struct MovieScene {
  TypicalScene scene;
  CVMRAllocator* presenter = nullptr;
  std::vector<uint8_t> picture = Picture();
  bool ok = false;
  MovieScene() {
    if (!scene.ok) return;
    CQuillon& app = *scene.app;
    CVMRVideo& video = app.video.Edit(app.WaitForDrawThread());
    presenter = new CVMRAllocator(&app.d3d.Edit(app.WaitForDrawThread()), video.GetFrameTexture());
    VMR9AllocationInfo info;
    info.width = kWidth;
    info.height = kHeight;
    uint32_t buffers = 3;
    ok = !plat::gpu::failed(presenter->InitializeDevice(kVMRUserId, &info, &buffers));
    video.m_renderMode = kMovieRenderWindowless;
    video.m_videoWidth = kWidth;
    video.m_videoHeight = kHeight;
    app.moviePlaying = true;
    app.movieStageShown = true;
  }
  ~MovieScene() {
    if (presenter) {
      presenter->TerminateDevice(kVMRUserId);
      presenter->Release();
    }
    scene.app->video.Edit(scene.app->WaitForDrawThread()).GetFrameTexture()->Release();
  }
};

void BM_PictureCopy(benchmark::State& state) {
  const std::vector<uint8_t> from = Picture();
  std::vector<uint8_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PictureCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PresentPicture(benchmark::State& state) {
  MovieScene m;
  if (!m.ok) {
    state.SkipWithError("no device or no frame texture");
    return;
  }
  uint64_t n = 0;
  for (auto _ : state) m.presenter->DeliverFrame(Frame(m.picture, n++));
  if (m.presenter->GetPresentedTime() < 0) state.SkipWithError("no picture was presented");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MovieStageFrame(benchmark::State& state) {
  MovieScene m;
  if (!m.ok) {
    state.SkipWithError("no device or no frame texture");
    return;
  }
  m.presenter->DeliverFrame(Frame(m.picture, 0));
  // Without a picture in the frame texture the stage would only present.
  if (m.scene.app->video.Edit(m.scene.app->WaitForDrawThread()).GetFrameTexture()->tiles.empty() ||
      m.presenter->GetPresentedTime() < 0) {
    state.SkipWithError("no picture in the frame texture");
    return;
  }
  for (auto _ : state) m.scene.DrawFrame();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovieStageFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // With repetitions the median stands for the benchmark: the machine may be shared.
  auto ms = [&](const std::string& name) {
    for (const char* tail : {"/real_time_median", "/real_time"}) {
      auto it = reporter.item_rate.find(name + tail);
      if (it != reporter.item_rate.end() && it->second > 0) return 1000.0 / it->second;
    }
    return 0.0;
  };
  const double floor = ms("BM_PictureCopy");
  if (floor > 0) {
    std::printf("\nplain copy of a 1280x720 picture's bytes: %.3f ms\n", floor);
    const double present = ms("BM_PresentPicture");
    if (present > 0)
      std::printf("movie thread's hand-over into the frame texture: %.3f ms, %+.3f ms over the "
                  "copy\n",
                  present, present - floor);
    const double frame = ms("BM_MovieStageFrame");
    if (frame > 0)
      std::printf("draw thread's movie-stage frame: %.3f ms, %+.3f ms over the copy (target at "
                  "most 1 ms)\n",
                  frame, frame - floor);
  }
  benchmark::Shutdown();
  return 0;
}
