// Feeds arbitrary bytes to the picture decoders: they must refuse or decode, never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::ImageInfo info;
  bool known = plat::read_image_info(data, size, &info);
  // Huge but valid headers only cost time; the limits themselves are checked by the info call.
  if (known && int64_t(info.width) * info.height > (int64_t(1) << 22)) return 0;
  plat::Image image;
  if (plat::decode_image(data, size, &image)) {
    if (image.pixels.size() != size_t(image.width) * size_t(image.height)) std::abort();
    if (!known || info.width != image.width || info.height != image.height) std::abort();
  }
  // Into rows of the header's size with a guard word after each: the same pixels when both
  // decodes succeed, and never a write past a row.
  if (known) {
    constexpr uint32_t kGuard = 0xA5A5A5A5u;
    const int pitch = info.width + 1;
    std::vector<uint32_t> rows(size_t(pitch) * size_t(info.height), kGuard);
    const bool into =
        plat::decode_image_into(data, size, {rows.data(), info.width, info.height, pitch});
    for (int y = 0; y < info.height; ++y) {
      if (rows[size_t(y) * size_t(pitch) + size_t(info.width)] != kGuard) std::abort();
      if (into && !image.pixels.empty() &&
          std::memcmp(&rows[size_t(y) * size_t(pitch)], &image.pixels[size_t(y) * size_t(info.width)],
                      size_t(info.width) * 4) != 0)
        std::abort();
    }
  }
  // The tools' sample reader: in both forms the samples match the size it reports.
  for (plat::PngSampleForm form : {plat::PngSampleForm::kRgba, plat::PngSampleForm::kStored}) {
    plat::PngSamples samples;
    if (plat::decode_png_samples(data, size, form, &samples) &&
        samples.samples.size() !=
            size_t(samples.width) * size_t(samples.height) * size_t(samples.channels)) {
      std::abort();
    }
  }
  return 0;
}
