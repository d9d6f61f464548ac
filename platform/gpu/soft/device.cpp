// The device: creation, resources, states, copies between surfaces, draws and present.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <thread>

#include "platform/gpu/soft/soft.h"

namespace plat::gpu {

// Sizes of the state tables: state ids below these bounds are kept, any other is refused.
constexpr uint32_t kRenderStateCount = 256;
// The draw code reads only the first kMaxStages units of the sampler and stage tables. The rest
// are kept so that what a caller sets can be read back.
constexpr uint32_t kSamplerCount = 16;
constexpr uint32_t kSamplerStateCount = 14;
constexpr uint32_t kTextureStageCount = 8;
constexpr uint32_t kStageStateCount = 33;

// Everything a device owns. After creation render_target is never null and the viewport lies
// within it, because set_render_target refuses null and resets the viewport, and set_viewport
// checks its bounds. The surface, texture and vertex buffer pointers that are not null each hold a
// reference, released by ~Device. Draws, copies and switch changes run under the DrawingLock of
// `draws`.
struct DeviceState {
  uint64_t id = 0;
  CreationParameters creation;
  PresentParameters params;
  Caps caps;
  DisplayMode mode;
  std::vector<Format> texture_formats;
  Surface* back_buffer = nullptr;
  Surface* render_target = nullptr;
  Viewport viewport;
  bool in_scene = false;
  bool scene_records = true;  // whether this scene's draws are recorded (see deferring)
  // The estimated work of this scene's draws, and of the last scene's: a scene is recorded only
  // when the one before it had enough work to share (a game's frames are alike), so that a scene
  // of a few glyphs does not pay for a list it then runs on one thread.
  int64_t scene_work = 0;
  // Starts at the maximum so that the first scene, which has no scene before it to judge by,
  // counts as one with plenty of work.
  int64_t last_scene_work = INT64_MAX;
  bool dialog_box_mode = false;
  // The three tables start as zeros and create_device then writes the defaults that differ or
  // matter. An entry no default names reads back as 0 until it is set.
  uint32_t render_states[kRenderStateCount] = {};
  uint32_t sampler_states[kSamplerCount][kSamplerStateCount] = {};
  uint32_t stage_states[kTextureStageCount][kStageStateCount] = {};
  // A bound texture is kept alive by the reference set_texture takes, so the caller may release
  // its own while the texture is still bound.
  Texture* textures[kTextureStageCount] = {};
  uint32_t fvf = 0;
  VertexBuffer* stream = nullptr;
  uint32_t stream_offset = 0, stream_stride = 0;
  // Atomic because inject_state writes it and test_cooperative_level and present read it without
  // taking the drawing lock.
  std::atomic<Result> cooperative{kOk};
  bool fast_paths = true;
  int max_threads = 1;
  bool split_always = false;
  // Stays null until raster_options first needs more than one thread, and is only replaced by a
  // larger one. Lowering max_threads keeps it.
  std::unique_ptr<BandPool> pool;
  // The decoded vertices of the current draw. The vector is reused so that its capacity carries
  // over and a draw seldom allocates.
  std::vector<RasterVertex> scratch;
  // The state of the draw being made, rebuilt for each: a fresh one costs a copy of its
  // defaults, which a small draw feels.
  RasterState raster;
  Deferral deferral = Deferral::kAuto;
  // Draws recorded but not yet run. Whatever touches pixels or changes how draws run must take its
  // lock and flush it first, or those draws would land after work that was asked for later.
  DrawList draws;
  PresentResult last_present;  // written by the drawing thread's present only
  // The part of the back buffer that writes reach (see set_damage_rect).
  bool damage_on = false;
  // Means something only while damage_on is set. It is stored as given, without a check against
  // the back buffer, so each user intersects it with a rectangle already known to fit.
  Rect damage;
};

namespace {

// Ids start at 1 and are handed out once each. A resource's store carries the id of its device,
// and the calls that take resources compare it to refuse those of another device.
std::atomic<uint64_t> g_next_device_id{1};

// True when r is not empty and lies fully within w by h. Empty and inverted rectangles fail as
// well, so code behind this check can rely on at least one pixel.
bool inside(const Rect& r, uint32_t w, uint32_t h) {
  return r.left >= 0 && r.top >= 0 && r.right <= int(w) && r.bottom <= int(h) && r.left < r.right &&
         r.top < r.bottom;
}

Rect whole(const Surface::Store& s) {
  return Rect{0, 0, int(s.width), int(s.height)};
}

// The drawing options of the device: its fast paths and its worker threads, made on first use.
RasterOptions raster_options(DeviceState& st) {
  RasterOptions opt;
  opt.fast_paths = st.fast_paths;
  opt.max_threads = st.max_threads;
  opt.split_always = st.split_always;
  if (st.max_threads > 1) {
    // A pool of more threads serves too: each run wakes no more than it asks for.
    if (!st.pool || st.pool->threads() < st.max_threads) {
      // Assigning the new pool destroys the smaller one, whose destructor joins its workers, so no
      // run may be under way on it. The callers in this file hold the drawing lock, which sees to
      // that.
      st.pool = std::make_unique<BandPool>(st.max_threads);
    }
    opt.pool = st.pool.get();
  }
  return opt;
}

// Whether draws are recorded for a later run in bands rather than drawn at once. By default only
// within a scene, whose end runs the list: the many small draws of a frame then share one wake
// of the workers. The few draws made outside one are drawn at once, each large one splitting
// itself, and so are all while no worker has lately paid its wake (a busy machine).
bool deferring(const DeviceState& st) {
  return st.deferral == Deferral::kAlways ||
         (st.deferral == Deferral::kAuto && st.max_threads > 1 && st.in_scene &&
          st.scene_records);
}

// The common part of two rectangles. When they are disjoint, the far edge is pulled back to the
// near one, giving an empty rectangle and never a negative size: columns 0..10 and 20..30 give
// left 20 and right 10, and right then becomes 20.
Rect intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Whether writes to `target` are held to the damage rectangle.
bool damaged_only(const DeviceState& st, const Surface::Store& target) {
  // Stores are compared by address, so only the back buffer is ever held to the damage rectangle.
  // Draws into any other render target reach all of it.
  return st.damage_on && st.back_buffer && st.back_buffer->store() == &target;
}

// The answer holds only for the moment of the call, as the store's mutex is released on return.
bool is_locked(Surface::Store& s) {
  std::lock_guard<std::mutex> g(s.lock_mutex);
  return s.locked;
}

// Copies r of src to (dx, dy) of dst row by row without conversion. The caller must have checked
// that both rectangles fit and that the formats are the same, since the pixel size is taken from
// src alone. The unused_bits_set mark of dst can only be dropped here: one source without it
// spoils the promise for the whole surface, while a marked source may cover just a part and so
// cannot raise it.
void copy_rows(const Surface::Store& src, const Rect& r, Surface::Store& dst, int dx, int dy) {
  if (!src.unused_bits_set.load(std::memory_order_relaxed))
    dst.unused_bits_set.store(false, std::memory_order_relaxed);
  const size_t bpp = size_t(format_bytes(src.format));
  const size_t n = size_t(r.right - r.left) * bpp;
  for (int y = r.top; y < r.bottom; ++y)
    std::memmove(dst.row(uint32_t(dy + y - r.top)) + size_t(dx) * bpp,
                 src.row(uint32_t(y)) + size_t(r.left) * bpp, n);
}

// copy_rows of r to (dx, dy), only the part that lands in the damage rectangle when writes to
// dst are held to it.
void copy_within_damage(const DeviceState& st, const Surface::Store& src, const Rect& r,
                        Surface::Store& dst, int dx, int dy) {
  if (!damaged_only(st, dst)) {
    copy_rows(src, r, dst, dx, dy);
    return;
  }
  // The target rectangle is clipped first and the cut is then carried back to the source. Copying
  // (0,0)-(100,100) to (50,50) with damage (100,80)-(300,200) leaves the target
  // (100,80)-(150,150), which comes from (50,30)-(100,100).
  const Rect to = intersect(Rect{dx, dy, dx + (r.right - r.left), dy + (r.bottom - r.top)},
                            st.damage);
  // Nothing lands in the damage rectangle, so no row address is formed and the mark on dst about
  // its unused bits stays as it was.
  if (to.left >= to.right || to.top >= to.bottom) return;
  const Rect from{r.left + (to.left - dx), r.top + (to.top - dy), r.left + (to.right - dx),
                  r.top + (to.bottom - dy)};
  copy_rows(src, from, dst, to.left, to.top);
}

// Whether a format can serve as a render target or back buffer: at least two bytes a pixel, and
// none of the three two-byte formats named here. One-byte formats fail on their size.
bool color_format(Format f) {
  return format_bytes(f) >= 2 && f != kFormatA8L8 && f != kFormatA8P8 && f != kFormatA8R3G3B2;
}

}  // namespace

// --- creation ------------------------------------------------------------------------------------

Result System::create_device(uint32_t adapter, DeviceType type, WindowHandle focus_window,
                             uint32_t behavior_flags, PresentParameters* params, Device** out) {
  note_content_change();
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (adapter >= adapters_.size() || !params) return kInvalidCall;
  // Taken before the window and the format are looked at, so a call that would be refused further
  // down still uses up one injected failure.
  const Result injected = take_injected_failure(FailPoint::kCreateDevice);
  if (failed(injected)) return injected;
  const AdapterProfile& p = adapters_[adapter];
  // The device window wins over the focus window. The one chosen is stored as
  // creation.focus_window, which is where present draws by default and what ~Device takes out of
  // full screen.
  WindowHandle window = params->device_window ? params->device_window : focus_window;
  if (!window || !is_window(window)) return kInvalidCall;
  if (params->back_buffer_count > 1 || params->multisample_type != 0 ||
      params->enable_auto_depth_stencil)
    return kInvalidCall;
  // The missing values are filled into a copy, and the caller's structure is written only once all
  // checks have passed. A refused call leaves it untouched.
  PresentParameters pp = *params;
  if (pp.windowed) {
    if (pp.back_buffer_format == kFormatUnknown) pp.back_buffer_format = p.desktop.format;
    if (failed(check_device_type(adapter, type, p.desktop.format, pp.back_buffer_format, true)))
      return kNotAvailable;
    // A size of 0 is taken from the client area, each side on its own: with a client area of
    // 640x480, a request of 0x300 becomes 640x300. The lower bound of 1 keeps a window with no
    // client area from giving an empty buffer.
    if (pp.back_buffer_width == 0 || pp.back_buffer_height == 0) {
      Rect client;
      get_client_rect(window, &client);
      if (pp.back_buffer_width == 0) pp.back_buffer_width = uint32_t(std::max(1, client.right));
      if (pp.back_buffer_height == 0) pp.back_buffer_height = uint32_t(std::max(1, client.bottom));
    }
  } else {
    // Full screen needs a listed mode with exactly this format, width and height, so zeros are not
    // filled in here. The refresh rate is not compared.
    bool listed = false;
    for (const DisplayMode& m : p.modes)
      listed = listed || (m.format == pp.back_buffer_format && m.width == pp.back_buffer_width &&
                          m.height == pp.back_buffer_height);
    if (!listed) return kInvalidCall;
  }
  if (!color_format(pp.back_buffer_format) || pp.back_buffer_width > 16384 ||
      pp.back_buffer_height > 16384)
    return kInvalidCall;
  // A count of 0 was let through above and means one buffer. The caller sees 1 when the parameters
  // are written back.
  pp.back_buffer_count = 1;
  *params = pp;

  Device* d = new Device();
  DeviceState* s = new DeviceState();
  d->state_ = s;
  s->id = g_next_device_id.fetch_add(1);
  s->creation = CreationParameters{adapter, type, window, behavior_flags};
  s->params = pp;
  get_device_caps(adapter, type, &s->caps);
  // A windowed device reports the desktop's mode and a full-screen one the mode it asked for, with
  // its refresh rate passed on as given.
  s->mode = pp.windowed ? p.desktop
                        : DisplayMode{pp.back_buffer_width, pp.back_buffer_height,
                                      pp.fullscreen_refresh_rate, pp.back_buffer_format};
  s->texture_formats = p.texture_formats;

  auto store = make_store(pp.back_buffer_width, pp.back_buffer_height, pp.back_buffer_format);
  store->usage = kUsageRenderTarget;
  store->lockable = false;
  store->device_id = s->id;
  // back_buffer and render_target are the same surface at first but count as two holders. The
  // extra reference lets set_render_target release the target without ending the back buffer, and
  // ~Device releases each of them.
  s->back_buffer = new Surface(store.release(), nullptr);
  s->back_buffer->add_ref();
  s->render_target = s->back_buffer;
  s->viewport = Viewport{0, 0, pp.back_buffer_width, pp.back_buffer_height, 0.0f, 1.0f};

  uint32_t* rs = s->render_states;
  rs[kRsZEnable] = 0;
  rs[kRsFillMode] = kFillSolid;
  rs[kRsShadeMode] = kShadeGouraud;
  rs[kRsZWriteEnable] = 1;
  rs[kRsAlphaTestEnable] = 0;
  rs[kRsSrcBlend] = kBlendOne;
  rs[kRsDestBlend] = kBlendZero;
  rs[kRsCullMode] = kCullCcw;
  rs[kRsAlphaBlendEnable] = 0;
  rs[kRsTextureFactor] = 0xFFFFFFFF;
  rs[kRsColorVertex] = 1;
  rs[kRsDiffuseMaterialSource] = kMcsColor1;
  rs[kRsBlendOp] = kBlendOpAdd;
  // Every sampler starts alike: wrapped coordinates, nearest texel and no mip levels.
  for (auto& smp : s->sampler_states) {
    smp[kSampAddressU] = kAddressWrap;
    smp[kSampAddressV] = kAddressWrap;
    smp[kSampMagFilter] = kFilterPoint;
    smp[kSampMinFilter] = kFilterPoint;
    smp[kSampMipFilter] = kFilterNone;
  }
  // Only stage 0 is enabled at first, multiplying the texture by the current colour and taking
  // alpha from the texture. Colour operation kTopDisable in stage 1 is what ends the chain in
  // draw_strip.
  for (uint32_t i = 0; i < kTextureStageCount; ++i) {
    uint32_t* t = s->stage_states[i];
    t[kTssColorOp] = i == 0 ? kTopModulate : kTopDisable;
    t[kTssAlphaOp] = i == 0 ? kTopSelectArg1 : kTopDisable;
    t[kTssColorArg1] = kTaTexture;
    t[kTssColorArg2] = kTaCurrent;
    t[kTssAlphaArg1] = kTaTexture;
    t[kTssAlphaArg2] = kTaCurrent;
  }
  // One thread per core up to eight. hardware_concurrency may return 0 when the count is unknown,
  // and the clamp turns that into 1. set_max_threads can go up to 16 later.
  s->max_threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  if (!pp.windowed)
    set_fullscreen(window, 1, int(pp.back_buffer_width), int(pp.back_buffer_height));
  *out = d;
  return kOk;
}

Device::~Device() {
  DeviceState* s = state_;
  // create_device attaches the state after constructing the device, so a device without one has
  // nothing to let go of.
  if (!s) return;
  {
    // The recorded draws use the textures and the target released below, so they run first. The
    // inner block matters too: the lock belongs to s->draws and has to be let go before s is
    // deleted.
    DrawingLock g(s->draws);
    s->draws.flush();
  }
  for (Texture*& t : s->textures)
    if (t) t->release();
  if (s->stream) s->stream->release();
  if (s->render_target) s->render_target->release();
  if (s->back_buffer) s->back_buffer->release();
  // The window may have been destroyed before the device, so it is looked at again before it is
  // taken out of full screen.
  if (!s->params.windowed && is_window(s->creation.focus_window))
    set_fullscreen(s->creation.focus_window, 0, int(s->params.back_buffer_width),
                   int(s->params.back_buffer_height));
  delete s;
}

Result Device::test_cooperative_level() const {
  return state_->cooperative.load();
}
void inject_state(Device* device, Result state) {
  device->state()->cooperative.store(state);
}
void set_fast_paths(Device* device, bool on) {
  // Draws already recorded were made under the old setting and are run before it changes. The
  // other switches below keep the same order of lock, flush and change.
  DrawingLock g(device->state()->draws);
  device->state()->draws.flush();
  device->state()->fast_paths = on;
}
void set_max_threads(Device* device, int n) {
  DeviceState& st = *device->state();
  DrawingLock g(st.draws);
  st.draws.flush();
  // The pool is not resized here. raster_options makes a larger one when the next draw or scaled
  // copy finds the present one too small.
  st.max_threads = std::clamp(n, 1, 16);
  // Idle workers sleep, so a pool larger than the count is kept for when the count grows back;
  // a run never wakes more of them than the count.
}
void set_split_always(Device* device, bool on) {
  DrawingLock g(device->state()->draws);
  device->state()->draws.flush();
  device->state()->split_always = on;
}
void set_deferral(Device* device, Deferral mode) {
  DrawingLock g(device->state()->draws);
  device->state()->draws.flush();
  // The flush above means that a change to kNever leaves nothing waiting in the list.
  device->state()->deferral = mode;
}
void flush_draws(Device* device) {
  DrawingLock g(device->state()->draws);
  device->state()->draws.flush();
}

Result Device::get_device_caps(Caps* out) const {
  if (!out) return kInvalidCall;
  *out = state_->caps;
  return kOk;
}

Result Device::get_display_mode(uint32_t swap_chain, DisplayMode* out) const {
  if (swap_chain != 0 || !out) return kInvalidCall;
  *out = state_->mode;
  return kOk;
}

Result Device::get_creation_parameters(CreationParameters* out) const {
  if (!out) return kInvalidCall;
  *out = state_->creation;
  return kOk;
}

Result Device::set_dialog_box_mode(bool on) {
  // Dialogs over a full-screen picture are drawn by the window layer; the device only notes it.
  state_->dialog_box_mode = on;
  return kOk;
}

// --- resources -----------------------------------------------------------------------------------

Result Device::create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                              Format format, Pool pool, Texture** out) {
  note_content_change();
  if (!out) return kInvalidCall;
  *out = nullptr;
  const Caps& c = state_->caps;
  // Textures have a single level, so levels must be 1, which is why the rest of this file only
  // ever asks for level0.
  if (levels != 1 || width < 1 || height < 1 || width > c.max_texture_width ||
      height > c.max_texture_height)
    return kInvalidCall;
  // A power of two has a single bit set, so width & (width - 1) is 0 for it: 256 & 255 is 0 and
  // passes, while 300 & 299 is 296 and is refused.
  if ((c.texture_caps & kTextureCapsPow2) &&
      ((width & (width - 1)) != 0 || (height & (height - 1)) != 0))
    return kInvalidCall;
  if ((c.texture_caps & kTextureCapsSquareOnly) && width != height) return kInvalidCall;
  if (std::find(state_->texture_formats.begin(), state_->texture_formats.end(), format) ==
      state_->texture_formats.end())
    return kInvalidCall;
  if (pool != kPoolDefault && pool != kPoolManaged && pool != kPoolSystemMem) return kInvalidCall;
  // A texture drawn into must live in the default pool and have a format that color_format
  // accepts, the same test a back buffer has to pass.
  if ((usage & kUsageRenderTarget) && (pool != kPoolDefault || !color_format(format)))
    return kInvalidCall;
  if ((usage & kUsageDynamic) && pool == kPoolManaged) return kInvalidCall;
  // Taken after the argument checks, so a call refused for its arguments does not use up an
  // injected failure.
  const Result injected = take_injected_failure(FailPoint::kCreateTexture);
  if (failed(injected)) return injected;
  auto store = make_store(width, height, format);
  // Other usage flags are accepted and dropped. Only these two change how the texture is treated.
  store->usage = usage & (kUsageRenderTarget | kUsageDynamic);
  store->pool = pool;
  store->type = kResourceTexture;
  // Marks the store as part of a texture. color_fill and stretch_rect refuse such a store unless
  // it is also a render target.
  store->texture_level = true;
  store->device_id = state_->id;
  // Video-memory textures are reached only through copies, unless made for writing by the CPU.
  store->lockable =
      !(usage & kUsageRenderTarget) && (pool != kPoolDefault || (usage & kUsageDynamic));
  *out = new Texture(store.release());
  return kOk;
}

