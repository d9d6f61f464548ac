// Drawing: the fill rule, culling, sampling, stage operations and blending, pixel for pixel, and
// the shortcuts and bands checked against the plain reference rasteriser over tables of draws.
#include <cmath>
#include <cstring>

#include "tests/platform/gpu/gpu_test_util.h"

namespace gputest {
namespace {

// The same seed gives the same words on each call, which lets the device and the reference start
// from equal pixels. Unsigned arithmetic wraps at 32 bits. The shift folds high bits into the low
// ones, which in such a sequence repeat after a few steps, and leaves the state `s` itself alone.
std::vector<uint32_t> noise(int n, uint32_t seed) {
  std::vector<uint32_t> v(static_cast<size_t>(n));
  uint32_t s = seed;
  for (uint32_t& p : v) {
    s = s * 1664525u + 1013904223u;
    p = s ^ (s >> 13);
  }
  return v;
}

// Raw-vertex quad (positions as given, no half-pixel shift), white, no texture.
std::vector<Vtx3> raw_quad(float x0, float y0, float x1, float y1) {
  // quad() takes half a pixel off each edge, so the half added here cancels it: x0 = 0.0 goes in
  // as 0.5 and comes out as 0.0, right on the centre of column 0.
  auto q = quad(x0 + 0.5f, y0 + 0.5f, x1 + 0.5f, y1 + 0.5f);
  return q;
}

// Colour and alpha both come straight from the vertex diffuse. Culling is switched off too, so a
// test that wants a cull mode has to set it after this call.
void diffuse_only(Device* d) {
  d->set_texture_stage_state(0, kTssColorOp, kTopSelectArg1);
  d->set_texture_stage_state(0, kTssColorArg1, kTaDiffuse);
  d->set_texture_stage_state(0, kTssAlphaOp, kTopSelectArg1);
  d->set_texture_stage_state(0, kTssAlphaArg1, kTaDiffuse);
  d->set_render_state(kRsCullMode, kCullNone);
}

// The top byte is masked off, so a pixel counts as covered if its colour is not black. That needs
// a target cleared to black and a draw in another colour.
std::vector<int> covered_columns(const std::vector<uint32_t>& px, int w, int row) {
  std::vector<int> out;
  for (int x = 0; x < w; ++x)
    if ((px[size_t(row * w + x)] & 0xFFFFFF) != 0) out.push_back(x);
  return out;
}

// Positions are given raw, with centres on whole numbers, so a column is covered when x0 <= column
// < x1 after snapping to 1/256 pixel. For 0.99..1.01 the snapped edges are 253 and 259 around the
// centre at 256; for 0.999..1.001 both are 256 and nothing is left.
TEST(Raster, FillRuleCoversPixelCentresTopLeftInclusive) {
  struct Case {
    float x0, x1;
    std::vector<int> cols;
  } cases[] = {
      {-0.5f, 1.5f, {0, 1}},  // the usual half-pixel-shifted quad of two pixels
      {0.0f, 2.0f, {0, 1}},   // centre on the left edge counts, on the right edge does not
      {0.2f, 2.2f, {1, 2}},  {0.5f, 1.0f, {}},  // a centre on the right edge only
      {0.5f, 0.9f, {}},                         // no centre inside
      {2.0f, 2.0f, {}},                         // zero width
      {0.99f, 1.01f, {1}},                      // a sliver over one centre
      {0.999f, 1.001f, {}},                     // thinner than the 1/256 snap: nothing
  };
  for (const Case& c : cases)
    for (bool fast : {true, false}) {
      DeviceFixture f(8, 8);
      Device* d = f.device;
      set_fast_paths(d, fast);
      d->clear(0, nullptr, kClearTarget, 0xFF000000, 0, 0);
      diffuse_only(d);
      draw(d, raw_quad(c.x0, 0.0f, c.x1, 4.0f));
      const auto px = read_target(d);
      EXPECT_EQ(c.cols, covered_columns(px, 8, 1)) << c.x0 << ".." << c.x1 << " fast " << fast;
      // Rows follow the same rule: 0.0..4.0 covers rows 0..3.
      if (!c.cols.empty()) {
        EXPECT_NE(0u, px[size_t(3 * 8 + c.cols[0])] & 0xFFFFFF);
        // Row 4 has its centre on the bottom edge and stays out, as a column on a right edge does.
        EXPECT_EQ(0u, px[size_t(4 * 8 + c.cols[0])] & 0xFFFFFF);
      }
    }
}

// One plus one blending counts the draws: an untouched pixel stays 0, one draw gives 0x40 in each
// channel and a second would give 0x80. A pixel drawn twice on a shared edge or on a quad's own
// diagonal therefore fails, and so does a gap.
TEST(Raster, SharedEdgesAndDiagonalsAreDrawnOnce) {
  for (bool fast : {true, false}) {
    DeviceFixture f(32, 32);
    Device* d = f.device;
    set_fast_paths(d, fast);
    d->clear(0, nullptr, kClearTarget, 0xFF000000, 0, 0);
    diffuse_only(d);
    d->set_render_state(kRsAlphaBlendEnable, 1);
    d->set_render_state(kRsSrcBlend, kBlendOne);
    d->set_render_state(kRsDestBlend, kBlendOne);
    // Two quads meeting at x = 10.3 and a third below meeting at y = 20.7, plus a rotated quad.
    auto q2 = raw_quad(10.3f, 1.1f, 25.9f, 20.7f);
    auto q3 = raw_quad(1.3f, 20.7f, 25.9f, 30.2f);
    for (auto* q : {&q2, &q3})
      for (Vtx3& v : *q) v.diffuse = 0xFF404040;
    auto q1 = raw_quad(1.3f, 1.1f, 10.3f, 20.7f);
    for (Vtx3& v : q1) v.diffuse = 0xFF404040;
    d->clear(0, nullptr, kClearTarget, 0xFF000000, 0, 0);
    draw(d, q1);
    draw(d, q2);
    draw(d, q3);
    const auto px = read_target(d);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const uint32_t v = px[size_t(y * 32 + x)] & 0xFFFFFF;
        ASSERT_TRUE(v == 0 || v == 0x404040) << x << "," << y << " " << std::hex << v;
        // The first centres past 1.3 and 1.1 are both 2; the last before 25.9 and 30.2 are 25 and
        // 30. The seams at x = 10.3 and y = 20.7 lie in between and must not show.
        const bool inside = x >= 2 && x <= 25 && y >= 2 && y <= 30;
        EXPECT_EQ(inside, v != 0) << x << "," << y;
      }
  }
}

TEST(Raster, CullModesDropTrianglesByWinding) {
  struct Case {
    bool mirrored;
    uint32_t cull;
    bool drawn;
  } cases[] = {{false, kCullCcw, true}, {true, kCullCcw, false}, {false, kCullCw, false},
               {true, kCullCw, true},   {true, kCullNone, true}, {false, kCullNone, true}};
  for (const Case& c : cases) {
    for (bool fast : {true, false}) {
      DeviceFixture f(8, 8);
      Device* d = f.device;
      set_fast_paths(d, fast);
      d->clear(0, nullptr, kClearTarget, 0xFF000000, 0, 0);
      diffuse_only(d);
      // Set after diffuse_only(), which turns culling off.
      d->set_render_state(kRsCullMode, c.cull);
      // Swapping the left and right edges turns the corners around, so the same 4 x 4 pixels are
      // drawn with the opposite winding.
      auto q = c.mirrored ? quad(6, 1, 2, 5) : quad(2, 1, 6, 5);
      draw(d, q);
      const auto px = read_target(d);
      int n = 0;
      for (uint32_t p : px) n += (p & 0xFFFFFF) != 0;
      EXPECT_EQ(c.drawn ? 16 : 0, n) << c.mirrored << " " << c.cull << " fast " << fast;
    }
  }
}

// One textured draw of a row of pixels; returns the row.
std::vector<uint32_t> sample_row(const std::vector<uint32_t>& texels, int tw, int out_w, float u0,
                                 float u1, uint32_t filter, uint32_t address) {
  // Both filters are set alike, so the outcome does not depend on whether the row shrinks or
  // grows. Pixel i samples at u0 + (i + 0.5) * (u1 - u0) / out_w. The stage arguments are left at
  // the device's defaults, which have to select the texture.
  DeviceFixture f(out_w, 1);
  Device* d = f.device;
  Ref<Texture> t(make_texture(d, tw, 1, texels));
  d->set_texture(0, t.get());
  d->set_texture_stage_state(0, kTssColorOp, kTopSelectArg1);
  d->set_texture_stage_state(0, kTssAlphaOp, kTopSelectArg1);
  d->set_sampler_state(0, kSampMagFilter, filter);
  d->set_sampler_state(0, kSampMinFilter, filter);
  d->set_sampler_state(0, kSampAddressU, address);
  d->set_sampler_state(0, kSampAddressV, address);
  draw(d, quad(0, 0, float(out_w), 1, u0, 0, u1, 1));
  auto px = read_target(d);
  for (uint32_t& p : px) p &= 0xFF;
  return px;
}

// "Point wrap" over 6 pixels from -1 to 2 samples at u = -0.75, -0.25, 0.25 and so on; times 2
// texels, rounded down, that is -2, -1, 0, which wrap to texels 0, 1, 0. Under clamping all three
// are texel 0. In "linear clamp" pixel 1 sits at 0.375 * 2 - 0.5 = 0.25 between the texels, and
// 255 / 4 rounds to 64.
TEST(Raster, PointAndLinearSamplingWithClampAndWrap) {
  // Black and white make a linear result read directly as the weight of the white texel. In
  // "linear wrap" pixel 0 lies a quarter texel before the first centre and takes a quarter of the
  // white last texel, 64.
  const std::vector<uint32_t> black_white = {0xFF000000, 0xFFFFFFFF};
  const std::vector<uint32_t> ab = {0xFF000010, 0xFF0000F0};
  struct Case {
    const char* name;
    std::vector<uint32_t> texels;
    int out_w;
    float u0, u1;
    uint32_t filter, address;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"point clamp", ab, 6, -1, 2, kFilterPoint, kAddressClamp, {16, 16, 16, 240, 240, 240}},
      {"point wrap", ab, 6, -1, 2, kFilterPoint, kAddressWrap, {16, 240, 16, 240, 16, 240}},
      {"linear clamp", black_white, 4, 0, 1, kFilterLinear, kAddressClamp, {0, 64, 191, 255}},
      {"linear wrap", black_white, 4, 0, 1, kFilterLinear, kAddressWrap, {64, 64, 191, 191}},
      {"point magnify", ab, 4, 0, 1, kFilterPoint, kAddressClamp, {16, 16, 240, 240}},
      {"unscaled linear is exact", ab, 2, 0, 1, kFilterLinear, kAddressClamp, {16, 240}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected,
              sample_row(c.texels, int(c.texels.size()), c.out_w, c.u0, c.u1, c.filter, c.address))
        << c.name;
}

TEST(Raster, MinificationAndMagnificationPickTheirFilter) {
  // 4 texels into 2 pixels minifies: MINFILTER linear averages pairs, MAGFILTER is not used.
  const std::vector<uint32_t> t = {0xFF000000, 0xFF000064, 0xFF0000C8, 0xFF0000FF};
  DeviceFixture f(2, 1);
  Device* d = f.device;
  Ref<Texture> tex(make_texture(d, 4, 1, t));
  d->set_texture(0, tex.get());
  d->set_texture_stage_state(0, kTssColorOp, kTopSelectArg1);
  d->set_sampler_state(0, kSampMinFilter, kFilterLinear);
  // A draw that used this filter would return the texel at 0.25 * 4 = 1, which is 100, for pixel
  // 0; the expected 50 is the linear average of 0 and 100.
  d->set_sampler_state(0, kSampMagFilter, kFilterPoint);
  d->set_sampler_state(0, kSampAddressU, kAddressClamp);
  // Two texels per pixel across and one down make an area of 2, above the limit of 1 past which
  // the minification filter applies.
  draw(d, quad(0, 0, 2, 1));
  auto px = read_target(d);
  EXPECT_EQ(50u, px[0] & 0xFF);
  EXPECT_EQ(228u, px[1] & 0xFF);  // (200 + 255) / 2 rounded
}

// For "blend by factor alpha" the weight is 64: the colour is 255 * 64 / 255 = 64, or 0x40, and
// the alpha (255 * 64 + 64 * 191) / 255 = 111.9, or 0x70. "Add signed" takes 128 off the sum, so
// 0x10 + 0x20 ends at 0.
TEST(Raster, StageOperationsGiveExactChannels) {
  struct Case {
    const char* name;
    uint32_t op;
    uint32_t diffuse, tfactor;
    uint32_t expected;  // A8R8G8B8, colour and alpha op alike
  } cases[] = {
      {"select arg1", kTopSelectArg1, 0x80402010, 0xFFFFFFFF, 0x80402010},
      {"select arg2", kTopSelectArg2, 0x80402010, 0x11223344, 0x11223344},
      {"modulate", kTopModulate, 0x80808080, 0x80808080, 0x40404040},
      {"modulate by white", kTopModulate, 0xFFFFFFFF, 0x7F3F1F0F, 0x7F3F1F0F},
      {"add saturates", kTopAdd, 0x90909010, 0x90909020, 0xFFFFFF30},
      {"add signed", kTopAddSigned, 0x90909010, 0x90909020, 0xA0A0A000},
      {"blend by factor alpha", kTopBlendFactorAlpha, 0xFFFFFFFF, 0x40000000, 0x70404040},
      {"blend by diffuse alpha", kTopBlendDiffuseAlpha, 0x80FFFFFF, 0x00000000, 0x40808080},
  };
  for (const Case& c : cases) {
    DeviceFixture f(4, 4);
    Device* d = f.device;
    // The alpha results need a target that stores alpha, so the draw goes to an A8R8G8B8 texture
    // and not to the fixture's default back buffer.
    Ref<Texture> rt(make_texture(d, 4, 4, {}, kFormatA8R8G8B8, kUsageRenderTarget));
    ASSERT_TRUE(rt);
    Ref<Surface> level;
    rt->get_surface_level(0, level.out());
    d->set_render_target(0, level.get());
    d->set_render_state(kRsTextureFactor, c.tfactor);
    d->set_texture_stage_state(0, kTssColorOp, c.op);
    d->set_texture_stage_state(0, kTssColorArg1, kTaDiffuse);
    d->set_texture_stage_state(0, kTssColorArg2, kTaTFactor);
    d->set_texture_stage_state(0, kTssAlphaOp, c.op);
    d->set_texture_stage_state(0, kTssAlphaArg1, kTaDiffuse);
    d->set_texture_stage_state(0, kTssAlphaArg2, kTaTFactor);
    draw(d, quad(0, 0, 4, 4, 0, 0, 1, 1, c.diffuse));
    EXPECT_EQ(c.expected, read_back(d, level.get())[5]) << c.name;
  }
}

// The source is 0x80FF0000 over 0xFF808080. "Alpha" gives red (255 * 128 + 128 * 127) / 255 =
// 191.7, or 0xC0, and green 128 * 127 / 255 = 63.7, or 0x40. The alpha channel blends by the same
// factors: (128 * 128 + 255 * 127) / 255 = 191.25, or 0xBF.
TEST(Raster, BlendModesGiveExactChannels) {
  struct Case {
    const char* name;
    bool blend;
    uint32_t sf, df, op;
    uint32_t expected;
  } cases[] = {
      {"off", false, kBlendOne, kBlendZero, kBlendOpAdd, 0x80FF0000},
      {"alpha", true, kBlendSrcAlpha, kBlendInvSrcAlpha, kBlendOpAdd, 0xBFC04040},
      {"additive", true, kBlendSrcAlpha, kBlendOne, kBlendOpAdd, 0xFFFF8080},
      {"subtractive", true, kBlendSrcAlpha, kBlendOne, kBlendOpSubtract, 0x00000000},
      {"reverse subtractive", true, kBlendSrcAlpha, kBlendOne, kBlendOpRevSubtract, 0xBF008080},
      {"one zero", true, kBlendOne, kBlendZero, kBlendOpAdd, 0x80FF0000},
  };
  for (const Case& c : cases) {
    DeviceFixture f(4, 4);
    Device* d = f.device;
    Ref<Texture> rt(make_texture(d, 4, 4, {}, kFormatA8R8G8B8, kUsageRenderTarget));
    Ref<Surface> level;
    rt->get_surface_level(0, level.out());
    d->set_render_target(0, level.get());
    d->clear(0, nullptr, kClearTarget, 0xFF808080, 0, 0);
    diffuse_only(d);
    d->set_render_state(kRsAlphaBlendEnable, c.blend);
    d->set_render_state(kRsSrcBlend, c.sf);
    d->set_render_state(kRsDestBlend, c.df);
    // Subtract is source minus destination and reverse subtract the other way round, both stopping
    // at 0. With a green of 0 over 128 the first gives 0 and the second 128, or 0x80.
    d->set_render_state(kRsBlendOp, c.op);
    draw(d, quad(0, 0, 4, 4, 0, 0, 1, 1, 0x80FF0000));
    EXPECT_EQ(c.expected, read_back(d, level.get())[0]) << c.name;
  }
}

// A target without alpha keeps 255 in the unused byte of every pixel a draw covers, also where
// a transparent texel leaves the colour as it was and the shortcuts skip the blend; pixels
// outside the draw keep theirs. The target starts fresh (all bytes 0), cleared (the byte 255
// everywhere), cleared and then overwritten by a copy of zero bytes, or fresh with a draw or a
// clear over one corner, or a draw over all of it, before.
TEST(Raster, TargetsWithoutAlphaSetTheUnusedByteWhereDrawn) {
  struct Case {
    const char* name;
    Format format;
    int w, h;
    uint32_t cop, aop, tfactor, df;
  } cases[] = {
      {"16-bit, tint selected", kFormatA4R4G4B4, 29, 6, kTopBlendFactorAlpha, kTopModulate,
       0xFFFFFFFF, kBlendInvSrcAlpha},
      {"16-bit, tinted", kFormatA4R4G4B4, 13, 5, kTopBlendFactorAlpha, kTopModulate, 0x60FFFFFF,
       kBlendInvSrcAlpha},
      {"16-bit, additive", kFormatA4R4G4B4, 7, 3, kTopSelectArg1, kTopSelectArg1, 0xFFFFFFFF,
       kBlendOne},
      {"32-bit, alpha blend", kFormatA8R8G8B8, 37, 4, kTopSelectArg1, kTopSelectArg1, 0xFFFFFFFF,
       kBlendInvSrcAlpha},
      {"32-bit, staged", kFormatA8R8G8B8, 21, 3, kTopModulate, kTopModulate, 0xFFFFFFFF,
       kBlendInvSrcAlpha},
  };
  enum Start { kFresh, kCleared, kOverwritten, kCornerDrawn, kAllDrawn, kCornerCleared };
  // Per start: fast or general, each at once on 1 thread, at once in bands, and recorded and
  // run in bands.
  for (const Case& c : cases)
    for (int run = 0; run < 36; ++run) {
      // Run 17, for example, has 17 / 6 = 2, kOverwritten, and 17 % 6 = 5: general path, recorded,
      // up to eight threads.
      const Start start = Start(run / 6);
      DeviceFixture f(64, 48);
      Device* d = f.device;
      set_fast_paths(d, run % 2 == 0);
      set_max_threads(d, run % 6 < 2 ? 1 : 8);
      set_split_always(d, run % 6 >= 2);
      set_deferral(d, run % 6 >= 4 ? Deferral::kAlways : Deferral::kNever);
      Ref<Texture> rt(make_texture(d, 64, 48, {}, kFormatX8R8G8B8, kUsageRenderTarget));
      Ref<Surface> level;
      rt->get_surface_level(0, level.out());
      d->set_render_target(0, level.get());
      if (start == kCleared || start == kOverwritten) {
        ASSERT_EQ(kOk, d->clear(0, nullptr, kClearTarget, 0, 0, 0));
      }
      if (start == kOverwritten) {
        // Nothing is written under the lock, so the surface's own zero bytes go over the target
        // and put the top byte, 255 after the clear, back to 0. A device that still counted on 255
        // there and skipped writing it would leave 0 inside the draw.
        Ref<Surface> zeros;
        ASSERT_EQ(kOk, d->create_offscreen_plain_surface(64, 48, kFormatX8R8G8B8, kPoolDefault,
                                                         zeros.out()));
        LockedRect lr;
        ASSERT_EQ(kOk, zeros->lock_rect(&lr, nullptr, 0));
        zeros->unlock_rect();
        ASSERT_EQ(kOk, d->stretch_rect(zeros.get(), nullptr, level.get(), nullptr, kFilterNone));
      }
      // Colours without alpha: every texel transparent.
      std::vector<uint32_t> px = noise(c.w * c.h, 5);
      // Texture alpha 0 makes the source alpha 0 in each case, whether it is selected or
      // modulated. The source then adds nothing and the target keeps its colour, 0, so the top
      // byte is all that a covered pixel can change.
      for (uint32_t& p : px) p &= 0x00FFFFFFu;
      Ref<Texture> tex(make_texture(d, c.w, c.h, px, c.format));
      d->set_texture(0, tex.get());
      d->set_texture_stage_state(0, kTssColorOp, c.cop);
      // The factor blend weights argument 1, so the diffuse goes there and the factor's alpha sets
      // the amount of tint. The other operations have the texture first.
      d->set_texture_stage_state(0, kTssColorArg1, c.cop == kTopBlendFactorAlpha ? kTaDiffuse
                                                                                 : kTaTexture);
      d->set_texture_stage_state(0, kTssColorArg2,
                                 c.cop == kTopBlendFactorAlpha ? kTaTexture : kTaDiffuse);
      d->set_texture_stage_state(0, kTssAlphaOp, c.aop);
      d->set_texture_stage_state(0, kTssAlphaArg1, kTaTexture);
      d->set_texture_stage_state(0, kTssAlphaArg2, kTaDiffuse);
      d->set_render_state(kRsTextureFactor, c.tfactor);
      d->set_render_state(kRsAlphaBlendEnable, 1);
      d->set_render_state(kRsSrcBlend, kBlendSrcAlpha);
      d->set_render_state(kRsDestBlend, c.df);
      // The pictures or the clear before: over the corner from (48, 36), or over the whole target.
      const int before = start == kCornerDrawn || start == kCornerCleared ? 48
                         : start == kAllDrawn                             ? 0
                                                                          : 64;
      if (start == kCornerCleared) {
        const Rect corner{48, 36, 64, 48};
        ASSERT_EQ(kOk, d->clear(1, &corner, kClearTarget, 0, 0, 0));
      } else if (before < 64) {
        draw(d, quad(float(before), float(before * 3 / 4), 64, 48));
      }
      const int x0 = 5, y0 = 7;
      // The pictures end by column 41 and row 12, clear of the corner that starts at (48, 36).
      draw(d, quad(float(x0), float(y0), float(x0 + c.w), float(y0 + c.h), 0, 0, 1, 1,
                   0xFF4080C0));
      // Read as raw words: read_back() decodes the pixels, and decoding X8R8G8B8 gives 255 for the
      // unused byte whatever is stored in it.
      Ref<Surface> copy;
      ASSERT_EQ(kOk, d->create_offscreen_plain_surface(64, 48, kFormatX8R8G8B8, kPoolSystemMem,
                                                       copy.out()));
      ASSERT_EQ(kOk, d->get_render_target_data(level.get(), copy.get()));
      LockedRect lr;
      ASSERT_EQ(kOk, copy->lock_rect(&lr, nullptr, kLockReadOnly));
      int bad = 0;
      for (int y = 0; y < 48 && bad < 3; ++y)
        for (int x = 0; x < 64 && bad < 3; ++x) {
          uint32_t w;
          std::memcpy(&w, static_cast<const uint8_t*>(lr.bits) + y * lr.pitch + x * 4, 4);
          // A `before` of 64 makes the second half false for each column, and 0 makes it true for
          // the whole target.
          const bool inside = (x >= x0 && x < x0 + c.w && y >= y0 && y < y0 + c.h) ||
                              (x >= before && y >= before * 3 / 4);
          if (w != (inside || start == kCleared ? 0xFF000000u : 0u)) {
            ++bad;
            ADD_FAILURE() << c.name << " run " << run << " pixel " << x << "," << y << ": "
                          << std::hex << w;
          }
        }
      copy->unlock_rect();
    }
}

// Other tests lean on these: those that set up stage 0 alone need stage 1 disabled, and those that
// leave culling untouched need clockwise quads to be kept.
TEST(Raster, DefaultStatesAreTheUsualOnes) {
  DeviceFixture f(4, 4);
  Device* d = f.device;
  uint32_t v = 0;
  for (uint32_t s : {0u, 1u, 2u}) {
    d->get_sampler_state(s, kSampAddressU, &v);
    EXPECT_EQ(kAddressWrap, v);
    d->get_sampler_state(s, kSampAddressV, &v);
    EXPECT_EQ(kAddressWrap, v);
    d->get_sampler_state(s, kSampMinFilter, &v);
    EXPECT_EQ(uint32_t(kFilterPoint), v);
  }
  d->get_texture_stage_state(0, kTssColorOp, &v);
  EXPECT_EQ(uint32_t(kTopModulate), v);
  d->get_texture_stage_state(1, kTssColorOp, &v);
  EXPECT_EQ(uint32_t(kTopDisable), v);
  d->get_render_state(kRsCullMode, &v);
  EXPECT_EQ(kCullCcw, v);
  d->get_render_state(kRsTextureFactor, &v);
  EXPECT_EQ(0xFFFFFFFFu, v);
  d->get_render_state(kRsAlphaBlendEnable, &v);
  EXPECT_EQ(0u, v);
}

// --- the table against the reference -------------------------------------------------------------

struct StageSpec {
  // Filled by position in the tables: the colour operation and its two arguments, then the same
  // for alpha.
  uint32_t cop, ca1, ca2, aop, aa1, aa2;
  int tex;  // index into the texture set, -1 none
};

// One draw on a 64x48 layout, with the states that go with it. Rows are filled by position, so a
// new member belongs at the end, with a default.
struct DrawCase {
  const char* name;
  std::vector<Vtx3> v;
  std::vector<StageSpec> stages;
  bool blend = false;
  // Some rows without blending put 0 in these; DrawTable then uses one, zero and add for both the
  // device and the reference.
  uint32_t sf = kBlendSrcAlpha, df = kBlendInvSrcAlpha, op = kBlendOpAdd;
  uint32_t cull = kCullCcw;
  uint32_t filter = kFilterPoint;
  uint32_t address = kAddressClamp;
  uint32_t tfactor = 0xFFFFFFFF;
  bool viewport = false;
};

struct TexSpec {
  int w, h;
  Format format;
  bool figure = false;  // alpha in runs of 0 and 255 as standing pictures and glyphs have
};
// Stages name these by position, with plain numbers in the table and with kFigure and kFigureGlyph
// for the last two, so the order has to stay.
const TexSpec kTextures[] = {{16, 16, kFormatA8R8G8B8},      {16, 16, kFormatX8R8G8B8},
                             {8, 8, kFormatA4R4G4B4},        {16, 16, kFormatA8},
                             {13, 7, kFormatR5G6B5},         {37, 24, kFormatA8R8G8B8, true},
                             {21, 12, kFormatA4R4G4B4, true}};
constexpr int kFigure = 5, kFigureGlyph = 6;

// Noise colours; the alpha of a figure texture is 0 or 255 over runs of columns that change
// every few rows, with stray texels just off 0 and 255 and noise in between, so that blocks of
// every coverage and blocks one texel short of a shortcut appear.
std::vector<uint32_t> texture_pixels(const TexSpec& t, uint32_t seed) {
  std::vector<uint32_t> px = noise(t.w * t.h, seed);
  if (!t.figure) return px;
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < t.w; ++x) {
      uint32_t& p = px[size_t(y * t.w + x)];
      // Columns 0 to 15 of rows 0 to 2 fall in band 0 and columns 16 to 31 in band 1. Each three
      // rows further down shift the pattern by one, so at row 3 the first columns are opaque.
      const int band = (y / 3 + x / 16) % 4;  // 0 transparent, 1 opaque, 2 noise, 3 halves
      uint32_t a = band == 0 ? 0 : band == 1 ? 255 : band == 2 ? p >> 24 : (x % 16 < 8 ? 0 : 255);
      // Pixel (3, 1) lies in band 0 and gets 0x11, which keeps the block around it from being
      // wholly transparent.
      if ((y % 5 == 1 && x % 16 == 3) || (y % 5 == 3 && x % 16 == 14))
        a = band == 0 ? 0x11 : band == 1 ? 0xEE : a;  // one step of 4-bit alpha too
      p = (p & 0x00FFFFFFu) | a << 24;
    }
  return px;
}

