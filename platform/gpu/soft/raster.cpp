// The rasteriser: coverage of pre-transformed triangles, texture sampling, the texture-stage
// combiner and blending, with a shortcut for axis-aligned quads and bands over threads.
//
// Rules where the original hardware leaves precision open (the tests hold a plain copy of them):
// - Vertex positions snap to 1/256 pixel; a pixel is covered when its centre (integer x, y) is
//   inside, edges by the top-left rule.
// - A strip of four vertices that forms a parallelogram (opposite corners summing to the same
//   point within 1/1024 pixel, and the same for every coordinate set within 1/65536) takes its
//   texture coordinates from one affine map through its first three vertices; any other
//   triangle from its own three vertices. Maps are evaluated in double precision at the pixel
//   centre, as a0 + (A*(x - x0) + B*(y - y0)); rhw is taken as constant.
// - Shading is flat: each triangle has the colour of its first vertex.
// - Point sampling takes texel floor(u*width); linear sampling puts u*width - 0.5 in 1/256 texel
//   steps and weights the four texels by those 8-bit fractions, rounding once at the end.
//   Anything but clamp addressing wraps. A stage minifies (and uses its MINFILTER) when one
//   pixel covers more than one texel of area, else it uses MAGFILTER.
// - Channel arithmetic is 8-bit with x*y/255 rounded to nearest; ADDSIGNED is a + b - 128;
//   blending is round((s*fs +/- d*fd)/255) clamped to 0..255. A stage without a texture reads
//   opaque white. Formats without alpha write 255 into their unused bits.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <thread>

#include <immintrin.h>

#include "platform/gpu/soft/pixel.h"
#include "platform/gpu/soft/soft.h"

// Hot loops get an AVX2 clone beside the SSE2 one, picked at load time by the processor. Clang
// (used for the sanitizer builds) does not clone templates, so there they stay SSE2 only; loops
// the compiler cannot vectorise by itself have explicit AVX2 variants chosen at run time.
#if defined(__clang__)
#define QUILLON_SIMD_CLONES
#else
#define QUILLON_SIMD_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace plat::gpu {

// --- band pool -----------------------------------------------------------------------------------

// Bands are handed out under the mutex; the caller takes bands too and returns when all are done.
struct BandPool::Impl {
  std::mutex m;
  std::condition_variable wake, done;
  std::vector<std::thread> workers;
  const std::function<void(int)>* job = nullptr;
  int bands = 0;
  int next = 0;
  std::atomic<int> finished{0};
  std::atomic<uint64_t> generation{0};
  std::atomic<bool> stop{false};

  void work_loop() {
    uint64_t seen = 0;
    for (;;) {
      std::unique_lock<std::mutex> lk(m);
      wake.wait(lk, [&] { return stop.load() || generation.load() != seen; });
      if (stop.load()) return;
      seen = generation.load();
      drain(lk);
    }
  }
  // Takes bands until none is left; called with the lock held.
  void drain(std::unique_lock<std::mutex>& lk) {
    while (job && next < bands) {
      const int b = next++;
      const std::function<void(int)>* j = job;
      lk.unlock();
      (*j)(b);
      lk.lock();
      if (finished.fetch_add(1) + 1 == bands) done.notify_all();
    }
  }
};

BandPool::BandPool(int threads) : impl_(std::make_unique<Impl>()), threads_(threads) {
  for (int i = 1; i < threads; ++i) impl_->workers.emplace_back([this] { impl_->work_loop(); });
}

BandPool::~BandPool() {
  {
    std::lock_guard<std::mutex> g(impl_->m);
    impl_->stop = true;
  }
  impl_->wake.notify_all();
  for (std::thread& t : impl_->workers) t.join();
}

void BandPool::run(int bands, const std::function<void(int)>& job) {
  if (bands <= 1 || impl_->workers.empty()) {
    for (int b = 0; b < bands; ++b) job(b);
    return;
  }
  std::unique_lock<std::mutex> lk(impl_->m);
  impl_->job = &job;
  impl_->bands = bands;
  impl_->next = 0;
  impl_->finished = 0;
  impl_->generation.fetch_add(1, std::memory_order_release);
  impl_->wake.notify_all();
  impl_->drain(lk);
  impl_->done.wait(lk, [&] { return impl_->finished.load() == impl_->bands; });
  impl_->job = nullptr;
}

