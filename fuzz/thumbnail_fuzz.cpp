// Save thumbnails as the save screen loads them: any bytes through the texture loader (BMP, PNG
// or JPEG into tiles, clamped or not) on software devices with small tiles, then drawn.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/fuzz_devices.h"
#include "fuzz/fuzz_files.h"
#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_texture.h"

namespace {

using namespace plat::gpu;
using fuzzdevices::Devices;

Devices& devices() {
  static Devices d("ThumbnailFuzz", [](int, AdapterProfile& p, CD3D9& d3d) {
    p.caps.max_texture_width = p.caps.max_texture_height = 64;
    // As the image target skips them: huge but valid pictures only cost time.
    d3d.m_maxPicturePixels = uint64_t(1) << 22;
  });
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Devices& d = devices();
  static fuzzfiles::MemoryFile file("thumbnail_fuzz");
  file.Write(data, size);
  for (int i = 0; i < 2; ++i) {
    for (bool clamp : {false, true}) {
      CDD9Texture t;
      if (!t.LoadFromFile(d.d3d[i].get(), file.path().c_str(), "", 0, clamp)) continue;
      if (t.tiles.empty() || t.width < 1 || t.height < 1) std::abort();
      if (uint64_t(t.width) * uint64_t(t.height) > (uint64_t(1) << 22)) std::abort();
      const plat::Rect dst{0, 0, 64, 64};
      t.Draw(&dst, nullptr, true);
    }
  }
  return 0;
}
