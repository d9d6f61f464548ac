// The software device and pixman side by side on the same pictures in one process, with the
// memory floors (memcpy, and a read-read-write pass over the same bytes). After the table a
// summary prints each device figure against pixman's single thread and against the floors.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/window/window.h"
#include "bench/device_draw.h"
#include "bench/headless_window.h"

namespace {

using namespace plat::gpu;
using Clock = std::chrono::steady_clock;

// --- pictures, the same for both ways ------------------------------------------------------------

uint32_t next_random(uint32_t* s) {
  *s = *s * 1664525u + 1013904223u;
  // The low bits of a multiply-and-add generator modulo 2^32 repeat after few steps, the lowest
  // one simply alternating, so higher bits are folded into them. Only the returned word is folded;
  // the state in s stays the plain sequence.
  return *s ^ (*s >> 13);
}

// Straight-alpha A8R8G8B8 words.
struct Picture {
  // px holds w * h words with no padding between rows, so pixel (x, y) is px[y * w + x].
  int w = 0, h = 0;
  std::vector<uint32_t> px;
};

// The seed is a copy and the sequence depends on nothing else, so a given size and seed yield the
// same picture in every run. Alpha is noise too; callers that need a certain alpha overwrite the
// top byte.
Picture noise_picture(int w, int h, uint32_t seed) {
  Picture p{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
  for (uint32_t& v : p.px) v = next_random(&seed);
  return p;
}

// A standing figure: opaque inside a head and a body, transparent around them, a soft edge of a
// few pixels between; the colours are noise.
Picture figure_picture(int w, int h, uint32_t seed) {
  Picture p = noise_picture(w, h, seed);
  // The shape is worked out as signed distances in pixels, negative inside, with measures taken
  // from the picture's size so that it looks the same at 600 and at 900 pixels wide.
  const double cx = w * 0.5, head_y = h * 0.18, head_r = w * 0.16;
  // The soft edge is 3 pixels wide in a 600 pixel picture and 4.5 in a 900 pixel one.
  const double edge = 3.0 * w / 600.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Distance outside the figure (negative inside).
      const double d_head = std::hypot(x - cx, y - head_y) - head_r;
      // Half the body's width grows linearly from 0.18 w at y = 0.3 h to 0.40 w at y = 0.6 h and
      // stays there: for w = 600, from 108 to 240 pixels.
      const double half =
          w * (0.18 + 0.22 * std::min(1.0, std::max(0.0, (y - h * 0.3) / (h * 0.3))));
      // Above 0.3 h there is no body; the huge distance makes the minimum below pick the head
      // alone.
      const double d_body = y < h * 0.3 ? 1e9 : std::fabs(x - cx) - half;
      const double d = std::min(d_head, d_body);
      // The edge is centred on the outline: alpha is 0.5 at d = 0, 1 from edge / 2 inside and 0
      // from edge / 2 outside. With an edge of 3, d = -1.5 gives 1 and d = 1.5 gives 0.
      const double a = std::clamp(0.5 - d / edge, 0.0, 1.0);
      uint32_t& v = p.px[size_t(y) * size_t(w) + size_t(x)];
      // Only the alpha byte is replaced; the noise stays as the colour, even where the figure is
      // transparent.
      v = (v & 0x00FFFFFFu) | uint32_t(std::lround(a * 255)) << 24;
    }
  return p;
}

// Strokes of a glyph: mostly empty, some full coverage, antialiased edges.
Picture glyph_picture(int n) {
  Picture p{n, n, std::vector<uint32_t>(size_t(n) * size_t(n))};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Distance to a circle of radius 0.3 n around the centre, 8.4 pixels for the 28 pixel glyph.
      const double ring = std::fabs(std::hypot(x - n / 2.0, y - n / 2.0) - n * 0.3);
      const double bar = std::fabs(x - n * 0.5);
      // The bar counts only in the lower half. Taking off 1.5 turns the distance from the stroke's
      // middle line into one from its edge: coverage is full up to 1 pixel from that line and gone
      // from 2 pixels on.
      const double d = std::min(ring, y > n / 2 ? bar : 1e9) - 1.5;
      // Coverage is rounded to 16 levels and each spread to 8 bits by 0x11, so 7 becomes 0x77 and
      // 15 becomes 0xFF. These are the levels a 4-bit alpha can hold, so the device's A4R4G4B4
      // texture and pixman's 8-bit mask carry the same coverage.
      const uint32_t a = uint32_t(std::lround(std::clamp(0.5 - d, 0.0, 1.0) * 15)) * 0x11u;
      p.px[size_t(y) * size_t(n) + size_t(x)] = a << 24 | 0xFFFFFF;
    }
  return p;
}

// --- the device ----------------------------------------------------------------------------------

using namespace benchdraw;

