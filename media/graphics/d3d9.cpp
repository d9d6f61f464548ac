// CD3D9: enumeration, format choice, device creation and the per-frame calls.
#include "media/graphics/d3d9.h"

#include <algorithm>

#include "media/graphics/dd9_surface.h"
#include "media/graphics/dd9_texture.h"

using namespace plat::gpu;

// The last two entries repeat the first two, so a search that starts at index 2 tries both 16-bit
// formats first and can still fall back to the 32-bit and 24-bit ones.
const D3DFORMAT kDisplayFormats[6] = {kFormatX8R8G8B8, kFormatR8G8B8,   kFormatX1R5G5B5,
                                      kFormatR5G6B5,   kFormatX8R8G8B8, kFormatR8G8B8};

namespace {

// The order is part of the logic: ChooseTextureFormat takes the first two entries as carrying
// their own alpha and pairs the rest with an alpha texture.
const D3DFORMAT kColourFormats[] = {kFormatA8R8G8B8, kFormatA8B8G8R8, kFormatX8R8G8B8,
                                    kFormatX8B8G8R8, kFormatA1R5G5B5, kFormatR5G6B5,
                                    kFormatX1R5G5B5, kFormatR8G8B8};
const D3DFORMAT kAlphaFormats[] = {kFormatA8, kFormatA8R3G3B2, kFormatA8L8, kFormatA8P8,
                                   kFormatA4R4G4B4};
// Every entry has alpha bits, since no second texture accompanies them.
const D3DFORMAT kSingleLayerFormats[] = {kFormatA8R8G8B8, kFormatA8B8G8R8, kFormatA4R4G4B4,
                                         kFormatA1R5G5B5, kFormatA8R3G3B2};

// The four texture operations the drawing relies on.
constexpr uint32_t kNeededTextureOps =
    kTexOpModulate | kTexOpAdd | kTexOpBlendDiffuseAlpha | kTexOpBlendTextureAlpha;

// These are the window system's special insert-after handles for set_window_pos, not real windows.
plat::WindowHandle const kTopmost = reinterpret_cast<plat::WindowHandle>(intptr_t(-1));
plat::WindowHandle const kNotTopmost = reinterpret_cast<plat::WindowHandle>(intptr_t(-2));

bool empty(const plat::Rect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

// Scales the picture to the monitor's full height first and falls back to its full width when that
// is too wide, then centres it. 640x480 on 1920x1080 gives a width of 640*1080/480 = 1440 and the
// rectangle 240,0 to 1680,1080. 1280x720 on 1920x1200 would be 2133 wide, so the height becomes
// 720*1920/1280 = 1080 and the rectangle 0,60 to 1920,1140.
plat::Rect ComputeLetterbox(int32_t mw, int32_t mh, int32_t W, int32_t H) {
  // No monitor size, or no picture size: the picture is shown unscaled.
  if (mw <= 0 || mh <= 0 || W <= 0 || H <= 0) return plat::Rect{0, 0, W, H};
  // The products are formed in 64 bits so that large sizes cannot overflow before the division.
  int64_t w = int64_t(W) * mh / H;
  int64_t h = mh;
  if (w > mw) h = int64_t(H) * mw / W;
  const int64_t width = std::min<int64_t>(w, mw);
  plat::Rect r;
  r.left = int((mw - width) / 2);
  r.right = int(r.left + width);
  r.top = int((mh - h) / 2);
  r.bottom = int(r.top + h);
  return r;
}

CD3D9::CD3D9() = default;

CD3D9::~CD3D9() {
  if (m_created) ReleaseDevice();
}

// The window is fixed while a device exists, because the device was created for it; a call then
// has no effect.
void CD3D9::SetWindow(plat::WindowHandle window) {
  if (!m_created) m_window = window;
}

// Only stores the wish: EnumerateAdapters matches full-screen modes against this size and format,
// so it must be called before enumeration. Returns -1 while a device exists.
int32_t CD3D9::SetMode(int32_t width, int32_t height, D3DFORMAT displayFormat) {
  if (m_created) return -1;
  m_width = width;
  m_height = height;
  m_displayFormat = displayFormat;
  return 0;
}

// The first colour format the device offers decides the two-layer attempt. With its own alpha it
// is used alone; otherwise it needs the first offered alpha format and two blend stages. If
// X8R8G8B8 is the first one offered, with A8 and two stages, the pair is chosen; with one stage
// the search moves on to the single-layer list. The outputs are written only when the result is
// true.
bool CD3D9::ChooseTextureFormat(System* d3d, uint32_t ordinal, DeviceType type,
                                D3DFORMAT adapterFormat, uint32_t blendStages, D3DFORMAT* texture,
                                D3DFORMAT* alpha) const {
  auto offered = [&](D3DFORMAT f) {
    return !failed(d3d->check_device_format(ordinal, type, adapterFormat, 0, kResourceTexture, f));
  };
  if (!m_singleLayer) {
    for (size_t i = 0; i < std::size(kColourFormats); ++i) {
      if (!offered(kColourFormats[i])) continue;
      if (i < 2) {
        *texture = kColourFormats[i];
        *alpha = kFormatUnknown;
        return true;
      }
      // A colour format without alpha needs an alpha texture on a second stage.
      for (D3DFORMAT a : kAlphaFormats) {
        if (!offered(a)) continue;
        if (blendStages >= 2) {
          *texture = kColourFormats[i];
          *alpha = a;
          return true;
        }
        // Too few blend stages would rule out the other alpha formats as well, so the search ends
        // here.
        break;
      }
      // Later colour formats are not tried: once the first offered one finds no partner, only the
      // single-layer list remains.
      break;
    }
  }
  for (D3DFORMAT f : kSingleLayerFormats) {
    if (offered(f)) {
      *texture = f;
      *alpha = kFormatUnknown;
      return true;
    }
  }
  return false;
}

// Rebuilds the records from scratch. Returns -1 when a device exists, the system cannot be made or
// there are no adapters, otherwise the number of records, which may be 0. Skipped adapters leave
// no record, so a record's index can differ from its adapter ordinal.
int32_t CD3D9::EnumerateAdapters() {
  if (m_created) return -1;
  m_records.clear();
  System* d3d = create_system(32);
  if (!d3d) return -1;
  const DeviceType type = m_reference ? kDeviceRef : kDeviceHal;
  const uint32_t count = d3d->adapter_count();
  for (uint32_t ordinal = 0; ordinal < count; ++ordinal) {
    AdapterRecord r;
    if (failed(d3d->get_device_caps(ordinal, kDeviceHal, &r.caps))) continue;
    DisplayMode desktop;
    const HRESULT hr = d3d->get_adapter_display_mode(ordinal, &desktop);
    if (failed(hr)) {
      m_lastResult = hr;
      continue;
    }
    const D3DFORMAT format = m_displayFormat != kFormatUnknown ? m_displayFormat : desktop.format;
    // An adapter missing even one of the needed operations gets no record at all.
    if ((r.caps.texture_op_caps & kNeededTextureOps) != kNeededTextureOps) continue;
    D3DFORMAT texture, alpha;
    // The output formats are read only after a successful choice, so they may stay unset when
    // either test fails.
    if (!failed(d3d->check_device_type(ordinal, type, desktop.format, kFormatUnknown, true)) &&
        ChooseTextureFormat(d3d, ordinal, type, format, r.caps.max_texture_blend_stages, &texture,
                            &alpha)) {
      r.windowedUsable = 1;
      r.windowedDisplayFormat = format;
      r.windowedTextureFormat = texture;
      r.windowedAlphaFormat = alpha;
    }
    const uint32_t modes = d3d->get_adapter_mode_count(ordinal, format);
    for (uint32_t i = 0; i < modes; ++i) {
      DisplayMode m;
      if (failed(d3d->enum_adapter_modes(ordinal, format, i, &m))) continue;
      // Only an exact size match counts, and the first mode that also yields a texture format ends
      // the search.
      if (int32_t(m.width) != m_width || int32_t(m.height) != m_height) continue;
      if (ChooseTextureFormat(d3d, ordinal, type, format, r.caps.max_texture_blend_stages, &texture,
                              &alpha)) {
        r.fullscreenUsable = 1;
        r.fullscreenWidth = m_width;
        r.fullscreenHeight = m_height;
        r.fullscreenDisplayFormat = format;
        r.fullscreenTextureFormat = texture;
        r.fullscreenAlphaFormat = alpha;
        break;
      }
    }
    r.monitor = d3d->get_adapter_monitor(ordinal);
    d3d->get_adapter_identifier(ordinal, 0, &r.identifier);
    // The record is kept even if neither style is usable, so readers must test the usable flags
    // before relying on its formats.
    m_records.push_back(r);
  }
  d3d->release();
  if (count == 0) return -1;
  return int32_t(m_records.size());
}

bool CD3D9::GetAdapterRecord(int32_t index, AdapterRecord* out) const {
  if (index < 0 || size_t(index) >= m_records.size() || !out) return false;
  *out = m_records[size_t(index)];
  return true;
}

// Creates the device for a record from the last enumeration, then shapes the window, reads the
// limits and, for the letterboxed window, makes the scaling texture. m_created is set only after
// all of that has worked; the failure paths release what was acquired and leave m_adapter at -1.
bool CD3D9::CreateDevice(int32_t index, bool windowed) {
  if (m_created || index < 0 || size_t(index) >= m_records.size()) return false;
  const AdapterRecord& rec = m_records[size_t(index)];
  if (windowed ? !rec.windowedUsable : !rec.fullscreenUsable) return false;
  m_direct3D = create_system(32);
  if (!m_direct3D) return false;
  // The ordinal comes from the caps because the record index does not count skipped adapters.
  const uint32_t ordinal = rec.caps.adapter_ordinal;
  const DeviceType type = m_reference ? kDeviceRef : kDeviceHal;

  const Monitor monitor = m_direct3D->get_adapter_monitor(ordinal);
  plat::Rect mr;
  // Without a monitor rectangle the sizes below can be 0; ComputeLetterbox then returns the
  // unscaled picture and the window is not moved.
  if (monitor && monitor_rect(monitor, &mr)) {
    m_monitor = monitor;
    m_monitorRect = mr;
  }
  const int32_t mw = m_monitorRect.right - m_monitorRect.left;
  const int32_t mh = m_monitorRect.bottom - m_monitorRect.top;
  m_letterboxRect = ComputeLetterbox(mw, mh, m_width, m_height);
  // The scaling bit matters only for a windowed device; real full-screen ignores it.
  const bool scaled = windowed && (m_scaling & 1);

  PresentParameters pp;
  // The scaled window's back buffer has the letterbox size, not the logical one: 640x480 on a
  // 1920x1080 monitor gets 1440x1080.
  pp.back_buffer_width = uint32_t(scaled ? m_letterboxRect.right - m_letterboxRect.left : m_width);
  pp.back_buffer_height =
      uint32_t(scaled ? m_letterboxRect.bottom - m_letterboxRect.top : m_height);
  // For a windowed device the unknown format means the current desktop format.
  pp.back_buffer_format = windowed ? kFormatUnknown : rec.fullscreenDisplayFormat;
  pp.back_buffer_count = 1;
  pp.swap_effect = kSwapCopy;
  pp.device_window = m_window;
  pp.windowed = windowed;
  pp.flags = kPresentFlagVideo;
  // Each attempt gets its own copy, since create_device receives a writable pointer and may change
  // the values.
  PresentParameters first = pp;
  HRESULT hr = m_direct3D->create_device(ordinal, type, m_window,
                                         kCreateSoftwareVertexProcessing | kCreateMultithreaded,
                                         &first, &m_device);
  if (failed(hr)) {
    PresentParameters second = pp;
    hr = m_direct3D->create_device(ordinal, type, m_window, kCreateMixedVertexProcessing, &second,
                                   &m_device);
  }
  if (failed(hr)) {
    m_lastResult = hr;
    m_direct3D->release();
    m_direct3D = nullptr;
    m_device = nullptr;
    m_adapter = -1;
    return false;
  }

  // The window takes the style and place of the display style.
  const bool monitor_known = m_monitor != 0 && !empty(m_monitorRect);
  uint32_t style = plat::get_window_style(m_window);
  if (windowed && !scaled) {
    plat::set_window_style(m_window, style | plat::WS_CAPTION | plat::WS_SYSMENU);
    if (monitor_known) {
      plat::Rect r{0, 0, m_width, m_height};
      // Grows the rectangle by the frame, so that the client area, not the whole window, measures
      // m_width by m_height.
      plat::adjust_window_rect(&r, plat::WS_CAPTION, false, 0);
      const int ww = r.right - r.left, wh = r.bottom - r.top;
      plat::set_window_pos(m_window, kNotTopmost, m_monitorRect.left + (mw - ww) / 2,
                           m_monitorRect.top + (mh - wh) / 2, ww, wh, 0);
    }
  } else if (scaled) {
    // The letterboxed window loses its caption and covers the whole monitor without being topmost.
    plat::set_window_style(m_window, style & ~(plat::WS_CAPTION | plat::WS_SYSMENU));
    if (monitor_known)
      plat::set_window_pos(m_window, kNotTopmost, m_monitorRect.left, m_monitorRect.top, mw, mh, 0);
  } else {
    plat::set_window_style(m_window, (style & ~plat::WS_CAPTION) | plat::WS_SYSMENU);
    if (monitor_known)
      plat::set_window_pos(m_window, kTopmost, m_monitorRect.left, m_monitorRect.top, mw, mh, 0);
  }

  Caps caps;
  if (!failed(m_device->get_device_caps(&caps))) {
    m_maxTextureWidth = caps.max_texture_width;
    m_maxTextureHeight = caps.max_texture_height;
  }
  DisplayMode mode;
  // Replaces the format given to SetMode with the one in use. This has to precede
  // CreateScalingTexture, which makes its render target in m_displayFormat.
  if (!failed(m_direct3D->get_adapter_display_mode(ordinal, &mode))) m_displayFormat = mode.format;
  // The device's back-buffer format is what textures meant as render targets must match.
  if (!windowed) m_displayFormat = rec.fullscreenDisplayFormat;

  // On failure things are released in reverse order: the texture belongs to the device, and the
  // device to the system object.
  if (scaled && !CreateScalingTexture()) {
    DeleteScalingTexture();
    m_device->release();
    m_device = nullptr;
    m_direct3D->release();
    m_direct3D = nullptr;
    m_adapter = -1;
    return false;
  }
  m_created = 1;
  m_adapter = index;
  m_windowed = windowed;
  Clear();
  return true;
}

// Tests each pointer, so it also copes with a device that is already gone. The adapter records
// survive, and CreateDevice can be called again without a new enumeration.
bool CD3D9::ReleaseDevice() {
  DeleteScalingTexture();
  // A frame left half-way still holds the old back buffer; it must not outlive its device.
  if (m_savedBackBuffer) {
    m_savedBackBuffer->release();
    m_savedBackBuffer = nullptr;
  }
  if (m_device) {
    m_device->release();
    m_device = nullptr;
  }
  if (m_direct3D) {
    m_direct3D->release();
    m_direct3D = nullptr;
  }
  m_created = 0;
  m_adapter = -1;
  m_monitor = 0;
  m_monitorRect = plat::Rect{};
  return true;
}

// m_adapter indexes m_records, which cannot change under it because EnumerateAdapters refuses to
// run while a device exists.
D3DFORMAT CD3D9::GetTextureFormat() const {
  if (m_adapter < 0 || size_t(m_adapter) >= m_records.size()) return kFormatUnknown;
  const AdapterRecord& r = m_records[size_t(m_adapter)];
  return m_windowed ? r.windowedTextureFormat : r.fullscreenTextureFormat;
}

// An unknown format has two meanings here: no device, or a texture format that carries its own
// alpha.
D3DFORMAT CD3D9::GetAlphaTextureFormat() const {
  if (m_adapter < 0 || size_t(m_adapter) >= m_records.size()) return kFormatUnknown;
  const AdapterRecord& r = m_records[size_t(m_adapter)];
  return m_windowed ? r.windowedAlphaFormat : r.fullscreenAlphaFormat;
}

// The target is switched before the scene starts, so that all of the scene's drawing lands in the
// scaling texture when there is one.
bool CD3D9::BeginScene() {
  if (!m_device) return false;
  SetRenderToTexture(false);
  return m_device->begin_scene() == kOk;
}

// The back buffer must be restored before the scaling texture is drawn, as the texture cannot be
// both source and target. That draw still belongs to the scene, so end_scene comes last.
bool CD3D9::EndScene() {
  if (!m_device) return false;
  SetRenderToTexture(true);
  if (m_scalingTexture) DrawScalingTexture();
  return m_device->end_scene() == kOk;
}

// In the letterboxed window the picture goes to m_letterboxRect, leaving the bars untouched;
// otherwise it fills the client area. Only failures are stored in m_lastResult.
bool CD3D9::Present() {
  if (!m_device) return false;
  const bool letterboxed = m_windowed && (m_scaling & 1);
  const HRESULT hr = m_device->present(nullptr, letterboxed ? &m_letterboxRect : nullptr);
  if (failed(hr)) m_lastResult = hr;
  return hr == kOk;
}

plat::PresentResult CD3D9::LastPresent() const {
  return m_device ? m_device->last_present() : plat::PresentResult{};
}

bool CD3D9::SetDamageRect(const plat::Rect* rect) {
  return m_device && m_device->set_damage_rect(rect) == kOk;
}

// Clears whatever target is current to opaque black: the scaling texture between BeginScene and
// EndScene of the letterboxed window, otherwise the back buffer.
bool CD3D9::Clear() {
  if (!m_device) return false;
  return m_device->clear(0, nullptr, kClearTarget, 0xFF000000, 0.0f, 0) == kOk;
}

bool CD3D9::SetDialogBoxMode(bool on) {
  if (!m_device) return false;
  return !failed(m_device->set_dialog_box_mode(on));
}

// Returns 0 when the device is ready, 1 when it is lost but can be reset now, and -1 otherwise.
// m_lastResult is overwritten on success too.
int32_t CD3D9::TestCooperativeLevel() {
  if (!m_direct3D || !m_device) return -1;
  const HRESULT hr = m_device->test_cooperative_level();
  m_lastResult = hr;
  if (hr == kOk) return 0;
  if (hr == kDeviceNotReset) return 1;
  return -1;
}

// Maps a picture point into the letterbox. With 1280x720 shown at 0,60 to 1920,1140, the point
// 640,360 becomes 1920*640/1280 = 960 and 60 + 1080*360/720 = 600. In the other styles the point
// passes unchanged.
plat::Point* CD3D9::LogicalToWindow(plat::Point* out, int32_t x, int32_t y) const {
  if (!out) return out;
  out->x = x;
  out->y = y;
  if (m_windowed && (m_scaling & 1) && m_width != 0 && m_height != 0) {
    const int64_t lw = m_letterboxRect.right - m_letterboxRect.left;
    const int64_t lh = m_letterboxRect.bottom - m_letterboxRect.top;
    out->x = int32_t(m_letterboxRect.left + lw * x / m_width);
    out->y = int32_t(m_letterboxRect.top + lh * y / m_height);
  }
  return out;
}

// The inverse of LogicalToWindow, without clamping: in the same letterbox a window y of 30 lies in
// the upper bar and gives (30-60)*720/1080 = -20. Callers must expect values outside the picture,
// and integer division can lose a pixel on a round trip.
plat::Point* CD3D9::WindowToLogical(plat::Point* out, int32_t x, int32_t y) const {
  if (!out) return out;
  out->x = x;
  out->y = y;
  const int64_t lw = m_letterboxRect.right - m_letterboxRect.left;
  const int64_t lh = m_letterboxRect.bottom - m_letterboxRect.top;
  if (m_windowed && (m_scaling & 1) && lw != 0 && lh != 0) {
    out->x = int32_t((int64_t(x) - m_letterboxRect.left) * m_width / lw);
    out->y = int32_t((int64_t(y) - m_letterboxRect.top) * m_height / lh);
  }
  return out;
}

// The letterboxed window hands out its scaling texture, because the picture has its logical size
// there while the back buffer holds the enlarged one.
bool CD3D9::CaptureScreen(CDD9Surface* out) {
  if (!m_device || !out) return false;
  if (m_windowed && (m_scaling & 1)) return AttachScalingSurface(out);
  Surface* back = nullptr;
  const HRESULT hr = m_device->get_back_buffer(0, 0, &back);
  if (failed(hr)) {
    m_lastResult = hr;
    return false;
  }
  const bool ok = out->Attach(this, back);
  // Drops the reference from get_back_buffer whether or not the attach succeeded.
  back->release();
  return ok;
}

// False redirects drawing into the scaling texture, true puts the back buffer back. A non-null
// m_savedBackBuffer marks the redirected state, so repeated calls in one direction do nothing.
void CD3D9::SetRenderToTexture(bool restore) {
  if (!m_device || !(m_windowed && (m_scaling & 1))) return;
  if (!restore && !m_savedBackBuffer) {
    Surface* target = ScalingTargetSurface();
    if (!target) return;
    // The reference gained here is held until the restoring call or ReleaseDevice.
    if (failed(m_device->get_render_target(0, &m_savedBackBuffer))) {
      m_savedBackBuffer = nullptr;
      return;
    }
    m_device->set_render_target(0, target);
  } else if (restore && m_savedBackBuffer) {
    m_device->set_render_target(0, m_savedBackBuffer);
    m_savedBackBuffer->release();
    m_savedBackBuffer = nullptr;
  }
}

bool CD3D9::IsFullscreenWindow() const {
  return m_windowed && (m_scaling & 1);
}

bool CheckD3DXVersion() {
  return check_helper_version(32, 43);
}

// Must run before a device exists, since SetMode and EnumerateAdapters refuse afterwards. On
// success the object keeps the records of the winning format, so recordIndex can go straight to
// CreateDevice.
bool ChooseAdapterAndFormat(CD3D9* d3d, DisplayStyle style, bool highColour, int32_t adapterKey,
                            const Guid* deviceGuid, int32_t* recordIndex, int32_t* formatIndex) {
  if (!d3d) return false;
  auto usable = [&](const AdapterRecord& r) {
    return style == DisplayStyle::kWindowed ? r.windowedUsable != 0 : r.fullscreenUsable != 0;
  };
  for (int32_t i = highColour ? 2 : 0; i < 6; ++i) {
    d3d->SetMode(1280, 720, kDisplayFormats[i]);
    const int32_t n = d3d->EnumerateAdapters();
    if (n <= 0) continue;
    AdapterRecord r;
    int32_t chosen = -1;
    // The key is tried first because several records may share one GUID; without a GUID the key is
    // ignored.
    if (deviceGuid && d3d->GetAdapterRecord(adapterKey, &r) &&
        r.identifier.device_identifier == *deviceGuid && usable(r))
      chosen = adapterKey;
    if (chosen < 0 && deviceGuid) {
      for (int32_t k = 0; k < n && chosen < 0; ++k)
        if (d3d->GetAdapterRecord(k, &r) && r.identifier.device_identifier == *deviceGuid &&
            usable(r))
          chosen = k;
    }
    for (int32_t k = 0; k < n && chosen < 0; ++k)
      if (d3d->GetAdapterRecord(k, &r) && usable(r)) chosen = k;
    if (chosen >= 0) {
      *recordIndex = chosen;
      *formatIndex = i;
      return true;
    }
  }
  return false;
}