Result Device::create_offscreen_plain_surface(uint32_t width, uint32_t height, Format format,
                                              Pool pool, Surface** out) {
  note_content_change();
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (width < 1 || height < 1 || width > 16384 || height > 16384 || format_bytes(format) == 0 ||
      (pool != kPoolDefault && pool != kPoolSystemMem))
    return kInvalidCall;
  const Result injected = take_injected_failure(FailPoint::kCreateSurface);
  if (failed(injected)) return injected;
  auto store = make_store(width, height, format);
  store->pool = pool;
  store->device_id = state_->id;
  *out = new Surface(store.release(), nullptr);
  return kOk;
}

Result Device::create_offscreen_plain_surface_over(uint32_t width, uint32_t height, Format format,
                                                  Pool pool, std::vector<uint8_t>&& bytes,
                                                  Surface** out) {
  note_content_change();
  if (!out) return kInvalidCall;
  *out = nullptr;
  // Rows take four bytes a pixel, rounded up to a multiple of 16: a width of 5 needs 20 bytes and
  // gets a pitch of 32, a width of 4 fits 16 exactly. The caller must have laid out its bytes this
  // way, and the size check below holds it to pitch * height.
  const size_t pitch = (size_t(width) * 4 + 15) & ~size_t(15);
  if (width < 1 || height < 1 || width > 16384 || height > 16384 ||
      (format != kFormatA8R8G8B8 && format != kFormatX8R8G8B8) ||
      (pool != kPoolDefault && pool != kPoolSystemMem) || bytes.size() != pitch * height)
    return kInvalidCall;
  const Result injected = take_injected_failure(FailPoint::kCreateSurface);
  if (failed(injected)) return injected;
  // The store as make_store makes it, its bytes those handed over instead of zeros.
  auto store = std::make_unique<Surface::Store>();
  store->format = format;
  store->width = width;
  store->height = height;
  store->pitch = int32_t(pitch);
  // The bytes are moved only after every check has passed, so after a failure the caller still has
  // its vector. No pixel is copied or cleared.
  store->bytes = std::move(bytes);
  store->pool = pool;
  store->device_id = state_->id;
  *out = new Surface(store.release(), nullptr);
  return kOk;
}

