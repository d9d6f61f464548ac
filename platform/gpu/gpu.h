// The graphics device: a software rasteriser shaped like the fixed-function 3D device the
// program was written for (adapters, caps, surfaces, textures, pre-transformed quads, texture
// stages, blending, present). Its numbering is in gpu_codes.h; adapter profiles, injected
// failures and the device's switches for tests are in gpu_testing.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/gpu_codes.h"
#include "platform/window/window.h"

namespace plat::gpu {

// --- plain types -------------------------------------------------------------------------------

using Rect = plat::Rect;
using Point = plat::Point;
struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0, data3 = 0;
  uint8_t data4[8] = {};
  bool operator==(const Guid&) const = default;
};

// Bytes of one pixel, 0 for a format the device does not hold.
int format_bytes(Format f);
bool format_has_alpha(Format f);
// One pixel of format f at p as A8R8G8B8 (formats without alpha read alpha 255; alpha-only and
// palette formats read colour 0; channels widen by repeating their top bits).
uint32_t decode_pixel(Format f, const uint8_t* p);
// A8R8G8B8 to format f at p (channels keep their top bits).
void encode_pixel(Format f, uint32_t argb, uint8_t* p);

struct Caps {
  DeviceType device_type = kDeviceHal;
  uint32_t adapter_ordinal = 0;
  uint32_t primitive_misc_caps = 0;
  uint32_t texture_caps = 0;
  uint32_t texture_filter_caps = 0;
  uint32_t stretch_rect_filter_caps = 0;
  uint32_t texture_op_caps = 0;
  uint32_t max_texture_width = 0;
  uint32_t max_texture_height = 0;
  uint32_t max_texture_blend_stages = 0;
  uint32_t max_simultaneous_textures = 0;
};

struct DisplayMode {
  uint32_t width = 0, height = 0, refresh_rate = 0;
  Format format = kFormatUnknown;
};

struct AdapterIdentifier {
  char driver[512] = {};
  char description[512] = {};
  char device_name[32] = {};
  uint32_t vendor_id = 0, device_id = 0, sub_sys_id = 0, revision = 0;
  Guid device_identifier;
};

// Opaque monitor handle of an adapter (0 = none).
using Monitor = uintptr_t;

// What one adapter offers (gpu_testing.h).
struct AdapterProfile;

// --- objects -----------------------------------------------------------------------------------

// Reference-counted like the interfaces it stands for: created with one reference, freed when
// the last one is released. Counts are atomic; objects may be made and freed on any thread.
class Object {
 public:
  virtual ~Object();
  virtual uint32_t add_ref();
  virtual uint32_t release();

 protected:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

 private:
  std::atomic<uint32_t> refs_{1};
};

struct DeviceState;
class Device;
class Texture;

struct SurfaceDesc {
  Format format = kFormatUnknown;
  ResourceType type = kResourceSurface;
  uint32_t usage = 0;
  Pool pool = kPoolDefault;
  uint32_t width = 0, height = 0;
};
struct LockedRect {
  int32_t pitch = 0;
  void* bits = nullptr;
};

class Surface : public Object {
 public:
  ~Surface() override;
  // A texture's level shares the texture's reference count.
  uint32_t add_ref() override;
  uint32_t release() override;

  Result get_desc(SurfaceDesc* out) const;
  // Locks rect (null = all). Refused: a lock already held, a rectangle that is empty or reaches
  // outside the surface, and surfaces that cannot be locked (render targets, the back buffer,
  // default-pool textures that are not dynamic).
  Result lock_rect(LockedRect* out, const Rect* rect, uint32_t flags);
  Result unlock_rect();

  // Internals shared with the device (not for program code).
  struct Store;
  Store* store() const { return store_; }

 private:
  friend class Device;
  friend class System;
  friend class Texture;
  Surface(Store* store, Object* container);
  Store* store_;
  Object* container_;  // texture owning this level, or null
};

class Texture : public Object {
 public:
  ~Texture() override;
  uint32_t level_count() const { return 1; }
  Result get_level_desc(uint32_t level, SurfaceDesc* out) const;
  // Adds a reference to the texture.
  Result get_surface_level(uint32_t level, Surface** out);
  Result lock_rect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags);
  Result unlock_rect(uint32_t level);

  Surface* level0() const { return level_; }

 private:
  friend class Device;
  explicit Texture(Surface::Store* store);
  Surface* level_;
};

