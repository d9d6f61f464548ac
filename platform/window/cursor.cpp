// Pointer shapes from ".cur" files (an icon container whose entries carry a hotspot), and the
// shape shown over our windows.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/fs/fs.h"
#include "platform/image/image.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace {

// Reads cursor pictures into CursorShape records and keeps the one cursor now in force for the
// process. load_cursor_file reads a file into memory and has decode_cursor_file pick one directory
// entry, whose picture goes through the image decoder when it is PNG and through DecodeDib
// otherwise. The result lives in a heap CursorObject whose raw pointer is the handle, owned by the
// caller until free_cursor. g_cursor_mu guards g_current and stays locked across the backend
// calls, so the record and the backend's cursor change together.
constexpr size_t kDirHeader = 6, kDirEntry = 16, kDibHeader = 40;
constexpr int kMaxCursorSide = 256;
constexpr size_t kMaxCursorFile = size_t(4) << 20;

// Assembles little-endian values byte by byte, so neither the host's byte order nor the alignment
// of p matters: the bytes 02 00 give 2.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// A DIB of 32 bits per pixel: the colour rows bottom up, then the AND mask (1 bit per pixel,
// rows padded to 32 bits). The DIB's height counts both halves.
bool DecodeDib(const uint8_t* p, size_t size, CursorShape* out, std::string* error) {
  if (size < kDibHeader) return Fail(error, "cursor picture header cut short");
  const uint32_t header = Get32(p);
  const int32_t width = int32_t(Get32(p + 4)), height2 = int32_t(Get32(p + 8));
  const uint16_t bits = Get16(p + 14);
  const uint32_t compression = Get32(p + 16);
  // The header may be longer than 40 bytes, and the colour rows start after its declared length.
  // Keeping it within size also stops the subtraction of header from size below from wrapping.
  if (header < kDibHeader || header > size) return Fail(error, "bad cursor picture header");
  if (bits != 32 || compression != 0) return Fail(error, "cursor picture is not 32-bit RGB");
  if (width < 1 || width > kMaxCursorSide || height2 < 2 || height2 % 2 != 0 ||
      height2 / 2 > kMaxCursorSide)
    return Fail(error, "bad cursor picture size");
  const int height = height2 / 2;
  const size_t colourBytes = size_t(width) * 4 * size_t(height);
  // Mask rows are rounded up to whole 32-bit words: a width of 32 gives 4 bytes, a width of 33
  // gives 8.
  const size_t maskPitch = (size_t(width) + 31) / 32 * 4;
  if (size - header < colourBytes + maskPitch * size_t(height))
    return Fail(error, "cursor picture cut short");
  const uint8_t* colour = p + header;
  const uint8_t* mask = colour + colourBytes;
  out->width = width;
  out->height = height;
  out->pixels.assign(size_t(width) * size_t(height), 0);
  // One nonzero alpha byte makes the alpha channel count for the whole picture. When all are zero,
  // the AND mask decides instead: a set bit is transparent, a clear one opaque.
  bool anyAlpha = false;
  for (size_t i = 0; i < colourBytes; i += 4) anyAlpha = anyAlpha || colour[i + 3] != 0;
  for (int y = 0; y < height; ++y) {
    const int row = height - 1 - y;  // bottom up
    const uint8_t* c = colour + size_t(row) * size_t(width) * 4;
    const uint8_t* m = mask + size_t(row) * maskPitch;
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = Get32(c + size_t(x) * 4) & 0xFFFFFFu;
      // The leftmost pixel is the highest bit of a mask byte: x = 10 reads bit 5 of the second
      // byte.
      const bool maskSet = (m[x / 8] >> (7 - x % 8)) & 1;
      const uint32_t alpha = anyAlpha ? c[size_t(x) * 4 + 3] : (maskSet ? 0u : 0xFFu);
      // A fully transparent pixel is stored as plain 0, without its colour.
      out->pixels[size_t(y) * size_t(width) + size_t(x)] = alpha ? (alpha << 24 | rgb) : 0;
    }
  }
  return true;
}

