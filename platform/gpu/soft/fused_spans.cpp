// The fused loops. The pictures, windows and glyphs of a frame are one stage over a 32-bit or
// 16-bit texture, sampled texel for texel, and one of three blends. For those, texel fetch,
// stage and blend run in one loop over the same integer functions as the staged path.
#include <immintrin.h>

#include "platform/gpu/soft/raster_parts.h"

namespace plat::gpu::raster {

namespace {

// SELECTARG1(TEXTURE), BLENDFACTORALPHA(DIFFUSE, TEXTURE)
enum class FusedColour { kTexture, kTint };
enum class FusedAlpha { kTexture, kModulate };  // SELECTARG1(TEXTURE), MODULATE(TEXTURE, DIFFUSE)
enum class FusedBlend { kCopy, kAlpha, kAdd };

// div255 on eight 16-bit lanes (each at most 65025). With y = x + 128 (below 65536),
// (y + (y >> 8)) >> 8 equals (y * 257) >> 16: write y = 256q + r, and both are q plus the
// carry of q + r past a multiple of 256, which the extra r / 256 < 1 never adds to. The high
// half of one multiply is two operations fewer.
inline __m128i div255_16(__m128i x) {
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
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

__attribute__((target("avx2"))) inline __m256i div255_16x(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// The blend of four pixels in 16-bit lanes: source `s`, its alpha over every lane `a`, target
// `d`.
template <FusedBlend B>
__attribute__((target("avx2"))) inline __m256i blend_quad(__m256i s, __m256i a, __m256i d) {
  if constexpr (B == FusedBlend::kAlpha)
    return div255_16x(
        _mm256_add_epi16(_mm256_mullo_epi16(s, a),
                         _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a))));
  else
    return _mm256_add_epi16(d, div255_16x(_mm256_mullo_epi16(s, a)));
}

// fused_pair on four pixels. With SELECT every lane of the stage either passes the texel (m
// 255, k 0) or is a constant (m 0, k c * 255), as for a glyph tinted fully toward its colour:
// then m and k arrive as a keep mask and the constants, and the stage is a select.
template <FusedColour C, FusedAlpha A, FusedBlend B, bool SELECT>
__attribute__((target("avx2"))) inline __m256i fused_quad(__m256i t, __m256i d, __m256i m,
                                                          __m256i k) {
  __m256i s = t;
  if constexpr (SELECT)
    s = _mm256_or_si256(_mm256_and_si256(t, m), k);
  else if constexpr (C != FusedColour::kTexture || A != FusedAlpha::kTexture)
    s = div255_16x(_mm256_add_epi16(_mm256_mullo_epi16(t, m), k));
  if constexpr (B == FusedBlend::kCopy) {
    return s;
  } else {
    __m256i a = _mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm256_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    return blend_quad<B>(s, a, d);
  }
}

// The per-draw constants of the scalar form of the stage.
struct FusedConsts {
  uint32_t da, f, fi, d_rb, d_g, or_mask, keep_mask;
};

template <Format TF, FusedColour C, FusedAlpha A, FusedBlend B>
inline void fused_pixels(const uint8_t* __restrict src, uint32_t* __restrict dst, int i, int end,
                         const FusedConsts& k);

// The last pixels [i, n) of a row of 16-bit texels, widened one by one and taken through the
// 32-bit form.
template <FusedColour C, FusedAlpha A, FusedBlend B>
inline void fused_4444_tail(const uint8_t* src, uint32_t* dst, int i, int n,
                            const FusedConsts& k32) {
  for (; i < n; ++i) {
    uint16_t w;
    std::memcpy(&w, src + size_t(i) * 2, 2);
    const uint32_t v = w;
    const uint32_t t = (v >> 12) * 0x11u << 24 | (v >> 8 & 15) * 0x11u << 16 |
                       (v >> 4 & 15) * 0x11u << 8 | (v & 15) * 0x11u;
    fused_pixels<kFormatA8R8G8B8, C, A, B>(reinterpret_cast<const uint8_t*>(&t), dst + i, 0, 1,
                                           k32);
  }
}

// The 16-bit glyph loop over whole rows, eight pixels a step and then four, for processors with
// AVX2 (chosen at run time, so that both compilers build it the same way). Same lanes and
// arithmetic as fused_pair. Glyphs are a few dozen pixels wide: the rows run here in one call.
template <FusedColour C, FusedAlpha A, FusedBlend B, bool SELECT>
__attribute__((target("avx2"))) void fused_4444_rows(const uint8_t* const* src_rows,
                                                     uint8_t* dst_row, int32_t dst_pitch, int n,
                                                     int rows, __m128i m128, __m128i k128,
                                                     const FusedConsts& k32) {
  const __m256i m = _mm256_broadcastsi128_si256(m128), k = _mm256_broadcastsi128_si256(k128);
  const uint32_t keep_bits = k32.keep_mask;
  const __m256i or_mask = _mm256_set1_epi32(int(k32.or_mask));
  const __m256i keep_mask = _mm256_set1_epi32(int(keep_bits));
  const __m128i alpha_bits = _mm_set1_epi16(int16_t(0xF000));
  const __m128i nib = _mm_set1_epi16(0x0F0F), x11 = _mm_set1_epi16(0x11);
  for (int r = 0; r < rows; ++r) {
    const uint8_t* src = src_rows[r];
    uint32_t* dst = reinterpret_cast<uint32_t*>(dst_row + size_t(r) * size_t(dst_pitch));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(i) * 2));
      // Transparent texels blend to the target as it was (glyphs are mostly empty).
      if (B != FusedBlend::kCopy && _mm_testz_si128(v, alpha_bits)) {
        if (keep_bits) {
          // Written only where the unused bits are not all set yet, which they mostly are.
          __m256i* q = reinterpret_cast<__m256i*>(dst + i);
          const __m256i d = _mm256_loadu_si256(q);
          if (!_mm256_testc_si256(d, keep_mask))
            _mm256_storeu_si256(q, _mm256_or_si256(d, keep_mask));
        }
        continue;
      }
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
          _mm256_packus_epi16(fused_quad<C, A, B, SELECT>(t0, d0, m, k),
                              fused_quad<C, A, B, SELECT>(t1, d1, m, k)),
          _MM_SHUFFLE(3, 1, 2, 0));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_or_si256(packed, or_mask));
    }
    if (i + 4 <= n) {
      const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + size_t(i) * 2));
      __m128i* q = reinterpret_cast<__m128i*>(dst + i);
      if (B != FusedBlend::kCopy && _mm_testz_si128(v, alpha_bits)) {
        if (keep_bits)
          _mm_storeu_si128(q, _mm_or_si128(_mm_loadu_si128(q), _mm256_castsi256_si128(keep_mask)));
      } else {
        const __m128i br = _mm_mullo_epi16(_mm_and_si128(v, nib), x11);
        const __m128i ga = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(v, 4), nib), x11);
        const __m256i t0 = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(br, ga));
        __m256i d0 = _mm256_setzero_si256();
        if constexpr (B != FusedBlend::kCopy) d0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(q));
        const __m256i x = fused_quad<C, A, B, SELECT>(t0, d0, m, k);
        // Both 128-bit halves pack into their own low quarter: pixels 0-1 and 2-3.
        const __m256i packed =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(x, x), _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(q, _mm_or_si128(_mm256_castsi256_si128(packed),
                                         _mm256_castsi256_si128(or_mask)));
      }
      i += 4;
    }
    if (i < n) fused_4444_tail<C, A, B>(src, dst, i, n, k32);
  }
}

