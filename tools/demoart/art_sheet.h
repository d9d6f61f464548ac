// A picture being drawn by a demo generator: 0xAARRGGBB pixels, filled and framed rectangles and
// block-font and pixel-font digits (for cells too small for a face), saved the way every
// generator saves its pictures.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demoart/art_files.h"

constexpr uint32_t ArtArgb(int a, int r, int g, int b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Channels worked out from shading: rounded, and held to 0..255.
inline uint32_t ArtArgbClamped(double a, double r, double g, double b) {
  auto c = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 255.0))); };
  return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

struct ArtSheet {
  int width, height;
  std::vector<uint32_t> pixels;
  // The words drawn on the sheet (ArtLabel), and those of the pictures drawn over it, which the
  // saved sheet's line in the words list names.
  std::vector<std::string> words;
  ArtSheet(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
  uint32_t& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  // Every pixel from colour(x, y).
  template <typename Colour>
  void Each(const Colour& colour) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) At(x, y) = colour(x, y);
  }
  void Fill(int l, int t, int r, int b, uint32_t colour) {
    for (int y = std::max(t, 0); y < std::min(b, height); ++y)
      for (int x = std::max(l, 0); x < std::min(r, width); ++x)
        pixels[size_t(y) * size_t(width) + size_t(x)] = colour;
  }
  // The frame lies inside the rectangle, `thickness` pixels wide.
  void Frame(int l, int t, int r, int b, uint32_t colour, int thickness = 2) {
    Fill(l, t, r, t + thickness, colour);
    Fill(l, b - thickness, r, b, colour);
    Fill(l, t, l + thickness, b, colour);
    Fill(r - thickness, t, r, b, colour);
  }
  // Filled, then framed.
  void Cell(int l, int t, int r, int b, uint32_t fill, uint32_t frame) {
    Fill(l, t, r, b, fill);
    Frame(l, t, r, b, frame);
  }
  // Digit d (0..9) of a 3 x 5 block font whose dots are dotWidth x dotHeight pixels, its corner
  // at (x, y).
  void Digit(int d, int x, int y, int dotWidth, int dotHeight, uint32_t colour) {
    static const char* const kRows[10][5] = {
        {"###", "# #", "# #", "# #", "###"}, {" # ", "## ", " # ", " # ", "###"},
        {"###", "  #", "###", "#  ", "###"}, {"###", "  #", "###", "  #", "###"},
        {"# #", "# #", "###", "  #", "  #"}, {"###", "#  ", "###", "  #", "###"},
        {"###", "#  ", "###", "# #", "###"}, {"###", "  #", "  #", "  #", "  #"},
        {"###", "# #", "###", "# #", "###"}, {"###", "# #", "###", "  #", "###"}};
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (kRows[d][row][col] == '#')
          Fill(x + col * dotWidth, y + row * dotHeight, x + (col + 1) * dotWidth,
               y + (row + 1) * dotHeight, colour);
  }
  // The same with square dots of scale pixels.
  void Digit(int d, int x, int y, int scale, uint32_t colour) {
    Digit(d, x, y, scale, scale, colour);
  }
  // Digit d (0..9) of a 5 x 7 pixel font whose dots are dot x dot pixels, its corner at (x, y):
  // the sharpest digits a small cell can hold.
  void PixelDigit(int d, int x, int y, int dot, uint32_t colour) {
    static const char* const kRows[10][7] = {
        {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "},
        {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},
        {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"},
        {" ### ", "#   #", "    #", "  ## ", "    #", "#   #", " ### "},
        {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "},
        {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "},
        {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "},
        {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "},
        {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "},
        {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}};
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (kRows[d][row][col] == '#')
          Fill(x + col * dot, y + row * dot, x + (col + 1) * dot, y + (row + 1) * dot, colour);
  }
  // Digit d (0..9) as seven bars k pixels thick between the columns x0 and x1 and the rows y0
  // (top), y1 (middle) and y2 (bottom); the middle bar is centred on y1.
  void SegmentDigit(int d, int x0, int y0, int x1, int y1, int y2, int k, uint32_t colour) {
    // Segments a..g: top, upper right, lower right, bottom, lower left, upper left, middle.
    static const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const uint8_t m = kSegments[d];
    if (m & 0x01) Fill(x0, y0, x1, y0 + k, colour);
    if (m & 0x02) Fill(x1 - k, y0, x1, y1, colour);
    if (m & 0x04) Fill(x1 - k, y1, x1, y2, colour);
    if (m & 0x08) Fill(x0, y2 - k, x1, y2, colour);
    if (m & 0x10) Fill(x0, y1, x0 + k, y2, colour);
    if (m & 0x20) Fill(x0, y0, x0 + k, y1, colour);
    if (m & 0x40) Fill(x0, y1 - k / 2, x1, y1 + k - k / 2, colour);
  }
};

// A sheet of one colour.
inline ArtSheet FlatArtSheet(int w, int h, uint32_t colour) {
  ArtSheet s(w, h);
  s.Fill(0, 0, w, h, colour);
  return s;
}

inline bool SaveArtPng(const std::string& path, const ArtSheet& s) {
  RecordArtWords(path, s.words);
  return SaveArtPng(path, s.pixels.data(), s.width, s.height);
}

inline bool SaveArtBmp(const std::string& path, const ArtSheet& s) {
  RecordArtWords(path, s.words);
  return SaveArtBmp(path, s.pixels.data(), s.width, s.height);
}
