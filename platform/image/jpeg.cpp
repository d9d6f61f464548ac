// JPEG reading and writing through libjpeg-turbo. libjpeg reports fatal errors by calling an exit
// routine; ours jumps back to the call that started the work, so a bad file is a failed call.
// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/image/codecs_internal.h"

namespace plat::image_detail {
namespace {

// Progressive files may hold any number of scans and each costs a pass over the whole picture,
// so a hostile file of many tiny scans could keep the decoder busy for minutes. Encoders write
// 6 to 18 scans (10 for colour pictures); more than this is refused.
constexpr int kMaxScans = 32;
constexpr long kMaxDecoderMemory = 512L << 20;

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated;
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  e->base.format_message(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level >= 0) return;
  e->base.num_warnings++;
  // Data that ends early (at the end of the file, or at a marker such as an end marker right
  // after a cut) is filled with grey by libjpeg; we count the picture as corrupt and stop here.
  if (e->base.msg_code == JWRN_JPEG_EOF || e->base.msg_code == JWRN_HIT_MARKER) {
    e->truncated = true;
    std::snprintf(e->message, sizeof e->message, "file ends early");
    std::longjmp(e->jump, 1);
  }
}

void quiet(j_common_ptr) {}

void install(jpeg_error_mgr* base) {
  jpeg_std_error(base);
  base->error_exit = on_error;
  base->emit_message = on_message;
  base->output_message = quiet;
}

struct ScanLimit {
  jpeg_progress_mgr base;
  j_decompress_ptr cinfo;
};

void check_scans(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(e->message, sizeof e->message, "more than %d scans", kMaxScans);
    std::longjmp(e->jump, 1);
  }
}

// Adobe CMYK files store inverted ink values; the usual approximation is enough for pictures.
uint32_t from_cmyk(const uint8_t* p, bool inverted) {
  uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
  if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
  uint32_t r = c * k / 255, g = m * k / 255, b = y * k / 255;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// The whole decode after the header; runs under the caller's jump point.
// The rows go to *into when given (a picture of its size only), else to *pixels.
bool read_pixels(jpeg_decompress_struct* cinfo, ErrorManager* err, std::vector<uint32_t>* pixels,
                 const PixelTarget* into, std::vector<uint8_t>* cmyk_row, std::string* error) {
  bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(cinfo);
  size_t width = cinfo->output_width;
  if (!size_allowed(cinfo->output_width, cinfo->output_height, error)) return false;
  uint32_t* base;
  size_t pitch = width;
  if (into) {
    if (!target_fits(*into, cinfo->output_width, cinfo->output_height, error)) return false;
    base = into->pixels;
    pitch = size_t(into->pitch);
  } else {
    // Every row is written before the picture counts as decoded, so a buffer of the right size
    // from an earlier picture is used as it is, without clearing.
    pixels->resize(width * cinfo->output_height);
    base = pixels->data();
  }
  if (cmyk) cmyk_row->resize(width * 4);
  while (cinfo->output_scanline < cinfo->output_height) {
    uint32_t* row = base + size_t(cinfo->output_scanline) * pitch;
    JSAMPROW target = cmyk ? cmyk_row->data() : reinterpret_cast<JSAMPROW>(row);
    if (jpeg_read_scanlines(cinfo, &target, 1) != 1) break;
    if (cmyk) {
      for (size_t x = 0; x < width; ++x)
        row[x] = from_cmyk(cmyk_row->data() + 4 * x, cinfo->saw_Adobe_marker);
    }
  }
  if (err->truncated || cinfo->output_scanline < cinfo->output_height)
    return fail(error, "JPEG: file ends early");
  jpeg_finish_decompress(cinfo);
  if (err->truncated) return fail(error, "JPEG: file ends early");
  return true;
}

// Shared by info and decode: sets up the decoder over the buffer and reads the header.
// want_pixels selects a full decode into *pixels.
bool run_decoder(const uint8_t* data, size_t size, ImageInfo* info, std::vector<uint32_t>* pixels,
                 std::string* error, const PixelTarget* into = nullptr) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  err.truncated = false;
  err.message[0] = 0;
  ScanLimit limit;
  std::vector<uint8_t> cmyk_row;
  cinfo.err = &err.base;
  install(&err.base);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (pixels) pixels->clear();
    return fail(error, std::string("JPEG: ") + err.message);
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  limit.base.progress_monitor = check_scans;
  limit.cinfo = &cinfo;
  cinfo.progress = &limit.base;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return fail(error, "JPEG: no picture in the file");
  }
  bool ok = size_allowed(cinfo.image_width, cinfo.image_height, error);
  if (ok && info) {
    info->format = ImageFormat::kJpeg;
    info->width = int(cinfo.image_width);
    info->height = int(cinfo.image_height);
    info->bits_per_pixel = cinfo.num_components * 8;
    info->has_alpha = false;
  }
  if (ok && into && !target_fits(*into, cinfo.image_width, cinfo.image_height, error)) ok = false;
  if (ok && (pixels || into)) ok = read_pixels(&cinfo, &err, pixels, into, &cmyk_row, error);
  jpeg_destroy_decompress(&cinfo);
  if (!ok && pixels) pixels->clear();
  return ok;
}

}  // namespace

bool jpeg_info(const uint8_t* data, size_t size, ImageInfo* info, std::string* error) {
  return run_decoder(data, size, info, nullptr, error);
}

bool jpeg_decode_into(const uint8_t* data, size_t size, const PixelTarget& target,
                      std::string* error) {
  return run_decoder(data, size, nullptr, nullptr, error, &target);
}

bool jpeg_decode(const uint8_t* data, size_t size, Image* out, std::string* error) {
  ImageInfo info;
  std::vector<uint32_t> pixels = std::move(out->pixels);
  if (!run_decoder(data, size, &info, &pixels, error)) return false;
  out->width = info.width;
  out->height = info.height;
  out->pixels = std::move(pixels);
  out->format = ImageFormat::kJpeg;
  out->has_alpha = false;
  return true;
}

bool jpeg_encode(const PixelView& pixels, int quality, std::vector<uint8_t>* out,
                 std::string* error) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  err.truncated = false;
  err.message[0] = 0;
  unsigned char* buffer = nullptr;
  unsigned long bytes = 0;
  cinfo.err = &err.base;
  install(&err.base);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return fail(error, std::string("JPEG: ") + err.message);
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &bytes);
  cinfo.image_width = JDIMENSION(pixels.width);
  cinfo.image_height = JDIMENSION(pixels.height);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg only reads the rows it is given, whatever the pointer's constness says.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(
        const_cast<uint32_t*>(pixels.pixels + size_t(cinfo.next_scanline) * size_t(pixels.pitch)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  out->assign(buffer, buffer + bytes);
  std::free(buffer);
  return true;
}

}  // namespace plat::image_detail
