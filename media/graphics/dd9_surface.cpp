// CDD9Surface: creation, decoding, locking, fills and the copies.
#include "foundation/max_path.h"
#include "media/graphics/dd9_surface.h"

#include <cstring>
#include <vector>

#include "foundation/fpk.h"
#include "media/graphics/picture_loader.h"

using namespace plat::gpu;

namespace {

constexpr int32_t kFormatA4L4 = 52;

// Rectangles are half-open, so right and bottom may equal the surface size: {0, 0, 64, 64} is
// inside a 64 x 64 surface. An empty rectangle passes, a reversed one such as left 10, right 5
// does not.
bool inside(const plat::Rect& r, uint32_t w, uint32_t h) {
  return r.left >= 0 && r.top >= 0 && r.right <= int(w) && r.bottom <= int(h) &&
         r.left <= r.right && r.top <= r.bottom;
}

// Render target 0 of the device with its description (a reference the caller releases); null
// when it cannot be had, the device's answer in *hr.
Surface* render_target(Device* dev, SurfaceDesc* desc, HRESULT* hr) {
  Surface* target = nullptr;
  *hr = dev->get_render_target(0, &target);
  if (failed(*hr)) return nullptr;
  target->get_desc(desc);
  return target;
}

// Puts sr of the surface onto the target: a surface the device can read directly is copied
// unscaled to the corner of dr, one in video memory is stretched over dr.
HRESULT put_on_target(Device* dev, Surface* surface, const plat::Rect& sr, Surface* target,
                      const plat::Rect& dr, TextureFilter filter) {
  // Direct3D 9 updates a default-pool surface from system memory with UpdateSurface, while
  // StretchRect needs both ends in the default pool, so the source's pool picks the call. On the
  // first path the filter and the right and bottom of dr have no effect.
  SurfaceDesc mine;
  surface->get_desc(&mine);
  if (mine.pool != kPoolDefault) {
    const plat::Point at{dr.left, dr.top};
    return dev->update_surface(surface, &sr, target, &at);
  }
  return dev->stretch_rect(surface, &sr, target, &dr, filter);
}

// Copies a name into a fixed field; false when it does not fit.
bool CopyName(char* dst, size_t size, const char* src) {
  // A null name counts as an empty one. The test is >= because the terminator needs a byte too: a
  // field of 4 takes "abc" and refuses "abcd". On refusal dst is left untouched.
  const size_t n = src ? std::strlen(src) : 0;
  if (n >= size) return false;
  if (n) std::memcpy(dst, src, n);
  dst[n] = '\0';
  return true;
}

}  // namespace

// Gives -1 for a format it does not list, and callers have to cope with that: CopyLocked refuses
// anything below 2, and Fill turns it into a huge size_t that its range check rejects.
int32_t BytesPerPixel(D3DFORMAT f) {
  switch (uint32_t(f)) {
    case kFormatR8G8B8:
      return 3;
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8:
    case kFormatA8B8G8R8:
    case kFormatX8B8G8R8:
      return 4;
    case kFormatR5G6B5:
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5:
    case kFormatA4R4G4B4:
    case kFormatA8P8:
    case kFormatA8L8:
      return 2;
    case kFormatA8:
    case kFormatA4L4:
      return 1;
    default:
      return -1;
  }
}

CDD9Surface::CDD9Surface() = default;

CDD9Surface::~CDD9Surface() {
  Release();
}

// Can be const because it writes through the pointer into the device object, not into this one.
// Without a device the result is dropped.
void CDD9Surface::Store(HRESULT hr) const {
  if (m_device) m_device->m_lastResult = hr;
}

// The lock and the DC are ended first, since both unlock through m_surface and need it alive. The
// device, the restore flags, sizes and names are kept, which is what lets Restore make the surface
// again afterwards.
void CDD9Surface::Release() {
  if (!m_surface) return;
  if (m_locked) Unlock();
  if (m_dc) ReleaseDC();
  m_surface->release();
  m_surface = nullptr;
  m_width = m_height = 0;
  m_format = kFormatUnknown;
}