std::vector<Vtx3> rotated(float cx, float cy, float hw, float hh, float angle) {
  // `hw` and `hh` are half the width and height in pixels, and the angle is in radians; as y
  // points down, a positive one turns clockwise.
  const float c = std::cos(angle), s = std::sin(angle);
  auto q = quad(cx - hw, cy - hh, cx + hw, cy + hh);
  for (Vtx3& v : q) {
    // The half pixel that quad() took off is put back before turning and taken off again after, so
    // the centre of rotation is (cx, cy) in pixel edges and not half a pixel away.
    const float x = v.x + 0.5f - cx, y = v.y + 0.5f - cy;
    v.x = cx + x * c - y * s - 0.5f;
    v.y = cy + x * s + y * c - 0.5f;
  }
  return q;
}

// All vertices get one colour, as ref_draw() takes a triangle's colour from its first vertex only.
std::vector<Vtx3> with_diffuse(std::vector<Vtx3> v, uint32_t c) {
  for (Vtx3& t : v) t.diffuse = c;
  return v;
}

// Turned pictures tinted in full (the screen effects' bursts) read only their texels' alpha,
// eight samples at a time with the edges clamped in the same step; any turn, scale, texture
// size, row length and coordinate range must give the reference's pixels.
TEST(Raster, TurnedAlphaSamplesMatchTheReference) {
  struct Case {
    const char* name;
    int tw, th;
    float angle, half_w, half_h;  // the quad around the target's centre
    float u0, u1;                 // texture coordinates along both axes (beyond 0..1 clamps)
    uint32_t alpha;               // the texture's alpha: 0 noise, else that value everywhere
  };
  const Case cases[] = {
      {"burst: magnified six times, a quarter turn in", 32, 32, 1.5708f, 96, 96, 0, 1, 0},
      {"slight turn, minified", 97, 61, 0.03f, 40, 25, 0, 1, 0},
      {"half turn, odd sizes", 13, 7, 3.14159f, 70, 45, 0, 1, 0},
      {"one texel", 1, 1, 0.7f, 50, 50, 0, 1, 0},
      {"one column", 1, 9, -0.4f, 60, 30, 0, 1, 0},
      {"one row", 9, 1, 2.2f, 60, 30, 0, 1, 0},
      {"edges clamped all round", 16, 16, 0.9f, 90, 70, -0.6f, 1.6f, 0},
      {"coordinates far beyond the texture", 16, 16, 0.3f, 90, 70, -4.0e5f, 4.0e5f, 0},
      {"coordinates past any texture's range", 8, 8, -1.2f, 90, 70, -3.0e9f, 3.0e9f, 0},
      {"infinite coordinates: no position at all, the first texel", 8, 8, 0.6f, 90, 70,
       -INFINITY, INFINITY, 0},
      {"opaque", 20, 20, 0.5f, 60, 60, 0, 1, 255},
      {"transparent", 20, 20, 0.5f, 60, 60, 0, 1, 0x01},
  };
  const int W = 211, H = 157;  // rows of every length around the turned quad
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> texels = noise(c.tw * c.th, 31);
    if (c.alpha)
      for (uint32_t& p : texels) p = (p & 0x00FFFFFFu) | c.alpha << 24;
    auto v = rotated(W / 2.0f, H / 2.0f, c.half_w, c.half_h, c.angle);
    // The quad's coordinates are exactly 0 or 1 here, so they are swapped for the wanted ends
    // instead of scaled. Scaling would turn 0 times infinity into NaN at the corners.
    for (Vtx3& t : v)
      for (auto& uv : t.uv)
        for (float& coord : uv) coord = coord == 0 ? c.u0 : c.u1;
    v = with_diffuse(v, 0xFFC08040);
    DeviceFixture f(W, H);
    Device* d = f.device;
    ASSERT_TRUE(d);
    set_max_threads(d, 1);
    // This vector fills the device's target and the reference's, and serves at the end to prove
    // that the draw changed something.
    const std::vector<uint32_t> start = noise(W * H, 5);
    Ref<Texture> rt(make_texture(d, W, H, {}, kFormatA8R8G8B8, kUsageRenderTarget));
    ASSERT_TRUE(rt);
    Ref<Surface> level;
    rt->get_surface_level(0, level.out());
    d->set_render_target(0, level.get());
    {
      // Noise under the draw, so that the additive blend shows.
      Ref<Surface> src;
      // The noise reaches the target through a second surface and stretch_rect, without a lock on
      // the target itself; equal sizes and formats and no filter keep the words as they are.
      d->create_offscreen_plain_surface(W, H, kFormatA8R8G8B8, kPoolDefault, src.out());
      LockedRect lr;
      ASSERT_EQ(kOk, src->lock_rect(&lr, nullptr, 0));
      for (int y = 0; y < H; ++y)
        std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, start.data() + y * W,
                    size_t(W) * 4);
      src->unlock_rect();
      ASSERT_EQ(kOk, d->stretch_rect(src.get(), nullptr, level.get(), nullptr, kFilterNone));
    }
    Ref<Texture> tex(make_texture(d, c.tw, c.th, texels, kFormatA8R8G8B8));
    ASSERT_TRUE(tex);
    d->set_texture_stage_state(0, kTssColorOp, kTopBlendFactorAlpha);
    d->set_texture_stage_state(0, kTssColorArg1, kTaDiffuse);
    d->set_texture_stage_state(0, kTssColorArg2, kTaTexture);
    d->set_texture_stage_state(0, kTssAlphaOp, kTopModulate);
    d->set_texture_stage_state(0, kTssAlphaArg1, kTaTexture);
    d->set_texture_stage_state(0, kTssAlphaArg2, kTaDiffuse);
    d->set_texture_stage_state(1, kTssColorOp, kTopDisable);
    d->set_texture_stage_state(1, kTssAlphaOp, kTopDisable);
    d->set_texture(0, tex.get());
    d->set_sampler_state(0, kSampAddressU, kAddressClamp);
    d->set_sampler_state(0, kSampAddressV, kAddressClamp);
    d->set_sampler_state(0, kSampMagFilter, kFilterLinear);
    d->set_sampler_state(0, kSampMinFilter, kFilterLinear);
    // A factor alpha of 255 makes the blend return the diffuse in full, so of the texture only the
    // alpha is left in the result: it is modulated by the diffuse alpha of 255 and passes
    // unchanged.
    d->set_render_state(kRsTextureFactor, 0xFFFFFFFFu);
    d->set_render_state(kRsAlphaBlendEnable, 1);
    d->set_render_state(kRsSrcBlend, kBlendSrcAlpha);
    d->set_render_state(kRsDestBlend, kBlendOne);
    d->set_render_state(kRsCullMode, kCullNone);
    ASSERT_EQ(kOk, draw(d, v));
    const std::vector<uint32_t> got = read_back(d, level.get());

    RefTexture rtex;
    rtex.w = c.tw;
    rtex.h = c.th;
    rtex.argb = texels;
    rtex.addr_u = rtex.addr_v = kAddressClamp;
    rtex.mag = rtex.min = kFilterLinear;
    RefState ref;
    ref.w = W;
    ref.h = H;
    ref.target = start;
    ref.target_alpha = true;
    ref.clip[2] = W;
    ref.clip[3] = H;
    // Has to repeat the stage states set on the device above, argument for argument.
    ref.st[0] = RefStage{kTopBlendFactorAlpha, kTaDiffuse, kTaTexture,
                         kTopModulate,         kTaTexture, kTaDiffuse, &rtex};
    ref.blend = true;
    ref.sf = kBlendSrcAlpha;
    ref.df = kBlendOne;
    ref.cull = kCullNone;
    ref_draw(ref, v);
    int bad = 0;
    for (size_t i = 0; i < got.size() && bad < 3; ++i)
      if (got[i] != ref.target[i]) {
        ++bad;
        ADD_FAILURE() << "pixel " << i % W << "," << i / W << ": " << std::hex << got[i]
                      << " expected " << ref.target[i];
      }
    // Guards against a device and a reference that both draw nothing. Even with a texture alpha of
    // 1 the draw shows: red adds 192 / 255, which rounds up to one step wherever the target is not
    // at 255 yet.
    EXPECT_NE(got, start) << "the draw should change the target";
  }
}