namespace {

constexpr int kChunk = 256;

inline uint32_t div255(uint32_t x) {
  return (x + 128 + ((x + 128) >> 8)) >> 8;
}

// --- sampling ------------------------------------------------------------------------------------

inline int64_t floor_to_int(double t) {
  if (!(t > -1e15)) return -1000000000000000LL;  // also NaN
  if (t > 1e15) return 1000000000000000LL;
  const int64_t i = int64_t(t);  // truncates; one lower for negative fractions
  return i - (double(i) > t);
}

inline int address(int64_t i, int n, uint32_t mode) {
  if (mode == kAddressClamp) return int(std::clamp<int64_t>(i, 0, n - 1));
  const int64_t r = i % n;
  return int(r < 0 ? r + n : r);
}

inline uint32_t texel(const RasterTexture& t, int x, int y) {
  const uint8_t* p = t.bits + size_t(y) * size_t(t.pitch);
  switch (t.format) {
    case kFormatA8R8G8B8: {
      uint32_t w;
      std::memcpy(&w, p + size_t(x) * 4, 4);
      return w;
    }
    case kFormatX8R8G8B8: {
      uint32_t w;
      std::memcpy(&w, p + size_t(x) * 4, 4);
      return w | 0xFF000000u;
    }
    case kFormatA8:
      return uint32_t(p[x]) << 24;
    case kFormatR8G8B8:
      return decode_inline(t.format, p + size_t(x) * 3);
    case kFormatA8B8G8R8:
    case kFormatX8B8G8R8:
      return decode_inline(t.format, p + size_t(x) * 4);
    default:
      return decode_inline(t.format, p + size_t(x) * 2);
  }
}

// Two channels in the 32-bit lanes of a 64-bit word: lane sums stay below 2^24.
inline uint64_t spread(uint32_t t) {
  return (uint64_t(t & 0x00FF0000u) << 16) | (t & 0xFFu);
}

inline uint32_t bilerp(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fx,
                       uint32_t fy) {
  const uint64_t ix = 256 - fx, iy = 256 - fy;
  auto pair = [&](int sh) {
    const uint64_t top = spread(t00 >> sh) * ix + spread(t10 >> sh) * fx;
    const uint64_t bot = spread(t01 >> sh) * ix + spread(t11 >> sh) * fx;
    const uint64_t v =
        ((top * iy + bot * fy + 0x0000800000008000ull) >> 16) & 0x000000FF000000FFull;
    return uint32_t(v) | uint32_t(v >> 16);
  };
  return pair(0) | pair(8) << 8;
}

// Texel coordinates of one axis: point sampling gives i0 only; linear sampling i0, i1 and the
// 8-bit fraction toward i1.
struct AxisSample {
  int i0, i1;
  uint32_t f;
};

inline AxisSample axis_sample(double u, int n, uint32_t mode, bool linear) {
  if (!linear) {
    const int i = address(floor_to_int(u * n), n, mode);
    return {i, i, 0};
  }
  const int64_t t = floor_to_int((u * n - 0.5) * 256.0);
  const int64_t i = t >> 8;
  return {address(i, n, mode), address(i + 1, n, mode), uint32_t(t & 255)};
}

inline uint32_t sample(const RasterTexture& t, const AxisSample& x, const AxisSample& y,
                       bool linear) {
  if (!linear) return texel(t, x.i0, y.i0);
  return bilerp(texel(t, x.i0, y.i0), texel(t, x.i1, y.i0), texel(t, x.i0, y.i1),
                texel(t, x.i1, y.i1), x.f, y.f);
}

// --- combiner kernels ----------------------------------------------------------------------------

inline uint32_t op_channel(uint32_t op, uint32_t a, uint32_t b, uint32_t f) {
  switch (op) {
    case kTopSelectArg2:
      return b;
    case kTopModulate:
      return div255(a * b);
    case kTopAdd:
      return std::min(a + b, 255u);
    case kTopAddSigned:
      return uint32_t(std::clamp(int(a + b) - 128, 0, 255));
    case kTopBlendDiffuseAlpha:
    case kTopBlendTextureAlpha:
    case kTopBlendFactorAlpha:
      return div255(a * f + b * (255 - f));
    default:  // SELECTARG1, and operations the device does not offer
      return a;
  }
}

template <uint32_t OP>
QUILLON_SIMD_CLONES void colour_kernel(const uint32_t* __restrict a, const uint32_t* __restrict b,
                                       const uint32_t* __restrict f, uint32_t* __restrict out,
                                       int n) {
  for (int i = 0; i < n; ++i) {
    const uint32_t x = a[i], y = b[i];
    if constexpr (OP == kTopSelectArg1) {
      out[i] = x & 0x00FFFFFFu;
    } else if constexpr (OP == kTopSelectArg2) {
      out[i] = y & 0x00FFFFFFu;
    } else if constexpr (OP == kTopBlendFactorAlpha) {
      // x*f + y*(255-f) stays within 65025 per lane, so two channels share each multiply.
      const uint32_t fa = f[i] >> 24, fi = 255 - fa;
      const uint32_t rb = (x & 0x00FF00FFu) * fa + (y & 0x00FF00FFu) * fi;
      const uint32_t g = ((x >> 8) & 0xFFu) * fa + ((y >> 8) & 0xFFu) * fi;
      out[i] =
          (((rb + 0x00800080u) + (((rb + 0x00800080u) >> 8) & 0x00FF00FFu)) >> 8 & 0x00FF00FFu) |
          div255(g) << 8;
    } else {
      const uint32_t fa = f[i] >> 24;
      out[i] = op_channel(OP, x & 255, y & 255, fa) |
               op_channel(OP, x >> 8 & 255, y >> 8 & 255, fa) << 8 |
               op_channel(OP, x >> 16 & 255, y >> 16 & 255, fa) << 16;
    }
  }
}

template <uint32_t OP>
QUILLON_SIMD_CLONES void alpha_kernel(const uint32_t* __restrict a, const uint32_t* __restrict b,
                                      const uint32_t* __restrict f, uint32_t* __restrict out,
                                      int n) {
  for (int i = 0; i < n; ++i) out[i] |= op_channel(OP, a[i] >> 24, b[i] >> 24, f[i] >> 24) << 24;
}

using Kernel = void (*)(const uint32_t*, const uint32_t*, const uint32_t*, uint32_t*, int);

Kernel colour_kernel_for(uint32_t op) {
  switch (op) {
    case kTopSelectArg2:
      return colour_kernel<kTopSelectArg2>;
    case kTopModulate:
      return colour_kernel<kTopModulate>;
    case kTopAdd:
      return colour_kernel<kTopAdd>;
    case kTopAddSigned:
      return colour_kernel<kTopAddSigned>;
    case kTopBlendDiffuseAlpha:
    case kTopBlendTextureAlpha:
    case kTopBlendFactorAlpha:
      return colour_kernel<kTopBlendFactorAlpha>;
    default:
      return colour_kernel<kTopSelectArg1>;
  }
}

Kernel alpha_kernel_for(uint32_t op) {
  switch (op) {
    case kTopSelectArg2:
      return alpha_kernel<kTopSelectArg2>;
    case kTopModulate:
      return alpha_kernel<kTopModulate>;
    case kTopAdd:
      return alpha_kernel<kTopAdd>;
    case kTopAddSigned:
      return alpha_kernel<kTopAddSigned>;
    case kTopBlendDiffuseAlpha:
    case kTopBlendTextureAlpha:
    case kTopBlendFactorAlpha:
      return alpha_kernel<kTopBlendFactorAlpha>;
    default:
      return alpha_kernel<kTopSelectArg1>;
  }
}

// --- blending ------------------------------------------------------------------------------------

inline uint32_t factor(uint32_t code, uint32_t sa) {
  switch (code) {
    case kBlendZero:
      return 0;
    case kBlendSrcAlpha:
      return sa;
    case kBlendInvSrcAlpha:
      return 255 - sa;
    default:  // ONE, and factors the program never asks for
      return 255;
  }
}

// Factors and operation for combinations without their own kernel.
struct RuntimeBlend {
  uint32_t sf = kBlendOne, df = kBlendZero, op = kBlendOpAdd;
};

using BlendFn = void (*)(const uint32_t* src, uint32_t* dst, int n, uint32_t or_mask,
                         const RuntimeBlend& b);

// The same rounding as div255, on the two 16-bit lanes of 0x00XX00XX (each at most 65025).
inline uint32_t div255_pair(uint32_t x) {
  x += 0x00800080u;
  return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Channels times an 8-bit factor, rounded: div255(c * f) for all four channels at once.
inline uint32_t scale4(uint32_t c, uint32_t f) {
  return div255_pair((c & 0x00FF00FFu) * f) | div255_pair(((c >> 8) & 0x00FF00FFu) * f) << 8;
}

// Per-lane saturation of two 9-bit sums to 255.
inline uint32_t saturate_pair(uint32_t x) {
  const uint32_t over = (x & 0x01000100u) >> 8;
  return (x | (over * 0xFFu)) & 0x00FF00FFu;
}

// Per-lane a - b clamped at 0 (a, b at most 255 in each lane).
inline uint32_t subtract_pair(uint32_t a, uint32_t b) {
  const uint32_t x = (a | 0x01000100u) - b;
  const uint32_t keep = (x & 0x01000100u) >> 8;
  return x & (keep * 0xFFu) & 0x00FF00FFu;
}

// Exact equivalents of blend_pixel for the program's three blends, two channels per multiply:
// s*a + d*(255-a) never exceeds 65025, and with a destination factor of one
// round((s*a +/- 255*d)/255) = round(s*a/255) +/- d, since x/255 never ends in one half.
template <uint32_t SF, uint32_t DF, uint32_t OP>
inline uint32_t blend_fast(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  if constexpr (SF == kBlendSrcAlpha && DF == kBlendInvSrcAlpha && OP == kBlendOpAdd) {
    const uint32_t ia = 255 - a;
    const uint32_t rb = (s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia;
    const uint32_t ag = ((s >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * ia;
    return div255_pair(rb) | div255_pair(ag) << 8;
  } else {
    const uint32_t sa = scale4(s, a);
    const uint32_t s_rb = sa & 0x00FF00FFu, s_ag = (sa >> 8) & 0x00FF00FFu;
    const uint32_t d_rb = d & 0x00FF00FFu, d_ag = (d >> 8) & 0x00FF00FFu;
    if constexpr (OP == kBlendOpAdd)
      return saturate_pair(d_rb + s_rb) | saturate_pair(d_ag + s_ag) << 8;
    else if constexpr (OP == kBlendOpSubtract)
      return subtract_pair(s_rb, d_rb) | subtract_pair(s_ag, d_ag) << 8;
    else
      return subtract_pair(d_rb, s_rb) | subtract_pair(d_ag, s_ag) << 8;
  }
}

template <uint32_t SF, uint32_t DF, uint32_t OP>
QUILLON_SIMD_CLONES void blend_kernel(const uint32_t* __restrict src, uint32_t* __restrict dst,
                                      int n, uint32_t or_mask, const RuntimeBlend&) {
  for (int i = 0; i < n; ++i) dst[i] = blend_fast<SF, DF, OP>(src[i], dst[i]) | or_mask;
}

void copy_kernel(const uint32_t* src, uint32_t* dst, int n, uint32_t or_mask, const RuntimeBlend&) {
  for (int i = 0; i < n; ++i) dst[i] = src[i] | or_mask;
}

template <uint32_t OP>
void runtime_blend_kernel(const uint32_t* src, uint32_t* dst, int n, uint32_t or_mask,
                          const RuntimeBlend& b) {
  for (int i = 0; i < n; ++i) {
    const uint32_t s = src[i], d = dst[i], sa = s >> 24;
    const uint32_t fs = factor(b.sf, sa), fd = factor(b.df, sa);
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
      const int ps = int((s >> sh & 255) * fs), pd = int((d >> sh & 255) * fd);
      int x = OP == kBlendOpSubtract ? ps - pd : OP == kBlendOpRevSubtract ? pd - ps : ps + pd;
      out |= div255(uint32_t(std::clamp(x, 0, 65025))) << sh;
    }
    dst[i] = out | or_mask;
  }
}

BlendFn blend_for(const RasterState& s, RuntimeBlend* rb) {
  if (!s.blend) return copy_kernel;
  const uint32_t op = s.blend_op == kBlendOpSubtract || s.blend_op == kBlendOpRevSubtract
                          ? s.blend_op
                          : kBlendOpAdd;
  if (s.src_blend == kBlendSrcAlpha && s.dest_blend == kBlendInvSrcAlpha && op == kBlendOpAdd)
    return blend_kernel<kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd>;
  if (s.src_blend == kBlendSrcAlpha && s.dest_blend == kBlendOne) {
    if (op == kBlendOpAdd) return blend_kernel<kBlendSrcAlpha, kBlendOne, kBlendOpAdd>;
    if (op == kBlendOpSubtract) return blend_kernel<kBlendSrcAlpha, kBlendOne, kBlendOpSubtract>;
    return blend_kernel<kBlendSrcAlpha, kBlendOne, kBlendOpRevSubtract>;
  }
  *rb = RuntimeBlend{s.src_blend, s.dest_blend, op};
  if (op == kBlendOpSubtract) return runtime_blend_kernel<kBlendOpSubtract>;
  if (op == kBlendOpRevSubtract) return runtime_blend_kernel<kBlendOpRevSubtract>;
  return runtime_blend_kernel<kBlendOpAdd>;
}

// --- primitive set-up ----------------------------------------------------------------------------

struct Plane {
  double a0 = 0, A = 0, B = 0;
  double at(double dx, double dy) const { return a0 + (A * dx + B * dy); }
};

struct Map {
  double x0 = 0, y0 = 0;
  Plane u[kMaxStages], v[kMaxStages];
  bool minify[kMaxStages] = {};
};

struct Tri {
  int64_t X[3], Y[3];
  int64_t bias[3];
  int row0, row1;  // rows that may be covered, [row0, row1)
  int col0, col1;
  uint32_t diffuse;
  int map;
};

constexpr double kMaxCoord = 1048576.0;

bool sane(const RasterVertex& v) {
  return std::fabs(v.x) <= kMaxCoord && std::fabs(v.y) <= kMaxCoord;  // false for NaN
}

bool make_map(const RasterVertex& p0, const RasterVertex& p1, const RasterVertex& p2,
              const RasterState& s, Map* m) {
  const double dx1 = double(p1.x) - p0.x, dy1 = double(p1.y) - p0.y;
  const double dx2 = double(p2.x) - p0.x, dy2 = double(p2.y) - p0.y;
  const double det = dx1 * dy2 - dx2 * dy1;
  if (det == 0) return false;
  m->x0 = p0.x;
  m->y0 = p0.y;
  for (int st = 0; st < int(kMaxStages); ++st) {
    for (int c = 0; c < 2; ++c) {
      const double a0 = p0.uv[st][c];
      const double d1 = double(p1.uv[st][c]) - a0, d2 = double(p2.uv[st][c]) - a0;
      Plane& pl = c == 0 ? m->u[st] : m->v[st];
      pl.a0 = a0;
      pl.A = (d1 * dy2 - d2 * dy1) / det;
      pl.B = (d2 * dx1 - d1 * dx2) / det;
    }
    if (st < s.stage_count && s.stages[st].texture.bits) {
      const double w = s.stages[st].texture.width, h = s.stages[st].texture.height;
      const double area =
          std::fabs((m->u[st].A * w) * (m->v[st].B * h) - (m->u[st].B * w) * (m->v[st].A * h));
      m->minify[st] = area > 1.0;
    }
  }
  return true;
}

int64_t snap(float v) {
  return int64_t(std::llround(double(v) * 256.0));
}

int64_t floor_div(int64_t n, int64_t d) {  // d > 0
  return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// Adds the triangle when it survives culling; `odd` triangles of a strip wind the other way.
void add_tri(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, bool odd,
             const RasterState& s, int map, uint32_t diffuse, std::vector<Tri>& out) {
  Tri t;
  t.X[0] = snap(a.x), t.Y[0] = snap(a.y);
  t.X[1] = snap(b.x), t.Y[1] = snap(b.y);
  t.X[2] = snap(c.x), t.Y[2] = snap(c.y);
  const int64_t area =
      (t.X[1] - t.X[0]) * (t.Y[2] - t.Y[0]) - (t.Y[1] - t.Y[0]) * (t.X[2] - t.X[0]);
  if (area == 0) return;
  // Positive area winds clockwise on the screen (y grows downwards).
  const bool clockwise = (area > 0) != odd;
  if (s.cull == kCullCcw && !clockwise) return;
  if (s.cull == kCullCw && clockwise) return;
  if (area < 0) {
    std::swap(t.X[1], t.X[2]);
    std::swap(t.Y[1], t.Y[2]);
  }
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int64_t dx = t.X[j] - t.X[i], dy = t.Y[j] - t.Y[i];
    const bool top = dy == 0 && dx > 0;
    const bool left = dy < 0;
    t.bias[i] = (top || left) ? 0 : 1;
  }
  const int64_t ymin = std::min({t.Y[0], t.Y[1], t.Y[2]}),
                ymax = std::max({t.Y[0], t.Y[1], t.Y[2]});
  const int64_t xmin = std::min({t.X[0], t.X[1], t.X[2]}),
                xmax = std::max({t.X[0], t.X[1], t.X[2]});
  t.row0 = int(std::max<int64_t>(s.clip.top, -floor_div(-ymin, 256)));
  t.row1 = int(std::min<int64_t>(s.clip.bottom, floor_div(ymax, 256) + 1));
  t.col0 = int(std::max<int64_t>(s.clip.left, -floor_div(-xmin, 256)));
  t.col1 = int(std::min<int64_t>(s.clip.right, floor_div(xmax, 256) + 1));
  if (t.row0 >= t.row1 || t.col0 >= t.col1) return;
  t.diffuse = diffuse;
  t.map = map;
  out.push_back(t);
}

// Covered columns [*lo, *hi) of one row.
bool span_of(const Tri& t, int row, int* lo, int* hi) {
  int64_t l = t.col0, h = t.col1 - 1;
  const int64_t py = int64_t(row) * 256;
  for (int i = 0; i < 3 && l <= h; ++i) {
    const int j = (i + 1) % 3;
    const int64_t dx = t.X[j] - t.X[i], dy = t.Y[j] - t.Y[i];
    // E(px) = dx*(py - Yi) - dy*(px*256 - Xi) >= bias
    const int64_t ka = -dy * 256;
    const int64_t kb = dx * (py - t.Y[i]) + dy * t.X[i];
    const int64_t need = t.bias[i] - kb;
    if (ka == 0) {
      if (need > 0) return false;
    } else if (ka > 0) {
      l = std::max(l, -floor_div(-need, ka));
    } else {
      h = std::min(h, floor_div(-need, -ka));
    }
  }
  if (l > h) return false;
  *lo = int(l);
  *hi = int(h + 1);
  return true;
}

// --- the span pipeline ---------------------------------------------------------------------------

struct StagePlan {
  bool fetch = false;  // the stage reads its texture
  Kernel colour = nullptr, alpha = nullptr;
};

struct Plan {
  const RasterState* s;
  StagePlan stage[kMaxStages];
  BlendFn blend;
  RuntimeBlend runtime;
  uint32_t or_mask;  // bits a target format without alpha keeps set
  bool direct;       // target pixels are 32-bit A8R8G8B8 words
};

bool uses(uint32_t a1, uint32_t a2, uint32_t arg) {
  return (a1 & 0xF) == arg || (a2 & 0xF) == arg;
}

Plan make_plan(const RasterState& s) {
  Plan p;
  p.s = &s;
  for (int i = 0; i < s.stage_count; ++i) {
    const RasterStage& st = s.stages[i];
    StagePlan& sp = p.stage[i];
    const uint32_t aop = st.alpha_op == kTopDisable ? kTopSelectArg1 : st.alpha_op;
    sp.fetch = uses(st.color_arg1, st.color_arg2, kTaTexture) ||
               uses(st.alpha_arg1, st.alpha_arg2, kTaTexture) ||
               st.color_op == kTopBlendTextureAlpha || aop == kTopBlendTextureAlpha;
    sp.colour = colour_kernel_for(st.color_op);
    sp.alpha = alpha_kernel_for(aop);
  }
  p.blend = blend_for(s, &p.runtime);
  p.direct = s.target.format == kFormatA8R8G8B8 || s.target.format == kFormatX8R8G8B8;
  p.or_mask = format_has_alpha(s.target.format) ? 0 : 0xFF000000u;
  return p;
}

// Where the texels of one chunk come from.
struct Fetch {
  virtual void get(int stage, int row, int x0, int n, uint32_t* out) const = 0;
};

struct Buffers {
  uint32_t tex[kMaxStages][kChunk];
  uint32_t diffuse[kChunk], tfactor[kChunk], white[kChunk];
  uint32_t cur[kChunk], next[kChunk], dst[kChunk];
};

const uint32_t* arg_array(uint32_t arg, int stage, const uint32_t* current, Buffers& b) {
  switch (arg & 0xF) {
    case kTaDiffuse:
      return b.diffuse;
    case kTaCurrent:
      return current;
    case kTaTexture:
      return b.tex[stage];
    case kTaTFactor:
      return b.tfactor;
    default:
      return b.white;
  }
}

void shade_span(const Plan& p, const Fetch& fetch, int row, int x0, int x1, uint32_t diffuse,
                Buffers& b) {
  const RasterState& s = *p.s;
  for (int x = x0; x < x1; x += kChunk) {
    const int n = std::min(kChunk, x1 - x);
    for (int i = 0; i < n; ++i) b.diffuse[i] = diffuse;
    const uint32_t* current = b.diffuse;
    uint32_t* out = b.cur;
    for (int st = 0; st < s.stage_count; ++st) {
      const RasterStage& rs = s.stages[st];
      const StagePlan& sp = p.stage[st];
      if (sp.fetch) {
        if (rs.texture.bits) {
          fetch.get(st, row, x, n, b.tex[st]);
        } else {
          for (int i = 0; i < n; ++i) b.tex[st][i] = 0xFFFFFFFFu;
        }
      }
      const uint32_t* factor_src = rs.color_op == kTopBlendDiffuseAlpha   ? b.diffuse
                                   : rs.color_op == kTopBlendTextureAlpha ? b.tex[st]
                                                                          : b.tfactor;
      sp.colour(arg_array(rs.color_arg1, st, current, b), arg_array(rs.color_arg2, st, current, b),
                factor_src, out, n);
      const uint32_t aop = rs.alpha_op;
      const uint32_t* afactor = aop == kTopBlendDiffuseAlpha   ? b.diffuse
                                : aop == kTopBlendTextureAlpha ? b.tex[st]
                                                               : b.tfactor;
      if (aop == kTopDisable) {
        sp.alpha(current, current, afactor, out, n);
      } else {
        sp.alpha(arg_array(rs.alpha_arg1, st, current, b), arg_array(rs.alpha_arg2, st, current, b),
                 afactor, out, n);
      }
      current = out;
      out = out == b.cur ? b.next : b.cur;
    }
    const RasterTarget& t = s.target;
    uint8_t* row_ptr = t.bits + size_t(row) * size_t(t.pitch);
    if (p.direct) {
      uint32_t* d = reinterpret_cast<uint32_t*>(row_ptr) + x;
      p.blend(current, d, n, p.or_mask, p.runtime);
    } else {
      const int bpp = format_bytes(t.format);
      for (int i = 0; i < n; ++i) b.dst[i] = decode_pixel(t.format, row_ptr + size_t(x + i) * bpp);
      p.blend(current, b.dst, n, 0, p.runtime);
      for (int i = 0; i < n; ++i) encode_pixel(t.format, b.dst[i], row_ptr + size_t(x + i) * bpp);
    }
  }
}

// Linear samples of a 32-bit texture with clamped addressing, the common case of rotated and
// scaled pictures: the same arithmetic as axis_sample and bilerp, without the per-texel format
// and address switches.
template <bool X8>
QUILLON_SIMD_CLONES void linear_clamped(const RasterTexture& t, const Plane& pu, const Plane& pv,
                                        double dx0, double dy, int n, uint32_t* __restrict out) {
  const int w = t.width, h = t.height;
  const uint32_t or_mask = X8 ? 0xFF000000u : 0;
  // Positions in 1/256 texel. With clamped addressing anything beyond +/-2^30 samples the edge
  // texel exactly as the unbounded value would, so the positions fit 32-bit integers.
  constexpr double kLimit = 1073741824.0;
  alignas(32) int32_t qx[kChunk], qy[kChunk];
  // Two pixels at a time in double lanes: the same operations in the same order as Plane::at,
  // so the positions are bit for bit those of the scalar form. max/min keep their operand
  // order so that NaN clamps to -kLimit, as (t > -kLimit ? t : -kLimit) does.
  const __m128d lo = _mm_set1_pd(-kLimit), hi = _mm_set1_pd(kLimit);
  const __m128d half = _mm_set1_pd(0.5), k256 = _mm_set1_pd(256.0);
  const __m128d ua0 = _mm_set1_pd(pu.a0), uA = _mm_set1_pd(pu.A), uBdy = _mm_set1_pd(pu.B * dy);
  const __m128d va0 = _mm_set1_pd(pv.a0), vA = _mm_set1_pd(pv.A), vBdy = _mm_set1_pd(pv.B * dy);
  const __m128d wd = _mm_set1_pd(double(w)), hd = _mm_set1_pd(double(h));
  auto floor2 = [](__m128d t) {
    const __m128i k = _mm_cvttpd_epi32(t);
    const __m128d above = _mm_cmpgt_pd(_mm_cvtepi32_pd(k), t);
    return _mm_add_epi32(k, _mm_shuffle_epi32(_mm_castpd_si128(above), _MM_SHUFFLE(2, 0, 2, 0)));
  };
  for (int i = 0; i < n; i += 2) {
    const __m128d dx = _mm_add_pd(_mm_set1_pd(dx0), _mm_setr_pd(double(i), double(i + 1)));
    __m128d tx = _mm_add_pd(ua0, _mm_add_pd(_mm_mul_pd(uA, dx), uBdy));
    __m128d ty = _mm_add_pd(va0, _mm_add_pd(_mm_mul_pd(vA, dx), vBdy));
    tx = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(tx, wd), half), k256);
    ty = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(ty, hd), half), k256);
    tx = _mm_min_pd(_mm_max_pd(tx, lo), hi);
    ty = _mm_min_pd(_mm_max_pd(ty, lo), hi);
    // n never exceeds kChunk, so an odd n still has room for the pair's second lane.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(qx + i), floor2(tx));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(qy + i), floor2(ty));
  }
  const size_t pitch = size_t(t.pitch);
  // The four texels of pixel i with clamped addressing: 00, 10, 01, 11.
  auto corners = [&](int i, uint32_t* c) {
    const int32_t ix = qx[i] >> 8, iy = qy[i] >> 8;
    const int x0 = std::clamp(ix, 0, w - 1), x1 = std::clamp(ix + 1, 0, w - 1);
    const int y0 = std::clamp(iy, 0, h - 1), y1 = std::clamp(iy + 1, 0, h - 1);
    const uint8_t* r0 = t.bits + size_t(y0) * pitch;
    const uint8_t* r1 = t.bits + size_t(y1) * pitch;
    std::memcpy(&c[0], r0 + size_t(x0) * 4, 4);
    std::memcpy(&c[1], r0 + size_t(x1) * 4, 4);
    std::memcpy(&c[2], r1 + size_t(x0) * 4, 4);
    std::memcpy(&c[3], r1 + size_t(x1) * 4, 4);
  };
  // Bilinear weights on two pixels of 16-bit channels: the row sums stay within 255 * 256, the
  // column step needs 32 bits.
  const __m128i zero = _mm_setzero_si128(), or_v = _mm_set1_epi32(int(or_mask));
  const __m128i k256i = _mm_set1_epi16(256), m255 = _mm_set1_epi32(255);
  const __m128i round = _mm_set1_epi32(32768);
  auto weights = [&](const int32_t* q) {
    const __m128i f = _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), m255);
    return _mm_unpacklo_epi64(_mm_shufflelo_epi16(f, _MM_SHUFFLE(0, 0, 0, 0)),
                              _mm_shufflelo_epi16(f, _MM_SHUFFLE(2, 2, 2, 2)));
  };
  auto load8 = [](const uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  };
  const uint32_t x_inner = uint32_t(w - 1), y_inner = uint32_t(h - 1);
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    // Texel pairs of both pixels as bytes: upper = [00 p, 00 q, 10 p, 10 q], lower likewise.
    __m128i upper, lower;
    const int32_t xp = qx[i] >> 8, yp = qy[i] >> 8, xq = qx[i + 1] >> 8, yq = qy[i + 1] >> 8;
    if (uint32_t(xp) < x_inner && uint32_t(yp) < y_inner && uint32_t(xq) < x_inner &&
        uint32_t(yq) < y_inner) {
      // Inside the texture both neighbours are the next texel and the next row.
      const uint8_t* p = t.bits + size_t(yp) * pitch + size_t(xp) * 4;
      const uint8_t* q = t.bits + size_t(yq) * pitch + size_t(xq) * 4;
      upper = _mm_unpacklo_epi32(load8(p), load8(q));
      lower = _mm_unpacklo_epi32(load8(p + pitch), load8(q + pitch));
    } else {
      uint32_t cp[4], cq[4];
      corners(i, cp);
      corners(i + 1, cq);
      upper = _mm_setr_epi32(int(cp[0]), int(cq[0]), int(cp[1]), int(cq[1]));
      lower = _mm_setr_epi32(int(cp[2]), int(cq[2]), int(cp[3]), int(cq[3]));
    }
    upper = _mm_or_si128(upper, or_v);
    lower = _mm_or_si128(lower, or_v);
    const __m128i fx = weights(qx + i), fy = weights(qy + i);
    const __m128i ix = _mm_sub_epi16(k256i, fx), iy = _mm_sub_epi16(k256i, fy);
    const __m128i top = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(upper, zero), ix),
                                      _mm_mullo_epi16(_mm_unpackhi_epi8(upper, zero), fx));
    const __m128i bot = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(lower, zero), ix),
                                      _mm_mullo_epi16(_mm_unpackhi_epi8(lower, zero), fx));
    const __m128i tl = _mm_mullo_epi16(top, iy), th = _mm_mulhi_epu16(top, iy);
    const __m128i bl = _mm_mullo_epi16(bot, fy), bh = _mm_mulhi_epu16(bot, fy);
    const __m128i s0 = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(tl, th), _mm_unpacklo_epi16(bl, bh)), round),
        16);
    const __m128i s1 = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_unpackhi_epi16(tl, th), _mm_unpackhi_epi16(bl, bh)), round),
        16);
    const __m128i px = _mm_packs_epi32(s0, s1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(px, px));
  }
  for (; i < n; ++i) {
    const uint32_t fx = uint32_t(qx[i]) & 255, fy = uint32_t(qy[i]) & 255;
    const uint32_t ix = 256 - fx, iy = 256 - fy;
    uint32_t c4[4];
    corners(i, c4);
    const uint32_t a = c4[0] | or_mask, b = c4[1] | or_mask, c = c4[2] | or_mask,
                   d = c4[3] | or_mask;
    uint32_t v = 0;
    for (int sh = 0; sh < 32; sh += 8) {
      const uint32_t top = (a >> sh & 255) * ix + (b >> sh & 255) * fx;
      const uint32_t bot = (c >> sh & 255) * ix + (d >> sh & 255) * fx;
      v |= ((top * iy + bot * fy + 32768) >> 16) << sh;
    }
    out[i] = v;
  }
}