// Ink: the select of fused_4444_rows when only the alpha lane passes the texel and the colour
// is a constant, as for a glyph tinted fully toward its colour. Only the texels' alpha nibbles
// are widened; each pixel's alpha is spread over its four lanes by one byte shuffle, and the
// colour lanes are the constants. Same arithmetic as fused_quad.
template <FusedBlend B>
__attribute__((target("avx2"))) inline __m256i ink_quad(__m256i colour, __m256i a, __m256i d) {
  // Lane 3 of each pixel: alpha.
  return blend_quad<B>(_mm256_blend_epi16(colour, a, 0x88), a, d);
}

// Eight fully transparent texels leave the pixels as they are, but for the bits the target
// keeps set.
__attribute__((target("avx2"))) inline void keep_bits8(__m256i* q, uint32_t keep_bits,
                                                       __m256i keep_mask) {
  if (!keep_bits) return;
  const __m256i d = _mm256_loadu_si256(q);
  if (!_mm256_testc_si256(d, keep_mask)) _mm256_storeu_si256(q, _mm256_or_si256(d, keep_mask));
}

// Inks eight pixels: `a0` holds the alphas of pixels 0-3 spread over their lanes, `a1` those of
// pixels 4-7.
template <FusedBlend B>
__attribute__((target("avx2"))) inline void ink8(__m256i* q, __m256i colour, __m256i a0,
                                                 __m256i a1, __m256i or_mask) {
  const __m256i dv = _mm256_loadu_si256(q);
  const __m256i d0 = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(dv));
  const __m256i d1 = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(dv, 1));
  const __m256i packed = _mm256_permute4x64_epi64(
      _mm256_packus_epi16(ink_quad<B>(colour, a0, d0), ink_quad<B>(colour, a1, d1)),
      _MM_SHUFFLE(3, 1, 2, 0));
  _mm256_storeu_si256(q, _mm256_or_si256(packed, or_mask));
}

