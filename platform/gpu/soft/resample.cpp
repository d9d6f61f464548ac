// Copies between surfaces with point or linear resampling and format conversion.
#include <vector>

#include "platform/gpu/soft/raster_math.h"

namespace plat::gpu {

using raster::AxisSample;
using raster::floor_to_int;

void resample_rect(const Surface::Store& src, const Rect& sr, Surface::Store& dst, const Rect& dr,
                   TextureFilter filter) {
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
  for (int y = 0; y < dh; ++y) {
    const AxisSample ay = axis(y, dh, sh, sr.top);
    uint8_t* out = dst.row(uint32_t(dr.top + y)) + size_t(dr.left) * size_t(bpp);
    for (int x = 0; x < dw; ++x, out += bpp)
      encode_pixel(dst.format, raster::sample(t, cols[size_t(x)], ay, linear), out);
  }
}

}  // namespace plat::gpu