// Linear samples of one row of an axis-aligned quad from a 32-bit texture: the columns' and the
// row's texel indices and fractions are already addressed, the arithmetic is bilerp's.
template <bool X8>
QUILLON_SIMD_CLONES void linear_row(const RasterTexture& t, const AxisSample* __restrict sx,
                                    const AxisSample& sy, int n, uint32_t* __restrict out) {
  const uint32_t or_mask = X8 ? 0xFF000000u : 0;
  const uint8_t* r0 = t.bits + size_t(sy.i0) * size_t(t.pitch);
  const uint8_t* r1 = t.bits + size_t(sy.i1) * size_t(t.pitch);
  auto at = [](const uint8_t* r, int x) {
    uint32_t w;
    std::memcpy(&w, r + size_t(x) * 4, 4);
    return int(w);
  };
  auto load8 = [](const uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  };
  const __m128i zero = _mm_setzero_si128(), or_v = _mm_set1_epi32(int(or_mask));
  const __m128i k256i = _mm_set1_epi16(256), round = _mm_set1_epi32(32768);
  const __m128i fy = _mm_set1_epi16(int16_t(sy.f)), iy = _mm_sub_epi16(k256i, fy);
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    const AxisSample& p = sx[i];
    const AxisSample& q = sx[i + 1];
    // Texel pairs of both pixels: upper = [00 p, 00 q, 10 p, 10 q], lower likewise.
    __m128i upper, lower;
    if (p.i1 == p.i0 + 1 && q.i1 == q.i0 + 1) {
      // Neighbours side by side, the usual case away from the edges: one load per pair.
      const size_t op = size_t(p.i0) * 4, oq = size_t(q.i0) * 4;
      upper = _mm_unpacklo_epi32(load8(r0 + op), load8(r0 + oq));
      lower = _mm_unpacklo_epi32(load8(r1 + op), load8(r1 + oq));
    } else {
      upper = _mm_setr_epi32(at(r0, p.i0), at(r0, q.i0), at(r0, p.i1), at(r0, q.i1));
      lower = _mm_setr_epi32(at(r1, p.i0), at(r1, q.i0), at(r1, p.i1), at(r1, q.i1));
    }
    upper = _mm_or_si128(upper, or_v);
    lower = _mm_or_si128(lower, or_v);
    const __m128i fx =
        _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(p.f)), _mm_set1_epi16(int16_t(q.f)));
    const __m128i ix = _mm_sub_epi16(k256i, fx);
    const __m128i top = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(upper, zero), ix),
                                      _mm_mullo_epi16(_mm_unpackhi_epi8(upper, zero), fx));
    const __m128i bot = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(lower, zero), ix),
                                      _mm_mullo_epi16(_mm_unpackhi_epi8(lower, zero), fx));
    const __m128i tl = _mm_mullo_epi16(top, iy), th = _mm_mulhi_epu16(top, iy);
    const __m128i bl = _mm_mullo_epi16(bot, fy), bh = _mm_mulhi_epu16(bot, fy);
    const __m128i s0 = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(tl, th), _mm_unpacklo_epi16(bl, bh)), round),
        16);
    const __m128i s1 = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_unpackhi_epi16(tl, th), _mm_unpackhi_epi16(bl, bh)), round),
        16);
    const __m128i px = _mm_packs_epi32(s0, s1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(px, px));
  }
  for (; i < n; ++i)
    out[i] = bilerp(uint32_t(at(r0, sx[i].i0)) | or_mask, uint32_t(at(r0, sx[i].i1)) | or_mask,
                    uint32_t(at(r1, sx[i].i0)) | or_mask, uint32_t(at(r1, sx[i].i1)) | or_mask,
                    sx[i].f, sy.f);
}