std::mutex g_cursor_mu;
CursorObject* g_current = nullptr;

}  // namespace

// Resets *out first and fills it only at the end, so a failed call leaves an empty shape. The
// error text is optional.
bool decode_cursor_file(const void* data, size_t size, int index, CursorShape* out,
                        std::string* error) {
  *out = CursorShape();
  const auto* p = static_cast<const uint8_t*>(data);
  if (!p || size < kDirHeader) return Fail(error, "not a cursor file");
  if (Get16(p) != 0 || Get16(p + 2) != 2) return Fail(error, "not a cursor file");
  const int count = Get16(p + 4);
  // The whole directory must fit in the file, not just the chosen entry, before any entry is read.
  if (index < 0 || index >= count || kDirHeader + size_t(count) * kDirEntry > size)
    return Fail(error, "no such cursor in the file");
  const uint8_t* e = p + kDirHeader + size_t(index) * kDirEntry;
  const int hotX = Get16(e + 4), hotY = Get16(e + 6);
  const uint32_t bytes = Get32(e + 8), offset = Get32(e + 12);
  // Compared by subtraction because offset + bytes could overflow 32 bits; the first test keeps
  // size - offset from wrapping.
  if (offset > size || bytes > size - offset) return Fail(error, "cursor picture outside the file");
  const uint8_t* picture = p + offset;
  CursorShape shape;
  if (detect_image_format(picture, bytes) == ImageFormat::kPng) {
    // Sized by its header first: a small file may declare a picture of hundreds of megabytes.
    ImageInfo info;
    if (!read_image_info(picture, bytes, &info, error)) return false;
    if (info.width > kMaxCursorSide || info.height > kMaxCursorSide)
      return Fail(error, "bad cursor picture size");
    Image image;
    if (!decode_image(picture, bytes, &image, error)) return false;
    if (image.width > kMaxCursorSide || image.height > kMaxCursorSide)
      return Fail(error, "bad cursor picture size");
    shape.width = image.width;
    shape.height = image.height;
    shape.pixels = std::move(image.pixels);
  } else if (!DecodeDib(picture, bytes, &shape, error)) {
    return false;
  }
  // A hotspot outside the picture is moved to its edge: in a 32-pixel-wide shape the largest x is
  // 31.
  shape.hotspot_x = std::min(hotX, shape.width - 1);
  shape.hotspot_y = std::min(hotY, shape.height - 1);
  *out = std::move(shape);
  return true;
}

CursorHandle load_cursor_file(std::string_view program_path) {
  std::ifstream in(to_os_path(program_path), std::ios::binary);
  if (!in) return nullptr;
  std::string bytes;
  char buffer[65536];
  // The last read usually comes up short and fails the stream, yet gcount still tells how many
  // bytes arrived, so the tail is appended before the loop ends.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, size_t(in.gcount()));
    if (bytes.size() > kMaxCursorFile) return nullptr;
  }
  auto cursor = std::make_unique<CursorObject>();
  if (!decode_cursor_file(bytes.data(), bytes.size(), 0, &cursor->shape)) return nullptr;
  return cursor.release();
}

void set_cursor(CursorHandle cursor) {
  std::lock_guard<std::mutex> lock(g_cursor_mu);
  g_current = cursor;
  current_backend().set_cursor(cursor);
}

// Accepts null. The backend must drop the cursor while the object still exists, because
// forget_cursor reads its native handle; deletion therefore comes last.
void free_cursor(CursorHandle cursor) {
  if (!cursor) return;
  {
    std::lock_guard<std::mutex> lock(g_cursor_mu);
    if (g_current == cursor) {
      g_current = nullptr;
      current_backend().set_cursor(nullptr);
    }
    current_backend().forget_cursor(cursor);
  }
  delete cursor;
}

CursorHandle current_cursor() {
  std::lock_guard<std::mutex> lock(g_cursor_mu);
  return g_current;
}

const CursorShape* cursor_shape(CursorHandle cursor) { return cursor ? &cursor->shape : nullptr; }

}  // namespace plat
