// The presenter of the texture movie modes.
#include "media/movie/vmr_allocator.h"

#include <algorithm>
#include <cstring>

#include "media/graphics/dd9_surface.h"
#include "media/graphics/dd9_texture.h"

namespace {

// Puts decoded pictures into a ring of device surfaces and copies each one on into the player's
// target texture. InitializeDevice makes the surfaces and the target, DeliverFrame fills the next
// surface and presents it, and ChangeD3DDevice repeats the last successful allocation on a new
// device. The mutex guards surfaces, sizes and device pointer and is not recursive, so methods
// whose names end in Locked expect the caller to hold it already.
constexpr HRESULT kPointer = int32_t(0x80004003u);
using plat::gpu::failed;
using plat::gpu::kFail;
using plat::gpu::kOk;

}  // namespace

CVMRAllocator::CVMRAllocator(CD3D9* device, CDD9Texture* target)
    : m_device(device), m_target(target) {}

CVMRAllocator::~CVMRAllocator() {
  FreeSurfaces();
}

uint32_t CVMRAllocator::AddRef() {
  return uint32_t(++m_refs);
}

uint32_t CVMRAllocator::Release() {
  // The new count is kept in a local, because the members are gone once the object has deleted
  // itself.
  const int32_t left = --m_refs;
  if (left == 0) delete this;
  return uint32_t(left);
}

HRESULT CVMRAllocator::InitializeDevice(uint32_t, VMR9AllocationInfo* info, uint32_t* bufferCount) {
  if (!bufferCount || !info) return kPointer;
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_device || !m_device->GetDevice() || !m_target || info->width < 1 || info->height < 1)
    return kFail;
  // The Locked form is needed here: FreeSurfaces would take the mutex a second time.
  FreeSurfacesLocked();
  // Plain surfaces in the default pool: the pictures are written into them by the processor
  // and copied into the target by the device.
  std::vector<plat::gpu::Surface*> made;
  for (uint32_t i = 0; i < *bufferCount; ++i) {
    plat::gpu::Surface* s = nullptr;
    const HRESULT hr = m_device->GetDevice()->create_offscreen_plain_surface(
        uint32_t(info->width), uint32_t(info->height), info->format, plat::gpu::kPoolDefault, &s);
    if (failed(hr)) {
      m_device->m_lastResult = hr;
      // New surfaces stay in the local list until everything has succeeded, so a failure releases
      // exactly those made so far and leaves m_surfaces empty.
      for (plat::gpu::Surface* m : made) m->release();
      return hr;
    }
    made.push_back(s);
  }
  // A restored target was made again at its reduced size without the clamp; it is made anew
  // here so that the clamped creation is not refused for a texture that still has tiles.
  m_target->Release();
  if (!m_target->CreateClamped(m_device, info->width, info->height, false, true,
                               m_device->GetDisplayFormat())) {
    for (plat::gpu::Surface* m : made) m->release();
    return kFail;
  }
  m_videoWidth = info->width;
  m_videoHeight = info->height;
  // Read back from the target, since clamping can make it smaller than the movie.
  m_targetWidth = m_target->GetDisplayWidth();
  m_targetHeight = m_target->GetDisplayHeight();
  m_surfaces = std::move(made);
  // Remembered for ChangeD3DDevice. Only a successful allocation gets here, so a failed one leaves
  // the earlier values in place.
  m_lastInfo = *info;
  m_lastBufferCount = *bufferCount;
  m_next = 0;
  return kOk;
}

HRESULT CVMRAllocator::TerminateDevice(uint32_t) {
  FreeSurfaces();
  return kOk;
}

// The surface goes out with a reference added for the caller, who must release it.
HRESULT CVMRAllocator::GetSurface(uint32_t, uint32_t index, uint32_t, plat::gpu::Surface** out) {
  if (!out) return kPointer;
  std::lock_guard<std::mutex> lock(m_lock);
  if (index >= m_surfaces.size()) return kFail;
  *out = m_surfaces[index];
  (*out)->add_ref();
  return kOk;
}

void CVMRAllocator::FreeSurfaces() {
  std::lock_guard<std::mutex> lock(m_lock);
  FreeSurfacesLocked();
}

