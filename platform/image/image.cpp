// Format detection, the size limits, and the safe replace-in-one-step file writes.
#include "platform/image/image.h"

#include <cstring>

#include "platform/fs/fs.h"
#include "platform/image/codecs_internal.h"

namespace plat {

namespace image_detail {

// Picks the BMP, PNG or JPEG codec from the first bytes of the data, and checks arguments and
// sizes around the codec calls. Reading goes through detect_image_format to one codec, with
// results built in a local and handed over only on success. Writing checks the view, encodes into
// memory and, for the save functions, passes the finished bytes to write_file_replacing. This size
// check tests each side first, which keeps the 64-bit product from overflowing: 8192 x 8192 at 4
// bytes a pixel is exactly the 256 MiB limit and passes, while 16384 x 16384 is refused.
bool size_allowed(int64_t width, int64_t height, std::string* error) {
  if (width <= 0 || height <= 0) return fail(error, "picture has no pixels");
  if (width > kMaxImageSide || height > kMaxImageSide) return fail(error, "picture too large");
  if (uint64_t(width) * uint64_t(height) * 4 > kMaxImageBytes)
    return fail(error, "picture too large");
  return true;
}

}  // namespace image_detail

using namespace image_detail;

// Each length test comes before the bytes it guards, so short or empty data falls through to
// kUnknown. Null data is also kUnknown, which keeps the callers' switches from passing a null
// pointer to a codec. A match shows only how the file starts; the codec still has to check the
// rest.
ImageFormat detect_image_format(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (!p) return ImageFormat::kUnknown;
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8 && std::memcmp(p, kPngSignature, 8) == 0) return ImageFormat::kPng;
  if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return ImageFormat::kJpeg;
  if (size >= 2 && p[0] == 'B' && p[1] == 'M') return ImageFormat::kBmp;
  return ImageFormat::kUnknown;
}

bool read_image_info(const void* data, size_t size, ImageInfo* info, std::string* error) {
  if (!info) return fail(error, "no result");
  *info = ImageInfo{};
  const auto* p = static_cast<const uint8_t*>(data);
  // The codec fills a local, so a failure part-way leaves *info at its defaults.
  ImageInfo found;
  bool ok;
  switch (detect_image_format(data, size)) {
    case ImageFormat::kBmp:
      ok = bmp_info(p, size, &found, error);
      break;
    case ImageFormat::kPng:
      ok = png_info(p, size, &found, error);
      break;
    case ImageFormat::kJpeg:
      ok = jpeg_info(p, size, &found, error);
      break;
    default:
      return fail(error, "not a BMP, PNG or JPEG file");
  }
  if (ok) *info = found;
  return ok;
}

// The old pixels are moved out before *out is reset, so a failed decode leaves *out empty rather
// than holding the previous picture. For BMP, PNG and unknown data the old buffer is simply
// released on return.
bool decode_image(const void* data, size_t size, Image* out, std::string* error) {
  if (!out) return fail(error, "no result");
  // JPEG decoding writes into the pixels of the picture decoded before, which saves allocating
  // and clearing a frame-sized buffer per picture; the other decoders start from zeroes.
  std::vector<uint32_t> earlier = std::move(out->pixels);
  *out = Image{};
  const auto* p = static_cast<const uint8_t*>(data);
  Image decoded;
  bool ok;
  switch (detect_image_format(data, size)) {
    case ImageFormat::kBmp:
      ok = bmp_decode(p, size, &decoded, error);
      break;
    case ImageFormat::kPng:
      ok = png_decode(p, size, &decoded, error);
      break;
    case ImageFormat::kJpeg:
      // jpeg_decode takes its working buffer from the picture it is given, so the old one has to
      // be in place before the call.
      decoded.pixels = std::move(earlier);
      ok = jpeg_decode(p, size, &decoded, error);
      break;
    default:
      return fail(error, "not a BMP, PNG or JPEG file");
  }
  if (ok) *out = std::move(decoded);
  return ok;
}

// Nothing is cleared or rolled back here: the codec works directly on the caller's rows.
bool decode_image_into(const void* data, size_t size, const PixelTarget& target,
                       std::string* error) {
  const auto* p = static_cast<const uint8_t*>(data);
  switch (detect_image_format(data, size)) {
    case ImageFormat::kBmp:
      return bmp_decode_into(p, size, target, error);
    case ImageFormat::kPng:
      return png_decode_into(p, size, target, error);
    case ImageFormat::kJpeg:
      return jpeg_decode_into(p, size, target, error);
    default:
      return fail(error, "not a BMP, PNG or JPEG file");
  }
}

namespace {

// Pitch counts pixels, not bytes, and one below the width would make rows overlap. Pictures to be
// written are held to the same size limits as decoded ones.
bool view_ok(const PixelView& v, std::string* error) {
  if (!v.pixels || v.width <= 0 || v.height <= 0 || v.pitch < v.width)
    return fail(error, "no pixels to write");
  return size_allowed(v.width, v.height, error);
}

}  // namespace

// *out is emptied before the checks, so a refused view does not leave earlier bytes that could be
// taken for the result. Quality is clamped rather than refused: 0 becomes 1 and 250 becomes 100.
bool encode_jpeg(const PixelView& pixels, int quality, std::vector<uint8_t>* out,
                 std::string* error) {
  if (!out) return fail(error, "no result");
  out->clear();
  if (!view_ok(pixels, error)) return false;
  if (quality < 1) quality = 1;
  if (quality > 100) quality = 100;
  return jpeg_encode(pixels, quality, out, error);
}

// Empties *out first, as encode_jpeg does, and reduces the compression choice to the single flag
// that png_encode takes.
bool encode_png(const PixelView& pixels, bool with_alpha, std::vector<uint8_t>* out,
                std::string* error, PngCompression compression) {
  if (!out) return fail(error, "no result");
  out->clear();
  if (!view_ok(pixels, error)) return false;
  return png_encode(pixels, with_alpha, compression == PngCompression::kFast, out, error);
}

// The steps must run in this order, and any failure returns before commit, the step that replaces
// the target. Reasons are gathered in a local string because error may be null and because each
// gets a prefix naming the failed step.
bool write_file_replacing(const std::string& os_path, const void* data, size_t size,
                          std::string* error) {
  ReplacingFile out;
  std::string why;
  if (!out.open(os_path, &why)) return fail(error, "cannot create the file: " + why);
  if (!out.write(data, size)) return fail(error, "cannot write the file: " + out.failure());
  if (!out.commit(&why)) return fail(error, "cannot replace the file: " + why);
  return true;
}

// The whole picture is encoded in memory first, so an encoding error returns before any file is
// opened.
bool save_jpeg(const std::string& os_path, const PixelView& pixels, int quality,
               std::string* error) {
  std::vector<uint8_t> bytes;
  if (!encode_jpeg(pixels, quality, &bytes, error)) return false;
  return write_file_replacing(os_path, bytes.data(), bytes.size(), error);
}

// Works like save_jpeg; note that error comes before compression in the argument list.
bool save_png(const std::string& os_path, const PixelView& pixels, bool with_alpha,
              std::string* error, PngCompression compression) {
  std::vector<uint8_t> bytes;
  if (!encode_png(pixels, with_alpha, &bytes, error, compression)) return false;
  return write_file_replacing(os_path, bytes.data(), bytes.size(), error);
}

}  // namespace plat