template <FusedBlend B>
__attribute__((target("avx2"))) void fused_4444_ink_rows(const uint8_t* const* src_rows,
                                                         uint8_t* dst_row, int32_t dst_pitch,
                                                         int n, int rows, __m128i constant128,
                                                         const FusedConsts& k32) {
  static_assert(B != FusedBlend::kCopy, "a copy does not skip transparent texels");
  const __m256i colour = _mm256_broadcastsi128_si256(constant128);
  const uint32_t keep_bits = k32.keep_mask;
  const __m256i or_mask = _mm256_set1_epi32(int(k32.or_mask));
  const __m256i keep_mask = _mm256_set1_epi32(int(keep_bits));
  const __m128i alpha_bits = _mm_set1_epi16(int16_t(0xF000)), x11 = _mm_set1_epi16(0x11);
  // 16-bit alphas of pixels 0-3 (low) and 4-7 (high), each repeated over its pixel's lanes.
  const __m256i spread_lo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 4, 5,
                                             4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
  const __m256i spread_hi = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10,
                                             11, 12, 13, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15,
                                             14, 15, 14, 15);
  for (int r = 0; r < rows; ++r) {
    const uint8_t* src = src_rows[r];
    uint32_t* dst = reinterpret_cast<uint32_t*>(dst_row + size_t(r) * size_t(dst_pitch));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(i) * 2));
      __m256i* q = reinterpret_cast<__m256i*>(dst + i);
      if (_mm_testz_si128(v, alpha_bits)) {
        keep_bits8(q, keep_bits, keep_mask);
        continue;
      }
      const __m256i a = _mm256_broadcastsi128_si256(_mm_mullo_epi16(_mm_srli_epi16(v, 12), x11));
      ink8<B>(q, colour, _mm256_shuffle_epi8(a, spread_lo), _mm256_shuffle_epi8(a, spread_hi),
              or_mask);
    }
    if (i + 4 <= n) {
      const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + size_t(i) * 2));
      __m128i* q = reinterpret_cast<__m128i*>(dst + i);
      if (_mm_testz_si128(v, alpha_bits)) {
        if (keep_bits)
          _mm_storeu_si128(q, _mm_or_si128(_mm_loadu_si128(q), _mm256_castsi256_si128(keep_mask)));
      } else {
        const __m256i a = _mm256_broadcastsi128_si256(_mm_mullo_epi16(_mm_srli_epi16(v, 12), x11));
        const __m256i x =
            ink_quad<B>(colour, _mm256_shuffle_epi8(a, spread_lo),
                        _mm256_cvtepu8_epi16(_mm_loadu_si128(q)));
        // Both 128-bit halves pack into their own low quarter: pixels 0-1 and 2-3.
        const __m256i packed =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(x, x), _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(q, _mm_or_si128(_mm256_castsi256_si128(packed),
                                         _mm256_castsi256_si128(or_mask)));
      }
      i += 4;
    }
    if (i < n) fused_4444_tail<FusedColour::kTint, FusedAlpha::kTexture, B>(src, dst, i, n, k32);
  }
}

// The stage lanes of fused_pair as a select when each passes its texel or is a constant; `m` and
// `k` are the lanes of one pixel (blue, green, red, alpha), at most 255 * 255.
bool stage_selects(const uint16_t (&m)[4], const uint16_t (&k)[4], __m128i* keep,
                   __m128i* constant) {
  uint16_t keep_v[4], const_v[4];
  for (int i = 0; i < 4; ++i) {
    if (m[i] == 255 && k[i] == 0) {
      keep_v[i] = 0xFFFF, const_v[i] = 0;
    } else if (m[i] == 0 && k[i] % 255 == 0) {
      keep_v[i] = 0, const_v[i] = uint16_t(k[i] / 255);  // div255(c * 255) = c
    } else {
      return false;
    }
  }
  uint64_t kw, cw;
  std::memcpy(&kw, keep_v, 8);
  std::memcpy(&cw, const_v, 8);
  *keep = _mm_set1_epi64x(int64_t(kw));
  *constant = _mm_set1_epi64x(int64_t(cw));
  return true;
}

