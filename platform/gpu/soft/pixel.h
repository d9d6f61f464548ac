// Pixel decoding inlined into the samplers; decode_pixel is the same function out of line.
#pragma once

#include <cstring>

#include "platform/gpu/gpu.h"

namespace plat::gpu {

namespace pixel_detail {

// Widens an n-bit channel to 8 bits by repeating its top bits.
inline uint32_t widen(uint32_t v, int bits) {
  // Zero stays 0 and the largest value becomes 255: with 5 bits, 31 gives 248 | 7 = 255 and 16
  // gives 128 | 4 = 132. Callers mask v to its width first, as higher bits would spill past 8
  // bits.
  switch (bits) {
    case 1:
      return v ? 255 : 0;
    case 2:
      return v * 0x55;
    case 3:
      return (v << 5) | (v << 2) | (v >> 1);
    case 4:
      return v * 0x11;
    case 5:
      return (v << 3) | (v >> 2);
    case 6:
      return (v << 2) | (v >> 4);
    default:
      return v;
  }
}

// Nothing is masked here, so each channel must already be at most 255.
inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

}  // namespace pixel_detail

using pixel_detail::argb;
using pixel_detail::widen;

// Returns an A8R8G8B8 word whatever the source format. The first switch handles 32-bit, 24-bit and
// A8 pixels; the rest fall through to the two-byte read.
inline uint32_t decode_inline(Format f, const uint8_t* p) {
  uint32_t w;
  switch (f) {
    case kFormatA8R8G8B8:
      std::memcpy(&w, p, 4);
      return w;
    case kFormatX8R8G8B8:
      std::memcpy(&w, p, 4);
      return w | 0xFF000000u;
    case kFormatA8B8G8R8:
      std::memcpy(&w, p, 4);
      // Green and alpha stay while red and blue trade places: 0x80112233 becomes 0x80332211.
      return (w & 0xFF00FF00u) | (w >> 16 & 0xFF) | (w & 0xFF) << 16;
    case kFormatX8B8G8R8:
      std::memcpy(&w, p, 4);
      return 0xFF000000u | (w & 0x0000FF00u) | (w >> 16 & 0xFF) | (w & 0xFF) << 16;
    case kFormatR8G8B8:
      return argb(255, p[2], p[1], p[0]);
    case kFormatA8:
      return uint32_t(p[0]) << 24;
    default:
      break;
  }
  // Two bytes are read, low one first, even for a format that then returns 0.
  const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
  switch (f) {
    case kFormatR5G6B5:
      // For example 0x8410 splits into 16, 32 and 16, which widen to 132, 130 and 132.
      return argb(255, widen(v >> 11, 5), widen(v >> 5 & 63, 6), widen(v & 31, 5));
    case kFormatX1R5G5B5:
      return argb(255, widen(v >> 10 & 31, 5), widen(v >> 5 & 31, 5), widen(v & 31, 5));
    case kFormatA1R5G5B5:
      return argb(widen(v >> 15, 1), widen(v >> 10 & 31, 5), widen(v >> 5 & 31, 5),
                  widen(v & 31, 5));
    case kFormatA4R4G4B4:
      return argb(widen(v >> 12, 4), widen(v >> 8 & 15, 4), widen(v >> 4 & 15, 4),
                  widen(v & 15, 4));
    case kFormatA8R3G3B2:
      // The high byte is alpha and the low byte packs the colour: 0x80E0 gives 0x80FF0000.
      return argb(v >> 8, widen(v >> 5 & 7, 3), widen(v >> 2 & 7, 3), widen(v & 3, 2));
    case kFormatA8L8:
      return argb(v >> 8, v & 255, v & 255, v & 255);
    case kFormatA8P8:
      // No palettes here: only the alpha of such a texture is ever used.
      return argb(v >> 8, 0, 0, 0);
    default:
      return 0;
  }
}

}  // namespace plat::gpu
