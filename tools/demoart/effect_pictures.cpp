// The screen effects' pictures. The burst and the rays are drawn additively and tinted, so they
// are white with their shape in the alpha; the waves repeat every 1280 pixels, so their two
// halves are equal and the scroll has no seam; the spotlight's sheet holds two openings and an
// opaque 8x8 cell for the borders around them.
#include "tools/demoart/effect_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "tools/demoart/art_sheet.h"

namespace demoart {
namespace {

uint32_t Argb(int a, int r, int g, int b) {
  // KG keeps no colour under a fully transparent pixel.
  return a <= 0 ? 0u : ArtArgbClamped(a, r, g, b);
}

int Level(double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// 0 inside r0, 1 outside r1, smooth between.
double Ramp(double d, double r0, double r1) {
  const double t = std::clamp((d - r0) / (r1 - r0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

bool Save(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& pixel) {
  ArtSheet s(w, h);
  s.Each(pixel);
  return SaveArtPng(path, s);
}

// Twelve soft rays from the centre, fading outwards.
uint32_t Burst(int x, int y) {
  const double dx = x - 127.5, dy = y - 127.5;
  const double r = std::sqrt(dx * dx + dy * dy) / 128.0;
  const double a = std::atan2(dy, dx);
  const double ray = std::pow(std::fabs(std::cos(6 * a)), 6.0);
  return Argb(Level(ray * (1 - Ramp(r, 0.2, 1.0))), 255, 255, 255);
}

// A warm glow brightest in the top left corner, where the light burst grows from.
uint32_t Ray(int x, int y) {
  const double r = std::sqrt(double(x) * x + double(y) * y) / 362.0;
  return Argb(Level(1 - r), 255, 240, 200);
}

// Wave n: bands of light that move down the screen, periodic in x with period 1280.
uint32_t Wave(int n, int x, int y) {
  const double k = 2 * M_PI / 1280.0;
  const double crest = 60 + 40 * n;
  const double phase = std::sin(k * (n + 1) * x) * 30 + std::sin(k * 3 * x + n) * 12;
  const double band = 0.5 + 0.5 * std::sin((y + phase) * 2 * M_PI / crest);
  const int tints[4][3] = {{160, 200, 255}, {255, 200, 160}, {180, 255, 190}, {230, 180, 255}};
  return Argb(Level(std::pow(band, 4.0) * 0.45), tints[n][0], tints[n][1], tints[n][2]);
}

// The special-effect picture: pale petals of colour on a clear screen.
uint32_t Special(int x, int y) {
  const double u = x / 1280.0, v = y / 720.0;
  const double s = std::sin(u * 9 + std::sin(v * 7)) * std::cos(v * 11 - u * 3);
  return Argb(Level(0.35 + 0.35 * s), 255, Level(0.7 + 0.3 * s), 220);
}

// Its mask: the level at which each pixel appears, in diagonal waves.
uint32_t SpecialMask(int x, int y) {
  const double d = (x + y * 16.0 / 9.0) / 2560.0;
  return Argb(Level(d + 0.08 * std::sin(x / 40.0)), 255, 255, 255);
}

// The bullet: a bright core with a soft rim.
uint32_t Bullet(int x, int y) {
  const double dx = x - 31.5, dy = y - 31.5;
  const double r = std::sqrt(dx * dx + dy * dy) / 32.0;
  return Argb(Level(1 - Ramp(r, 0.25, 1.0)), 255, 230, 160);
}

// The spotlight's sheet: a round opening (0, 0)-(256, 256), a star-shaped one (256, 0)-(512, 256),
// the border cell (256, 256)-(264, 264); black wherever the scene is hidden. Opened all the way,
// a cell is stretched so that the screen's edge lies q / 2 texels from its centre (q = 90 for
// the round one, 39 for the star), its corners up to q / sqrt(2): each opening is clear out to
// there, or the dark rim shows in the screen's corners.
uint32_t SpotSheet(int x, int y) {
  if (y >= 256) return x >= 256 && x < 264 ? Argb(255, 0, 0, 0) : 0u;
  const double cx = x < 256 ? 127.5 : 383.5, dx = x - cx, dy = y - 127.5;
  const double r = std::sqrt(dx * dx + dy * dy);
  double edge = 100;
  if (x >= 256) edge = 48 + 12 * std::cos(5 * (std::atan2(dy, dx) + M_PI / 2));
  return Argb(Level(Ramp(r, edge - 6, edge + 2)), 0, 0, 0);
}

}  // namespace

bool SaveEffectPictures(const std::string& dir) {
  bool ok = Save(dir + "rad2.png", 256, 256, Burst);
  ok = Save(dir + "ray.png", 256, 256, Ray) && ok;
  const char* const waves[] = {"wav.png", "wav01.png", "wav02.png", "wav03.png"};
  for (int n = 0; n < 4; ++n)
    ok = Save(dir + waves[n], 2560, 720, [n](int x, int y) { return Wave(n, x, y); }) && ok;
  ok = Save(dir + "speffect00.png", 1280, 720, Special) && ok;
  ok = Save(dir + "speffect00m.png", 1280, 720, SpecialMask) && ok;
  ok = Save(dir + "bullet.png", 64, 64, Bullet) && ok;
  ok = Save(dir + "mask.png", 512, 264, SpotSheet) && ok;
  return ok;
}

}  // namespace demoart