// Ink over A8R8G8B8 texels, as fused_4444_ink_rows over 16-bit ones: a picture tinted fully
// toward its colour (the screen effects' bursts and rays) blends a constant colour by each
// texel's alpha, so only the alpha bytes are read, spread over their pixel's lanes by one
// byte shuffle. Same arithmetic as fused_quad.
template <FusedBlend B>
__attribute__((target("avx2"))) void fused_argb_ink_rows(const uint8_t* const* src_rows,
                                                         uint8_t* dst_row, int32_t dst_pitch,
                                                         int n, int rows, __m128i constant128,
                                                         const FusedConsts& k32) {
  static_assert(B != FusedBlend::kCopy, "a copy does not skip transparent texels");
  const __m256i colour = _mm256_broadcastsi128_si256(constant128);
  const uint32_t keep_bits = k32.keep_mask;
  const __m256i or_mask = _mm256_set1_epi32(int(k32.or_mask));
  const __m256i keep_mask = _mm256_set1_epi32(int(keep_bits));
  const __m256i alpha_bits = _mm256_set1_epi32(int(0xFF000000u));
  // Within each 128-bit half, two texels: the first's alpha over lanes 0-3, the second's over
  // lanes 4-7, as 16-bit values.
  const char z = char(0x80);
  const __m256i spread = _mm256_setr_epi8(3, z, 3, z, 3, z, 3, z, 7, z, 7, z, 7, z, 7, z, 3, z, 3,
                                          z, 3, z, 3, z, 7, z, 7, z, 7, z, 7, z);
  for (int r = 0; r < rows; ++r) {
    const uint8_t* src = src_rows[r];
    uint32_t* dst = reinterpret_cast<uint32_t*>(dst_row + size_t(r) * size_t(dst_pitch));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + size_t(i) * 4));
      __m256i* q = reinterpret_cast<__m256i*>(dst + i);
      if (_mm256_testz_si256(v, alpha_bits)) {
        keep_bits8(q, keep_bits, keep_mask);
        continue;
      }
      // Pixels 0-1 and 2-3 in the halves of the first, 4-5 and 6-7 in those of the second.
      const __m256i a0 =
          _mm256_shuffle_epi8(_mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 1, 2, 0)), spread);
      const __m256i a1 =
          _mm256_shuffle_epi8(_mm256_permute4x64_epi64(v, _MM_SHUFFLE(1, 3, 0, 2)), spread);
      ink8<B>(q, colour, a0, a1, or_mask);
    }
    fused_pixels<kFormatA8R8G8B8, FusedColour::kTint, FusedAlpha::kTexture, B>(src, dst, i, n,
                                                                              k32);
  }
}

// Pixels [i, end) of one row of 32-bit texels in the scalar form; the compiler vectorises it.
template <Format TF, FusedColour C, FusedAlpha A, FusedBlend B>
inline void fused_pixels(const uint8_t* __restrict src, uint32_t* __restrict dst, int i, int end,
                         const FusedConsts& k) {
  for (; i < end; ++i) {
    uint32_t t;
    std::memcpy(&t, src + size_t(i) * 4, 4);
    if constexpr (TF == kFormatX8R8G8B8) t |= 0xFF000000u;
    uint32_t colour;
    if constexpr (C == FusedColour::kTexture) {
      colour = t & 0x00FFFFFFu;
    } else {
      const uint32_t rb = k.d_rb + (t & 0x00FF00FFu) * k.fi;
      const uint32_t g = k.d_g + ((t >> 8) & 0xFFu) * k.fi;
      colour = div255_pair(rb) | div255(g) << 8;
    }
    const uint32_t alpha = A == FusedAlpha::kTexture ? t >> 24 : div255((t >> 24) * k.da);
    const uint32_t s = colour | alpha << 24;
    if constexpr (B == FusedBlend::kCopy)
      dst[i] = s | k.or_mask;
    else if constexpr (B == FusedBlend::kAlpha)
      dst[i] = blend_fast<kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd>(s, dst[i]) | k.or_mask;
    else
      dst[i] = blend_fast<kBlendSrcAlpha, kBlendOne, kBlendOpAdd>(s, dst[i]) | k.or_mask;
  }
}

// Texels per block of the coverage test: one cache line of 32-bit texels.
constexpr int kBlock = 16;