Result Device::create_vertex_buffer(uint32_t length, uint32_t /*usage*/, uint32_t fvf,
                                    Pool /*pool*/, VertexBuffer** out) {
  note_content_change();
  if (!out) return kInvalidCall;
  *out = nullptr;
  // Refuses an empty buffer and anything over 64 MiB (67108864 bytes). Usage and pool play no
  // part, and fvf is handed on without a check.
  if (length == 0 || length > (64u << 20)) return kInvalidCall;
  const Result injected = take_injected_failure(FailPoint::kCreateVertexBuffer);
  if (failed(injected)) return injected;
  *out = new VertexBuffer(length, fvf);
  return kOk;
}

// --- render target, viewport, scene --------------------------------------------------------------

Result Device::get_back_buffer(uint32_t swap_chain, uint32_t index, Surface** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (swap_chain != 0 || index != 0) return kInvalidCall;
  // The caller gets a reference of its own and has to release it. get_render_target does the same.
  state_->back_buffer->add_ref();
  *out = state_->back_buffer;
  return kOk;
}

Result Device::get_render_target(uint32_t index, Surface** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (index != 0 || !state_->render_target) return kInvalidCall;
  state_->render_target->add_ref();
  *out = state_->render_target;
  return kOk;
}

Result Device::set_render_target(uint32_t index, Surface* surface) {
  note_content_change();
  if (index != 0 || !surface) return kInvalidCall;
  Surface::Store& st = *surface->store();
  // The surface must be a render target made by this very device. The test comes before the lock
  // and the flush, so a refused call leaves the recorded draws waiting.
  if (!st.render_target() || st.device_id != state_->id) return kInvalidCall;
  DrawingLock g(state_->draws);
  state_->draws.flush();
  // The new target gains its reference before the old one loses its own. When both are the same
  // surface, the other order could drop the last reference and leave a dead target set.
  surface->add_ref();
  if (state_->render_target) state_->render_target->release();
  state_->render_target = surface;
  // A new target always gets a viewport covering all of it, since the old one might reach outside
  // a smaller surface. Callers that want a part must set the viewport after the target.
  state_->viewport = Viewport{0, 0, st.width, st.height, 0.0f, 1.0f};
  return kOk;
}

