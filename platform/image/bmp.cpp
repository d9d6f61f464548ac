// BMP reading: core and info headers (up to the fifth version), palettes, bit fields and the two
// run-length codings. Every offset and size is checked against the buffer before it is used.
#include <algorithm>
#include <cstring>

#include "platform/image/codecs_internal.h"

namespace plat::image_detail {
namespace {

// Turns a BMP file held in memory into rows of 0xAARRGGBB pixels, top row first. parse reads the
// headers into a Header, and the decoders rely on the ranges it has checked, so it has to succeed
// before they run. bmp_decode_into then builds a colour table and hands over to decode_rle for the
// two run-length codings or to decode_packed for the rest. bmp_decode allocates a buffer and goes
// through bmp_decode_into, while bmp_info stops after the headers.
constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

uint16_t le16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
  // The bytes are widened before the shift: a top byte of 0x80 or more shifted by 24 would not fit
  // a signed int.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One channel of a bit-field pixel: where it sits and how to widen it to 8 bits.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;  // mask >> shift

  // Counts the zero bits below the mask, so 0x7C00 gives shift 10 and max 31. A zero mask returns
  // early because the loop would find no set bit to stop at.
  explicit Field(uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  // Contiguous masks only: a mask with holes has no sensible 8-bit meaning.
  bool valid() const { return mask == 0 || (max & (max + 1)) == 0; }
  // Scales 0..max to 0..255 with rounding: with max 31, x = 16 gives (4080 + 15) / 31 = 132 and x
  // = 31 gives 255. The product is 64 bits wide because a mask may cover all 32 bits. An absent
  // channel reads as 0, which also keeps max = 0 out of the division.
  uint32_t get(uint32_t v) const {
    if (!mask) return 0;
    uint32_t x = (v & mask) >> shift;
    return uint32_t((uint64_t(x) * 255 + max / 2) / max);
  }
};

struct Header {
  int width = 0;
  int height = 0;  // always positive here
  bool top_down = false;
  int bpp = 0;
  uint32_t compression = kRgb;
  uint32_t pixel_offset = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  size_t palette_offset = 0;
  uint32_t palette_count = 0;
  int palette_entry = 4;  // bytes per entry: 3 with the core header
};

bool parse(const uint8_t* data, size_t size, Header* h, std::string* error) {
  if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return fail(error, "not a BMP file");
  h->pixel_offset = le32(data + 10);
  const uint8_t* d = data + 14;
  uint32_t header_size = le32(d);
  // The first check makes size at least 26, so size - 14 cannot wrap. Once this passes, the fixed
  // offsets read below lie inside the buffer for each accepted header size.
  if (header_size < 12 || header_size > size - 14) return fail(error, "BMP header truncated");
  int64_t width, height;
  int planes;
  if (header_size == 12) {
    width = le16(d + 4);
    // The core header's height goes through int16_t to keep its sign, while its width is read as
    // unsigned.
    height = int16_t(le16(d + 6));
    planes = le16(d + 8);
    h->bpp = le16(d + 10);
    h->palette_entry = 3;
  } else if (header_size == 40 || header_size == 52 || header_size == 56 || header_size == 108 ||
             header_size == 124) {
    width = int32_t(le32(d + 4));
    height = int32_t(le32(d + 8));
    planes = le16(d + 12);
    h->bpp = le16(d + 14);
    h->compression = le32(d + 16);
    h->palette_count = le32(d + 32);
  } else {
    return fail(error, "unsupported BMP header size");
  }
  if (planes != 1) return fail(error, "BMP plane count is not 1");
  if (height < 0) {
    h->top_down = true;
    // Negating in 64 bits keeps the most negative 32-bit height from overflowing; size_allowed
    // then bounds both sides before they are narrowed to int.
    height = -height;
  }
  if (width <= 0 || height <= 0) return fail(error, "BMP has no pixels");
  if (!size_allowed(width, height, error)) return false;
  h->width = int(width);
  h->height = int(height);

  switch (h->bpp) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return fail(error, "unsupported BMP bit depth");
  }
  size_t after_header = 14 + size_t(header_size);
  switch (h->compression) {
    case kRgb:
      // Without bit fields, 16-bit pixels are read as 5-5-5 and 32-bit ones as 8-8-8. The alpha
      // mask stays 0, so the spare top bits are ignored and the pixels come out opaque.
      if (h->bpp == 16) {
        h->masks[0] = 0x7C00, h->masks[1] = 0x03E0, h->masks[2] = 0x001F;
      } else if (h->bpp == 32) {
        h->masks[0] = 0xFF0000, h->masks[1] = 0xFF00, h->masks[2] = 0xFF;
      }
      break;
    case kRle8:
      if (h->bpp != 8) return fail(error, "RLE8 needs 8 bits per pixel");
      break;
    case kRle4:
      if (h->bpp != 4) return fail(error, "RLE4 needs 4 bits per pixel");
      break;
    case kBitFields:
    case kAlphaBitFields: {
      if (h->bpp != 16 && h->bpp != 32) return fail(error, "bit fields need 16 or 32 bits");
      int count = h->compression == kAlphaBitFields ? 4 : 3;
      const uint8_t* m;
      if (header_size == 40) {
        // The masks follow the header.
        if (after_header + size_t(count) * 4 > size) return fail(error, "BMP masks truncated");
        m = data + after_header;
        // Moves past the masks, so that the palette and pixel offset checks below start from the
        // true end of the headers.
        after_header += size_t(count) * 4;
      } else {
        // Inside the header: three masks in the 52-byte form, four from 56 bytes on.
        m = d + 40;
        // The header size decides here, not the compression value: a header of 56 bytes or more
        // supplies an alpha mask even with kBitFields.
        count = header_size >= 56 ? 4 : 3;
      }
      for (int i = 0; i < count; ++i) h->masks[i] = le32(m + 4 * i);
      break;
    }
    default:
      return fail(error, "unsupported BMP compression");
  }
  if ((h->compression == kRle4 || h->compression == kRle8) && h->top_down)
    return fail(error, "run-length BMP cannot be top-down");
  for (uint32_t mask : h->masks) {
    // A mask of 0x7C00 has max 31, and 31 & 32 is 0, so it passes; a mask of 5 gives 5 & 6 = 4 and
    // is refused.
    if (!Field(mask).valid()) return fail(error, "BMP bit mask is not contiguous");
    if (h->bpp == 16 && mask > 0xFFFF) return fail(error, "BMP bit mask too wide");
  }

