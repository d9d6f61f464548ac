// The staged span pipeline: per draw a plan of combiner kernels and a blend, then per chunk of a
// span the texels, the texture stages in order, and the blend into the target.
#include <algorithm>

#include "platform/gpu/soft/raster_parts.h"

namespace plat::gpu::raster {

namespace {

// --- combiner kernels ----------------------------------------------------------------------------

inline uint32_t op_channel(uint32_t op, uint32_t a, uint32_t b, uint32_t f) {
  // Channels come in as 0 to 255 and each case returns 0 to 255, which lets the kernels shift
  // results into place without masking. The factor `f` matters only to the three blends.
  switch (op) {
    case kTopSelectArg2:
      return b;
    case kTopModulate:
      return div255(a * b);
    case kTopAdd:
      return std::min(a + b, 255u);
    case kTopAddSigned:
      // The sum is made signed before 128 comes off, so a dark pair clamps instead of wrapping: 50
      // + 60 gives -18 and then 0, while 200 + 100 gives 172.
      return uint32_t(std::clamp(int(a + b) - 128, 0, 255));
    case kTopBlendDiffuseAlpha:
    case kTopBlendTextureAlpha:
    case kTopBlendFactorAlpha:
      return div255(a * f + b * (255 - f));
    default:  // SELECTARG1, and operations the device does not offer
      return a;
  }
}

// Writes the low 24 bits and leaves the top byte zero for alpha_kernel to fill, so it has to run
// first. `out` may not overlap an input, as the `__restrict` pointers promise.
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
      // Divides both lanes by 255 with rounding. With x = 255, y = 0 and fa = 128 a lane holds
      // 32640; adding 128 gives 32768, adding its own high byte gives 32896, and the shift leaves
      // 128. The largest lane reaches 65407, so nothing carries into its neighbour.
      out[i] =
          (((rb + 0x00800080u) + (((rb + 0x00800080u) >> 8) & 0x00FF00FFu)) >> 8 & 0x00FF00FFu) |
          div255(g) << 8;
    } else {
      // Modulate, add and add-signed end up here and ignore the factor, yet `f` is still read, so
      // it must point at `n` valid entries.
      const uint32_t fa = f[i] >> 24;
      out[i] = op_channel(OP, x & 255, y & 255, fa) |
               op_channel(OP, x >> 8 & 255, y >> 8 & 255, fa) << 8 |
               op_channel(OP, x >> 16 & 255, y >> 16 & 255, fa) << 16;
    }
  }
}

// ORs alpha into what colour_kernel wrote and relies on the top byte being zero. Run twice over
// the same `out`, it would mix the two alphas.
template <uint32_t OP>
QUILLON_SIMD_CLONES void alpha_kernel(const uint32_t* __restrict a, const uint32_t* __restrict b,
                                      const uint32_t* __restrict f, uint32_t* __restrict out,
                                      int n) {
  for (int i = 0; i < n; ++i) out[i] |= op_channel(OP, a[i] >> 24, b[i] >> 24, f[i] >> 24) << 24;
}

// The colour (ALPHA false) or alpha kernel of one operation.
template <bool ALPHA, uint32_t OP>
constexpr Kernel kernel() {
  return ALPHA ? alpha_kernel<OP> : colour_kernel<OP>;
}

// The three blends by an alpha share one kernel: they differ only in where the factor comes from.
template <bool ALPHA>
Kernel kernel_for(uint32_t op) {
  switch (op) {
    case kTopSelectArg2:
      return kernel<ALPHA, kTopSelectArg2>();
    case kTopModulate:
      return kernel<ALPHA, kTopModulate>();
    case kTopAdd:
      return kernel<ALPHA, kTopAdd>();
    case kTopAddSigned:
      return kernel<ALPHA, kTopAddSigned>();
    case kTopBlendDiffuseAlpha:
    case kTopBlendTextureAlpha:
    case kTopBlendFactorAlpha:
      return kernel<ALPHA, kTopBlendFactorAlpha>();
    // Falls back to the first argument, as op_channel does, so an operation without a kernel still
    // yields a defined pixel.
    default:
      return kernel<ALPHA, kTopSelectArg1>();
  }
}

// --- blending ------------------------------------------------------------------------------------

inline uint32_t factor(uint32_t code, uint32_t sa) {
  // Factors are scaled so that 255 stands for one; a channel times its factor is therefore at most
  // 65025, the range div255 brings back to 0 to 255.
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

// Factors and operation are template arguments, so the RuntimeBlend goes unread; it is there to
// give all the blends one signature. `or_mask` forces the top byte on for targets without alpha.
template <uint32_t SF, uint32_t DF, uint32_t OP>
QUILLON_SIMD_CLONES void blend_kernel(const uint32_t* __restrict src, uint32_t* __restrict dst,
                                      int n, uint32_t or_mask, const RuntimeBlend&) {
  for (int i = 0; i < n; ++i) dst[i] = blend_fast<SF, DF, OP>(src[i], dst[i]) | or_mask;
}

// Used when blending is off: the target's old pixels are overwritten without being read.
void copy_kernel(const uint32_t* src, uint32_t* dst, int n, uint32_t or_mask, const RuntimeBlend&) {
  for (int i = 0; i < n; ++i) dst[i] = src[i] | or_mask;
}

// Handles the factor pairs that have no kernel of their own by looking both factors up for each
// pixel. Only the operation is fixed at compile time.
template <uint32_t OP>
void runtime_blend_kernel(const uint32_t* src, uint32_t* dst, int n, uint32_t or_mask,
                          const RuntimeBlend& b) {
  for (int i = 0; i < n; ++i) {
    const uint32_t s = src[i], d = dst[i], sa = s >> 24;
    const uint32_t fs = factor(b.sf, sa), fd = factor(b.df, sa);
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
      // Signed products let a subtraction go negative. The clamp must come before div255: 10000 -
      // 20000 becomes 0, and a sum of 130050 becomes 65025, which is 255. Alpha goes through the
      // same arithmetic as the colours.
      const int ps = int((s >> sh & 255) * fs), pd = int((d >> sh & 255) * fd);
      int x = OP == kBlendOpSubtract ? ps - pd : OP == kBlendOpRevSubtract ? pd - ps : ps + pd;
      out |= div255(uint32_t(std::clamp(x, 0, 65025))) << sh;
    }
    dst[i] = out | or_mask;
  }
}

