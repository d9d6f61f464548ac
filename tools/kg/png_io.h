// PNG reading and writing for the authoring tools (libpng straight, outside the program).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pngio {

struct Rgba {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width x height x 4: red, green, blue, alpha
};

// Any PNG, expanded to 8-bit RGBA.
bool read_rgba(const std::string& path, Rgba& out, std::string& error);
bool write_rgba(const std::string& path, const Rgba& image, std::string& error);

struct Indexed {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> values;  // width x height: palette index or grey level
};

// A palette PNG's indices or a grey PNG's levels (8 bits); other colour types are refused.
bool read_indexed(const std::string& path, Indexed& out, std::string& error);

}  // namespace pngio
