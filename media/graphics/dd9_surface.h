// CDD9Surface: one device surface (made here, decoded from an archive member, or borrowed),
// with locking, a drawing context, fills and copies between surfaces and onto the render target.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/max_path.h"
#include "media/graphics/d3d9.h"
#include "media/graphics/pixel_convert.h"

// The "device context" a surface hands out: its pixels, locked while the context is out.
struct DD9SurfaceDC {
  D3DFORMAT format;
  int32_t width, height;
  int32_t pitch;
  uint8_t* bits;
};

// The whole of an archive member (or, with no archive, a file) in *bytes; false when it cannot be
// opened, is empty or cannot be read whole.
bool ReadArchiveMember(const char* member, const char* archive, std::vector<uint8_t>* bytes);

struct DecodedPicture;

class CDD9Surface {
 public:
  CDD9Surface();
  virtual ~CDD9Surface();
  CDD9Surface(const CDD9Surface&) = delete;
  CDD9Surface& operator=(const CDD9Surface&) = delete;

  void Release();
  bool CreateOffscreen(CD3D9* device, int32_t width, int32_t height, D3DFORMAT format,
                       bool systemMemory);
  bool LoadFromArchive(CD3D9* device, D3DFORMAT format, const char* member, const char* archive,
                       bool systemMemory);
  bool Restore(CD3D9* device);
  bool Attach(CD3D9* device, plat::gpu::Surface* surface);
  void Detach();
  DD9SurfaceDC* GetDC();
  void ReleaseDC();
  bool Lock(const plat::Rect* rect, uint32_t flags);
  void Unlock();
  bool Fill(uint32_t colour, uint32_t unused);
  bool CopyFrom(int32_t x, int32_t y, CDD9Surface* source, const plat::Rect* sourceRect);
  bool StretchFrom(const plat::Rect* destRect, CDD9Surface* source, const plat::Rect* sourceRect,
                   plat::gpu::TextureFilter filter);
  bool CopyLocked(const plat::Rect* destRect, CDD9Surface* source, const plat::Rect* sourceRect,
                  uint32_t unused);
  bool BltToRenderTarget(int32_t x, int32_t y, const plat::Rect* sourceRect);
  bool StretchToRenderTarget(const plat::Rect* destRect, const plat::Rect* sourceRect,
                             plat::gpu::TextureFilter filter);

  plat::gpu::Surface* GetSurface() const { return m_surface; }
  CD3D9* GetDevice() const { return m_device; }
  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  D3DFORMAT GetFormat() const { return m_format; }
  bool IsLocked() const { return m_locked != 0; }
  int32_t GetPitch() const { return m_pitch; }
  uint8_t* GetBits() const { return m_bits; }
  const plat::Rect& GetLockRect() const { return m_lockRect; }
  bool IsRestorable() const { return m_restorable != 0; }

 private:
  plat::Rect Whole() const { return plat::Rect{0, 0, int(m_width), int(m_height)}; }
  // CreateOffscreen over the picture's rows, taken over (a 32-bit colour format only).
  bool CreateOver(CD3D9* device, DecodedPicture& picture, D3DFORMAT format, bool systemMemory);
  // Takes a surface just made as this one's, with what a restore makes it again from.
  void Adopt(plat::gpu::Surface* s, CD3D9* device, int32_t width, int32_t height, D3DFORMAT made,
             D3DFORMAT requested, bool systemMemory);
  void Store(HRESULT hr) const;

  plat::gpu::Surface* m_surface = nullptr;
  CD3D9* m_device = nullptr;
  DD9SurfaceDC m_dcData{};
  DD9SurfaceDC* m_dc = nullptr;
  plat::Rect m_lockRect;
  uint32_t m_locked = 0;
  int32_t m_pitch = 0;
  uint8_t* m_bits = nullptr;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  D3DFORMAT m_format = plat::gpu::kFormatUnknown;
  uint8_t m_restorable = 0;
  uint8_t m_fromArchive = 0;
  D3DFORMAT m_requestedFormat = plat::gpu::kFormatUnknown;
  uint8_t m_systemMemory = 0;
  char m_memberName[kMaxPath] = {};
  char m_archiveName[kMaxPath] = {};
  int32_t m_restoreWidth = 0;
  int32_t m_restoreHeight = 0;
};

// Bytes of one pixel; -1 for a format the copies do not handle.
int32_t BytesPerPixel(D3DFORMAT format);
