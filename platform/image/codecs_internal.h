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

}  // namespace plat::image_detail
