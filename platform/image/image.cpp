// Format detection, the size limits, and the safe replace-in-one-step file writes.
#include "platform/image/image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/image/codecs_internal.h"

namespace plat {

namespace image_detail {

bool size_allowed(int64_t width, int64_t height, std::string* error) {
  if (width <= 0 || height <= 0) return fail(error, "picture has no pixels");
  if (width > kMaxImageSide || height > kMaxImageSide) return fail(error, "picture too large");
  if (uint64_t(width) * uint64_t(height) * 4 > kMaxImageBytes)
    return fail(error, "picture too large");
  return true;
}

}  // namespace image_detail

using namespace image_detail;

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

bool decode_image(const void* data, size_t size, Image* out, std::string* error) {
  if (!out) return fail(error, "no result");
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
      ok = jpeg_decode(p, size, &decoded, error);
      break;
    default:
      return fail(error, "not a BMP, PNG or JPEG file");
  }
  if (ok) *out = std::move(decoded);
  return ok;
}

namespace {

bool view_ok(const PixelView& v, std::string* error) {
  if (!v.pixels || v.width <= 0 || v.height <= 0 || v.pitch < v.width)
    return fail(error, "no pixels to write");
  return size_allowed(v.width, v.height, error);
}

std::string errno_text(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

bool encode_jpeg(const PixelView& pixels, int quality, std::vector<uint8_t>* out,
                 std::string* error) {
  if (!out) return fail(error, "no result");
  out->clear();
  if (!view_ok(pixels, error)) return false;
  if (quality < 1) quality = 1;
  if (quality > 100) quality = 100;
  return jpeg_encode(pixels, quality, out, error);
}

bool encode_png(const PixelView& pixels, bool with_alpha, std::vector<uint8_t>* out,
                std::string* error) {
  if (!out) return fail(error, "no result");
  out->clear();
  if (!view_ok(pixels, error)) return false;
  return png_encode(pixels, with_alpha, out, error);
}

bool write_file_replacing(const std::string& os_path, const void* data, size_t size,
                          std::string* error) {
  if (os_path.empty() || os_path.back() == '/') return fail(error, "no file name");
  std::string folder = ".";
  size_t slash = os_path.rfind('/');
  if (slash != std::string::npos) folder = slash == 0 ? "/" : os_path.substr(0, slash);
  // A short name of its own, so that a target name near the length limit still has room.
  std::string temp =
      (slash == std::string::npos ? std::string() : os_path.substr(0, slash + 1)) + ".save-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return fail(error, errno_text("cannot create the file"));
  // mkstemp makes the file private; a saved picture is an ordinary file.
  fchmod(fd, 0644);
  const auto* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = fail(error, errno_text("cannot write the file"));
      break;
    }
    p += n;
    left -= size_t(n);
  }
  if (ok && fsync(fd) != 0) ok = fail(error, errno_text("cannot flush the file"));
  if (::close(fd) != 0 && ok) ok = fail(error, errno_text("cannot close the file"));
  if (ok && std::rename(temp.c_str(), os_path.c_str()) != 0)
    ok = fail(error, errno_text("cannot replace the file"));
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk only with the folder.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return true;
}

bool save_jpeg(const std::string& os_path, const PixelView& pixels, int quality,
               std::string* error) {
  std::vector<uint8_t> bytes;
  if (!encode_jpeg(pixels, quality, &bytes, error)) return false;
  return write_file_replacing(os_path, bytes.data(), bytes.size(), error);
}

bool save_png(const std::string& os_path, const PixelView& pixels, bool with_alpha,
              std::string* error) {
  std::vector<uint8_t> bytes;
  if (!encode_png(pixels, with_alpha, &bytes, error)) return false;
  return write_file_replacing(os_path, bytes.data(), bytes.size(), error);
}

}  // namespace plat
