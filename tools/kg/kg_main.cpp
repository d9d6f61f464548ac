// kg: converts a PNG into a KG image ("GCGK", run-length rows of alpha and RGB) and back.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/kg.h"
#include "platform/image/image.h"
#include "tools/common/tool_io.h"

namespace {

// Converts in both directions between PNG and KG, one function per direction, chosen by the first
// argument. Encoding decodes the PNG to RGBA, turns each row into runs and notes where each row
// starts, then writes the head, the row offsets and the row data. Decoding leaves the KG format to
// the CKG loader and KGDecode and hands the pixels to the PNG encoder. Losses that do not stop a
// conversion are told as warnings, and the exit code stays 0.
constexpr const char* kUsage =
    "usage: kg encode IN.png OUT.kg\n"
    "       kg decode IN.kg OUT.png\n"
    "  encode keeps every sample value as stored (no gamma conversion); 16-bit samples are\n"
    "  reduced to 8 bits. A KG picture keeps no colour under fully transparent pixels.\n";

int fail(const std::string& why) {
  std::fprintf(stderr, "kg: %s\n", why.c_str());
  return 1;
}

// Appends the value lowest byte first, whatever the byte order of the machine.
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
    // The count has one byte, so a full run of 256 is written as 0, which no real run needs
    // because n starts at 1. A row of 300 opaque pixels becomes a run with count 0 and a run with
    // count 44.
    out.push_back(uint8_t(n == 256 ? 0 : n));
    // A run with alpha 0 is just its two bytes; a reader must not expect colours after it.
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

// Looks for a pixel whose colour encode_row would drop: alpha 0 with any of the three colour bytes
// set.
bool colour_under_transparency(const plat::PngSamples& img) {
  const uint8_t* p = img.samples.data();
  for (size_t i = 0; i < img.samples.size(); i += 4) {
    if (p[i + 3] == 0 && (p[i] | p[i + 1] | p[i + 2]) != 0) return true;
  }
  return false;
}

int encode(const std::string& in, const std::string& outPath) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!tools::read_file(in, &bytes, &error)) return fail(error);
  plat::PngSamples img;
  if (!plat::decode_png_samples(bytes.data(), bytes.size(), plat::PngSampleForm::kRgba, &img,
                                &error)) {
    return fail(in + ": " + error);
  }
  bytes = {};
  if (img.bit_depth == 16)
    std::fprintf(stderr, "kg: warning: %s: 16-bit samples reduced to 8 bits\n", in.c_str());
  if (colour_under_transparency(img)) {
    std::fprintf(stderr,
                 "kg: warning: %s: colour under fully transparent pixels is not kept (KG stores "
                 "none there)\n",
                 in.c_str());
  }
  const uint32_t w = uint32_t(img.width), h = uint32_t(img.height);
  std::vector<uint8_t> data;
  std::vector<uint32_t> offsets;
  for (uint32_t y = 0; y < h; ++y) {
    // Taken before the row is encoded, so it is the row's start, counted from the beginning of the
    // row data and not of the file.
    offsets.push_back(uint32_t(data.size()));
    encode_row(img.samples.data() + size_t(y) * w * 4, w, data);
  }
  // The head is 12 bytes: the mark, two bytes each for width and height, and the length of the row
  // data. The offsets follow, four bytes per row, so with 2 rows the data starts at byte 20.
  std::vector<uint8_t> file = {
      'G', 'C', 'G', 'K', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
  put32(file, uint32_t(data.size()));
  for (uint32_t o : offsets) put32(file, o);
  file.insert(file.end(), data.begin(), data.end());
  if (!tools::write_file(outPath, file.data(), file.size(), &error)) return fail(error);
  return 0;
}

int decode(const std::string& in, const std::string& outPath) {
  tools::InputFile file;
  std::string error;
  if (!file.open(in, &error)) return fail(error);
  CKG kg;
  if (!kg.Load(file.program_path().c_str(), "")) return fail(in + ": not a readable KG picture");
  // The product is made in 64 bits so that it cannot wrap for large sizes, and it is checked
  // before the pixel buffer is allocated.
  if (uint64_t(kg.width) * kg.height * 4 > plat::kMaxImageBytes)
    return fail(in + ": picture too large to convert");
  std::vector<uint32_t> pixels(size_t(kg.width) * kg.height);
  // A false result does not stop the conversion: the PNG is still written, and the warning about
  // cut rows comes after that.
  const bool whole = KGDecode(kg, pixels.data(), kg.width);
  plat::PixelView view;
  view.pixels = pixels.data();
  view.width = int(kg.width);
  view.height = int(kg.height);
  // The rows lie without gaps, and KGDecode was given the same width as its row step.
  view.pitch = int(kg.width);
  std::vector<uint8_t> png;
  if (!plat::encode_png(view, true, &png, &error)) return fail(in + ": " + error);
  if (!tools::write_file(outPath, png.data(), png.size(), &error)) return fail(error);
  if (!whole)
    std::fprintf(stderr, "kg: warning: some rows of %s are damaged and were cut\n", in.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (tools::wants_help(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "encode") == 0) return encode(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "decode") == 0) return decode(argv[2], argv[3]);
  std::fputs(kUsage, stderr);
  return 2;
}
