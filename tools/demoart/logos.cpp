// The demo's opening logos: three screen-size emblems on flat grounds and four voice-like tones
// whose lengths tell them apart (1.5 s, 3 s, 1 s and 2.5 s).
#include "tools/demoart/logos.h"
#include "tools/demoart/art_files.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/common/tool_io.h"

namespace demoart {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Rgb {
  uint8_t r, g, b;
};

// A flat ground with a ring and a bar below it: the ring's centre keeps the ground's colour, so
// the picture reads the same at the centre and at the corners.
std::vector<Rgb> Emblem(Rgb ground, Rgb mark, int ringRadius) {
  std::vector<Rgb> px(size_t(kWidth) * kHeight, ground);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double dx = x - kWidth / 2, dy = y - 300;
      const double r = std::sqrt(dx * dx + dy * dy);
      const bool ring = r >= ringRadius - 24 && r <= ringRadius;
      const bool bar = y >= 500 && y < 530 && x >= 440 && x < 840;
      if (ring || bar) px[size_t(y) * kWidth + size_t(x)] = mark;
    }
  }
  return px;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A bottom-up 24-bit BMP with its file and information headers.
std::vector<uint8_t> Bmp(const std::vector<Rgb>& px) {
  const uint32_t row = (kWidth * 3 + 3) / 4 * 4;
  const uint32_t data = row * kHeight;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + data);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, kWidth);
  Put32(out, kHeight);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, data);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb& c = px[size_t(y) * kWidth + size_t(x)];
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    for (uint32_t k = kWidth * 3; k < row; ++k) out.push_back(0);
  }
  return out;
}

// A tone of exactly ms milliseconds at 22050 Hz: two notes a fifth apart, softly shaped.
bool SaveTone(const std::string& path, double hz, int ms, uint32_t serial) {
  constexpr int kRate = 22050;
  const size_t frames = size_t(kRate) * size_t(ms) / 1000;
  std::vector<int16_t> pcm(frames);
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    const double shape = std::sin(M_PI * double(i) / double(frames));
    const double note = i < frames / 2 ? hz : hz * 1.5;
    pcm[i] = int16_t(8000 * shape * std::sin(2 * M_PI * note * t));
  }
  return SaveArtOgg(path, pcm, kRate, 0.2f, serial);
}

}  // namespace

bool SaveLogoMedia(const std::string& dir) {
  bool ok = WriteArtFile(dir + "logo_a.bmp", Bmp(Emblem({16, 24, 64}, {230, 200, 90}, 150)));
  ok = WriteArtFile(dir + "logo_b1.bmp", Bmp(Emblem({90, 20, 30}, {250, 240, 230}, 110))) && ok;
  ok = WriteArtFile(dir + "logo_b2.bmp", Bmp(Emblem({20, 70, 40}, {250, 240, 230}, 190))) && ok;
  ok = SaveTone(dir + "9100.ogg", 440, 1500, 9100) && ok;
  ok = SaveTone(dir + "9101.ogg", 523, 3000, 9101) && ok;
  ok = SaveTone(dir + "9102.ogg", 392, 1000, 9102) && ok;
  ok = SaveTone(dir + "9103.ogg", 349, 2500, 9103) && ok;
  return ok;
}

}  // namespace demoart