Result Device::set_viewport(const Viewport& vp) {
  // Needs no null check, as a device always has a target. The sums below are made in 64 bits,
  // because a large x plus a width could wrap in 32 and pass for a small edge. No flush is needed
  // either: draws and clears read the viewport when they are made.
  const Surface::Store& st = *state_->render_target->store();
  if (vp.width == 0 || vp.height == 0 || uint64_t(vp.x) + vp.width > st.width ||
      uint64_t(vp.y) + vp.height > st.height)
    return kInvalidCall;
  state_->viewport = vp;
  return kOk;
}

Result Device::get_viewport(Viewport* out) const {
  if (!out) return kInvalidCall;
  *out = state_->viewport;
  return kOk;
}

// Opens a scene and decides for its whole length whether its draws are recorded. Under
// Deferral::kAuto that takes workers that have lately paid, or no pool yet, and enough work in the
// scene before. A second begin without an end is refused and changes nothing.
Result Device::begin_scene() {
  if (state_->in_scene) return kInvalidCall;
  state_->in_scene = true;
  // Asked once a scene: the answer changes only from one run of the workers to the next.
  state_->scene_records = (!state_->pool || state_->pool->helps()) &&
                          work_is_shared(state_->last_scene_work);
  state_->scene_work = 0;
  return kOk;
}

