// A picture being drawn by a demo generator: 0xAARRGGBB pixels, filled and framed rectangles.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

constexpr uint32_t ArtArgb(int a, int r, int g, int b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

struct ArtSheet {
  int width, height;
  std::vector<uint32_t> pixels;
  ArtSheet(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
  void Fill(int l, int t, int r, int b, uint32_t colour) {
    for (int y = std::max(t, 0); y < std::min(b, height); ++y)
      for (int x = std::max(l, 0); x < std::min(r, width); ++x)
        pixels[size_t(y) * size_t(width) + size_t(x)] = colour;
  }
  void Frame(int l, int t, int r, int b, uint32_t colour) {
    Fill(l, t, r, t + 2, colour);
    Fill(l, b - 2, r, b, colour);
    Fill(l, t, l + 2, b, colour);
    Fill(r - 2, t, r, b, colour);
  }
  // Filled, then framed.
  void Cell(int l, int t, int r, int b, uint32_t fill, uint32_t frame) {
    Fill(l, t, r, b, fill);
    Frame(l, t, r, b, frame);
  }
};
