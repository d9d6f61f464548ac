// PNG reading and writing over libpng's simplified and row interfaces.
#include "tools/kg/png_io.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace pngio {

// Moves pictures between PNG files and plain byte buffers without padding between rows. The RGBA
// pair uses libpng's simplified interface, which converts the samples itself and leaves its reason
// in the image's message. Indexed reading needs the row interface instead, since it must keep the
// stored indices or levels and not turn them into colours. The functions return false with a
// reason in error, and read_indexed closes its file on each way out.
bool read_rgba(const std::string& path, Rgba& out, std::string& error) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) {
    error = img.message;
    return false;
  }
  // The format must be set before PNG_IMAGE_SIZE is used, which works out the buffer size from it,
  // and before the read is finished.
  img.format = PNG_FORMAT_RGBA;
  out.width = img.width;
  out.height = img.height;
  out.pixels.assign(size_t(PNG_IMAGE_SIZE(img)), 0);
  if (!png_image_finish_read(&img, nullptr, out.pixels.data(), 0, nullptr)) {
    error = img.message;
    png_image_free(&img);
    return false;
  }
  return true;
}

bool write_rgba(const std::string& path, const Rgba& image, std::string& error) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = image.width;
  img.height = image.height;
  img.format = PNG_FORMAT_RGBA;
  // A row stride of 0 means rows without padding, so pixels must hold width x height x 4 bytes.
  if (!png_image_write_to_file(&img, path.c_str(), 0, image.pixels.data(), 0, nullptr)) {
    error = img.message;
    return false;
  }
  return true;
}

bool read_indexed(const std::string& path, Indexed& out, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open " + path;
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    if (png) png_destroy_read_struct(&png, nullptr, nullptr);
    std::fclose(f);
    error = "out of memory";
    return false;
  }
  // libpng reports errors by jumping back to this point with a non-zero value, so it must be set
  // before the first read. A failure in any later libpng call ends in this cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    error = "not a readable PNG: " + path;
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (type != PNG_COLOR_TYPE_PALETTE && type != PNG_COLOR_TYPE_GRAY &&
      type != PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    error = "the PNG must have a palette or grey levels";
    return false;
  }
  // Gives each 1, 2 or 4-bit sample a byte of its own without scaling it: index 3 stays 3.
  if (depth < 8) png_set_packing(png);
  // Keeps the high byte of each sample: 0x12FF becomes 0x12.
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_strip_alpha(png);
  // Must follow the transformations above, so that the rows are delivered in the changed layout.
  png_read_update_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.values.assign(size_t(out.width) * out.height, 0);
  std::vector<png_bytep> rows(out.height);
  // The step is the width because every accepted kind has by now become one byte per pixel.
  for (uint32_t y = 0; y < out.height; ++y) rows[y] = out.values.data() + size_t(y) * out.width;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

}  // namespace pngio
