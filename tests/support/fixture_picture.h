// Pictures made at test time so that a pixel of a drawn frame tells which picture, and which part
// of it, is drawn there: every rectangle a test probes is a flat colour of its own.
//
//   testenv::FixturePicture chip(256, 128, 0xFF202020);       // the background colour
//   chip.fill({0, 0, 64, 32}, 0xFFFF0000);                    // rectangles written in the test
//   box.set_member("chip.fpk", "MesChip.kg", chip.kg());
//   EXPECT_TRUE(testenv::probe(frame, 100, 600, 0xFFFF0000));
//
// Rectangles come from the test's own tables, never from the code under test, so a wrong source
// rectangle shows up as a wrong colour.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/image.h"

namespace testenv {

struct PixelRect {
  int x, y, w, h;
};

class FixturePicture {
 public:
  FixturePicture(int width, int height, uint32_t argb);
  FixturePicture& fill(const PixelRect& r, uint32_t argb);  // clipped to the picture

  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t at(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }

  std::string png() const;  // 8-bit RGBA
  std::string kg() const;   // written by the kg tool from the PNG

 private:
  int width_, height_;
  std::vector<uint32_t> pixels_;
};

// A KG member of a few kilobytes that declares a huge picture (w x h): every row points at the
// same short run list of transparent pixels. For the limits on what a picture may cost.
std::string huge_kg(int w, int h);

// A drawn frame: 0xAARRGGBB pixels, rows top to bottom.
using Frame = plat::Image;
// Decodes a PNG frame; false (with the reason as a test failure) when it does not decode.
bool decode_frame(const std::string& png, Frame* out);

// The frame's pixel at (x, y) has the colour's red, green and blue within `tolerance` on each
// channel (alpha is not compared: frames are opaque). On failure the message names the pixel
// found and the 5x5 pixels around it, so a shifted rectangle is easy to see.
::testing::AssertionResult probe(const Frame& frame, int x, int y, uint32_t argb,
                                 int tolerance = 0);

// A button's look as drawn in the rectangle (l, t)-(r, b) of a frame or sheet: one cell whose
// fill shows at its corners and at the middles of its top and bottom, two pixels inside its
// frame (no other cell drawn over it), and within that fill, ink far from it (its words or
// sign).
::testing::AssertionResult labelled_cell(const Frame& frame, int l, int t, int r, int b);

}  // namespace testenv
