// The rectangle fast path: an axis-aligned quad samples each column and each row once, then
// takes one of its strategies (fused point samples, fused filtered rows, or the staged pipeline).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gpu/soft/raster_parts.h"

namespace plat::gpu::raster {

namespace {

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
      if (t.format == kFormatA8R8G8B8 || t.format == kFormatX8R8G8B8)
        return linear_row(t, sx, sy, n, out);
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

// One quad being drawn: the pixels [c0, c1) x [r0, r1) it covers and where its texels come from.
struct RectDraw {
  const RasterState* s = nullptr;
  const Plan* plan = nullptr;
  const RasterOptions* o = nullptr;
  uint32_t diffuse = 0;
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  RectFetch f;
  int64_t pixels() const { return int64_t(c1 - c0) * (r1 - r0); }
};

enum class RectStrategy { kFusedPoint, kFusedFiltered, kMasked, kStaged };

// A quad whose sides follow the axes, of one colour, and whose textures map u to columns and v
// to rows.
bool axis_aligned(const RasterState& s, const RasterVertex* v, const Map& map, const Plan& plan) {
  if (!(v[0].y == v[1].y && v[2].y == v[3].y && v[0].x == v[2].x && v[1].x == v[3].x)) return false;
  for (int i = 1; i < 4; ++i)
    if (v[i].diffuse != v[0].diffuse) return false;
  for (int st = 0; st < s.stage_count; ++st)
    if (plan.stage[st].fetch && s.stages[st].texture.bits &&
        (map.u[st].B != 0.0 || map.v[st].A != 0.0))
      return false;
  return true;
}

// The covered pixels; false when nothing is drawn (culled, empty or clipped away).
bool covered_pixels(const RasterState& s, const RasterVertex* v, RectDraw* d) {
  // Culling as the first triangle; the second of a parallelogram strip winds the same way. With
  // v0.y == v1.y and v0.x == v2.x the first triangle's area is the rectangle's.
  const int64_t X0 = snap(v[0].x), X1 = snap(v[1].x), Y0 = snap(v[0].y), Y1 = snap(v[2].y);
  const int64_t area = (X1 - X0) * (Y1 - Y0);
  if (area == 0 || culled(area, false, s.cull)) return false;
  const int64_t xl = std::min(X0, X1), xr = std::max(X0, X1);
  const int64_t yt = std::min(Y0, Y1), yb = std::max(Y0, Y1);
  d->c0 = int(std::max<int64_t>(s.clip.left, -floor_div(-xl, 256)));
  d->c1 = int(std::min<int64_t>(s.clip.right, -floor_div(-xr, 256)));
  d->r0 = int(std::max<int64_t>(s.clip.top, -floor_div(-yt, 256)));
  d->r1 = int(std::min<int64_t>(s.clip.bottom, -floor_div(-yb, 256)));
  return d->c0 < d->c1 && d->r0 < d->r1;
}

// Point samples of one axis by integer steps, for the common quad that advances one texel per
// pixel (pictures and glyphs drawn 1:1): `first` is u * n at the first pixel as axis_sample
// computes it, `slope` the texels per pixel. The double form evaluated at pixel k differs from
// first + k by the slope's distance from 1 over the span plus the rounding of its own terms, so
// when the first position sits well inside its texel both forms pick the same texels, the k-th
// being *i0 + k before addressing. False when that cannot be shown; the caller then evaluates
// every pixel.
bool unit_step_first(double first, double slope, double magnitude, int count, int64_t* i0) {
  // Terms below 2^30 texels round by less than 2^-21; the margin below is far larger.
  if (!(magnitude < 1073741824.0) || !(std::fabs(slope - 1.0) * count < 1e-4)) return false;
  const double whole = std::floor(first), frac = first - whole;
  if (!(frac > 0.01 && frac < 0.99)) return false;
  *i0 = int64_t(whole);
  return true;
}

// unit_step_first for `count` point samples of one axis of a stage, from the pixel at (dx, dy)
// relative to the map's origin, stepping along x (columns) or y (rows).
bool unit_axis(const Plane& pl, double dx, double dy, bool along_x, int count, int n,
               int64_t* i0) {
  const double step = along_x ? pl.A : pl.B;
  const double last = double(count - 1);
  const double magnitude =
      (std::fabs(pl.a0) + std::fabs(pl.A) * (std::fabs(dx) + (along_x ? last : 0)) +
       std::fabs(pl.B) * (std::fabs(dy) + (along_x ? 0 : last))) *
      n;
  return unit_step_first(pl.at(dx, dy) * n, step * n, magnitude, count, i0);
}

// The samples of one axis of a stage: `count` pixels from the one at (dx, dy) relative to the
// map's origin, stepping along x (columns) or y (rows).
void sample_axis(const Plane& pl, double dx, double dy, bool along_x, int count, int n,
                 uint32_t mode, bool linear, AxisSample* out) {
  int64_t i0 = 0;
  if (!linear && unit_axis(pl, dx, dy, along_x, count, n, &i0)) {
    if (i0 >= 0 && i0 + count <= n) {  // addressing leaves texels inside the texture as they are
      for (int k = 0; k < count; ++k) out[k] = AxisSample{int(i0) + k, int(i0) + k, 0};
      return;
    }
    for (int k = 0; k < count; ++k) {
      const int i = address(i0 + k, n, mode);
      out[k] = AxisSample{i, i, 0};
    }
    return;
  }
  for (int k = 0; k < count; ++k)
    out[k] = axis_sample(along_x ? pl.at(dx + k, dy) : pl.at(dx, dy + k), n, mode, linear);
}

// Each textured stage's column and row samples, once per draw.
void sample_axes(const Map& map, RectDraw* d) {
  const RasterState& s = *d->s;
  RectFetch& f = d->f;
  const int c0 = d->c0, c1 = d->c1, r0 = d->r0, r1 = d->r1;
  f.s = &s;
  f.cols = draw_scratch().cols;
  f.rows = draw_scratch().rows;
  f.col0 = c0;
  f.row0 = r0;
  for (int st = 0; st < s.stage_count; ++st) {
    const RasterStage& rs = s.stages[st];
    if (!d->plan->stage[st].fetch || !rs.texture.bits) continue;
    const bool linear = (map.minify[st] ? rs.min_filter : rs.mag_filter) == kFilterLinear;
    f.linear[st] = linear;
    const double dy0 = double(r0) - map.y0, dx0 = double(c0) - map.x0;
    f.cols[st].resize(size_t(c1 - c0));
    sample_axis(map.u[st], dx0, dy0, true, c1 - c0, rs.texture.width, rs.address_u, linear,
                f.cols[st].data());
    bool contiguous = true;
    for (size_t k = 1; k < f.cols[st].size(); ++k)
      if (f.cols[st][k].i0 != f.cols[st][k - 1].i0 + 1) contiguous = false;
    f.contiguous[st] = contiguous;
    f.rows[st].resize(size_t(r1 - r0));
    sample_axis(map.v[st], dx0, dy0, false, r1 - r0, rs.texture.height, rs.address_v, linear,
                f.rows[st].data());
  }
}

RectStrategy pick_strategy(const RectDraw& d, FusedFn fused, FusedFn masked) {
  if (masked) return RectStrategy::kMasked;
  if (!fused) return RectStrategy::kStaged;
  if (!d.f.linear[0]) return RectStrategy::kFusedPoint;
  const Format tf = d.s->stages[0].texture.format;
  if (d.f.linear[0] && (tf == kFormatA8R8G8B8 || tf == kFormatX8R8G8B8))
    return RectStrategy::kFusedFiltered;
  return RectStrategy::kStaged;
}

// Gathers of texture spans up to this many bytes ask for the row this many rows ahead early.
constexpr size_t kPrefetchSpan = 1024;
constexpr int kPrefetchRows = 8;

// The texels of one texture row at the sampled columns, one after another.
void gather_row(const uint8_t* line, const AxisSample* sx, int n, int bpp, uint8_t* out) {
  if (bpp == 4) {
    for (int i = 0; i < n; ++i) std::memcpy(out + size_t(i) * 4, line + size_t(sx[i].i0) * 4, 4);
    return;
  }
  for (int i = 0; i < n; ++i)
    std::memcpy(out + size_t(i) * size_t(bpp), line + size_t(sx[i].i0) * size_t(bpp), size_t(bpp));
}

// Point samples: the fused loop reads consecutive texels in place; a picture drawn narrower or
// wider than its texels has each texture row it uses gathered once into consecutive texels.
void draw_fused_point(const RectDraw& d, FusedFn fused) {
  const RasterState& s = *d.s;
  const RectFetch& f = d.f;
  const int c0 = d.c0, c1 = d.c1, r0 = d.r0;
  const RasterTexture& t = s.stages[0].texture;
  const int bpp = format_bytes(t.format);
  const FusedParams params{d.diffuse, s.texture_factor, d.plan->or_mask, d.plan->keep_mask};
  const bool gather = !f.contiguous[0];
  const size_t rowBytes = size_t(c1 - c0) * size_t(bpp);
  // Gathering texels costs about what blending them does.
  const bool copy = !s.blend && bpp == 4 && !gather;
  // A narrow gather reads a few cache lines from each of many rows a pitch apart, which the
  // caches keep poorly: the row a few ahead is asked for while this one is gathered.
  size_t spanLo = 0, spanHi = 0;
  if (gather) {
    int lo = f.cols[0][0].i0, hi = lo;
    for (size_t i = 1; i < f.cols[0].size(); ++i) {
      lo = std::min(lo, f.cols[0][i].i0);
      hi = std::max(hi, f.cols[0][i].i0);
    }
    spanLo = size_t(lo) * size_t(bpp);
    spanHi = size_t(hi + 1) * size_t(bpp);
  }
  const bool prefetch = gather && spanHi - spanLo <= kPrefetchSpan;
  run_bands(r0, d.r1, d.pixels() * (copy ? kCostCopy : kCostBlend), *d.o, [&](int a, int z) {
    const uint8_t* src[64];
    std::vector<uint8_t>& gathered = scratch().gathered;
    if (gather) gathered.resize(rowBytes * 64);
    for (int y = a; y < z; y += 64) {
      const int rows = std::min(64, z - y);
      int lastRow = -1;
      for (int k = 0; k < rows; ++k) {
        const int ty = f.rows[0][size_t(y + k - r0)].i0;
        const uint8_t* line = t.bits + size_t(ty) * size_t(t.pitch);
        if (prefetch && y + k + kPrefetchRows < z) {
          const uint8_t* ahead =
              t.bits + size_t(f.rows[0][size_t(y + k + kPrefetchRows - r0)].i0) * size_t(t.pitch);
          for (size_t at = spanLo; at < spanHi; at += 64) __builtin_prefetch(ahead + at);
          __builtin_prefetch(ahead + spanHi - 1);
        }
        if (!gather) {
          src[k] = line + size_t(f.cols[0][0].i0) * size_t(bpp);
        } else if (ty == lastRow) {
          src[k] = src[k - 1];
        } else {
          uint8_t* out = gathered.data() + rowBytes * size_t(k);
          gather_row(line, f.cols[0].data(), c1 - c0, bpp, out);
          src[k] = out;
          lastRow = ty;
        }
      }
      fused(src, s.target.bits + size_t(y) * size_t(s.target.pitch) + size_t(c0) * 4,
            s.target.pitch, c1 - c0, rows, params);
    }
  });
}

// Filtered texels of a row go through the same fused loop as point samples do; they are opaque
// already where the texture has no alpha, so they pass as A8R8G8B8 words.
void draw_fused_filtered(const RectDraw& d, FusedFn fused) {
  const RasterState& s = *d.s;
  const RectFetch& f = d.f;
  const int c0 = d.c0, c1 = d.c1, r0 = d.r0;
  const FusedParams params{d.diffuse, s.texture_factor, d.plan->or_mask, d.plan->keep_mask};
  const RasterTexture& t = s.stages[0].texture;
  const bool x8 = t.format == kFormatX8R8G8B8;
  const int w = c1 - c0;
  // A plain copy writes the filtered texels into the target as they come: they are what the
  // fused copy would write when the texture has no alpha (its filtered alpha is 255 already) or
  // the target keeps the alpha.
  const bool straight = fused == plain_copy_for(t.format) && (x8 || d.plan->or_mask == 0);
  ColumnLanes& lanes = scratch().lanes;
  column_lanes(f.cols[0].data(), w, &lanes);
  run_bands(r0, d.r1, d.pixels() * kCostFiltered, *d.o, [&](int a, int z) {
    Buffers& b = buffers();
    // The horizontal halves of the two texture rows last used: neighbouring output rows
    // mostly share them, and the vertical step works on the unrounded sums.
    std::vector<uint16_t>& h = scratch().filtered;
    h.resize(size_t(w) * 8);
    uint16_t* slot[2] = {h.data(), h.data() + size_t(w) * 4};
    int held[2] = {-1, -1};
    auto fill = [&](int k, int ty) {
      const uint8_t* line = t.bits + size_t(ty) * size_t(t.pitch);
      filter_columns(line, x8, f.cols[0].data(), lanes, w, slot[k]);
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
        if (straight) {
          filter_rows(slot[k0] + at, slot[k1] + at, sy.f, n,
                      reinterpret_cast<uint32_t*>(line + size_t(x) * 4));
          continue;
        }
        filter_rows(slot[k0] + at, slot[k1] + at, sy.f, n, b.tex[0]);
        const uint8_t* src = reinterpret_cast<const uint8_t*>(b.tex[0]);
        fused(&src, line + size_t(x) * 4, s.target.pitch, n, 1, params);
      }
    }
  });
}

// A masked picture: both stages' texels as the staged path fetches them, their product in one
// pass, then the fused blend over it, which skips the blocks the mask leaves transparent.
void draw_masked(const RectDraw& d, FusedFn blend) {
  const RasterState& s = *d.s;
  const FusedParams params{d.diffuse, s.texture_factor, d.plan->or_mask, d.plan->keep_mask};
  const uint32_t level = s.texture_factor >> 24;
  const RasterTexture& mask = s.stages[0].texture;
  const RasterTexture& picture = s.stages[1].texture;
  // The usual masked picture: an A8 mask and a 32-bit picture, both texel for texel, read in
  // place.
  const RectFetch& f = d.f;
  const bool in_place = mask.format == kFormatA8 &&
                        (picture.format == kFormatA8R8G8B8 || picture.format == kFormatX8R8G8B8) &&
                        !f.linear[0] && !f.linear[1] && f.contiguous[0] && f.contiguous[1];
  const bool x8 = picture.format == kFormatX8R8G8B8;
  run_bands(d.r0, d.r1, d.pixels() * kCostMasked, *d.o, [&](int a, int z) {
    Buffers& b = buffers();
    for (int y = a; y < z; ++y) {
      uint8_t* line = s.target.bits + size_t(y) * size_t(s.target.pitch);
      const uint8_t* mask_row = nullptr;
      const uint8_t* picture_row = nullptr;
      if (in_place) {
        mask_row = mask.bits + size_t(f.rows[0][size_t(y - d.r0)].i0) * size_t(mask.pitch) +
                   size_t(f.cols[0][0].i0);
        picture_row = picture.bits +
                      size_t(f.rows[1][size_t(y - d.r0)].i0) * size_t(picture.pitch) +
                      size_t(f.cols[1][0].i0) * 4;
      }
      for (int x = d.c0; x < d.c1; x += kChunk) {
        const int n = std::min(kChunk, d.c1 - x);
        if (in_place) {
          const size_t k = size_t(x - d.c0);
          masked_sources_in_place(mask_row + k, picture_row + k * 4, x8, level, n, b.cur);
        } else {
          f.get(0, y, x, n, b.tex[0]);
          f.get(1, y, x, n, b.tex[1]);
          masked_sources(b.tex[0], b.tex[1], level, n, b.cur);
        }
        const uint8_t* src = reinterpret_cast<const uint8_t*>(b.cur);
        blend(&src, line + size_t(x) * 4, s.target.pitch, n, 1, params);
      }
    }
  });
}

// Any other quad: the staged pipeline over the sampled axes.
void draw_staged(const RectDraw& d) {
  const RasterState& s = *d.s;
  run_bands(d.r0, d.r1, d.pixels() * kCostStaged, *d.o, [&](int a, int z) {
    Buffers& b = buffers();
    for (int i = 0; i < kChunk; ++i) {
      b.tfactor[i] = s.texture_factor;
      b.white[i] = 0xFFFFFFFFu;
    }
    for (int y = a; y < z; ++y) shade_span(*d.plan, d.f, y, d.c0, d.c1, d.diffuse, b);
  });
}

// The commonest quad of all, a picture or glyph drawn texel for texel through a fused loop:
// its texels are one block of the texture, so the rows are read in place with no samples kept.
// False, with nothing drawn, when the quad is not one of those.
bool try_unit_point(const RectDraw& d, const Map& map) {
  const RasterState& s = *d.s;
  if (s.stage_count != 1 || !d.plan->stage[0].fetch) return false;
  const RasterStage& rs = s.stages[0];
  const RasterTexture& t = rs.texture;
  if (!t.bits || (map.minify[0] ? rs.min_filter : rs.mag_filter) == kFilterLinear) return false;
  const FusedFn fused = fused_for(s, *d.plan, d.diffuse);
  if (!fused) return false;
  const int c0 = d.c0, c1 = d.c1, r0 = d.r0, r1 = d.r1;
  const double dy0 = double(r0) - map.y0, dx0 = double(c0) - map.x0;
  int64_t tx = 0, ty = 0;
  if (!unit_axis(map.u[0], dx0, dy0, true, c1 - c0, t.width, &tx) ||
      !unit_axis(map.v[0], dx0, dy0, false, r1 - r0, t.height, &ty))
    return false;
  if (tx < 0 || tx + (c1 - c0) > t.width || ty < 0 || ty + (r1 - r0) > t.height) return false;
  const int bpp = format_bytes(t.format);
  const FusedParams params{d.diffuse, s.texture_factor, d.plan->or_mask, d.plan->keep_mask};
  const uint8_t* first = t.bits + size_t(tx) * size_t(bpp) + size_t(ty) * size_t(t.pitch);
  const bool copy = !s.blend && bpp == 4;
  run_bands(r0, r1, d.pixels() * (copy ? kCostCopy : kCostBlend), *d.o, [&](int a, int z) {
    const uint8_t* src[64];
    for (int y = a; y < z; y += 64) {
      const int rows = std::min(64, z - y);
      const uint8_t* line = first + size_t(y - r0) * size_t(t.pitch);
      for (int k = 0; k < rows; ++k) src[k] = line + size_t(k) * size_t(t.pitch);
      fused(src, s.target.bits + size_t(y) * size_t(s.target.pitch) + size_t(c0) * 4,
            s.target.pitch, c1 - c0, rows, params);
    }
  });
  return true;
}

// Any other quad: each stage's axes sampled, then the strategy that suits them.
void draw_sampled(RectDraw& d, const Map& map) {
  const RasterState& s = *d.s;
  const Plan& plan = *d.plan;
  sample_axes(map, &d);
  const FusedFn fused = fused_for(s, plan, d.diffuse);
  const FusedFn masked = masked_for(s, plan);
  switch (pick_strategy(d, fused, masked)) {
    case RectStrategy::kFusedPoint:
      draw_fused_point(d, fused);
      break;
    case RectStrategy::kFusedFiltered:
      draw_fused_filtered(d, fused);
      break;
    case RectStrategy::kMasked:
      draw_masked(d, masked);
      break;
    case RectStrategy::kStaged:
      draw_staged(d);
      break;
  }
}

}  // namespace

