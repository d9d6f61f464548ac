// PNG reading and writing through libpng's in-memory interface, which catches libpng's errors
// itself and reports them as a failed call (a corrupt file never reaches abort()).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/image/codecs_internal.h"

namespace plat::image_detail {
namespace {

constexpr size_t kWriteMessageSize = 200;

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

namespace {

// The rows of a begun read into the target, in B, G, R, A bytes: the 0xAARRGGBB words of a
// little-endian machine. Frees the read either way.
bool finish(png_image* image, const PixelTarget& target, std::string* error) {
  image->format = PNG_FORMAT_BGRA;
  // The stride counts components, four to a pixel.
  if (!png_image_finish_read(image, nullptr, target.pixels, png_int_32(target.pitch) * 4,
                             nullptr)) {
    std::string why = std::string("PNG: ") + image->message;
    png_image_free(image);
    return fail(error, why);
  }
  png_image_free(image);
  return true;
}

}  // namespace

bool png_decode_into(const uint8_t* data, size_t size, const PixelTarget& target,
                     std::string* error) {
  png_image image;
  if (!begin(data, size, &image, error)) return false;
  if (!target_fits(target, image.width, image.height, error)) {
    png_image_free(&image);
    return false;
  }
  return finish(&image, target, error);
}

bool png_decode(const uint8_t* data, size_t size, Image* out, std::string* error) {
  png_image image;
  if (!begin(data, size, &image, error)) return false;
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  const int w = int(image.width), h = int(image.height);
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  if (!finish(&image, PixelTarget{pixels.data(), w, h, w}, error)) return false;
  out->width = w;
  out->height = h;
  out->pixels = std::move(pixels);
  out->format = ImageFormat::kPng;
  out->has_alpha = alpha;
  return true;
}

namespace {

void on_write_error(png_structp png, png_const_charp message) {
  auto* why = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(why, kWriteMessageSize, "%s", message);
  png_longjmp(png, 1);
}

void on_write_warning(png_structp, png_const_charp) {}

// Level 1 with the Up filter: a frame of flat areas and text compresses four to six times
// faster than at the default settings, in files two or three times larger. libpng reports
// errors by longjmp, so this frame owns nothing with a destructor.
bool write_fast(FILE* stream, const PixelView& pixels, bool with_alpha, char* why) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, why, on_write_error,
                                            on_write_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, stream);
  png_set_IHDR(png, info, png_uint_32(pixels.width), png_uint_32(pixels.height), 8,
               with_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  // The words are B, G, R, A bytes in memory; without alpha the fourth byte is dropped.
  png_set_bgr(png);
  if (!with_alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < pixels.height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(pixels.pixels +
                                                         size_t(y) * size_t(pixels.pitch)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The smallest file, through the simplified writer.
bool write_smallest(FILE* stream, const PixelView& pixels, bool with_alpha, char* why) {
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
  bool written = png_image_write_to_stdio(&image, stream, 0, buffer, stride, nullptr) != 0;
  if (!written) std::snprintf(why, kWriteMessageSize, "%s", image.message);
  png_image_free(&image);
  return written;
}

}  // namespace

bool png_encode(const PixelView& pixels, bool with_alpha, bool fast, std::vector<uint8_t>* out,
                std::string* error) {
  // One compression pass into a growing memory stream (the simplified memory writer compresses
  // the whole picture twice, once to learn the size; the stream gets the same bytes in one).
  char* data = nullptr;
  size_t bytes = 0;
  FILE* stream = open_memstream(&data, &bytes);
  if (stream == nullptr) return fail(error, "PNG: no memory for the encoded picture");
  char why[kWriteMessageSize] = "no memory for the encoded picture";
  bool written = fast ? write_fast(stream, pixels, with_alpha, why)
                      : write_smallest(stream, pixels, with_alpha, why);
  if (std::fclose(stream) != 0) written = false;
  if (written) out->assign(data, data + bytes);
  std::free(data);
  if (!written) {
    out->clear();
    return fail(error, std::string("PNG: ") + why);
  }
  return true;
}

}  // namespace plat::image_detail

// The sample reader works over libpng's row interface, which reports errors by longjmp: the
// frame holding setjmp owns nothing with a destructor, and everything it allocates lives in the
// caller's result, so a corrupt file unwinds nothing that needs cleaning up.
namespace plat {
namespace {

struct SampleRead {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  char message[200] = {};
  PngSampleForm form = PngSampleForm::kRgba;
  PngSamples* out = nullptr;
  std::vector<uint8_t*> rows;
  bool too_large = false;
};

void read_bytes(png_structp png, png_bytep to, png_size_t count) {
  auto* r = static_cast<SampleRead*>(png_get_io_ptr(png));
  if (count > r->size - r->pos) png_error(png, "the file ends early");
  std::memcpy(to, r->data + r->pos, count);
  r->pos += count;
}

void on_error(png_structp png, png_const_charp message) {
  auto* r = static_cast<SampleRead*>(png_get_error_ptr(png));
  std::snprintf(r->message, sizeof r->message, "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

PngColour colour_of(int type) {
  switch (type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return PngColour::kGreyAlpha;
    case PNG_COLOR_TYPE_RGB:
      return PngColour::kRgb;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return PngColour::kRgba;
    case PNG_COLOR_TYPE_PALETTE:
      return PngColour::kPalette;
    default:
      return PngColour::kGrey;
  }
}

// Sizes the result once the header is known; false when the picture is beyond the limits.
bool allocate(SampleRead* r, png_structp png, png_infop info) {
  const uint64_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (w == 0 || h == 0 || w > uint64_t(kMaxPngSamplesSide) || h > uint64_t(kMaxPngSamplesSide) ||
      w * h * 4 > kMaxImageBytes) {
    r->too_large = true;
    return false;
  }
  PngSamples* out = r->out;
  out->width = int(w);
  out->height = int(h);
  out->channels = int(png_get_channels(png, info));
  const size_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes != size_t(w) * size_t(out->channels)) {
    r->too_large = true;  // a transform this reader does not expect; never overrun the rows
    return false;
  }
  out->samples.assign(rowBytes * size_t(h), 0);
  r->rows.resize(size_t(h));
  for (size_t y = 0; y < size_t(h); ++y) r->rows[y] = out->samples.data() + y * rowBytes;
  return true;
}

// 0 on success, 1 on a libpng error (message set), 2 when the picture is too large.
int read_samples(SampleRead* r) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r, on_error, on_warning);
  if (!png) return 1;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return 1;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return r->too_large ? 2 : 1;
  }
  png_set_read_fn(png, r, read_bytes);
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  r->out->colour = colour_of(type);
  r->out->bit_depth = depth;
  r->out->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  if (depth == 16) png_set_scale_16(png);
  if (r->form == PngSampleForm::kRgba) {
    png_set_expand(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  } else if (depth < 8) {
    png_set_packing(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (!allocate(r, png, info)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 2;
  }
  png_read_image(png, r->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return 0;
}

}  // namespace

bool decode_png_samples(const void* data, size_t size, PngSampleForm form, PngSamples* out,
                        std::string* error) {
  using image_detail::fail;
  if (!out) return fail(error, "no result");
  *out = PngSamples{};
  if (detect_image_format(data, size) != ImageFormat::kPng) return fail(error, "not a PNG file");
  SampleRead r;
  r.data = static_cast<const uint8_t*>(data);
  r.size = size;
  r.form = form;
  PngSamples result;
  r.out = &result;
  const int status = read_samples(&r);
  if (status == 2 || r.too_large) {
    return fail(error, "picture too large (at most " + std::to_string(kMaxPngSamplesSide) +
                           " pixels a side and " + std::to_string(kMaxImageBytes >> 20) +
                           " MB of pixels)");
  }
  if (status != 0) return fail(error, std::string("PNG: ") + (r.message[0] ? r.message : "error"));
  *out = std::move(result);
  return true;
}

}  // namespace plat
