// CSurface and its copy target.
#include "foundation/surface.h"

#include <algorithm>
#include <cstring>

#include "foundation/util.h"

// Holds a block of 32-bit pixels that CopyFrom fills and DeselectBitmap hands out for saving.
// m_store owns the memory, while m_bits and m_bitmap point into it and are set and reset together
// with it in Create and Destroy. m_selected decides whose turn it is: copies are accepted while it
// is set, and SelectBitmap must follow DeselectBitmap before drawing can go on.
CSurface::CSurface()
    : m_bits(nullptr),
      m_width(0),
      m_height(0),
      m_pitch(0),
      m_redMask(0xFF0000),
      m_greenMask(0xFF00),
      m_blueMask(0xFF),
      m_alphaMask(0xFF000000),
      m_dc(this),
      m_selected(false) {
  std::memset(m_name, 0, sizeof m_name);
}

CSurface::~CSurface() {
  Destroy();
}

bool CSurface::Create(int width, int height) {
  Destroy();
  if (width <= 0 || height <= 0) return false;
  // Both factors are widened first, because their product could overflow an int.
  m_store.assign(size_t(width) * size_t(height), 0);
  m_bits = m_store.data();
  m_width = width;
  m_height = height;
  m_pitch = width;  // rows of 32-bit pixels need no padding
  m_bitmap = CSurfaceBitmap{m_bits, width, height, width};
  Clear();
  m_selected = true;
  DebugLog("情報：CSurface::Create サーフェスを作成 (%s)\n", m_name);
  return true;
}

void CSurface::Destroy() {
  m_store.clear();
  m_store.shrink_to_fit();
  m_bits = nullptr;
  m_width = m_height = m_pitch = 0;
  // A bitmap pointer handed out earlier stays valid, since it points at this member, but it now
  // describes an empty picture.
  m_bitmap = CSurfaceBitmap{};
  m_selected = false;
}

const CSurfaceBitmap* CSurface::DeselectBitmap() {
  if (!m_bits) return nullptr;
  m_selected = false;
  return &m_bitmap;
}

void CSurface::SelectBitmap() {
  if (m_bits) m_selected = true;
}

CSurfaceDC* CSurface::GetDC() {
  return m_bits ? &m_dc : nullptr;
}

void CSurface::Clear() {
  if (m_bits) std::fill(m_store.begin(), m_store.end(), 0xFF000000u);
}

int CSurfaceDC::GetWidth() const {
  return m_owner->m_width;
}
int CSurfaceDC::GetHeight() const {
  return m_owner->m_height;
}

bool CSurfaceDC::CopyFrom(int x, int y, const uint32_t* pixels, int width, int height, int pitch) {
  CSurface& s = *m_owner;
  if (!s.m_bits || !s.m_selected || !pixels || width <= 0 || height <= 0 || pitch < width)
    return false;
  // Cut the block to the surface.
  int sx = 0, sy = 0;
  // The part left of the surface is skipped in the source: x = -3 with width 10 gives sx = 3,
  // width 7 and x = 0.
  if (x < 0) sx = -x, width += x, x = 0;
  if (y < 0) sy = -y, height += y, y = 0;
  width = std::min(width, s.m_width - x);
  height = std::min(height, s.m_height - y);
  // A block wholly outside the surface counts as copied, not as a failure.
  if (width <= 0 || height <= 0) return true;
  for (int r = 0; r < height; ++r) {
    const uint32_t* src = pixels + size_t(sy + r) * size_t(pitch) + size_t(sx);
    std::memcpy(s.m_bits + size_t(y + r) * size_t(s.m_pitch) + size_t(x), src,
                size_t(width) * sizeof(uint32_t));
  }
  return true;
}
