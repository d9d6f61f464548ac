// Internals of the software device: resource storage, the device's state block and the
// rasteriser's entry point.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_testing.h"

namespace plat::gpu {

// Every write to a resource's pixels or vertices, and every resource made or freed, calls this
// first (see content_generation).
void note_content_change();

class DrawList;
namespace raster {
struct Scratch;
}

// Makes `s` the calling thread's drawing scratch until the end of the scope.
class ScratchScope {
 public:
  explicit ScratchScope(raster::Scratch* s);
  ~ScratchScope();
  ScratchScope(const ScratchScope&) = delete;
  ScratchScope& operator=(const ScratchScope&) = delete;

 private:
  raster::Scratch* previous_;
};

struct Surface::Store {
  Format format = kFormatUnknown;
  uint32_t width = 0, height = 0;
  int32_t pitch = 0;
  Pool pool = kPoolDefault;
  uint32_t usage = 0;
  ResourceType type = kResourceSurface;
  bool lockable = true;
  bool texture_level = false;
  uint64_t device_id = 0;
  std::vector<uint8_t> bytes;
  std::mutex lock_mutex;
  bool locked = false;
  // Every pixel has its unused bits set (formats without alpha): writers that encode pixels keep
  // it, raw writes through a lock or a copy from an unknown surface clear it.
  std::atomic<bool> unused_bits_set{false};
  // The device's list of recorded draws while one of them reads or writes these pixels: a lock
  // runs the list first, so that the caller sees (and changes) the pixels after those draws.
  std::atomic<DrawList*> pending{nullptr};

  uint8_t* row(uint32_t y) { return bytes.data() + size_t(y) * size_t(pitch); }
  const uint8_t* row(uint32_t y) const { return bytes.data() + size_t(y) * size_t(pitch); }
  bool render_target() const { return (usage & kUsageRenderTarget) != 0; }
};

// Makes storage for a surface of that size and format (pitch rounded up to 16 bytes).
std::unique_ptr<Surface::Store> make_store(uint32_t width, uint32_t height, Format format);

// --- rasteriser ----------------------------------------------------------------------------------

struct RasterTarget {
  uint8_t* bits = nullptr;
  int32_t pitch = 0;
  Format format = kFormatUnknown;
  int width = 0, height = 0;
  std::atomic<bool>* unused_bits_set = nullptr;  // the store's flag; null: not known
};

struct RasterTexture {
  const uint8_t* bits = nullptr;  // null: no texture bound
  int32_t pitch = 0;
  Format format = kFormatUnknown;
  int width = 0, height = 0;
};

struct RasterStage {
  uint32_t color_op = kTopDisable, color_arg1 = kTaTexture, color_arg2 = kTaCurrent;
  uint32_t alpha_op = kTopDisable, alpha_arg1 = kTaTexture, alpha_arg2 = kTaCurrent;
  RasterTexture texture;
  uint32_t address_u = kAddressWrap, address_v = kAddressWrap;
  uint32_t mag_filter = kFilterPoint, min_filter = kFilterPoint;
};

struct RasterState {
  RasterTarget target;
  Rect clip;  // viewport within the target
  RasterStage stages[kMaxStages];
  int stage_count = 0;  // stages before the first disabled colour operation
  uint32_t texture_factor = 0xFFFFFFFF;
  bool blend = false;
  uint32_t src_blend = kBlendOne, dest_blend = kBlendZero, blend_op = kBlendOpAdd;
  uint32_t cull = kCullCcw;
};

struct RasterVertex {
  float x = 0, y = 0;
  uint32_t diffuse = 0xFFFFFFFF;
  float uv[kMaxStages][2] = {};
};

// Runs `bands` jobs (0 .. bands-1) over the device's worker threads and the caller; returns
// when all have finished. Idle workers sleep; a run wakes as many as make `threads` with the
// caller (0: all of them), and any still awake from an earlier run join in.
class BandPool {
 public:
  explicit BandPool(int threads);
  ~BandPool();
  int threads() const { return threads_; }
  // The threads, the caller among them, that a run wanting `wanted` should use: no more than
  // lately paid (see band_pool.cpp).
  int threads_for_run(int wanted);
  // Whether a run would now wake any worker: when none would, recording draws for one costs
  // more than it saves.
  bool helps() const;
  void run(int bands, const std::function<void(int)>& job, int threads = 0);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int threads_;
};

struct RasterOptions {
  bool fast_paths = true;
  int max_threads = 1;
  bool split_always = false;  // bands for every draw of two rows or more
  BandPool* pool = nullptr;
  // Rows of the target this run may write, [band_top, band_bottom): one worker's band while a
  // list of recorded draws is run.
  int band_top = 0, band_bottom = 1 << 30;
};

// The work of a draw as a run of bands counts it (its bounds within the clip, see
// raster::threads_for), and whether a run of that much work wakes any worker.
int64_t estimated_draw_work(const RasterState& s, const RasterVertex* v, int count);
bool work_is_shared(int64_t work);

// Draws a triangle strip of `count` vertices (count - 2 triangles).
void raster_strip(const RasterState& state, const RasterVertex* v, int count,
                  const RasterOptions& options);

// Copies src_rect of src into dst_rect of dst with point or linear resampling and format
// conversion, in bands of rows on the options' threads. Both rectangles lie inside their
// surfaces.
void resample_rect(const Surface::Store& src, const Rect& src_rect, Surface::Store& dst,
                   const Rect& dst_rect, TextureFilter filter, const RasterOptions& options);

// Draws recorded instead of drawn, to be run later all at once: each worker takes one band of
// the target's rows and runs every draw in order within it, so that each pixel sees its draws
// in the same order as when drawn one by one, and many small draws share the threads. The
// device holds `mutex` around everything that touches pixels; a lock of a surface in the list
// takes it to run the list first.
class DrawList {
 public:
  DrawList();
  DrawList(const DrawList&) = delete;
  DrawList& operator=(const DrawList&) = delete;
  ~DrawList();  // the device runs the list before it goes

