// The renderer of the copying movie mode.
#include "media/movie/grab_renderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "media/graphics/dd9_surface.h"

namespace {

using plat::gpu::kFail;
using plat::gpu::kOk;
// A non-negative HRESULT passes as success, so callers of CheckMediaType must compare with kOk to
// notice a refusal.
constexpr HRESULT kFalse = 1;

// Rounds a row up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, rounded to 128, so 16
// bytes instead of 15.
int32_t DibStride(int32_t width, uint16_t bitCount) {
  return int32_t(((int64_t(bitCount) * width + 31) & ~int64_t(31)) / 8);
}

}  // namespace

// The game draws every frame anyway, so the window is not asked to repaint after a picture.
CGrabRenderer::CGrabRenderer(plat::WindowHandle, HRESULT* result) {
  if (result) *result = kOk;
}

CGrabRenderer::~CGrabRenderer() = default;

uint32_t CGrabRenderer::AddRef() {
  return uint32_t(++m_refs);
}

uint32_t CGrabRenderer::Release() {
  // The count is kept in a local because no member may be touched after the delete.
  const int32_t left = --m_refs;
  if (left == 0) delete this;
  return uint32_t(left);
}

HRESULT CGrabRenderer::CheckMediaType(plat::FrameFormat format, uint16_t bitCount) {
  return format == plat::FrameFormat::rgb24 && bitCount == 24 ? kOk : kFalse;
}

HRESULT CGrabRenderer::SetMediaType(int32_t width, int32_t height) {
  CreateDib(width, height);
  return kOk;
}

void CGrabRenderer::CreateDib(int32_t width, int32_t height) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Clearing first means a refused size leaves an empty bitmap, which the copy functions treat as
  // having no picture.
  m_header = GrabBitmapHeader{};
  m_dibBits.clear();
  m_width = m_height = 0;
  if (width < 1 || height == 0) return;
  const int32_t h = std::abs(height);
  m_header.width = width;
  // A negative height marks a top-down bitmap, whatever sign came in, so row 0 is the top row.
  m_header.height = -h;
  m_header.bitCount = 24;
  // For 5 x 4 pixels this is 16 * 4 = 64 bytes, the exact size a sample must have.
  m_header.sizeImage = uint32_t(DibStride(width, 24)) * uint32_t(h);
  m_dibBits.assign(m_header.sizeImage, 0);
  m_width = width;
  m_height = h;
}

HRESULT CGrabRenderer::DoRenderSample(const plat::VideoFrame& frame) {
  GrabSample s;
  s.data = frame.pixels;
  s.size = uint32_t(int64_t(frame.stride) * frame.height);
  s.width = frame.width;
  s.height = frame.height;
  s.stride = frame.stride;
  CopySampleToDib(s);
  return kOk;
}

void CGrabRenderer::CopySampleToDib(const GrabSample& sample) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!sample.data || m_dibBits.empty()) return;
  // The bitmap's rows are padded to four bytes, and so are the samples' rows: comparing with the
  // unpadded width x height x 3 would refuse every picture of a width that needs padding.
  if (sample.bitCount != m_header.bitCount || sample.size != m_header.sizeImage) return;
  std::memcpy(m_dibBits.data(), sample.data, sample.size);
  ++m_copied;
}

bool CGrabRenderer::CopyToSurface(CDD9Surface* surface) {
  if (!surface || !surface->GetSurface()) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  // Until a first sample arrives the bitmap holds only zeros, which should not reach the surface.
  // Testing this before the surface is locked means the early exits have nothing to unlock.
  if (m_dibBits.empty() || m_copied == 0) return false;
  if (!surface->Lock(nullptr, 0)) return false;
  const D3DFORMAT f = surface->GetFormat();
  const int bpp = plat::gpu::format_bytes(f);
  // The picture is cropped to the smaller size, not scaled.
  const int32_t rows = std::min<int32_t>(m_height, int32_t(surface->GetHeight()));
  const int32_t cols = std::min<int32_t>(m_width, int32_t(surface->GetWidth()));
  // Taken from the full picture width, not from cols, or a cropped copy would start each later row
  // at the wrong byte.
  const int32_t stride = DibStride(m_width, 24);
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* src = m_dibBits.data() + size_t(y) * size_t(stride);
    uint8_t* dst = surface->GetBits() + size_t(y) * size_t(surface->GetPitch());
    // Both layouts store blue, green, red in that order, so the bytes copy directly and the fourth
    // is set to opaque. Other formats go through a slower decode and encode per pixel.
    if (f == plat::gpu::kFormatX8R8G8B8 || f == plat::gpu::kFormatA8R8G8B8) {
      for (int32_t x = 0; x < cols; ++x) {
        dst[x * 4 + 0] = src[x * 3 + 0];
        dst[x * 4 + 1] = src[x * 3 + 1];
        dst[x * 4 + 2] = src[x * 3 + 2];
        dst[x * 4 + 3] = 0xFF;
      }
    } else if (bpp > 0) {
      for (int32_t x = 0; x < cols; ++x)
        plat::gpu::encode_pixel(f, plat::gpu::decode_pixel(plat::gpu::kFormatR8G8B8, src + x * 3),
                                dst + x * bpp);
    }
  }
  surface->Unlock();
  return true;
}

uint64_t CGrabRenderer::GetCopiedCount() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_copied;
}

// Returns a copy made under the lock, so the caller can read it while new samples overwrite the
// bitmap.
std::vector<uint8_t> CGrabRenderer::CopyDibBits() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_dibBits;
}