Result Device::end_scene() {
  if (!state_->in_scene) return kInvalidCall;
  {
    DrawingLock g(state_->draws);
    state_->draws.flush();
    // Draws are counted whether or not they were recorded, so a scene drawn at once can still turn
    // recording on for the next one.
    state_->last_scene_work = state_->scene_work;
  }
  state_->in_scene = false;
  return kOk;
}

Result Device::clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float,
                     uint32_t) {
  note_content_change();
  // There is no depth or stencil buffer, so only the target can be cleared.
  if (flags != kClearTarget) return kInvalidCall;
  DrawingLock g(state_->draws);
  // The fill writes straight into the target, so the draws made before it have to be there already
  // or they would appear on top of the cleared area.
  state_->draws.flush();
  Surface::Store& st = *state_->render_target->store();
  const Viewport& vp = state_->viewport;
  Rect view{int(vp.x), int(vp.y), int(vp.x + vp.width), int(vp.y + vp.height)};
  if (damaged_only(*state_, st)) view = intersect(view, state_->damage);
  // Rectangles are in the target's coordinates, not relative to the viewport, which only cuts
  // them. One that falls wholly outside is skipped without an error.
  auto fill = [&](Rect r) {
    r.left = std::max(r.left, view.left);
    r.top = std::max(r.top, view.top);
    r.right = std::min(r.right, view.right);
    r.bottom = std::min(r.bottom, view.bottom);
    if (r.left >= r.right || r.top >= r.bottom) return;
    const int bpp = format_bytes(st.format);
    uint8_t pixel[4];
    // The colour is converted once and the encoded bytes are then repeated, so the cost does not
    // depend on the format's conversion.
    encode_pixel(st.format, color, pixel);
    // Fill the first row by doubling the filled part, then copy that row down: a full-screen
    // clear is a few large copies instead of one small copy per pixel.
    const size_t row_bytes = size_t(r.right - r.left) * size_t(bpp);
    uint8_t* first = st.row(uint32_t(r.top)) + size_t(r.left) * size_t(bpp);
    std::memcpy(first, pixel, size_t(bpp));
    // Each round copies as much as is already filled, and the last one only what is missing. Ten
    // pixels of four bytes grow 4, 8, 16, 32 and then 40 bytes, the final copy being 8.
    for (size_t done = size_t(bpp); done < row_bytes;) {
      const size_t n = std::min(done, row_bytes - done);
      std::memcpy(first + done, first, n);
      done += n;
    }
    for (int y = r.top + 1; y < r.bottom; ++y)
      std::memcpy(st.row(uint32_t(y)) + size_t(r.left) * size_t(bpp), first, row_bytes);
    // The encoded colour has the unused bits set.
    if (r.left == 0 && r.top == 0 && r.right == int(st.width) && r.bottom == int(st.height))
      st.unused_bits_set.store(true, std::memory_order_relaxed);
  };
  // A count without rectangles clears the whole view, just as a count of 0 does.
  if (count > 0 && rects) {
    for (uint32_t i = 0; i < count; ++i) fill(rects[i]);
  } else {
    fill(view);
  }
  return kOk;
}

Result Device::present(const Rect* src, const Rect* dst, WindowHandle override_window) {
  const Result coop = state_->cooperative.load();
  // Both states are answered with kDeviceLost. A caller learns from test_cooperative_level whether
  // the device can be reset yet.
  if (coop == kDeviceLost || coop == kDeviceNotReset) return kDeviceLost;
  const Result injected = take_injected_failure(FailPoint::kPresent);
  if (failed(injected)) return injected;
  WindowHandle w = override_window ? override_window : state_->creation.focus_window;
  if (!is_window(w)) return kInvalidCall;
  DrawingLock g(state_->draws);
  // The frame may still be in the list, for instance when draws were recorded under
  // Deferral::kAlways outside a scene. It has to be in the back buffer before the pixels are read.
  state_->draws.flush();
  const Surface::Store& bb = *state_->back_buffer->store();
  Rect s = src ? *src : whole(bb);
  if (!inside(s, bb.width, bb.height)) return kInvalidCall;
  // Without a destination, a windowed device fills the window's client area and a full-screen one
  // uses the size of the back buffer. The source and destination sizes may differ, and both are
  // handed on.
  Rect d;
  if (dst) {
    d = *dst;
  } else if (state_->params.windowed) {
    get_client_rect(w, &d);
  } else {
    d = whole(bb);
  }
  const int sw = s.right - s.left, sh = s.bottom - s.top;
  Rect changed;
  if (state_->damage_on) {
    // The changed part is cut to the source rectangle and then counted from its corner, because
    // present_frame gets a pointer to that corner. Damage (100,50)-(200,150) within a source
    // starting at (80,40) becomes (20,10)-(120,110).
    changed = intersect(state_->damage, s);
    changed = {changed.left - s.left, changed.top - s.top, changed.right - s.left,
               changed.bottom - s.top};
  }
  // Formats of 32 bits are handed over in place, with the back buffer's own pitch, so no copy is
  // made here.
  if (bb.format == kFormatX8R8G8B8 || bb.format == kFormatA8R8G8B8) {
    state_->last_present =
        present_frame(w, bb.row(uint32_t(s.top)) + size_t(s.left) * 4, sw, sh, bb.pitch, d.left,
                      d.top, d.right - d.left, d.bottom - d.top,
                      state_->damage_on ? &changed : nullptr);
  } else {
    // Any other format is first decoded into a tightly packed 32-bit copy of the source rectangle,
    // hence the pitch of sw * 4. No changed rectangle goes with it.
    std::vector<uint32_t> xrgb(size_t(sw) * size_t(sh));
    const int bpp = format_bytes(bb.format);
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x)
        xrgb[size_t(y) * size_t(sw) + size_t(x)] =
            decode_pixel(bb.format, bb.row(uint32_t(s.top + y)) + size_t(s.left + x) * size_t(bpp));
    state_->last_present = present_frame(w, xrgb.data(), sw, sh, sw * 4, d.left, d.top,
                                         d.right - d.left, d.bottom - d.top);
  }
  return kOk;
}

PresentResult Device::last_present() const {
  return state_->last_present;
}

Result Device::set_damage_rect(const Rect* rect) {
  DrawingLock g(state_->draws);
  // Draws recorded before belong to the frame before.
  state_->draws.flush();
  // A null rect lifts the restriction. The old rectangle stays stored but is no longer looked at.
  state_->damage_on = rect != nullptr;
  if (rect) state_->damage = *rect;
  return kOk;
}

// --- copies --------------------------------------------------------------------------------------

