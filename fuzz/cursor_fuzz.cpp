// Cursor files of any shape: every entry of the directory decoded, then the file loaded as the
// game loads its pointer shapes, shown and freed.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_files.h"
#include "platform/window/window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    plat::set_backend(plat::Backend::headless);
    return true;
  }();
  (void)started;
  static fuzzfiles::MemoryFile file("cursor_fuzz");
  const int count = size >= 6 ? int(data[4] | data[5] << 8) : 0;
  for (int i = 0; i < count && i < 16; ++i) {
    plat::CursorShape shape;
    if (!plat::decode_cursor_file(data, size, i, &shape)) continue;
    if (shape.width < 1 || shape.height < 1 || shape.width > 256 || shape.height > 256 ||
        shape.pixels.size() != size_t(shape.width) * size_t(shape.height) ||
        shape.hotspot_x >= shape.width || shape.hotspot_y >= shape.height)
      std::abort();
  }
  file.Write(data, size);
  plat::CursorHandle cursor = plat::load_cursor_file(file.path());
  plat::set_cursor(cursor);
  plat::free_cursor(cursor);
  return 0;
}
