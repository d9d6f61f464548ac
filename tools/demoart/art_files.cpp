/*
 * Turns the demo generators' pixels, samples and hit maps into files. The BMP, hit map, sound and
 * words list are built whole in memory and pass through WriteArtFile, while PNGs go straight to
 * plat::save_png. Recorded words gather in one list shared by the whole process, so SaveArtWords
 * has to come after the pictures it should cover. Failures are printed and returned as false,
 * leaving the caller to decide whether to stop.
 */
#include "tools/demoart/art_files.h"

#include <cstdio>

#include "platform/audio/vorbis_decoder.h"
#include "platform/image/image.h"
#include "tools/common/tool_io.h"

namespace {
std::vector<uint8_t>& WordsList() {
  static std::vector<uint8_t> list;
  return list;
}
}  // namespace

void RecordArtWords(const std::string& path, const std::vector<std::string>& words) {
  // Without a '/' find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the name.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  for (const std::string& w : words) {
    const std::string line = name + "\t" + w + "\n";
    WordsList().insert(WordsList().end(), line.begin(), line.end());
  }
}

bool SaveArtWords(const std::string& path) {
  // The list is not emptied, so a later call writes the earlier lines again.
  return WriteArtFile(path, WordsList());
}

bool WriteArtFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  if (tools::write_file(path, bytes.data(), bytes.size(), &error)) return true;
  std::fprintf(stderr, "demoart: %s\n", error.c_str());
  return false;
}

void PutArtU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void PutArtU32(std::vector<uint8_t>& out, uint32_t v) {
  // Low half first: 640 (0x280) becomes 80 02 00 00.
  PutArtU16(out, v & 0xFFFF);
  PutArtU16(out, v >> 16);
}

bool SaveArtHitMap(const std::string& path, uint32_t width, uint32_t height,
                   const std::vector<uint8_t>& ids) {
  std::vector<uint8_t> out;
  PutArtU32(out, width);
  PutArtU32(out, height);
  out.insert(out.end(), ids.begin(), ids.end());
  return WriteArtFile(path, out);
}

bool SaveArtPng(const std::string& path, const uint32_t* pixels, int width, int height) {
  std::string error;
  if (plat::save_png(path, {pixels, width, height, width}, true, &error)) return true;
  std::fprintf(stderr, "demoart: %s: %s\n", path.c_str(), error.c_str());
  return false;
}

bool SaveArtBmp(const std::string& path, const uint32_t* pixels, int width, int height) {
  // BMP rows fill whole multiples of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives 16.
  const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
  const uint32_t dataBytes = rowBytes * uint32_t(height);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header. A positive
  // height means the bottom row comes first.
  for (uint32_t v : {54 + dataBytes, 0u, 54u, 40u, uint32_t(width), uint32_t(height)})
    PutArtU32(out, v);
  PutArtU16(out, 1);
  PutArtU16(out, 24);
  for (uint32_t v : {0u, dataBytes, 2835u, 2835u, 0u, 0u}) PutArtU32(out, v);
  for (int y = height - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
      // Blue, green, red is the order BMP stores.
      out.push_back(uint8_t(p));
      out.push_back(uint8_t(p >> 8));
      out.push_back(uint8_t(p >> 16));
    }
    // Padding counts from the row's start, since the 54 header bytes are not a multiple of 4.
    out.resize(start + rowBytes, 0);
  }
  return WriteArtFile(path, out);
}

bool SaveArtOgg(const std::string& path, const std::vector<int16_t>& pcm, int rate, float quality,
                uint32_t serial) {
  std::vector<uint8_t> ogg;
  // The 1 is the channel count; a refusal returns before any file is touched.
  if (!plat::encode_vorbis(pcm.data(), pcm.size(), 1, rate, quality, serial, &ogg)) {
    std::fprintf(stderr, "demoart: %s: the encoder refused the sound\n", path.c_str());
    return false;
  }
  return WriteArtFile(path, ogg);
}