// Positions are laid out for 64x48 and scaled by DrawTable, so a draw that is texel for texel here
// is magnified four times on the 256x192 target.
std::vector<DrawCase> draw_cases() {
  // Passes the colour and alpha of texture 0 through; the second arguments are ignored by
  // kTopSelectArg1.
  const StageSpec copy{kTopSelectArg1, kTaTexture, kTaCurrent, kTopSelectArg1,
                       kTaTexture,     kTaCurrent, 0};
  const StageSpec modulate_alpha{kTopSelectArg1, kTaTexture, kTaCurrent, kTopModulate,
                                 kTaTexture,     kTaDiffuse, 0};
  std::vector<DrawCase> c;
  c.push_back({"unscaled copy", quad(8, 8, 24, 24), {copy}});
  c.push_back(
      {"alpha blend", with_diffuse(quad(10, 4, 26, 20), 0x80FFFFFF), {modulate_alpha}, true});
  c.push_back({"additive", quad(0, 0, 16, 16), {copy}, true, kBlendSrcAlpha, kBlendOne});
  c.push_back({"reverse subtract",
               quad(3, 5, 19, 21),
               {copy},
               true,
               kBlendSrcAlpha,
               kBlendOne,
               kBlendOpRevSubtract});
  c.push_back(
      {"subtract", quad(3, 5, 19, 21), {copy}, true, kBlendSrcAlpha, kBlendOne, kBlendOpSubtract});
  // 32 pixels over 16 texels, so each texel fills 2 x 2 pixels. The next entry goes the other way
  // and reads only every second texel.
  c.push_back({"scaled 2x point", quad(0, 0, 32, 32), {copy}});
  c.push_back({"minified point", quad(4, 4, 12, 12), {copy}});
  c.push_back(
      {"scaled linear", quad(1, 2, 49, 42), {copy}, false, 0, 0, 0, kCullCcw, kFilterLinear});
  // The coordinates span 2 textures across and 1.8 down, so seams where the last texel blends into
  // the first fall inside the quad.
  c.push_back({"odd scale linear wrap",
               quad(0, 0, 37, 29, -0.3f, -0.6f, 1.7f, 1.2f),
               {copy},
               true,
               kBlendSrcAlpha,
               kBlendInvSrcAlpha,
               kBlendOpAdd,
               kCullCcw,
               kFilterLinear,
               kAddressWrap});
  c.push_back({"wrap point",
               quad(0, 0, 40, 40, -0.5f, -0.5f, 1.5f, 1.5f),
               {copy},
               false,
               0,
               0,
               0,
               kCullCcw,
               kFilterPoint,
               kAddressWrap});
  // The coordinates run backwards while the corners keep their clockwise order, so the default
  // culling still draws it.
  c.push_back({"mirrored uv", quad(5, 5, 21, 21, 1, 0, 0, 1), {copy}});
  // Here the positions themselves are swapped, 40 before 9, which reverses the winding; without
  // kCullNone the draw would vanish.
  c.push_back({"mirrored positions, no culling",
               quad(40, 5, 9, 30),
               {copy},
               true,
               kBlendSrcAlpha,
               kBlendInvSrcAlpha,
               kBlendOpAdd,
               kCullNone});
  c.push_back({"fractional", quad(3.3f, 2.7f, 40.6f, 33.2f), {copy}, true});
  // Clipping must not shift the picture: column 0 lies 13.5 pixels into a quad of 43, which is
  // texel 5 of 16.
  c.push_back({"partly outside", quad(-13, -7, 30, 18), {copy}});
  c.push_back({"beyond right and bottom",
               quad(50, 40, 90, 80),
               {copy},
               false,
               0,
               0,
               0,
               kCullCcw,
               kFilterLinear});
  c.push_back({"viewport",
               quad(0, 0, 64, 48),
               {copy},
               false,
               0,
               0,
               0,
               kCullCcw,
               kFilterPoint,
               kAddressClamp,
               0xFFFFFFFF,
               true});
  // The colour is (diffuse * 96 + texel * 159) / 255 with the factor's alpha of 0x60, so both
  // inputs show in the result.
  c.push_back(
      {"tint",
       with_diffuse(quad(2, 2, 34, 34), 0xC0FF8000),
       {{kTopBlendFactorAlpha, kTaDiffuse, kTaTexture, kTopModulate, kTaTexture, kTaDiffuse, 0}},
       true,
       kBlendSrcAlpha,
       kBlendInvSrcAlpha,
       kBlendOpAdd,
       kCullCcw,
       kFilterPoint,
       kAddressClamp,
       0x60FFFFFF});
  // Stage 0 multiplies the diffuse alpha by that of the A8 texture; stage 1 replaces the colour by
  // its own texture's and hands the alpha on.
  c.push_back(
      {"alpha texture plus colour texture",
       with_diffuse(quad(0, 0, 48, 48), 0xE0FFFFFF),
       {{kTopSelectArg1, kTaDiffuse, kTaCurrent, kTopModulate, kTaDiffuse, kTaTexture, 3},
        {kTopSelectArg1, kTaTexture, kTaCurrent, kTopSelectArg1, kTaCurrent, kTaCurrent, 1}},
       true});
  // All three stages run. Stage 0 makes the alpha mask + 0x90 - 128, thus 16 above the mask; stage
  // 1 multiplies it by the alpha of texture 0, and stage 2 swaps in the colour of texture 1.
  c.push_back(
      {"masked",
       quad(0, 0, 64, 48),
       {{kTopSelectArg1, kTaDiffuse, kTaCurrent, kTopAddSigned, kTaTFactor, kTaTexture, 3},
        {kTopSelectArg1, kTaTexture, kTaCurrent, kTopModulate, kTaTexture, kTaCurrent, 0},
        {kTopSelectArg1, kTaTexture, kTaCurrent, kTopSelectArg1, kTaCurrent, kTaCurrent, 1}},
       true,
       kBlendSrcAlpha,
       kBlendInvSrcAlpha,
       kBlendOpAdd,
       kCullCcw,
       kFilterLinear,
       kAddressClamp,
       0x90FFFFFF});
  c.push_back(
      {"tinted glyph texture",
       with_diffuse(quad(5, 9, 13, 17, 0, 0, 1, 1), 0xB0FFFFFF),
       {{kTopBlendFactorAlpha, kTaDiffuse, kTaTexture, kTopModulate, kTaTexture, kTaDiffuse, 2}},
       true,
       kBlendSrcAlpha,
       kBlendInvSrcAlpha,
       kBlendOpAdd,
       kCullCcw,
       kFilterPoint,
       kAddressClamp,
       0xFFFFFFFF});
  // The unused byte of the X8 texture reads as 255, and the alpha of the white diffuse is 255 too,
  // so the source is added in full.
  c.push_back({"opaque X8 texture, additive",
               quad(20, 6, 36, 22),
               {{kTopSelectArg1, kTaTexture, kTaCurrent, kTopModulate, kTaDiffuse, kTaTexture, 1}},
               true,
               kBlendSrcAlpha,
               kBlendOne});
  c.push_back({"16-bit texture",
               quad(7, 3, 27, 31),
               {{kTopModulate, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaTexture, kTaCurrent, 2}},
               true,
               kBlendSrcAlpha,
               kBlendOne});
  c.push_back(
      {"565 texture odd size",
       quad(0, 0, 39, 21),
       {{kTopSelectArg1, kTaTexture, kTaCurrent, kTopSelectArg1, kTaTexture, kTaCurrent, 4}},
       false,
       0,
       0,
       0,
       kCullCcw,
       kFilterLinear});
  c.push_back({"rotated linear",
               rotated(32, 24, 20, 14, 0.6f),
               {copy},
               true,
               kBlendSrcAlpha,
               kBlendInvSrcAlpha,
               kBlendOpAdd,
               kCullCcw,
               kFilterLinear});
  c.push_back({"rotated point wrap",
               rotated(30, 30, 25, 18, -2.2f),
               {copy},
               false,
               0,
               0,
               0,
               kCullNone,
               kFilterPoint,
               kAddressWrap});
  // Moving two corners breaks v0 + v3 = v1 + v2, by 9 in x and 6 in y, so the reference maps each
  // triangle by itself and the device has to do likewise on both sides of the diagonal.
  auto warped = quad(4, 4, 50, 40);
  warped[1].x += 9;
  warped[3].y -= 6;
  c.push_back({"warped quad",
               warped,
               {copy},
               true,
               kBlendSrcAlpha,
               kBlendInvSrcAlpha,
               kBlendOpAdd,
               kCullNone,
               kFilterLinear});
  // Small 16-bit glyphs go through a four-pixel loop: widths that leave a remainder, every
  // stage form (plain, tinted, modulated alpha) and every blend, with a coloured diffuse so that
  // each channel of the tint shows.
  struct GlyphRow {
    const char* name;
    float x0, y0, w;
    StageSpec stage;
    bool blend;
    uint32_t df, diffuse;
  };
  // With four pixels at a time, 7 leaves three over, 5 leaves one, 6 leaves two and 8 none.
  const GlyphRow glyphs[] = {
      {"4444 glyph, 7 wide, tinted alpha",
       3,
       2,
       7,
       {kTopBlendFactorAlpha, kTaDiffuse, kTaTexture, kTopModulate, kTaTexture, kTaDiffuse, 2},
       true,
       kBlendInvSrcAlpha,
       0xC0408020},
      {"4444 glyph, 5 wide, additive",
       40,
       30,
       5,
       {kTopSelectArg1, kTaTexture, kTaCurrent, kTopModulate, kTaTexture, kTaDiffuse, 2},
       true,
       kBlendOne,
       0x90FFFFFF},
      {"4444 glyph, 8 wide, additive",
       8,
       20,
       8,
       {kTopBlendFactorAlpha, kTaDiffuse, kTaTexture, kTopModulate, kTaTexture, kTaDiffuse, 2},
       true,
       kBlendOne,
       0xA0C08040},
      {"4444 glyph, 6 wide, copied",
       20,
       35,
       6,
       {kTopSelectArg1, kTaTexture, kTaCurrent, kTopSelectArg1, kTaTexture, kTaCurrent, 2},
       false,
       kBlendZero,
       0xFFFFFFFF},
      {"4444 glyph, 8 wide, tinted and copied",
       50,
       4,
       8,
       {kTopBlendFactorAlpha, kTaDiffuse, kTaTexture, kTopSelectArg1, kTaTexture, kTaCurrent, 2},
       false,
       kBlendZero,
       0x7F10E0A0},
  };
  // A coordinate end of g.w / 8 keeps one texel per pixel: 7 pixels reach to 7/8 and leave out the
  // last column and row of the 8 x 8 texture.
  for (const GlyphRow& g : glyphs)
    c.push_back(
        {g.name,
         with_diffuse(quad(g.x0, g.y0, g.x0 + g.w, g.y0 + g.w, 0, 0, g.w / 8, g.w / 8), g.diffuse),
         {g.stage},
         g.blend,
         kBlendSrcAlpha,
         g.df,
         kBlendOpAdd,
         kCullCcw,
         kFilterPoint,
         kAddressClamp,
         0x60FFFFFF});
  // Rotated linear pictures take a two-pixel loop with a shortcut for samples whose neighbours
  // all lie inside the texture; coordinates beyond 0..1 make the clamped edges show.
  struct RotatedRow {
    const char* name;
    float angle;
    int tex;
    float overscan;
  };
  const RotatedRow turns[] = {
      {"rotated linear 0.2", 0.2f, 0, 0},
      {"rotated linear 1.3, X8", 1.3f, 1, 0},
      {"rotated linear 3.0, clamped", 3.0f, 0, 0.3f},
      {"rotated linear -0.7, X8, clamped", -0.7f, 1, 0.25f},
      {"rotated linear 0.05", 0.05f, 0, 0.1f},
  };
  for (const RotatedRow& r : turns) {
    auto v = rotated(31.3f, 23.6f, 23, 17, r.angle);
    // Maps 0 to -overscan and 1 to 1 + overscan: with 0.3 the ends become 0 * 1.6 - 0.3 = -0.3 and
    // 1 * 1.6 - 0.3 = 1.3.
    for (Vtx3& t : v)
      for (auto& uv : t.uv)
        for (float& coord : uv) coord = coord * (1 + 2 * r.overscan) - r.overscan;
    c.push_back(
        {r.name,
         with_diffuse(v, 0xD0FFFFFF),
         {{kTopSelectArg1, kTaTexture, kTaCurrent, kTopModulate, kTaTexture, kTaDiffuse, r.tex}},
         true,
         kBlendSrcAlpha,
         kBlendInvSrcAlpha,
         kBlendOpAdd,
         kCullNone,
         kFilterLinear});
  }
  // A colour from the diffuse alone, or a full tint (a factor of 255), reads only the texels'
  // alpha; a tint just below full still reads their colour.
  struct AlphaOnlyRow {
    const char* name;
    float angle;
    int tex;
    float overscan;
    uint32_t cop, ca1, ca2, df, tfactor;
  };
  // The last row's factor alpha of 254 leaves 1/255 of the texel colour in the blend, so a
  // shortcut that took it for a full tint could be off by one. The 0x40 in the third row's factor
  // has no effect, as its colour operation selects the diffuse.
  const AlphaOnlyRow alphaOnly[] = {
      {"rotated linear 0.4, full tint, additive", 0.4f, 0, 0.2f, kTopBlendFactorAlpha, kTaDiffuse,
       kTaTexture, kBlendOne, 0xFFFFFFFF},
      {"rotated linear 2.1, X8, full tint, additive", 2.1f, 1, 0, kTopBlendFactorAlpha, kTaDiffuse,
       kTaTexture, kBlendOne, 0xFFFFFFFF},
      {"rotated linear -1.1, clamped, colour from the diffuse", -1.1f, 0, 0.3f, kTopSelectArg1,
       kTaDiffuse, kTaCurrent, kBlendInvSrcAlpha, 0x40FFFFFF},
      {"rotated linear 0.9, figure, full tint", 0.9f, kFigure, 0.1f, kTopBlendFactorAlpha,
       kTaDiffuse, kTaTexture, kBlendInvSrcAlpha, 0xFFFFFFFF},
      {"rotated linear 0.7, tint just below full, additive", 0.7f, 0, 0, kTopBlendFactorAlpha,
       kTaDiffuse, kTaTexture, kBlendOne, 0xFEFFFFFF},
  };
  for (const AlphaOnlyRow& r : alphaOnly) {
    auto v = rotated(31.3f, 23.6f, 23, 17, r.angle);
    for (Vtx3& t : v)
      for (auto& uv : t.uv)
        for (float& coord : uv) coord = coord * (1 + 2 * r.overscan) - r.overscan;
    c.push_back({r.name,
                 with_diffuse(v, 0xD0C08040),
                 {{r.cop, r.ca1, r.ca2, kTopModulate, kTaTexture, kTaDiffuse, r.tex}},
                 true,
                 kBlendSrcAlpha,
                 r.df,
                 kBlendOpAdd,
                 kCullNone,
                 kFilterLinear,
                 kAddressClamp,
                 r.tfactor});
  }
  // Axis-aligned linear quads take per-column and per-row samples and a two-pixel loop with a
  // shortcut for neighbours side by side; edges, wrapped seams and clipping break the shortcut.
  struct ScaledRow {
    const char* name;
    float x0, y0, x1, y1;  // positions on the 64x48 layout
    float u0, v0, u1, v1;
    int tex;
    int combine;  // 0 copy, 1 alpha modulated by diffuse, 2 tinted
    bool blend;
    uint32_t df;
    uint32_t address;
  };
  const ScaledRow scaled[] = {
      {"linear magnified 1.5", 4, 3, 28, 27, 0, 0, 1, 1, 0, 0, false, 0, kAddressClamp},
      {"linear magnified 2.5, X8", 1, 2, 41, 42, 0, 0, 1, 1, 1, 0, false, 0, kAddressClamp},
      {"linear magnified 3.3, wrapped", 0.4f, 0.7f, 53.2f, 47.5f, -0.4f, -0.2f, 1.3f, 1.1f, 0, 1,
       true, kBlendInvSrcAlpha, kAddressWrap},
      {"linear magnified 1.7, X8, wrapped, additive", 5.5f, 3.25f, 32.7f, 30.45f, 0.2f, 0.1f, 1.2f,
       1.1f, 1, 0, true, kBlendOne, kAddressWrap},
      {"linear minified 0.75", 10, 9, 22, 21, 0, 0, 1, 1, 0, 0, false, 0, kAddressClamp},
      {"linear minified 0.4, X8, tinted", 3.2f, 5.6f, 9.6f, 12.0f, 0, 0, 1, 1, 1, 2, true,
       kBlendInvSrcAlpha, kAddressClamp},
      {"linear minified 0.6, wrapped", 7, 6, 16.6f, 15.6f, -0.5f, -0.5f, 1.5f, 1.5f, 0, 0, false, 0,
       kAddressWrap},
      {"linear magnified, clipped on all sides", -9.5f, -6.25f, 70.3f, 53.9f, 0, 0, 1, 1, 0, 0,
       false, 0, kAddressClamp},
      {"linear magnified, X8, clipped, overscanned", -3, -2, 66.6f, 50.2f, -0.2f, -0.3f, 1.2f, 1.3f,
       1, 1, true, kBlendInvSrcAlpha, kAddressClamp},
      {"linear mirrored, magnified 2.1", 2, 3, 35.6f, 36.6f, 1, 1, 0, 0, 0, 0, false, 0,
       kAddressClamp},
  };
  for (const ScaledRow& r : scaled) {
    // Built per row since the texture index differs; r.combine picks the entry, so the order must
    // follow the meaning given at that member.
    const StageSpec combine[] = {
        {kTopSelectArg1, kTaTexture, kTaCurrent, kTopSelectArg1, kTaTexture, kTaCurrent, r.tex},
        {kTopSelectArg1, kTaTexture, kTaCurrent, kTopModulate, kTaTexture, kTaDiffuse, r.tex},
        {kTopBlendFactorAlpha, kTaDiffuse, kTaTexture, kTopModulate, kTaTexture, kTaDiffuse,
         r.tex}};
    c.push_back({r.name,
                 with_diffuse(quad(r.x0, r.y0, r.x1, r.y1, r.u0, r.v0, r.u1, r.v1), 0xB0C08040),
                 {combine[r.combine]},
                 r.blend,
                 kBlendSrcAlpha,
                 r.blend ? r.df : kBlendZero,
                 kBlendOpAdd,
                 kCullNone,
                 kFilterLinear,
                 r.address,
                 0x60FFFFFF});
  }
  // Figure textures drawn texel for texel: blocks of the fused loops that are all transparent or
  // all opaque take shortcuts, which must give what blending each texel gives.
  struct FigureRow {
    const char* name;
    float x0, y0;
    float u0;  // a start inside the texture puts the blocks off the runs of equal alpha
    int tex;
    int combine;  // 0 alpha as is, 1 modulated by diffuse, 2 tinted and modulated
    uint32_t df, diffuse;
  };
  const FigureRow figures[] = {
      {"figure, alpha blend", 2, 3, 0, kFigure, 0, kBlendInvSrcAlpha, 0xFFFFFFFF},
      {"figure, alpha blend, diffuse alpha 255", 20, 1, 0, kFigure, 1, kBlendInvSrcAlpha,
       0xFF80C040},
      {"figure, alpha blend, diffuse alpha 192", 9, 17, 0, kFigure, 1, kBlendInvSrcAlpha,
       0xC0FFFFFF},
      {"figure, tinted alpha blend", 5, 11, 0, kFigure, 2, kBlendInvSrcAlpha, 0xFF30A0E0},
      {"figure, additive", 1, 20, 0, kFigure, 1, kBlendOne, 0xFFFFFFFF},
      {"figure from texel 5, alpha blend", 11, 6, 5, kFigure, 0, kBlendInvSrcAlpha, 0xFFFFFFFF},
      {"figure glyph, tinted alpha blend", 30, 30, 0, kFigureGlyph, 2, kBlendInvSrcAlpha,
       0xFF4080C0},
      {"figure glyph, additive", 3, 33, 0, kFigureGlyph, 1, kBlendOne, 0xC0FFFFFF},
      {"figure glyph from texel 3, alpha blend", 40, 2, 3, kFigureGlyph, 0, kBlendInvSrcAlpha,
       0xFFFFFFFF},
      {"opaque X8 texture, alpha blend", 30, 4, 0, 1, 1, kBlendInvSrcAlpha, 0xFFFFFFFF},
  };
  for (const FigureRow& r : figures) {
    const TexSpec& t = kTextures[r.tex];
    // One pixel per remaining texel: starting at texel 5 of the 37 wide figure leaves 32 pixels,
    // and the first change of run comes after 11 of them instead of 16.
    const float w = float(t.w) - r.u0, h = float(t.h);
    const StageSpec combine[] = {
        {kTopSelectArg1, kTaTexture, kTaCurrent, kTopSelectArg1, kTaTexture, kTaCurrent, r.tex},
        {kTopSelectArg1, kTaTexture, kTaCurrent, kTopModulate, kTaTexture, kTaDiffuse, r.tex},
        {kTopBlendFactorAlpha, kTaDiffuse, kTaTexture, kTopModulate, kTaTexture, kTaDiffuse,
         r.tex}};
    c.push_back(
        {r.name,
         with_diffuse(quad(r.x0, r.y0, r.x0 + w, r.y0 + h, r.u0 / float(t.w), 0, 1, 1), r.diffuse),
         {combine[r.combine]},
         true,
         kBlendSrcAlpha,
         r.df,
         kBlendOpAdd,
         kCullCcw,
         kFilterPoint,
         kAddressClamp,
         0x60FFFFFF});
  }
  // Tinted glyphs whose stage passes each channel or replaces it by a constant (factor alpha 0
  // or 255, diffuse alpha 0 or 255) take a select instead of the stage arithmetic; the others
  // must not.
  struct SelectRow {
    const char* name;
    uint32_t tfactor, diffuse, df;
  };
  // A factor alpha of 255 makes the colour the diffuse and 0 makes it the texel; a diffuse alpha
  // of 255 passes the texel's alpha and 0 makes it 0. The rows with 128 and 254 fit neither form
  // and need the full arithmetic, where a wrongly taken select would show.
  const SelectRow selects[] = {
      {"glyph fully tinted", 0xFFFFFFFF, 0xFF4080C0, kBlendInvSrcAlpha},
      {"glyph fully tinted, additive", 0xFFFFFFFF, 0xFFC02010, kBlendOne},
      {"glyph not tinted", 0x00FFFFFF, 0xFF4080C0, kBlendInvSrcAlpha},
      {"glyph fully tinted, diffuse alpha 0, copied", 0xFFFFFFFF, 0x004080C0, kBlendZero},
      {"glyph fully tinted, diffuse alpha 128", 0xFFFFFFFF, 0x804080C0, kBlendInvSrcAlpha},
      {"glyph tinted at 254", 0xFEFFFFFF, 0xFF4080C0, kBlendInvSrcAlpha},
  };
  // 21 x 12 pixels is the size of the figure glyph, so each texel meets one pixel. A `df` of
  // kBlendZero in a row stands for blending off.
  for (const SelectRow& r : selects)
    c.push_back({r.name,
                 with_diffuse(quad(6, 9, 27, 21), r.diffuse),
                 {{kTopBlendFactorAlpha, kTaDiffuse, kTaTexture, kTopModulate, kTaTexture,
                   kTaDiffuse, kFigureGlyph}},
                 r.df != kBlendZero,
                 kBlendSrcAlpha,
                 r.df,
                 kBlendOpAdd,
                 kCullCcw,
                 kFilterPoint,
                 kAddressClamp,
                 r.tfactor});
  // Masked pictures: the mask's alpha at a level (ADDSIGNED with the factor's alpha) modulates
  // the picture's. Levels that clear, pass and fill the mask, every fused blend, a picture
  // without alpha, a mask magnified through the filter, a figure mask whose coverage runs in
  // blocks of 0 and 255, a stage 0 colour nobody reads, and one chain that only looks masked.
  struct MaskedRow {
    const char* name;
    float x1, y1;
    int mask, picture;
    // Added to the mask's alpha less 128, so 0x80 leaves the mask as it is. Level 0 clears mask
    // values up to 128, and level 255 fills those from 128 up.
    uint32_t level;
    bool blend;
    uint32_t df, filter;
    // Only the last two rows set these, to give stage 0 another colour or another alpha operation.
    uint32_t op0 = kTopAddSigned, colour0 = kTopSelectArg1;
  };
  const MaskedRow masks[] = {
      {"masked picture, level 0x90", 16, 16, 3, 0, 0x90, true, kBlendInvSrcAlpha, kFilterPoint},
      {"masked picture, level 0", 16, 16, 3, 0, 0x00, true, kBlendInvSrcAlpha, kFilterPoint},
      {"masked picture, level 255", 16, 16, 3, 0, 0xFF, true, kBlendInvSrcAlpha, kFilterPoint},
      {"masked picture, additive", 16, 16, 3, 0, 0xA0, true, kBlendOne, kFilterPoint},
      {"masked picture, copied", 16, 16, 3, 0, 0x70, false, kBlendZero, kFilterPoint},
      {"masked X8 picture", 16, 16, 3, 1, 0x90, true, kBlendInvSrcAlpha, kFilterPoint},
      {"masked picture, magnified and filtered", 50, 41, 3, 0, 0x88, true, kBlendInvSrcAlpha,
       kFilterLinear},
      {"masked figure", 37, 24, kFigure, kFigure, 0x80, true, kBlendInvSrcAlpha, kFilterPoint},
      {"masked picture, stage 0 colour from its texture", 16, 16, 3, 0, 0x90, true,
       kBlendInvSrcAlpha, kFilterPoint, kTopAddSigned, kTopModulate},
      {"mask added, not signed", 16, 16, 3, 0, 0x40, true, kBlendInvSrcAlpha, kFilterPoint,
       kTopAdd},
  };
  // Stage 1 selects its own texture's colour, so the colour of stage 0 does not reach the target;
  // only its alpha goes on, multiplied by the picture's. The level travels in the top byte of the
  // texture factor.
  for (const MaskedRow& r : masks)
    c.push_back({r.name,
                 quad(3, 2, 3 + r.x1, 2 + r.y1),
                 {{r.colour0, kTaTexture, kTaDiffuse, r.op0, kTaTFactor, kTaTexture, r.mask},
                  {kTopSelectArg1, kTaTexture, kTaCurrent, kTopModulate, kTaCurrent, kTaTexture,
                   r.picture}},
                 r.blend,
                 kBlendSrcAlpha,
                 r.df,
                 kBlendOpAdd,
                 kCullCcw,
                 r.filter,
                 kAddressClamp,
                 r.level << 24 | 0x00FFFFFFu});
  // Texel edges on pixel centres at a width that 1/width does not divide evenly: the positions
  // land a rounding away from whole texels, where stepping by whole texels would differ.
  c.push_back(
      {"texel edges on pixel centres",
       raw_quad(3, 2, 16, 9),
       {{kTopSelectArg1, kTaTexture, kTaCurrent, kTopSelectArg1, kTaTexture, kTaCurrent, 4}}});
  // Texel for texel with the coordinates running past the texture's edges: the integer steps
  // must address the texels beyond as clamping and wrapping do.
  c.push_back({"1:1 one texel past the right and bottom edges, clamped",
               quad(4, 5, 21, 22, 0, 0, 17.0f / 16, 17.0f / 16),
               {copy}});
  // 17 pixels for 17 texels, starting at texel -1, which wraps to 15. The clamped entry above ends
  // at texel 16, which stays on 15.
  c.push_back({"1:1 from one texel before the left and top edges, wrapped",
               quad(2, 3, 19, 20, -1.0f / 16, -1.0f / 16, 1, 1),
               {copy},
               false,
               0,
               0,
               0,
               kCullCcw,
               kFilterPoint,
               kAddressWrap});
  // Pictures drawn narrower or wider than their texels, blended: the blinds of a transition.
  c.push_back({"narrowed point blend, figure texture",
               with_diffuse(quad(2, 3, 14, 10), 0xC0FFFFFF),
               {{kTopSelectArg1, kTaTexture, kTaCurrent, kTopModulate, kTaTexture, kTaDiffuse,
                 kFigure}},
               true});
  c.push_back({"widened point blend, 16-bit texture",
               quad(1, 1, 61, 47),
               {{kTopSelectArg1, kTaTexture, kTaCurrent, kTopSelectArg1, kTaTexture, kTaCurrent, 2}},
               true});
  // An unbound stage samples opaque white, so modulating leaves the diffuse, 0x80336699, as the
  // source.
  c.push_back({"no texture bound",
               with_diffuse(quad(1, 1, 9, 9), 0x80336699),
               {{kTopModulate, kTaTexture, kTaDiffuse, kTopModulate, kTaTexture, kTaDiffuse, -1}},
               true});
  return c;
}