// One stage as the texture draws set it: the texture's colour (or tinted toward the diffuse
// colour), its alpha modulated by the diffuse alpha, and the given blend.
void draw_picture(Device* d, Texture* t, const std::vector<Vtx>& v, bool blend, uint32_t dest,
                  uint32_t tint = 0) {
  d->set_render_state(kRsCullMode, kCullCcw);
  // The tint is the blend weight, kept in the factor's alpha byte: 255, as the glyphs pass, takes
  // the colour wholly from the diffuse value, while 0 selects the texture's colour in the stage
  // set below.
  d->set_render_state(kRsTextureFactor, tint << 24 | 0xFFFFFF);
  stage(d, 0, tint ? kTopBlendFactorAlpha : kTopSelectArg1, tint ? kTaDiffuse : kTaTexture,
        kTaTexture, kTopModulate, kTaTexture, kTaDiffuse);
  // Stage 1 is switched off for each draw because the masked row uses it; left on, it would mix a
  // second texture into this one.
  stage(d, 1, kTopDisable, kTaTexture, kTaCurrent, kTopDisable, kTaTexture, kTaCurrent);
  d->set_render_state(kRsAlphaBlendEnable, blend);
  d->set_render_state(kRsSrcBlend, kBlendSrcAlpha);
  d->set_render_state(kRsDestBlend, dest);
  d->set_render_state(kRsBlendOp, kBlendOpAdd);
  d->set_texture(0, t);
  d->set_fvf(0x3C4);
  // Two triangles of a strip read four vertices, so v must hold at least that many.
  d->draw_primitive_up(kTriangleStrip, 2, v.data(), sizeof(Vtx));
}

// Owner of the window, the device and each texture made through it. The pointers that texture()
// and target() return are borrowed and end with this object, so callers must not release them.
struct DeviceSide {
  plat::WindowHandle window = nullptr;
  System* system = nullptr;
  Device* device = nullptr;
  std::vector<Texture*> owned;

  DeviceSide() {
    window = bench_support::HeadlessWindow("CompositingBench", 1920, 1080);
    system = create_system(32);
    PresentParameters pp;
    // The back buffer has the size of the larger of the two scenes; the rows themselves draw into
    // the textures that use() selects.
    pp.back_buffer_width = 1920;
    pp.back_buffer_height = 1080;
    pp.device_window = window;
    system->create_device(0, kDeviceHal, window, 0x24, &pp, &device);
  }
  ~DeviceSide() {
    // Teardown runs against the order of creation: textures before the device that made them, then
    // the system, and the window last.
    for (Texture* t : owned) t->release();
    device->release();
    system->release();
    plat::destroy_window(window);
  }
  // Each pixel goes through encode_pixel, so one Picture can feed textures of different formats;
  // the colour or alpha bits a format lacks are lost here and not in the timed draws.
  Texture* texture(const Picture& p, Format f) {
    Texture* t = nullptr;
    device->create_texture(uint32_t(p.w), uint32_t(p.h), 1, 0, f, kPoolManaged, &t);
    LockedRect lr;
    t->lock_rect(0, &lr, nullptr, 0);
    // Rows are stepped by the locked pitch, which may be larger than the width times the pixel
    // size.
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x)
        encode_pixel(f, p.px[size_t(y) * size_t(p.w) + size_t(x)],
                     static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * format_bytes(f));
    t->unlock_rect(0);
    owned.push_back(t);
    return t;
  }
  // A render target texture of that size, made current.
  Texture* target(int w, int h) {
    Texture* t = nullptr;
    // Creation leaves the device's current target as it was; a caller selects the new texture with
    // use() before drawing into it.
    device->create_texture(uint32_t(w), uint32_t(h), 1, kUsageRenderTarget, kFormatX8R8G8B8,
                           kPoolDefault, &t);
    owned.push_back(t);
    return t;
  }
  // rt must come from target(). get_surface_level hands out a reference of its own, which is given
  // back once the device has been told of the surface.
  void use(Texture* rt) {
    Surface* s = nullptr;
    rt->get_surface_level(0, &s);
    device->set_render_target(0, s);
    s->release();
  }
};

// --- pixman --------------------------------------------------------------------------------------

struct PixmanImage {
  // The pixman image does not copy these words but points into them, so the vector must not be
  // resized while the image exists. The destructor body drops the image before the vector is
  // freed.
  std::vector<uint32_t> bits;
  pixman_image_t* image = nullptr;
  PixmanImage(int w, int h, pixman_format_code_t f) : bits(size_t(w) * size_t(h)) {
    image = pixman_image_create_bits(f, w, h, bits.data(), w * 4);
  }
  ~PixmanImage() { pixman_image_unref(image); }
};

// Premultiplied, as pixman composites.
std::unique_ptr<PixmanImage> pixman_picture(const Picture& p) {
  auto img = std::make_unique<PixmanImage>(p.w, p.h, PIXMAN_a8r8g8b8);
  for (size_t i = 0; i < p.px.size(); ++i) {
    const uint32_t v = p.px[i], a = v >> 24;
    uint32_t out = a << 24;
    // Each colour byte is scaled by alpha with rounding: 200 at alpha 128 becomes (25600 + 127) /
    // 255 = 100, and at alpha 255 a byte keeps its value. The division binds before the shift,
    // which then puts the result back in its place.
    for (int sh = 0; sh < 24; sh += 8) out |= ((v >> sh & 255) * a + 127) / 255 << sh;
    img->bits[i] = out;
  }
  return img;
}