bool try_rect(const RasterState& s, const RasterVertex* v, const Map& map, const Plan& plan,
              const RasterOptions& o) {
  if (!axis_aligned(s, v, map, plan)) return false;
  RectDraw d;
  d.s = &s;
  d.plan = &plan;
  d.o = &o;
  d.diffuse = v[0].diffuse;
  if (!covered_pixels(s, v, &d)) return true;
  // Within one band of a list's run only the band's rows are sampled: the quad's other rows are
  // drawn by the other bands, each sampling its own. Rows are sampled from the same map, so each
  // row gets the texel it gets when the quad is drawn whole.
  const bool whole_target =
      d.c0 == 0 && d.r0 == 0 && d.c1 == s.target.width && d.r1 == s.target.height;
  d.r0 = std::max(d.r0, o.band_top);
  d.r1 = std::min(d.r1, o.band_bottom);
  if (d.r0 >= d.r1) return true;
  if (!try_unit_point(d, map)) draw_sampled(d, map);
  // Every path sets the unused bits of each pixel it covers (or finds them set already).
  const RasterTarget& t = s.target;
  if (plan.or_mask && t.unused_bits_set && whole_target)
    t.unused_bits_set->store(true, std::memory_order_relaxed);
  return true;
}

}  // namespace plat::gpu::raster
