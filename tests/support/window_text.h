// The text of the demo's message window as whole-program runs find it in a frame: the box around
// the bright pixels of its lines, whatever their colour (a page read before is drawn in another
// light colour than a new one).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/demo_layout.h"
#include "tests/support/fixture_picture.h"

namespace testenv {

// A default box is the empty one over the window's lines.
struct TextBox {
  int left = demo_layout::kTextRight, top = demo_layout::kTextBottom;
  int right = demo_layout::kTextLeft, bottom = demo_layout::kTextTop;
  bool empty() const { return right < left; }
};

// Whether a pixel is light enough to be text (its luma over 140).
bool bright_text(uint32_t argb);
// The box around the text pixels of a rectangle; empty() when there is none.
TextBox bright_box(const Frame& f, int left, int top, int right, int bottom);
// The same over the message window's lines.
TextBox window_text(const Frame& f);
std::string describe(const TextBox& b);
// The largest distance between the edges of two boxes.
int edge_distance(const TextBox& a, const TextBox& b);
// Both frames show text in the window, at edges no more than 2 pixels apart.
::testing::AssertionResult same_page(const Frame& a, const Frame& b);

}  // namespace testenv