Result Device::color_fill(Surface* surface, const Rect* rect, uint32_t color) {
  note_content_change();
  if (!surface) return kInvalidCall;
  DrawingLock g(state_->draws);
  state_->draws.flush();
  Surface::Store& st = *surface->store();
  // Only default-pool surfaces of this device can be filled, and of textures only render targets.
  // One that is locked is refused, since the CPU may be writing to it.
  if (st.pool != kPoolDefault || (st.texture_level && !st.render_target()) ||
      st.device_id != state_->id || is_locked(st))
    return kInvalidCall;
  Rect r = rect ? *rect : whole(st);
  if (!inside(r, st.width, st.height)) return kInvalidCall;
  // The check on the caller's rectangle comes before the cut, so a bad one is an error while a
  // good one outside the damage succeeds and writes nothing.
  if (damaged_only(*state_, st)) r = intersect(r, state_->damage);
  const int bpp = format_bytes(st.format);
  uint8_t pixel[4];
  encode_pixel(st.format, color, pixel);
  for (int y = r.top; y < r.bottom; ++y) {
    uint8_t* p = st.row(uint32_t(y)) + size_t(r.left) * size_t(bpp);
    for (int x = r.left; x < r.right; ++x, p += bpp) std::memcpy(p, pixel, size_t(bpp));
  }
  return kOk;
}

Result Device::stretch_rect(Surface* src, const Rect* src_rect, Surface* dst, const Rect* dst_rect,
                            TextureFilter filter) {
  note_content_change();
  if (!src || !dst || src == dst) return kInvalidCall;
  DrawingLock g(state_->draws);
  state_->draws.flush();
  Surface::Store& s = *src->store();
  Surface::Store& d = *dst->store();
  if (s.pool != kPoolDefault || d.pool != kPoolDefault || s.device_id != state_->id ||
      d.device_id != state_->id)
    return kInvalidCall;
  // Plain textures can be neither end; the destination is a render target or a plain surface.
  if ((s.texture_level && !s.render_target()) || (d.texture_level && !d.render_target()))
    return kInvalidCall;
  if (filter != kFilterNone && filter != kFilterPoint && filter != kFilterLinear)
    return kInvalidCall;
  // A missing rectangle means the whole surface. Rectangles are not clipped: one that reaches
  // outside its surface fails the call.
  const Rect sr = src_rect ? *src_rect : whole(s);
  const Rect dr = dst_rect ? *dst_rect : whole(d);
  if (!inside(sr, s.width, s.height) || !inside(dr, d.width, d.height)) return kInvalidCall;
  const bool same_size =
      sr.right - sr.left == dr.right - dr.left && sr.bottom - sr.top == dr.bottom - dr.top;
  // Scaling and format conversion need a render target as destination.
  if (!d.render_target() && (!same_size || s.format != d.format)) return kInvalidCall;
  if (is_locked(s) || is_locked(d)) return kInvalidCall;
  // With equal size and format every source pixel has exactly one target pixel, so the rows are
  // copied as they are and the filter has no effect.
  if (same_size && s.format == d.format) {
    copy_within_damage(*state_, s, sr, d, dr.left, dr.top);
  } else {
    resample_rect(s, sr, d, dr, filter, raster_options(*state_));
  }
  return kOk;
}

Result Device::update_surface(Surface* src, const Rect* src_rect, Surface* dst,
                              const Point* dst_point) {
  note_content_change();
  if (!src || !dst || src == dst) return kInvalidCall;
  DrawingLock g(state_->draws);
  state_->draws.flush();
  Surface::Store& s = *src->store();
  Surface::Store& d = *dst->store();
  // Carries pixels from system memory to a default-pool surface. There is no conversion on this
  // path, so the formats have to match exactly.
  if (s.pool != kPoolSystemMem || d.pool != kPoolDefault || s.format != d.format ||
      d.device_id != state_->id)
    return kInvalidCall;
  const Rect sr = src_rect ? *src_rect : whole(s);
  if (!inside(sr, s.width, s.height)) return kInvalidCall;
  const Point p = dst_point ? *dst_point : Point{0, 0};
  // The target takes the source's size at the given point, (0,0) when none is given. It must fit
  // entirely: a 64x64 source at (200,0) of a surface 256 wide ends at 264 and is refused.
  const Rect dr{p.x, p.y, p.x + (sr.right - sr.left), p.y + (sr.bottom - sr.top)};
  if (!inside(dr, d.width, d.height)) return kInvalidCall;
  if (is_locked(s) || is_locked(d)) return kInvalidCall;
  copy_within_damage(*state_, s, sr, d, dr.left, dr.top);
  return kOk;
}

Result Device::update_texture(Texture* src, Texture* dst) {
  note_content_change();
  if (!src || !dst || src == dst) return kInvalidCall;
  DrawingLock g(state_->draws);
  state_->draws.flush();
  // Copies the one level of a system-memory texture into a default-pool texture of the same size
  // and format. The flush above lets recorded draws read the old texels before they are replaced.
  Surface::Store& s = *src->level0()->store();
  Surface::Store& d = *dst->level0()->store();
  if (s.pool != kPoolSystemMem || d.pool != kPoolDefault || s.format != d.format ||
      s.width != d.width || s.height != d.height || d.device_id != state_->id)
    return kInvalidCall;
  if (is_locked(s) || is_locked(d)) return kInvalidCall;
  copy_rows(s, whole(s), d, 0, 0);
  return kOk;
}

Result Device::get_render_target_data(Surface* render_target, Surface* dst) {
  note_content_change();
  if (!render_target || !dst) return kInvalidCall;
  DrawingLock g(state_->draws);
  // Without this flush, the copy would miss the draws still waiting in the list.
  state_->draws.flush();
  Surface::Store& s = *render_target->store();
  Surface::Store& d = *dst->store();
  if (!s.render_target() || d.pool != kPoolSystemMem || s.format != d.format ||
      s.width != d.width || s.height != d.height || s.device_id != state_->id)
    return kInvalidCall;
  if (is_locked(d)) return kInvalidCall;
  copy_rows(s, whole(s), d, 0, 0);
  return kOk;
}

Result Device::read_render_target(
    Surface* render_target, const std::function<void(const uint8_t* rows, uint32_t pitch)>& read) {
  if (!render_target || !read) return kInvalidCall;
  DrawingLock g(state_->draws);
  state_->draws.flush();
  const Surface::Store& s = *render_target->store();
  if (!s.render_target() || s.device_id != state_->id) return kInvalidCall;
  // The callback reads the target's own rows while the drawing lock is held, which saves the copy
  // get_render_target_data makes. The pointer is meant for the length of the call: later draws
  // change those pixels, and nothing here keeps the surface alive afterwards.
  read(s.row(0), s.pitch);
  return kOk;
}

