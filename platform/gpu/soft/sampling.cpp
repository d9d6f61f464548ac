// The sampling loops of 32-bit textures, two pixels a step in SSE2 lanes: linear samples along
// the map, along a row of an axis-aligned quad, and the two halves of bilerp for rows that
// neighbouring output rows share.
#include <immintrin.h>

#include "platform/gpu/soft/raster_parts.h"

namespace plat::gpu::raster {

namespace {

// The steps of bilerp on two pixels at once, in 16-bit lanes (the first pixel's four channels,
// then the second's); the same arithmetic and the same single rounding as bilerp.

// The horizontal step: texels [left p, left q, right p, right q] as bytes and the fractions fx
// give each channel's left * (256 - fx) + right * fx, which fits 16 bits.
inline __m128i lerp_columns(__m128i texels, __m128i fx) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ix = _mm_sub_epi16(_mm_set1_epi16(256), fx);
  return _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(texels, zero), ix),
                       _mm_mullo_epi16(_mm_unpackhi_epi8(texels, zero), fx));
}

// The vertical step between the column sums of two texture rows, rounded once: the two pixels
// as A8R8G8B8 words in the low 64 bits. The products need 32 bits.
inline __m128i lerp_rows(__m128i top, __m128i bot, __m128i fy) {
  const __m128i iy = _mm_sub_epi16(_mm_set1_epi16(256), fy);
  const __m128i round = _mm_set1_epi32(32768);
  const __m128i tl = _mm_mullo_epi16(top, iy), th = _mm_mulhi_epu16(top, iy);
  const __m128i bl = _mm_mullo_epi16(bot, fy), bh = _mm_mulhi_epu16(bot, fy);
  const __m128i s0 = _mm_srli_epi32(
      _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(tl, th), _mm_unpacklo_epi16(bl, bh)), round),
      16);
  const __m128i s1 = _mm_srli_epi32(
      _mm_add_epi32(_mm_add_epi32(_mm_unpackhi_epi16(tl, th), _mm_unpackhi_epi16(bl, bh)), round),
      16);
  const __m128i px = _mm_packs_epi32(s0, s1);
  return _mm_packus_epi16(px, px);
}

// Both steps: the texel pairs of the upper and the lower texture row.
inline __m128i bilerp_pair(__m128i upper, __m128i lower, __m128i fx, __m128i fy) {
  return lerp_rows(lerp_columns(upper, fx), lerp_columns(lower, fx), fy);
}

// The fractions of two pixels' columns in their 16-bit lanes.
inline __m128i pair_fractions(const AxisSample& p, const AxisSample& q) {
  return _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(p.f)), _mm_set1_epi16(int16_t(q.f)));
}

// The sample positions of n pixels along a row of the map from dx0 on, in 1/256 texel. With
// clamped addressing anything beyond +/-2^30 samples the edge texel exactly as the unbounded
// value would, so the positions fit 32-bit integers.
inline void clamped_positions(const RasterTexture& t, const Plane& pu, const Plane& pv, double dx0,
                              double dy, int n, int32_t* __restrict qx, int32_t* __restrict qy) {
  const int w = t.width, h = t.height;
  constexpr double kLimit = 1073741824.0;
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
}

// Linear samples of a 32-bit texture with clamped addressing, the common case of rotated and
// scaled pictures: the same arithmetic as axis_sample and bilerp, without the per-texel format
// and address switches.
template <bool X8>
QUILLON_SIMD_CLONES void linear_clamped_loop(const RasterTexture& t, const Plane& pu,
                                             const Plane& pv, double dx0, double dy, int n,
                                             uint32_t* __restrict out) {
  const int w = t.width, h = t.height;
  const uint32_t or_mask = X8 ? 0xFF000000u : 0;
  alignas(32) int32_t qx[kChunk], qy[kChunk];
  clamped_positions(t, pu, pv, dx0, dy, n, qx, qy);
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
  // The fractions of two pixels in their 16-bit lanes.
  const __m128i or_v = _mm_set1_epi32(int(or_mask)), m255 = _mm_set1_epi32(255);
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
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                     bilerp_pair(upper, lower, weights(qx + i), weights(qy + i)));
  }
  for (; i < n; ++i) {
    uint32_t c4[4];
    corners(i, c4);
    out[i] = bilerp(c4[0] | or_mask, c4[1] | or_mask, c4[2] | or_mask, c4[3] | or_mask,
                    uint32_t(qx[i]) & 255, uint32_t(qy[i]) & 255);
  }
}

