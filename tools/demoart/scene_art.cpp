// The demo's painted backgrounds and characters, drawn pixel by pixel from a few shapes.
#include "tools/demoart/scene_art.h"

#include <algorithm>
#include <cmath>

namespace demoart {
namespace {

// A soft round light: 0 outside radius r, 1 at the centre.
double Glow(double dx, double dy, double r) {
  const double d = std::sqrt(dx * dx + dy * dy) / r;
  return d >= 1 ? 0 : (1 - d) * (1 - d);
}

int Mix(int a, int b, double t) {
  return std::clamp(int(std::lround(a + (b - a) * t)), 0, 255);
}

}  // namespace

// The lantern shop: a warm wall with three shelves of glowing lanterns.
ArtSheet ShopBackground() {
  ArtSheet p(1280, 720);
  p.Each([](int x, int y) {
    const double t = double(y) / 720;
    int r = Mix(110, 60, t), g = Mix(64, 34, t), b = Mix(36, 20, t);
    if (y % 180 > 166) r = 50, g = 30, b = 18;  // shelf boards
    double light = 0;
    for (int shelf = 0; shelf < 3; ++shelf)
      for (int i = 0; i < 8; ++i)
        light += Glow(x - (80 + 160 * i + 40 * (shelf & 1)), y - (130 + 180 * shelf), 70);
    light = std::min(light, 1.0);
    return ArtArgb(255, Mix(r, 255, light), Mix(g, 210, light), Mix(b, 120, light));
  });
  return p;
}

// The evening street: a dark blue sky over house fronts with lit windows.
ArtSheet StreetBackground() {
  ArtSheet p(1280, 720);
  p.Each([](int x, int y) {
    const int roof = 300 + int(40 * std::sin(x / 90.0)) + ((x / 200) % 2) * 30;
    if (y < roof) {
      const double t = double(y) / roof;
      return ArtArgb(255, Mix(20, 70, t), Mix(30, 60, t), Mix(70, 110, t));
    }
    const bool window = (x % 200) > 60 && (x % 200) < 120 && (y % 140) > 40 && (y % 140) < 100 &&
                        y < 640;
    if (window) return ArtArgb(255, 240, 200, 110);
    if (y >= 640) return ArtArgb(255, 50, 50, 60);  // the wet road
    return ArtArgb(255, 60, 44, 50);
  });
  return p;
}

// The hill: a green slope under a pale dusk sky with one light at the top.
ArtSheet HillBackground() {
  ArtSheet p(1280, 720);
  p.Each([](int x, int y) {
    const double ridge = 420 + 120 * std::cos((x - 640) / 500.0) * -1 + 0.1 * x;
    if (y < ridge) {
      const double t = double(y) / 720;
      const double light = Glow(x - 640, y - 300, 200);
      return ArtArgb(255, Mix(Mix(200, 250, t), 255, light), Mix(Mix(170, 200, t), 240, light),
                  Mix(Mix(210, 170, t), 170, light));
    }
    const double t = (y - ridge) / 300;
    return ArtArgb(255, Mix(60, 30, t), Mix(130, 80, t), Mix(60, 40, t));
  });
  return p;
}

// A standing character of 300 x 600: head with hair, a robe widening to the feet, a sash.
ArtSheet StandingCharacter(const CharacterLook& look) {
  ArtSheet p(300, 600);
  const uint32_t skin = ArtArgb(255, 244, 214, 186), eye = ArtArgb(255, 40, 30, 30);
  p.Each([&](int x, int y) -> uint32_t {
    const double hx = x - 150.0, hy = y - 110.0;
    const double head = std::sqrt(hx * hx + hy * hy);
    if (head <= 78 && y < 100) return look.hair;
    if (head <= 70) {
      if ((std::abs(x - 125) < 6 || std::abs(x - 175) < 6) && std::abs(y - 118) < 8) return eye;
      return skin;
    }
    if (y >= 180) {
      const double half = 70 + (y - 180) * 60.0 / 420;
      if (std::fabs(x - 150.0) <= half) return std::abs(y - 300) < 14 ? look.trim : look.clothes;
    }
    return 0u;
  });
  return p;
}

// A face picture of 160 x 160 for the message window: the head close up on a round plate.
ArtSheet Face(const CharacterLook& look) {
  ArtSheet p(160, 160);
  const uint32_t skin = ArtArgb(255, 244, 214, 186), eye = ArtArgb(255, 40, 30, 30);
  p.Each([&](int x, int y) -> uint32_t {
    const double dx = x - 80.0, dy = y - 84.0;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r > 78) return 0u;
    if (r <= 60 && y < 74) return look.hair;
    if (r <= 54) {
      if ((std::abs(x - 62) < 5 || std::abs(x - 98) < 5) && std::abs(y - 90) < 6) return eye;
      return skin;
    }
    return r > 74 ? look.trim : ArtArgb(255, 250, 240, 220);
  });
  return p;
}

// The special standing picture: a paper lantern of 200 x 300 with its light.
ArtSheet Lantern() {
  ArtSheet p(200, 300);
  p.Each([](int x, int y) -> uint32_t {
    if (std::abs(x - 100) < 8 && y < 40) return ArtArgb(255, 60, 40, 30);  // handle
    const double dx = (x - 100) / 80.0, dy = (y - 170) / 120.0;
    const double d = dx * dx + dy * dy;
    if (d > 1) return 0u;
    const double light = 1 - d;
    if (((y - 50) % 24) < 3) return ArtArgb(255, 150, 60, 30);  // ribs
    return ArtArgb(255, 230, Mix(90, 220, light), Mix(40, 140, light));
  });
  return p;
}

void DrawOver(ArtSheet& sheet, const ArtSheet& picture, int x, int y) {
  sheet.words.insert(sheet.words.end(), picture.words.begin(), picture.words.end());
  for (int j = 0; j < picture.height; ++j)
    for (int i = 0; i < picture.width; ++i) {
      const int tx = x + i, ty = y + j;
      if (tx < 0 || ty < 0 || tx >= sheet.width || ty >= sheet.height) continue;
      const uint32_t p = picture.pixels[size_t(j) * size_t(picture.width) + size_t(i)];
      const double a = double(p >> 24) / 255;
      if (a == 0) continue;
      uint32_t& d = sheet.At(tx, ty);
      auto ch = [&](int shift) {
        return double(p >> shift & 0xFF) * a + double(d >> shift & 0xFF) * (1 - a);
      };
      const double da = double(d >> 24) / 255;
      d = ArtArgbClamped(255 * (a + da * (1 - a)), ch(16), ch(8), ch(0));
    }
}

ArtSheet ScaledDown(const ArtSheet& picture, int w, int h) {
  ArtSheet out(w, h);
  out.words = picture.words;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int x0 = x * picture.width / w, x1 = std::max(x0 + 1, (x + 1) * picture.width / w);
      const int y0 = y * picture.height / h, y1 = std::max(y0 + 1, (y + 1) * picture.height / h);
      double a = 0, r = 0, g = 0, b = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const uint32_t p = picture.pixels[size_t(sy) * size_t(picture.width) + size_t(sx)];
          const double pa = double(p >> 24);
          a += pa;
          r += pa * double(p >> 16 & 0xFF);
          g += pa * double(p >> 8 & 0xFF);
          b += pa * double(p & 0xFF);
        }
      const double n = double((x1 - x0) * (y1 - y0));
      out.At(x, y) = a == 0 ? 0u : ArtArgbClamped(a / n, r / a, g / a, b / a);
    }
  return out;
}

}  // namespace demoart