enum class Cover { kNone, kSome, kFull };

// Whether the alphas of a block of 32-bit texels are all 0, all 255 or neither.
inline Cover block_cover(const uint8_t* p) {
  const __m128i a = _mm_set1_epi32(int(0xFF000000u));
  const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
  const __m128i any = _mm_and_si128(_mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3)), a);
  const __m128i all = _mm_and_si128(_mm_and_si128(_mm_and_si128(v0, v1), _mm_and_si128(v2, v3)), a);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xFFFF) return Cover::kNone;
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(all, a)) == 0xFFFF) return Cover::kFull;
  return Cover::kSome;
}

// A block whose source is transparent leaves the target as it was, but for the bits a target
// without alpha keeps set.
inline void keep_block(uint32_t* dst, uint32_t or_mask) {
  if (!or_mask) return;
  const __m128i m = _mm_set1_epi32(int(or_mask));
  for (int j = 0; j < kBlock; j += 4) {
    __m128i* q = reinterpret_cast<__m128i*>(dst + j);
    const __m128i d = _mm_loadu_si128(q);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, m), m)) != 0xFFFF)
      _mm_storeu_si128(q, _mm_or_si128(d, m));
  }
}

// An opaque block of texels as they are: the scalar loop of 16 vectorises only in part.
inline void copy_block(const uint8_t* src, uint32_t* dst, uint32_t or_mask) {
  const __m128i m = _mm_set1_epi32(int(or_mask));
  for (int j = 0; j < kBlock; j += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j),
                     _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j * 4)), m));
}

// Eight pixels of the alpha blend of 32-bit texels taken as they are (or with their alpha
// modulated by `da`), for processors with AVX2. The scalar form's two-channels-per-word
// products, but with 16-bit multiplies: every product and sum fits its 16-bit lane (at most
// 65025), so the lanes hold the same values as the words' halves, and div255 is the
// one-multiply form.
template <Format TF, FusedAlpha A>
__attribute__((target("avx2"))) inline void blend8_avx2(const uint8_t* src, uint32_t* dst,
                                                        __m256i da, __m256i or_mask) {
  const __m256i low_bytes = _mm256_set1_epi32(0x00FF00FF);
  // Each pixel's alpha byte into both 16-bit lanes of its word.
  const __m256i spread = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15,
                                          -1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1,
                                          15, -1);
  __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  if constexpr (TF == kFormatX8R8G8B8) t = _mm256_or_si256(t, _mm256_set1_epi32(int(0xFF000000u)));
  __m256i a = _mm256_shuffle_epi8(t, spread);
  __m256i s_ag = _mm256_srli_epi16(t, 8);  // green and alpha
  if constexpr (A == FusedAlpha::kModulate) {
    a = div255_16x(_mm256_mullo_epi16(a, da));
    s_ag = _mm256_blend_epi16(s_ag, a, 0xAA);
  }
  const __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  __m256i* q = reinterpret_cast<__m256i*>(dst);
  const __m256i d = _mm256_loadu_si256(q);
  const __m256i rb = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(t, low_bytes), a),
                                      _mm256_mullo_epi16(_mm256_and_si256(d, low_bytes), ia));
  const __m256i ag = _mm256_add_epi16(_mm256_mullo_epi16(s_ag, a),
                                      _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), ia));
  const __m256i out = _mm256_or_si256(div255_16x(rb), _mm256_slli_epi16(div255_16x(ag), 8));
  _mm256_storeu_si256(q, _mm256_or_si256(out, or_mask));
}

// fused_row32 of an alpha blend of 32-bit texels, with blend8_avx2 for the arithmetic.
template <Format TF, FusedAlpha A>
__attribute__((target("avx2"))) void blend_row32_avx2(const uint8_t* __restrict src,
                                                      uint32_t* __restrict dst, int n,
                                                      const FusedConsts& k, bool opaque_copies) {
  const __m256i da = _mm256_set1_epi16(int16_t(k.da)), or_mask = _mm256_set1_epi32(int(k.or_mask));
  int i = 0;
  if constexpr (TF == kFormatA8R8G8B8) {
    for (; i + kBlock <= n; i += kBlock) {
      const uint8_t* p = src + size_t(i) * 4;
      const Cover c = block_cover(p);
      if (c == Cover::kNone) {
        keep_block(dst + i, k.keep_mask);
      } else if (c == Cover::kFull && opaque_copies) {
        copy_block(p, dst + i, k.or_mask);
      } else {
        blend8_avx2<TF, A>(p, dst + i, da, or_mask);
        blend8_avx2<TF, A>(p + 32, dst + i + 8, da, or_mask);
      }
    }
  }
  for (; i + 8 <= n; i += 8) blend8_avx2<TF, A>(src + size_t(i) * 4, dst + i, da, or_mask);
  fused_pixels<TF, FusedColour::kTexture, A, FusedBlend::kAlpha>(src, dst, i, n, k);
}

