// Fuzzes loading KG pictures into tiled textures (plain, fitted, with separate alpha textures)
// on a software device with small tiles, then draws them.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_devices.h"
#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_texture.h"

namespace {

using namespace plat::gpu;
using fuzzdevices::Devices;

Devices& devices() {
  static Devices d("TextureKGFuzz", [](int i, AdapterProfile& p, CD3D9&) {
    // A picture over 32 pixels on a side no longer fits one texture and has to be split into
    // tiles.
    p.caps.max_texture_width = p.caps.max_texture_height = 32;
    // The second device offers no format that holds colour and alpha together, so alpha needs a
    // texture of its own.
    if (i == 1) p.texture_formats = {kFormatX8R8G8B8, kFormatA8};
  });
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Devices& d = devices();
  static int fd = memfd_create("texture_kg_fuzz", 0);
  static std::string path = "/proc/self/fd/" + std::to_string(fd);
  // The file is reused for every input and emptied first, or a shorter input would keep the tail
  // of a longer one.
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
  for (int i = 0; i < 2; ++i) {
    for (bool fit : {false, true}) {
      CDD9Texture t;
      if (!t.LoadKG(d.d3d[i].get(), path.c_str(), "", fit)) continue;
      if (t.tiles.empty() || t.width < 1 || t.height < 1) std::abort();
      // A fitted picture has to end up in one tile, whatever its size.
      if (fit && t.tiles.size() != 1) std::abort();
      const plat::Rect dst{0, 0, 64, 64};
      t.Draw(&dst, nullptr, true);
    }
  }
  return 0;
}
