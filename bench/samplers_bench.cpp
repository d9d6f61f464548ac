// The route's two dearest filtered paths beside the rasteriser's fastest filtered draw of the same
// pixels, on one device thread: the viewport's stretch of a 640x360 picture over 1280x720 beside
// the scaled present (the same picture drawn as a textured quad over the same target), and the
// radial burst (a 1536x1536 quad turned about the screen's centre, its 256x256 picture tinted in
// full and added) beside the same quad unturned. The ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/device_draw.h"
#include "bench/headless_window.h"
#include "bench/ratio_reporter.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_testing.h"

namespace {

using namespace benchdraw;

// Every benchmark here reports this count, 921600, as its items per iteration, so the item rates
// are target pixels per second whatever the size of the source picture.
constexpr int kW = 1280, kH = 720;
constexpr int64_t kPixels = int64_t(kW) * kH;

// Steps the caller's state modulo 2^32, then folds its high bits into the low ones, which on their
// own repeat with short periods in such a generator.
uint32_t next_random(uint32_t* s) {
  *s = *s * 1664525u + 1013904223u;
  return *s ^ (*s >> 13);
}

// The window, device, target and pictures shared by the benchmarks, built once and released in the
// reverse direction: surfaces and textures first, then the device, the system and the window they
// depend on.
struct World {
  plat::WindowHandle window = nullptr;
  System* system = nullptr;
  Device* device = nullptr;
  Texture* target = nullptr;
  Surface* target_level = nullptr;
  Surface* small = nullptr;  // the viewport's 640x360 picture as a surface
  Texture* small_tex = nullptr;
  Texture* rays = nullptr;  // the burst's picture: white, its alpha in rays

  World() {
    window = bench_support::HeadlessWindow("SamplersBench", kW, kH);
    system = create_system(32);
    PresentParameters pp;
    pp.back_buffer_width = kW;
    pp.back_buffer_height = kH;
    pp.device_window = window;
    system->create_device(0, kDeviceHal, window, 0x24, &pp, &device);
    set_max_threads(device, 1);
    device->create_texture(kW, kH, 1, kUsageRenderTarget, kFormatX8R8G8B8, kPoolDefault, &target);
    target->get_surface_level(0, &target_level);
    device->set_render_target(0, target_level);
    // The fixed seed gives the same picture on each run, and both small and small_tex are filled
    // from it, so the stretch and the textured quad sample equal pixels.
    uint32_t seed = 1;
    std::vector<uint32_t> picture(size_t(640) * 360);
    for (uint32_t& p : picture) p = next_random(&seed) | 0xFF000000u;
    device->create_offscreen_plain_surface(640, 360, kFormatX8R8G8B8, kPoolDefault, &small);
    fill(small, picture, 640, 360);
    device->create_texture(640, 360, 1, 0, kFormatX8R8G8B8, kPoolManaged, &small_tex);
    fill_texture(small_tex, picture, 640, 360);
    std::vector<uint32_t> burst(size_t(256) * 256);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        // The angle round the centre, scaled from -pi..pi to -12..12, so the cosine runs through
        // about 3.8 periods in a full turn and meets itself where atan2 wraps. The centre 127.5
        // falls between texels, so both arguments are never zero together. At x 255, y 127 the
        // result is about -0.015 and alpha rounds to 255.
        const double a = std::atan2(y - 127.5, x - 127.5) * 12 / 3.14159265;
        const uint32_t alpha = uint32_t(std::lround(127.5 + 127.5 * std::cos(a)));
        burst[size_t(y) * 256 + size_t(x)] = alpha << 24 | 0xFFFFFFu;
      }
    device->create_texture(256, 256, 1, 0, kFormatA8R8G8B8, kPoolManaged, &rays);
    fill_texture(rays, burst, 256, 256);
  }
  ~World() {
    rays->release();
    small_tex->release();
    small->release();
    target_level->release();
    target->release();
    device->release();
    system->release();
    plat::destroy_window(window);
  }
  static void fill(Surface* s, const std::vector<uint32_t>& px, int w, int h) {
    LockedRect lr;
    s->lock_rect(&lr, nullptr, 0);
    // Rows are stepped by the lock's pitch, which may be larger than w * 4.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        encode_pixel(kFormatX8R8G8B8, px[size_t(y * w + x)],
                     static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4);
    s->unlock_rect();
  }
  static void fill_texture(Texture* t, const std::vector<uint32_t>& px, int w, int h) {
    LockedRect lr;
    t->lock_rect(0, &lr, nullptr, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &px[size_t(y * w + x)],
                    4);
    t->unlock_rect(0);
  }
};

World& world() {
  // Built on the first call. run() makes that call ahead of its timing loop, so the setup isn't
  // measured.
  static World w;
  return w;
}