// A row of 32-bit texels copied as they are, with the bits `set` set in each: a pass at the
// speed of memcpy, which the scalar form's vectorised loop falls short of by some 10 %. Both
// unrolled four registers deep so that loads run ahead of the stores.
__attribute__((target("avx2"))) void or_copy_avx2(const uint8_t* __restrict src,
                                                  uint32_t* __restrict dst, int n, uint32_t set) {
  const __m256i m = _mm256_set1_epi32(int(set));
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i* p = reinterpret_cast<const __m256i*>(src + size_t(i) * 4);
    const __m256i a = _mm256_loadu_si256(p), b = _mm256_loadu_si256(p + 1),
                  c = _mm256_loadu_si256(p + 2), e = _mm256_loadu_si256(p + 3);
    __m256i* q = reinterpret_cast<__m256i*>(dst + i);
    _mm256_storeu_si256(q, _mm256_or_si256(a, m));
    _mm256_storeu_si256(q + 1, _mm256_or_si256(b, m));
    _mm256_storeu_si256(q + 2, _mm256_or_si256(c, m));
    _mm256_storeu_si256(q + 3, _mm256_or_si256(e, m));
  }
  for (; i + 8 <= n; i += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                                            src + size_t(i) * 4)),
                                        m));
  for (; i < n; ++i) {
    uint32_t t;
    std::memcpy(&t, src + size_t(i) * 4, 4);
    dst[i] = t | set;
  }
}

inline void copy_row32(const uint8_t* __restrict src, uint32_t* __restrict dst, int n,
                       uint32_t set) {
  if (set == 0) {
    std::memcpy(dst, src, size_t(n) * 4);
  } else if (cpu_has_avx2()) {
    or_copy_avx2(src, dst, n, set);
  } else {
    const __m128i m = _mm_set1_epi32(int(set));
    int i = 0;
    for (; i + 4 <= n; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                       _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                        src + size_t(i) * 4)),
                                    m));
    for (; i < n; ++i) {
      uint32_t t;
      std::memcpy(&t, src + size_t(i) * 4, 4);
      dst[i] = t | set;
    }
  }
}

