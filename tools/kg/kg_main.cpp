// kg: converts a PNG into a KG image ("GCGK", run-length rows of alpha and RGB) and back.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/kg.h"
#include "platform/fs/fs.h"
#include "tools/kg/png_io.h"

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// One row as runs: transparent stretches, and stretches of one alpha value with their colours.
void encode_row(const uint8_t* px, uint32_t width, std::vector<uint8_t>& out) {
  uint32_t x = 0;
  while (x < width) {
    const uint8_t alpha = px[x * 4 + 3];
    uint32_t n = 1;
    while (n < 256 && x + n < width && px[(x + n) * 4 + 3] == alpha) ++n;
    out.push_back(alpha);
    out.push_back(uint8_t(n == 256 ? 0 : n));
    if (alpha) {
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = px + (x + i) * 4;
        out.push_back(p[0]);
        out.push_back(p[1]);
        out.push_back(p[2]);
      }
    }
    x += n;
  }
}

int encode(const char* in, const char* outPath) {
  pngio::Rgba img;
  std::string error;
  if (!pngio::read_rgba(in, img, error)) {
    std::fprintf(stderr, "kg: %s\n", error.c_str());
    return 1;
  }
  if (img.width == 0 || img.height == 0 || img.width > 65535 || img.height > 65535) {
    std::fprintf(stderr, "kg: a KG picture is 1..65535 pixels wide and high\n");
    return 1;
  }
  std::vector<uint8_t> data;
  std::vector<uint32_t> offsets;
  for (uint32_t y = 0; y < img.height; ++y) {
    offsets.push_back(uint32_t(data.size()));
    encode_row(img.pixels.data() + size_t(y) * img.width * 4, img.width, data);
  }
  std::vector<uint8_t> file = {'G',
                               'C',
                               'G',
                               'K',
                               uint8_t(img.width),
                               uint8_t(img.width >> 8),
                               uint8_t(img.height),
                               uint8_t(img.height >> 8)};
  put32(file, uint32_t(data.size()));
  for (uint32_t o : offsets) put32(file, o);
  file.insert(file.end(), data.begin(), data.end());
  std::FILE* f = std::fopen(outPath, "wb");
  bool ok = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "kg: cannot write %s\n", outPath);
    return 1;
  }
  return 0;
}

int decode(const char* in, const char* outPath) {
  CKG kg;
  if (!kg.Load(plat::from_os_path(in).c_str(), "")) {
    std::fprintf(stderr, "kg: %s is not a readable KG picture\n", in);
    return 1;
  }
  std::vector<uint32_t> pixels(size_t(kg.width) * kg.height);
  const bool whole = KGDecode(kg, pixels.data(), kg.width);
  pngio::Rgba img;
  img.width = kg.width;
  img.height = kg.height;
  img.pixels.resize(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    img.pixels[i * 4] = uint8_t(p >> 16);
    img.pixels[i * 4 + 1] = uint8_t(p >> 8);
    img.pixels[i * 4 + 2] = uint8_t(p);
    img.pixels[i * 4 + 3] = uint8_t(p >> 24);
  }
  std::string error;
  if (!pngio::write_rgba(outPath, img, error)) {
    std::fprintf(stderr, "kg: %s\n", error.c_str());
    return 1;
  }
  if (!whole) {
    std::fprintf(stderr, "kg: warning: some rows of %s are damaged and were cut\n", in);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "encode") == 0) return encode(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "decode") == 0) return decode(argv[2], argv[3]);
  std::fprintf(stderr, "usage: kg encode IN.png OUT.kg\n       kg decode IN.kg OUT.png\n");
  return 2;
}
