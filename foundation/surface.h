// CSurface: a 32-bit top-down picture in memory that frames are copied into (pixel for pixel,
// through its copy target CSurfaceDC) and that is then handed out as a bitmap for saving.
#pragma once

#include <cstdint>
#include <vector>

class CSurface;

// The pixels a surface hands out for saving while they are not its copy target's.
struct CSurfaceBitmap {
  const uint32_t* pixels = nullptr;  // 0xAARRGGBB, rows top to bottom
  int width = 0;
  int height = 0;
  int pitch = 0;  // pixels per row
};

// The copy target of a surface: pictures from surfaces and textures are copied into it 1:1.
class CSurfaceDC {
 public:
  int GetWidth() const;
  int GetHeight() const;
  // Copies width x height pixels (rows `pitch` pixels apart) to (x, y) of the surface, cut to
  // the surface. False when the surface's bitmap is handed out or there is nothing to copy.
  bool CopyFrom(int x, int y, const uint32_t* pixels, int width, int height, int pitch);

 private:
  friend class CSurface;
  explicit CSurfaceDC(CSurface* owner) : m_owner(owner) {}
  CSurface* m_owner;
};

class CSurface {
 public:
  CSurface();
  virtual ~CSurface();
  CSurface(const CSurface&) = delete;
  CSurface& operator=(const CSurface&) = delete;

  // A width x height surface, every pixel 0xFF000000; false (and empty) for a size below 1.
  bool Create(int width, int height);
  void Destroy();
  // Takes the pixels out of the copy target for saving; the same bitmap until SelectBitmap.
  // NULL without a surface.
  const CSurfaceBitmap* DeselectBitmap();
  void SelectBitmap();
  // NULL without a surface.
  CSurfaceDC* GetDC();
  // Every pixel opaque black.
  void Clear();

  char m_name[16];
  uint32_t* m_bits;  // NULL until created
  int m_width;
  int m_height;
  int m_pitch;  // pixels per row
  uint32_t m_redMask;
  uint32_t m_greenMask;
  uint32_t m_blueMask;
  uint32_t m_alphaMask;

 private:
  friend class CSurfaceDC;
  std::vector<uint32_t> m_store;
  CSurfaceDC m_dc;
  CSurfaceBitmap m_bitmap;
  bool m_selected;  // the pixels belong to the copy target
};