// The horizontal step of bilerp along one texture row: per pixel the four channel sums
// t0 * (256 - fx) + t1 * fx, which fit 16 bits.
template <bool X8>
QUILLON_SIMD_CLONES void filter_columns(const uint8_t* row, const AxisSample* __restrict sx, int n,
                                        uint16_t* __restrict out) {
  const uint32_t or_mask = X8 ? 0xFF000000u : 0;
  auto at = [&](int x) {
    uint32_t w;
    std::memcpy(&w, row + size_t(x) * 4, 4);
    return w | or_mask;
  };
  const __m128i zero = _mm_setzero_si128(), k256i = _mm_set1_epi16(256);
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    const AxisSample& p = sx[i];
    const AxisSample& q = sx[i + 1];
    // [0 p, 0 q, 1 p, 1 q]: the pixels' left and right texels.
    __m128i tx;
    if (p.i1 == p.i0 + 1 && q.i1 == q.i0 + 1) {
      // Neighbours side by side, the usual case away from the edges: one load per pixel.
      tx = _mm_unpacklo_epi32(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + size_t(p.i0) * 4)),
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + size_t(q.i0) * 4)));
      tx = _mm_or_si128(tx, _mm_set1_epi32(int(or_mask)));
    } else {
      tx = _mm_setr_epi32(int(at(p.i0)), int(at(q.i0)), int(at(p.i1)), int(at(q.i1)));
    }
    const __m128i fx =
        _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(p.f)), _mm_set1_epi16(int16_t(q.f)));
    const __m128i ix = _mm_sub_epi16(k256i, fx);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 4),
                     _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(tx, zero), ix),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(tx, zero), fx)));
  }
  for (; i < n; ++i) {
    const uint32_t a = at(sx[i].i0), b = at(sx[i].i1), fx = sx[i].f;
    for (int c = 0; c < 4; ++c)
      out[size_t(i) * 4 + size_t(c)] =
          uint16_t((a >> (8 * c) & 255) * (256 - fx) + (b >> (8 * c) & 255) * fx);
  }
}

