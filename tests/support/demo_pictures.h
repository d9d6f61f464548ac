// The demo's generated pictures as the build made them (demo/work in the build folder), and
// readings of a frame against them: a region of a sheet shown at a place, how many colours a
// rectangle holds, how tall its ink stands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/fixture_picture.h"

namespace testenv {

// The picture "demo/work/<name>" as a run shows it; an empty frame (and a test failure) when it
// does not decode. The runs start the game under no locale, where the demo speaks Japanese, so a
// sheet the build also draws with Japanese words ("demo/work/ja/<name>") is that one unless the
// run speaks English.
Frame demo_work_picture(const std::string& name, bool english = false);

// The frame shows the region of the picture with its top left at (x, y): every opaque pixel of
// the region within `tolerance` on each channel, and at least `least` of them (so a region
// that is see-through does not pass by showing nothing).
::testing::AssertionResult shows_region(const Frame& frame, int x, int y, const Frame& picture,
                                        const PixelRect& region, int tolerance = 3, int least = 20);

// The frame shows the picture's cell (region) with its top left at (x, y), every pixel within a
// small tolerance: for opaque cells, where a see-through pixel is a fault too.
::testing::AssertionResult shows_cell(const Frame& frame, int x, int y, const Frame& picture,
                                      const PixelRect& region);

// The number of distinct colours in the rectangle, counted up to `cap`.
int colour_count(const Frame& frame, const PixelRect& r, int cap = 64);

// The ink in a rectangle: the pixels further than a tolerance on some channel from the ground.
struct Ink {
  int width = 0, height = 0;  // of the box around the ink: 0 when the rectangle is all ground
  double fill = 0;            // the share of that box that is ink: a block is 1, a glyph far less
};
Ink read_ink(const Frame& frame, const PixelRect& r, uint32_t ground, int tolerance = 24);

// Whether the ink reads as a glyph of at least `height` rows: tall enough, and strokes with
// ground between them rather than a filled block.
::testing::AssertionResult reads_as_glyph(const Frame& frame, const PixelRect& r, uint32_t ground,
                                          int height);

// Whether the frame shows one of the demo's films (tools/demoart/film_art.h) with its top left at
// the window's, `scale` screen pixels a film pixel (2 for a stage movie over the whole screen, 1
// for the movie background at its own size): a sprocket hole and the film edge below it on the
// left strip, which stand still through every frame.
bool demo_film_shown(const Frame& frame, int scale);

}  // namespace testenv
