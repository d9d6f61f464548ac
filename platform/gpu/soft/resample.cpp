// Copies between surfaces with point or linear resampling and format conversion, in bands of
// rows on the device's threads.
#include <cstring>
#include <vector>

#include "platform/gpu/soft/raster_math.h"
#include "platform/gpu/soft/raster_parts.h"

namespace plat::gpu {

using raster::AxisSample;
using raster::floor_to_int;

namespace {

bool is_argb32(Format f) {
  return f == kFormatA8R8G8B8 || f == kFormatX8R8G8B8;
}

uint32_t load32(const uint8_t* row, int x) {
  uint32_t w;
  std::memcpy(&w, row + size_t(x) * 4, 4);
  return w;
}

// Between the two 32-bit layouts texels are read and written as words, with the same results
// as decoding and encoding every pixel through the format tables. Linear rows run through the
// rasteriser's two bilerp steps: the horizontal sums of a source row are worked out once and
// kept while the neighbouring output rows that share the row use them.
struct HeldRows {
  uint16_t* slot[2];
  int row[2] = {-1, -1};
};

// The horizontal sums of source rows ay.i0 and ay.i1, filled into the held slots unless held.
void hold_rows(const Surface::Store& src, const AxisSample& ay,
               const std::vector<AxisSample>& cols, const raster::ColumnLanes& lanes, HeldRows& h,
               const uint16_t** top, const uint16_t** bot) {
  const bool x8 = src.format == kFormatX8R8G8B8;
  const int n = int(cols.size());
  auto fill = [&](int k, int ty) {
    raster::filter_columns(src.bytes.data() + size_t(ty) * size_t(src.pitch), x8, cols.data(),
                           lanes, n, h.slot[k]);
    h.row[k] = ty;
  };
  int k0 = h.row[0] == ay.i0 ? 0 : h.row[1] == ay.i0 ? 1 : -1;
  if (k0 < 0) {
    // Keep the slot holding the other row this output row needs.
    k0 = h.row[0] == ay.i1 ? 1 : 0;
    fill(k0, ay.i0);
  }
  int k1 = h.row[k0] == ay.i1 ? k0 : h.row[1 - k0] == ay.i1 ? 1 - k0 : -1;
  if (k1 < 0) {
    k1 = 1 - k0;
    fill(k1, ay.i1);
  }
  *top = h.slot[k0];
  *bot = h.slot[k1];
}

void argb32_point_row(const Surface::Store& src, const AxisSample& ay,
                      const std::vector<AxisSample>& cols, uint32_t outMask, uint8_t* out) {
  const uint32_t inMask = src.format == kFormatX8R8G8B8 ? 0xFF000000u : 0;
  const uint8_t* r0 = src.bytes.data() + size_t(ay.i0) * size_t(src.pitch);
  for (const AxisSample& c : cols) {
    const uint32_t v = load32(r0, c.i0) | inMask | outMask;
    std::memcpy(out, &v, 4);
    out += 4;
  }
}

}  // namespace

void resample_rect(const Surface::Store& src, const Rect& sr, Surface::Store& dst, const Rect& dr,
                   TextureFilter filter, const RasterOptions& options) {
  RasterTexture t;
  t.bits = src.bytes.data();
  t.pitch = src.pitch;
  t.format = src.format;
  t.width = int(src.width);
  t.height = int(src.height);
  const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  const bool linear = filter == kFilterLinear;
  const int bpp = format_bytes(dst.format);
  // Each destination pixel centre maps into the source rectangle; samples stay inside it.
  auto axis = [&](int i, int d, int s, int origin) {
    const double pos = (double(i) + 0.5) * s / d;
    if (!linear) {
      const int k = int(std::clamp<int64_t>(floor_to_int(pos), 0, s - 1));
      return AxisSample{origin + k, origin + k, 0};
    }
    const int64_t q = floor_to_int((pos - 0.5) * 256.0);
    const int64_t k = q >> 8;
    return AxisSample{origin + int(std::clamp<int64_t>(k, 0, s - 1)),
                      origin + int(std::clamp<int64_t>(k + 1, 0, s - 1)), uint32_t(q & 255)};
  };
  std::vector<AxisSample> cols(static_cast<size_t>(dw));
  for (int x = 0; x < dw; ++x) cols[size_t(x)] = axis(x, dw, sw, sr.left);
  const bool words = is_argb32(src.format) && is_argb32(dst.format);
  const uint32_t outMask = dst.format == kFormatX8R8G8B8 ? 0xFF000000u : 0;
  raster::ColumnLanes* lanes = nullptr;
  if (words && linear) {
    lanes = &raster::scratch().lanes;
    raster::column_lanes(cols.data(), dw, lanes);
  }
  raster::run_bands(0, dh, int64_t(dw) * dh * (linear ? raster::kCostFiltered : raster::kCostCopy), options, [&](int y0, int y1) {
    HeldRows held;
    if (lanes) {
      std::vector<uint16_t>& sums = raster::scratch().filtered;
      sums.resize(size_t(dw) * 8);
      held.slot[0] = sums.data();
      held.slot[1] = sums.data() + size_t(dw) * 4;
    }
    for (int y = y0; y < y1; ++y) {
      const AxisSample ay = axis(y, dh, sh, sr.top);
      uint8_t* out = dst.row(uint32_t(dr.top + y)) + size_t(dr.left) * size_t(bpp);
      if (words) {
        if (linear) {
          const uint16_t *top, *bot;
          hold_rows(src, ay, cols, *lanes, held, &top, &bot);
          uint32_t* px = reinterpret_cast<uint32_t*>(out);
          raster::filter_rows(top, bot, ay.f, dw, px);
          // Samples of a texture without alpha are opaque already.
          if (outMask && src.format != kFormatX8R8G8B8)
            for (int x = 0; x < dw; ++x) px[x] |= outMask;
        } else {
          argb32_point_row(src, ay, cols, outMask, out);
        }
        continue;
      }
      for (int x = 0; x < dw; ++x, out += bpp)
        encode_pixel(dst.format, raster::sample(t, cols[size_t(x)], ay, linear), out);
    }
  });
}

}  // namespace plat::gpu