// The alpha of linear_clamped_loop's samples of an A8R8G8B8 texture in the top byte, colour 0:
// bilerp's arithmetic on the alpha bytes alone, with the same single rounding.
QUILLON_SIMD_CLONES void linear_clamped_alpha_loop(const RasterTexture& t, const Plane& pu,
                                                   const Plane& pv, double dx0, double dy, int n,
                                                   uint32_t* __restrict out) {
  const int w = t.width, h = t.height;
  alignas(32) int32_t qx[kChunk], qy[kChunk];
  clamped_positions(t, pu, pv, dx0, dy, n, qx, qy);
  const size_t pitch = size_t(t.pitch);
  const uint32_t x_inner = uint32_t(w - 1), y_inner = uint32_t(h - 1);
  const uint8_t* const bits = t.bits + 3;  // alpha is the fourth byte of each word
  for (int i = 0; i < n; ++i) {
    const int32_t ix = qx[i] >> 8, iy = qy[i] >> 8;
    const uint32_t fx = uint32_t(qx[i]) & 255, fy = uint32_t(qy[i]) & 255;
    uint32_t a00, a10, a01, a11;
    if (uint32_t(ix) < x_inner && uint32_t(iy) < y_inner) {
      // Inside the texture both neighbours are the next texel and the next row.
      const uint8_t* p = bits + size_t(iy) * pitch + size_t(ix) * 4;
      a00 = p[0];
      a10 = p[4];
      a01 = p[pitch];
      a11 = p[pitch + 4];
    } else {
      const int x0 = std::clamp(ix, 0, w - 1), x1 = std::clamp(ix + 1, 0, w - 1);
      const int y0 = std::clamp(iy, 0, h - 1), y1 = std::clamp(iy + 1, 0, h - 1);
      const uint8_t* r0 = bits + size_t(y0) * pitch;
      const uint8_t* r1 = bits + size_t(y1) * pitch;
      a00 = r0[size_t(x0) * 4];
      a10 = r0[size_t(x1) * 4];
      a01 = r1[size_t(x0) * 4];
      a11 = r1[size_t(x1) * 4];
    }
    const uint32_t top = a00 * (256 - fx) + a10 * fx;
    const uint32_t bot = a01 * (256 - fx) + a11 * fx;
    out[i] = ((top * (256 - fy) + bot * fy + 0x8000u) >> 16) << 24;
  }
}