// --- states --------------------------------------------------------------------------------------

Result Device::set_render_state(RenderState state, uint32_t value) {
  // The cast makes the one comparison enough, since a negative value becomes a large unsigned one
  // and fails too. The value itself is stored unchecked, and states that draw_strip does not read
  // are simply kept.
  if (uint32_t(state) >= kRenderStateCount) return kInvalidCall;
  state_->render_states[state] = value;
  return kOk;
}

Result Device::get_render_state(RenderState state, uint32_t* out) const {
  if (uint32_t(state) >= kRenderStateCount || !out) return kInvalidCall;
  *out = state_->render_states[state];
  return kOk;
}

namespace {

// Sampler and stage states are tables of one row per unit; the bounds are the table's own.
template <size_t Rows, size_t States>
Result set_table_state(uint32_t (&table)[Rows][States], uint32_t row, uint32_t state,
                       uint32_t value) {
  if (row >= Rows || state >= States) return kInvalidCall;
  table[row][state] = value;
  return kOk;
}

template <size_t Rows, size_t States>
Result get_table_state(const uint32_t (&table)[Rows][States], uint32_t row, uint32_t state,
                       uint32_t* out) {
  if (row >= Rows || state >= States || !out) return kInvalidCall;
  *out = table[row][state];
  return kOk;
}

}  // namespace

Result Device::set_sampler_state(uint32_t sampler, SamplerState state, uint32_t value) {
  return set_table_state(state_->sampler_states, sampler, uint32_t(state), value);
}

Result Device::get_sampler_state(uint32_t sampler, SamplerState state, uint32_t* out) const {
  return get_table_state(state_->sampler_states, sampler, uint32_t(state), out);
}

Result Device::set_texture_stage_state(uint32_t stage, StageState state, uint32_t value) {
  return set_table_state(state_->stage_states, stage, uint32_t(state), value);
}

Result Device::get_texture_stage_state(uint32_t stage, StageState state, uint32_t* out) const {
  return get_table_state(state_->stage_states, stage, uint32_t(state), out);
}

Result Device::set_texture(uint32_t stage, Texture* texture) {
  if (stage >= kTextureStageCount) return kInvalidCall;
  // A null texture skips this check and unbinds the stage.
  if (texture && texture->level0()->store()->device_id != state_->id) return kInvalidCall;
  // Reference first, release second: binding the texture that is already bound must not let its
  // count reach zero in between.
  if (texture) texture->add_ref();
  if (state_->textures[stage]) state_->textures[stage]->release();
  state_->textures[stage] = texture;
  return kOk;
}

Result Device::set_fvf(uint32_t fvf) {
  // Any format is accepted here. The draw calls refuse those vertex_size cannot lay out.
  state_->fvf = fvf;
  return kOk;
}

Result Device::set_stream_source(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                 uint32_t stride) {
  if (stream != 0) return kInvalidCall;
  if (buffer) buffer->add_ref();
  if (state_->stream) state_->stream->release();
  state_->stream = buffer;
  // Offset and stride are stored as given. draw_primitive checks them against the vertex format
  // and the buffer's length, as either may still change before the draw.
  state_->stream_offset = offset;
  state_->stream_stride = stride;
  return kOk;
}

// --- drawing -------------------------------------------------------------------------------------

namespace {

// Size in bytes of one vertex of a pre-transformed format, 0 for any other format.
uint32_t vertex_size(uint32_t fvf) {
  // The result also tells the draw calls whether a format is supported. Sixteen bytes of position
  // come first, then four for each colour present and eight for each coordinate set: diffuse and
  // one set make 16 + 4 + 8 = 28.
  if ((fvf & 0xE) != kFvfXyzRhw) return 0;
  const uint32_t sets = fvf >> kFvfTexCountShift & 0xF;
  if (sets > 8 || (fvf >> 16) != 0) return 0;  // two-component coordinates only
  return 16 + ((fvf & kFvfDiffuse) ? 4 : 0) + ((fvf & kFvfSpecular) ? 4 : 0) + sets * 8;
}

// Turns raw vertices into what the rasteriser takes. Only x and y of the position are read, and a
// specular colour is stepped over. The caller must have checked the format with vertex_size and
// that count vertices are readable at this stride.
void decode_vertices(uint32_t fvf, const uint8_t* data, uint32_t stride, int count,
                     std::vector<RasterVertex>& out) {
  out.resize(size_t(count));
  const uint32_t sets = fvf >> kFvfTexCountShift & 0xF;
  const uint32_t uv_offset = 16 + ((fvf & kFvfDiffuse) ? 4 : 0) + ((fvf & kFvfSpecular) ? 4 : 0);
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = data + size_t(i) * stride;
    RasterVertex& v = out[size_t(i)];
    // Copied bytewise because the data comes from a caller's pointer or any offset of a buffer and
    // need not be aligned for a float.
    std::memcpy(&v.x, p, 4);
    std::memcpy(&v.y, p + 4, 4);
    // Vertices without a colour count as opaque white, so multiplying by the diffuse colour leaves
    // a texture as it is.
    v.diffuse = 0xFFFFFFFF;
    if (fvf & kFvfDiffuse) std::memcpy(&v.diffuse, p + 16, 4);
    // Each stage reads the coordinate set of its own number; missing sets read 0.
    for (uint32_t s = 0; s < kMaxStages; ++s) {
      if (s < sets) {
        std::memcpy(&v.uv[s][0], p + uv_offset + s * 8, 4);
        std::memcpy(&v.uv[s][1], p + uv_offset + s * 8 + 4, 4);
      } else {
        v.uv[s][0] = v.uv[s][1] = 0.0f;
      }
    }
  }
}

// A view borrows the texture's bytes and holds no reference, so it is good only while the texture
// lives. A null texture gives a default view.
RasterTexture view_of(Texture* t) {
  RasterTexture r;
  if (!t) return r;
  const Surface::Store& s = *t->level0()->store();
  r.bits = s.bytes.data();
  r.pitch = s.pitch;
  r.format = s.format;
  r.width = int(s.width);
  r.height = int(s.height);
  return r;
}

}  // namespace