// One row of 32-bit texels. Blending a texel of alpha 0 gives the target back exactly, and
// alpha blending one of alpha 255 gives the source (div255(255 x) = x), so blocks that are all
// one or the other skip the arithmetic; the test costs little beside the blend of the others.
template <Format TF, FusedColour C, FusedAlpha A, FusedBlend B>
inline void fused_row32(const uint8_t* __restrict src, uint32_t* __restrict dst, int n,
                        const FusedConsts& k) {
  if constexpr (B == FusedBlend::kCopy && C == FusedColour::kTexture &&
                A == FusedAlpha::kTexture) {
    copy_row32(src, dst, n, (TF == kFormatX8R8G8B8 ? 0xFF000000u : 0u) | k.or_mask);
  } else if constexpr (B == FusedBlend::kCopy) {
    fused_pixels<TF, C, A, B>(src, dst, 0, n, k);
  } else {
    // With the diffuse alpha below 255 a modulated texel of 255 is not opaque any more.
    const bool opaque_copies =
        B == FusedBlend::kAlpha && (A == FusedAlpha::kTexture || k.da == 255);
    if constexpr (TF == kFormatX8R8G8B8) {
      if (opaque_copies && C == FusedColour::kTexture && A == FusedAlpha::kTexture)
        return copy_row32(src, dst, n, 0xFF000000u | k.or_mask);
      if (opaque_copies) return fused_pixels<TF, C, A, FusedBlend::kCopy>(src, dst, 0, n, k);
    }
    if constexpr (C == FusedColour::kTexture && B == FusedBlend::kAlpha) {
      if (cpu_has_avx2()) return blend_row32_avx2<TF, A>(src, dst, n, k, opaque_copies);
    }
    if constexpr (TF == kFormatX8R8G8B8) return fused_pixels<TF, C, A, B>(src, dst, 0, n, k);
    int i = 0;
    for (; i + kBlock <= n; i += kBlock) {
      const Cover c = block_cover(src + size_t(i) * 4);
      if (c == Cover::kNone)
        keep_block(dst + i, k.keep_mask);
      else if (c == Cover::kFull && opaque_copies && C == FusedColour::kTexture)
        copy_block(src + size_t(i) * 4, dst + i, k.or_mask);
      else if (c == Cover::kFull && opaque_copies)
        fused_pixels<TF, C, A, FusedBlend::kCopy>(src, dst, i, i + kBlock, k);
      else
        fused_pixels<TF, C, A, B>(src, dst, i, i + kBlock, k);
    }
    fused_pixels<TF, C, A, B>(src, dst, i, n, k);
  }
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
  const __m128i zero = _mm_setzero_si128();
  const FusedConsts k32{da, f, fi, d_rb, d_g, p.or_mask, p.keep_mask};
  if constexpr (TF == kFormatA4R4G4B4) {
    if (cpu_has_avx2()) {
      __m128i keep, constant;
      const uint16_t lanes_m[4] = {uint16_t(mc), uint16_t(mc), uint16_t(mc), uint16_t(ma)};
      const uint16_t lanes_k[4] = {uint16_t(kc[0]), uint16_t(kc[1]), uint16_t(kc[2]), 0};
      if ((C != FusedColour::kTexture || A != FusedAlpha::kTexture) &&
          stage_selects(lanes_m, lanes_k, &keep, &constant)) {
        if constexpr (C == FusedColour::kTint && A == FusedAlpha::kTexture &&
                      B != FusedBlend::kCopy) {
          const __m128i alpha_only = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
          if (_mm_movemask_epi8(_mm_cmpeq_epi16(keep, alpha_only)) == 0xFFFF)
            return fused_4444_ink_rows<B>(src_rows, dst_row, dst_pitch, n, rows, constant, k32);
        }
        return fused_4444_rows<C, A, B, true>(src_rows, dst_row, dst_pitch, n, rows, keep,
                                              constant, k32);
      }
      return fused_4444_rows<C, A, B, false>(src_rows, dst_row, dst_pitch, n, rows, m, k, k32);
    }
  }
  if constexpr (TF == kFormatA8R8G8B8 && C == FusedColour::kTint && A == FusedAlpha::kTexture &&
                B != FusedBlend::kCopy) {
    if (cpu_has_avx2()) {
      __m128i keep, constant;
      const uint16_t lanes_m[4] = {uint16_t(mc), uint16_t(mc), uint16_t(mc), uint16_t(ma)};
      const uint16_t lanes_k[4] = {uint16_t(kc[0]), uint16_t(kc[1]), uint16_t(kc[2]), 0};
      const __m128i alpha_only = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
      if (stage_selects(lanes_m, lanes_k, &keep, &constant) &&
          _mm_movemask_epi8(_mm_cmpeq_epi16(keep, alpha_only)) == 0xFFFF)
        return fused_argb_ink_rows<B>(src_rows, dst_row, dst_pitch, n, rows, constant, k32);
    }
  }
  for (int r = 0; r < rows; ++r) {
    const uint8_t* __restrict src = src_rows[r];
    uint32_t* __restrict dst = reinterpret_cast<uint32_t*>(dst_row + size_t(r) * size_t(dst_pitch));
    int i = 0;
    // 32-bit texels: the compiler vectorises the scalar form across whole registers (the AVX2
    // clone takes eight pixels a step), which beats 16-bit lanes of SSE2. The 16-bit format's
    // unpacking defeats it, so that one takes the explicit loop.
    if constexpr (TF == kFormatA4R4G4B4) {
      const __m128i alpha_bits = _mm_set1_epi16(int16_t(0xF000));
      for (; i + 4 <= n; i += 4) {
        if constexpr (B != FusedBlend::kCopy) {
          const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + size_t(i) * 2));
          if ((_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, alpha_bits), zero)) & 0xFF) ==
              0xFF) {
            __m128i* q = reinterpret_cast<__m128i*>(dst + i);
            if (p.keep_mask)
              _mm_storeu_si128(q, _mm_or_si128(_mm_loadu_si128(q), _mm_set1_epi32(int(p.keep_mask))));
            continue;
          }
        }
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
      fused_4444_tail<C, A, B>(src, dst, i, n, k32);
    } else {
      fused_row32<TF, C, A, B>(src, dst, n, k32);
    }
  }
}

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

}  // namespace