// clamped_positions four pixels at a time: the same operations in the same order in wider double
// lanes. Past the clamps no position is NaN, and the floor of a double within +/-2^30 is exact,
// so rounding down and then converting gives what the pair form's truncate-and-correct gives.
// n never exceeds kChunk, so a last group of fewer than four still has room for its lanes.
__attribute__((target("avx2"))) void clamped_positions_avx2(const RasterTexture& t,
                                                            const Plane& pu, const Plane& pv,
                                                            double dx0, double dy, int n,
                                                            int32_t* __restrict qx,
                                                            int32_t* __restrict qy) {
  constexpr double kLimit = 1073741824.0;
  const __m256d lo = _mm256_set1_pd(-kLimit), hi = _mm256_set1_pd(kLimit);
  const __m256d half = _mm256_set1_pd(0.5), k256 = _mm256_set1_pd(256.0);
  const __m256d ua0 = _mm256_set1_pd(pu.a0), uA = _mm256_set1_pd(pu.A);
  const __m256d uBdy = _mm256_set1_pd(pu.B * dy);
  const __m256d va0 = _mm256_set1_pd(pv.a0), vA = _mm256_set1_pd(pv.A);
  const __m256d vBdy = _mm256_set1_pd(pv.B * dy);
  const __m256d wd = _mm256_set1_pd(double(t.width)), hd = _mm256_set1_pd(double(t.height));
  const __m256d steps = _mm256_setr_pd(0, 1, 2, 3);
  // Each step of the position is monotonic in dx, rounding included, so when the first and the
  // last pixel's positions lie within the limits every one between does and the clamps can go.
  // Within them x * w stays far from overflow, and scaling by 256 commutes with rounding:
  // (x * w - 0.5) * 256 is x * (256 w) - 128 to the bit.
  auto position = [](const Plane& pl, double bdy, double size, double dx) {
    return ((pl.a0 + (pl.A * dx + bdy)) * size - 0.5) * 256.0;
  };
  const double last = dx0 + double(n - 1);
  const double ends[4] = {position(pu, pu.B * dy, t.width, dx0),
                          position(pu, pu.B * dy, t.width, last),
                          position(pv, pv.B * dy, t.height, dx0),
                          position(pv, pv.B * dy, t.height, last)};
  bool inside = true;
  for (double e : ends) inside = inside && e > -kLimit && e < kLimit;  // false for NaN
  if (inside) {
    const __m256d uw = _mm256_set1_pd(256.0 * t.width), vh = _mm256_set1_pd(256.0 * t.height);
    const __m256d k128 = _mm256_set1_pd(128.0), four = _mm256_set1_pd(4.0);
    __m256d dx = _mm256_add_pd(_mm256_set1_pd(dx0), steps);
    for (int i = 0; i < n; i += 4, dx = _mm256_add_pd(dx, four)) {
      __m256d tx = _mm256_add_pd(ua0, _mm256_add_pd(_mm256_mul_pd(uA, dx), uBdy));
      __m256d ty = _mm256_add_pd(va0, _mm256_add_pd(_mm256_mul_pd(vA, dx), vBdy));
      tx = _mm256_sub_pd(_mm256_mul_pd(tx, uw), k128);
      ty = _mm256_sub_pd(_mm256_mul_pd(ty, vh), k128);
      _mm_store_si128(reinterpret_cast<__m128i*>(qx + i),
                      _mm256_cvttpd_epi32(_mm256_round_pd(tx, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)));
      _mm_store_si128(reinterpret_cast<__m128i*>(qy + i),
                      _mm256_cvttpd_epi32(_mm256_round_pd(ty, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)));
    }
    return;
  }
  for (int i = 0; i < n; i += 4) {
    const __m256d dx = _mm256_add_pd(_mm256_set1_pd(dx0), _mm256_add_pd(_mm256_set1_pd(double(i)), steps));
    __m256d tx = _mm256_add_pd(ua0, _mm256_add_pd(_mm256_mul_pd(uA, dx), uBdy));
    __m256d ty = _mm256_add_pd(va0, _mm256_add_pd(_mm256_mul_pd(vA, dx), vBdy));
    tx = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(tx, wd), half), k256);
    ty = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(ty, hd), half), k256);
    tx = _mm256_min_pd(_mm256_max_pd(tx, lo), hi);
    ty = _mm256_min_pd(_mm256_max_pd(ty, lo), hi);
    _mm_store_si128(reinterpret_cast<__m128i*>(qx + i),
                    _mm256_cvttpd_epi32(_mm256_round_pd(tx, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)));
    _mm_store_si128(reinterpret_cast<__m128i*>(qy + i),
                    _mm256_cvttpd_epi32(_mm256_round_pd(ty, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)));
  }
}

// The alphas of two gathers of texel pairs as 16-bit lanes, in the order of the pixels.
__attribute__((target("avx2"))) inline __m256i pair_alphas(__m256i a, __m256i b) {
  return _mm256_packus_epi32(_mm256_srli_epi32(a, 24), _mm256_srli_epi32(b, 24));
}