// The height has to be three quarters of the width, since the scale is taken from the width and
// used for both axes.
struct TargetSpec {
  int w, h;
  Format format;
};

class DrawTable : public ::testing::TestWithParam<TargetSpec> {};

// Runs each draw six times on fresh devices and compares each result with one reference, so the
// paths are checked against the rules and not merely against each other. Run 0 does double duty:
// it also fills in the reference state and draws it.
TEST_P(DrawTable, DeviceMatchesReferenceWithAndWithoutShortcutsAndBands) {
  const TargetSpec ts = GetParam();
  // Each draw is scaled up so that bands hold several rows.
  const float k = float(ts.w) / 64.0f;
  for (const DrawCase& base : draw_cases()) {
    DrawCase c = base;
    // The half is added before scaling and taken off after, so that pixel edges scale and not
    // centres: an edge at 7.5 becomes 8 * 4 - 0.5 = 31.5 on the 256 wide target.
    for (Vtx3& v : c.v) {
      v.x = (v.x + 0.5f) * k - 0.5f;
      v.y = (v.y + 0.5f) * k - 0.5f;
    }
    std::vector<uint32_t> results[6];
    // Filled during run 0 and only read after it. Its stages point into that run's `rtex`, so
    // ref_draw() has to be called before run 0 ends.
    RefState ref;
    for (int run = 0; run < 6; ++run) {
      // Declared first in the body, hence destroyed last: the Refs to textures and surfaces below
      // let go before the device is released.
      DeviceFixture f(ts.w, ts.h);
      Device* d = f.device;
      ASSERT_TRUE(d);
      // Even runs take the shortcuts, odd ones the general path; kRun below names the runs in the
      // same order.
      set_fast_paths(d, run % 2 == 0);
      // Bands for every draw, so that small draws and cheap paths run banded as well; the last
      // two runs record the draw and run it in the bands of a list.
      set_max_threads(d, run < 2 ? 1 : 8);
      set_split_always(d, run >= 2);
      set_deferral(d, run >= 4 ? Deferral::kAlways : Deferral::kNever);
      Ref<Texture> rt(make_texture(d, ts.w, ts.h, {}, ts.format, kUsageRenderTarget));
      ASSERT_TRUE(rt) << ts.format;
      Ref<Surface> level;
      rt->get_surface_level(0, level.out());
      d->set_render_target(0, level.get());
      // Start from noise so that blending shows.
      const auto start = noise(ts.w * ts.h, 7);
      {
        Ref<Surface> src;
        d->create_offscreen_plain_surface(uint32_t(ts.w), uint32_t(ts.h), ts.format, kPoolDefault,
                                          src.out());
        LockedRect lr;
        src->lock_rect(&lr, nullptr, 0);
        for (int y = 0; y < ts.h; ++y)
          for (int x = 0; x < ts.w; ++x)
            encode_pixel(
                ts.format, start[size_t(y * ts.w + x)],
                static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * format_bytes(ts.format));
        src->unlock_rect();
        ASSERT_EQ(kOk, d->stretch_rect(src.get(), nullptr, level.get(), nullptr, kFilterNone));
      }
      if (run == 0) {
        ref = RefState{};
        ref.w = ts.w;
        ref.h = ts.h;
        // Read back rather than copied from `start`, since the format may drop bits: in R5G6B5 the
        // blend starts from the shortened values.
        ref.target = read_back(d, level.get());
        ref.target_alpha = format_has_alpha(ts.format);
        ref.clip[2] = ts.w;
        ref.clip[3] = ts.h;
      }
      // Made anew in each run because a texture belongs to the device that created it.
      std::vector<Ref<Texture>> texs;
      std::vector<RefTexture> rtex(std::size(kTextures));
      for (size_t i = 0; i < std::size(kTextures); ++i) {
        const TexSpec& t = kTextures[i];
        const auto px = texture_pixels(t, uint32_t(100 + i));
        texs.emplace_back(make_texture(d, t.w, t.h, px, t.format));
        // A picture without alpha written raw through a lock keeps noise in its unused byte,
        // which every path must read as opaque.
        const bool raw = t.format == kFormatX8R8G8B8;
        // Overwrites what make_texture() encoded with the plain words, noise byte included, row by
        // row as the pitch may exceed the width.
        if (raw) {
          LockedRect lr;
          ASSERT_EQ(kOk, texs.back()->lock_rect(0, &lr, nullptr, 0));
          for (int y = 0; y < t.h; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, px.data() + y * t.w,
                        size_t(t.w) * 4);
          texs.back()->unlock_rect(0);
        }
        RefTexture& r = rtex[i];
        r.w = t.w;
        r.h = t.h;
        // The reference samples what the format can hold: each word is encoded and decoded again,
        // so A4R4G4B4 texels lose the same low bits as on the device. The raw words skip the
        // encoding, and the decoding reads their unused byte as 255.
        for (uint32_t p : px) {
          uint8_t b[4];
          if (raw)
            std::memcpy(b, &p, 4);
          else
            encode_pixel(t.format, p, b);
          r.argb.push_back(decode_pixel(t.format, b));
        }
        r.addr_u = r.addr_v = c.address;
        r.mag = r.min = c.filter;
      }
      for (size_t s = 0; s < c.stages.size(); ++s) {
        const StageSpec& g = c.stages[s];
        d->set_texture_stage_state(uint32_t(s), kTssColorOp, g.cop);
        d->set_texture_stage_state(uint32_t(s), kTssColorArg1, g.ca1);
        d->set_texture_stage_state(uint32_t(s), kTssColorArg2, g.ca2);
        d->set_texture_stage_state(uint32_t(s), kTssAlphaOp, g.aop);
        d->set_texture_stage_state(uint32_t(s), kTssAlphaArg1, g.aa1);
        d->set_texture_stage_state(uint32_t(s), kTssAlphaArg2, g.aa2);
        d->set_texture(uint32_t(s), g.tex >= 0 ? texs[size_t(g.tex)].get() : nullptr);
        d->set_sampler_state(uint32_t(s), kSampAddressU, c.address);
        d->set_sampler_state(uint32_t(s), kSampAddressV, c.address);
        d->set_sampler_state(uint32_t(s), kSampMagFilter, c.filter);
        d->set_sampler_state(uint32_t(s), kSampMinFilter, c.filter);
        // The reference gets the same stages once; a texture index of -1 becomes a null pointer
        // there and an unbound stage on the device.
        if (run == 0)
          ref.st[s] = RefStage{g.cop,
                               g.ca1,
                               g.ca2,
                               g.aop,
                               g.aa1,
                               g.aa2,
                               g.tex >= 0 ? &rtex[size_t(g.tex)] : nullptr};
      }
      // The stage after the last one listed is switched off, which ends the chain. With three
      // stages listed the reference has no further one to match.
      if (c.stages.size() < 3) {
        d->set_texture_stage_state(uint32_t(c.stages.size()), kTssColorOp, kTopDisable);
        d->set_texture_stage_state(uint32_t(c.stages.size()), kTssAlphaOp, kTopDisable);
      }
      d->set_render_state(kRsAlphaBlendEnable, c.blend);
      d->set_render_state(kRsSrcBlend, c.sf ? c.sf : kBlendOne);
      d->set_render_state(kRsDestBlend, c.df ? c.df : kBlendZero);
      d->set_render_state(kRsBlendOp, c.op ? c.op : kBlendOpAdd);
      d->set_render_state(kRsCullMode, c.cull);
      d->set_render_state(kRsTextureFactor, c.tfactor);
      if (c.viewport) {
        // On 64x48 this is x 8, y 8, 32 wide and 24 high, so the reference clips to 8..40 and
        // 8..32. The vertices are in target coordinates already and the viewport does not move
        // them.
        Viewport vp{uint32_t(ts.w / 8), uint32_t(ts.h / 6), uint32_t(ts.w / 2), uint32_t(ts.h / 2)};
        ASSERT_EQ(kOk, d->set_viewport(vp));
        if (run == 0) {
          ref.clip[0] = int(vp.x);
          ref.clip[1] = int(vp.y);
          ref.clip[2] = int(vp.x + vp.width);
          ref.clip[3] = int(vp.y + vp.height);
        }
      }
      if (run == 0) {
        ref.tfactor = c.tfactor;
        ref.blend = c.blend;
        ref.sf = c.sf ? c.sf : kBlendOne;
        ref.df = c.df ? c.df : kBlendZero;
        ref.op = c.op ? c.op : kBlendOpAdd;
        ref.cull = c.cull;
        // A draw that is culled or fully clipped would let all six runs agree on nothing; the
        // comparison with `before` catches such a row.
        const std::vector<uint32_t> before = ref.target;
        ref_draw(ref, c.v);
        EXPECT_NE(before, ref.target) << c.name << ": the draw should change the target";
        // What the reference computed, stored as the target format stores it.
        for (uint32_t& p : ref.target) {
          // The reference computes in 8 bits per channel and is cut down only now, because the
          // target keeps no more than its format holds once the blend is done.
          uint8_t b[4];
          encode_pixel(ts.format, p, b);
          p = decode_pixel(ts.format, b);
        }
      }
      ASSERT_EQ(kOk, draw(d, c.v));
      // A recorded draw has to be carried out before this read, or runs 4 and 5 would show the
      // bare noise.
      results[run] = read_back(d, level.get());
    }
    static const char* kRun[] = {"fast, 1 thread", "general, 1 thread", "fast, bands",
                                 "general, bands", "fast, recorded", "general, recorded"};
    for (int run = 0; run < 6; ++run) {
      int bad = 0;
      for (size_t i = 0; i < ref.target.size() && bad < 3; ++i)
        if (results[run][i] != ref.target[i]) {
          ++bad;
          ADD_FAILURE() << c.name << " (" << kRun[run] << ", format " << ts.format << ") pixel "
                        << i % size_t(ts.w) << "," << i / size_t(ts.w) << ": " << std::hex
                        << results[run][i] << " expected " << ref.target[i];
        }
    }
  }
}

// The 256x192 entry scales each draw by 4. R5G6B5 brings in the loss of bits on storing, and the
// two formats without alpha the forced 255.
INSTANTIATE_TEST_SUITE_P(Targets, DrawTable,
                         ::testing::Values(TargetSpec{64, 48, kFormatX8R8G8B8},
                                           TargetSpec{64, 48, kFormatA8R8G8B8},
                                           TargetSpec{256, 192, kFormatA8R8G8B8},
                                           TargetSpec{64, 48, kFormatR5G6B5}));

}  // namespace
}  // namespace gputest