// Picks the blend for a draw. `rb` is filled only on the way to a runtime kernel; the other
// kernels do not look at it. An operation other than the two subtractions counts as add.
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

// The low four bits of an argument name its source; higher bits are ignored here and in arg_array
// alike, and the two must agree or a stage could read texels that were not fetched.
bool uses(uint32_t a1, uint32_t a2, uint32_t arg) {
  return (a1 & 0xF) == arg || (a2 & 0xF) == arg;
}

// Returns a pointer into the buffers, not a copy. shade_span fills `diffuse` and `tex` itself but
// only reads `tfactor` and `white`, so those two must be filled before it is called.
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

}  // namespace

// The plan keeps a pointer to `s`, so the state must outlive it and stay unchanged while it is in
// use.
Plan make_plan(const RasterState& s) {
  Plan p;
  p.s = &s;
  for (int i = 0; i < s.stage_count; ++i) {
    const RasterStage& st = s.stages[i];
    StagePlan& sp = p.stage[i];
    // A disabled alpha operation becomes a plain select; shade_span then passes the current colour
    // as the argument, so alpha carries through the stage.
    const uint32_t aop = st.alpha_op == kTopDisable ? kTopSelectArg1 : st.alpha_op;
    sp.fetch = uses(st.color_arg1, st.color_arg2, kTaTexture) ||
               uses(st.alpha_arg1, st.alpha_arg2, kTaTexture) ||
               st.color_op == kTopBlendTextureAlpha || aop == kTopBlendTextureAlpha;
    // The texel's colour is not read when no colour argument is the texture, or when it is
    // blended in by a factor of 0 (a full tint): div255(x * 255 + t * 0) = x.
    const bool full_factor = st.color_op == kTopBlendFactorAlpha &&
                             (st.color_arg1 & 0xF) != kTaTexture && (s.texture_factor >> 24) == 255;
    sp.alpha_only = sp.fetch && (full_factor || !uses(st.color_arg1, st.color_arg2, kTaTexture));
    sp.colour = kernel_for<false>(st.color_op);
    sp.alpha = kernel_for<true>(aop);
  }
  p.blend = blend_for(s, &p.runtime);
  // These two layouts match the 32-bit working pixels, so the blend can run straight on the
  // target's row.
  p.direct = s.target.format == kFormatA8R8G8B8 || s.target.format == kFormatX8R8G8B8;
  p.or_mask = format_has_alpha(s.target.format) ? 0 : 0xFF000000u;
  const bool all_set =
      s.target.unused_bits_set && s.target.unused_bits_set->load(std::memory_order_relaxed);
  // A missing flag counts as not known and leaves the mask equal to `or_mask`. For formats with
  // alpha both masks are 0 either way.
  p.keep_mask = all_set ? 0 : p.or_mask;
  return p;
}

// The buffers belong to the calling thread's current scratch, so the reference should not be
// handed to another thread or kept beyond the ScratchScope.
Buffers& buffers() {
  return scratch().buffers;
}

// Draws pixels x0 up to but not including x1 of one row, all with the same diffuse colour. Nothing
// is clipped here: the row and range must already lie inside the target.
void shade_span(const Plan& p, const Fetch& fetch, int row, int x0, int x1, uint32_t diffuse,
                Buffers& b) {
  const RasterState& s = *p.s;
  for (int x = x0; x < x1; x += kChunk) {
    const int n = std::min(kChunk, x1 - x);
    for (int i = 0; i < n; ++i) b.diffuse[i] = diffuse;
    // The first stage sees the diffuse colour as its current value; with no stages at all, that
    // colour goes straight to the blend.
    const uint32_t* current = b.diffuse;
    uint32_t* out = b.cur;
    for (int st = 0; st < s.stage_count; ++st) {
      const RasterStage& rs = s.stages[st];
      const StagePlan& sp = p.stage[st];
      // Texels come first because both the arguments and the blend factors below may point at
      // them.
      if (sp.fetch) {
        if (rs.texture.bits) {
          if (sp.alpha_only) fetch.get_alpha(st, row, x, n, b.tex[st]);
          else fetch.get(st, row, x, n, b.tex[st]);
        } else {
          // A stage without a texture reads opaque white, so modulating by it leaves the other
          // argument unchanged.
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
      // Swaps the two buffers so that a stage does not write over the input it is reading: stage 0
      // writes `cur`, stage 1 reads `cur` and writes `next`, stage 2 writes `cur` again.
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
      // The mask is 0 because these are working pixels, not target pixels; encode_pixel produces
      // the target's own layout afterwards.
      p.blend(current, b.dst, n, 0, p.runtime);
      for (int i = 0; i < n; ++i) encode_pixel(t.format, b.dst[i], row_ptr + size_t(x + i) * bpp);
    }
  }
}

}  // namespace plat::gpu::raster