// The 64-bit words at four byte offsets from base: [a b] in the low half, [c d] in the high.
__attribute__((target("avx2"))) inline __m256i pair_words(const uint8_t* base, int32_t a,
                                                          int32_t b, int32_t c, int32_t d) {
  auto two = [](const uint8_t* p, const uint8_t* q) {
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                     reinterpret_cast<const double*>(q)));
  };
  return _mm256_inserti128_si256(_mm256_castsi128_si256(two(base + a, base + b)),
                                 two(base + c, base + d), 1);
}

// The alpha samples of linear_clamped_alpha_loop eight at a time from positions already made:
// away from the edges each pixel's texel pairs read as words, near them the clamped neighbours
// gathered; the horizontal step as one multiply-add of each alpha pair, the vertical step with
// bilerp's single rounding. The texture's bytes must be addressable by 32-bit offsets.
__attribute__((target("avx2"))) void alpha_from_positions_avx2(const RasterTexture& t,
                                                              const int32_t* qx,
                                                              const int32_t* qy, int n,
                                                              uint32_t* __restrict out) {
  const __m256i zero = _mm256_setzero_si256(), m255 = _mm256_set1_epi32(255);
  const __m256i x_last = _mm256_set1_epi32(t.width - 1), y_last = _mm256_set1_epi32(t.height - 1);
  const __m256i one = _mm256_set1_epi32(1), pitch = _mm256_set1_epi32(t.pitch);
  const __m256i k256 = _mm256_set1_epi32(256), round = _mm256_set1_epi32(0x8000);
  const __m256i high_alpha = _mm256_set1_epi32(int(0x00FF0000u));
  const int* base = reinterpret_cast<const int*>(t.bits);
  const __m256i x_inner = _mm256_set1_epi32(t.width - 2), y_inner = _mm256_set1_epi32(t.height - 2);
  // A texture one texel wide or high has no texel pairs.
  const bool pairs = t.width >= 2 && t.height >= 2;
#define QUILLON_CLAMP8(v, last) _mm256_min_epi32(_mm256_max_epi32(v, zero), last)
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i px = _mm256_load_si256(reinterpret_cast<const __m256i*>(qx + i));
    const __m256i py = _mm256_load_si256(reinterpret_cast<const __m256i*>(qy + i));
    const __m256i ix = _mm256_srai_epi32(px, 8), iy = _mm256_srai_epi32(py, 8);
    const __m256i fx = _mm256_and_si256(px, m255), fy = _mm256_and_si256(py, m255);
    // Each lane: the left alpha in its low half, the right one in its high half.
    __m256i upper, lower;
    const __m256i cx = QUILLON_CLAMP8(ix, x_inner), cy = QUILLON_CLAMP8(iy, y_inner);
    if (pairs && _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi32(cx, ix),
                                              _mm256_cmpeq_epi32(cy, iy))) == -1) {
      // Inside the texture each pixel's two texels of a row are one 64-bit word, loaded one by
      // one (cheaper than gathers) in the order [0 1 4 5] and [2 3 6 7], so that packing the
      // halves puts them back in order.
      alignas(32) int32_t at[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                         _mm256_add_epi32(_mm256_mullo_epi32(iy, pitch), _mm256_slli_epi32(ix, 2)));
      const uint8_t* const b0 = t.bits;
      const uint8_t* const b1 = t.bits + t.pitch;
      upper = pair_alphas(pair_words(b0, at[0], at[1], at[4], at[5]),
                          pair_words(b0, at[2], at[3], at[6], at[7]));
      lower = pair_alphas(pair_words(b1, at[0], at[1], at[4], at[5]),
                          pair_words(b1, at[2], at[3], at[6], at[7]));
    } else {
      const __m256i x0 = _mm256_slli_epi32(QUILLON_CLAMP8(ix, x_last), 2);
      const __m256i x1 = _mm256_slli_epi32(QUILLON_CLAMP8(_mm256_add_epi32(ix, one), x_last), 2);
      const __m256i r0 = _mm256_mullo_epi32(QUILLON_CLAMP8(iy, y_last), pitch);
      const __m256i r1 =
          _mm256_mullo_epi32(QUILLON_CLAMP8(_mm256_add_epi32(iy, one), y_last), pitch);
      const __m256i w00 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, x0), 1);
      const __m256i w10 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, x1), 1);
      const __m256i w01 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, x0), 1);
      const __m256i w11 = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, x1), 1);
      upper = _mm256_or_si256(_mm256_srli_epi32(w00, 24),
                              _mm256_and_si256(_mm256_srli_epi32(w10, 8), high_alpha));
      lower = _mm256_or_si256(_mm256_srli_epi32(w01, 24),
                              _mm256_and_si256(_mm256_srli_epi32(w11, 8), high_alpha));
    }
    // The weights 256 - fx and fx beside the alphas they weigh.
    const __m256i weights = _mm256_or_si256(_mm256_sub_epi32(k256, fx), _mm256_slli_epi32(fx, 16));
    const __m256i top = _mm256_madd_epi16(upper, weights);
    const __m256i bot = _mm256_madd_epi16(lower, weights);
    const __m256i sum = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(top, _mm256_sub_epi32(k256, fy)), _mm256_mullo_epi32(bot, fy)),
        round);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_slli_epi32(_mm256_srli_epi32(sum, 16), 24));
  }
