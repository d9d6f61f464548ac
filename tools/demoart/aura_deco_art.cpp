// The aura that burns around a standing character (a warm glow and the grey mask that fades it
// towards its edges) and a ribbon the characters can wear as a decoration.
#include "tools/demoart/aura_deco_art.h"

#include <algorithm>
#include <cmath>

#include "tools/demoart/art_sheet.h"

namespace {

// Tongues of flame: brightest at the feet, flickering in columns, fading towards the top.
ArtSheet Aura() {
  ArtSheet s(400, 720);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const double up = 1.0 - double(y) / s.height;  // 0 at the feet, 1 at the top
      const double tongue = 0.5 + 0.5 * std::sin(x * 0.09 + up * 9.0);
      const double heat = std::clamp((1.0 - up) * 0.8 + tongue * 0.35, 0.0, 1.0);
      s.At(x, y) = ArtArgbClamped(255 * heat, 255, 120 + 130 * heat, 40 + 60 * heat * heat);
    }
  return s;
}

// White on the centre line, black at the sides and the top, so that the glow hugs the figure.
ArtSheet AuraMask() {
  ArtSheet s(400, 720);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const double side = std::fabs(x - 199.5) / 200.0;
      const double top = double(y) / s.height;
      const double v = 255 * std::clamp(1.0 - side * side * 1.6, 0.0, 1.0) * std::sqrt(top);
      s.At(x, y) = ArtArgbClamped(255, v, v, v);
    }
  return s;
}

// Two loops and a knot, in red with a lighter edge.
ArtSheet Ribbon() {
  ArtSheet s(96, 64);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const double dx = std::fabs(x + 0.5 - 48.0), dy = std::fabs(y + 0.5 - 32.0);
      const bool knot = dx < 9 && dy < 10;
      const bool loop = dx < 46 && dy < 6 + dx * 0.55 && dx > 6;
      if (!knot && !loop) continue;
      const bool edge = !knot && (dy > 2 + dx * 0.55 || dx > 42);
      s.At(x, y) = knot   ? ArtArgb(255, 170, 20, 40)
                   : edge ? ArtArgb(255, 250, 120, 140)
                          : ArtArgb(255, 220, 40, 70);
    }
  return s;
}

}  // namespace

bool SaveAuraDecorationArt(const std::string& dir) {
  bool ok = SaveArtPng(dir + "kiaiyuge.png", Aura());
  ok = SaveArtPng(dir + "kiaiyuge_mask.png", AuraMask()) && ok;
  return SaveArtPng(dir + "deco01.png", Ribbon()) && ok;
}
