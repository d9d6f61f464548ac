// Speed of the software device: full-screen 1280x720 passes and a typical game frame, on the
// calling thread alone and split into bands over the worker threads. Each result also shows its
// share of one 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/window/window.h"
#include "bench/device_draw.h"
#include "bench/headless_window.h"

namespace {

using namespace plat::gpu;

using namespace benchdraw;

// Window, device and textures shared by all the benchmarks here. Device state outlives a
// benchmark, so each one sets the filters, stages and blending it depends on instead of counting
// on defaults.
struct Bench {
  plat::WindowHandle window = nullptr;
  System* system = nullptr;
  Device* device = nullptr;
  Texture* picture = nullptr;  // 1280x720 with alpha
  Texture* mask = nullptr;     // 1280x720 A8
  Texture* glyph = nullptr;    // 28x28 A4R4G4B4

  Bench() {
    window = bench_support::HeadlessWindow("GpuBench", 1280, 720);
    system = create_system(32);
    PresentParameters pp;
    pp.back_buffer_width = 1280;
    pp.back_buffer_height = 720;
    pp.device_window = window;
    system->create_device(0, kDeviceHal, window, 0x24, &pp, &device);
    picture = make(1280, 720, kFormatA8R8G8B8, 1);
    mask = make(1280, 720, kFormatA8, 2);
    glyph = make(28, 28, kFormatA4R4G4B4, 3);
  }
  // Released in reverse order of creation: the textures before the device that made them, the
  // device before its system, and the window last because the device presents to it.
  ~Bench() {
    glyph->release();
    mask->release();
    picture->release();
    device->release();
    system->release();
    plat::destroy_window(window);
  }
  // Creates a texture filled with pseudo-random pixels. The caller owns the returned reference and
  // must release it; the same seed gives the same picture in every run.
  Texture* make(int w, int h, Format f, uint32_t seed) {
    Texture* t = nullptr;
    device->create_texture(uint32_t(w), uint32_t(h), 1, 0, f, kPoolManaged, &t);
    LockedRect lr;
    t->lock_rect(0, &lr, nullptr, 0);
    uint32_t s = seed;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        s = s * 1664525u + 1013904223u;
        // Rows are stepped by the pitch the lock reports, which may be larger than width times
        // pixel size. Pixels are stepped by the size of the format, for example one byte for the
        // A8 mask.
        encode_pixel(f, s, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * format_bytes(f));
      }
    t->unlock_rect(0);
    return t;
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

// A picture drawn as the texture draws do: one stage, modulated alpha, the given blending.
void draw_picture(Device* d, Texture* t, const std::vector<Vtx>& v, bool blend, uint32_t dest,
                  uint32_t op = kBlendOpAdd, uint32_t tint = 0) {
  d->set_render_state(kRsCullMode, kCullCcw);
  // The tint sits in the alpha byte of the texture factor and sets how far the vertex colour
  // replaces the texture colour. With 255, as for the glyphs, the colour is all vertex colour and
  // the texture gives just the shape through its alpha. With 0 the stage takes the texture colour
  // as it is.
  d->set_render_state(kRsTextureFactor, tint << 24 | 0xFFFFFF);
  stage(d, 0, tint ? kTopBlendFactorAlpha : kTopSelectArg1, tint ? kTaDiffuse : kTaTexture,
        kTaTexture, kTopModulate, kTaTexture, kTaDiffuse);
  // Ends the stage chain after stage 0, whatever an earlier draw had set on stage 1.
  stage(d, 1, kTopDisable, kTaTexture, kTaCurrent, kTopDisable, kTaTexture, kTaCurrent);
  d->set_render_state(kRsAlphaBlendEnable, blend);
  d->set_render_state(kRsSrcBlend, kBlendSrcAlpha);
  d->set_render_state(kRsDestBlend, dest);
  d->set_render_state(kRsBlendOp, op);
  d->set_texture(0, t);
  // The format code and sizeof(Vtx) describe the same vertex struct and must change together. Two
  // triangles in a strip use four vertices, so v must hold at least four.
  d->set_fvf(0x3C4);
  d->draw_primitive_up(kTriangleStrip, 2, v.data(), sizeof(Vtx));
}

// Mean time per iteration and its share of a frame. For example, 0.5 s over 100 iterations is 5
// ms, or 29.9 % of 16.7 ms.
void report(benchmark::State& state, double seconds) {
  const double ms = seconds * 1000.0 / double(state.iterations());
  state.counters["ms"] = ms;
  state.counters["frame_%"] = ms / 16.7 * 100.0;
}

template <class F>
void run(benchmark::State& state, F&& body) {
  Device* d = bench().device;
  // The benchmark's argument is the thread limit. It stays set on the shared device, so it is
  // applied again at the start of each run.
  set_max_threads(d, int(state.range(0)));
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    body(d);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  report(state, total);
}

// Covers the screen at one texel per pixel. The vertex alpha 0xC0 is about 75 % and scales the
// picture's own alpha in the blended passes; with blending off it has no effect.
const auto kFull = rect(0, 0, 1280, 720, 0, 0, 1, 1, 0xC0FFFFFF);

void BM_OpaqueCopy(benchmark::State& state) {
  filters(bench().device, kFilterPoint);
  run(state, [](Device* d) { draw_picture(d, bench().picture, kFull, false, kBlendZero); });
}
void BM_AlphaBlend(benchmark::State& state) {
  filters(bench().device, kFilterPoint);
  run(state, [](Device* d) { draw_picture(d, bench().picture, kFull, true, kBlendInvSrcAlpha); });
}
void BM_Additive(benchmark::State& state) {
  filters(bench().device, kFilterPoint);
  run(state, [](Device* d) { draw_picture(d, bench().picture, kFull, true, kBlendOne); });
}
void BM_Masked(benchmark::State& state) {
  filters(bench().device, kFilterPoint);
  run(state, [](Device* d) {
    d->set_render_state(kRsTextureFactor, 0x80FFFFFF);
    // AddSigned adds its arguments and subtracts one half. The factor's alpha 0x80 is about 0.502,
    // so the mask's alpha passes nearly unchanged. Stage 1 then multiplies it by the picture's
    // alpha.
    stage(d, 0, kTopSelectArg1, kTaDiffuse, kTaCurrent, kTopAddSigned, kTaTFactor, kTaTexture);
    stage(d, 1, kTopSelectArg1, kTaTexture, kTaCurrent, kTopModulate, kTaTexture, kTaCurrent);
    stage(d, 2, kTopDisable, kTaTexture, kTaCurrent, kTopDisable, kTaTexture, kTaCurrent);
    d->set_render_state(kRsAlphaBlendEnable, 1);
    d->set_render_state(kRsSrcBlend, kBlendSrcAlpha);
    d->set_render_state(kRsDestBlend, kBlendInvSrcAlpha);
    d->set_render_state(kRsBlendOp, kBlendOpAdd);
    d->set_texture(0, bench().mask);
    d->set_texture(1, bench().picture);
    d->set_fvf(0x3C4);
    d->draw_primitive_up(kTriangleStrip, 2, kFull.data(), sizeof(Vtx));
    // Stage 1 is switched off again so that the shared device is not left with a second texture
    // stage active.
    stage(d, 1, kTopDisable, kTaTexture, kTaCurrent, kTopDisable, kTaTexture, kTaCurrent);
  });
}
void BM_RotatedLinear(benchmark::State& state) {
  filters(bench().device, kFilterLinear);
  auto v = rect(0, 0, 1280, 720, 0, 0, 1, 1, 0xFFFFFFFF);
  const float c = std::cos(0.2f), s = std::sin(0.2f);
  for (Vtx& t : v) {
    // The half pixel is added before turning about the screen centre (640, 360) and taken off
    // again afterwards, so the rotation works on whole-pixel edges. The top left corner lands near
    // (84, -120), so part of the quad is clipped.
    const float x = t.x + 0.5f - 640, y = t.y + 0.5f - 360;
    t.x = 640 + x * c - y * s - 0.5f;
    t.y = 360 + x * s + y * c - 0.5f;
  }
  run(state, [&](Device* d) { draw_picture(d, bench().picture, v, true, kBlendInvSrcAlpha); });
}

// Background, three standing pictures, the message window and 300 glyphs of text.
void BM_TypicalFrame(benchmark::State& state) {
  Device* dev = bench().device;
  filters(dev, kFilterPoint);
  std::vector<std::vector<Vtx>> glyphs;
  for (int i = 0; i < 300; ++i) {
    // Forty glyphs to a row give seven full rows and one of twenty. With steps of 27 and 20 pixels
    // the 28-pixel cells overlap, and the last row reaches y 728, past the bottom edge.
    const float x = 100.0f + float(i % 40) * 27, y = 560.0f + float(i / 40) * 20;
    glyphs.push_back(rect(x, y, x + 28, y + 28, 0, 0, 1, 1, 0xFFFFFFFF));
  }
  // 600 of the texture's 1280 columns for a quad 600 pixels wide, which keeps one texel per pixel.
  // The message window does the same with 166 of 720 rows.
  const float u600 = 600.0f / 1280;
  const auto left = rect(0, 0, 600, 720, 0, 0, u600, 1),
             mid = rect(340, 0, 940, 720, 0, 0, u600, 1),
             right = rect(680, 0, 1280, 720, 0, 0, u600, 1);
  const auto window = rect(0, 554, 1280, 720, 0, 0, 1, 166.0f / 720, 0xD0FFFFFF);
  run(state, [&](Device* d) {
    d->begin_scene();
    draw_picture(d, bench().picture, kFull, false, kBlendZero);
    for (const auto* p : {&left, &mid, &right})
      draw_picture(d, bench().picture, *p, true, kBlendInvSrcAlpha);
    draw_picture(d, bench().picture, window, true, kBlendInvSrcAlpha);
    for (const auto& g : glyphs)
      draw_picture(d, bench().glyph, g, true, kBlendInvSrcAlpha, kBlendOpAdd, 255);
    d->end_scene();
  });
}

// The text of a full message window: 300 tinted 28x28 glyphs.
void BM_Glyphs(benchmark::State& state) {
  filters(bench().device, kFilterPoint);
  std::vector<std::vector<Vtx>> glyphs;
  for (int i = 0; i < 300; ++i) {
    const float x = 100.0f + float(i % 40) * 27, y = 560.0f + float(i / 40) * 20;
    glyphs.push_back(rect(x, y, x + 28, y + 28, 0, 0, 1, 1, 0xFFFFFFFF));
  }
  run(state, [&](Device* d) {
    for (const auto& g : glyphs)
      draw_picture(d, bench().glyph, g, true, kBlendInvSrcAlpha, kBlendOpAdd, 255);
  });
}

// Real time is used because the CPU time of the calling thread would leave out the work done by
// the worker threads.
#define THREADS ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_OpaqueCopy) THREADS;
BENCHMARK(BM_AlphaBlend) THREADS;
BENCHMARK(BM_Additive) THREADS;
BENCHMARK(BM_Masked) THREADS;
BENCHMARK(BM_RotatedLinear) THREADS;
BENCHMARK(BM_TypicalFrame) THREADS;
BENCHMARK(BM_Glyphs)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
