// The particle pictures of the demo: petals of six groups in five swaying poses each, laid out
// in the cells the petal table names, and a soft four-pointed glint for the additive stars.
#include "tools/demoart/particle_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/demoart/art_sheet.h"

namespace {

// One petal filling the cell (l, t, w, h), a notched ellipse turned by angle, pink deepening
// towards its base.
void Petal(ArtSheet& s, int l, int t, int w, int h, double angle) {
  const double cx = l + w / 2.0, cy = t + h / 2.0;
  // Small enough for every pose to stay inside its cell.
  const double rx = 0.45 * std::min(double(w), 1.6 * h), ry = 0.3 * std::min(double(h), 1.6 * w);
  const double ca = std::cos(angle), sa = std::sin(angle);
  for (int y = t; y < t + h; ++y)
    for (int x = l; x < l + w; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
      double d = u * u + v * v;
      if (u > 0.7 && std::fabs(v) < 0.25) d += 0.6;  // the notch at the petal's tip
      if (d >= 1.0) continue;
      const double edge = std::min(1.0, (1.0 - d) * 4.0);
      const double depth = (u + 1.0) / 2.0;
      s.At(x, y) = ArtArgbClamped(235 * edge, 250, 190 - 40 * depth, 205 - 25 * depth);
    }
}

// The cells of the petal groups: cell width, top and bottom; pose f starts at f * width.
struct Cells {
  int width, top, bottom;
};
constexpr Cells kGroupCells[6] = {{20, 56, 68}, {12, 68, 86}, {15, 124, 143},
                                  {40, 0, 21},  {27, 21, 56}, {30, 86, 124}};

ArtSheet PetalSheet() {
  ArtSheet s(200, 143);
  for (int g = 0; g < 6; ++g)
    for (int f = 0; f < 5; ++f) {
      const Cells& c = kGroupCells[g];
      // The poses sway to and fro about the fall.
      const double angle = 0.3 * std::sin(f * 2.0 * M_PI / 5.0);
      Petal(s, c.width * f, c.top, c.width, c.bottom - c.top, angle);
    }
  return s;
}

// A bright centre with four thin rays, fading to nothing at the picture's edge.
ArtSheet Glint() {
  ArtSheet s(38, 38);
  for (int y = 0; y < 38; ++y)
    for (int x = 0; x < 38; ++x) {
      const double dx = std::fabs(x + 0.5 - 19.0), dy = std::fabs(y + 0.5 - 19.0);
      const double r = std::hypot(dx, dy) / 19.0;
      const double core = std::exp(-r * r * 18.0);
      const double rays = std::exp(-std::min(dx, dy) * 0.9) * std::max(0.0, 1.0 - r);
      const double a = std::min(1.0, core + rays);
      s.At(x, y) = ArtArgbClamped(255 * a, 255, 250, 215 + 40 * core);
    }
  return s;
}

}  // namespace

bool SaveParticleArt(const std::string& dir) {
  const bool petals = SaveArtPng(dir + "hanachip.png", PetalSheet());
  return SaveArtPng(dir + "glint.png", Glint()) && petals;
}