// Takes over the caller's reference without adding one; Release gives it back. Both formats are
// kept because a request of kFormatUnknown must be resolved against the display format again on
// Restore, and that may differ by then. The surface counts as a plain one here; LoadFromArchive
// marks it as a picture afterwards.
void CDD9Surface::Adopt(Surface* s, CD3D9* device, int32_t width, int32_t height, D3DFORMAT made,
                        D3DFORMAT requested, bool systemMemory) {
  m_surface = s;
  m_device = device;
  m_width = uint32_t(width);
  m_height = uint32_t(height);
  m_format = made;
  m_requestedFormat = requested;
  m_systemMemory = systemMemory;
  m_restorable = 1;
  m_fromArchive = 0;
  m_restoreWidth = width;
  m_restoreHeight = height;
}

bool CDD9Surface::CreateOffscreen(CD3D9* device, int32_t width, int32_t height, D3DFORMAT format,
                                  bool systemMemory) {
  // An object that already holds a surface is refused rather than replaced, so the caller has to
  // Release first.
  if (m_surface || !device || width < 1 || height < 1 || !device->GetDevice()) return false;
  const D3DFORMAT f = format != kFormatUnknown ? format : device->GetDisplayFormat();
  Surface* s = nullptr;
  const HRESULT hr = device->GetDevice()->create_offscreen_plain_surface(
      uint32_t(width), uint32_t(height), f, systemMemory ? kPoolSystemMem : kPoolDefault, &s);
  if (failed(hr)) {
    device->m_lastResult = hr;
    return false;
  }
  Adopt(s, device, width, height, f, format, systemMemory);
  // A new surface has no defined contents, so it is cleared. The result is not checked: creation
  // succeeds even when the fill does not.
  Fill(0, 0);
  return true;
}

bool CDD9Surface::CreateOver(CD3D9* device, DecodedPicture& picture, D3DFORMAT format,
                             bool systemMemory) {
  // Hands the decoded rows to the device instead of copying them, so the caller must not rely on
  // picture.bytes after this call. There is no clearing fill, as it would wipe the picture.
  if (m_surface || !device || !device->GetDevice()) return false;
  const D3DFORMAT f = format != kFormatUnknown ? format : device->GetDisplayFormat();
  const int32_t width = int32_t(picture.width), height = int32_t(picture.height);
  Surface* s = nullptr;
  const HRESULT hr = device->GetDevice()->create_offscreen_plain_surface_over(
      picture.width, picture.height, f, systemMemory ? kPoolSystemMem : kPoolDefault,
      std::move(picture.bytes), &s);
  if (failed(hr)) {
    device->m_lastResult = hr;
    return false;
  }
  Adopt(s, device, width, height, f, format, systemMemory);
  return true;
}

// All or nothing: the buffer is emptied at the start and again after a short read, so a false
// result leaves no partial data in it. A member of size zero counts as a failure.
bool ReadArchiveMember(const char* member, const char* archive, std::vector<uint8_t>* bytes) {
  bytes->clear();
  CFPK fpk;
  if (!member || !fpk.Create(archive ? archive : "") || !fpk.Open(member)) return false;
  const int32_t size = fpk.GetFileSize();
  if (size <= 0) return false;
  bytes->resize(static_cast<size_t>(size));
  if (fpk.Read(bytes->data(), size) != size) {
    bytes->clear();
    return false;
  }
  return true;
}

