// JPEG saving over the platform's image writer.
#include "foundation/jpeg.h"

#include <string>

#include "platform/fs/fs.h"
#include "platform/image/image.h"
#include "platform/text/text.h"

// Passes its own parameter block to SaveJpegWithParams, so the quality of 80 is set here and does
// not follow the 75 that a NULL block selects.
bool SaveJpeg(const CSurfaceBitmap* bitmap, const char* path, std::string* error) {
  JpegEncoderParams params;
  params.quality = 80;
  return SaveJpegWithParams(bitmap, path, &params, error);
}

bool SaveJpegWithParams(const CSurfaceBitmap* bitmap, const char* path,
                        const JpegEncoderParams* params, std::string* error) {
  if (!bitmap || !bitmap->pixels || !path || !*path) return false;
  std::u16string wide;
  if (!plat::cp932_to_utf16(path, wide) || wide.size() > size_t(kMaxSavePathUnits)) {
    if (error) *error = "the path is too long";
    return false;
  }
  // The view is built on the bitmap's own pixel pointer, so the pixels must stay valid until
  // save_jpeg returns.
  plat::PixelView view{bitmap->pixels, bitmap->width, bitmap->height, bitmap->pitch};
  return plat::save_jpeg(plat::to_os_path(path), view, params ? params->quality : 75, error);
}