class VertexBuffer : public Object {
 public:
  ~VertexBuffer() override;
  Result lock(uint32_t offset, uint32_t size, void** out, uint32_t flags);
  Result unlock();
  uint32_t length() const { return uint32_t(data_.size()); }
  uint32_t fvf() const { return fvf_; }
  const uint8_t* data() const { return data_.data(); }

 private:
  friend class Device;
  VertexBuffer(uint32_t length, uint32_t fvf);
  std::vector<uint8_t> data_;
  uint32_t fvf_;
  std::atomic<bool> locked_{false};
};

// Texture stages one draw combines.
constexpr uint32_t kMaxStages = 3;

struct Viewport {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float min_z = 0.0f, max_z = 1.0f;
};

struct PresentParameters {
  uint32_t back_buffer_width = 0, back_buffer_height = 0;
  Format back_buffer_format = kFormatUnknown;  // unknown when windowed: the desktop format
  uint32_t back_buffer_count = 1;
  uint32_t multisample_type = 0, multisample_quality = 0;
  SwapEffect swap_effect = kSwapCopy;
  WindowHandle device_window = nullptr;
  bool windowed = true;
  bool enable_auto_depth_stencil = false;
  uint32_t flags = 0;
  uint32_t fullscreen_refresh_rate = 0;
  uint32_t presentation_interval = 0;
};

struct CreationParameters {
  uint32_t adapter_ordinal = 0;
  DeviceType device_type = kDeviceHal;
  WindowHandle focus_window = nullptr;
  uint32_t behavior_flags = 0;
};

// Grows with every change of a pixel or vertex of any resource of any device (a lock for writing,
// a copy, a clear, a draw, a picture loaded) and with every resource or device made or freed: two
// equal readings mean that nothing a frame could draw from changed between them.
uint64_t content_generation();

// The device. Resources may be made and locked on any thread; drawing (states, draws, copies
// onto the render target, present) comes from one thread at a time.
class Device : public Object {
 public:
  ~Device() override;

  Result test_cooperative_level() const;
  Result get_device_caps(Caps* out) const;
  Result get_display_mode(uint32_t swap_chain, DisplayMode* out) const;
  Result get_creation_parameters(CreationParameters* out) const;
  Result set_dialog_box_mode(bool on);

  Result create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                        Format format, Pool pool, Texture** out);
  Result create_offscreen_plain_surface(uint32_t width, uint32_t height, Format format, Pool pool,
                                        Surface** out);
  // The same surface over pixels decoded already, taken over without a copy: `bytes` holds its
  // rows, each the width's four bytes a pixel rounded up to 16, in a 32-bit colour format.
  Result create_offscreen_plain_surface_over(uint32_t width, uint32_t height, Format format,
                                             Pool pool, std::vector<uint8_t>&& bytes,
                                             Surface** out);
  Result create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                              VertexBuffer** out);

  Result get_back_buffer(uint32_t swap_chain, uint32_t index, Surface** out);
  Result get_render_target(uint32_t index, Surface** out);
  // Also resets the viewport to the whole target.
  Result set_render_target(uint32_t index, Surface* surface);
  Result set_viewport(const Viewport& vp);
  Result get_viewport(Viewport* out) const;

  Result begin_scene();
  Result end_scene();
  // Clears the viewport (and the rectangles, when given) of the render target.
  Result clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
               uint32_t stencil);
  // Hands the back buffer (its src part, or all) to the window, into dst of the client area (or
  // all of it).
  Result present(const Rect* src, const Rect* dst, WindowHandle override_window = nullptr);
  // What the window made of the last present that reached it (number 0: none yet).
  PresentResult last_present() const;
  // For a frame that differs from the one the back buffer holds only within `rect`: until it is
  // called with null, draws, clears, fills and copies onto the back buffer write only inside it,
  // and a present tells the window that nothing outside it changed. Copies from another surface
  // may still write outside it what they wrote before (a copy puts back the same pixels).
  Result set_damage_rect(const Rect* rect);

  Result color_fill(Surface* surface, const Rect* rect, uint32_t color);
  Result stretch_rect(Surface* src, const Rect* src_rect, Surface* dst, const Rect* dst_rect,
                      TextureFilter filter);
  Result update_surface(Surface* src, const Rect* src_rect, Surface* dst, const Point* dst_point);
  Result update_texture(Texture* src, Texture* dst);
  Result get_render_target_data(Surface* render_target, Surface* dst);
  // Hands `read` the render target's rows where they lie (the first row and the bytes from one
  // row to the next), its draws finished: what get_render_target_data copies, read in place.
  // The rows are good only during the call; nothing may draw meanwhile.
  Result read_render_target(Surface* render_target,
                            const std::function<void(const uint8_t* rows, uint32_t pitch)>& read);

  Result set_render_state(RenderState state, uint32_t value);
  Result get_render_state(RenderState state, uint32_t* out) const;
  Result set_sampler_state(uint32_t sampler, SamplerState state, uint32_t value);
  Result get_sampler_state(uint32_t sampler, SamplerState state, uint32_t* out) const;
  Result set_texture_stage_state(uint32_t stage, StageState state, uint32_t value);
  Result get_texture_stage_state(uint32_t stage, StageState state, uint32_t* out) const;
  Result set_texture(uint32_t stage, Texture* texture);
  Result set_fvf(uint32_t fvf);
  Result set_stream_source(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
  Result draw_primitive(PrimitiveType type, uint32_t start_vertex, uint32_t primitive_count);
  Result draw_primitive_up(PrimitiveType type, uint32_t primitive_count, const void* vertices,
                           uint32_t stride);

  DeviceState* state() const { return state_; }

 private:
  friend class System;
  Device() = default;
  DeviceState* state_ = nullptr;
};

