// The per-format readers and writers behind image.h; shared only inside platform/image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/image.h"

namespace plat::image_detail {

bool bmp_info(const uint8_t* data, size_t size, ImageInfo* info, std::string* error);
bool bmp_decode(const uint8_t* data, size_t size, Image* out, std::string* error);
bool png_info(const uint8_t* data, size_t size, ImageInfo* info, std::string* error);
bool png_decode(const uint8_t* data, size_t size, Image* out, std::string* error);
bool jpeg_info(const uint8_t* data, size_t size, ImageInfo* info, std::string* error);
bool jpeg_decode(const uint8_t* data, size_t size, Image* out, std::string* error);
// Decodes into rows of the caller's; the picture must have the target's size.
bool bmp_decode_into(const uint8_t* data, size_t size, const PixelTarget& target,
                     std::string* error);
bool png_decode_into(const uint8_t* data, size_t size, const PixelTarget& target,
                     std::string* error);
bool jpeg_decode_into(const uint8_t* data, size_t size, const PixelTarget& target,
                      std::string* error);

bool jpeg_encode(const PixelView& pixels, int quality, std::vector<uint8_t>* out,
                 std::string* error);
bool png_encode(const PixelView& pixels, bool with_alpha, bool fast, std::vector<uint8_t>* out,
                std::string* error);

// Checks a decoded size against the limits; sets *error when it fails.
bool size_allowed(int64_t width, int64_t height, std::string* error);
inline bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}
// A target with room for a width x height picture, or false with the reason.
inline bool target_fits(const PixelTarget& t, int64_t width, int64_t height, std::string* error) {
  if (!t.pixels || t.pitch < t.width) return fail(error, "no rows to decode into");
  if (t.width != width || t.height != height) return fail(error, "picture of another size");
  return true;
}

}  // namespace plat::image_detail