// The vertical step of bilerp between two rows of filter_columns sums, rounded once.
QUILLON_SIMD_CLONES void filter_rows(const uint16_t* __restrict top, const uint16_t* __restrict bot,
                                     uint32_t f, int n, uint32_t* __restrict out) {
  const __m128i fy = _mm_set1_epi16(int16_t(f)), iy = _mm_sub_epi16(_mm_set1_epi16(256), fy);
  const __m128i round = _mm_set1_epi32(32768);
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + size_t(i) * 4));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bot + size_t(i) * 4));
    const __m128i tl = _mm_mullo_epi16(t, iy), th = _mm_mulhi_epu16(t, iy);
    const __m128i bl = _mm_mullo_epi16(b, fy), bh = _mm_mulhi_epu16(b, fy);
    const __m128i s0 = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(tl, th), _mm_unpacklo_epi16(bl, bh)), round),
        16);
    const __m128i s1 = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_unpackhi_epi16(tl, th), _mm_unpackhi_epi16(bl, bh)), round),
        16);
    const __m128i px = _mm_packs_epi32(s0, s1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(px, px));
  }
  for (; i < n; ++i) {
    uint32_t v = 0;
    for (int c = 0; c < 4; ++c) {
      const size_t k = size_t(i) * 4 + size_t(c);
      v |= ((uint32_t(top[k]) * (256 - f) + uint32_t(bot[k]) * f + 32768) >> 16) << (8 * c);
    }
    out[i] = v;
  }
}

// Texels by evaluating the map at every pixel.
struct GeneralFetch : Fetch {
  const RasterState* s;
  const Map* map;
  void get(int st, int row, int x0, int n, uint32_t* out) const override {
    const RasterStage& rs = s->stages[st];
    const RasterTexture& t = rs.texture;
    const bool linear = (map->minify[st] ? rs.min_filter : rs.mag_filter) == kFilterLinear;
    const double dy = double(row) - map->y0;
    if (linear && rs.address_u == kAddressClamp && rs.address_v == kAddressClamp) {
      if (t.format == kFormatA8R8G8B8)
        return linear_clamped<false>(t, map->u[st], map->v[st], double(x0) - map->x0, dy, n, out);
      if (t.format == kFormatX8R8G8B8)
        return linear_clamped<true>(t, map->u[st], map->v[st], double(x0) - map->x0, dy, n, out);
    }
    for (int i = 0; i < n; ++i) {
      const double dx = double(x0 + i) - map->x0;
      const AxisSample sx = axis_sample(map->u[st].at(dx, dy), t.width, rs.address_u, linear);
      const AxisSample sy = axis_sample(map->v[st].at(dx, dy), t.height, rs.address_v, linear);
      out[i] = sample(t, sx, sy, linear);
    }
  }
};