std::unique_ptr<PixmanImage> pixman_mask(const Picture& p) {
  auto img = std::make_unique<PixmanImage>(p.w, p.h, PIXMAN_a8);
  // The constructor laid the image out with four bytes a pixel; a mask has one, so that image is
  // dropped and made again over a buffer of the right shape.
  pixman_image_unref(img->image);
  // pixman wants rows that are a multiple of four bytes: a width of 30 would take 32, while 28 and
  // 1280 stay as they are.
  const int stride = (p.w + 3) & ~3;
  img->bits.assign(size_t(stride / 4) * size_t(p.h), 0);
  auto* b = reinterpret_cast<uint8_t*>(img->bits.data());
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) b[y * stride + x] = uint8_t(p.px[size_t(y * p.w + x)] >> 24);
  // Made only after assign, which may move the buffer, so that the image points at the final
  // storage.
  img->image = pixman_image_create_bits(PIXMAN_a8, p.w, p.h, img->bits.data(), stride);
  return img;
}

// Alpha comes first here but last in pixman_color_t. The channels are 16 bits wide, and the caller
// owns the returned image and must unref it.
pixman_image_t* solid(uint16_t a, uint16_t r, uint16_t g, uint16_t b) {
  const pixman_color_t c{r, g, b, a};
  return pixman_image_create_solid_fill(&c);
}

// --- the work ------------------------------------------------------------------------------------

// The pictures of one frame size: background, standing figure, message window and glyph.
struct Scene {
  int w, h;
  Picture background, figure, noisy, mask, glyph;
  // Borrowed from the DeviceSide, which releases them; the scene must not outlive it.
  Texture *rt = nullptr, *bg_tex = nullptr, *fig_tex = nullptr, *noisy_tex = nullptr,
          *mask_tex = nullptr, *glyph_tex = nullptr;
  std::unique_ptr<PixmanImage> target, bg_img, fig_img, noisy_img, mask_img, glyph_mask;
  // Plain pixman references owned by the scene and dropped in its destructor.
  pixman_image_t *window_alpha = nullptr, *ink = nullptr;
  std::vector<std::vector<Vtx>> glyph_quads;

