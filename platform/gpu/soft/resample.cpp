// Copies between surfaces with point or linear resampling and format conversion, in bands of
// rows on the device's threads.
#include <emmintrin.h>

#include <cstring>
#include <vector>

#include "platform/gpu/soft/raster_math.h"
#include "platform/gpu/soft/raster_parts.h"

namespace plat::gpu {

using raster::AxisSample;
using raster::floor_to_int;

namespace {

bool is_argb32(Format f) {
  return f == kFormatA8R8G8B8 || f == kFormatX8R8G8B8;
}

uint32_t load32(const uint8_t* row, int x) {
  uint32_t w;
  std::memcpy(&w, row + size_t(x) * 4, 4);
  return w;
}

// Between the two 32-bit layouts texels are read and written as words, with the same results
// as decoding and encoding every pixel through the format tables. Linear rows take two pixels
// at a time in 16-bit lanes: each horizontal blend (at most 255 x 256) fits a lane, the vertical
// one is summed in 32 bits and rounded as bilerp rounds it.
struct Lanes {
  alignas(16) int16_t v[8];
};
struct ColumnWeights {
  std::vector<Lanes> ix, fx;  // per pair of columns: each column's weight over its 4 lanes
};

ColumnWeights column_weights(const std::vector<AxisSample>& cols) {
  ColumnWeights w;
  const size_t pairs = cols.size() / 2;
  w.ix.resize(pairs);
  w.fx.resize(pairs);
  for (size_t p = 0; p < pairs; ++p)
    for (int lane = 0; lane < 8; ++lane) {
      const int16_t f = int16_t(cols[2 * p + size_t(lane / 4)].f);
      w.fx[p].v[lane] = f;
      w.ix[p].v[lane] = int16_t(256 - f);
    }
  return w;
}

__m128i load_lanes(const Lanes& l) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(l.v));
}

// Two texels of one row as 16-bit lanes.
__m128i texel_pair(const uint8_t* row, int a, int b, __m128i in) {
  const __m128i pa = _mm_cvtsi32_si128(int(load32(row, a)));
  const __m128i pb = _mm_cvtsi32_si128(int(load32(row, b)));
  return _mm_unpacklo_epi8(_mm_or_si128(_mm_unpacklo_epi32(pa, pb), in), _mm_setzero_si128());
}

// (p * q) for 16-bit lanes, widened to 32 bits: the low four lanes or the high four.
__m128i wide_product(__m128i p, __m128i q, bool high) {
  const __m128i lo = _mm_mullo_epi16(p, q), hi = _mm_mulhi_epu16(p, q);
  return high ? _mm_unpackhi_epi16(lo, hi) : _mm_unpacklo_epi16(lo, hi);
}

void argb32_linear_row(const Surface::Store& src, const AxisSample& ay,
                       const std::vector<AxisSample>& cols, const ColumnWeights& w,
                       uint32_t outMask, uint8_t* out) {
  const uint32_t inMask = src.format == kFormatX8R8G8B8 ? 0xFF000000u : 0;
  const __m128i in = _mm_set1_epi32(int(inMask));
  const uint8_t* r0 = src.bytes.data() + size_t(ay.i0) * size_t(src.pitch);
  const uint8_t* r1 = src.bytes.data() + size_t(ay.i1) * size_t(src.pitch);
  const __m128i fy = _mm_set1_epi16(short(ay.f)), iy = _mm_set1_epi16(short(256 - ay.f));
  const __m128i half = _mm_set1_epi32(0x8000), mask = _mm_set1_epi32(int(outMask));
  const size_t pairs = cols.size() / 2;
  for (size_t p = 0; p < pairs; ++p, out += 8) {
    const AxisSample& a = cols[2 * p];
    const AxisSample& b = cols[2 * p + 1];
    const __m128i ix = load_lanes(w.ix[p]), fx = load_lanes(w.fx[p]);
    const __m128i top = _mm_add_epi16(_mm_mullo_epi16(texel_pair(r0, a.i0, b.i0, in), ix),
                                      _mm_mullo_epi16(texel_pair(r0, a.i1, b.i1, in), fx));
    const __m128i bot = _mm_add_epi16(_mm_mullo_epi16(texel_pair(r1, a.i0, b.i0, in), ix),
                                      _mm_mullo_epi16(texel_pair(r1, a.i1, b.i1, in), fx));
    const __m128i lo = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(wide_product(top, iy, false), wide_product(bot, fy, false)), half),
        16);
    const __m128i hi = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(wide_product(top, iy, true), wide_product(bot, fy, true)), half),
        16);
    const __m128i px = _mm_or_si128(_mm_packus_epi16(_mm_packs_epi32(lo, hi), lo), mask);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), px);
  }
  if (cols.size() % 2) {
    const AxisSample& c = cols.back();
    const uint32_t v = raster::bilerp(load32(r0, c.i0) | inMask, load32(r0, c.i1) | inMask,
                                      load32(r1, c.i0) | inMask, load32(r1, c.i1) | inMask, c.f,
                                      ay.f) |
                       outMask;
    std::memcpy(out, &v, 4);
  }
}

void argb32_point_row(const Surface::Store& src, const AxisSample& ay,
                      const std::vector<AxisSample>& cols, uint32_t outMask, uint8_t* out) {
  const uint32_t inMask = src.format == kFormatX8R8G8B8 ? 0xFF000000u : 0;
  const uint8_t* r0 = src.bytes.data() + size_t(ay.i0) * size_t(src.pitch);
  for (const AxisSample& c : cols) {
    const uint32_t v = load32(r0, c.i0) | inMask | outMask;
    std::memcpy(out, &v, 4);
    out += 4;
  }
}

}  // namespace

void resample_rect(const Surface::Store& src, const Rect& sr, Surface::Store& dst, const Rect& dr,
                   TextureFilter filter, const RasterOptions& options) {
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
  const bool words = is_argb32(src.format) && is_argb32(dst.format);
  const uint32_t outMask = dst.format == kFormatX8R8G8B8 ? 0xFF000000u : 0;
  const ColumnWeights weights = words && linear ? column_weights(cols) : ColumnWeights();
  raster::run_bands(0, dh, int64_t(dw) * dh * (linear ? raster::kCostFiltered : raster::kCostCopy), options, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const AxisSample ay = axis(y, dh, sh, sr.top);
      uint8_t* out = dst.row(uint32_t(dr.top + y)) + size_t(dr.left) * size_t(bpp);
      if (words) {
        if (linear) {
          argb32_linear_row(src, ay, cols, weights, outMask, out);
        } else {
          argb32_point_row(src, ay, cols, outMask, out);
        }
        continue;
      }
      for (int x = 0; x < dw; ++x, out += bpp)
        encode_pixel(dst.format, raster::sample(t, cols[size_t(x)], ay, linear), out);
    }
  });
}

}  // namespace plat::gpu
