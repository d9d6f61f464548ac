// Byte layouts of the pixel formats the device holds, and conversion to and from A8R8G8B8.
#include <cstring>

#include "platform/gpu/soft/pixel.h"
#include "platform/gpu/soft/soft.h"

namespace plat::gpu {

// An unlisted format gives 0, which make_store turns into a pitch of 0 and an empty buffer.
int format_bytes(Format f) {
  switch (f) {
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8:
    case kFormatA8B8G8R8:
    case kFormatX8B8G8R8:
      return 4;
    case kFormatR8G8B8:
      return 3;
    case kFormatR5G6B5:
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5:
    case kFormatA4R4G4B4:
    case kFormatA8R3G3B2:
    case kFormatA8P8:
    case kFormatA8L8:
      return 2;
    case kFormatA8:
      return 1;
    default:
      return 0;
  }
}

bool format_has_alpha(Format f) {
  switch (f) {
    case kFormatA8R8G8B8:
    case kFormatA8B8G8R8:
    case kFormatA1R5G5B5:
    case kFormatA4R4G4B4:
    case kFormatA8:
    case kFormatA8R3G3B2:
    case kFormatA8P8:
    case kFormatA8L8:
      return true;
    default:
      return false;
  }
}

uint32_t decode_pixel(Format f, const uint8_t* p) {
  return decode_inline(f, p);
}

// Takes `c` as A8R8G8B8 and writes format_bytes(f) bytes at `p`, which needs no alignment; an
// unlisted format writes nothing. Narrow channels keep their high bits without rounding:
// 0xFFFF8040 as R5G6B5 is 31, 32 and 8, packed to 0xFC08.
void encode_pixel(Format f, uint32_t c, uint8_t* p) {
  const uint32_t a = c >> 24, r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
  uint32_t v = 0;
  switch (f) {
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8:
      // The unused byte is stored as 255, so the pixel is opaque if read as A8R8G8B8.
      v = f == kFormatX8R8G8B8 ? (c | 0xFF000000u) : c;
      std::memcpy(p, &v, 4);
      return;
    case kFormatA8B8G8R8:
    case kFormatX8B8G8R8:
      // Red and blue trade places: 0x80112233 becomes 0x80332211.
      v = (f == kFormatX8B8G8R8 ? 0xFF000000u : a << 24) | b << 16 | g << 8 | r;
      std::memcpy(p, &v, 4);
      return;
    case kFormatR8G8B8:
      p[0] = uint8_t(b);
      p[1] = uint8_t(g);
      p[2] = uint8_t(r);
      return;
    case kFormatA8:
      p[0] = uint8_t(a);
      return;
    case kFormatR5G6B5:
      v = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
      break;
    case kFormatX1R5G5B5:
      v = 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
      break;
    case kFormatA1R5G5B5:
      // One bit of alpha: 128 and above give 1, 127 and below give 0.
      v = (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
      break;
    case kFormatA4R4G4B4:
      v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
      break;
    case kFormatA8R3G3B2:
      v = a << 8 | (r >> 5) << 5 | (g >> 5) << 2 | (b >> 6);
      break;
    // The weights sum to 256, so white stays 255: (255 * 256 + 128) >> 8.
    case kFormatA8L8:
      // Luminance by the usual integer weights of the three channels.
      v = a << 8 | ((r * 77 + g * 150 + b * 29 + 128) >> 8);
      break;
    // No palette index is looked for: the low byte is 0 and only alpha survives.
    case kFormatA8P8:
      v = a << 8;
      break;
    default:
      return;
  }
  // Only the two-byte formats get here, stored low byte first.
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

std::unique_ptr<Surface::Store> make_store(uint32_t width, uint32_t height, Format format) {
  auto s = std::make_unique<Surface::Store>();
  s->format = format;
  s->width = width;
  s->height = height;
  // Rows are padded to a multiple of 16 bytes: six R8G8B8 pixels take 18 bytes and get a pitch of
  // 32.
  s->pitch = int32_t((size_t(width) * size_t(format_bytes(format)) + 15) & ~size_t(15));
  s->bytes.assign(size_t(s->pitch) * height, 0);
  return s;
}

}  // namespace plat::gpu
