// hmp: writes a ".hmp" hit map (u32 width, u32 height, one region byte per pixel) from a PNG's
// palette indices or grey levels.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/image/image.h"
#include "tools/common/tool_io.h"

namespace {

// Turns one PNG into a hit map by decoding it in its stored form, so that each pixel's palette
// index or grey level can serve as its region byte. Pictures with alpha or RGB colours are
// refused, because no single stored byte stands for their pixels. The output is built whole in
// memory, an eight-byte head and then the samples, and written in one go. The exit code is 1 for a
// file or picture that fails and 2 for a wrong command line.
constexpr const char* kUsage =
    "usage: hmp IN.png OUT.hmp\n"
    "  IN is a palette picture (each pixel's index is its region) or a grey picture without\n"
    "  alpha (each grey level is a region).\n";

int fail(const std::string& why) {
  std::fprintf(stderr, "hmp: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (tools::wants_help(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string in = argv[1], outPath = argv[2];
  std::vector<uint8_t> bytes;
  std::string error;
  if (!tools::read_file(in, &bytes, &error)) return fail(error);
  plat::PngSamples map;
  if (!plat::decode_png_samples(bytes.data(), bytes.size(), plat::PngSampleForm::kStored, &map,
                                &error)) {
    return fail(in + ": " + error);
  }
  switch (map.colour) {
    case plat::PngColour::kPalette:
    case plat::PngColour::kGrey:
      break;
    case plat::PngColour::kGreyAlpha:
      return fail(in +
                  ": a grey picture with alpha; a hit map takes grey levels only (save it "
                  "without the alpha channel)");
    default:
      return fail(in +
                  ": an RGB picture; a hit map takes palette indices or grey levels (save "
                  "it as an indexed or greyscale PNG)");
  }
  // This only warns: levels that reduce to the same byte end up as one region.
  if (map.bit_depth == 16)
    std::fprintf(stderr, "hmp: warning: %s: 16-bit grey levels reduced to 8 bits\n", in.c_str());
  // Both sizes go in lowest byte first, width at 0 to 3 and height at 4 to 7: a width of 640
  // (0x280) becomes 80 02 00 00.
  std::vector<uint8_t> file(8);
  for (int i = 0; i < 4; ++i) {
    file[size_t(i)] = uint8_t(uint32_t(map.width) >> (8 * i));
    file[size_t(4 + i)] = uint8_t(uint32_t(map.height) >> (8 * i));
  }
  file.insert(file.end(), map.samples.begin(), map.samples.end());
  if (!tools::write_file(outPath, file.data(), file.size(), &error)) return fail(error);
  return 0;
}
