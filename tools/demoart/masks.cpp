// The dissolve masks: the old picture vanishes first where its mask is least opaque, so each
// mask is an alpha field over the screen from 0 (gone first) to 255 (gone last).
#include "tools/demoart/masks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "tools/demoart/art_files.h"

namespace demoart {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

int Level(double v) { return std::clamp(int(std::lround(v * 255.0)), 0, 255); }

// One alpha level per pixel from a field over the unit square, the screen's shape kept.
using Field = std::function<double(double x, double y)>;

const Field kFields[10] = {
    [](double x, double) { return x; },          // left to right
    [](double x, double) { return 1.0 - x; },    // right to left
    [](double, double y) { return y; },          // top to bottom
    [](double x, double y) {                     // a circle opening from the middle
      const double dx = (x - 0.5) * 16.0 / 9.0, dy = y - 0.5;
      return std::sqrt(dx * dx + dy * dy) / std::sqrt(0.25 * 256.0 / 81.0 + 0.25);
    },
    [](double x, double y) { return (x + y) / 2.0; },  // the top-left corner first
    [](double x, double) {                             // 16 bars, each from its left edge
      return std::fmod(x * 16.0, 1.0);
    },
    [](double, double y) {  // 9 blinds, each from its top edge, the lower ones a little later
      const double band = std::floor(y * 9.0);
      return (std::fmod(y * 9.0, 1.0) * 0.75 + band / 9.0 * 0.25);
    },
    [](double x, double y) {  // a checkerboard whose dark squares go first
      const int cell = (int(x * 16.0) + int(y * 9.0)) & 1;
      const double inside = std::fmod(x * 16.0, 1.0) * 0.5 + std::fmod(y * 9.0, 1.0) * 0.5;
      return cell * 0.5 + inside * 0.5;
    },
    [](double x, double y) {  // a diamond closing on the middle
      return 1.0 - (std::fabs(x - 0.5) + std::fabs(y - 0.5));
    },
    nullptr,  // grain: filled from a fixed sequence below
};

std::vector<uint32_t> Grain() {
  // Cells of 8 x 8 pixels, each its own level from a fixed sequence, so the dissolve is the same
  // on every build.
  std::vector<uint32_t> px(size_t(kWidth) * kHeight);
  uint32_t state = 0x2545F491u;
  std::vector<int> cells(size_t(kWidth / 8) * (kHeight / 8));
  for (int& c : cells) {
    state = state * 1664525u + 1013904223u;
    c = int(state >> 24);
  }
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      px[size_t(y) * kWidth + size_t(x)] =
          uint32_t(cells[size_t(y / 8) * (kWidth / 8) + size_t(x / 8)]) << 24 | 0xFFFFFFu;
  return px;
}

std::vector<uint32_t> FromField(const Field& f) {
  std::vector<uint32_t> px(size_t(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      px[size_t(y) * kWidth + size_t(x)] =
          uint32_t(Level(f((x + 0.5) / kWidth, (y + 0.5) / kHeight))) << 24 | 0xFFFFFFu;
  return px;
}

}  // namespace

bool SaveMaskPictures(const std::string& dir) {
  bool ok = true;
  for (int n = 0; n < 10; ++n) {
    const std::vector<uint32_t> px = kFields[n] ? FromField(kFields[n]) : Grain();
    char name[16];
    std::snprintf(name, sizeof name, "Mask%02d.png", n);
    ok = SaveArtPng(dir + name, px.data(), kWidth, kHeight) && ok;
  }
  return ok;
}

}  // namespace demoart
