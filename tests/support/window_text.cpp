/*
 * Locates text in a frame by brightness and reduces it to a bounding box, so two frames can be
 * compared by where their text lies. same_page() takes the box of each frame through
 * window_text(), which scans the fixed text area, and then compares edges, not letters.
 */
#include "tests/support/window_text.h"

#include <algorithm>
#include <cstdlib>

namespace testenv {

using namespace demo_layout;

bool bright_text(uint32_t p) {
  // Alpha is ignored. Pure green gives 153 and passes; pure red gives 76 and does not.
  return (int((p >> 16) & 0xFF) * 3 + int((p >> 8) & 0xFF) * 6 + int(p & 0xFF)) / 10 > 140;
}

TextBox bright_box(const Frame& f, int left, int top, int right, int bottom) {
  // The box starts inside out, so the first bright pixel sets all four edges and an untouched box
  // stays empty. The edges found are inclusive, unlike the right and bottom arguments.
  TextBox b{right, bottom, left, top};
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      if (!bright_text(f.at(x, y))) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  return b;
}

TextBox window_text(const Frame& f) {
  return bright_box(f, kTextLeft, kTextTop, kTextRight, kTextBottom);
}

std::string describe(const TextBox& b) {
  return "(" + std::to_string(b.left) + ", " + std::to_string(b.top) + ")-(" +
         std::to_string(b.right) + ", " + std::to_string(b.bottom) + ")";
}

int edge_distance(const TextBox& a, const TextBox& b) {
  return std::max({std::abs(a.left - b.left), std::abs(a.top - b.top), std::abs(a.right - b.right),
                   std::abs(a.bottom - b.bottom)});
}

::testing::AssertionResult same_page(const Frame& a, const Frame& b) {
  const TextBox ta = window_text(a), tb = window_text(b);
  // An empty second box needs no check here: its swapped edges are at least half the area's width
  // away from real text.
  if (ta.empty()) return ::testing::AssertionFailure() << "no text in the window";
  if (edge_distance(ta, tb) <= 2) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "text at " << describe(ta) << " and " << describe(tb);
}

}  // namespace testenv
