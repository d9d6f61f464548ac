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
//
// The parts: primitive set-up and the strip below; the span pipeline (span_pipeline.cpp), the
// sampling loops (sampling.cpp), the rectangle fast path (rect_paths.cpp) with its fused loops
// (fused_spans.cpp), the band pool (band_pool.cpp) and copies between surfaces (resample.cpp).
#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "platform/gpu/soft/raster_parts.h"

namespace plat::gpu {

namespace raster {

namespace {

// --- primitive set-up ----------------------------------------------------------------------------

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
  // Stages past the last enabled one are never sampled.
  for (int st = s.stage_count; st < int(kMaxStages); ++st) {
    m->u[st] = m->v[st] = Plane{0, 0, 0};
    m->minify[st] = false;
  }
  for (int st = 0; st < s.stage_count; ++st) {
    m->minify[st] = false;
    for (int c = 0; c < 2; ++c) {
      const double a0 = p0.uv[st][c];
      const double d1 = double(p1.uv[st][c]) - a0, d2 = double(p2.uv[st][c]) - a0;
      Plane& pl = c == 0 ? m->u[st] : m->v[st];
      pl.a0 = a0;
      pl.A = (d1 * dy2 - d2 * dy1) / det;
      pl.B = (d2 * dx1 - d1 * dx2) / det;
    }
    if (s.stages[st].texture.bits) {
      const double w = s.stages[st].texture.width, h = s.stages[st].texture.height;
      const double area =
          std::fabs((m->u[st].A * w) * (m->v[st].B * h) - (m->u[st].B * w) * (m->v[st].A * h));
      m->minify[st] = area > 1.0;
    }
  }
  return true;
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

// Texels by evaluating the map at every pixel.
struct GeneralFetch : Fetch {
  const RasterState* s;
  const Map* map;
  void get(int st, int row, int x0, int n, uint32_t* out) const override {
    const RasterStage& rs = s->stages[st];
    const RasterTexture& t = rs.texture;
    const bool linear = (map->minify[st] ? rs.min_filter : rs.mag_filter) == kFilterLinear;
    const double dy = double(row) - map->y0;
    if (linear && rs.address_u == kAddressClamp && rs.address_v == kAddressClamp &&
        (t.format == kFormatA8R8G8B8 || t.format == kFormatX8R8G8B8))
      return linear_clamped(t, map->u[st], map->v[st], double(x0) - map->x0, dy, n, out);
    for (int i = 0; i < n; ++i) {
      const double dx = double(x0 + i) - map->x0;
      const AxisSample sx = axis_sample(map->u[st].at(dx, dy), t.width, rs.address_u, linear);
      const AxisSample sy = axis_sample(map->v[st].at(dx, dy), t.height, rs.address_v, linear);
      out[i] = sample(t, sx, sy, linear);
    }
  }
  void get_alpha(int st, int row, int x0, int n, uint32_t* out) const override {
    const RasterStage& rs = s->stages[st];
    const RasterTexture& t = rs.texture;
    const bool linear = (map->minify[st] ? rs.min_filter : rs.mag_filter) == kFilterLinear;
    if (linear && rs.address_u == kAddressClamp && rs.address_v == kAddressClamp &&
        (t.format == kFormatA8R8G8B8 || t.format == kFormatX8R8G8B8))
      return linear_clamped_alpha(t, map->u[st], map->v[st], double(x0) - map->x0,
                                  double(row) - map->y0, n, out);
    get(st, row, x0, n, out);
  }
};

// The covered columns [x0, x1) of one row through a fused loop: the texels (only their alpha
// when nothing reads their colour), then the loop's stage and blend.
void fused_general_span(const Plan& p, const Fetch& fetch, FusedFn fused, int row, int x0, int x1,
                        uint32_t diffuse, Buffers& b) {
  const RasterState& s = *p.s;
  const FusedParams params{diffuse, s.texture_factor, p.or_mask, p.keep_mask};
  uint8_t* line = s.target.bits + size_t(row) * size_t(s.target.pitch);
  for (int x = x0; x < x1; x += kChunk) {
    const int n = std::min(kChunk, x1 - x);
    if (p.stage[0].alpha_only)
      fetch.get_alpha(0, row, x, n, b.tex[0]);
    else
      fetch.get(0, row, x, n, b.tex[0]);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(b.tex[0]);
    fused(&src, line + size_t(x) * 4, s.target.pitch, n, 1, params);
  }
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

// A plain pointer: it is still there while the thread's objects are destroyed at exit.
thread_local Scratch* t_scratch = nullptr;

}  // namespace

void add_tri(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, bool odd,
             const RasterState& s, int map, uint32_t diffuse, std::vector<Tri>& out) {
  Tri t;
  t.X[0] = snap(a.x), t.Y[0] = snap(a.y);
  t.X[1] = snap(b.x), t.Y[1] = snap(b.y);
  t.X[2] = snap(c.x), t.Y[2] = snap(c.y);
  const int64_t area =
      (t.X[1] - t.X[0]) * (t.Y[2] - t.Y[0]) - (t.Y[1] - t.Y[0]) * (t.X[2] - t.X[0]);
  if (area == 0 || culled(area, odd, s.cull)) return;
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

Scratch& scratch() {
  assert(t_scratch && "drawing outside a ScratchScope");
  return *t_scratch;
}

DrawScratch& draw_scratch() {
  return scratch().draw;
}

}  // namespace raster

ScratchScope::ScratchScope(raster::Scratch* s) : previous_(raster::t_scratch) {
  raster::t_scratch = s;
}

ScratchScope::~ScratchScope() {
  raster::t_scratch = previous_;
}

namespace raster {

}  // namespace raster

void raster_strip(const RasterState& s, const RasterVertex* v, int count, const RasterOptions& o) {
  using namespace raster;
  if (count < 3 || s.clip.left >= s.clip.right || s.clip.top >= s.clip.bottom) return;
  for (int i = 0; i < count; ++i)
    if (!sane(v[i])) return;
  const Plan plan = make_plan(s);
  std::vector<Map>& maps = draw_scratch().maps;
  std::vector<Tri>& tris = draw_scratch().tris;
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
  // A draw one fused loop does (a single stage and a plain blend) hands it the fetched texels
  // instead of running the staged kernels. Texels of a 32-bit texture come fetched as the
  // A8R8G8B8 words the loop for that texture reads.
  const Format tf = s.stages[0].texture.format;
  const bool fusable = o.fast_paths && (tf == kFormatA8R8G8B8 || tf == kFormatX8R8G8B8);
  run_bands(row0, row1, pixels / 2 * kCostGeneral, o, [&](int a, int z) {
    Buffers& b = buffers();
    for (int i = 0; i < kChunk; ++i) {
      b.tfactor[i] = s.texture_factor;
      b.white[i] = 0xFFFFFFFFu;
    }
    for (const Tri& t : tris) {
      GeneralFetch f;
      f.s = &s;
      f.map = &maps[size_t(t.map)];
      const FusedFn fused = fusable ? fused_for(s, plan, t.diffuse) : nullptr;
      for (int y = std::max(a, t.row0); y < std::min(z, t.row1); ++y) {
        int lo, hi;
        if (!span_of(t, y, &lo, &hi)) continue;
        if (fused)
          fused_general_span(plan, f, fused, y, lo, hi, t.diffuse, b);
        else
          shade_span(plan, f, y, lo, hi, t.diffuse, b);
      }
    }
  });
}

}  // namespace plat::gpu
