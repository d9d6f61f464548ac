// Adapters (one per display unless tests give profiles), their caps and modes, failure
// injection, and the device factory's queries.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/gpu/soft/soft.h"

namespace plat::gpu {

namespace {

// Guards both the profiles and the pending failures below.
std::mutex g_mutex;
std::vector<AdapterProfile> g_profiles;  // empty: derived from the displays
struct Pending {
  Result result = kOk;
  int count = 0;
};
// One slot per fail point, so a new injection replaces the one before it instead of queueing
// behind it.
Pending g_failures[int(FailPoint::kCount)];

bool has(const std::vector<Format>& list, Format f) {
  return std::find(list.begin(), list.end(), f) != list.end();
}

}  // namespace

// Also the starting point for real displays: current_adapters replaces the identity, monitor,
// desktop and modes, and keeps the caps and format lists from here.
AdapterProfile default_adapter_profile() {
  AdapterProfile p;
  p.monitor = Rect{0, 0, 1920, 1080};
  p.desktop = DisplayMode{1920, 1080, 60, kFormatX8R8G8B8};
  p.modes = {{640, 480, 60, kFormatX8R8G8B8},
             {1280, 720, 60, kFormatX8R8G8B8},
             {1920, 1080, 60, kFormatX8R8G8B8}};
  Caps& c = p.caps;
  c.primitive_misc_caps = kMiscCapsBlendOp | kMiscCapsCullNone | kMiscCapsCullCcw | 0x20;
  c.texture_caps = 0x4;  // alpha in textures
  c.texture_filter_caps =
      kFilterCapsMinPoint | kFilterCapsMinLinear | kFilterCapsMagPoint | kFilterCapsMagLinear;
  c.stretch_rect_filter_caps = c.texture_filter_caps;
  c.texture_op_caps = kTexOpDisable | kTexOpSelectArg1 | 0x4 | kTexOpModulate | kTexOpAdd |
                      kTexOpAddSigned | kTexOpBlendDiffuseAlpha | kTexOpBlendTextureAlpha |
                      kTexOpBlendFactorAlpha;
  c.max_texture_width = 4096;
  c.max_texture_height = 4096;
  c.max_texture_blend_stages = kMaxStages;
  c.max_simultaneous_textures = kMaxStages;
  p.texture_formats = {kFormatA8R8G8B8, kFormatA8B8G8R8, kFormatX8R8G8B8, kFormatX8B8G8R8,
                       kFormatA1R5G5B5, kFormatR5G6B5,   kFormatX1R5G5B5, kFormatR8G8B8,
                       kFormatA8,       kFormatA8R3G3B2, kFormatA8L8,     kFormatA8P8,
                       kFormatA4R4G4B4};
  p.windowed_formats = {kFormatX8R8G8B8};
  return p;
}

// An empty list goes back to the displays. A System that already exists keeps the adapters it
// copied when it was created.
void set_adapter_profiles(const std::vector<AdapterProfile>& profiles) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_profiles = profiles;
}

std::vector<AdapterProfile> current_adapters() {
  {
    // The inner scope releases the mutex before displays() is called, so the window layer is not
    // entered with it held.
    std::lock_guard<std::mutex> g(g_mutex);
    if (!g_profiles.empty()) return g_profiles;
  }
  std::vector<AdapterProfile> out;
  const std::vector<DisplayInfo> list = displays();
  for (size_t i = 0; i < list.size(); ++i) {
    const DisplayInfo& d = list[i];
    AdapterProfile p = default_adapter_profile();
    p.description = "Software rasteriser on " + d.name;
    // The index goes into the first field and the last byte, so adapters differ: the second gets
    // 0x5F7A0001 and a final 1. The identifier follows the position in the list, not the display
    // itself.
    p.guid.data1 = 0x5F7A0000u + uint32_t(i);
    p.guid.data2 = 0x9D31;
    p.guid.data3 = 0x4C2E;
    const uint8_t tail[8] = {0x8A, 0x51, 0x0E, 0x63, 0x27, 0xB4, 0xC9, uint8_t(i)};
    std::memcpy(p.guid.data4, tail, 8);
    // The rectangle holds edges, not a size: a display 1280 wide at x = 1920 has its right edge at
    // 3200.
    p.monitor = Rect{d.x, d.y, d.x + d.width, d.y + d.height};
    p.desktop = DisplayMode{uint32_t(d.current.width), uint32_t(d.current.height),
                            uint32_t(d.current.refresh_hz), kFormatX8R8G8B8};
    p.modes.clear();
    for (const plat::DisplayMode& m : d.modes)
      p.modes.push_back(
          {uint32_t(m.width), uint32_t(m.height), uint32_t(m.refresh_hz), kFormatX8R8G8B8});
    // Makes sure the desktop's size is among the modes. Refresh rates are not compared, so a
    // desktop at 144 Hz adds nothing when the same size is listed at 60 Hz.
    bool listed = false;
    for (const DisplayMode& m : p.modes)
      listed = listed || (m.width == p.desktop.width && m.height == p.desktop.height);
    if (!listed) p.modes.push_back(p.desktop);
    out.push_back(std::move(p));
  }
  return out;
}

// The next `count` calls to take_injected_failure for this point return `result`; a count of zero
// or less leaves nothing pending.
void inject_failure(FailPoint point, Result result, int count) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_failures[int(point)] = Pending{result, count};
}

void clear_injected_failures() {
  std::lock_guard<std::mutex> g(g_mutex);
  for (Pending& p : g_failures) p = Pending{};
}

// Test and decrement happen under one lock, so two threads cannot both take the last failure. With
// a count of 2, two calls fail and the third returns kOk.
Result take_injected_failure(FailPoint point) {
  std::lock_guard<std::mutex> g(g_mutex);
  Pending& p = g_failures[int(point)];
  if (p.count <= 0) return kOk;
  --p.count;
  return p.result;
}