bool CDD9Surface::LoadFromArchive(CD3D9* device, D3DFORMAT format, const char* member,
                                  const char* archive, bool systemMemory) {
  if (!device || !member) return false;
  // The old surface goes before anything is read, so a failed load leaves the object without one.
  // If it fails before a new surface is adopted, the earlier restore data still stands and Restore
  // can try again.
  Release();
  char memberName[kMaxPath], archiveName[kMaxPath];
  if (!CopyName(memberName, sizeof memberName, member) ||
      !CopyName(archiveName, sizeof archiveName, archive))
    return false;
  // A picture the loader decoded ahead needs only its surface here; one it could not read or
  // decode is read again below, for the error the frame has always given.
  DecodedPicture ready;
  const bool decoded = CPictureLoader::Take(member, archive, &ready);
  std::vector<uint8_t> data;
  ImageInfo info;
  if (decoded) {
    info.width = ready.width;
    info.height = ready.height;
  } else {
    if (!ReadArchiveMember(member, archive, &data)) return false;
    const HRESULT hr = image_info_from_memory(data.data(), data.size(), &info);
    if (failed(hr)) {
      device->m_lastResult = hr;
      return false;
    }
  }
  if (!device->PictureFits(info.width, info.height)) return false;
  const D3DFORMAT f = format != kFormatUnknown ? format : device->GetDisplayFormat();
  HRESULT hr = kOk;
  if (decoded && (f == kFormatA8R8G8B8 || (f == kFormatX8R8G8B8 && ready.opaque))) {
    // The rows are what the decode into the surface would write: the surface takes them over.
    if (!CreateOver(device, ready, format, systemMemory)) return false;
  } else {
    if (!CreateOffscreen(device, int32_t(info.width), int32_t(info.height), format, systemMemory))
      return false;
    // The decoded pitch is in bytes and the pixels are 32-bit, hence the division: 1024 bytes are
    // 256 pixels per row.
    hr = decoded ? load_surface_from_pixels(m_surface,
                                            reinterpret_cast<const uint32_t*>(ready.bytes.data()),
                                            ready.width, ready.height, ready.pitch / 4)
                 : load_surface_from_memory(m_surface, data.data(), data.size());
  }
  // By now Adopt has recorded the surface as a plain one of this size. Clearing m_restorable stops
  // a later Restore from making a blank surface where the picture should be.
  if (failed(hr)) {
    device->m_lastResult = hr;
    Release();
    m_restorable = 0;
    return false;
  }
  m_restorable = 1;
  // Set after the pixels are in, because Adopt cleared it. It sends Restore back to the archive
  // instead of to CreateOffscreen.
  m_fromArchive = 1;
  m_requestedFormat = format;
  m_systemMemory = systemMemory;
  std::memcpy(m_memberName, memberName, sizeof m_memberName);
  std::memcpy(m_archiveName, archiveName, sizeof m_archiveName);
  return true;
}

// A picture is read again from its archive, while a created surface comes back cleared, its drawn
// contents lost. LoadFromArchive releases an existing surface itself, but CreateOffscreen refuses
// one, so a created surface must be released before this call.
bool CDD9Surface::Restore(CD3D9* device) {
  if (!m_restorable) return false;
  if (m_fromArchive) {
    char member[kMaxPath], archive[kMaxPath];
    std::memcpy(member, m_memberName, sizeof member);
    std::memcpy(archive, m_archiveName, sizeof archive);
    return LoadFromArchive(device, m_requestedFormat, member, archive, m_systemMemory);
  }
  return CreateOffscreen(device, m_restoreWidth, m_restoreHeight, m_requestedFormat,
                         m_systemMemory);
}

bool CDD9Surface::Attach(CD3D9* device, Surface* surface) {
  if (m_surface || !device || !surface) return false;
  SurfaceDesc desc;
  const HRESULT hr = surface->get_desc(&desc);
  if (failed(hr)) {
    device->m_lastResult = hr;
    return false;
  }
  m_width = desc.width;
  m_height = desc.height;
  m_format = desc.format;
  m_device = device;
  // This reference belongs to the object and is balanced by Release, so the caller keeps its own.
  surface->add_ref();
  m_surface = surface;
  // An attached surface cannot be made again from here. The cleared flag is also how Detach
  // recognises it.
  m_restorable = 0;
  return true;
}

