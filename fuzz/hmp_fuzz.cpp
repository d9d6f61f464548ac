// Fuzzes CHitTestMap loading and lookups at the map's corners and just outside them.
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/hit_test_map.h"

// Loads the input as a map from a reused in-memory file and probes a five by five grid: a point
// inside must give 0 to 255, one outside -1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int fd = memfd_create("hmp_fuzz", 0);
  static std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
  CHitTestMap map;
  if (!map.Load(path.c_str(), "")) return 0;
  // 64 bits, so that a coordinate past INT32_MAX is skipped below, not wrapped by the cast.
  const int64_t w = map.width, h = map.height;
  // Width 1 gives -1, 0, 0, 0, 1.
  const int64_t xs[] = {-1, 0, w / 2, w - 1, w};
  const int64_t ys[] = {-1, 0, h / 2, h - 1, h};
  for (int64_t x : xs) {
    for (int64_t y : ys) {
      if (x > INT32_MAX || y > INT32_MAX) continue;
      int32_t r = map.HitTest(int32_t(x), int32_t(y));
      bool inside = x >= 0 && y >= 0 && x < w && y < h;
      if (inside ? (r < 0 || r > 255) : r != -1) std::abort();
    }
  }
  return 0;
}
