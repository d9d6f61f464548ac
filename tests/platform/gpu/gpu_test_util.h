// Helpers for the device tests: a headless window, a device on it, textures from pixel arrays,
// reading the render target back, and a plain per-pixel reference rasteriser.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/window/window.h"
#include "platform/window/window_testing.h"

namespace gputest {

using namespace plat::gpu;

// The class is registered on the first call only, since the static flag outlives the call. The
// caller owns the handle and has to destroy it.
inline plat::WindowHandle test_window(int w = 1280, int h = 720) {
  plat::set_backend(plat::Backend::headless);
  static bool registered = false;
  if (!registered) {
    plat::WindowClass wc;
    wc.name = "GpuTestClass";
    wc.proc = plat::def_window_proc;
    plat::register_class(wc);
    registered = true;
  }
  plat::CreateStruct cs;
  cs.class_name = "GpuTestClass";
  cs.style = plat::WS_POPUP;
  cs.cx = w;
  cs.cy = h;
  return plat::create_window(cs);
}

struct DeviceFixture {
  plat::WindowHandle window = nullptr;
  System* system = nullptr;
  Device* device = nullptr;

  explicit DeviceFixture(int w = 64, int h = 64, Format format = kFormatX8R8G8B8) {
    window = test_window(w, h);
    system = create_system(32);
    PresentParameters pp;
    pp.back_buffer_width = uint32_t(w);
    pp.back_buffer_height = uint32_t(h);
    pp.back_buffer_format = format == kFormatX8R8G8B8 ? kFormatUnknown : format;
    pp.device_window = window;
    pp.windowed = true;
    if (system) system->create_device(0, kDeviceHal, window, 0x24, &pp, &device);
  }
  // Reverse order of creation: the device goes before the system that made it, and the window it
  // was made for goes last.
  ~DeviceFixture() {
    if (device) device->release();
    if (system) system->release();
    if (window) plat::destroy_window(window);
  }
};

// A texture holding `pixels` (A8R8G8B8 words, converted to the format), in the managed pool.
inline Texture* make_texture(Device* d, int w, int h, const std::vector<uint32_t>& pixels,
                             Format format = kFormatA8R8G8B8, uint32_t usage = 0) {
  Texture* t = nullptr;
  const Pool pool = (usage & kUsageRenderTarget) ? kPoolDefault : kPoolManaged;
  if (failed(d->create_texture(uint32_t(w), uint32_t(h), 1, usage, format, pool, &t)))
    return nullptr;
  // `pixels` is not read for a render target, which is why callers pass {} there; its contents
  // come from a later clear, copy or draw.
  if (usage & kUsageRenderTarget) return t;
  LockedRect lr;
  if (failed(t->lock_rect(0, &lr, nullptr, 0))) return t;
  const int bpp = format_bytes(format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      encode_pixel(format, pixels[size_t(y * w + x)],
                   static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * bpp);
  t->unlock_rect(0);
  return t;
}

// The pixels of a locked w x h rectangle of the given format as A8R8G8B8 words.
inline std::vector<uint32_t> decode_locked(Format format, const LockedRect& lr, uint32_t w,
                                           uint32_t h) {
  std::vector<uint32_t> out(size_t(w) * h);
  const int bpp = format_bytes(format);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      out[y * w + x] =
          decode_pixel(format, static_cast<const uint8_t*>(lr.bits) + y * lr.pitch + x * bpp);
  return out;
}

// Reads a render-target surface through a locked system-memory copy of it:
// `read(desc, locked)` makes the result while the copy is locked.
template <typename Read>
inline std::vector<uint32_t> read_target_copy(Device* d, Surface* rt, Read&& read) {
  SurfaceDesc desc;
  rt->get_desc(&desc);
  Ref<Surface> copy;
  // The copy takes the target's own size and format, so `read` is left to do the decoding. An
  // ASSERT would not compile in a function that returns a value, hence EXPECT.
  EXPECT_EQ(kOk, d->create_offscreen_plain_surface(desc.width, desc.height, desc.format,
                                                   kPoolSystemMem, copy.out()));
  EXPECT_EQ(kOk, d->get_render_target_data(rt, copy.get()));
  LockedRect lr;
  EXPECT_EQ(kOk, copy->lock_rect(&lr, nullptr, kLockReadOnly));
  std::vector<uint32_t> out = read(desc, lr);
  copy->unlock_rect();
  return out;
}

// The pixels of a render-target surface as A8R8G8B8 words.
inline std::vector<uint32_t> read_back(Device* d, Surface* rt) {
  return read_target_copy(d, rt, [](const SurfaceDesc& desc, const LockedRect& lr) {
    return decode_locked(desc.format, lr, desc.width, desc.height);
  });
}

inline std::vector<uint32_t> read_target(Device* d) {
  Ref<Surface> rt;
  d->get_render_target(0, rt.out());
  return read_back(d, rt.get());
}

// Vertex of the 0x3C4 format (three coordinate sets).
struct Vtx3 {
  // Four floats, two words and six floats make 48 bytes without padding. draw() passes that size
  // as the stride, so the order and sizes of the members must go on matching kFvf3.
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float uv[3][2];
};
constexpr uint32_t kFvf3 = 0x3C4;

// An axis-aligned quad from integer pixel edges, all sets mapping u0..u1, v0..v1.
inline std::vector<Vtx3> quad(float x0, float y0, float x1, float y1, float u0 = 0, float v0 = 0,
                              float u1 = 1, float v1 = 1, uint32_t diffuse = 0xFFFFFFFF) {
  // Pixel centres lie on whole coordinates, so the half taken off turns pixel edges into
  // positions: edges 2 and 6 become 1.5 and 5.5, which enclose the centres 2 to 5.
  auto mk = [&](float x, float y, float u, float v) {
    Vtx3 t{x - 0.5f, y - 0.5f, 1.0f, 1.0f, diffuse, 0xFFFFFFFF, {{u, v}, {u, v}, {u, v}}};
    return t;
  };
  // Strip order: top left, top right, bottom left, bottom right. The triangles are corners 0, 1, 2
  // and 1, 2, 3, the second wound the other way.
  return {mk(x0, y0, u0, v0), mk(x1, y0, u1, v0), mk(x0, y1, u0, v1), mk(x1, y1, u1, v1)};
}

inline Result draw(Device* d, const std::vector<Vtx3>& v) {
  d->set_fvf(kFvf3);
  return d->draw_primitive_up(kTriangleStrip, uint32_t(v.size() - 2), v.data(), sizeof(Vtx3));
}

// --- reference rasteriser: the device's rules, evaluated pixel by pixel
// ---------------------------

struct RefTexture {
  int w = 0, h = 0;
  std::vector<uint32_t> argb;  // as the device decodes the texture's format
  uint32_t addr_u = kAddressWrap, addr_v = kAddressWrap, mag = kFilterPoint, min = kFilterPoint;
};
struct RefStage {
  uint32_t cop = kTopDisable, ca1 = kTaTexture, ca2 = kTaCurrent;
  uint32_t aop = kTopDisable, aa1 = kTaTexture, aa2 = kTaCurrent;
  // Not owned; it must stay alive until ref_draw() returns. Null samples as opaque white.
  const RefTexture* tex = nullptr;
};
struct RefState {
  int w = 0, h = 0;
  std::vector<uint32_t> target;  // A8R8G8B8
  bool target_alpha = false;
  // Left, top, right and bottom, the last two exclusive. The default is empty, so nothing is drawn
  // until a caller sets it.
  int clip[4] = {0, 0, 0, 0};
  RefStage st[3];
  uint32_t tfactor = 0xFFFFFFFF;
  bool blend = false;
  uint32_t sf = kBlendOne, df = kBlendZero, op = kBlendOpAdd;
  uint32_t cull = kCullCcw;
};

// Divides by 255 and rounds to the nearest whole number, in integers. For 128 * 128 = 16384 it
// gives (32768 + 255) / 510 = 64, and for the largest product, 65025, exactly 255.
inline uint32_t rdiv(uint32_t x) {
  return (x * 2 + 255) / 510;
}

inline uint32_t ref_op(uint32_t op, uint32_t a, uint32_t b, uint32_t f) {
  switch (op) {
    case kTopSelectArg1:
      return a;
    case kTopSelectArg2:
      return b;
    case kTopModulate:
      return rdiv(a * b);
    case kTopAdd:
      return std::min(255u, a + b);
    case kTopAddSigned:
      // Signed, since the sum can drop below zero: 144 + 144 - 128 is 160, but 16 + 32 - 128 has
      // to stop at 0.
      return uint32_t(std::clamp(int(a) + int(b) - 128, 0, 255));
    default:
      return rdiv(a * f + b * (255 - f));
  }
}

inline int ref_addr(long long i, int n, uint32_t mode) {
  if (mode == kAddressClamp) return int(std::clamp<long long>(i, 0, n - 1));
  // The remainder keeps the sign of i, hence the added n: for i = -1 and n = 16 the steps give -1,
  // 15, 15. Modes other than clamp end up here.
  return int(((i % n) + n) % n);
}

// A texel position as an integer: positions beyond +/-1e15 and NaN (coordinates that are no
// number) stop at +/-1e15, the NaN at the low end.
inline long long ref_floor(double x) {
  // Written as a negated comparison because NaN fails the plain one too. It is caught here, before
  // the cast, which is undefined for NaN and for values outside long long.
  if (!(x > -1e15)) return -1000000000000000LL;
  if (x > 1e15) return 1000000000000000LL;
  return (long long)std::floor(x);
}

inline uint32_t ref_sample(const RefTexture& t, double u, double v, bool linear) {
  auto at = [&](int x, int y) { return t.argb[size_t(y) * t.w + x]; };
  if (!linear)
    return at(ref_addr(ref_floor(u * t.w), t.w, t.addr_u),
              ref_addr(ref_floor(v * t.h), t.h, t.addr_v));
  // Texel centres lie half a texel in, hence the 0.5, and positions are kept in 1/256 texel. Two
  // texels at u = 0.375 give 0.25, thus 64: texel 0 with a fraction of 64.
  const long long qx = ref_floor((u * t.w - 0.5) * 256.0);
  const long long qy = ref_floor((v * t.h - 0.5) * 256.0);
  // The shift rounds down and the mask matches it for negative positions: -64 gives texel -1 with
  // a fraction of 192.
  const long long ix = qx >> 8, iy = qy >> 8;
  const uint32_t fx = uint32_t(qx & 255), fy = uint32_t(qy & 255);
  const int x0 = ref_addr(ix, t.w, t.addr_u), x1 = ref_addr(ix + 1, t.w, t.addr_u);
  const int y0 = ref_addr(iy, t.h, t.addr_v), y1 = ref_addr(iy + 1, t.h, t.addr_v);
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    auto ch = [&](uint32_t p) { return (p >> (8 * c)) & 255; };
    // The four weights add up to 65536, so a channel that is 255 in all four texels stays 255, and
    // the sum with its rounding half fits in 32 bits.
    const uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy,
                   w11 = fx * fy;
    const uint32_t s =
        ch(at(x0, y0)) * w00 + ch(at(x1, y0)) * w10 + ch(at(x0, y1)) * w01 + ch(at(x1, y1)) * w11;
    out |= ((s + 32768) >> 16) << (8 * c);
  }
  return out;
}

struct RefVertex {
  double x, y;
  uint32_t diffuse;
  double uv[3][2];
};

inline RefVertex ref_vertex(const Vtx3& v) {
  RefVertex r{v.x, v.y, v.diffuse, {}};
  for (int s = 0; s < 3; ++s)
    for (int c = 0; c < 2; ++c) r.uv[s][c] = v.uv[s][c];
  return r;
}

// Draws a strip into s.target by testing every pixel against every triangle.
inline void ref_draw(RefState& s, const std::vector<Vtx3>& in) {
  std::vector<RefVertex> v;
  for (const Vtx3& t : in) v.push_back(ref_vertex(t));
  const int n = int(v.size());
  bool para = n == 4;
  // A quad whose corners satisfy v0 + v3 = v1 + v2, in positions and coordinates, has one mapping
  // over both triangles. The small tolerances absorb float rounding.
  if (para) {
    para = std::fabs(v[0].x + v[3].x - v[1].x - v[2].x) <= 1.0 / 1024 &&
           std::fabs(v[0].y + v[3].y - v[1].y - v[2].y) <= 1.0 / 1024;
    for (int st = 0; st < 3; ++st)
      for (int c = 0; c < 2; ++c)
        para = para && std::fabs(v[0].uv[st][c] + v[3].uv[st][c] - v[1].uv[st][c] -
                                 v[2].uv[st][c]) <= 1.0 / 65536;
  }
  for (int i = 0; i + 2 < n; ++i) {
    // `tv` decides coverage and colour, `mv` the texture mapping. For a parallelogram `mv` stays
    // on the first triangle, so both halves compute their coordinates from the same numbers.
    const RefVertex* tv[3] = {&v[i], &v[i + 1], &v[i + 2]};
    const RefVertex* mv[3] = {tv[0], tv[1], tv[2]};
    if (para) mv[0] = &v[0], mv[1] = &v[1], mv[2] = &v[2];
    // Map
    const double dx1 = mv[1]->x - mv[0]->x, dy1 = mv[1]->y - mv[0]->y;
    const double dx2 = mv[2]->x - mv[0]->x, dy2 = mv[2]->y - mv[0]->y;
    const double det = dx1 * dy2 - dx2 * dy1;
    if (det == 0) continue;
    double A[3][2], B[3][2];
    for (int st = 0; st < 3; ++st)
      for (int c = 0; c < 2; ++c) {
        // Solves for the change of each coordinate per pixel, A along x and B along y. A 16 pixel
        // quad over 0..1 gives A = 16 / 256 = 1/16 and B = 0 for u.
        const double d1 = mv[1]->uv[st][c] - mv[0]->uv[st][c],
                     d2 = mv[2]->uv[st][c] - mv[0]->uv[st][c];
        A[st][c] = (d1 * dy2 - d2 * dy1) / det;
        B[st][c] = (d2 * dx1 - d1 * dx2) / det;
      }
    // Coverage in 1/256 pixel
    long long X[3], Y[3];
    for (int k = 0; k < 3; ++k)
      X[k] = std::llround(tv[k]->x * 256), Y[k] = std::llround(tv[k]->y * 256);
    // Twice the signed area in snapped units, positive for a clockwise triangle since y points
    // down. Snapping can bring it to zero: x = 0.999 and x = 1.001 both become 256.
    const long long area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) continue;
    // Odd triangles of a strip are wound the other way, so their sign is read inverted before the
    // cull test.
    const bool cw = (area > 0) != ((i & 1) != 0);
    if ((s.cull == kCullCcw && !cw) || (s.cull == kCullCw && cw)) continue;
    // Makes the inside positive for the edge tests. Only the snapped copies swap; mapping and
    // colour keep the vertex order.
    if (area < 0) std::swap(X[1], X[2]), std::swap(Y[1], Y[2]);
    for (int py = s.clip[1]; py < s.clip[3]; ++py)
      for (int px = s.clip[0]; px < s.clip[2]; ++px) {
        bool in = true;
        for (int e = 0; e < 3 && in; ++e) {
          const int f = (e + 1) % 3;
          const long long dx = X[f] - X[e], dy = Y[f] - Y[e];
          const long long E = dx * (py * 256LL - Y[e]) - dy * (px * 256LL - X[e]);
          // A centre exactly on an edge counts only if that is a top edge (going right) or a left
          // edge (going up). Neighbours run their shared edge in opposite directions, so just one
          // of them takes it.
          const bool tl = (dy == 0 && dx > 0) || dy < 0;
          in = E > 0 || (E == 0 && tl);
        }
        if (!in) continue;
        // One colour per triangle, from its first vertex. Nothing is interpolated, so callers give
        // the vertices of a draw the same diffuse.
        const uint32_t diffuse = tv[0]->diffuse;
        uint32_t cur = diffuse;
        for (int st = 0; st < 3 && s.st[st].cop != kTopDisable; ++st) {
          const RefStage& g = s.st[st];
          uint32_t tex = 0xFFFFFFFF;
          if (g.tex) {
            const double ddx = px - mv[0]->x, ddy = py - mv[0]->y;
            const double u = mv[0]->uv[st][0] + (A[st][0] * ddx + B[st][0] * ddy);
            const double vv = mv[0]->uv[st][1] + (A[st][1] * ddx + B[st][1] * ddy);
            // Texels covered per pixel, as an area. Above 1 the picture shrinks and `min` applies;
            // exactly 1 counts as magnified.
            const double ar = std::fabs((A[st][0] * g.tex->w) * (B[st][1] * g.tex->h) -
                                        (B[st][0] * g.tex->w) * (A[st][1] * g.tex->h));
            const bool lin = (ar > 1.0 ? g.tex->min : g.tex->mag) == kFilterLinear;
            tex = ref_sample(*g.tex, u, vv, lin);
          }
          auto arg = [&](uint32_t a) {
            switch (a) {
              case kTaDiffuse:
                return diffuse;
              case kTaCurrent:
                return cur;
              case kTaTexture:
                return tex;
              case kTaTFactor:
                return s.tfactor;
              default:
                return 0xFFFFFFFFu;
            }
          };
          auto fac = [&](uint32_t op) {
            return op == kTopBlendDiffuseAlpha   ? diffuse >> 24
                   : op == kTopBlendTextureAlpha ? tex >> 24
                                                 : s.tfactor >> 24;
          };
          // Built apart from `cur`, since the alpha operation below still needs the previous
          // stage's value.
          uint32_t out = 0;
          for (int c = 0; c < 3; ++c)
            out |=
                ref_op(g.cop, arg(g.ca1) >> (8 * c) & 255, arg(g.ca2) >> (8 * c) & 255, fac(g.cop))
                << (8 * c);
          if (g.aop == kTopDisable)
            out |= cur & 0xFF000000u;
          else
            out |= ref_op(g.aop, arg(g.aa1) >> 24, arg(g.aa2) >> 24, fac(g.aop)) << 24;
          cur = out;
        }
        uint32_t& d = s.target[size_t(py) * s.w + px];
        uint32_t res = cur;
        if (s.blend) {
          const uint32_t a = cur >> 24;
          auto f = [&](uint32_t code) {
            return code == kBlendZero          ? 0u
                   : code == kBlendSrcAlpha    ? a
                   : code == kBlendInvSrcAlpha ? 255 - a
                                               : 255u;
          };
          res = 0;
          for (int c = 0; c < 4; ++c) {
            // Signed and wide, as subtracting can go negative; the clamp comes before the rounding
            // division, which takes unsigned values.
            const long long sc = static_cast<long long>((cur >> (8 * c)) & 255) * f(s.sf);
            const long long dc = static_cast<long long>((d >> (8 * c)) & 255) * f(s.df);
            long long x = s.op == kBlendOpSubtract      ? sc - dc
                          : s.op == kBlendOpRevSubtract ? dc - sc
                                                        : sc + dc;
            x = std::clamp<long long>(x, 0, 65025);
            res |= rdiv(uint32_t(x)) << (8 * c);
          }
        }
        d = s.target_alpha ? res : (res | 0xFF000000u);
      }
  }
}

}  // namespace gputest