#undef QUILLON_CLAMP8
  for (; i < n; ++i) {
    const int32_t ix = qx[i] >> 8, iy = qy[i] >> 8;
    const uint32_t fx = uint32_t(qx[i]) & 255, fy = uint32_t(qy[i]) & 255;
    const int x0 = std::clamp(ix, 0, t.width - 1), x1 = std::clamp(ix + 1, 0, t.width - 1);
    const int y0 = std::clamp(iy, 0, t.height - 1), y1 = std::clamp(iy + 1, 0, t.height - 1);
    const uint8_t* r0 = t.bits + 3 + size_t(y0) * size_t(t.pitch);
    const uint8_t* r1 = t.bits + 3 + size_t(y1) * size_t(t.pitch);
    const uint32_t top = r0[size_t(x0) * 4] * (256 - fx) + r0[size_t(x1) * 4] * fx;
    const uint32_t bot = r1[size_t(x0) * 4] * (256 - fx) + r1[size_t(x1) * 4] * fx;
    out[i] = ((top * (256 - fy) + bot * fy + 0x8000u) >> 16) << 24;
  }
}

// Linear samples of one row of an axis-aligned quad from a 32-bit texture: the columns' and the
// row's texel indices and fractions are already addressed, the arithmetic is bilerp's.
template <bool X8>
QUILLON_SIMD_CLONES void linear_row_loop(const RasterTexture& t, const AxisSample* __restrict sx,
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
  const __m128i or_v = _mm_set1_epi32(int(or_mask));
  const __m128i fy = _mm_set1_epi16(int16_t(sy.f));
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
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                     bilerp_pair(upper, lower, pair_fractions(p, q), fy));
  }
  for (; i < n; ++i)
    out[i] = bilerp(uint32_t(at(r0, sx[i].i0)) | or_mask, uint32_t(at(r0, sx[i].i1)) | or_mask,
                    uint32_t(at(r1, sx[i].i0)) | or_mask, uint32_t(at(r1, sx[i].i1)) | or_mask,
                    sx[i].f, sy.f);
}

// The horizontal step of bilerp along one texture row: per pixel the four channel sums
// t0 * (256 - fx) + t1 * fx, which fit 16 bits.
template <bool X8>
QUILLON_SIMD_CLONES void filter_columns_loop(const uint8_t* row, const AxisSample* __restrict sx,
                                             int n, uint16_t* __restrict out) {
  const uint32_t or_mask = X8 ? 0xFF000000u : 0;
  auto at = [&](int x) {
    uint32_t w;
    std::memcpy(&w, row + size_t(x) * 4, 4);
    return w | or_mask;
  };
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
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 4),
                     lerp_columns(tx, pair_fractions(p, q)));
  }
  for (; i < n; ++i) {
    const uint32_t a = at(sx[i].i0), b = at(sx[i].i1), fx = sx[i].f;
    for (int c = 0; c < 4; ++c)
      out[size_t(i) * 4 + size_t(c)] =
          uint16_t((a >> (8 * c) & 255) * (256 - fx) + (b >> (8 * c) & 255) * fx);
  }
}

