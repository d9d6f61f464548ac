// The demo's opening logos: three screen-size emblems on flat grounds, the first with the game's
// name and the other two with the engine's, and four voice-like tones whose lengths tell them
// apart (1.5 s, 3 s, 1 s and 2.5 s).
#include "tools/demoart/logos.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/demoart/art_files.h"
#include "tools/demoart/art_sheet.h"
#include "tools/demoart/art_text.h"

namespace demoart {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

// A flat ground with a ring, a name below it and a bar under the name: the ring's centre keeps
// the ground's colour, so the picture reads the same at the centre and at the corners.
ArtSheet Emblem(uint32_t ground, uint32_t mark, int ringRadius, const char* name,
                const char* line) {
  ArtSheet px = FlatArtSheet(kWidth, kHeight, ground);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double dx = x - kWidth / 2, dy = y - 300;
      const double r = std::sqrt(dx * dx + dy * dy);
      const bool ring = r >= ringRadius - 24 && r <= ringRadius;
      const bool bar = y >= 640 && y < 648 && x >= 440 && x < 840;
      if (ring || bar) px.At(x, y) = mark;
    }
  }
  ArtLabel(px, 140, 490, 1140, 580, name, mark, {64, true});
  ArtLabel(px, 140, 585, 1140, 630, line, mark, {26, false});
  return px;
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

bool SaveLogoPictures(const std::string& dir) {
  const uint32_t light = ArtArgb(255, 250, 240, 230);
  bool ok = SaveArtBmp(dir + "logo_a.bmp",
                       Emblem(ArtArgb(255, 16, 24, 64), ArtArgb(255, 230, 200, 90), 150,
                              "Quillon Demo", "the lantern town"));
  ok = SaveArtBmp(dir + "logo_b1.bmp",
                   Emblem(ArtArgb(255, 90, 20, 30), light, 110, "Quillon", "visual novel engine")) &&
       ok;
  ok = SaveArtBmp(dir + "logo_b2.bmp",
                   Emblem(ArtArgb(255, 20, 70, 40), light, 190, "Quillon", "visual novel engine")) &&
       ok;
  return ok;
}

bool SaveLogoMedia(const std::string& dir) {
  bool ok = SaveLogoPictures(dir);
  ok = SaveTone(dir + "9100.ogg", 440, 1500, 9100) && ok;
  ok = SaveTone(dir + "9101.ogg", 523, 3000, 9101) && ok;
  ok = SaveTone(dir + "9102.ogg", 392, 1000, 9102) && ok;
  ok = SaveTone(dir + "9103.ogg", 349, 2500, 9103) && ok;
  return ok;
}

}  // namespace demoart