// Sizes return to their initial values, but m_lastInfo and m_lastBufferCount stay, so the
// allocation can be repeated after the surfaces are gone.
void CVMRAllocator::FreeSurfacesLocked() {
  for (plat::gpu::Surface* s : m_surfaces) s->release();
  m_surfaces.clear();
  m_targetWidth = m_targetHeight = 0;
  m_videoWidth = m_videoHeight = 1;
}

HRESULT CVMRAllocator::ChangeD3DDevice(CD3D9* device) {
  VMR9AllocationInfo info;
  uint32_t count;
  {
    // The block ends the lock before InitializeDevice takes the same mutex; holding it across that
    // call would deadlock. The request is copied out so that it can be used without the lock.
    std::lock_guard<std::mutex> lock(m_lock);
    FreeSurfacesLocked();
    m_device = device;
    info = m_lastInfo;
    count = m_lastBufferCount;
  }
  if (count == 0) return kOk;  // never allocated: nothing to follow
  return InitializeDevice(kVMRUserId, &info, &count);
}

HRESULT CVMRAllocator::StartPresenting(uint32_t) {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_device ? kOk : kFail;
}

HRESULT CVMRAllocator::StopPresenting(uint32_t) {
  return kOk;
}

HRESULT CVMRAllocator::PresentImage(uint32_t, plat::gpu::Surface* surface) {
  std::lock_guard<std::mutex> lock(m_lock);
  return PresentLocked(surface);
}

HRESULT CVMRAllocator::PresentLocked(plat::gpu::Surface* surface) {
  CDD9Surface source;
  // The wrapper only borrows the surface for the copy and is detached whether or not the copy
  // worked.
  if (!source.Attach(m_device, surface)) return kFail;
  const bool ok = m_target->CopyFromSurface(&source, nullptr);
  source.Detach();
  return ok ? kOk : kFail;
}

void CVMRAllocator::DeliverFrame(const plat::VideoFrame& frame) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_surfaces.empty() || !frame.pixels) return;
  // Goes round the ring: with three surfaces the indices run 0, 1, 2, 0. A surface that then fails
  // to lock still uses up its turn.
  plat::gpu::Surface* s = m_surfaces[m_next++ % m_surfaces.size()];
  plat::gpu::SurfaceDesc desc;
  s->get_desc(&desc);
  plat::gpu::LockedRect lr;
  if (failed(s->lock_rect(&lr, nullptr, 0))) return;
  // Both sizes are clamped, so a 640x480 picture in a 320x240 surface fills it with its top-left
  // part, unscaled.
  const int rows = std::min<int>(frame.height, int(desc.height));
  const int cols = std::min<int>(frame.width, int(desc.width));
  const int bpp = plat::gpu::format_bytes(desc.format);
  auto* dst = static_cast<uint8_t*>(lr.bits);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* src = frame.pixels + size_t(y) * size_t(frame.stride);
    uint8_t* d = dst + size_t(y) * size_t(lr.pitch);
    // Both formats share the picture's four-byte layout, so a row is copied whole. It goes row by
    // row because the stride of the picture and the pitch of the surface may differ.
    if (desc.format == plat::gpu::kFormatX8R8G8B8 || desc.format == plat::gpu::kFormatA8R8G8B8) {
      std::memcpy(d, src, size_t(cols) * 4);
    } else {
      for (int x = 0; x < cols; ++x)
        plat::gpu::encode_pixel(desc.format,
                                plat::gpu::decode_pixel(plat::gpu::kFormatX8R8G8B8, src + x * 4),
                                d + x * bpp);
    }
  }
  // Unlocked before presenting, because the device copies from this surface next.
  s->unlock_rect();
  // The time moves on only when the copy succeeded, so it belongs to the picture the target really
  // holds.
  if (!failed(PresentLocked(s))) m_presented = frame.time_us;
}

uint32_t CVMRAllocator::GetSurfaceCount() {
  std::lock_guard<std::mutex> lock(m_lock);
  return uint32_t(m_surfaces.size());
}

int32_t CVMRAllocator::GetVideoWidth() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_videoWidth;
}

int32_t CVMRAllocator::GetVideoHeight() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_videoHeight;
}

int32_t CVMRAllocator::GetTargetWidth() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_targetWidth;
}

int32_t CVMRAllocator::GetTargetHeight() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_targetHeight;
}

int64_t CVMRAllocator::GetPresentedTime() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_presented;
}
