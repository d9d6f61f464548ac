// Readings of frames against the demo's generated pictures.
#include "tests/support/demo_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "tests/support/test_env.h"
#include "tools/demoart/film_art.h"

namespace testenv {

// Loads the demo's built sheets and compares frames with them pixel by pixel, or measures a frame
// on its own by its colours and ink. A caller decodes a sheet first, then asks whether one region
// of it stands at a place in a frame. The sheet and film checks get their verdict or failure text
// from probe, while the glyph check rests on the box and fill that read_ink measures.
Frame demo_work_picture(const std::string& name, bool english) {
  const std::filesystem::path work = std::filesystem::path(QUILLON_BINARY_DIR) / "demo" / "work";
  const std::filesystem::path japanese = work / "ja" / name;
  Frame f;
  // EXPECT_TRUE records the failure and goes on; ASSERT_TRUE would not compile in a function that
  // returns a Frame.
  EXPECT_TRUE(decode_frame(
      read_file(!english && std::filesystem::exists(japanese) ? japanese : work / name), &f))
      << name;
  return f;
}

::testing::AssertionResult shows_cell(const Frame& frame, int x, int y, const Frame& picture,
                                      const PixelRect& region) {
  for (int j = 0; j < region.h; ++j)
    for (int i = 0; i < region.w; ++i) {
      ::testing::AssertionResult r =
          probe(frame, x + i, y + j, picture.at(region.x + i, region.y + j), 3);
      if (!r) return r << " (cell pixel " << i << "," << j << ")";
    }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult shows_region(const Frame& frame, int x, int y, const Frame& picture,
                                        const PixelRect& region, int tolerance, int least) {
  int opaque = 0;
  for (int j = 0; j < region.h; ++j)
    for (int i = 0; i < region.w; ++i) {
      const uint32_t p = picture.at(region.x + i, region.y + j);
      // Only alpha 255 is compared, since the frame's colour under a partly clear pixel also
      // depends on what lies behind it.
      if (p >> 24 != 0xFF) continue;
      ++opaque;
      const int fx = x + i, fy = y + j;
      // A point off the frame starts as a mismatch, so the frame is not read there and probe
      // reports it.
      bool near = fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height;
      for (int shift : {0, 8, 16})
        if (near &&
            std::abs(int(frame.at(fx, fy) >> shift & 0xFF) - int(p >> shift & 0xFF)) > tolerance)
          near = false;
      // probe runs only for a mismatch; it repeats the test with the same tolerance and words the
      // failure.
      if (near) continue;
      ::testing::AssertionResult r = probe(frame, fx, fy, p, tolerance);
      return r << " (region pixel " << i << "," << j << ")";
    }
  if (opaque < least)
    return ::testing::AssertionFailure() << "only " << opaque << " opaque pixels in the region at "
                                         << region.x << "," << region.y;
  return ::testing::AssertionSuccess();
}

int colour_count(const Frame& frame, const PixelRect& r, int cap) {
  std::set<uint32_t> colours;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) {
      // Alpha is masked off, so 0xFF102030 and 0x00102030 count as one colour.
      colours.insert(frame.at(x, y) & 0xFFFFFFu);
      // A result equal to cap means "at least cap", as counting stops there.
      if (int(colours.size()) >= cap) return cap;
    }
  return int(colours.size());
}

Ink read_ink(const Frame& frame, const PixelRect& r, uint32_t ground, int tolerance) {
  auto isInk = [&](int x, int y) {
    const uint32_t p = frame.at(x, y);
    for (int shift : {0, 8, 16})
      if (std::abs(int(p >> shift & 0xFF) - int(ground >> shift & 0xFF)) > tolerance) return true;
    return false;
  };
  // The edges start inside out so the first ink pixel sets all four; right staying -1 means no ink
  // was found.
  int left = r.x + r.w, right = -1, top = r.y + r.h, bottom = -1;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x)
      if (isInk(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  Ink ink;
  // Leaving here also keeps the fill below from dividing by zero.
  if (right == -1) return ink;
  // Both edges are inclusive: ink from x 10 to 14 is 5 wide.
  ink.width = right - left + 1;
  ink.height = bottom - top + 1;
  int inked = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) inked += isInk(x, y);
  // For example, 60 ink pixels in a 10 by 20 box give 0.3.
  ink.fill = double(inked) / double(ink.width * ink.height);
  return ink;
}

::testing::AssertionResult reads_as_glyph(const Frame& frame, const PixelRect& r, uint32_t ground,
                                          int height) {
  const Ink ink = read_ink(frame, r, ground);
  if (ink.height < height || ink.fill > 0.75)
    return ::testing::AssertionFailure()
           << "the ink at " << r.x << "," << r.y << " is " << ink.width << " x " << ink.height
           << ", " << int(100 * ink.fill) << "% filled (a glyph of " << height << " rows wanted)";
  return ::testing::AssertionSuccess();
}

bool demo_film_shown(const Frame& frame, int scale) {
  return probe(frame, demoart::kFilmHoleX * scale, demoart::kFilmHoleY * scale,
               demoart::kFilmHole, 24) &&
         probe(frame, demoart::kFilmEdgeX * scale, demoart::kFilmEdgeY * scale,
               demoart::kFilmEdge, 24);
}

}  // namespace testenv
