// Speed of the texture draws on the software device at 1280x720: a typical scene, a masked rule
// transition, a rotated linear draw, the scaled full-screen present into a 1920x1080 letterbox,
// and loading a 1280x720 KG picture. Each draw figure also shows its share of a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/headless_window.h"
#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_texture.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/window/window.h"

namespace {

using namespace plat::gpu;

// Appends the low 16 bits of v, low byte first. The shift binds tighter than the mask, so the
// second byte is bits 8 to 15; anything higher is dropped.
void put16(std::string& s, uint32_t v) {
  s.push_back(char(v & 255));
  s.push_back(char(v >> 8 & 255));
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A KG file: every row transparent for `margin` pixels on both sides, the body in opaque runs
// of 256 pixels (alpha `a`) with a colour ramp.
std::string MakeKG(int w, int h, int margin, int a) {
  // Pixel runs gather here first, because the header needs their total size and each row's offset
  // before any of them can be written out.
  std::string data;
  std::vector<uint32_t> offsets;
  for (int y = 0; y < h; ++y) {
    // Counted from the start of the run data, not of the file: the first row's offset is 0.
    offsets.push_back(uint32_t(data.size()));
    auto transparent = [&](int n) {
      while (n > 0) {
        const int c = std::min(n, 256);
        data.push_back(0);
        // The length has one byte, so a full run of 256 is stored as 0. A transparent run is these
        // two bytes alone, with no colours after it.
        data.push_back(char(c & 255));
        n -= c;
      }
    };
    transparent(margin);
    // The margins must not exceed w together, or the row's runs would add up to more than w. With
    // w 600 and margin 100 the body is 400 pixels, written as runs of 256 and 144.
    int n = w - 2 * margin;
    int x = margin;
    while (n > 0) {
      const int c = std::min(n, 256);
      data.push_back(char(a));
      data.push_back(char(c & 255));
      for (int i = 0; i < c; ++i, ++x) {
        data.push_back(char(x));
        data.push_back(char(y));
        data.push_back(char(x + y));
      }
      n -= c;
    }
    transparent(margin);
  }
  // The header takes 12 bytes and the offset table 4 per row, so at 720 rows the run data begins
  // at byte 2892.
  std::string kg = "GCGK";
  put16(kg, uint32_t(w));
  put16(kg, uint32_t(h));
  put32(kg, uint32_t(data.size()));
  for (uint32_t o : offsets) put32(kg, o);
  return kg + data;
}

// One set of pictures, two devices and a window, shared by the benchmarks. Each texture is loaded
// through the device that later draws it.
struct Scene {
  std::string dir;
  plat::WindowHandle window = nullptr;
  std::unique_ptr<CD3D9> d3d, scaled;
  CDD9Texture background, standing, window166, glyph, mask, scaledPicture;

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }

  Scene() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/texture_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    window = bench_support::HeadlessWindow("TextureBench", 1920, 1080);
    AdapterProfile p = default_adapter_profile();
    set_adapter_profiles({p});
    d3d = std::make_unique<CD3D9>();
    d3d->SetWindow(window);
    d3d->SetMode(1280, 720, kFormatX8R8G8B8);
    d3d->EnumerateAdapters();
    d3d->CreateDevice(0, true);

    bg = Write("bg.kg", MakeKG(1280, 720, 0, 255));
    background.LoadKG(d3d.get(), bg.c_str(), nullptr, false);
    standing.LoadKG(d3d.get(), Write("st.kg", MakeKG(600, 720, 100, 255)).c_str(), nullptr, false);
    window166.LoadKG(d3d.get(), Write("mw.kg", MakeKG(1280, 166, 0, 0xC0)).c_str(), nullptr, false);
    glyph.LoadKG(d3d.get(), Write("gl.kg", MakeKG(24, 24, 3, 0xFF)).c_str(), nullptr, false);
    glyph.SetTintColor(255, 255, 255);
    glyph.SetTintAmount(255);
    mask.LoadKG(d3d.get(), Write("mask.kg", MakeKG(1280, 720, 0, 0x80)).c_str(), nullptr, false);

    // The letterboxed full-screen window on a 1920 x 1080 monitor.
    scaled = std::make_unique<CD3D9>();
    scaled->SetWindow(window);
    scaled->SetMode(1280, 720, kFormatX8R8G8B8);
    scaled->m_scaling = 1;
    scaled->EnumerateAdapters();
    scaled->CreateDevice(0, true);
    scaledPicture.LoadKG(scaled.get(), bg.c_str(), nullptr, false);
  }
  ~Scene() {
    // Textures go before the devices they were loaded through, and the devices before their
    // window. Left to the member destructors, the first two would come only after the window was
    // destroyed.
    background.Release();
    standing.Release();
    window166.Release();
    glyph.Release();
    mask.Release();
    scaledPicture.Release();
    scaled.reset();
    d3d.reset();
    plat::destroy_window(window);
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  // Path of the background picture, kept because the scaled device and BM_LoadKG read the same
  // file again.
  std::string bg;
};

// Built on first use and kept until exit, so set-up stays outside the timed loops, and a change to
// a shared texture outlasts the benchmark that made it.
Scene& scene() {
  static Scene s;
  return s;
}

// Takes the summed time of all iterations: 0.5 s over 100 iterations gives 5 ms, about 30 % of a
// frame.
void Report(benchmark::State& state, double seconds) {
  const double ms = seconds * 1000.0 / double(state.iterations());
  state.counters["ms"] = ms;
  state.counters["frame_%"] = ms / 16.7 * 100.0;
}

// Needs a thread count in range(0), so a benchmark registered without Arg must not come through
// here. The separate clock feeds only the counters of Report.
template <class F>
void Run(benchmark::State& state, CD3D9* d3d, F&& body) {
  set_max_threads(d3d->GetDevice(), int(state.range(0)));
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  Report(state, total);
}

void BM_TypicalScene(benchmark::State& state) {
  Scene& s = scene();
  Run(state, s.d3d.get(), [&] {
    s.d3d->BeginScene();
    s.background.Draw(nullptr, nullptr, false);
    // The figures are 600 wide at steps of 340, so neighbours overlap by 260 pixels, and the last
    // one, 720 to 1320, runs past the right edge.
    for (int i = 0; i < 3; ++i) {
      const plat::Rect dst{40 + i * 340, 0, 640 + i * 340, 720};
      s.standing.Draw(&dst, nullptr, true);
    }
    const plat::Rect mw{0, 554, 1280, 720};
    s.window166.Draw(&mw, nullptr, true);
    // Six rows of 50 glyphs, ending at x 1240 and y 714, inside the message window drawn before
    // them.
    for (int i = 0; i < 300; ++i) {
      const int x = 40 + (i % 50) * 24, y = 570 + (i / 50) * 24;
      const plat::Rect dst{x, y, x + 24, y + 24};
      s.glyph.Draw(&dst, nullptr, true);
    }
    s.d3d->EndScene();
  });
}

// The glyph part of the typical scene alone: 300 small blended quads, where the cost per draw
// call rather than per pixel shows.
void BM_Glyphs300(benchmark::State& state) {
  Scene& s = scene();
  Run(state, s.d3d.get(), [&] {
    s.d3d->BeginScene();
    for (int i = 0; i < 300; ++i) {
      const int x = 40 + (i % 50) * 24, y = 570 + (i / 50) * 24;
      const plat::Rect dst{x, y, x + 24, y + 24};
      s.glyph.Draw(&dst, nullptr, true);
    }
    s.d3d->EndScene();
  });
}

void BM_MaskedTransition(benchmark::State& state) {
  Scene& s = scene();
  int level = 0;
  Run(state, s.d3d.get(), [&] {
    s.d3d->BeginScene();
    s.background.DrawMasked(nullptr, nullptr, &s.mask, level);
    // 7 shares no factor with 256, so the level visits all 256 values before repeating (252 is
    // followed by 3) and the mean covers the whole transition.
    level = (level + 7) & 255;
    s.d3d->EndScene();
  });
}

void BM_RotatedLinear(benchmark::State& state) {
  Scene& s = scene();
  s.standing.rotation = 20;
  s.standing.rotationX = 300;
  s.standing.rotationY = 360;
  Run(state, s.d3d.get(), [&] {
    s.d3d->BeginScene();
    const plat::Rect dst{340, 0, 940, 720};
    s.standing.Draw(&dst, nullptr, true);
    s.d3d->EndScene();
  });
  // The texture is shared, so a rotation left here would carry into later draws of it.
  s.standing.rotation = 0;
}

void BM_ScaledPresent(benchmark::State& state) {
  Scene& s = scene();
  Run(state, s.scaled.get(), [&] {
    s.scaled->BeginScene();
    s.scaledPicture.Draw(nullptr, nullptr, false);
    s.scaled->EndScene();
    s.scaled->Present();
  });
}

void BM_LoadKG(benchmark::State& state) {
  Scene& s = scene();
  CDD9Texture t;
  for (auto _ : state) {
    t.LoadKG(s.d3d.get(), s.bg.c_str(), nullptr, false);
    benchmark::DoNotOptimize(t.tiles.data());
  }
  // Counts decoded 32-bit pixels, 3,686,400 bytes a load, rather than the size of the file.
  state.SetBytesProcessed(int64_t(state.iterations()) * 1280 * 720 * 4);
}

// Arg supplies the thread count that Run reads. Real time is used because the calling thread's
// processor time would miss work done on other threads.
#define THREADS ->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_TypicalScene) THREADS;
BENCHMARK(BM_Glyphs300) THREADS;
BENCHMARK(BM_MaskedTransition) THREADS;
BENCHMARK(BM_RotatedLinear) THREADS;
BENCHMARK(BM_ScaledPresent) THREADS;
BENCHMARK(BM_LoadKG)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
