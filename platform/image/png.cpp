// PNG reading and writing through libpng's in-memory interface, which catches libpng's errors
// itself and reports them as a failed call (a corrupt file never reaches abort()).
#include <png.h>

#include <cstring>

#include "platform/image/codecs_internal.h"

namespace plat::image_detail {
namespace {

bool begin(const uint8_t* data, size_t size, png_image* image, std::string* error) {
  std::memset(image, 0, sizeof(*image));
  image->version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(image, data, size)) {
    std::string why = std::string("PNG: ") + image->message;
    png_image_free(image);
    return fail(error, why);
  }
  if (!size_allowed(image->width, image->height, error)) {
    png_image_free(image);
    return false;
  }
  return true;
}

// Bits per stored pixel from the header chunk, which libpng has already checked.
int stored_bits(const uint8_t* data, size_t size) {
  if (size < 26) return 0;
  int depth = data[24];
  switch (data[25]) {
    case 0:
    case 3:
      return depth;
    case 2:
      return depth * 3;
    case 4:
      return depth * 2;
    case 6:
      return depth * 4;
    default:
      return 0;
  }
}

}  // namespace

bool png_info(const uint8_t* data, size_t size, ImageInfo* info, std::string* error) {
  png_image image;
  if (!begin(data, size, &image, error)) return false;
  info->format = ImageFormat::kPng;
  info->width = int(image.width);
  info->height = int(image.height);
  info->bits_per_pixel = stored_bits(data, size);
  info->has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png_image_free(&image);
  return true;
}

bool png_decode(const uint8_t* data, size_t size, Image* out, std::string* error) {
  png_image image;
  if (!begin(data, size, &image, error)) return false;
  bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // B, G, R, A bytes are the 0xAARRGGBB words of a little-endian machine.
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(size_t(image.width) * size_t(image.height));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    std::string why = std::string("PNG: ") + image.message;
    png_image_free(&image);
    return fail(error, why);
  }
  out->width = int(image.width);
  out->height = int(image.height);
  out->pixels = std::move(pixels);
  out->format = ImageFormat::kPng;
  out->has_alpha = alpha;
  png_image_free(&image);
  return true;
}

bool png_encode(const PixelView& pixels, bool with_alpha, std::vector<uint8_t>* out,
                std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(pixels.width);
  image.height = png_uint_32(pixels.height);
  std::vector<uint8_t> rgb;
  const void* buffer = pixels.pixels;
  png_int_32 stride = png_int_32(pixels.pitch) * 4;
  if (with_alpha) {
    image.format = PNG_FORMAT_BGRA;
  } else {
    // The writer wants exactly three bytes per pixel for a file without alpha.
    image.format = PNG_FORMAT_BGR;
    rgb.resize(size_t(pixels.width) * size_t(pixels.height) * 3);
    uint8_t* o = rgb.data();
    for (int y = 0; y < pixels.height; ++y) {
      const uint32_t* row = pixels.pixels + size_t(y) * size_t(pixels.pitch);
      for (int x = 0; x < pixels.width; ++x) {
        uint32_t v = row[x];
        *o++ = uint8_t(v);
        *o++ = uint8_t(v >> 8);
        *o++ = uint8_t(v >> 16);
      }
    }
    buffer = rgb.data();
    stride = png_int_32(pixels.width) * 3;
  }
  png_alloc_size_t bytes = 0;
  if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, buffer, stride, nullptr)) {
    std::string why = std::string("PNG: ") + image.message;
    png_image_free(&image);
    return fail(error, why);
  }
  out->resize(bytes);
  if (!png_image_write_to_memory(&image, out->data(), &bytes, 0, buffer, stride, nullptr)) {
    std::string why = std::string("PNG: ") + image.message;
    png_image_free(&image);
    out->clear();
    return fail(error, why);
  }
  out->resize(bytes);
  png_image_free(&image);
  return true;
}

}  // namespace plat::image_detail