// The vertical step of bilerp between two rows of filter_columns sums, rounded once.
QUILLON_SIMD_CLONES void filter_rows_loop(const uint16_t* __restrict top,
                                          const uint16_t* __restrict bot, uint32_t f, int n,
                                          uint32_t* __restrict out) {
  const __m128i fy = _mm_set1_epi16(int16_t(f));
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + size_t(i) * 4));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bot + size_t(i) * 4));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), lerp_rows(t, b, fy));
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

// The AVX2 forms of the two bilerp steps, four pixels a step: each 128-bit half does what the
// SSE2 form does for a pair, so the arithmetic and the rounding are the same.
template <bool X8>
__attribute__((target("avx2"))) int filter_columns_avx2(const uint8_t* row,
                                                        const AxisSample* __restrict sx,
                                                        const ColumnLanes& lanes, int n,
                                                        uint16_t* __restrict out) {
  const __m128i or_v = _mm_set1_epi32(X8 ? int(0xFF000000u) : 0);
  auto at = [&](int x) {
    uint32_t w;
    std::memcpy(&w, row + size_t(x) * 4, 4);
    return int(w);
  };
  // [0 p, 0 q, 1 p, 1 q]: a pair's left and right texels.
  auto pair_texels = [&](const AxisSample& p, const AxisSample& q) {
    if (p.i1 == p.i0 + 1 && q.i1 == q.i0 + 1)
      return _mm_or_si128(
          _mm_unpacklo_epi32(
              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + size_t(p.i0) * 4)),
              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + size_t(q.i0) * 4))),
          or_v);
    return _mm_or_si128(_mm_setr_epi32(at(p.i0), at(q.i0), at(p.i1), at(q.i1)), or_v);
  };
  auto load8 = [&](uint32_t at) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at));
  };
  const __m256i zero = _mm256_setzero_si256(), k256 = _mm256_set1_epi16(256);
  const uint32_t* left = lanes.left.data();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m256i tx;
    if (lanes.adjacent[size_t(i / 4)]) {
      // Away from the edges each pixel's two texels lie side by side: one load per pixel.
      const __m128i lo = _mm_unpacklo_epi32(load8(left[i]), load8(left[i + 1]));
      const __m128i hi = _mm_unpacklo_epi32(load8(left[i + 2]), load8(left[i + 3]));
      tx = _mm256_or_si256(_mm256_set_m128i(hi, lo), _mm256_broadcastsi128_si256(or_v));
    } else {
      tx = _mm256_set_m128i(pair_texels(sx[i + 2], sx[i + 3]), pair_texels(sx[i], sx[i + 1]));
    }
    const __m256i fx =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.fx[size_t(i / 4)].v));
    const __m256i ix = _mm256_sub_epi16(k256, fx);
    const __m256i sums = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(tx, zero), ix),
                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(tx, zero), fx));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(i) * 4), sums);
  }
  return i;
}

__attribute__((target("avx2"))) int filter_rows_avx2(const uint16_t* __restrict top,
                                                     const uint16_t* __restrict bot, uint32_t f,
                                                     int n, uint32_t* __restrict out) {
  const __m256i fy = _mm256_set1_epi16(int16_t(f));
  const __m256i iy = _mm256_sub_epi16(_mm256_set1_epi16(256), fy);
  const __m256i round = _mm256_set1_epi32(32768);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + size_t(i) * 4));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bot + size_t(i) * 4));
    const __m256i tl = _mm256_mullo_epi16(t, iy), th = _mm256_mulhi_epu16(t, iy);
    const __m256i bl = _mm256_mullo_epi16(b, fy), bh = _mm256_mulhi_epu16(b, fy);
    const __m256i s0 = _mm256_srli_epi32(
        _mm256_add_epi32(
            _mm256_add_epi32(_mm256_unpacklo_epi16(tl, th), _mm256_unpacklo_epi16(bl, bh)), round),
        16);
    const __m256i s1 = _mm256_srli_epi32(
        _mm256_add_epi32(
            _mm256_add_epi32(_mm256_unpackhi_epi16(tl, th), _mm256_unpackhi_epi16(bl, bh)), round),
        16);
    const __m256i px = _mm256_packs_epi32(s0, s1);
    // Each half holds its pair in its low 64 bits.
    const __m256i packed =
        _mm256_permute4x64_epi64(_mm256_packus_epi16(px, px), _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(packed));
  }
  return i;
}

}  // namespace