  Scene(DeviceSide& dev, int width, int height) : w(width), h(height) {
    // The figure keeps its share of the width: 600 pixels at 1280 and 900 at 1920.
    const int fw = w * 600 / 1280;
    background = noise_picture(w, h, 1);
    // Opaque, so premultiplying leaves its colours unchanged and both ways copy the same words.
    for (uint32_t& v : background.px) v |= 0xFF000000u;
    figure = figure_picture(fw, h, 2);
    noisy = noise_picture(w, h, 3);
    mask = noise_picture(w, h, 4);
    // The glyph keeps its 28 pixels at both frame sizes; only the spacing of the quads grows with
    // the frame.
    glyph = glyph_picture(28);
    rt = dev.target(w, h);
    bg_tex = dev.texture(background, kFormatX8R8G8B8);
    fig_tex = dev.texture(figure, kFormatA8R8G8B8);
    noisy_tex = dev.texture(noisy, kFormatA8R8G8B8);
    mask_tex = dev.texture(mask, kFormatA8);
    glyph_tex = dev.texture(glyph, kFormatA4R4G4B4);
    target = std::make_unique<PixmanImage>(w, h, PIXMAN_x8r8g8b8);
    bg_img = pixman_picture(background);
    fig_img = pixman_picture(figure);
    noisy_img = pixman_picture(noisy);
    mask_img = pixman_mask(mask);
    glyph_mask = pixman_mask(glyph);
    // 0xD0D0 is 0xD0 widened to 16 bits, the same opacity as the diffuse alpha 0xD0 of the window
    // in device_frame; the two have to change together.
    window_alpha = solid(0xD0D0, 0xFFFF, 0xFFFF, 0xFFFF);
    ink = solid(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    const float k = float(w) / 1280;
    for (int i = 0; i < 300; ++i) {
      const float x = (100.0f + float(i % 40) * 27) * k, y = (560.0f + float(i / 40) * 20) * k;
      glyph_quads.push_back(rect(std::round(x), std::round(y), std::round(x) + 28,
                                 std::round(y) + 28, 0, 0, 1, 1, 0xFFFFFFFF));
    }
  }
  ~Scene() {
    pixman_image_unref(window_alpha);
    pixman_image_unref(ink);
  }
  float k() const { return float(w) / 1280; }
  // Figures 600 wide stand 340 apart and so overlap by 260; the third covers 680 to 1280 and ends
  // exactly at the right edge. At 1920 it covers 1020 to 1920.
  int fig_x(int i) const { return int(std::lround(float(i) * 340 * k())); }
  int window_y() const { return int(std::lround(554 * k())); }

  // --- the device's draws
  void device_frame(Device* d) const {
    // The caller has to select a target of this scene's size first. Draws made from here on are
    // recorded and run at end_scene, so a timing must include that call.
    d->begin_scene();
    filters(d, kFilterPoint);
    // Drawn without blending over the whole target, which makes a clear needless and starts each
    // iteration from the same pixels.
    draw_picture(d, bg_tex, rect(0, 0, float(w), float(h), 0, 0, 1, 1), false, kBlendZero);
    for (int i = 0; i < 3; ++i) {
      const float x = float(fig_x(i));
      draw_picture(d, fig_tex, rect(x, 0, x + float(figure.w), float(h), 0, 0, 1, 1), true,
                   kBlendInvSrcAlpha);
    }
    const float wy = float(window_y());
    // The texture's v range stops at the window's share of the height, (720 - 554) / 720 or about
    // 0.23, so texels map one to one and no scaling enters the figure.
    draw_picture(d, noisy_tex,
                 rect(0, wy, float(w), float(h), 0, 0, 1, (float(h) - wy) / float(h), 0xD0FFFFFF),
                 true, kBlendInvSrcAlpha);
    device_glyphs(d);
    d->end_scene();
  }
  void device_glyphs(Device* d) const {
    // One draw call with its full state for each quad, so this measures the cost of a call as much
    // as that of its pixels. The tint of 255 takes the white from the vertices and only the alpha
    // from the texture.
    for (const auto& g : glyph_quads) draw_picture(d, glyph_tex, g, true, kBlendInvSrcAlpha, 255);
  }
  // --- pixman's
  void pixman_frame() const {
    pixman_image_composite32(PIXMAN_OP_SRC, bg_img->image, nullptr, target->image, 0, 0, 0, 0, 0, 0,
                             w, h);
    for (int i = 0; i < 3; ++i)
      pixman_image_composite32(PIXMAN_OP_OVER, fig_img->image, nullptr, target->image, 0, 0, 0, 0,
                               fig_x(i), 0, figure.w, h);
    const int wy = window_y();
    // Reads the source from its top row, as the device's v range does, and lets the solid image
    // act as a constant mask for the window's opacity.
    pixman_image_composite32(PIXMAN_OP_OVER, noisy_img->image, window_alpha, target->image, 0, 0, 0,
                             0, 0, wy, w, h - wy);
    pixman_glyphs();
  }
  void pixman_glyphs() const {
    // Positions come from the device's own quads, so both ways draw at the same places; adding 0.5
    // before the cut to int undoes a half-pixel shift of the vertices and leaves a whole position
    // as it is.
    for (const auto& g : glyph_quads)
      pixman_image_composite32(PIXMAN_OP_OVER, ink, glyph_mask->image, target->image, 0, 0, 0, 0,
                               int(g[0].x + 0.5f), int(g[0].y + 0.5f), 28, 28);
  }
};

struct World {
  // Declared before the scenes because their constructors create textures on it; for the same
  // reason it is destroyed after them.
  DeviceSide dev;
  Scene s720{dev, 1280, 720};
  Scene s1080{dev, 1920, 1080};
  Texture* rt1080 = s1080.rt;
  // Both buffers have the byte size of a 1280x720 frame, 3,686,400, and are written here, so the
  // timed passes do not pay for first touching their memory.
  std::vector<uint8_t> floor_src = std::vector<uint8_t>(1280 * 720 * 4, 1),
                       floor_dst = std::vector<uint8_t>(1280 * 720 * 4, 2);
};

World& world() {
  // Built at the first call, which main makes through rows() after the arguments are checked. It
  // lives until the program exits, so the rows can keep references into it.
  static World w;
  return w;
}

// Each row: what the device draws and what pixman draws for it.
struct Row {
  // The name is also a key: register_all and the two printing functions look for the prefixes
  // "typical frame" and "300 glyph quads", and print_summary asks for some rows by their full
  // name. A renamed row has to be renamed there too.
  std::string name;
  // Runs with a target already selected and may leave draws recorded; whoever times it must call
  // flush_draws before stopping the clock.
  std::function<void(Device*)> device;
  // Empty for rows without a counterpart: no pixman benchmark is registered and the summary prints
  // a dash.
  std::function<void()> pixman;
  bool split_always = false;  // the device splits it into bands however small
};

std::vector<Vtx> full(const Scene& s, uint32_t diffuse = 0xFFFFFFFF) {
  return rect(0, 0, float(s.w), float(s.h), 0, 0, 1, 1, diffuse);
}

std::vector<Row> rows() {
  World& W = world();
  const Scene& a = W.s720;
  std::vector<Row> r;
  r.push_back({"opaque copy",
               [&a](Device* d) {
                 filters(d, kFilterPoint);
                 draw_picture(d, a.bg_tex, full(a), false, kBlendZero);
               },
               [&a] {
                 pixman_image_composite32(PIXMAN_OP_SRC, a.bg_img->image, nullptr, a.target->image,
                                          0, 0, 0, 0, 0, 0, a.w, a.h);
               }});
  r.push_back({"alpha blend, random alpha",
               [&a](Device* d) {
                 filters(d, kFilterPoint);
                 draw_picture(d, a.noisy_tex, full(a), true, kBlendInvSrcAlpha);
               },
               [&a] {
                 pixman_image_composite32(PIXMAN_OP_OVER, a.noisy_img->image, nullptr,
                                          a.target->image, 0, 0, 0, 0, 0, 0, a.w, a.h);
               }});
  r.push_back(
      {"alpha blend, figure alpha",
       [&a](Device* d) {
         filters(d, kFilterPoint);
         // The figure stretched over the screen keeps its shape: mostly 0 or 255.
         draw_picture(d, a.fig_tex, rect(0, 0, float(a.figure.w), float(a.h), 0, 0, 1, 1), true,
                      kBlendInvSrcAlpha);
         // The second copy stands beside the first at its own size: columns 0 to 599 and 600 to
         // 1199 of the 1280, the same two places the pixman side fills.
         draw_picture(d, a.fig_tex,
                      rect(float(a.figure.w), 0, float(2 * a.figure.w), float(a.h), 0, 0, 1, 1),
                      true, kBlendInvSrcAlpha);
       },
       [&a] {
         for (int i = 0; i < 2; ++i)
           pixman_image_composite32(PIXMAN_OP_OVER, a.fig_img->image, nullptr, a.target->image, 0,
                                    0, 0, 0, i * a.figure.w, 0, a.figure.w, a.h);
       }});
  r.push_back(
      {"masked draw",
       [&a](Device* d) {
         filters(d, kFilterPoint);
         // The add-signed step takes 0.5 off the sum of its arguments. 0x80 is about 0.502, so the
         // mask's alpha passes nearly unchanged, which is why a plain mask is the matching work
         // for pixman.
         d->set_render_state(kRsTextureFactor, 0x80FFFFFF);
         stage(d, 0, kTopSelectArg1, kTaDiffuse, kTaCurrent, kTopAddSigned, kTaTFactor, kTaTexture);
         // The second stage takes its colour from the picture and multiplies the picture's alpha
         // by the mask alpha the first stage left in current.
         stage(d, 1, kTopSelectArg1, kTaTexture, kTaCurrent, kTopModulate, kTaTexture, kTaCurrent);
         stage(d, 2, kTopDisable, kTaTexture, kTaCurrent, kTopDisable, kTaTexture, kTaCurrent);
         d->set_render_state(kRsAlphaBlendEnable, 1);
         d->set_render_state(kRsSrcBlend, kBlendSrcAlpha);
         d->set_render_state(kRsDestBlend, kBlendInvSrcAlpha);
         d->set_texture(0, a.mask_tex);
         d->set_texture(1, a.noisy_tex);
         d->set_fvf(0x3C4);
         const auto v = full(a);
         d->draw_primitive_up(kTriangleStrip, 2, v.data(), sizeof(Vtx));
         // Stage state stays on the device between draws, so the second texture is switched off
         // again here.
         stage(d, 1, kTopDisable, kTaTexture, kTaCurrent, kTopDisable, kTaTexture, kTaCurrent);
       },
       [&a] {
         pixman_image_composite32(PIXMAN_OP_OVER, a.noisy_img->image, a.mask_img->image,
                                  a.target->image, 0, 0, 0, 0, 0, 0, a.w, a.h);
       }});
  // Static, so the device lambda below can use the vertices without capturing them and they
  // outlive this function. The turn is computed once and stays out of the timing.
  static const std::vector<Vtx> turned = [&a] {
    auto v = full(a);
    const float c = std::cos(0.2f), s = std::sin(0.2f);
    for (Vtx& t : v) {
      // The turn is made about the centre of the frame in pixel-edge coordinates, hence the half
      // pixel added before and taken off after. A corner at (0, 0) once the half is added goes to
      // about (84.3, -120.0).
      const float x = t.x + 0.5f - 640, y = t.y + 0.5f - 360;
      t.x = 640 + x * c - y * s - 0.5f;
      t.y = 360 + x * s + y * c - 0.5f;
    }
    return v;
  }();
  r.push_back({"rotated draw (linear)",
               [&a](Device* d) {
                 filters(d, kFilterLinear);
                 draw_picture(d, a.noisy_tex, turned, true, kBlendInvSrcAlpha);
               },
               [&a] {
                 // Destination to source: rotate by -0.2 around the centre.
                 pixman_transform_t t;
                 // pixman's transform leads from a destination pixel to its source, so it is the
                 // inverse of the device's turn. Each call adds its step after the earlier ones:
                 // centre to the origin, turn by -0.2, and back.
                 pixman_transform_init_identity(&t);
                 pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-640),
                                            pixman_double_to_fixed(-360));
                 pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(0.2)),
                                         pixman_double_to_fixed(-std::sin(0.2)));
                 pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(640),
                                            pixman_double_to_fixed(360));
                 pixman_image_set_transform(a.noisy_img->image, &t);
                 pixman_image_set_filter(a.noisy_img->image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
                 pixman_image_composite32(PIXMAN_OP_OVER, a.noisy_img->image, nullptr,
                                          a.target->image, 0, 0, 0, 0, 0, 0, a.w, a.h);
                 // The image is shared with the other rows that use the noisy picture; without
                 // this reset they would be drawn turned and filtered as well.
                 pixman_image_set_transform(a.noisy_img->image, nullptr);
                 pixman_image_set_filter(a.noisy_img->image, PIXMAN_FILTER_NEAREST, nullptr, 0);
               }});
  r.push_back({"scaled present 1280x720 -> 1920x1080",
               [&W](Device* d) {
                 // The benchmark selects the 720 target before timing, so a row that draws at 1080
                 // has to switch by itself, within its timed part.
                 W.dev.use(W.rt1080);
                 filters(d, kFilterLinear);
                 draw_picture(d, W.s720.bg_tex, full(W.s1080), false, kBlendZero);
               },
               [&W] {
                 pixman_transform_t t;
                 // A factor below 1 enlarges, as it leads from destination to source: column 1500
                 // of the target reads column 1000 of the picture.
                 pixman_transform_init_scale(&t, pixman_double_to_fixed(1280.0 / 1920),
                                             pixman_double_to_fixed(720.0 / 1080));
                 pixman_image_t* src = W.s720.bg_img->image;
                 pixman_image_set_transform(src, &t);
                 pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
                 pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, W.s1080.target->image, 0, 0,
                                          0, 0, 0, 0, 1920, 1080);
                 // The background image also serves the opaque copy and the typical frame, which
                 // need it unscaled.
                 pixman_image_set_transform(src, nullptr);
                 pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
               }});
  r.push_back({"300 glyph quads",
               [&a](Device* d) {
                 filters(d, kFilterPoint);
                 a.device_glyphs(d);
               },
               [&a] { a.pixman_glyphs(); }});
  // The same page as a frame draws it: recorded within a scene and run in bands at its end.
  r.push_back({"300 glyph quads in a scene",
               [&a](Device* d) {
                 d->begin_scene();
                 filters(d, kFilterPoint);
                 a.device_glyphs(d);
                 d->end_scene();
               },
               [&a] { a.pixman_glyphs(); }});
  // Where splitting into bands starts to pay: the device alone, split always, 1 thread against
  // 4 and 8, for a path of cheap pixels and one of dearer ones.
  for (int side : {64, 128, 192, 256, 384, 512, 720}) {
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    // The texture range is cut to side / 1280 by side / 720, so squares of each size are drawn one
    // to one. The side is captured by value because the loop variable is gone when the row runs.
    r.push_back({"split: alpha blend " + size,
                 [&a, side](Device* d) {
                   filters(d, kFilterPoint);
                   draw_picture(d, a.noisy_tex,
                                rect(0, 0, float(side), float(side), 0, 0, float(side) / 1280,
                                     float(side) / 720),
                                true, kBlendInvSrcAlpha);
                 },
                 nullptr, true});
    r.push_back({"split: opaque copy " + size,
                 [&a, side](Device* d) {
                   filters(d, kFilterPoint);
                   draw_picture(d, a.bg_tex,
                                rect(0, 0, float(side), float(side), 0, 0, float(side) / 1280,
                                     float(side) / 720),
                                false, kBlendZero);
                 },
                 nullptr, true});
  }
  r.push_back({"typical frame 1280x720", [&a](Device* d) { a.device_frame(d); },
               [&a] { a.pixman_frame(); }});
  r.push_back({"typical frame 1920x1080",
               [&W](Device* d) {
                 W.dev.use(W.s1080.rt);
                 W.s1080.device_frame(d);
               },
               [&W] { W.s1080.pixman_frame(); }});
  return r;
}