void CDD9Surface::Detach() {
  // A surface held with m_restorable at 0 came from Attach. One that was created or loaded is left
  // alone.
  if (m_surface && !m_restorable) Release();
}

DD9SurfaceDC* CDD9Surface::GetDC() {
  // A DC is a lock on the whole surface held until ReleaseDC, so it excludes Lock and a second DC.
  if (!m_surface || m_dc || m_locked) return nullptr;
  // Contexts exist for the formats a desktop bitmap can have.
  if (m_format != kFormatX8R8G8B8 && m_format != kFormatR5G6B5 && m_format != kFormatX1R5G5B5 &&
      m_format != kFormatR8G8B8) {
    Store(kInvalidCall);
    return nullptr;
  }
  LockedRect lr;
  const HRESULT hr = m_surface->lock_rect(&lr, nullptr, 0);
  Store(hr);
  if (failed(hr)) return nullptr;
  // The caller gets a pointer to a member, so it lasts no longer than this object, and its bits
  // are valid until ReleaseDC unlocks the surface. Width and height are in pixels, the pitch in
  // bytes.
  m_dcData = DD9SurfaceDC{m_format, int32_t(m_width), int32_t(m_height), lr.pitch,
                          static_cast<uint8_t*>(lr.bits)};
  m_dc = &m_dcData;
  return m_dc;
}

void CDD9Surface::ReleaseDC() {
  if (!m_dc) return;
  m_surface->unlock_rect();
  m_dc = nullptr;
}

bool CDD9Surface::Lock(const plat::Rect* rect, uint32_t flags) {
  if (!m_surface || m_locked || m_dc) return false;
  LockedRect lr;
  const HRESULT hr = m_surface->lock_rect(&lr, rect, flags);
  if (failed(hr)) {
    Store(hr);
    return false;
  }
  // m_bits points at the corner of the locked rectangle, not of the surface: for one starting at
  // (8, 4) with 4 bytes per pixel it lies 4 rows and 32 bytes in. Code using m_bits must count
  // from that corner.
  m_lockRect = rect ? *rect : Whole();
  m_pitch = lr.pitch;
  m_bits = static_cast<uint8_t*>(lr.bits);
  m_locked = 1;
  return true;
}

void CDD9Surface::Unlock() {
  if (!m_locked) return;
  m_surface->unlock_rect();
  m_locked = 0;
  m_pitch = 0;
  m_bits = nullptr;
}

// Default-pool surfaces are filled by the device, the others through a lock, which fails while a
// lock or a DC is open.
bool CDD9Surface::Fill(uint32_t colour, uint32_t) {
  if (!m_surface || !m_device) return false;
  SurfaceDesc desc;
  if (failed(m_surface->get_desc(&desc))) return false;
  if (desc.pool == kPoolDefault) {
    if (!m_device->GetDevice()) return false;
    // The colour comes with red in the low byte and the device wants it in the third, so red and
    // blue change places: 0x000000FF becomes 0xFFFF0000.
    const uint32_t c =
        0xFF000000u | (colour & 0xFF) << 16 | (colour >> 8 & 0xFF) << 8 | (colour >> 16 & 0xFF);
    const HRESULT hr = m_device->GetDevice()->color_fill(m_surface, nullptr, c);
    Store(hr);
    return !failed(hr);
  }
  uint32_t value;
  if (!FillValue(m_format, colour, &value)) return false;
  if (!Lock(nullptr, 0)) return false;
  // The first row is filled pixel by pixel (the value's low bytes first, as the surface stores
  // them), every other row is a copy of it.
  const size_t bpp = size_t(BytesPerPixel(m_format));
  uint8_t pixel[4];
  // A two-byte value 0xF800 gives the bytes 00 F8, repeated along the row by the index at % bpp.
  for (size_t b = 0; b < 4; ++b) pixel[b] = uint8_t(value >> (8 * b));
  const size_t rowBytes = size_t(m_width) * bpp;
  // The rows below are copied by rowBytes but stepped by the pitch, which may be larger, so
  // padding at the end of a row is not written.
  if (bpp >= 1 && bpp <= 4 && rowBytes > 0) {
    for (size_t at = 0; at < rowBytes; ++at) m_bits[at] = pixel[at % bpp];
    for (uint32_t y = 1; y < m_height; ++y)
      std::memcpy(m_bits + size_t(y) * size_t(m_pitch), m_bits, rowBytes);
  }
  Unlock();
  return true;
}