// Texels of an axis-aligned quad: u depends on the column only and v on the row only, so both
// axes are sampled once per draw.
struct RectFetch : Fetch {
  const RasterState* s;
  int col0 = 0;
  int row0 = 0;
  bool linear[kMaxStages] = {};
  bool contiguous[kMaxStages] = {};
  std::vector<AxisSample>* cols = nullptr;  // kMaxStages each, in the drawing thread's scratch
  std::vector<AxisSample>* rows = nullptr;
  void get(int st, int row, int x0, int n, uint32_t* out) const override {
    const RasterTexture& t = s->stages[st].texture;
    const AxisSample& sy = rows[st][size_t(row - row0)];
    const AxisSample* sx = cols[st].data() + (x0 - col0);
    if (linear[st]) {
      if (t.format == kFormatA8R8G8B8) return linear_row<false>(t, sx, sy, n, out);
      if (t.format == kFormatX8R8G8B8) return linear_row<true>(t, sx, sy, n, out);
      for (int i = 0; i < n; ++i) out[i] = sample(t, sx[i], sy, true);
      return;
    }
    const uint8_t* line = t.bits + size_t(sy.i0) * size_t(t.pitch);
    switch (t.format) {
      case kFormatA8R8G8B8:
        return row_texels<kFormatA8R8G8B8>(line, sx, n, contiguous[st], out);
      case kFormatX8R8G8B8:
        return row_texels<kFormatX8R8G8B8>(line, sx, n, contiguous[st], out);
      case kFormatA8:
        return row_texels<kFormatA8>(line, sx, n, contiguous[st], out);
      case kFormatA4R4G4B4:
        return row_texels<kFormatA4R4G4B4>(line, sx, n, contiguous[st], out);
      case kFormatR5G6B5:
        return row_texels<kFormatR5G6B5>(line, sx, n, contiguous[st], out);
      default:
        for (int i = 0; i < n; ++i) out[i] = texel(t, sx[i].i0, sy.i0);
    }
  }

  // Point-sampled texels of one texture row, the format fixed so the decode is inlined.
  template <Format F>
  static void row_texels(const uint8_t* line, const AxisSample* sx, int n, bool contiguous,
                         uint32_t* __restrict out) {
    constexpr int bpp = F == kFormatA8 ? 1 : (F == kFormatA4R4G4B4 || F == kFormatR5G6B5) ? 2 : 4;
    if (contiguous) {
      const uint8_t* p = line + size_t(sx[0].i0) * bpp;
      for (int i = 0; i < n; ++i) out[i] = decode_inline(F, p + size_t(i) * bpp);
    } else {
      for (int i = 0; i < n; ++i) out[i] = decode_inline(F, line + size_t(sx[i].i0) * bpp);
    }
  }
};

// Small draws run on the calling thread, without building a job for the pool.
template <class Rows>
void run_bands(int row0, int row1, int64_t pixels, const RasterOptions& o, const Rows& rows) {
  const int n_rows = row1 - row0;
  if (n_rows <= 0) return;
  int bands = 1;
  if (o.pool && o.max_threads > 1 && pixels >= 32768)
    bands = std::max(1, std::min(n_rows / 8, o.max_threads * 8));
  if (bands == 1) {
    rows(row0, row1);
    return;
  }
  o.pool->run(bands, [&](int b) {
    const int a = row0 + int(int64_t(n_rows) * b / bands);
    const int z = row0 + int(int64_t(n_rows) * (b + 1) / bands);
    rows(a, z);
  });
}

bool near(double a, double b, double eps) {
  return std::fabs(a - b) <= eps;
}

bool parallelogram(const RasterVertex* v) {
  if (!near(double(v[0].x) + v[3].x, double(v[1].x) + v[2].x, 1.0 / 1024) ||
      !near(double(v[0].y) + v[3].y, double(v[1].y) + v[2].y, 1.0 / 1024))
    return false;
  for (int s = 0; s < int(kMaxStages); ++s)
    for (int c = 0; c < 2; ++c)
      if (!near(double(v[0].uv[s][c]) + v[3].uv[s][c], double(v[1].uv[s][c]) + v[2].uv[s][c],
                1.0 / 65536))
        return false;
  return true;
}

thread_local Buffers t_buffers;

// Per-draw lists kept by each drawing thread so that draws do not allocate.
struct DrawScratch {
  std::vector<Tri> probe, tris;
  std::vector<Map> maps;
  std::vector<AxisSample> cols[kMaxStages], rows[kMaxStages];
};
thread_local DrawScratch t_scratch;
thread_local std::vector<uint16_t> t_filtered;

Buffers& buffers() {
  return t_buffers;
}

// --- fused spans
// ----------------------------------------------------------------------------------
//
// The pictures, windows and glyphs of a frame are one stage over a 32-bit or 16-bit texture,
// sampled texel for texel, and one of three blends. For those, texel fetch, stage and blend run
// in one loop over the same integer functions as the staged path.

enum class FusedColour {
  kTexture,
  kTint
};  // SELECTARG1(TEXTURE), BLENDFACTORALPHA(DIFFUSE, TEXTURE)
enum class FusedAlpha { kTexture, kModulate };  // SELECTARG1(TEXTURE), MODULATE(TEXTURE, DIFFUSE)
enum class FusedBlend { kCopy, kAlpha, kAdd };

struct FusedParams {
  uint32_t diffuse, factor, or_mask;
};

// div255 on eight 16-bit lanes (each at most 65025); the sums stay below 65536.
inline __m128i div255_16(__m128i x) {
  x = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Four A4R4G4B4 texels widened to A8R8G8B8 (each nibble times 0x11).
inline __m128i widen_4444(const uint8_t* p) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  const __m128i nib = _mm_set1_epi16(0x0F0F), x11 = _mm_set1_epi16(0x11);
  const __m128i br = _mm_mullo_epi16(_mm_and_si128(v, nib), x11);
  const __m128i ga = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(v, 4), nib), x11);
  return _mm_unpacklo_epi8(br, ga);
}

// Stage and blend of two pixels in 16-bit lanes; `m` and `k` make the stage one expression,
// div255(t * m + k) per channel: 255 and 0 pass a channel through (div255(255 t) = t), the
// tint has m = 255 - f and k = diffuse * f, the modulated alpha m = diffuse alpha.
template <FusedColour C, FusedAlpha A, FusedBlend B>
inline __m128i fused_pair(__m128i t, __m128i d, __m128i m, __m128i k) {
  __m128i s = t;
  if constexpr (C != FusedColour::kTexture || A != FusedAlpha::kTexture)
    s = div255_16(_mm_add_epi16(_mm_mullo_epi16(t, m), k));
  if constexpr (B == FusedBlend::kCopy) {
    return s;
  } else {
    __m128i a = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    if constexpr (B == FusedBlend::kAlpha) {
      const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
      return div255_16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)));
    } else {
      // Sums above 255 saturate when packed to bytes.
      return _mm_add_epi16(d, div255_16(_mm_mullo_epi16(s, a)));
    }
  }
}

bool cpu_has_avx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

__attribute__((target("avx2"))) inline __m256i div255_16x(__m256i x) {
  x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// fused_pair on four pixels.
template <FusedColour C, FusedAlpha A, FusedBlend B>
__attribute__((target("avx2"))) inline __m256i fused_quad(__m256i t, __m256i d, __m256i m,
                                                          __m256i k) {
  __m256i s = t;
  if constexpr (C != FusedColour::kTexture || A != FusedAlpha::kTexture)
    s = div255_16x(_mm256_add_epi16(_mm256_mullo_epi16(t, m), k));
  if constexpr (B == FusedBlend::kCopy) {
    return s;
  } else {
    __m256i a = _mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm256_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    if constexpr (B == FusedBlend::kAlpha)
      return div255_16x(
          _mm256_add_epi16(_mm256_mullo_epi16(s, a),
                           _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a))));
    else
      return _mm256_add_epi16(d, div255_16x(_mm256_mullo_epi16(s, a)));
  }
}

// The 16-bit glyph loop eight pixels a step, for processors with AVX2 (chosen at run time, so
// that both compilers build it the same way). Same lanes and arithmetic as fused_pair; returns
// how many pixels it did.
template <FusedColour C, FusedAlpha A, FusedBlend B>
__attribute__((target("avx2"))) int fused_4444_avx2(const uint8_t* src, uint32_t* dst, int n,
                                                    __m128i m128, __m128i k128, uint32_t or_bits) {
  const __m256i m = _mm256_broadcastsi128_si256(m128), k = _mm256_broadcastsi128_si256(k128);
  const __m256i or_mask = _mm256_set1_epi32(int(or_bits));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(i) * 2));
    const __m128i nib = _mm_set1_epi16(0x0F0F), x11 = _mm_set1_epi16(0x11);
    const __m128i br = _mm_mullo_epi16(_mm_and_si128(v, nib), x11);
    const __m128i ga = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(v, 4), nib), x11);
    const __m256i t0 = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(br, ga));
    const __m256i t1 = _mm256_cvtepu8_epi16(_mm_unpackhi_epi8(br, ga));
    __m256i d0 = _mm256_setzero_si256(), d1 = d0;
    if constexpr (B != FusedBlend::kCopy) {
      const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
      d0 = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(dv));
      d1 = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(dv, 1));
    }
    // packus works within 128-bit halves: put the pixel pairs back in order.
    const __m256i packed = _mm256_permute4x64_epi64(
        _mm256_packus_epi16(fused_quad<C, A, B>(t0, d0, m, k), fused_quad<C, A, B>(t1, d1, m, k)),
        _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_or_si256(packed, or_mask));
  }
  return i;
}