// Seconds of one iteration, by benchmark name: the fastest of the repetitions, the one least
// disturbed by other work on a shared machine (run with --benchmark_repetitions=5 or so).
std::map<std::string, double> g_seconds;

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // Means and medians over repetitions arrive as runs of their own and would spoil the
      // minimum; a run without iterations would divide by zero.
      if (r.run_type == Run::RT_Aggregate || r.iterations <= 0) continue;
      const double t = r.real_accumulated_time / double(r.iterations);
      // The function name is the registered name without suffixes such as the one for manual time,
      // so it equals what key() builds and print_summary looks up.
      auto [it, added] = g_seconds.emplace(r.run_name.function_name, t);
      if (!added) it->second = std::min(it->second, t);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// print_summary takes the first entry as the single-thread base of its ratios and has room and
// columns for exactly three.
constexpr int kThreads[] = {1, 4, 8};

// Back to back, or paced: sleep to each 16.7 ms tick and time only the drawing, so that workers
// and caches are as cold as they are in a game between frames.
void measure(benchmark::State& state, const std::function<void()>& body, bool paced) {
  auto tick = Clock::now();
  for (auto _ : state) {
    if (paced) {
      // The schedule moves on by fixed steps from the start, so a late wake-up does not add up.
      // When a body overruns its tick, the next sleep returns at once until the schedule is caught
      // up.
      tick += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(tick);
    }
    const auto t0 = Clock::now();
    body();
    // Only this span counts, since the benchmarks are registered with manual time; the sleep
    // before t0 stays out of the result.
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}

// Joins row and way, as in "opaque copy | device 1". Registration and summary both build their
// names here, so the lookup works only while they pass the same parts.
std::string key(const std::string& row, const std::string& way) {
  return row + " | " + way;
}

void register_all(const std::vector<Row>& rs) {
  auto add = [](const std::string& name, std::function<void(benchmark::State&)> f) {
    benchmark::RegisterBenchmark(name.c_str(), f)->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  auto floor_copy = [](benchmark::State& st) {
    World& W = world();
    measure(
        st,
        [&] {
          std::memcpy(W.floor_dst.data(), W.floor_src.data(), W.floor_src.size());
          // Tells the compiler that the memory may be read, so it cannot drop a copy whose result
          // is otherwise unused.
          benchmark::ClobberMemory();
        },
        false);
  };
  add("floor: memcpy 1280x720x4", floor_copy);
  add("floor: read-read-write 1280x720x4", [](benchmark::State& st) {
    World& W = world();
    measure(
        st,
        [&] {
          // Words, not bytes: byte stores may alias the vectors' own fields and stop vectorising.
          uint32_t* __restrict d = reinterpret_cast<uint32_t*>(W.floor_dst.data());
          const uint32_t* __restrict s = reinterpret_cast<const uint32_t*>(W.floor_src.data());
          const size_t n = W.floor_src.size() / 4;
          // Reads both buffers and writes one, the memory traffic of a blend without its
          // arithmetic, over 921,600 words.
          for (size_t i = 0; i < n; ++i) d[i] += s[i];
          benchmark::ClobberMemory();
        },
        false);
  });
  for (const Row& row : rs) {
    const bool framed = row.name.rfind("typical frame", 0) == 0;
    for (bool paced : {false, true}) {
      if (paced && !framed) continue;
      const std::string name = paced ? row.name + ", paced 60 Hz" : row.name;
      for (int t : kThreads)
        add(key(name, "device " + std::to_string(t)), [row, t, paced](benchmark::State& st) {
          World& W = world();
          Device* d = W.dev.device;
          // Thread count and split mode are settings of the one shared device, so each benchmark
          // sets both before it draws; the split mode is put back at the end.
          set_max_threads(d, t);
          set_split_always(d, row.split_always);
          W.dev.use(W.s720.rt);
          // Recorded draws run at the frame's end: the row's time includes them.
          measure(
              st,
              [&] {
                row.device(d);
                flush_draws(d);
              },
              paced);
          set_split_always(d, false);
        });
      if (row.pixman)
        add(key(name, "pixman"),
            [row, paced](benchmark::State& st) { measure(st, row.pixman, paced); });
    }
  }
}

// Each row's device times against pixman's and, where the work is a pass over the memory, the
// floors.
void print_summary(const std::vector<Row>& rs) {
  auto get = [](const std::string& k) {
    auto it = g_seconds.find(k);
    // Zero stands for a benchmark that did not run, for instance one filtered out on the command
    // line; the code below tests for it before dividing.
    return it == g_seconds.end() ? 0.0 : it->second;
  };
  const double memcpy_s = get("floor: memcpy 1280x720x4");
  const double rrw_s = get("floor: read-read-write 1280x720x4");
  std::printf("\nfloors: memcpy 1280x720x4 %.3f ms, read-read-write %.3f ms\n", memcpy_s * 1e3,
              rrw_s * 1e3);
  std::printf("%-44s %11s %11s %11s %11s | %s\n", "work", "1 thread", "4", "8", "pixman",
              "device / pixman at 1, 4, 8 threads; 4 / 1, 8 / 1");
  for (const Row& row : rs) {
    const bool framed = row.name.rfind("typical frame", 0) == 0;
    // These loops build the names the way register_all does, paced variants included; a change to
    // one has to be made in the other.
    for (bool paced : {false, true}) {
      if (paced && !framed) continue;
      const std::string name = paced ? row.name + ", paced 60 Hz" : row.name;
      double t[3];
      for (int i = 0; i < 3; ++i) t[i] = get(key(name, "device " + std::to_string(kThreads[i])));
      const double p = get(key(name, "pixman"));
      // Skips rows that did not run and keeps the single-thread time valid as a divisor below.
      if (t[0] <= 0) continue;
      std::printf("%-44s %9.1fus %9.1fus %9.1fus", name.c_str(), t[0] * 1e6, t[1] * 1e6,
                  t[2] * 1e6);
      if (p > 0)
        std::printf(" %9.1fus | %.2f %.2f %.2f;", p * 1e6, t[0] / p, t[1] / p, t[2] / p);
      else
        std::printf(" %11s | %14s;", "-", "-");
      std::printf(" %.2f %.2f\n", t[1] / t[0], t[2] / t[0]);
    }
  }
  const double copy = get(key("opaque copy", "device 1")),
               copy8 = get(key("opaque copy", "device 8"));
  const double glyphs = get(key("300 glyph quads", "device 1")),
               pglyphs = get(key("300 glyph quads", "pixman"));
  if (memcpy_s > 0 && copy > 0)
    std::printf("opaque copy / memcpy: %.2f (1 thread), %.2f (8 threads)\n", copy / memcpy_s,
                copy8 / memcpy_s);
  const double blend = get(key("alpha blend, random alpha", "device 1"));
  if (rrw_s > 0 && blend > 0)
    std::printf("alpha blend, random alpha / read-read-write: %.2f\n", blend / rrw_s);
  if (glyphs > 0)
    std::printf("small glyph quad: device %.2f us, pixman %.2f us\n", glyphs / 300 * 1e6,
                pglyphs / 300 * 1e6);
}

// The opaque copy and memcpy over the same amount of memory, one after the other in each of many
// rounds, so that a change of the machine's load falls on both: the ratio of their medians.
void print_paired_copy() {
  World& W = world();
  Device* d = W.dev.device;
  // Set explicitly because the last benchmark leaves its own thread count on the device.
  set_max_threads(d, 1);
  W.dev.use(W.s720.rt);
  const Scene& a = W.s720;
  constexpr int kRounds = 400;
  std::vector<double> copy, floor;
  // Each round starts with the other one, so that neither always finds the caches as the other
  // left them.
  for (int i = 0; i < kRounds; ++i)
    for (int j = 0; j < 2; ++j) {
      const auto t0 = Clock::now();
      // Round 0 runs memcpy and then the device, round 1 the device and then memcpy, so after 400
      // rounds each has 400 samples. The same test picks the vector that takes the time.
      if ((i + j) % 2 == 0) {
        std::memcpy(W.floor_dst.data(), W.floor_src.data(), W.floor_src.size());
        benchmark::ClobberMemory();
      } else {
        filters(d, kFilterPoint);
        draw_picture(d, a.bg_tex, full(a), false, kBlendZero);
        // The draw may only have been recorded; running it here keeps its cost inside the measured
        // span.
        flush_draws(d);
      }
      ((i + j) % 2 == 0 ? floor : copy)
          .push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
  auto median = [](std::vector<double> v) {
    // Works on a copy because nth_element reorders its input. For the 400 samples it yields the
    // element at index 200, the upper of the two middle ones.
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  const double c = median(copy), f = median(floor);
  std::printf("opaque copy / memcpy, paired over %d rounds (medians %.1f us, %.1f us): %.3f\n",
              kRounds, c * 1e6, f * 1e6, c / f);
}

// Pages of text and the typical frame at one thread and at eight, one after the other in each of
// many rounds, so that a change of the machine's load falls on both: the ratio of the medians.
void print_paired_threads(const std::vector<Row>& rs) {
  World& W = world();
  Device* d = W.dev.device;
  constexpr int kRounds = 300;
  for (const Row& row : rs) {
    // The prefix lets in both glyph rows, alone and in a scene, while the typical frame is taken
    // at 1280x720 only.
    if (row.name.rfind("300 glyph quads", 0) != 0 && row.name != "typical frame 1280x720")
      continue;
    std::vector<double> t[2];
    // Each round starts with the other count, so that neither always finds the caches as the
    // other left them.
    for (int i = 0; i < kRounds; ++i)
      for (int j = 0; j < 2; ++j) {
        // Index 0 is one thread and index 1 is eight; adding the round number swaps which of them
        // goes first.
        const int k = (i + j) % 2;
        set_max_threads(d, k == 0 ? 1 : 8);
        W.dev.use(W.s720.rt);
        const auto t0 = Clock::now();
        row.device(d);
        flush_draws(d);
        t[k].push_back(std::chrono::duration<double>(Clock::now() - t0).count());
      }
    auto median = [](std::vector<double> v) {
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return v[v.size() / 2];
    };
    const double one = median(t[0]), eight = median(t[1]);
    // The ratio is eight threads over one, so a value below 1 means that the bands pay off.
    std::printf("%s, 8 threads / 1, paired over %d rounds (medians %.1f us, %.1f us): %.3f\n",
                row.name.c_str(), kRounds, eight * 1e6, one * 1e6, eight / one);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the options it knows, so anything left over ends the program before the
  // window and the device are made.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::vector<Row> rs = rows();
  register_all(rs);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Has to follow the run, as the reporter fills the times it reads. The two paired comparisons
  // after it do their own timing and so run whatever benchmarks were selected.
  print_summary(rs);
  print_paired_copy();
  print_paired_threads(rs);
  benchmark::Shutdown();
  return 0;
}
