// Arithmetic shared by the rasteriser's parts: 8-bit rounding, texel addressing and decoding,
// bilinear weights, and the exact forms of the program's blends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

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

namespace plat::gpu::raster {

// Whether the explicit AVX2 loops may run on this processor.
inline bool cpu_has_avx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

// Pixels per step of the span pipeline.
constexpr int kChunk = 256;

inline uint32_t div255(uint32_t x) {
  return (x + 128 + ((x + 128) >> 8)) >> 8;
}

// --- sampling ----------------------------------------------------------------------------------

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

// --- blending ----------------------------------------------------------------------------------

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

}  // namespace plat::gpu::raster