template <Format TF, FusedColour C, FusedAlpha A, FusedBlend B>
QUILLON_SIMD_CLONES void fused_span(const uint8_t* const* __restrict src_rows,
                                    uint8_t* __restrict dst_row, int32_t dst_pitch, int n, int rows,
                                    FusedParams p) {
  const uint32_t da = p.diffuse >> 24, f = p.factor >> 24, fi = 255 - f;
  const uint32_t d_rb = (p.diffuse & 0x00FF00FFu) * f, d_g = ((p.diffuse >> 8) & 0xFFu) * f;
  const int16_t mc = C == FusedColour::kTexture ? 255 : int16_t(fi);
  const int16_t ma = A == FusedAlpha::kTexture ? 255 : int16_t(da);
  const __m128i m = _mm_setr_epi16(mc, mc, mc, ma, mc, mc, mc, ma);
  int16_t kc[3] = {0, 0, 0};
  if (C == FusedColour::kTint)
    for (int c = 0; c < 3; ++c) kc[c] = int16_t((p.diffuse >> (8 * c) & 255) * f);
  const __m128i k = _mm_setr_epi16(kc[0], kc[1], kc[2], 0, kc[0], kc[1], kc[2], 0);
  const __m128i or_mask = _mm_set1_epi32(int(p.or_mask));
  const bool avx2 = TF == kFormatA4R4G4B4 && cpu_has_avx2();
  const __m128i zero = _mm_setzero_si128();
  for (int r = 0; r < rows; ++r) {
    const uint8_t* __restrict src = src_rows[r];
    uint32_t* __restrict dst = reinterpret_cast<uint32_t*>(dst_row + size_t(r) * size_t(dst_pitch));
    int i = 0;
    // 32-bit texels: the compiler vectorises the scalar form across whole registers (the AVX2
    // clone takes eight pixels a step), which beats 16-bit lanes of SSE2. The 16-bit format's
    // unpacking defeats it, so that one takes the explicit loop.
    if constexpr (TF == kFormatA4R4G4B4) {
      if (avx2) i = fused_4444_avx2<C, A, B>(src, dst, n, m, k, p.or_mask);
      for (; i + 4 <= n; i += 4) {
        const __m128i t = widen_4444(src + size_t(i) * 2);
        __m128i dv = zero;
        if constexpr (B != FusedBlend::kCopy)
          dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i lo =
            fused_pair<C, A, B>(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(dv, zero), m, k);
        const __m128i hi =
            fused_pair<C, A, B>(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(dv, zero), m, k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), or_mask));
      }
    }
    for (; i < n; ++i) {
      uint32_t t;
      if constexpr (TF == kFormatA4R4G4B4) {
        uint16_t w;
        std::memcpy(&w, src + size_t(i) * 2, 2);
        const uint32_t v = w;
        t = (v >> 12) * 0x11u << 24 | (v >> 8 & 15) * 0x11u << 16 | (v >> 4 & 15) * 0x11u << 8 |
            (v & 15) * 0x11u;
      } else {
        std::memcpy(&t, src + size_t(i) * 4, 4);
        if constexpr (TF == kFormatX8R8G8B8) t |= 0xFF000000u;
      }
      uint32_t colour;
      if constexpr (C == FusedColour::kTexture) {
        colour = t & 0x00FFFFFFu;
      } else {
        const uint32_t rb = d_rb + (t & 0x00FF00FFu) * fi;
        const uint32_t g = d_g + ((t >> 8) & 0xFFu) * fi;
        colour = div255_pair(rb) | div255(g) << 8;
      }
      const uint32_t alpha = A == FusedAlpha::kTexture ? t >> 24 : div255((t >> 24) * da);
      const uint32_t s = colour | alpha << 24;
      if constexpr (B == FusedBlend::kCopy)
        dst[i] = s | p.or_mask;
      else if constexpr (B == FusedBlend::kAlpha)
        dst[i] = blend_fast<kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd>(s, dst[i]) | p.or_mask;
      else
        dst[i] = blend_fast<kBlendSrcAlpha, kBlendOne, kBlendOpAdd>(s, dst[i]) | p.or_mask;
    }
  }
}

using FusedFn = void (*)(const uint8_t* const*, uint8_t*, int32_t, int, int, FusedParams);

template <Format TF, FusedColour C, FusedAlpha A>
FusedFn pick_blend(FusedBlend b) {
  switch (b) {
    case FusedBlend::kCopy:
      return fused_span<TF, C, A, FusedBlend::kCopy>;
    case FusedBlend::kAlpha:
      return fused_span<TF, C, A, FusedBlend::kAlpha>;
    default:
      return fused_span<TF, C, A, FusedBlend::kAdd>;
  }
}

template <Format TF>
FusedFn pick_stage(FusedColour c, FusedAlpha a, FusedBlend b) {
  if (c == FusedColour::kTexture)
    return a == FusedAlpha::kTexture
               ? pick_blend<TF, FusedColour::kTexture, FusedAlpha::kTexture>(b)
               : pick_blend<TF, FusedColour::kTexture, FusedAlpha::kModulate>(b);
  return a == FusedAlpha::kTexture ? pick_blend<TF, FusedColour::kTint, FusedAlpha::kTexture>(b)
                                   : pick_blend<TF, FusedColour::kTint, FusedAlpha::kModulate>(b);
}

// The fused loop for this draw, or null when the draw needs the staged path.
FusedFn fused_for(const RasterState& s, const Plan& plan) {
  if (s.stage_count != 1 || !plan.direct || !s.stages[0].texture.bits) return nullptr;
  const RasterStage& st = s.stages[0];
  FusedColour c;
  if (st.color_op == kTopSelectArg1 && (st.color_arg1 & 0xF) == kTaTexture)
    c = FusedColour::kTexture;
  else if (st.color_op == kTopBlendFactorAlpha && (st.color_arg1 & 0xF) == kTaDiffuse &&
           (st.color_arg2 & 0xF) == kTaTexture)
    c = FusedColour::kTint;
  else
    return nullptr;
  FusedAlpha a;
  const uint32_t a1 = st.alpha_arg1 & 0xF, a2 = st.alpha_arg2 & 0xF;
  if (st.alpha_op == kTopSelectArg1 && a1 == kTaTexture)
    a = FusedAlpha::kTexture;
  else if (st.alpha_op == kTopModulate &&
           ((a1 == kTaTexture && a2 == kTaDiffuse) || (a1 == kTaDiffuse && a2 == kTaTexture)))
    a = FusedAlpha::kModulate;
  else
    return nullptr;
  FusedBlend b;
  if (!s.blend)
    b = FusedBlend::kCopy;
  else if (s.src_blend == kBlendSrcAlpha && s.dest_blend == kBlendInvSrcAlpha &&
           s.blend_op == kBlendOpAdd)
    b = FusedBlend::kAlpha;
  else if (s.src_blend == kBlendSrcAlpha && s.dest_blend == kBlendOne && s.blend_op == kBlendOpAdd)
    b = FusedBlend::kAdd;
  else
    return nullptr;
  switch (st.texture.format) {
    case kFormatA8R8G8B8:
      return pick_stage<kFormatA8R8G8B8>(c, a, b);
    case kFormatX8R8G8B8:
      return pick_stage<kFormatX8R8G8B8>(c, a, b);
    case kFormatA4R4G4B4:
      return pick_stage<kFormatA4R4G4B4>(c, a, b);
    default:
      return nullptr;
  }
}

