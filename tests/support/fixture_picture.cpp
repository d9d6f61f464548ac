// Flat-coloured fixture pictures and the pixel probe.
#include "tests/support/fixture_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/support/sandbox.h"
#include "tests/support/test_env.h"

namespace testenv {

// Paints flat rectangles into an ARGB buffer held row by row, encodes it as PNG or KG, and checks
// single pixels or whole cells of decoded frames. The KG form is made from the PNG form by running
// the kg tool on temporary files. A failed encode or decode is recorded as a test failure and the
// caller still gets a return value, while the frame checks hand back an assertion result for the
// caller to judge. The oversized KG at the end is written byte by byte, without a pixel buffer.
FixturePicture::FixturePicture(int width, int height, uint32_t argb)
    : width_(width), height_(height), pixels_(size_t(width) * size_t(height), argb) {}

FixturePicture& FixturePicture::fill(const PixelRect& r, uint32_t argb) {
  // Clips to the picture: on one 100 wide, x -10 with w 30 paints columns 0 to 19. A rectangle
  // wholly outside leaves the loops empty.
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, width_), y1 = std::min(r.y + r.h, height_);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) pixels_[size_t(y) * size_t(width_) + size_t(x)] = argb;
  return *this;
}

std::string FixturePicture::png() const {
  plat::PixelView view{pixels_.data(), width_, height_, width_};
  std::vector<uint8_t> out;
  std::string error;
  if (!plat::encode_png(view, true, &out, &error)) {
    ADD_FAILURE() << "fixture picture: " << error;
    return {};
  }
  return std::string(out.begin(), out.end());
}

std::string FixturePicture::kg() const {
  TempDir tmp;
  write_file(tmp / "in.png", png());
  const std::string cmd = shell_quote(tool_path("kg").string()) + " encode " +
                          shell_quote((tmp / "in.png").string()) + " " +
                          shell_quote((tmp / "out.kg").string());
  if (run(cmd) != 0) {
    ADD_FAILURE() << "fixture picture: " << cmd << " failed";
    return {};
  }
  return read_file(tmp / "out.kg");
}

bool decode_frame(const std::string& png, Frame* out) {
  std::string error;
  if (plat::decode_image(png.data(), png.size(), out, &error)) return true;
  ADD_FAILURE() << "frame does not decode: " << error;
  return false;
}

namespace {

// Padding to eight digits keeps a zero alpha visible: 0x00102030 reads 00102030.
std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

// Alpha is ignored and the tolerance is inclusive: with 3, a channel of 0x4C matches 0x4F but not
// 0x50.
bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    // The channels become int before subtracting, as an unsigned difference would wrap instead of
    // going negative.
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

}  // namespace

::testing::AssertionResult probe(const Frame& frame, int x, int y, uint32_t argb, int tolerance) {
  if (x < 0 || y < 0 || x >= frame.width || y >= frame.height)
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is outside the "
                                         << frame.width << "x" << frame.height << " frame";
  const uint32_t got = frame.at(x, y);
  if (near(got, argb, tolerance)) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  failure << "pixel (" << x << ", " << y << ") is " << hex(got) << ", expected " << hex(argb)
          << "; around it:";
  for (int dy = -2; dy <= 2; ++dy) {
    failure << "\n ";
    for (int dx = -2; dx <= 2; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= frame.width || py >= frame.height) {
        // Eight dashes are as wide as a hex value, so the columns stay aligned at the frame's
        // edge.
        failure << " --------";
      } else {
        failure << " " << hex(frame.at(px, py));
      }
    }
  }
  return failure;
}

::testing::AssertionResult labelled_cell(const Frame& frame, int l, int t, int r, int b) {
  // r and b are exclusive. At the minimum size of 8, the word search below still has a 2 by 2
  // interior.
  if (l < 0 || t < 0 || r > frame.width || b > frame.height || r - l < 8 || b - t < 8)
    return ::testing::AssertionFailure() << "no cell at " << l << "," << t << "-" << r << "," << b;
  const uint32_t fill = frame.at(l + 2, t + 2);
  const int mid = (l + r) / 2;
  // The samples sit two pixels inside the edges: for l 10 and r 50 the columns are 12, 30 and 47.
  // They must equal the fill exactly, alpha included.
  const int points[5][2] = {{r - 3, t + 2}, {l + 2, b - 3}, {r - 3, b - 3}, {mid, t + 2}, {mid, b - 3}};
  for (const auto& p : points)
    if (frame.at(p[0], p[1]) != fill)
      return ::testing::AssertionFailure() << "another cell at " << p[0] << "," << p[1] << ": "
                                           << hex(frame.at(p[0], p[1])) << " where the fill is "
                                           << hex(fill);
  for (int y = t + 3; y < b - 3; ++y)
    for (int x = l + 3; x < r - 3; ++x) {
      const uint32_t p = frame.at(x, y);
      int far = 0;
      for (int shift : {0, 8, 16})
        far = std::max(far, std::abs(int((p >> shift) & 0xFF) - int((fill >> shift) & 0xFF)));
      // One interior pixel more than 80 away from the fill on a single channel is enough to count
      // as words.
      if (far > 80) return ::testing::AssertionSuccess();
    }
  return ::testing::AssertionFailure() << "no words in the cell at " << l << "," << t << " ("
                                       << hex(fill) << ")";
}

std::string huge_kg(int w, int h) {
  // One row is built as pairs of a zero and a count of at most 255; a width of 600 gives 255, 255
  // and 90, so 6 bytes.
  std::string row;
  for (int left = w; left > 0; left -= 255) {
    row.push_back(0);
    row.push_back(char(left >= 255 ? 255 : left));
  }
  std::string kg = "GCGK";
  // Each dimension is written as two bytes, low byte first, so 300 becomes 2C 01 and only values
  // up to 65535 fit.
  for (int v : {w, h}) {
    kg.push_back(char(v));
    kg.push_back(char(v >> 8));
  }
  const uint32_t size = uint32_t(row.size());
  for (int i = 0; i < 4; ++i) kg.push_back(char(size >> (8 * i)));
  // Sharing one row keeps the result small: 60000 by 60000 takes 12 header bytes, 240000 of
  // offsets and 472 of row data.
  kg.append(size_t(h) * 4, '\0');  // every row's data starts at offset 0
  return kg + row;
}

}  // namespace testenv
