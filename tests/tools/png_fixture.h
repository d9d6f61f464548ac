// PNG files written byte by byte for the tool tests (zlib for the compressed data), so that the
// decoder under test never judges its own output: any colour type, bit depth, interlacing and
// extra chunks such as gAMA or tRNS.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pngfixture {

inline void put32be(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(char(v >> (8 * i)));
}

inline void chunk(std::string& png, const char* type, const std::string& data) {
  put32be(png, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  put32be(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

struct Picture {
  uint32_t width = 1, height = 1;
  uint8_t colourType = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
  uint8_t bitDepth = 8;    // 8 or 16 here
  bool interlaced = false;
  // The samples of each pixel as stored (16-bit samples big-endian), rows top to bottom.
  std::string pixels;
  // Chunks written before the image data: type (4 letters) and contents.
  std::vector<std::pair<std::string, std::string>> chunks;
};

inline int channels(uint8_t colourType) {
  return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
}

// The filtered (filter 0) scan lines, pass by pass when interlaced (Adam7).
inline std::string scan_lines(const Picture& s) {
  const size_t bpp = size_t(channels(s.colourType)) * (s.bitDepth / 8);
  auto pixel = [&](uint32_t x, uint32_t y) {
    return s.pixels.substr((y * s.width + x) * bpp, bpp);
  };
  struct Pass {
    uint32_t x0, y0, dx, dy;
  };
  const std::vector<Pass> passes =
      s.interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                   : std::vector<Pass>{{0, 0, 1, 1}};
  std::string raw;
  for (const Pass& p : passes) {
    if (p.x0 >= s.width || p.y0 >= s.height) continue;  // an empty pass has no lines
    for (uint32_t y = p.y0; y < s.height; y += p.dy) {
      raw += '\0';
      for (uint32_t x = p.x0; x < s.width; x += p.dx) raw += pixel(x, y);
    }
  }
  return raw;
}

inline std::string make(const Picture& s) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32be(ihdr, s.width);
  put32be(ihdr, s.height);
  ihdr += char(s.bitDepth);
  ihdr += char(s.colourType);
  ihdr += std::string(2, '\0');
  ihdr += char(s.interlaced ? 1 : 0);
  chunk(png, "IHDR", ihdr);
  for (const auto& c : s.chunks) chunk(png, c.first.c_str(), c.second);
  const std::string raw = scan_lines(s);
  uLongf len = compressBound(uLong(raw.size()));
  std::string z(len, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.data()),
           uLong(raw.size()));
  z.resize(len);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return png;
}

// A grey palette of 256 entries (index i is grey level i).
inline std::string grey_palette() {
  std::string plte;
  for (int i = 0; i < 256; ++i) plte += std::string(3, char(i));
  return plte;
}

}  // namespace pngfixture