// A monitor handle is the adapter's index plus one, as get_adapter_monitor makes it, and 0 means
// none. The lookup uses the adapters of this moment, which may differ from the list a System
// holds.
bool monitor_rect(Monitor monitor, Rect* out) {
  const std::vector<AdapterProfile> list = current_adapters();
  if (monitor == 0 || monitor > list.size() || !out) return false;
  *out = list[monitor - 1].monitor;
  return true;
}

bool check_helper_version(uint32_t sdk_version, uint32_t helper_version) {
  return sdk_version == 32 && helper_version == 43;
}

// --- the factory ---------------------------------------------------------------------------------

System* create_system(uint32_t sdk_version) {
  // The version is checked first, so a call with the wrong one does not use up an injected
  // failure.
  if (sdk_version != 32) return nullptr;
  if (failed(take_injected_failure(FailPoint::kCreateSystem))) return nullptr;
  System* s = new System();
  // The queries below answer from this copy, so indices stay valid for the life of the System even
  // if displays or profiles change.
  s->adapters_ = current_adapters();
  return s;
}

System::~System() = default;

uint32_t System::adapter_count() const {
  return uint32_t(adapters_.size());
}

Result System::get_adapter_identifier(uint32_t adapter, uint32_t /*flags*/,
                                      AdapterIdentifier* out) const {
  if (adapter >= adapters_.size() || !out) return kInvalidCall;
  const AdapterProfile& p = adapters_[adapter];
  *out = AdapterIdentifier{};
  std::snprintf(out->driver, sizeof out->driver, "quillon-soft");
  std::snprintf(out->description, sizeof out->description, "%s", p.description.c_str());
  // Display names count from one: adapter 0 is DISPLAY1.
  std::snprintf(out->device_name, sizeof out->device_name, "\\\\.\\DISPLAY%u", adapter + 1);
  out->vendor_id = 0x5153;
  out->device_id = 1;
  out->device_identifier = p.guid;
  return kOk;
}

Result System::get_device_caps(uint32_t adapter, DeviceType type, Caps* out) const {
  if (adapter >= adapters_.size() || !out) return kInvalidCall;
  *out = adapters_[adapter].caps;
  // The type and ordinal are those the caller asked with, replacing whatever the profile held; the
  // type is not checked.
  out->device_type = type;
  out->adapter_ordinal = adapter;
  return kOk;
}

Result System::get_adapter_display_mode(uint32_t adapter, DisplayMode* out) const {
  if (adapter >= adapters_.size() || !out) return kInvalidCall;
  *out = adapters_[adapter].desktop;
  return kOk;
}

uint32_t System::get_adapter_mode_count(uint32_t adapter, Format format) const {
  if (adapter >= adapters_.size()) return 0;
  uint32_t n = 0;
  for (const DisplayMode& m : adapters_[adapter].modes) n += m.format == format;
  return n;
}

// `index` counts only modes of the given format: with formats X, A, X, index 1 for X gives the
// third entry. Running past the last match returns kInvalidCall, which ends an enumeration.
Result System::enum_adapter_modes(uint32_t adapter, Format format, uint32_t index,
                                  DisplayMode* out) const {
  if (adapter >= adapters_.size() || !out) return kInvalidCall;
  for (const DisplayMode& m : adapters_[adapter].modes) {
    if (m.format != format) continue;
    if (index-- == 0) {
      *out = m;
      return kOk;
    }
  }
  return kInvalidCall;
}

Result System::check_device_type(uint32_t adapter, DeviceType /*type*/, Format display_format,
                                 Format back_buffer_format, bool windowed) const {
  if (adapter >= adapters_.size()) return kInvalidCall;
  const AdapterProfile& p = adapters_[adapter];
  // A window needs a format from the windowed list, while full screen needs at least one mode in
  // that format.
  const bool display_ok = windowed ? has(p.windowed_formats, display_format)
                                   : get_adapter_mode_count(adapter, display_format) > 0;
  if (!display_ok) return kNotAvailable;
  // An unknown back buffer format is accepted as it is. The one mismatch allowed is a back buffer
  // with alpha on an X8R8G8B8 display.
  if (back_buffer_format != kFormatUnknown && back_buffer_format != display_format &&
      !(display_format == kFormatX8R8G8B8 && back_buffer_format == kFormatA8R8G8B8))
    return kNotAvailable;
  return kOk;
}

Result System::check_device_format(uint32_t adapter, DeviceType /*type*/, Format adapter_format,
                                   uint32_t usage, ResourceType /*rtype*/, Format format) const {
  if (adapter >= adapters_.size()) return kInvalidCall;
  const AdapterProfile& p = adapters_[adapter];
  // The adapter format passes if it works either in a window or in a full-screen mode, since the
  // caller does not say which is meant.
  if (!has(p.windowed_formats, adapter_format) &&
      get_adapter_mode_count(adapter, adapter_format) == 0)
    return kNotAvailable;
  if (!has(p.texture_formats, format)) return kNotAvailable;
  // These three can be textures but not render targets, so the same format may pass or fail
  // depending on `usage`.
  if ((usage & kUsageRenderTarget) &&
      (format == kFormatA8 || format == kFormatA8L8 || format == kFormatA8P8))
    return kNotAvailable;
  return kOk;
}

// Gives 0, the handle monitor_rect refuses, when the adapter does not exist.
Monitor System::get_adapter_monitor(uint32_t adapter) const {
  return adapter < adapters_.size() ? Monitor(adapter + 1) : 0;
}

}  // namespace plat::gpu