void draw(Device* d, Texture* t, const std::vector<Vtx>& v, bool tinted_additive) {
  filters(d, kFilterLinear);
  d->set_render_state(kRsCullMode, kCullNone);
  // With the factor's alpha at 255 the blend takes its first argument, the diffuse colour, in
  // full; the texture then contributes only its alpha, multiplied by the diffuse alpha.
  d->set_render_state(kRsTextureFactor, tinted_additive ? 0xFFFFFFFFu : 0x00FFFFFFu);
  if (tinted_additive)
    stage(d, 0, kTopBlendFactorAlpha, kTaDiffuse, kTaTexture, kTopModulate, kTaTexture, kTaDiffuse);
  else
    stage(d, 0, kTopSelectArg1, kTaTexture, kTaCurrent, kTopSelectArg1, kTaTexture, kTaCurrent);
  stage(d, 1, kTopDisable, kTaTexture, kTaCurrent, kTopDisable, kTaTexture, kTaCurrent);
  // The blend factors below matter only when blending is on: source times its alpha, added to the
  // target. Otherwise the quad overwrites the target.
  d->set_render_state(kRsAlphaBlendEnable, tinted_additive);
  d->set_render_state(kRsSrcBlend, kBlendSrcAlpha);
  d->set_render_state(kRsDestBlend, kBlendOne);
  d->set_render_state(kRsBlendOp, kBlendOpAdd);
  d->set_texture(0, t);
  d->set_fvf(0x3C4);
  // Two strip triangles read four vertices, so v must hold four in strip order.
  d->draw_primitive_up(kTriangleStrip, 2, v.data(), sizeof(Vtx));
}

// The burst's square of 1536 pixels about the centre, turned by `angle`.
std::vector<Vtx> burst_quad(float angle) {
  // The square's inner radius of 768 exceeds the screen's half diagonal, about 734, so it covers
  // the whole target at any angle and the turned and unturned draws fill the same pixels.
  auto v = rect(640 - 768, 360 - 768, 640 + 768, 360 + 768, 0, 0, 1, 1, 0xFF8000FFu);
  const float c = std::cos(angle), s = std::sin(angle);
  for (Vtx& t : v) {
    // Both offsets are taken before t.x is overwritten. The half pixel is added for the turn and
    // removed after it, so an angle of 0 leaves the corners where they were.
    const float x = t.x + 0.5f - 640, y = t.y + 0.5f - 360;
    t.x = 640 + x * c - y * s - 0.5f;
    t.y = 360 + x * s + y * c - 0.5f;
  }
  return v;
}

// Times one scene per iteration, with body issuing the draws between begin and end.
void run(benchmark::State& state, const std::function<void(Device*)>& body) {
  Device* d = world().device;
  for (auto _ : state) {
    d->begin_scene();
    body(d);
    d->end_scene();
    // Reading a pixel waits for the draws, as a frame's present does.
    LockedRect lr;
    world().target_level->lock_rect(&lr, nullptr, kLockReadOnly);
    benchmark::DoNotOptimize(*static_cast<uint32_t*>(lr.bits));
    world().target_level->unlock_rect();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_ViewportStretch(benchmark::State& state) {
  run(state, [](Device* d) {
    d->stretch_rect(world().small, nullptr, world().target_level, nullptr, kFilterLinear);
  });
}
BENCHMARK(BM_ViewportStretch);

void BM_ScaledPresent(benchmark::State& state) {
  run(state, [](Device* d) { draw(d, world().small_tex, rect(0, 0, kW, kH, 0, 0, 1, 1), false); });
}
BENCHMARK(BM_ScaledPresent);

void BM_Burst(benchmark::State& state) {
  // At 0.8 radians, about 46 degrees, a step along a target row moves through the picture in both
  // u and v by similar amounts.
  const auto v = burst_quad(0.8f);
  run(state, [&v](Device* d) { draw(d, world().rays, v, true); });
}
BENCHMARK(BM_Burst);

void BM_BurstUnturned(benchmark::State& state) {
  // Unturned, a target row stays on one v, so only u changes along it.
  const auto v = burst_quad(0.0f);
  run(state, [&v](Device* d) { draw(d, world().rays, v, true); });
}
BENCHMARK(BM_BurstUnturned);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ns = [&](const char* name) {
    const double r = reporter.item_rate[name];
    // Turns pixels per second into nanoseconds a pixel: 100 million a second gives 10. Without a
    // positive rate the result is 0, and the checks below then skip that pair's line, as when a
    // filter selects only one of the two.
    return r > 0 ? 1e9 / r : 0.0;
  };
  const double stretch = ns("BM_ViewportStretch"), present = ns("BM_ScaledPresent");
  const double burst = ns("BM_Burst"), unturned = ns("BM_BurstUnturned");
  if (stretch > 0 && present > 0)
    std::printf("\nviewport stretch %.2f ns a pixel, scaled present %.2f: %.2fx\n", stretch,
                present, stretch / present);
  if (burst > 0 && unturned > 0)
    std::printf("burst turned %.2f ns a pixel, unturned %.2f: %.2fx (one copy of the burst %.2f ms)\n",
                burst, unturned, burst / unturned, burst * double(kPixels) * 1e-6);
  benchmark::Shutdown();
  return 0;
}