bool CDD9Surface::CopyFrom(int32_t x, int32_t y, CDD9Surface* source,
                           const plat::Rect* sourceRect) {
  if (!source || !m_device || !m_device->GetDevice() || !m_surface || !source->m_surface)
    return false;
  const plat::Rect sr = sourceRect ? *sourceRect : source->Whole();
  // The destination takes its size from the source, so nothing is scaled: a 32 x 16 source at (10,
  // 20) lands on {10, 20, 42, 36}.
  const plat::Rect dr{x, y, x + (sr.right - sr.left), y + (sr.bottom - sr.top)};
  SurfaceDesc desc;
  m_surface->get_desc(&desc);
  if (desc.pool == kPoolDefault) {
    const HRESULT hr =
        m_device->GetDevice()->stretch_rect(source->m_surface, &sr, m_surface, &dr, kFilterNone);
    Store(hr);
    return !failed(hr);
  }
  return CopyLocked(&dr, source, &sr, 0);
}

bool CDD9Surface::StretchFrom(const plat::Rect* destRect, CDD9Surface* source,
                              const plat::Rect* sourceRect, TextureFilter filter) {
  if (!source || !m_device || !m_device->GetDevice() || !m_surface || !source->m_surface)
    return false;
  SurfaceDesc mine, theirs;
  m_surface->get_desc(&mine);
  source->m_surface->get_desc(&theirs);
  // The device does the stretch when both surfaces are in its default pool. Any other pairing is
  // copied by the processor, which ignores the filter and picks the nearest earlier pixel.
  if (mine.pool == kPoolDefault && theirs.pool == kPoolDefault) {
    const HRESULT hr = m_device->GetDevice()->stretch_rect(source->m_surface, sourceRect, m_surface,
                                                           destRect, filter);
    Store(hr);
    return !failed(hr);
  }
  return CopyLocked(destRect, source, sourceRect, 0);
}

bool CDD9Surface::CopyLocked(const plat::Rect* destRect, CDD9Surface* source,
                             const plat::Rect* sourceRect, uint32_t) {
  // A surface cannot be copied onto itself here, since both ends have to be locked at once and an
  // object holds one lock at a time.
  if (!source || source == this || !m_surface || !source->m_surface) return false;
  if (m_format != source->m_format) return false;
  const int32_t bpp = BytesPerPixel(m_format);
  // Turns away the one-byte formats as well as those BytesPerPixel does not know.
  if (bpp < 2) return false;
  const plat::Rect sr = sourceRect ? *sourceRect : source->Whole();
  const plat::Rect dr = destRect ? *destRect : Whole();
  // Rectangles reaching outside either surface are refused, never read or written.
  if (!inside(sr, source->m_width, source->m_height) || !inside(dr, m_width, m_height))
    return false;
  const int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  const int32_t dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  // An empty rectangle on either side is a success with nothing to do. Leaving here also keeps dw
  // and dh from being zero in the divisions below.
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return true;
  if (!source->Lock(&sr, kLockReadOnly)) return false;
  if (!Lock(&dr, 0)) {
    source->Unlock();
    return false;
  }
  // Equal sizes are copied row by row, not as one block, because the two pitches may differ.
  if (sw == dw && sh == dh) {
    for (int32_t r = 0; r < dh; ++r)
      std::memcpy(m_bits + size_t(r) * size_t(m_pitch),
                  source->m_bits + size_t(r) * size_t(source->m_pitch), size_t(dw) * size_t(bpp));
  } else {
    for (int32_t r = 0; r < dh; ++r) {
      // Maps row r to source row r * sh / dh, rounded down: from 2 rows to 5 the source rows are
      // 0, 0, 0, 1, 1. As r stays below dh the result stays below sh, and the 64-bit product
      // cannot overflow. Columns work the same way.
      const uint8_t* srow = source->m_bits + size_t(int64_t(r) * sh / dh) * size_t(source->m_pitch);
      uint8_t* drow = m_bits + size_t(r) * size_t(m_pitch);
      for (int32_t c = 0; c < dw; ++c)
        std::memcpy(drow + size_t(c) * size_t(bpp),
                    srow + size_t(int64_t(c) * sw / dw) * size_t(bpp), size_t(bpp));
    }
  }
  Unlock();
  source->Unlock();
  return true;
}

