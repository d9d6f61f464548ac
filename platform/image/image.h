// Image files in memory: reading the size and kind of a BMP, PNG or JPEG picture, decoding it into
// 32-bit 0xAARRGGBB pixels, and writing pixels out as JPEG or PNG (to memory or, safely, to disk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class ImageFormat {
  kUnknown = 0,
  kBmp,
  kPng,
  kJpeg,
};

// Largest picture a decoder accepts: each side at most kMaxImageSide and the decoded pixels at
// most kMaxImageBytes. The header is checked against these before anything is allocated.
constexpr int kMaxImageSide = 16384;
constexpr size_t kMaxImageBytes = size_t(256) << 20;

// What the header of an image file says.
struct ImageInfo {
  ImageFormat format = ImageFormat::kUnknown;
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;  // stored: BMP 1..32, PNG channels x depth, JPEG 8 x components
  bool has_alpha = false;  // the file stores an alpha channel (or PNG transparency)
};

// A decoded picture: rows top to bottom, width pixels each (no padding), every pixel one
// 0xAARRGGBB word (in memory on little-endian: blue, green, red, alpha). Pictures without an
// alpha channel have alpha 0xFF throughout.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  ImageFormat format = ImageFormat::kUnknown;
  bool has_alpha = false;

  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Pixels to be written: rows top to bottom, `pitch` words from one row to the next (>= width),
// each 0xAARRGGBB (0xXXRRGGBB where alpha is ignored).
struct PixelView {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
};

// Rows to be decoded into: `pitch` words from one row to the next (>= width).
struct PixelTarget {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
};

// The kind of file by its first bytes; kUnknown when it is none of the three.
ImageFormat detect_image_format(const void* data, size_t size);

// Reads only the header. False (with a reason in *error when given) for an unknown kind, a
// corrupt or truncated header, or a size beyond the limits above.
bool read_image_info(const void* data, size_t size, ImageInfo* info, std::string* error = nullptr);

// Decodes a whole BMP (1, 4, 8, 16, 24 or 32 bits per pixel; bottom-up or top-down rows; RLE4,
// RLE8 and BITFIELDS), PNG or JPEG file. A corrupt or truncated file gives false and leaves *out
// empty; it never ends the process.
bool decode_image(const void* data, size_t size, Image* out, std::string* error = nullptr);
// The same decode straight into rows of the caller's (a surface's), for a picture of exactly the
// target's size, so that no decoded copy is held beside them. False for a file of another size
// or a corrupt one; the rows may then be partly written.
bool decode_image_into(const void* data, size_t size, const PixelTarget& target,
                       std::string* error = nullptr);

// A PNG's samples as stored, for tools that must carry values unchanged: no gamma or colour
// conversion, interlaced files read in full, 16-bit samples scaled to 8 bits. The sides may reach
// kMaxPngSamplesSide and the decoded samples (at 4 bytes a pixel) kMaxImageBytes; the header is
// checked before anything is allocated.
constexpr int kMaxPngSamplesSide = 65535;
enum class PngColour { kGrey, kGreyAlpha, kRgb, kRgba, kPalette };
enum class PngSampleForm {
  kRgba,    // 4 bytes a pixel: red, green, blue, alpha (palette and transparency applied)
  kStored,  // the stored channels, one byte each: palette indices and grey levels as they are
};
struct PngSamples {
  int width = 0;
  int height = 0;
  PngColour colour = PngColour::kGrey;  // as stored in the file
  int bit_depth = 0;                    // as stored: 1, 2, 4, 8 or 16
  bool interlaced = false;
  int channels = 0;  // bytes per pixel in `samples`
  std::vector<uint8_t> samples;
};
bool decode_png_samples(const void* data, size_t size, PngSampleForm form, PngSamples* out,
                        std::string* error = nullptr);

// JPEG of the colour channels of `pixels` (alpha ignored) at quality 1..100.
bool encode_jpeg(const PixelView& pixels, int quality, std::vector<uint8_t>* out,
                 std::string* error = nullptr);
// How hard a PNG is compressed: kSmallest for files that are kept, kFast for pictures that are
// looked at once and thrown away (frames of headless runs); both hold the same pixels.
enum class PngCompression { kSmallest, kFast };
// PNG of `pixels`, 8-bit RGBA when with_alpha, else 8-bit RGB.
bool encode_png(const PixelView& pixels, bool with_alpha, std::vector<uint8_t>* out,
                std::string* error = nullptr,
                PngCompression compression = PngCompression::kSmallest);

// Writes the encoded picture to `os_path` (a UTF-8 OS path). The bytes go to a temporary file in
// the same folder, are flushed to the storage device and then renamed over the target, so a save
// that fails part-way leaves any earlier file as it was and never a truncated one.
bool save_jpeg(const std::string& os_path, const PixelView& pixels, int quality,
               std::string* error = nullptr);
bool save_png(const std::string& os_path, const PixelView& pixels, bool with_alpha,
              std::string* error = nullptr,
              PngCompression compression = PngCompression::kSmallest);

// The same replace-in-one-step write for bytes that are already encoded.
bool write_file_replacing(const std::string& os_path, const void* data, size_t size,
                          std::string* error = nullptr);

}  // namespace plat