  if (h->bpp <= 8) {
    uint32_t full = 1u << h->bpp;
    // Zero stands for a full palette, and larger counts are cut to it: 16 entries at 4 bits, 256
    // at 8. This bound is what lets bmp_decode_into use a fixed table of 256 colours.
    if (h->palette_count == 0 || h->palette_count > full) h->palette_count = full;
    h->palette_offset = after_header;
    size_t palette_end = after_header + size_t(h->palette_count) * size_t(h->palette_entry);
    if (palette_end > size) {
      // Some writers store fewer entries than they announce: take what lies before the pixels.
      size_t limit = h->pixel_offset < size ? h->pixel_offset : size;
      size_t avail = limit > after_header ? limit - after_header : 0;
      // For example, with headers ending at 54, pixels at 454 and a file of 1000 bytes, 256
      // entries of 4 bytes would end at 1078. The 400 bytes before the pixels give 100 entries,
      // and higher indices decode as opaque black.
      h->palette_count = uint32_t(avail / size_t(h->palette_entry));
      if (h->palette_count == 0) return fail(error, "BMP palette truncated");
    }
  } else {
    h->palette_count = 0;
  }
  // Keeps size - pixel_offset above zero for the decoders, which subtract without checking again.
  if (h->pixel_offset < after_header || h->pixel_offset >= size)
    return fail(error, "BMP pixel offset outside the file");
  return true;
}

bool has_alpha(const Header& h) {
  return h.bpp >= 16 && h.masks[3] != 0;
}

// Packed rows: every pixel read through the palette or the bit fields.
bool decode_packed(const uint8_t* data, size_t size, const Header& h, const uint32_t* palette,
                   uint32_t* out, size_t pitch, std::string* error) {
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4 gives 16
  // bytes for 15 bytes of pixels.
  size_t stride = (size_t(h.width) * size_t(h.bpp) + 31) / 32 * 4;
  size_t avail = size - h.pixel_offset;
  if (stride * size_t(h.height) > avail) {
    // The last row may lack its padding.
    size_t last_row = (size_t(h.width) * size_t(h.bpp) + 7) / 8;
    if (stride * size_t(h.height - 1) + last_row > avail)
      return fail(error, "BMP pixels truncated");
  }
  const uint8_t* base = data + h.pixel_offset;
  Field r(h.masks[0]), g(h.masks[1]), b(h.masks[2]), a(h.masks[3]);
  for (int y = 0; y < h.height; ++y) {
    // Output rows run top to bottom, so a bottom-up file is read from its last stored row
    // backwards.
    int src_row = h.top_down ? y : h.height - 1 - y;
    const uint8_t* s = base + stride * size_t(src_row);
    uint32_t* o = out + size_t(y) * pitch;
    for (int x = 0; x < h.width; ++x) {
      uint32_t index;
      switch (h.bpp) {
        case 1:
          // The leftmost pixel sits in the highest bit; likewise, the 4-bit case takes the high
          // half of the byte first.
          index = (s[x >> 3] >> (7 - (x & 7))) & 1;
          break;
        case 4:
          index = (s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
          break;
        case 8:
          index = s[x];
          break;
        case 24: {
          const uint8_t* p = s + 3 * size_t(x);
          o[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
          // Continues the pixel loop, so that only palette indices reach the lookup after the
          // switch.
          continue;
        }
        default: {
          uint32_t v = h.bpp == 16 ? le16(s + 2 * size_t(x)) : le32(s + 4 * size_t(x));
          uint32_t alpha = h.masks[3] ? a.get(v) : 0xFF;
          o[x] = alpha << 24 | r.get(v) << 16 | g.get(v) << 8 | b.get(v);
          continue;
        }
      }
      o[x] = index < h.palette_count ? palette[index] : 0xFF000000u;
    }
  }
  return true;
}

// Run-length rows, bottom-up. Pixels the runs skip stay opaque black; runs that pass the right
// edge are cut there.
bool decode_rle(const uint8_t* data, size_t size, const Header& h, const uint32_t* palette,
                uint32_t* out, size_t pitch, std::string* error) {
  const uint8_t* p = data + h.pixel_offset;
  const uint8_t* end = data + size;
  bool four = h.compression == kRle4;
  int64_t x = 0, y = 0;  // y counts rows from the bottom
  // Writes one pixel if it lies inside the picture, and advances x either way. A run that passes
  // the right edge therefore does not wrap into the next row; x returns to 0 at an end-of-line
  // code.
  auto put = [&](uint32_t index) {
    if (x < h.width && y < h.height) {
      out[size_t(h.height - 1 - y) * pitch + size_t(x)] =
          index < h.palette_count ? palette[index] : 0xFF000000u;
    }
    ++x;
  };
  while (true) {
    if (end - p < 2) return fail(error, "BMP run-length data truncated");
    uint8_t count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      // A 4-bit run alternates the two halves of its byte, high half first: count 5 with value
      // 0x12 gives 1, 2, 1, 2, 1.
      for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // move
      if (end - p < 2) return fail(error, "BMP run-length data truncated");
      // The move is relative to the current position and goes right and up, as y counts from the
      // bottom.
      x += p[0];
      y += p[1];
      p += 2;
    } else {  // a literal run of `value` pixels, padded to a 16-bit boundary
      // Five 4-bit pixels take 3 bytes and are padded to 4.
      size_t bytes = four ? (size_t(value) + 1) / 2 : value;
      size_t padded = (bytes + 1) & ~size_t(1);
      if (size_t(end - p) < bytes) return fail(error, "BMP run-length data truncated");
      for (int i = 0; i < value; ++i) put(four ? ((i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
      // The padding byte may be missing at the end of the buffer; p then stops at end instead of
      // passing it.
      p += padded <= size_t(end - p) ? padded : bytes;
    }
    // Also accepts data whose last row ends with an end-of-line code but has no end-of-picture
    // code.
    if (y >= h.height) return true;  // everything after the top row is outside the picture
  }
}

}  // namespace

bool bmp_info(const uint8_t* data, size_t size, ImageInfo* info, std::string* error) {
  Header h;
  if (!parse(data, size, &h, error)) return false;
  info->format = ImageFormat::kBmp;
  info->width = h.width;
  info->height = h.height;
  info->bits_per_pixel = h.bpp;
  info->has_alpha = has_alpha(h);
  return true;
}

// The target must match the picture's size exactly. Rows are written as they are decoded, so a
// failure in the pixel data can leave the target partly filled.
bool bmp_decode_into(const uint8_t* data, size_t size, const PixelTarget& target,
                     std::string* error) {
  Header h;
  if (!parse(data, size, &h, error) || !target_fits(target, h.width, h.height, error)) return false;
  uint32_t palette[256];
  for (uint32_t i = 0; i < h.palette_count; ++i) {
    const uint8_t* e = data + h.palette_offset + size_t(i) * size_t(h.palette_entry);
    // Entries are stored blue, green, red; a fourth byte, where present, is ignored. Slots from
    // palette_count on stay unset, which is why both decoders compare the index with the count
    // before a lookup.
    palette[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
  }
  const size_t pitch = size_t(target.pitch);
  if (h.compression == kRle4 || h.compression == kRle8) {
    // The pixels the runs skip are opaque black.
    for (int y = 0; y < h.height; ++y)
      std::fill_n(target.pixels + size_t(y) * pitch, size_t(h.width), 0xFF000000u);
    return decode_rle(data, size, h, palette, target.pixels, pitch, error);
  }
  return decode_packed(data, size, h, palette, target.pixels, pitch, error);
}

// The headers are parsed here to size the buffer and again inside bmp_decode_into. *out is
// assigned only after the decode succeeds, so a failure leaves it as it was.
bool bmp_decode(const uint8_t* data, size_t size, Image* out, std::string* error) {
  Header h;
  if (!parse(data, size, &h, error)) return false;
  std::vector<uint32_t> pixels(size_t(h.width) * size_t(h.height));
  if (!bmp_decode_into(data, size, PixelTarget{pixels.data(), h.width, h.height, h.width}, error))
    return false;
  out->width = h.width;
  out->height = h.height;
  out->pixels = std::move(pixels);
  out->format = ImageFormat::kBmp;
  out->has_alpha = has_alpha(h);
  return true;
}

}  // namespace plat::image_detail