// Gathers the device's states into one RasterState and then records the draw or runs it. The
// caller must hold the drawing lock and have checked format, stride, count and the readable length
// of data. The vertices are decoded before anything else, so nothing refers to the caller's memory
// after the return.
static Result draw_strip(DeviceState& st, const uint8_t* data, uint32_t stride, uint32_t fvf,
                         uint32_t primitive_count) {
  // A strip of n triangles has n + 2 vertices, as each one after the first two adds a triangle:
  // two triangles, a quad, take four.
  const int count = int(primitive_count) + 2;
  decode_vertices(fvf, data, stride, count, st.scratch);

  RasterState& rs = st.raster;
  Surface::Store& target = *st.render_target->store();
  rs.target = RasterTarget{target.bytes.data(), target.pitch, target.format, int(target.width),
                           int(target.height), &target.unused_bits_set};
  const Viewport& vp = st.viewport;
  rs.clip = Rect{int(vp.x), int(vp.y), int(std::min(vp.x + vp.width, target.width)),
                 int(std::min(vp.y + vp.height, target.height))};
  if (damaged_only(st, target)) rs.clip = intersect(rs.clip, st.damage);
  // Kept because the state is reused from draw to draw: if the last draw had three stages and this
  // one has one, stages 1 and 2 still hold old values and are reset after the loop.
  const int previous_stages = rs.stage_count;
  rs.stage_count = 0;
  for (uint32_t i = 0; i < kMaxStages; ++i) {
    const uint32_t* t = st.stage_states[i];
    // The first disabled stage ends the chain, whatever follows it. With stage 0 on, stage 1 off
    // and stage 2 on, the count is 1 and stage 2 plays no part.
    if (t[kTssColorOp] == kTopDisable) break;
    RasterStage& r = rs.stages[i];
    r.color_op = t[kTssColorOp];
    r.color_arg1 = t[kTssColorArg1];
    r.color_arg2 = t[kTssColorArg2];
    r.alpha_op = t[kTssAlphaOp];
    r.alpha_arg1 = t[kTssAlphaArg1];
    r.alpha_arg2 = t[kTssAlphaArg2];
    r.texture = view_of(st.textures[i]);
    r.address_u = st.sampler_states[i][kSampAddressU];
    r.address_v = st.sampler_states[i][kSampAddressV];
    r.mag_filter = st.sampler_states[i][kSampMagFilter];
    r.min_filter = st.sampler_states[i][kSampMinFilter];
    rs.stage_count = int(i) + 1;
  }
  // Stages past the last enabled one read as the defaults, as in a fresh state.
  for (int i = rs.stage_count; i < previous_stages; ++i) rs.stages[i] = RasterStage{};
  const uint32_t* r = st.render_states;
  rs.texture_factor = r[kRsTextureFactor];
  rs.blend = r[kRsAlphaBlendEnable] != 0;
  rs.src_blend = r[kRsSrcBlend];
  rs.dest_blend = r[kRsDestBlend];
  rs.blend_op = r[kRsBlendOp];
  rs.cull = r[kRsCullMode];
  // Counted before it is known whether the draw will be recorded, so that the sums of two scenes
  // compare whichever way they were drawn.
  if (st.in_scene) st.scene_work += estimated_draw_work(rs, st.scratch.data(), count);

  if (deferring(st)) {
    Object* textures[kMaxStages] = {};
    Surface::Store* stores[kMaxStages] = {};
    bool reads_target = false;
    for (int i = 0; i < rs.stage_count; ++i) {
      if (!st.textures[i]) continue;
      textures[i] = st.textures[i];
      stores[i] = st.textures[i]->level0()->store();
      // True when an enabled stage samples the surface being drawn into, found by comparing
      // stores. Bands running side by side would then read pixels other bands have yet to write.
      reads_target = reads_target || stores[i] == &target;
    }
    // The list holds draws of one target only, so those for another one are run before this draw
    // joins.
    if (!st.draws.empty() && st.draws.target() != &target) st.draws.flush();
    // A draw reading its own target must see every pixel drawn before it, in every band.
    if (!reads_target) {
      const RasterOptions o = raster_options(st);
      const bool always = st.deferral == Deferral::kAlways;
      if (st.draws.record(rs, st.scratch.data(), count, st.render_target, &target, textures,
                          stores, o, always))
        return kOk;
      // The list would not take the draw, so it is run, which empties it, and the draw is offered
      // once more. Should that fail too, the draw is made at once below.
      st.draws.flush();
      if (st.draws.record(rs, st.scratch.data(), count, st.render_target, &target, textures,
                          stores, o, always))
        return kOk;
    }
  }
  // Drawn at once after every draw recorded before it.
  if (!st.draws.empty()) st.draws.flush();
  raster_strip(rs, st.scratch.data(), count, raster_options(st));
  return kOk;
}

// Draws are not tied to begin_scene/end_scene: a frame's background goes onto its render target
// before the scene begins.
Result Device::draw_primitive(PrimitiveType type, uint32_t start_vertex, uint32_t primitive_count) {
  note_content_change();
  DeviceState& st = *state_;
  if (type != kTriangleStrip || !st.stream) return kInvalidCall;
  const uint32_t size = vertex_size(st.fvf);
  // The stride may exceed the vertex size, and the extra bytes are skipped. A smaller one would
  // make vertices overlap and is refused.
  if (size == 0 || st.stream_stride < size) return kInvalidCall;
  if (primitive_count == 0) return kOk;
  // The first byte past the last vertex the strip reads. Two triangles from vertex 4 at a stride
  // of 28 and no offset end at (4 + 2 + 2) * 28 = 224, so the buffer must hold at least 224 bytes.
  const uint64_t end = uint64_t(st.stream_offset) +
                       (uint64_t(start_vertex) + primitive_count + 2) * st.stream_stride;
  if (primitive_count > 65536 || end > st.stream->length()) return kInvalidCall;
  DrawingLock g(st.draws);
  return draw_strip(st,
                    st.stream->data() + st.stream_offset + size_t(start_vertex) * st.stream_stride,
                    st.stream_stride, st.fvf, primitive_count);
}

Result Device::draw_primitive_up(PrimitiveType type, uint32_t primitive_count, const void* vertices,
                                 uint32_t stride) {
  note_content_change();
  DeviceState& st = *state_;
  if (type != kTriangleStrip || !vertices) return kInvalidCall;
  const uint32_t size = vertex_size(st.fvf);
  // These checks come before the stream source is dropped, so a refused call leaves it set. The
  // length of the caller's array is unknown here: it must hold primitive_count + 2 vertices.
  if (size == 0 || stride < size || primitive_count > 65536) return kInvalidCall;
  // Drawing from user memory forgets the stream source.
  set_stream_source(0, nullptr, 0, 0);
  // Drawing nothing succeeds, but only after the stream source was forgotten, so the effect on the
  // device is the same for any accepted count.
  if (primitive_count == 0) return kOk;
  DrawingLock g(st.draws);
  return draw_strip(st, static_cast<const uint8_t*>(vertices), stride, st.fvf, primitive_count);
}

}  // namespace plat::gpu
