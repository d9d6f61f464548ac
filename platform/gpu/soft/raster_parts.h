// The seams between the rasteriser's parts: the primitive set-up, the span pipeline, the
// sampling loops, the fused loops and the rectangle fast path, and the bands they run in.
#pragma once

#include <cmath>
#include <vector>

#include "platform/gpu/soft/raster_math.h"

namespace plat::gpu::raster {

// --- primitive set-up (raster.cpp) ---------------------------------------------------------------

struct Plane {
  double a0, A, B;
  double at(double dx, double dy) const { return a0 + (A * dx + B * dy); }
};

// Left uninitialised (zeroing it costs a small draw more than its set-up): make_map writes
// every member.
struct Map {
  double x0, y0;
  Plane u[kMaxStages], v[kMaxStages];
  bool minify[kMaxStages];
};

struct Tri {
  int64_t X[3], Y[3];
  int64_t bias[3];
  int row0, row1;  // rows that may be covered, [row0, row1)
  int col0, col1;
  uint32_t diffuse;
  int map;
};

// Positions within the rasteriser's range (|v| <= 2^20) times 256 keep their 24 bits exact, and so
// does the half added to them: the truncation rounds halves away from zero, as llround does.
inline int64_t snap(float v) {
  const double t = double(v) * 256.0;
  return int64_t(t + (t < 0 ? -0.5 : 0.5));
}

inline int64_t floor_div(int64_t n, int64_t d) {  // d > 0
  return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// Whether culling drops a triangle of that doubled signed area (positive winds clockwise on the
// screen, y growing downwards); `odd` triangles of a strip wind the other way.
inline bool culled(int64_t area, bool odd, uint32_t cull) {
  const bool clockwise = (area > 0) != odd;
  return (cull == kCullCcw && !clockwise) || (cull == kCullCw && clockwise);
}

// Adds the triangle when it survives culling; `odd` triangles of a strip wind the other way.
void add_tri(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, bool odd,
             const RasterState& s, int map, uint32_t diffuse, std::vector<Tri>& out);

// Per-draw lists, part of the drawing thread's scratch.
struct DrawScratch {
  std::vector<Tri> tris;
  std::vector<Map> maps;
  std::vector<AxisSample> cols[kMaxStages], rows[kMaxStages];
};
// The calling thread's lists.
DrawScratch& draw_scratch();  // = scratch().draw

// --- the span pipeline (span_pipeline.cpp) -------------------------------------------------------

using Kernel = void (*)(const uint32_t*, const uint32_t*, const uint32_t*, uint32_t*, int);

// Factors and operation for combinations without their own kernel.
struct RuntimeBlend {
  uint32_t sf = kBlendOne, df = kBlendZero, op = kBlendOpAdd;
};

using BlendFn = void (*)(const uint32_t* src, uint32_t* dst, int n, uint32_t or_mask,
                         const RuntimeBlend& b);

struct StagePlan {
  bool fetch = false;  // the stage reads its texture
  bool alpha_only = false;  // ... and only its alpha (a colour taken from elsewhere, a tint of 255)
  Kernel colour = nullptr, alpha = nullptr;
};

struct Plan {
  const RasterState* s;
  StagePlan stage[kMaxStages];
  BlendFn blend;
  RuntimeBlend runtime;
  uint32_t or_mask;  // bits a target format without alpha keeps set
  // Those bits a pixel left as it was still needs set: 0 when the target has them everywhere.
  uint32_t keep_mask;
  bool direct;       // target pixels are 32-bit A8R8G8B8 words
};

Plan make_plan(const RasterState& s);

// Where the texels of one chunk come from.
struct Fetch {
  virtual void get(int stage, int row, int x0, int n, uint32_t* out) const = 0;
  // Texels whose colour bytes nobody reads: only their alpha need be right.
  virtual void get_alpha(int stage, int row, int x0, int n, uint32_t* out) const {
    get(stage, row, x0, n, out);
  }
};

struct Buffers {
  uint32_t tex[kMaxStages][kChunk];
  uint32_t diffuse[kChunk], tfactor[kChunk], white[kChunk];
  uint32_t cur[kChunk], next[kChunk], dst[kChunk];
};

// The calling thread's chunk buffers.
Buffers& buffers();  // = scratch().buffers

// Runs the stages and the blend over the covered columns [x0, x1) of one row.
void shade_span(const Plan& p, const Fetch& fetch, int row, int x0, int x1, uint32_t diffuse,
                Buffers& b);

// Where splitting a draw into bands pays. A draw's work is its pixels times what a pixel costs
// on its path, in copied 32-bit pixels (bench_compositing at one thread: a copy ~0.09 ns a
// pixel, an alpha blend ~0.4, a filtered or staged pixel ~1.1, a rotated one ~5.5), so that a
// unit is about 0.1 ns. Idle workers sleep, and each one woken costs some 10-20 us of processor
// time between the wake, its start on a core and its return to sleep: a run engages one thread
// for each kThreadWork of its work (about 100 us), so that threads never cost much more
// processor time than one thread would, and a draw below two of them stays on the calling
// thread. A band holds at least kBandWork, a few per thread, so that a late worker holds up
// little. The figures are bench_route_cpu's (processor and wall time of the route at 1 and 8
// threads) and bench_compositing's split rows.
constexpr int64_t kCostCopy = 1, kCostBlend = 4, kCostMasked = 8, kCostFiltered = 12,
                  kCostStaged = 12, kCostGeneral = 48;
constexpr int64_t kThreadWork = 1000000;
// The least work of a run that wakes any worker (about 300 us on one thread): below it a wake,
// which on a busy machine may come a scheduler tick late, costs more than the share it takes
// (a page of glyphs, ~150 us, drew slower on two threads than on one), and the run keeps the
// calling thread alone, so it also says nothing about whether workers lately paid.
constexpr int64_t kLeastSharedWork = 3 * kThreadWork;
// The set-up of one quad (plan, map, sampled axes) in the same units: a 28x28 glyph quad blended
// at one thread takes ~0.7 us (bench_compositing's glyph row), its 784 pixels ~0.3 us of it.
constexpr int64_t kCostDrawSetUp = 4096;
constexpr int64_t kBandWork = 8192 * kCostBlend;

// Threads, the caller among them, that a run of `work` engages.
inline int threads_for(int64_t work, int max_threads) {
  if (work < kLeastSharedWork) return 1;
  return int(std::clamp<int64_t>(work / kThreadWork, 1, std::max(1, max_threads)));
}

template <class Rows>
void run_bands(int row0, int row1, int64_t work, const RasterOptions& o, const Rows& rows) {
  row0 = std::max(row0, o.band_top);
  row1 = std::min(row1, o.band_bottom);
  const int n_rows = row1 - row0;
  if (n_rows <= 0) return;
  int bands = 1, threads = 1;
  if (o.pool && o.max_threads > 1) {
    if (o.split_always) {
      threads = o.max_threads;
      bands = std::min(n_rows, o.max_threads * 4);
    } else {
      threads = threads_for(work, o.max_threads);
      if (threads > 1) threads = o.pool->threads_for_run(threads);
      if (threads > 1)
        bands = int(std::clamp<int64_t>(std::min<int64_t>(work / kBandWork, n_rows / 2), 1,
                                        threads * 4));
    }
  }
  if (bands == 1) {
    rows(row0, row1);
    return;
  }
  o.pool->run(
      bands,
      [&](int b) {
        const int a = row0 + int(int64_t(n_rows) * b / bands);
        const int z = row0 + int(int64_t(n_rows) * (b + 1) / bands);
        rows(a, z);
      },
      threads);
}

// --- sampling loops (sampling.cpp) ---------------------------------------------------------------

// All take 32-bit textures (A8R8G8B8, or X8R8G8B8 read as opaque) and n <= kChunk pixels.

// Linear samples with clamped addressing along a row of the map, from dx0 on: the common case of
// rotated and scaled pictures.
void linear_clamped(const RasterTexture& t, const Plane& pu, const Plane& pv, double dx0, double dy,
                    int n, uint32_t* out);
// The same samples' alpha in the top byte, their colour bytes 0.
void linear_clamped_alpha(const RasterTexture& t, const Plane& pu, const Plane& pv, double dx0,
                          double dy, int n, uint32_t* out);
// Linear samples of one row of an axis-aligned quad, both axes already addressed.
void linear_row(const RasterTexture& t, const AxisSample* sx, const AxisSample& sy, int n,
                uint32_t* out);
// What the horizontal step of bilerp needs of the columns of one draw, worked out once instead of
// on every texture row: per group of four columns their fractions spread over each pixel's four
// channel lanes, whether every right texel follows its left one, and per column the byte offset
// of its left texel in a 32-bit row.
struct alignas(32) FractionLanes {
  int16_t v[16];
};
struct ColumnLanes {
  std::vector<FractionLanes> fx;
  std::vector<uint8_t> adjacent;
  std::vector<uint32_t> left;
};
void column_lanes(const AxisSample* sx, int n, ColumnLanes* out);
// The horizontal step of bilerp along one texture row: per pixel the four channel sums
// t0 * (256 - fx) + t1 * fx, which fit 16 bits. `lanes` are column_lanes of the same columns.
void filter_columns(const uint8_t* row, bool x8, const AxisSample* sx, const ColumnLanes& lanes,
                    int n, uint16_t* out);
// The vertical step of bilerp between two rows of filter_columns sums, rounded once.
void filter_rows(const uint16_t* top, const uint16_t* bot, uint32_t f, int n, uint32_t* out);

// --- fused loops (fused_spans.cpp) ---------------------------------------------------------------

struct FusedParams {
  uint32_t diffuse, factor, or_mask, keep_mask;
};
// `rows` rows of n texels each (one source row pointer per row) onto consecutive target rows.
using FusedFn = void (*)(const uint8_t* const*, uint8_t*, int32_t, int, int, FusedParams);
// The fused loop for this draw of one diffuse colour, or null when the draw needs the staged path.
FusedFn fused_for(const RasterState& s, const Plan& plan, uint32_t diffuse);

// The fused loop that copies a texture of that format as it is (colour and alpha selected, no
// blend), or null for formats the fused loops do not read.
FusedFn plain_copy_for(Format texture_format);

// A masked picture: stage 0 makes each pixel's coverage from a mask's alpha and a level
// (ADDSIGNED of the factor's alpha and the texel's), stage 1 takes the picture's colour and its
// alpha modulated by that coverage, and the blend is one of the fused loops'. The loop for it
// (blending pictures whose alpha is already the product), or null when the draw is not one.
FusedFn masked_for(const RasterState& s, const Plan& plan);
// The picture's texels with their alpha modulated by the coverage of the mask's texels at
// `level`, as the two stages compute it.
void masked_sources(const uint32_t* mask, const uint32_t* picture, uint32_t level, int n,
                    uint32_t* out);
// The same from the texture rows in place: an A8 mask's bytes and a 32-bit picture's texels
// (X8R8G8B8 read as opaque), both point-sampled texel for texel.
void masked_sources_in_place(const uint8_t* mask, const uint8_t* picture, bool x8, uint32_t level,
                             int n, uint32_t* out);

// --- the rectangle fast path (rect_paths.cpp) ----------------------------------------------------

// Draws an axis-aligned quad (both triangles kept, one map, one colour) by rows and columns;
// false when the quad is not one.
bool try_rect(const RasterState& s, const RasterVertex* v, const Map& map, const Plan& plan,
              const RasterOptions& o);

// --- scratch (raster.cpp) -----------------------------------------------------------------------

// What a drawing thread keeps from one draw to the next so that draws do not allocate. It belongs
// to the device (for the thread drawing through it) and to the band pool (one per worker), not to
// the threads: a device destroyed at exit, after the exiting thread's own objects are gone, still
// runs the draws it has recorded.
struct Scratch {
  DrawScratch draw;
  Buffers buffers;
  std::vector<uint16_t> filtered;  // horizontal halves of filtered texture rows
  ColumnLanes lanes;               // the columns of the quad being drawn (its bands read them)
  std::vector<uint8_t> gathered;   // texture rows gathered into consecutive texels
};
// The scratch made the calling thread's by the innermost ScratchScope.
Scratch& scratch();

}  // namespace plat::gpu::raster
