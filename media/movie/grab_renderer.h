// CGrabRenderer: the renderer of the copying movie mode. It keeps the newest picture as a
// 24-bit bitmap (blue, green, red; rows padded to four bytes) that the draw thread copies into a
// work surface.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "media/graphics/d3d9.h"
#include "platform/movie/movie.h"
#include "platform/window/window.h"

class CDD9Surface;

// The header of the bitmap the pictures are kept in (height negative: top row first).
struct GrabBitmapHeader {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitCount = 24;
  uint32_t sizeImage = 0;
};

// One picture as delivered: its bytes, their count and its header.
struct GrabSample {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  uint16_t bitCount = 24;
};

class CGrabRenderer {
 public:
  CGrabRenderer(plat::WindowHandle notifyWindow, HRESULT* result);
  CGrabRenderer(const CGrabRenderer&) = delete;
  CGrabRenderer& operator=(const CGrabRenderer&) = delete;

  uint32_t AddRef();
  uint32_t Release();  // deletes the object at 0

  // Only uncompressed 24-bit pictures are taken.
  HRESULT CheckMediaType(plat::FrameFormat format, uint16_t bitCount);
  // The connected picture size: the bitmap is made for it.
  HRESULT SetMediaType(int32_t width, int32_t height);
  // Movie thread: the picture into the bitmap at once.
  HRESULT DoRenderSample(const plat::VideoFrame& frame);
  // Copies a sample into the bitmap when its size is the bitmap's (rows padded as a bitmap's).
  void CopySampleToDib(const GrabSample& sample);
  // Draw thread: the newest picture into a surface of the video size (top-left part when the
  // sizes differ); false without a picture or when the surface cannot be locked.
  bool CopyToSurface(CDD9Surface* surface);

  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  const GrabBitmapHeader& GetHeader() const { return m_header; }
  // Pictures copied into the bitmap so far.
  uint64_t GetCopiedCount();
  // The bitmap's bytes (for a caller that holds no lock: a copy).
  std::vector<uint8_t> CopyDibBits();

 private:
  ~CGrabRenderer();
  void CreateDib(int32_t width, int32_t height);

  std::vector<uint8_t> m_dibBits;  // empty before a format is set
  GrabBitmapHeader m_header;
  int32_t m_width = 0, m_height = 0;
  std::atomic<int32_t> m_refs{1};
  std::mutex m_lock;  // the bitmap
  uint64_t m_copied = 0;
};