QUILLON_SIMD_CLONES void masked_sources(const uint32_t* __restrict mask,
                                        const uint32_t* __restrict picture, uint32_t level, int n,
                                        uint32_t* __restrict out) {
  for (int i = 0; i < n; ++i) {
    const int c = std::clamp(int(level + (mask[i] >> 24)) - 128, 0, 255);
    out[i] = (picture[i] & 0x00FFFFFFu) | div255((picture[i] >> 24) * uint32_t(c)) << 24;
  }
}

template <bool X8>
QUILLON_SIMD_CLONES void masked_in_place_loop(const uint8_t* __restrict mask,
                                              const uint8_t* __restrict picture, uint32_t level,
                                              int n, uint32_t* __restrict out) {
  for (int i = 0; i < n; ++i) {
    uint32_t t;
    std::memcpy(&t, picture + size_t(i) * 4, 4);
    if constexpr (X8) t |= 0xFF000000u;
    const int c = std::clamp(int(level + mask[i]) - 128, 0, 255);
    out[i] = (t & 0x00FFFFFFu) | div255((t >> 24) * uint32_t(c)) << 24;
  }
}

void masked_sources_in_place(const uint8_t* mask, const uint8_t* picture, bool x8, uint32_t level,
                             int n, uint32_t* out) {
  if (x8) return masked_in_place_loop<true>(mask, picture, level, n, out);
  masked_in_place_loop<false>(mask, picture, level, n, out);
}

FusedFn plain_copy_for(Format f) {
  switch (f) {
    case kFormatA8R8G8B8:
      return pick_blend<kFormatA8R8G8B8, FusedColour::kTexture, FusedAlpha::kTexture>(
          FusedBlend::kCopy);
    case kFormatX8R8G8B8:
      return pick_blend<kFormatX8R8G8B8, FusedColour::kTexture, FusedAlpha::kTexture>(
          FusedBlend::kCopy);
    default:
      return nullptr;
  }
}

FusedFn masked_for(const RasterState& s, const Plan& plan) {
  if (s.stage_count != 2 || !plan.direct || !s.stages[0].texture.bits ||
      !s.stages[1].texture.bits)
    return nullptr;
  const RasterStage& m = s.stages[0];
  const RasterStage& p = s.stages[1];
  auto args = [](const RasterStage& st, uint32_t a, uint32_t b) {
    const uint32_t x = st.alpha_arg1 & 0xF, y = st.alpha_arg2 & 0xF;
    return (x == a && y == b) || (x == b && y == a);
  };
  // Stage 0's colour is never read: stage 1 selects the picture's.
  if (m.alpha_op != kTopAddSigned || !args(m, kTaTFactor, kTaTexture)) return nullptr;
  if (p.color_op != kTopSelectArg1 || (p.color_arg1 & 0xF) != kTaTexture) return nullptr;
  if (p.alpha_op != kTopModulate || !args(p, kTaTexture, kTaCurrent)) return nullptr;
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
  return pick_blend<kFormatA8R8G8B8, FusedColour::kTexture, FusedAlpha::kTexture>(b);
}

FusedFn fused_for(const RasterState& s, const Plan& plan, uint32_t diffuse) {
  if (s.stage_count != 1 || !plan.direct || !s.stages[0].texture.bits) return nullptr;
  const RasterStage& st = s.stages[0];
  FusedColour c;
  if (st.color_op == kTopSelectArg1 && (st.color_arg1 & 0xF) == kTaTexture)
    c = FusedColour::kTexture;
  else if (st.color_op == kTopBlendFactorAlpha && (st.color_arg1 & 0xF) == kTaDiffuse &&
           (st.color_arg2 & 0xF) == kTaTexture)
    // A factor alpha of 0 leaves the texel's colour: div255(t * 255) = t.
    c = s.texture_factor >> 24 == 0 ? FusedColour::kTexture : FusedColour::kTint;
  else
    return nullptr;
  FusedAlpha a;
  const uint32_t a1 = st.alpha_arg1 & 0xF, a2 = st.alpha_arg2 & 0xF;
  if (st.alpha_op == kTopSelectArg1 && a1 == kTaTexture)
    a = FusedAlpha::kTexture;
  else if (st.alpha_op == kTopModulate &&
           ((a1 == kTaTexture && a2 == kTaDiffuse) || (a1 == kTaDiffuse && a2 == kTaTexture)))
    // Modulating by a diffuse alpha of 255 leaves the texel's alpha.
    a = diffuse >> 24 == 255 ? FusedAlpha::kTexture : FusedAlpha::kModulate;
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

}  // namespace plat::gpu::raster
