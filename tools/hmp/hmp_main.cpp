// hmp: writes a ".hmp" hit map (u32 width, u32 height, one region byte per pixel) from a PNG's
// palette indices or grey levels.
#include <cstdio>
#include <string>

#include "tools/kg/png_io.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hmp IN.png OUT.hmp\n");
    return 2;
  }
  pngio::Indexed map;
  std::string error;
  if (!pngio::read_indexed(argv[1], map, error)) {
    std::fprintf(stderr, "hmp: %s\n", error.c_str());
    return 1;
  }
  uint8_t head[8];
  for (int i = 0; i < 4; ++i) {
    head[i] = uint8_t(map.width >> (8 * i));
    head[4 + i] = uint8_t(map.height >> (8 * i));
  }
  std::FILE* f = std::fopen(argv[2], "wb");
  bool ok = f && std::fwrite(head, 1, 8, f) == 8 &&
            std::fwrite(map.values.data(), 1, map.values.size(), f) == map.values.size();
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "hmp: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