  std::mutex mutex;
  // The scratch of whichever thread draws through the device (under `mutex`).
  raster::Scratch* scratch() { return scratch_.get(); }

  bool empty() const { return draws_.empty(); }
  const Surface::Store* target() const { return target_; }
  // Records a draw onto `target` (a surface of `target_object`) reading the stages' textures
  // (of `textures`, which the list keeps alive until it has run). False, recording nothing,
  // when the list is full.
  bool record(const RasterState& s, const RasterVertex* v, int count, Object* target_object,
              Surface::Store* target, Object* const* textures, Surface::Store* const* stores,
              const RasterOptions& options, bool always_split);
  // Runs the recorded draws and empties the list. The caller holds `mutex`.
  void flush();
  // The same from a lock of a surface: takes `mutex` itself.
  void flush_locked();

 private:
  struct Draw {
    explicit Draw(const RasterState& s) : state(s) {}
    RasterState state;
    size_t first = 0;
    int count = 0;
    int row0 = 0, row1 = 0;  // rows it may write
    int64_t row_work = 0;    // estimated work of each of those rows
  };
  void keep(Object* object, Surface::Store* store);

  std::vector<Draw> draws_;
  std::vector<RasterVertex> vertices_;
  std::vector<Object*> refs_;
  std::vector<Surface::Store*> stores_;
  std::vector<int64_t> row_work_;
  std::vector<int> crossing_;
  std::unique_ptr<raster::Scratch> scratch_;
  Surface::Store* target_ = nullptr;
  RasterOptions options_;
  bool always_split_ = false;
  int64_t work_ = 0;
};

// The device's drawing lock, its scratch the calling thread's while it is held.
class DrawingLock {
 public:
  explicit DrawingLock(DrawList& list) : guard_(list.mutex), scope_(list.scratch()) {}

 private:
  std::lock_guard<std::mutex> guard_;
  ScratchScope scope_;
};

// Adapters as the device sees them (profiles or the window layer's displays).
std::vector<AdapterProfile> current_adapters();
// Consumes one injected failure at that point: kOk when none is pending.
Result take_injected_failure(FailPoint point);

}  // namespace plat::gpu
