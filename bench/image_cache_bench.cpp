// Speed of the image cache on the software device: a hit with all 20 slots full (asked for every
// standing character every frame, on the draw thread), and a miss that evicts and loads a
// 1280x720 KG picture from "kg.fpk", beside the plain texture load from the same archive. The
// loads run twice: with the allocator's default, which hands the freed picture buffers back to
// the kernel so every load faults its pages in again, and with the freed memory kept (a heap
// that other live allocations hold up, as in a running game).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/image_cache.h"
#include "bench/headless_window.h"
#include "media/graphics/d3d9.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/window/window.h"
#include "tools/fpk/fpk_writer.h"

namespace {

using namespace plat::gpu;

void Put32(fpktool::Bytes& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(uint8_t(v >> (8 * i)));
}

// A standing character: transparent margins, an opaque body with a colour ramp in runs of 256.
fpktool::Bytes StandingKG(int w, int h, int margin) {
  fpktool::Bytes data;
  std::vector<uint32_t> offsets;
  auto runs = [&](int n, uint8_t alpha, int y, int x) {
    for (; n > 0; n -= 256) {
      const int c = n < 256 ? n : 256;
      data.push_back(alpha);
      data.push_back(uint8_t(c));
      if (alpha)
        for (int i = 0; i < c; ++i, ++x) data.insert(data.end(), {uint8_t(x), uint8_t(y), 0x40});
    }
  };
  for (int y = 0; y < h; ++y) {
    offsets.push_back(uint32_t(data.size()));
    runs(margin, 0, y, 0);
    runs(w - 2 * margin, 255, y, margin);
    runs(margin, 0, y, 0);
  }
  fpktool::Bytes kg = {
      'G', 'C', 'G', 'K', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
  Put32(kg, uint32_t(data.size()));
  for (uint32_t o : offsets) Put32(kg, o);
  kg.insert(kg.end(), data.begin(), data.end());
  return kg;
}

struct Scene {
  std::string dir;
  plat::WindowHandle window = nullptr;
  std::unique_ptr<CD3D9> d3d;
  std::unique_ptr<CImageCache> cache;

  Scene() {
    char tmpl[] = "/tmp/image_cache_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    std::vector<fpktool::Member> members = {{"st.kg", StandingKG(1280, 720, 200)}};
    for (int i = 0; i < CImageCache::kSlotCount; ++i)
      members.push_back({"small" + std::to_string(i) + ".kg", StandingKG(64, 64, 8)});
    const fpktool::Bytes file = fpktool::build_archive(members, fpktool::Layout::kHashed, 0);
    std::FILE* f = std::fopen((dir + "/kg.fpk").c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    if (chdir(dir.c_str()) != 0) std::abort();

    window = bench_support::HeadlessWindow("ImageCacheBench", 1280, 720);
    set_adapter_profiles({default_adapter_profile()});
    d3d = std::make_unique<CD3D9>();
    d3d->SetWindow(window);
    d3d->SetMode(1280, 720, kFormatX8R8G8B8);
    d3d->EnumerateAdapters();
    d3d->CreateDevice(0, true);
    cache = std::make_unique<CImageCache>();
    cache->SetDevice(d3d.get());
    cache->SetArchives("kg.fpk", "");
  }
  ~Scene() {
    cache.reset();
    d3d.reset();
    plat::destroy_window(window);
    std::system(("rm -rf '" + dir + "'").c_str());
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_CacheHit(benchmark::State& state) {
  CImageCache& cache = *scene().cache;
  cache.ReleaseAll();
  std::vector<std::string> names;
  for (int i = 0; i < CImageCache::kSlotCount; ++i) {
    names.push_back("small" + std::to_string(i) + ".kg");
    cache.Load(names.back().c_str());
  }
  // The six standing characters of a frame, the last slots of the scan.
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.Load(names[CImageCache::kSlotCount - 1 - i].c_str()));
    i = (i + 1) % 6;
  }
}
BENCHMARK(BM_CacheHit);

// Arg 1: from here on the allocator keeps freed memory for reuse.
void SetHeap(const benchmark::State& state) {
  static bool kept = false;
  if (state.range(0) == 1 && !kept) {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    kept = true;
  }
}

// A full cache: every miss evicts the oldest slot and loads the 1280x720 picture into it.
void BM_CacheMiss1280x720(benchmark::State& state) {
  SetHeap(state);
  CImageCache& cache = *scene().cache;
  cache.ReleaseAll();
  for (int i = 0; i < CImageCache::kSlotCount; ++i)
    cache.Load(("small" + std::to_string(i) + ".kg").c_str());
  for (auto _ : state) {
    const int slot = cache.FindLeastRecentlyUsed();
    benchmark::DoNotOptimize(cache.Load("st.kg"));
    // The next round must miss again: the picture leaves, a small one takes its place.
    cache.ReleaseSlot(slot);
    cache.Load(("small" + std::to_string(slot) + ".kg").c_str());
  }
  state.SetLabel(state.range(0) ? "heap kept; includes a 64x64 refill"
                                : "heap returned; includes a 64x64 refill");
}

// The floor: the texture load alone from the same archive.
void BM_TextureLoadKG1280x720(benchmark::State& state) {
  SetHeap(state);
  Scene& s = scene();
  CDD9Texture t;
  for (auto _ : state) benchmark::DoNotOptimize(t.LoadKG(s.d3d.get(), "st.kg", "kg.fpk", false));
  t.Release();
  state.SetLabel(state.range(0) ? "heap kept" : "heap returned");
}
BENCHMARK(BM_CacheMiss1280x720)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureLoadKG1280x720)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheMiss1280x720)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureLoadKG1280x720)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf("targets: hit <= 1 us, miss loading a 1280x720 KG from kg.fpk <= 3 ms\n");
  benchmark::Shutdown();
  return 0;
}