// Draws an axis-aligned quad (both triangles kept, one map, one colour) by rows and columns.
bool try_rect(const RasterState& s, const RasterVertex* v, const Map& map, const Plan& plan,
              const RasterOptions& o) {
  if (!(v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[2].x && v[1].x == v[3].x)) return false;
  for (int i = 1; i < 4; ++i)
    if (v[i].diffuse != v[0].diffuse) return false;
  for (int st = 0; st < s.stage_count; ++st)
    if (plan.stage[st].fetch && s.stages[st].texture.bits &&
        (map.u[st].B != 0.0 || map.v[st].A != 0.0))
      return false;
  // Culling as the first triangle; the second of a parallelogram strip winds the same way.
  std::vector<Tri>& probe = t_scratch.probe;
  probe.clear();
  add_tri(v[0], v[1], v[2], false, s, 0, v[0].diffuse, probe);
  const int64_t X0 = snap(v[0].x), X1 = snap(v[1].x), Y0 = snap(v[0].y), Y1 = snap(v[2].y);
  const int64_t area = (X1 - X0) * (Y1 - Y0);
  if (area == 0) return true;
  if (probe.empty()) {
    // Culled (or outside the clip): nothing to draw either way.
    return true;
  }
  const int64_t xl = std::min(X0, X1), xr = std::max(X0, X1);
  const int64_t yt = std::min(Y0, Y1), yb = std::max(Y0, Y1);
  const int c0 = int(std::max<int64_t>(s.clip.left, -floor_div(-xl, 256)));
  const int c1 = int(std::min<int64_t>(s.clip.right, -floor_div(-xr, 256)));
  const int r0 = int(std::max<int64_t>(s.clip.top, -floor_div(-yt, 256)));
  const int r1 = int(std::min<int64_t>(s.clip.bottom, -floor_div(-yb, 256)));
  if (c0 >= c1 || r0 >= r1) return true;

  RectFetch f;
  f.s = &s;
  f.cols = t_scratch.cols;
  f.rows = t_scratch.rows;
  f.col0 = c0;
  f.row0 = r0;
  for (int st = 0; st < s.stage_count; ++st) {
    const RasterStage& rs = s.stages[st];
    if (!plan.stage[st].fetch || !rs.texture.bits) continue;
    const bool linear = (map.minify[st] ? rs.min_filter : rs.mag_filter) == kFilterLinear;
    f.linear[st] = linear;
    const double dy0 = double(r0) - map.y0, dx0 = double(c0) - map.x0;
    f.cols[st].resize(size_t(c1 - c0));
    bool contiguous = true;
    for (int x = c0; x < c1; ++x) {
      const AxisSample a = axis_sample(map.u[st].at(double(x) - map.x0, dy0), rs.texture.width,
                                       rs.address_u, linear);
      f.cols[st][size_t(x - c0)] = a;
      if (x > c0 && a.i0 != f.cols[st][size_t(x - c0 - 1)].i0 + 1) contiguous = false;
    }
    f.contiguous[st] = contiguous;
    f.rows[st].resize(size_t(r1 - r0));
    for (int y = r0; y < r1; ++y)
      f.rows[st][size_t(y - r0)] = axis_sample(map.v[st].at(dx0, double(y) - map.y0),
                                               rs.texture.height, rs.address_v, linear);
  }
  if (FusedFn fused = fused_for(s, plan); fused && !f.linear[0] && f.contiguous[0]) {
    const RasterTexture& t = s.stages[0].texture;
    const int bpp = format_bytes(t.format);
    const FusedParams params{v[0].diffuse, s.texture_factor, plan.or_mask};
    run_bands(r0, r1, int64_t(c1 - c0) * (r1 - r0), o, [&](int a, int z) {
      const uint8_t* src[64];
      for (int y = a; y < z; y += 64) {
        const int rows = std::min(64, z - y);
        for (int k = 0; k < rows; ++k)
          src[k] = t.bits + size_t(f.rows[0][size_t(y + k - r0)].i0) * size_t(t.pitch) +
                   size_t(f.cols[0][0].i0) * size_t(bpp);
        fused(src, s.target.bits + size_t(y) * size_t(s.target.pitch) + size_t(c0) * 4,
              s.target.pitch, c1 - c0, rows, params);
      }
    });
    return true;
  }
  if (FusedFn fused = fused_for(s, plan); fused && f.linear[0] &&
                                          (s.stages[0].texture.format == kFormatA8R8G8B8 ||
                                           s.stages[0].texture.format == kFormatX8R8G8B8)) {
    // Filtered texels of a row go through the same fused loop as point samples do; they are
    // opaque already where the texture has no alpha, so they pass as A8R8G8B8 words.
    const FusedParams params{v[0].diffuse, s.texture_factor, plan.or_mask};
    const RasterTexture& t = s.stages[0].texture;
    const bool x8 = t.format == kFormatX8R8G8B8;
    const int w = c1 - c0;
    run_bands(r0, r1, int64_t(w) * (r1 - r0), o, [&](int a, int z) {
      Buffers& b = buffers();
      // The horizontal halves of the two texture rows last used: neighbouring output rows
      // mostly share them, and the vertical step works on the unrounded sums.
      std::vector<uint16_t>& h = t_filtered;
      h.resize(size_t(w) * 8);
      uint16_t* slot[2] = {h.data(), h.data() + size_t(w) * 4};
      int held[2] = {-1, -1};
      auto fill = [&](int k, int ty) {
        const uint8_t* line = t.bits + size_t(ty) * size_t(t.pitch);
        if (x8)
          filter_columns<true>(line, f.cols[0].data(), w, slot[k]);
        else
          filter_columns<false>(line, f.cols[0].data(), w, slot[k]);
        held[k] = ty;
      };
      for (int y = a; y < z; ++y) {
        const AxisSample& sy = f.rows[0][size_t(y - r0)];
        int k0 = held[0] == sy.i0 ? 0 : held[1] == sy.i0 ? 1 : -1;
        int k1 = held[0] == sy.i1 ? 0 : held[1] == sy.i1 ? 1 : -1;
        if (k0 < 0) {
          k0 = k1 == 0 ? 1 : 0;
          fill(k0, sy.i0);
        }
        if (k1 < 0) {
          k1 = 1 - k0;
          fill(k1, sy.i1);
        }
        uint8_t* line = s.target.bits + size_t(y) * size_t(s.target.pitch);
        for (int x = c0; x < c1; x += kChunk) {
          const int n = std::min(kChunk, c1 - x);
          const size_t at = size_t(x - c0) * 4;
          filter_rows(slot[k0] + at, slot[k1] + at, sy.f, n, b.tex[0]);
          const uint8_t* src = reinterpret_cast<const uint8_t*>(b.tex[0]);
          fused(&src, line + size_t(x) * 4, s.target.pitch, n, 1, params);
        }
      }
    });
    return true;
  }
  run_bands(r0, r1, int64_t(c1 - c0) * (r1 - r0), o, [&](int a, int z) {
    Buffers& b = buffers();
    for (int i = 0; i < kChunk; ++i) {
      b.tfactor[i] = s.texture_factor;
      b.white[i] = 0xFFFFFFFFu;
    }
    for (int y = a; y < z; ++y) shade_span(plan, f, y, c0, c1, v[0].diffuse, b);
  });
  return true;
}

}  // namespace

void raster_strip(const RasterState& s, const RasterVertex* v, int count, const RasterOptions& o) {
  if (count < 3 || s.clip.left >= s.clip.right || s.clip.top >= s.clip.bottom) return;
  for (int i = 0; i < count; ++i)
    if (!sane(v[i])) return;
  const Plan plan = make_plan(s);
  std::vector<Map>& maps = t_scratch.maps;
  std::vector<Tri>& tris = t_scratch.tris;
  maps.clear();
  tris.clear();
  if (count == 4 && parallelogram(v)) {
    Map m;
    if (!make_map(v[0], v[1], v[2], s, &m)) return;
    if (o.fast_paths && try_rect(s, v, m, plan, o)) return;
    maps.push_back(m);
    add_tri(v[0], v[1], v[2], false, s, 0, v[0].diffuse, tris);
    add_tri(v[1], v[2], v[3], true, s, 0, v[1].diffuse, tris);
  } else {
    for (int i = 0; i + 2 < count; ++i) {
      Map m;
      if (!make_map(v[i], v[i + 1], v[i + 2], s, &m)) continue;
      maps.push_back(m);
      add_tri(v[i], v[i + 1], v[i + 2], (i & 1) != 0, s, int(maps.size()) - 1, v[i].diffuse, tris);
    }
  }
  if (tris.empty()) return;
  int row0 = tris[0].row0, row1 = tris[0].row1;
  int64_t pixels = 0;
  for (const Tri& t : tris) {
    row0 = std::min(row0, t.row0);
    row1 = std::max(row1, t.row1);
    pixels += int64_t(t.row1 - t.row0) * (t.col1 - t.col0);
  }
  run_bands(row0, row1, pixels / 2, o, [&](int a, int z) {
    Buffers& b = buffers();
    for (int i = 0; i < kChunk; ++i) {
      b.tfactor[i] = s.texture_factor;
      b.white[i] = 0xFFFFFFFFu;
    }
    for (const Tri& t : tris) {
      GeneralFetch f;
      f.s = &s;
      f.map = &maps[size_t(t.map)];
      for (int y = std::max(a, t.row0); y < std::min(z, t.row1); ++y) {
        int lo, hi;
        if (span_of(t, y, &lo, &hi)) shade_span(plan, f, y, lo, hi, t.diffuse, b);
      }
    }
  });
}

// --- copies between surfaces --------------------------------------------------------------------

void resample_rect(const Surface::Store& src, const Rect& sr, Surface::Store& dst, const Rect& dr,
                   TextureFilter filter) {
  RasterTexture t;
  t.bits = src.bytes.data();
  t.pitch = src.pitch;
  t.format = src.format;
  t.width = int(src.width);
  t.height = int(src.height);
  const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  const bool linear = filter == kFilterLinear;
  const int bpp = format_bytes(dst.format);
  // Each destination pixel centre maps into the source rectangle; samples stay inside it.
  auto axis = [&](int i, int d, int s, int origin) {
    const double pos = (double(i) + 0.5) * s / d;
    if (!linear) {
      const int k = int(std::clamp<int64_t>(floor_to_int(pos), 0, s - 1));
      return AxisSample{origin + k, origin + k, 0};
    }
    const int64_t q = floor_to_int((pos - 0.5) * 256.0);
    const int64_t k = q >> 8;
    return AxisSample{origin + int(std::clamp<int64_t>(k, 0, s - 1)),
                      origin + int(std::clamp<int64_t>(k + 1, 0, s - 1)), uint32_t(q & 255)};
  };
  std::vector<AxisSample> cols(static_cast<size_t>(dw));
  for (int x = 0; x < dw; ++x) cols[size_t(x)] = axis(x, dw, sw, sr.left);
  for (int y = 0; y < dh; ++y) {
    const AxisSample ay = axis(y, dh, sh, sr.top);
    uint8_t* out = dst.row(uint32_t(dr.top + y)) + size_t(dr.left) * size_t(bpp);
    for (int x = 0; x < dw; ++x, out += bpp)
      encode_pixel(dst.format, sample(t, cols[size_t(x)], ay, linear), out);
  }
}

}  // namespace plat::gpu
