// The list of recorded draws: what each draw needs kept until it runs, and the run of all of
// them in bands of the target's rows, cut where the work of the draws above is evenly shared.
#include <algorithm>

#include "platform/gpu/soft/raster_parts.h"

namespace plat::gpu {

namespace {

// Bounds that keep a list from holding more than a few frames' worth of draws.
constexpr size_t kMaxDraws = 4096;
constexpr size_t kMaxVertices = size_t(1) << 16;
// Least average height of a band: every draw crossing a cut has its set-up done in both bands,
// so bands stay taller than a line of glyphs, most of which then fall within one band.
constexpr int kMinBandRows = 32;
// How far a cut moves from where the work is evenly shared to fall where fewer draws cross it.
constexpr int kCutSlack = 16;
// The set-ups that cuts repeat stay within 1/kRepeatShare of a list's work.
constexpr int64_t kRepeatShare = 12;

// The smallest box holding the vertices (count >= 1).
void VertexBounds(const RasterVertex* v, int count, float* x0, float* x1, float* y0, float* y1) {
  *x0 = *x1 = v[0].x;
  *y0 = *y1 = v[0].y;
  for (int i = 1; i < count; ++i) {
    *x0 = std::min(*x0, v[i].x);
    *x1 = std::max(*x1, v[i].x);
    *y0 = std::min(*y0, v[i].y);
    *y1 = std::max(*y1, v[i].y);
  }
}

}  // namespace

int64_t estimated_draw_work(const RasterState& s, const RasterVertex* v, int count) {
  if (count < 3) return 0;
  float x0, x1, y0, y1;
  VertexBounds(v, count, &x0, &x1, &y0, &y1);
  const double w = std::clamp<double>(double(x1) + 2, s.clip.left, s.clip.right) -
                   std::clamp<double>(double(x0) - 1, s.clip.left, s.clip.right);
  const double h = std::clamp<double>(double(y1) + 2, s.clip.top, s.clip.bottom) -
                   std::clamp<double>(double(y0) - 1, s.clip.top, s.clip.bottom);
  if (!(w > 0 && h > 0)) return 0;
  return int64_t(w * h) * raster::kCostBlend + raster::kCostDrawSetUp;
}

bool work_is_shared(int64_t work) {
  return work >= raster::kLeastSharedWork;
}

DrawList::DrawList() : scratch_(std::make_unique<raster::Scratch>()) {}

DrawList::~DrawList() = default;

void DrawList::flush_locked() {
  DrawingLock lock(*this);
  flush();
}

void DrawList::keep(Object* object, Surface::Store* store) {
  // A store already marked is held through the object that holds it.
  if (store->pending.load(std::memory_order_relaxed) == this) return;
  object->add_ref();
  refs_.push_back(object);
  stores_.push_back(store);
  store->pending.store(this, std::memory_order_release);
}

bool DrawList::record(const RasterState& s, const RasterVertex* v, int count,
                      Object* target_object, Surface::Store* target, Object* const* textures,
                      Surface::Store* const* stores, const RasterOptions& options,
                      bool always_split) {
  if (draws_.size() >= kMaxDraws || vertices_.size() + size_t(count) > kMaxVertices) return false;
  // The rasteriser draws nothing of a strip with a vertex out of its range (or not a number).
  constexpr float kMaxCoord = 1048576.0f;
  if (count < 3) return true;
  for (int i = 0; i < count; ++i)
    if (!(std::fabs(v[i].x) <= kMaxCoord && std::fabs(v[i].y) <= kMaxCoord)) return true;
  // Rows and columns the draw may write: its vertices' bounds within the clip.
  float x0, x1, y0, y1;
  VertexBounds(v, count, &x0, &x1, &y0, &y1);
  // One row of slack each way: pixel centres sit on whole numbers, so a draw reaches no row
  // outside [floor(y0), ceil(y1)].
  const int row0 = int(std::clamp<double>(std::floor(double(y0)) - 1, s.clip.top, s.clip.bottom));
  const int row1 = int(std::clamp<double>(std::ceil(double(y1)) + 2, s.clip.top, s.clip.bottom));
  const int c0 = int(std::clamp<double>(std::floor(double(x0)) - 1, s.clip.left, s.clip.right));
  const int c1 = int(std::clamp<double>(std::ceil(double(x1)) + 2, s.clip.left, s.clip.right));
  if (row0 >= row1 || c0 >= c1) return true;  // nothing to draw
  if (draws_.empty()) {
    target_ = target;
    options_ = options;
    always_split_ = always_split;
    work_ = 0;
  }
  keep(target_object, target);
  for (int i = 0; i < s.stage_count; ++i)
    if (textures[i]) keep(textures[i], stores[i]);
  vertices_.insert(vertices_.end(), v, v + count);
  // The state is copied once, in place: among many small draws its copy is most of a record.
  Draw& d = draws_.emplace_back(s);
  d.first = vertices_.size() - size_t(count);
  d.count = count;
  d.row0 = row0;
  d.row1 = row1;
  // Each band the draw reaches repeats its set-up, which for a small quad costs more than its
  // pixels: counted in, spread over its rows, so that bands among many small draws are not
  // dearer than they look.
  d.row_work = int64_t(c1 - c0) * raster::kCostBlend + raster::kCostDrawSetUp / (row1 - row0);
  work_ += d.row_work * (row1 - row0);
  return true;
}

void DrawList::flush() {
  if (draws_.empty()) {
    for (Object* o : refs_) o->release();
    refs_.clear();
    stores_.clear();
    return;
  }
  Surface::Store& target = *target_;
  RasterOptions serial = options_;
  serial.pool = nullptr;
  serial.max_threads = 1;
  serial.split_always = false;
  const int max_threads = options_.pool ? options_.max_threads : 1;
  int threads = always_split_ ? max_threads : raster::threads_for(work_, max_threads);
  if (draws_.size() == 1 && !always_split_) {
    // One draw splits as when drawn at once, into as many bands as its own work pays for.
    const Draw& d = draws_[0];
    raster_strip(d.state, &vertices_[d.first], d.count, options_);
    threads = 0;
  } else if (threads > 1 && !always_split_) {
    threads = options_.pool->threads_for_run(threads);
  }
  const int h = int(target.height);
  int bands = 1;
  std::vector<int> cuts;
  std::vector<int64_t> before;  // work of the rows above each row
  if (threads > 1) {
    row_work_.assign(size_t(h) + 1, 0);
    // Draws that reach across from the row above: a cut there sets each of them up twice.
    crossing_.assign(size_t(h) + 1, 0);
    int row0 = draws_[0].row0, row1 = draws_[0].row1;
    for (const Draw& d : draws_) {
      row0 = std::min(row0, d.row0);
      row1 = std::max(row1, d.row1);
      row_work_[size_t(d.row0)] += d.row_work;
      row_work_[size_t(d.row1)] -= d.row_work;
      crossing_[size_t(d.row0) + 1] += 1;
      crossing_[size_t(d.row1)] -= 1;
    }
    before.assign(size_t(h) + 1, 0);
    int64_t run = 0;
    int crossing = 0;
    for (int y = 0; y < h; ++y) {
      run += row_work_[size_t(y)];
      before[size_t(y) + 1] = before[size_t(y)] + run;
      crossing += crossing_[size_t(y)];
      crossing_[size_t(y)] = crossing;
    }
    crossing_[size_t(h)] = 0;
    // Cuts where the summed row work of the draws reaches each share, each moved within a few
    // rows to where the fewest draws cross it (between two lines of text, none); the set-ups
    // the cuts repeat are what they cost.
    auto plan = [&](int b, std::vector<int>* out) {
      out->assign(size_t(b) + 1, h);
      (*out)[0] = 0;
      int64_t repeated = 0;
      int y = 0;
      for (int i = 1; i < b; ++i) {
        while (y < h && before[size_t(y) + 1] * b < work_ * i) ++y;
        const int ideal = std::min(y + 1, h);
        int best = ideal;
        for (int c = std::max((*out)[size_t(i) - 1], ideal - kCutSlack);
             c <= std::min(h, ideal + kCutSlack); ++c)
          if (crossing_[size_t(c)] < crossing_[size_t(best)] ||
              (crossing_[size_t(c)] == crossing_[size_t(best)] &&
               std::abs(c - ideal) < std::abs(best - ideal)))
            best = c;
        (*out)[size_t(i)] = std::max(best, (*out)[size_t(i) - 1]);
        repeated += crossing_[size_t((*out)[size_t(i)])] * raster::kCostDrawSetUp;
      }
      return repeated;
    };
    if (always_split_) {
      bands = threads * 4;
      plan(bands, &cuts);
    } else {
      // As many bands as pay, but no more than repeat a small share of the work in set-ups:
      // among many small draws (a page of glyphs) each extra cut costs more than it spreads.
      const int most = int(std::clamp<int64_t>(
          std::min<int64_t>(work_ / raster::kBandWork, (row1 - row0) / kMinBandRows), 1,
          threads * 4));
      for (int b = most; b >= 2 && bands == 1; --b)
        if (plan(b, &cuts) * kRepeatShare <= work_) bands = b;
      threads = std::min(threads, bands);
    }
  }
  if (threads == 0) {
    // Drawn above.
  } else if (bands == 1) {
    for (const Draw& d : draws_) raster_strip(d.state, &vertices_[d.first], d.count, serial);
  } else {
    // Bands are handed out largest first, so that the last ones taken, which the run waits for,
    // are the short ones.
    std::vector<int> order(static_cast<size_t>(bands));
    for (int i = 0; i < bands; ++i) order[size_t(i)] = i;
    auto band_work = [&](int i) {
      return before[size_t(cuts[size_t(i) + 1])] - before[size_t(cuts[size_t(i)])];
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return band_work(x) > band_work(y); });
    // Each band keeps its own record of whether every pixel has its unused bits set: a draw
    // over the whole target sets it for the band's rows before the other bands reach it.
    const bool bits_set = target.unused_bits_set.load(std::memory_order_relaxed);
    std::vector<std::atomic<bool>> band_bits(static_cast<size_t>(bands));
    for (auto& f : band_bits) f.store(bits_set, std::memory_order_relaxed);
    options_.pool->run(bands, [&](int taken) {
      const int band = order[size_t(taken)];
      RasterOptions o = serial;
      o.band_top = cuts[size_t(band)];
      o.band_bottom = cuts[size_t(band) + 1];
      if (o.band_top >= o.band_bottom) return;
      for (const Draw& d : draws_) {
        if (d.row1 <= o.band_top || d.row0 >= o.band_bottom) continue;
        RasterState s = d.state;
        s.target.unused_bits_set = &band_bits[size_t(band)];
        raster_strip(s, &vertices_[d.first], d.count, o);
      }
    }, threads);
    bool all = true;
    for (int i = 0; i < bands; ++i)
      if (cuts[size_t(i)] < cuts[size_t(i) + 1])
        all = all && band_bits[size_t(i)].load(std::memory_order_relaxed);
    target.unused_bits_set.store(all, std::memory_order_relaxed);
  }
  draws_.clear();
  vertices_.clear();
  for (Surface::Store* s : stores_) s->pending.store(nullptr, std::memory_order_release);
  stores_.clear();
  target_ = nullptr;
  // Last: a release may delete a texture and its store.
  std::vector<Object*> refs;
  refs.swap(refs_);
  for (Object* o : refs) o->release();
}

}  // namespace plat::gpu