// The adapter list and device factory.
class System : public Object {
 public:
  ~System() override;
  uint32_t adapter_count() const;
  Result get_adapter_identifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* out) const;
  Result get_device_caps(uint32_t adapter, DeviceType type, Caps* out) const;
  Result get_adapter_display_mode(uint32_t adapter, DisplayMode* out) const;
  uint32_t get_adapter_mode_count(uint32_t adapter, Format format) const;
  Result enum_adapter_modes(uint32_t adapter, Format format, uint32_t index,
                            DisplayMode* out) const;
  Result check_device_type(uint32_t adapter, DeviceType type, Format display_format,
                           Format back_buffer_format, bool windowed) const;
  Result check_device_format(uint32_t adapter, DeviceType type, Format adapter_format,
                             uint32_t usage, ResourceType rtype, Format format) const;
  Monitor get_adapter_monitor(uint32_t adapter) const;
  Result create_device(uint32_t adapter, DeviceType type, WindowHandle focus_window,
                       uint32_t behavior_flags, PresentParameters* params, Device** out);

 private:
  friend System* create_system(uint32_t sdk_version);
  System() = default;
  std::vector<AdapterProfile> adapters_;
};

// Null when the version is not the one the program was built for (32) or creation was made to
// fail.
System* create_system(uint32_t sdk_version);
// The desktop rectangle of a monitor handle; false for an unknown handle.
bool monitor_rect(Monitor monitor, Rect* out);

// --- images in memory ---------------------------------------------------------------------------

struct ImageInfo {
  uint32_t width = 0, height = 0;
  Format format = kFormatUnknown;
};
// Reads the header of a BMP, PNG or JPEG image in memory.
Result image_info_from_memory(const void* data, size_t size, ImageInfo* out);
// Decodes an image in memory into the whole surface, converting to its format (the surface must
// be lockable).
Result load_surface_from_memory(Surface* surface, const void* data, size_t size);
// The same for 0xAARRGGBB words decoded already (`pitch` words from one row to the next): the
// pixels are those the decode from memory would give.
Result load_surface_from_pixels(Surface* surface, const uint32_t* pixels, uint32_t width,
                                uint32_t height, uint32_t pitch);
// The image helper library's version check: the program asks for version 43.
bool check_helper_version(uint32_t sdk_version, uint32_t helper_version);

// Keeps the typed pointer and releases it at the end of the scope.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* p) : p_(p) {}
  ~Ref() { reset(); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T** out() {
    reset();
    return &p_;
  }
  void reset() {
    if (p_) p_->release();
    p_ = nullptr;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace plat::gpu