void linear_clamped(const RasterTexture& t, const Plane& pu, const Plane& pv, double dx0, double dy,
                    int n, uint32_t* out) {
  if (t.format == kFormatX8R8G8B8) return linear_clamped_loop<true>(t, pu, pv, dx0, dy, n, out);
  linear_clamped_loop<false>(t, pu, pv, dx0, dy, n, out);
}

void linear_clamped_alpha(const RasterTexture& t, const Plane& pu, const Plane& pv, double dx0,
                          double dy, int n, uint32_t* out) {
  if (t.format == kFormatX8R8G8B8) {
    for (int i = 0; i < n; ++i) out[i] = 0xFF000000u;
    return;
  }
  // The gathers address the texture by 32-bit byte offsets.
  if (cpu_has_avx2() && int64_t(t.height) * t.pitch <= INT32_MAX) {
    alignas(32) int32_t qx[kChunk], qy[kChunk];
    clamped_positions_avx2(t, pu, pv, dx0, dy, n, qx, qy);
    alpha_from_positions_avx2(t, qx, qy, n, out);
    return;
  }
  linear_clamped_alpha_loop(t, pu, pv, dx0, dy, n, out);
}

void linear_row(const RasterTexture& t, const AxisSample* sx, const AxisSample& sy, int n,
                uint32_t* out) {
  if (t.format == kFormatX8R8G8B8) return linear_row_loop<true>(t, sx, sy, n, out);
  linear_row_loop<false>(t, sx, sy, n, out);
}

void column_lanes(const AxisSample* sx, int n, ColumnLanes* out) {
  const size_t groups = size_t(n / 4);
  out->fx.resize(groups);
  out->adjacent.resize(groups);
  out->left.resize(size_t(n));
  for (size_t g = 0; g < groups; ++g) {
    bool adjacent = true;
    for (int k = 0; k < 4; ++k) {
      const AxisSample& c = sx[g * 4 + size_t(k)];
      for (int lane = 0; lane < 4; ++lane) out->fx[g].v[4 * k + lane] = int16_t(c.f);
      adjacent = adjacent && c.i1 == c.i0 + 1;
    }
    out->adjacent[g] = adjacent;
  }
  for (int i = 0; i < n; ++i) out->left[size_t(i)] = uint32_t(sx[i].i0) * 4;
}

void filter_columns(const uint8_t* row, bool x8, const AxisSample* sx, const ColumnLanes& lanes,
                    int n, uint16_t* out) {
  int i = 0;
  if (cpu_has_avx2())
    i = x8 ? filter_columns_avx2<true>(row, sx, lanes, n, out)
           : filter_columns_avx2<false>(row, sx, lanes, n, out);
  if (x8) return filter_columns_loop<true>(row, sx + i, n - i, out + size_t(i) * 4);
  filter_columns_loop<false>(row, sx + i, n - i, out + size_t(i) * 4);
}

void filter_rows(const uint16_t* top, const uint16_t* bot, uint32_t f, int n, uint32_t* out) {
  const int i = cpu_has_avx2() ? filter_rows_avx2(top, bot, f, n, out) : 0;
  filter_rows_loop(top + size_t(i) * 4, bot + size_t(i) * 4, f, n - i, out + i);
}

}  // namespace plat::gpu::raster