// Draws unscaled and clips to the target. The result is false when the source rectangle reaches
// outside the surface or nothing is left after clipping; in both cases the device's last result is
// left as it was.
bool CDD9Surface::BltToRenderTarget(int32_t x, int32_t y, const plat::Rect* sourceRect) {
  if (!m_surface || !m_device || !m_device->GetDevice()) return false;
  Device* dev = m_device->GetDevice();
  SurfaceDesc td;
  HRESULT hr;
  Surface* target = render_target(dev, &td, &hr);
  if (!target) {
    Store(hr);
    return false;
  }
  plat::Rect sr = sourceRect ? *sourceRect : Whole();
  bool ok = false;
  if (inside(sr, m_width, m_height)) {
    plat::Rect dr{x, y, x + (sr.right - sr.left), y + (sr.bottom - sr.top)};
    // Each cut is made to both rectangles so that they stay the same size. At x = -5 a 32-wide
    // source starts at its column 5 and lands on column 0.
    if (dr.left < 0) {
      sr.left -= dr.left;
      dr.left = 0;
    }
    if (dr.top < 0) {
      sr.top -= dr.top;
      dr.top = 0;
    }
    // With a target 640 wide and a 32-wide source at x = 620, dr.right is 652, so both right edges
    // move in by 12 and 20 columns are drawn.
    if (dr.right > int(td.width)) {
      sr.right -= dr.right - int(td.width);
      dr.right = int(td.width);
    }
    if (dr.bottom > int(td.height)) {
      sr.bottom -= dr.bottom - int(td.height);
      dr.bottom = int(td.height);
    }
    // A picture wholly off the target ends up with its edges crossed: at x = -40 a 32-wide source
    // has left 40 and right 32. It is skipped here.
    if (sr.left < sr.right && sr.top < sr.bottom) {
      hr = put_on_target(dev, m_surface, sr, target, dr, kFilterNone);
      Store(hr);
      ok = !failed(hr);
    }
  }
  // render_target handed over a reference, so it is given back whether or not anything was drawn.
  target->release();
  return ok;
}

bool CDD9Surface::StretchToRenderTarget(const plat::Rect* destRect, const plat::Rect* sourceRect,
                                        TextureFilter filter) {
  if (!m_surface || !m_device || !m_device->GetDevice()) return false;
  Device* dev = m_device->GetDevice();
  SurfaceDesc td;
  HRESULT hr;
  Surface* target = render_target(dev, &td, &hr);
  if (!target) {
    Store(hr);
    return false;
  }
  // Unlike BltToRenderTarget this does not clip: the rectangles go to the device as given. Scaling
  // needs a default-pool surface; a 320 x 240 one in system memory covers just the top-left
  // quarter of a 640 x 480 target.
  const plat::Rect dr = destRect ? *destRect : plat::Rect{0, 0, int(td.width), int(td.height)};
  const plat::Rect sr = sourceRect ? *sourceRect : Whole();
  hr = put_on_target(dev, m_surface, sr, target, dr, filter);
  Store(hr);
  target->release();
  return !failed(hr);
}
