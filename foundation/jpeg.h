// Saving a surface's bitmap as a JPEG file.
#pragma once

#include <string>

#include "foundation/surface.h"

// What the JPEG encoder is asked for.
struct JpegEncoderParams {
  int quality = 80;  // 1..100
};

// The longest program path a save takes, in UTF-16 units without the terminator; a longer
// path is refused rather than cut to a different file name.
constexpr int kMaxSavePathUnits = 259;

// SaveJpegWithParams with quality 80.
bool SaveJpeg(const CSurfaceBitmap* bitmap, const char* path, std::string* error = nullptr);
// Writes the bitmap's colours (alpha ignored) to the program path `path` (CP932). The file is
// replaced in one step: true only when it was written whole; on failure any earlier file stays.
// NULL params: the encoder's default quality (75).
// *error (when given) takes the cause of a failed write.
bool SaveJpegWithParams(const CSurfaceBitmap* bitmap, const char* path,
                        const JpegEncoderParams* params, std::string* error = nullptr);
