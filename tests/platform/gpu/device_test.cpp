// The device's objects and rules: adapters and profiles, creation limits, locks, copies between
// surfaces, render targets, present, injected failures and images from memory.
#include <functional>
#include <thread>

#include "platform/image/image.h"
#include "tests/platform/gpu/gpu_test_util.h"

namespace gputest {
namespace {

// Exercises the device layer from pixel formats up to presenting, mostly through a DeviceFixture
// that holds a window, a system and a device, and checks result codes as well as pixels read back.
// Adapter profiles and armed failures outlive a single device, so the tests that change them
// declare a ProfileReset first; it is then destroyed after the device objects and clears both. The
// copy and drawing tests write known pixels, run one operation, and compare with values worked out
// by hand or with a second route to the same picture.
struct ProfileReset {
  ~ProfileReset() {
    set_adapter_profiles({});
    clear_injected_failures();
  }
};

// Narrow fields keep the top bits and are widened again on reading. In R5G6B5, 0x80FF8040 becomes
// red 31, green 32, blue 8, the word 0xFC08, stored low byte first; green 32 reads back as 0x82
// and blue 8 as 0x42. A layout without alpha reads back as opaque, and A8 reads back with its
// colour at zero.
TEST(Formats, PixelsConvertToTheirByteLayouts) {
  struct Case {
    Format f;
    std::vector<uint8_t> bytes;  // of 0x80FF8040
    uint32_t back;               // read back as A8R8G8B8
  } cases[] = {
      {kFormatA8R8G8B8, {0x40, 0x80, 0xFF, 0x80}, 0x80FF8040},
      {kFormatX8R8G8B8, {0x40, 0x80, 0xFF, 0xFF}, 0xFFFF8040},
      {kFormatA8B8G8R8, {0xFF, 0x80, 0x40, 0x80}, 0x80FF8040},
      {kFormatR8G8B8, {0x40, 0x80, 0xFF}, 0xFFFF8040},
      {kFormatA1R5G5B5, {0x08, 0xFE}, 0xFFFF8442},
      {kFormatR5G6B5, {0x08, 0xFC}, 0xFFFF8242},
      {kFormatA4R4G4B4, {0x84, 0x8F}, 0x88FF8844},
      {kFormatA8, {0x80}, 0x80000000},
      {kFormatA8R3G3B2, {0xF1, 0x80}, 0x80FF9255},
  };
  for (const Case& c : cases) {
    // Four bytes hold the widest layout of the table; only the format_bytes(c.f) bytes that a
    // layout uses are compared.
    uint8_t b[4] = {};
    encode_pixel(c.f, 0x80FF8040, b);
    EXPECT_EQ(c.bytes, std::vector<uint8_t>(b, b + format_bytes(c.f))) << c.f;
    EXPECT_EQ(c.back, decode_pixel(c.f, b)) << c.f;
  }
}

TEST(Adapters, OnePerDisplayWithItsModesAndMonitor) {
  ProfileReset reset;
  plat::set_backend(plat::Backend::headless);
  plat::headless_set_displays({{"one", 0, 0, 1920, 1080, {1920, 1080, 60}, {{1280, 720, 60}}},
                               {"two", 1920, 0, 1024, 768, {1024, 768, 60}, {}}});
  Ref<System> sys(create_system(32));
  ASSERT_TRUE(sys);
  ASSERT_EQ(2u, sys->adapter_count());
  Rect r;
  ASSERT_TRUE(monitor_rect(sys->get_adapter_monitor(1), &r));
  EXPECT_EQ(1920, r.left);
  // The second display begins at x = 1920 and is 1024 wide, so it ends at 2944.
  EXPECT_EQ(2944, r.right);
  EXPECT_EQ(2u, sys->get_adapter_mode_count(0, kFormatX8R8G8B8));  // 1280x720 and the desktop
  // The second display lists no modes of its own and still offers one, its 1024x768 desktop mode.
  EXPECT_EQ(1u, sys->get_adapter_mode_count(1, kFormatX8R8G8B8));
  AdapterIdentifier a, b;
  sys->get_adapter_identifier(0, 0, &a);
  sys->get_adapter_identifier(1, 0, &b);
  EXPECT_FALSE(a.device_identifier == b.device_identifier);
  // The number is checked: 31 gives a null system where 32 gave a usable one.
  EXPECT_EQ(nullptr, create_system(31));
  // ProfileReset makes no call for the display list, so the test itself sets a single display
  // again for the tests that follow.
  plat::headless_set_displays(
      {{"headless", 0, 0, 1920, 1080, {1920, 1080, 60}, {{1920, 1080, 60}, {1280, 720, 60}}}});
}

TEST(Adapters, ProfilesDecideFormatsAndDeviceTypes) {
  ProfileReset reset;
  AdapterProfile p = default_adapter_profile();
  // With these two texture formats A8 passes and A8R8G8B8 does not. A8 is refused as well once the
  // display format is R5G6B5, so the answer depends on the pair and not on the texture format
  // alone.
  p.texture_formats = {kFormatX8R8G8B8, kFormatA8};
  set_adapter_profiles({p});
  Ref<System> sys(create_system(32));
  EXPECT_EQ(kOk, sys->check_device_format(0, kDeviceHal, kFormatX8R8G8B8, 0, kResourceTexture,
                                          kFormatA8));
  EXPECT_EQ(kNotAvailable, sys->check_device_format(0, kDeviceHal, kFormatX8R8G8B8, 0,
                                                    kResourceTexture, kFormatA8R8G8B8));
  EXPECT_EQ(kNotAvailable,
            sys->check_device_format(0, kDeviceHal, kFormatR5G6B5, 0, kResourceTexture, kFormatA8));
  EXPECT_EQ(kOk, sys->check_device_type(0, kDeviceHal, kFormatX8R8G8B8, kFormatUnknown, true));
  EXPECT_EQ(kNotAvailable,
            sys->check_device_type(0, kDeviceHal, kFormatR5G6B5, kFormatUnknown, true));
  // Adapter 1 is out of range, which is a wrong call; an existing adapter that lacks a combination
  // answers kNotAvailable instead.
  EXPECT_EQ(kInvalidCall,
            sys->check_device_type(1, kDeviceHal, kFormatX8R8G8B8, kFormatUnknown, true));
  Caps caps;
  sys->get_device_caps(0, kDeviceRef, &caps);
  EXPECT_EQ(kDeviceRef, caps.device_type);
}

TEST(Device, FullScreenNeedsAListedModeAndWindowedTakesTheClientSize) {
  ProfileReset reset;
  plat::WindowHandle w = test_window(320, 200);
  Ref<System> sys(create_system(32));
  PresentParameters pp;
  pp.windowed = false;
  // 1000x700 is in no mode list, so full screen must refuse it rather than pick a near mode.
  pp.back_buffer_width = 1000;
  pp.back_buffer_height = 700;
  pp.back_buffer_format = kFormatX8R8G8B8;
  pp.device_window = w;
  Ref<Device> d;
  EXPECT_EQ(kInvalidCall, sys->create_device(0, kDeviceHal, w, 0x24, &pp, d.out()));
  // Size and format keep their defaults. The device takes 320x200 from the client area and writes
  // the format it chose back into win, so the structure is output as well as input.
  PresentParameters win;
  win.device_window = w;
  ASSERT_EQ(kOk, sys->create_device(0, kDeviceHal, w, 0x24, &win, d.out()));
  EXPECT_EQ(kFormatX8R8G8B8, win.back_buffer_format);
  Ref<Surface> bb;
  d->get_back_buffer(0, 0, bb.out());
  SurfaceDesc desc;
  bb->get_desc(&desc);
  EXPECT_EQ(320u, desc.width);
  EXPECT_EQ(200u, desc.height);
  PresentParameters nowin;
  // With neither a focus window nor a device window there is nothing to present to, so the call is
  // refused.
  EXPECT_EQ(kInvalidCall, sys->create_device(0, kDeviceHal, nullptr, 0x24, &nowin, d.out()));
  // The device and its back buffer are released before the window they belong to is destroyed.
  d.reset();
  bb.reset();
  plat::destroy_window(w);
}

TEST(Device, TextureCreationFollowsTheCaps) {
  ProfileReset reset;
  AdapterProfile p = default_adapter_profile();
  // The limits are tightened so that a row can break one rule alone: 64x32 lies within 256 and has
  // powers of two on both sides, but is not square.
  p.caps.max_texture_width = p.caps.max_texture_height = 256;
  p.caps.texture_caps |= kTextureCapsPow2 | kTextureCapsSquareOnly;
  p.texture_formats = {kFormatA8R8G8B8, kFormatX8R8G8B8};
  // Comes before the fixture, because the fixture creates the device that has to work under this
  // profile.
  set_adapter_profiles({p});
  DeviceFixture f(16, 16);
  ASSERT_TRUE(f.device);
  struct Case {
    uint32_t w, h, levels, usage;
    Format format;
    Pool pool;
    Result result;
  } cases[] = {
      {128, 128, 1, 0, kFormatA8R8G8B8, kPoolManaged, kOk},
      {256, 256, 1, kUsageRenderTarget, kFormatX8R8G8B8, kPoolDefault, kOk},
      {512, 512, 1, 0, kFormatA8R8G8B8, kPoolManaged, kInvalidCall},  // above the maximum
      {100, 100, 1, 0, kFormatA8R8G8B8, kPoolManaged, kInvalidCall},  // not a power of two
      {64, 32, 1, 0, kFormatA8R8G8B8, kPoolManaged, kInvalidCall},    // not square
      {64, 64, 1, 0, kFormatA8, kPoolManaged, kInvalidCall},          // format not offered
      {64, 64, 0, 0, kFormatA8R8G8B8, kPoolManaged, kInvalidCall},    // mipmap chains
      {64, 64, 1, kUsageRenderTarget, kFormatX8R8G8B8, kPoolManaged, kInvalidCall},
      {0, 64, 1, 0, kFormatA8R8G8B8, kPoolManaged, kInvalidCall},
  };
  for (const Case& c : cases) {
    Ref<Texture> t;
    EXPECT_EQ(c.result,
              f.device->create_texture(c.w, c.h, c.levels, c.usage, c.format, c.pool, t.out()))
        << c.w << "x" << c.h;
    // A texture is handed out exactly when the call succeeds; after a refusal the fresh t is still
    // null.
    EXPECT_EQ(c.result == kOk, bool(t));
  }
}

TEST(Resources, LocksRefuseBadRectanglesAndUnlockableResources) {
  DeviceFixture f(16, 16);
  Device* d = f.device;
  Ref<Surface> s;
  ASSERT_EQ(kOk, d->create_offscreen_plain_surface(10, 8, kFormatR5G6B5, kPoolSystemMem, s.out()));
  // Right and bottom are exclusive: {0, 0, 10, 8} covers the whole 10x8 surface and 11 is one too
  // many. {4, 4, 4, 6} has no width and {5, 2, 3, 6} runs backwards; both are refused rather than
  // treated as empty locks.
  struct Case {
    Rect r;
    Result result;
  } cases[] = {{{0, 0, 10, 8}, kOk},          {{2, 3, 4, 5}, kOk},
               {{-1, 0, 4, 4}, kInvalidCall}, {{0, 0, 11, 8}, kInvalidCall},
               {{0, 0, 10, 9}, kInvalidCall}, {{4, 4, 4, 6}, kInvalidCall},
               {{5, 2, 3, 6}, kInvalidCall}};
  for (const Case& c : cases) {
    LockedRect lr;
    EXPECT_EQ(c.result, s->lock_rect(&lr, &c.r, 0)) << c.r.left << "," << c.r.top;
    if (c.result == kOk) {
      // Ten pixels of two bytes need 20 bytes, but a row may be longer, so code that walks the
      // rows has to step by lr.pitch.
      EXPECT_GE(lr.pitch, 20);
      EXPECT_EQ(kOk, s->unlock_rect());
    }
  }
  LockedRect a, b;
  Rect part{2, 3, 4, 5};
  // A surface holds one lock at a time. The refused second lock neither replaces the first nor
  // counts, so a single unlock ends it and the next unlock fails.
  ASSERT_EQ(kOk, s->lock_rect(&a, &part, 0));
  EXPECT_EQ(kInvalidCall, s->lock_rect(&b, nullptr, 0));  // the held lock stays
  EXPECT_EQ(kOk, s->unlock_rect());
  EXPECT_EQ(kInvalidCall, s->unlock_rect());

  // A texture in the default pool can be locked only when it is dynamic. This holds for textures:
  // a plain offscreen surface of that pool does lock, which pattern relies on further down.
  struct Lockable {
    uint32_t usage;
    Pool pool;
    bool lockable;
  } kinds[] = {{0, kPoolManaged, true},
               {0, kPoolSystemMem, true},
               {0, kPoolDefault, false},
               {kUsageDynamic, kPoolDefault, true},
               {kUsageRenderTarget, kPoolDefault, false}};
  for (const Lockable& k : kinds) {
    Ref<Texture> t;
    ASSERT_EQ(kOk, d->create_texture(8, 8, 1, k.usage, kFormatX8R8G8B8, k.pool, t.out()));
    LockedRect lr;
    const Result r = t->lock_rect(0, &lr, nullptr, 0);
    EXPECT_EQ(k.lockable ? kOk : kInvalidCall, r) << k.usage << " " << k.pool;
    if (r == kOk) t->unlock_rect(0);
  }
  Ref<Surface> bb;
  d->get_back_buffer(0, 0, bb.out());
  LockedRect lr;
  // The fixture's back buffer refuses a lock, so the tests look at its pixels through copies.
  EXPECT_EQ(kInvalidCall, bb->lock_rect(&lr, nullptr, 0));
}

// Fills a lockable surface with x + 16 * y in every channel's low bits.
void pattern(Surface* s) {
  SurfaceDesc desc;
  s->get_desc(&desc);
  LockedRect lr;
  ASSERT_EQ(kOk, s->lock_rect(&lr, nullptr, 0));
  // The sum is added to opaque black and so lands in the lowest byte, blue: pixel (3, 2) becomes
  // 0xFF000023. Up to 16 columns and 16 rows each pixel gets its own value, so a wrong row or
  // column shows.
  for (uint32_t y = 0; y < desc.height; ++y)
    for (uint32_t x = 0; x < desc.width; ++x)
      encode_pixel(desc.format, 0xFF000000u | (x + 16 * y),
                   static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * format_bytes(desc.format));
  s->unlock_rect();
}

TEST(Copies, StretchRectChecksRectanglesPoolsAndScales) {
  DeviceFixture f(16, 16);
  Device* d = f.device;
  Ref<Surface> src, plain, sys;
  d->create_offscreen_plain_surface(4, 4, kFormatX8R8G8B8, kPoolDefault, src.out());
  d->create_offscreen_plain_surface(8, 8, kFormatX8R8G8B8, kPoolDefault, plain.out());
  d->create_offscreen_plain_surface(4, 4, kFormatX8R8G8B8, kPoolSystemMem, sys.out());
  pattern(src.get());
  Ref<Texture> rt(make_texture(d, 8, 8, {}, kFormatX8R8G8B8, kUsageRenderTarget));
  Ref<Surface> level;
  rt->get_surface_level(0, level.out());
  // {2, 2, 6, 6} overhangs the 4x4 source but fits the 8x8 target, so the same rectangle is
  // refused in the first role and accepted in the second.
  const Rect outside{2, 2, 6, 6}, inverted{3, 0, 1, 2}, ok{0, 0, 2, 2};
  EXPECT_EQ(kInvalidCall, d->stretch_rect(src.get(), &outside, level.get(), nullptr, kFilterNone));
  EXPECT_EQ(kInvalidCall, d->stretch_rect(src.get(), &inverted, level.get(), nullptr, kFilterNone));
  EXPECT_EQ(kOk, d->stretch_rect(src.get(), &ok, level.get(), &outside, kFilterNone));
  const Rect dst_outside{6, 6, 10, 10};
  EXPECT_EQ(kInvalidCall,
            d->stretch_rect(src.get(), nullptr, level.get(), &dst_outside, kFilterNone));
  // Two sources are refused whatever the rectangles: one in system memory, and the destination
  // surface itself.
  EXPECT_EQ(kInvalidCall, d->stretch_rect(sys.get(), nullptr, level.get(), nullptr, kFilterNone));
  EXPECT_EQ(kInvalidCall, d->stretch_rect(src.get(), nullptr, src.get(), nullptr, kFilterNone));
  // Scaling needs a render target as destination.
  EXPECT_EQ(kInvalidCall, d->stretch_rect(src.get(), nullptr, plain.get(), nullptr, kFilterPoint));
  const Rect corner{0, 0, 4, 4};
  // Without scaling the plain surface is a valid destination: 4x4 goes into its 4x4 corner.
  EXPECT_EQ(kOk, d->stretch_rect(src.get(), nullptr, plain.get(), &corner, kFilterNone));
  // 4x4 to 8x8, point: every source pixel becomes a 2x2 block.
  ASSERT_EQ(kOk, d->stretch_rect(src.get(), nullptr, level.get(), nullptr, kFilterPoint));
  const auto px = read_back(d, level.get());
  // Target pixel (5, 3) comes from source pixel (2, 1) and so must read 2 + 16 = 18.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(uint32_t(x / 2 + 16 * (y / 2)), px[size_t(y * 8 + x)] & 0xFFFFFF) << x << "," << y;
  // 8x8 to 4x4 linear averages 2x2 blocks.
  Ref<Texture> small(make_texture(d, 4, 4, {}, kFormatX8R8G8B8, kUsageRenderTarget));
  Ref<Surface> small_level;
  small->get_surface_level(0, small_level.out());
  ASSERT_EQ(kOk, d->stretch_rect(level.get(), nullptr, small_level.get(), nullptr, kFilterLinear));
  // Index 5 is pixel (1, 1) of the 4x4 result. The block it averages holds four equal values of 1
  // + 16 = 17, so rounding cannot change the answer.
  EXPECT_EQ(uint32_t(1 + 16), read_back(d, small_level.get())[5] & 0xFF);
}

// The stored 32-bit words of a render target, unused bytes as they are.
std::vector<uint32_t> raw_words(Device* d, Surface* rt) {
  // Copies row by row, because the pitch may exceed width * 4, and decodes nothing, so that a byte
  // the format ignores stays visible. The fixed four bytes per pixel mean that it suits 32-bit
  // formats only.
  return read_target_copy(d, rt, [](const SurfaceDesc& desc, const LockedRect& lr) {
    std::vector<uint32_t> out(size_t(desc.width) * desc.height);
    for (uint32_t y = 0; y < desc.height; ++y)
      std::memcpy(out.data() + size_t(y) * desc.width,
                  static_cast<const uint8_t*>(lr.bits) + y * lr.pitch, size_t(desc.width) * 4);
    return out;
  });
}

// Stretches between the two 32-bit layouts run as words (linear ones through the rasteriser's
// two bilerp steps, a source row's horizontal sums shared by the output rows that use it, in
// bands on several threads); between the layouts with red and blue swapped they run through the
// format tables. Both must give the same pixels for any rectangles, from a source with or
// without alpha (noise in its unused byte) into a target with or without it.
TEST(Copies, StretchesOfWordLayoutsMatchTheFormatTables) {
  DeviceFixture f(16, 16);
  Device* d = f.device;
  const int sw = 97, sh = 61;
  std::vector<uint32_t> noise(size_t(sw * sh));
  // A fixed seed and unsigned arithmetic that wraps at 2^32 give the same noise in every run, so a
  // mismatch can be repeated.
  uint32_t seed = 7;
  for (uint32_t& v : noise) v = seed = seed * 1664525u + 1013904223u;
  // The same pixels in a surface of each layout; the unused byte of a layout without alpha
  // keeps the noise.
  auto source = [&](Format fmt) {
    Surface* s = nullptr;
    EXPECT_EQ(kOk, d->create_offscreen_plain_surface(sw, sh, fmt, kPoolDefault, &s));
    LockedRect lr;
    EXPECT_EQ(kOk, s->lock_rect(&lr, nullptr, 0));
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) {
        uint8_t* p = static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4;
        encode_pixel(fmt, noise[size_t(y * sw + x)], p);
        // encode_pixel fills the unused byte with 0xFF, so the noise is put back over it. With
        // 0xFF in the source, a stretch that took this byte for alpha would go unnoticed.
        if (!format_has_alpha(fmt)) p[3] = uint8_t(noise[size_t(y * sw + x)] >> 24);
      }
    s->unlock_rect();
    return Ref<Surface>(s);
  };
  struct Case {
    Rect sr, dr;
  } cases[] = {
      {{0, 0, 97, 61}, {0, 0, 301, 190}},    // up, odd widths
      {{10, 5, 50, 45}, {3, 7, 290, 180}},   // part of the source into part of the target
      {{0, 0, 97, 61}, {0, 0, 13, 9}},       // down
      {{40, 20, 41, 21}, {0, 0, 300, 200}},  // one texel over all
      {{16, 9, 80, 45}, {0, 0, 128, 72}},    // twice the size, as a quarter viewport stretches
      {{0, 0, 97, 61}, {2, 3, 99, 64}},      // the same size, moved: a copy through the filter
      {{96, 0, 97, 61}, {5, 0, 6, 200}},     // the last column, one pixel wide and taller
      {{0, 60, 97, 61}, {0, 199, 301, 200}}, // the last row, one pixel high and wider
      {{3, 2, 60, 40}, {0, 0, 301, 40}},     // wider only, rows one for one
  };
  // Per target layout: the one written as words and its twin through the format tables.
  const Format targets[][2] = {{kFormatA8R8G8B8, kFormatA8B8G8R8},
                               {kFormatX8R8G8B8, kFormatX8B8G8R8}};
  const Format sources[] = {kFormatA8R8G8B8, kFormatX8R8G8B8, kFormatA8B8G8R8, kFormatX8B8G8R8};
  for (int threads : {1, 4}) {
    set_max_threads(d, threads);
    set_split_always(d, threads > 1);
    for (const auto& pair : targets)
      for (Format srcFormat : sources) {
        Ref<Surface> words = source(srcFormat);
        for (const Case& c : cases)
          for (TextureFilter filter : {kFilterPoint, kFilterLinear}) {
            SCOPED_TRACE(testing::Message() << threads << " " << pair[0] << " " << srcFormat << " "
                                            << c.dr.right << "x" << c.dr.bottom << " " << filter);
            std::vector<uint32_t> out[2];
            // k = 0 is the target written as words and k = 1 its twin with red and blue swapped.
            // read_back brings both to the same pixel order, so the two vectors can be compared
            // directly.
            for (int k = 0; k < 2; ++k) {
              Ref<Texture> rt(make_texture(d, 301, 200, {}, pair[k], kUsageRenderTarget));
              Ref<Surface> level;
              rt->get_surface_level(0, level.out());
              ASSERT_EQ(kOk, d->stretch_rect(words.get(), &c.sr, level.get(), &c.dr, filter));
              out[k] = read_back(d, level.get());
              // True only for the moved 97x61 rectangle, whose target {2, 3, 99, 64} has the same
              // size, and only when source and target share the format. The raw check below has to
              // leave that case out.
              const bool copy = srcFormat == pair[0] && c.sr.right - c.sr.left == c.dr.right - c.dr.left &&
                                c.sr.bottom - c.sr.top == c.dr.bottom - c.dr.top;
              if (k == 0 && !format_has_alpha(pair[0]) && !copy) {
                // Reading back forces the unused byte; the stored words must have it set (a
                // plain copy keeps the source's bytes as they are).
                const std::vector<uint32_t> raw = raw_words(d, level.get());
                for (int y = c.dr.top; y < c.dr.bottom; ++y)
                  for (int x = c.dr.left; x < c.dr.right; ++x)
                    ASSERT_EQ(raw[size_t(y * 301 + x)] >> 24, 0xFFu) << x << "," << y;
              }
            }
            EXPECT_EQ(out[0], out[1]);
          }
      }
  }
}

TEST(Copies, UpdateSurfaceTextureAndRenderTargetData) {
  DeviceFixture f(16, 16);
  Device* d = f.device;
  Ref<Surface> sys, def;
  d->create_offscreen_plain_surface(4, 4, kFormatX8R8G8B8, kPoolSystemMem, sys.out());
  d->create_offscreen_plain_surface(8, 8, kFormatX8R8G8B8, kPoolDefault, def.out());
  pattern(sys.get());
  // Four pixels placed at 4 end exactly at the edge of the 8x8 surface; placed at 5 they would end
  // at 9, which is refused rather than clipped.
  const Point at{4, 4}, beyond{5, 4};
  const Rect part{1, 1, 3, 3};
  EXPECT_EQ(kOk, d->update_surface(sys.get(), nullptr, def.get(), &at));
  EXPECT_EQ(kInvalidCall, d->update_surface(sys.get(), nullptr, def.get(), &beyond));
  // The copy goes one way only, from system memory to the default pool.
  EXPECT_EQ(kInvalidCall, d->update_surface(def.get(), nullptr, sys.get(), nullptr));
  const Rect bad{3, 3, 5, 5};
  EXPECT_EQ(kInvalidCall, d->update_surface(sys.get(), &bad, def.get(), nullptr));
  // Without a destination point the part lands at (0, 0), over nothing the first copy wrote, so
  // the checks below can see both copies.
  EXPECT_EQ(kOk, d->update_surface(sys.get(), &part, def.get(), nullptr));
  LockedRect lr;
  ASSERT_EQ(kOk, def->lock_rect(&lr, nullptr, kLockReadOnly));
  auto at_px = [&](int x, int y) {
    return decode_pixel(kFormatX8R8G8B8, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4) &
           0xFFFFFF;
  };
  // (0, 0) now holds source pixel (1, 1), which is 17, and (1, 1) holds source pixel (2, 2), which
  // is 34. (7, 7) still holds source pixel (3, 3) from the first copy, which is 51.
  EXPECT_EQ(uint32_t(1 + 16), at_px(0, 0));
  EXPECT_EQ(uint32_t(2 + 32), at_px(1, 1));
  EXPECT_EQ(uint32_t(3 + 48), at_px(7, 7));
  def->unlock_rect();

  Ref<Texture> tsys, tdef, other;
  d->create_texture(4, 4, 1, 0, kFormatX8R8G8B8, kPoolSystemMem, tsys.out());
  d->create_texture(4, 4, 1, 0, kFormatX8R8G8B8, kPoolDefault, tdef.out());
  d->create_texture(4, 4, 1, 0, kFormatA8R8G8B8, kPoolDefault, other.out());
  EXPECT_EQ(kOk, d->update_texture(tsys.get(), tdef.get()));
  // Equal sizes do not suffice: the formats must match too, and the next call fails because it
  // runs from the default pool to system memory.
  EXPECT_EQ(kInvalidCall, d->update_texture(tsys.get(), other.get()));
  EXPECT_EQ(kInvalidCall, d->update_texture(tdef.get(), tsys.get()));

  Ref<Surface> wrong;
  Ref<Surface> rt;
  d->get_render_target(0, rt.out());
  d->create_offscreen_plain_surface(16, 16, kFormatA8R8G8B8, kPoolSystemMem, wrong.out());
  // The 16x16 copy has the target's size and is refused for its format. In the next call def is a
  // plain surface, not a render target.
  EXPECT_EQ(kInvalidCall, d->get_render_target_data(rt.get(), wrong.get()));
  EXPECT_EQ(kInvalidCall, d->get_render_target_data(def.get(), sys.get()));
}

TEST(Copies, ColorFillAndClearStayInside) {
  DeviceFixture f(8, 8);
  Device* d = f.device;
  Ref<Surface> def, sys;
  d->create_offscreen_plain_surface(4, 4, kFormatR5G6B5, kPoolDefault, def.out());
  d->create_offscreen_plain_surface(4, 4, kFormatR5G6B5, kPoolSystemMem, sys.out());
  const Rect r{1, 1, 3, 3}, outside{2, 2, 5, 5};
  EXPECT_EQ(kOk, d->color_fill(def.get(), &r, 0xFFFFFFFF));
  EXPECT_EQ(kInvalidCall, d->color_fill(def.get(), &outside, 0xFFFFFFFF));
  EXPECT_EQ(kInvalidCall, d->color_fill(sys.get(), nullptr, 0xFFFFFFFF));
  LockedRect lr;
  ASSERT_EQ(kOk, def->lock_rect(&lr, nullptr, 0));
  const uint8_t* p = static_cast<uint8_t*>(lr.bits);
  // With two bytes per pixel, one row plus 2 bytes is pixel (1, 1), the first inside the filled
  // rectangle. Pixel (0, 0) lies outside and still decodes as black.
  EXPECT_EQ(0xFFFFFFFFu, decode_pixel(kFormatR5G6B5, p + lr.pitch + 2));
  EXPECT_EQ(0xFF000000u, decode_pixel(kFormatR5G6B5, p));
  def->unlock_rect();

  d->clear(0, nullptr, kClearTarget, 0xFF000000, 0, 0);
  ASSERT_EQ(kOk, d->set_viewport(Viewport{2, 2, 4, 4, 0, 1}));
  // 6 + 4 = 10 passes the 8-pixel edge. The refused call must leave the viewport of the line above
  // in force, since the later clear is limited by it.
  EXPECT_EQ(kInvalidCall, d->set_viewport(Viewport{6, 6, 4, 4, 0, 1}));
  EXPECT_EQ(kInvalidCall, d->clear(0, nullptr, kClearTarget | 2, 0xFF00FF00, 1, 0));
  d->clear(0, nullptr, kClearTarget, 0xFF00FF00, 0, 0);
  // The viewport covers columns and rows 2 to 5. Index 9 is pixel (1, 1), just before it, and
  // index 6 * 8 + 6 is pixel (6, 6), just past it; both must keep the black of the earlier full
  // clear.
  const auto px = read_target(d);
  EXPECT_EQ(0xFF000000u, px[9]);
  EXPECT_EQ(0xFF00FF00u, px[2 * 8 + 2]);
  EXPECT_EQ(0xFF000000u, px[6 * 8 + 6]);
}

TEST(Device, SetRenderTargetResetsTheViewport) {
  DeviceFixture f(32, 32);
  Device* d = f.device;
  // A small viewport is set first, so that the full 20x10 seen later can only come from the change
  // of target.
  d->set_viewport(Viewport{1, 1, 4, 4, 0, 1});
  Ref<Texture> rt(make_texture(d, 20, 10, {}, kFormatX8R8G8B8, kUsageRenderTarget));
  Ref<Surface> level;
  rt->get_surface_level(0, level.out());
  ASSERT_EQ(kOk, d->set_render_target(0, level.get()));
  Viewport vp;
  d->get_viewport(&vp);
  EXPECT_EQ(0u, vp.x);
  EXPECT_EQ(20u, vp.width);
  EXPECT_EQ(10u, vp.height);
  Ref<Texture> plain;
  d->create_texture(8, 8, 1, 0, kFormatX8R8G8B8, kPoolManaged, plain.out());
  Ref<Surface> plain_level;
  plain->get_surface_level(0, plain_level.out());
  // A texture made without kUsageRenderTarget cannot become the target, and slot 0 cannot be
  // emptied with null.
  EXPECT_EQ(kInvalidCall, d->set_render_target(0, plain_level.get()));
  EXPECT_EQ(kInvalidCall, d->set_render_target(0, nullptr));
  // Scenes must pair up: a second begin inside a scene and an end without one are both refused.
  EXPECT_EQ(kOk, d->begin_scene());
  EXPECT_EQ(kInvalidCall, d->begin_scene());
  EXPECT_EQ(kOk, d->end_scene());
  EXPECT_EQ(kInvalidCall, d->end_scene());
}

TEST(Device, PresentHandsTheFrameToTheWindowUnlessLost) {
  ProfileReset reset;
  DeviceFixture f(16, 8);
  Device* d = f.device;
  d->clear(0, nullptr, kClearTarget, 0xFF123456, 0, 0);
  const uint64_t before = plat::presented_frame_count(f.window);
  const Rect dst{2, 1, 10, 5};
  ASSERT_EQ(kOk, d->present(nullptr, &dst));
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  // The window gets the whole 16x8 back buffer. The destination rectangle is kept beside it and
  // checked separately; the pixels are not scaled to it.
  ASSERT_TRUE(plat::last_presented_frame(f.window, px, w, h));
  EXPECT_EQ(16, w);
  EXPECT_EQ(8, h);
  EXPECT_EQ(0x123456u, px[0] & 0xFFFFFF);
  Rect shown;
  ASSERT_TRUE(plat::last_presented_rect(f.window, &shown));
  EXPECT_EQ(2, shown.left);
  EXPECT_EQ(10, shown.right);

  // An injected state lasts until another replaces it and answers both calls below, whereas
  // inject_failure further down hits a single present.
  inject_state(d, kDeviceLost);
  EXPECT_EQ(kDeviceLost, d->test_cooperative_level());
  EXPECT_EQ(kDeviceLost, d->present(nullptr, nullptr));
  inject_state(d, kDeviceNotReset);
  EXPECT_EQ(kDeviceNotReset, d->test_cooperative_level());
  inject_state(d, kOk);
  inject_failure(FailPoint::kPresent, kFail);
  EXPECT_EQ(kFail, d->present(nullptr, nullptr));
  EXPECT_EQ(kOk, d->present(nullptr, nullptr));
  // Two presents went through, the one with the rectangle and the last one. The lost and the
  // failed present add nothing to the count.
  EXPECT_EQ(before + 2, plat::presented_frame_count(f.window));
}

// A frame that differs from the last only within a rectangle is drawn and presented within it:
// every write to the back buffer (clear, fill, copies, draws recorded in a scene or drawn at
// once, blended over what is there) makes there the pixels the whole frame makes, leaves the rest
// as the last frame left it, and the window gets the same picture.
TEST(Device, ADamageRectHoldsTheFramesWritesAndItsPresentToIt) {
  ProfileReset reset;
  constexpr int kW = 96, kH = 64;
  DeviceFixture f(kW, kH);
  Device* d = f.device;
  std::vector<uint32_t> noise(size_t(kW) * kH);
  uint32_t seed = 7;
  for (uint32_t& p : noise) {
    seed = seed * 1664525u + 1013904223u;
    // Folds high bits into the low ones, as the low bits of such a generator repeat after short
    // periods.
    p = seed ^ (seed >> 13);
  }
  // The noise reaches the alpha byte too, so the blended quads mix picture and background
  // differently from pixel to pixel. An error in what lay underneath then shows through.
  Ref<Texture> picture(make_texture(d, kW, kH, noise));
  Ref<Surface> plain;
  ASSERT_EQ(kOk, d->create_offscreen_plain_surface(kW, kH, kFormatX8R8G8B8, kPoolSystemMem,
                                                   plain.out()));
  {
    LockedRect lr;
    ASSERT_EQ(kOk, plain->lock_rect(&lr, nullptr, 0));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        encode_pixel(kFormatX8R8G8B8, noise[size_t(y * kW + x)] ^ 0x00FF00FFu,
                     static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4);
    plain->unlock_rect();
  }
  Ref<Surface> bb;
  ASSERT_EQ(kOk, d->get_back_buffer(0, 0, bb.out()));
  // One frame; `shift` moves its quads and changes their colours.
  auto frame = [&](int shift) {
    // Clear, copy and fill come first and the blended quads go over them, so a lower write that
    // was wrongly skipped or spilled still changes the final pixel.
    d->clear(0, nullptr, kClearTarget, 0xFF203040, 0, 0);
    // The part is 52x36; at shift 5 it ends at x = 77 and y = 46, inside the 96x64 target, so the
    // copy is not refused for its size.
    const Rect part{8, 4, 60, 40};
    const plat::Point at{20 + shift, 10};
    d->update_surface(plain.get(), &part, bb.get(), &at);
    const Rect bar{0, 50, kW, 56};
    d->color_fill(bb.get(), &bar, 0xFF000000u | uint32_t(0x1020 * (shift + 1)));
    d->set_texture(0, picture.get());
    d->set_texture_stage_state(0, kTssColorOp, kTopModulate);
    d->set_texture_stage_state(0, kTssColorArg1, kTaTexture);
    d->set_texture_stage_state(0, kTssColorArg2, kTaDiffuse);
    d->set_texture_stage_state(0, kTssAlphaOp, kTopSelectArg1);
    d->set_texture_stage_state(0, kTssAlphaArg1, kTaTexture);
    d->set_render_state(kRsAlphaBlendEnable, 1);
    d->set_render_state(kRsSrcBlend, kBlendSrcAlpha);
    d->set_render_state(kRsDestBlend, kBlendInvSrcAlpha);
    // A large quad drawn at once, then small ones recorded in a scene.
    draw(d, quad(float(shift), 2, 90, 60, 0, 0, 1, 1, 0xFFFFFFFFu - uint32_t(shift)));
    d->begin_scene();
    for (int i = 0; i < 40; ++i) {
      // The remainders keep the quads inside the target: x is at most 79 with a width of 9, y at
      // most 51 with a height of 11.
      const float x = float((i * 13 + shift * 3) % 80), y = float((i * 7) % 52);
      draw(d, quad(x, y, x + 9, y + 11, 0, 0, 0.5f, 0.5f, 0xFF808080u | uint32_t(i * 0x10203)));
    }
    d->end_scene();
    d->present(nullptr, nullptr);
  };
  auto shown = [&] {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(plat::last_presented_frame(f.window, px, w, h));
    // The top byte is masked off here and in target, so that a difference in the unused byte alone
    // does not count.
    for (uint32_t& p : px) p &= 0xFFFFFF;
    return px;
  };
  auto target = [&] {
    std::vector<uint32_t> px = read_back(d, bb.get());
    for (uint32_t& p : px) p &= 0xFFFFFF;
    return px;
  };
  for (int threads : {1, 4}) {
    set_max_threads(d, threads);
    frame(0);
    const std::vector<uint32_t> first = target();
    frame(5);
    const std::vector<uint32_t> second = target();
    // If the two frames were equal, the comparison of inside and outside below would prove
    // nothing.
    ASSERT_NE(first, second);
    // Puts the first picture back, because a frame under a damage rectangle leaves the old pixels
    // outside it. The shift 5 frame must then match second inside and first outside.
    frame(0);
    // The bar fills rows 50 to 55, wholly below this rectangle, and its colour changes with the
    // shift, so a fill that ignored the rectangle would be seen.
    const Rect damage{17, 9, 53, 45};
    ASSERT_EQ(kOk, d->set_damage_rect(&damage));
    frame(5);
    // The rectangle stays in force across calls until null clears it; otherwise the whole frame
    // drawn at the end of the loop would be held to it too.
    ASSERT_EQ(kOk, d->set_damage_rect(nullptr));
    const std::vector<uint32_t> partial = target();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool in = x >= damage.left && x < damage.right && y >= damage.top &&
                        y < damage.bottom;
        const size_t i = size_t(y * kW + x);
        ASSERT_EQ(partial[i], in ? second[i] : first[i])
            << "threads " << threads << ", pixel " << x << "," << y << (in ? " inside" : " outside");
      }
    // The window must end up with a complete picture: new pixels inside, and outside those it
    // already had from the previous present.
    EXPECT_EQ(shown(), partial) << "threads " << threads;
    // Without the rectangle the whole frame is drawn again.
    frame(5);
    EXPECT_EQ(target(), second) << "threads " << threads;
  }
}

// A frame may be left undrawn only while nothing it draws from changed; every way of changing a
// pixel or a resource moves the content generation, and reading changes nothing.
TEST(Device, EveryWriteMovesTheContentGenerationAndReadsDoNot) {
  DeviceFixture f(8, 8);
  Device* d = f.device;
  Ref<Surface> def, sys;
  d->create_offscreen_plain_surface(4, 4, kFormatX8R8G8B8, kPoolDefault, def.out());
  d->create_offscreen_plain_surface(4, 4, kFormatX8R8G8B8, kPoolSystemMem, sys.out());
  Ref<Texture> managed;
  d->create_texture(4, 4, 1, 0, kFormatX8R8G8B8, kPoolManaged, managed.out());
  // The quad takes its colour from the vertices alone, so the draw case needs no texture bound.
  d->set_texture_stage_state(0, kTssColorOp, kTopSelectArg1);
  d->set_texture_stage_state(0, kTssColorArg1, kTaDiffuse);
  const auto q = quad(1, 1, 6, 6, 0, 0, 1, 1, 0xFF20A040);
  // Presenting and setting a state are expected to leave the generation alone: neither changes a
  // pixel or a resource, and a state takes effect only when something is drawn with it.
  struct Case {
    const char* what;
    std::function<void()> op;
    bool writes;
  } cases[] = {
      {"a texture made",
       [&] {
         Ref<Texture> t;
         d->create_texture(2, 2, 1, 0, kFormatX8R8G8B8, kPoolManaged, t.out());
       },
       true},
      {"a lock for writing and its unlock",
       [&] {
         LockedRect lr;
         managed->lock_rect(0, &lr, nullptr, 0);
         managed->unlock_rect(0);
       },
       true},
      {"a colour fill", [&] { d->color_fill(def.get(), nullptr, 0xFF00FF00); }, true},
      {"a clear", [&] { d->clear(0, nullptr, kClearTarget, 0xFF000000, 0, 0); }, true},
      {"a copy into a surface",
       [&] { d->update_surface(sys.get(), nullptr, def.get(), nullptr); },
       true},
      {"a draw", [&] { draw(d, q); }, true},
      {"a present", [&] { d->present(nullptr, nullptr); }, false},
      {"a state set", [&] { d->set_render_state(kRsAlphaBlendEnable, 1); }, false},
      {"a description read",
       [&] {
         SurfaceDesc desc;
         def->get_desc(&desc);
       },
       false},
  };
  for (const Case& c : cases) {
    // The generation is read without naming a device, so it is taken right before each operation
    // to keep the setup and the earlier cases out of the comparison.
    const uint64_t before = content_generation();
    c.op();
    // Only a difference is tested, not a step of one, so an operation may move the generation more
    // than once.
    EXPECT_EQ(content_generation() != before, c.writes) << c.what;
  }
}

TEST(Device, InjectedFailuresHitTheNamedCallsOnce) {
  ProfileReset reset;
  inject_failure(FailPoint::kCreateSystem, kFail);
  EXPECT_EQ(nullptr, create_system(32));
  // The armed failure was used up by the call above. The fixture creates its own system here, so a
  // failure that struck twice would leave f without a device.
  DeviceFixture f(8, 8);
  Device* d = f.device;
  ASSERT_TRUE(d);
  inject_failure(FailPoint::kCreateTexture, kOutOfVideoMemory);
  Ref<Texture> t;
  EXPECT_EQ(kOutOfVideoMemory,
            d->create_texture(8, 8, 1, 0, kFormatX8R8G8B8, kPoolDefault, t.out()));
  EXPECT_EQ(kOk, d->create_texture(8, 8, 1, 0, kFormatX8R8G8B8, kPoolManaged, t.out()));
  inject_failure(FailPoint::kCreateSurface, kOutOfMemory);
  Ref<Surface> s;
  EXPECT_EQ(kOutOfMemory,
            d->create_offscreen_plain_surface(8, 8, kFormatX8R8G8B8, kPoolDefault, s.out()));
  inject_failure(FailPoint::kCreateVertexBuffer, kFail);
  Ref<VertexBuffer> vb;
  EXPECT_EQ(kFail, d->create_vertex_buffer(160, 0, 0x2C4, kPoolSystemMem, vb.out()));
  // Armed after the fixture has its device, so it strikes the explicit call below; the repeat with
  // the same arguments then succeeds.
  inject_failure(FailPoint::kCreateDevice, kNotAvailable);
  PresentParameters pp;
  pp.device_window = f.window;
  Ref<Device> d2;
  EXPECT_EQ(kNotAvailable, f.system->create_device(0, kDeviceHal, f.window, 0x24, &pp, d2.out()));
  EXPECT_EQ(kOk, f.system->create_device(0, kDeviceHal, f.window, 0x24, &pp, d2.out()));
}

TEST(Drawing, VertexBufferDrawsLikeUserMemoryAndUserMemoryDropsTheStream) {
  DeviceFixture f(16, 16);
  Device* d = f.device;
  d->set_texture_stage_state(0, kTssColorOp, kTopSelectArg1);
  d->set_texture_stage_state(0, kTssColorArg1, kTaDiffuse);
  auto q = quad(2, 2, 9, 12, 0, 0, 1, 1, 0xFF20A040);
  Ref<VertexBuffer> vb;
  // The buffer is sized in bytes to hold exactly the quad's vertices, which is what makes a draw
  // starting one vertex later run out of data.
  ASSERT_EQ(kOk, d->create_vertex_buffer(uint32_t(q.size() * sizeof(Vtx3)), 0, kFvf3,
                                         kPoolSystemMem, vb.out()));
  void* p = nullptr;
  ASSERT_EQ(kOk, vb->lock(0, 0, &p, 0));
  std::memcpy(p, q.data(), q.size() * sizeof(Vtx3));
  vb->unlock();
  d->set_fvf(kFvf3);
  d->set_stream_source(0, vb.get(), 0, sizeof(Vtx3));
  // Two strip triangles need four vertices. Starting at 1 they would use vertices 1 to 4, while
  // the buffer holds 0 to 3.
  EXPECT_EQ(kInvalidCall, d->draw_primitive(kTriangleStrip, 1, 2));  // past the end
  ASSERT_EQ(kOk, d->draw_primitive(kTriangleStrip, 0, 2));
  const auto a = read_target(d);
  // Wipes the first picture, so that the second read shows what the user memory draw made and not
  // what was left over.
  d->clear(0, nullptr, kClearTarget, 0xFF000000, 0, 0);
  ASSERT_EQ(kOk, draw(d, q));
  EXPECT_EQ(a, read_target(d));
  // Two empty pictures would also be equal, so a pixel inside the quad, (5, 5), is checked for the
  // vertex colour.
  EXPECT_EQ(0xFF20A040u, a[5 * 16 + 5]);
  // Drawing from user memory unbinds stream 0, so a caller has to set the stream source again
  // before the next buffer draw, even though the vertex format is unchanged.
  EXPECT_EQ(kInvalidCall, d->draw_primitive(kTriangleStrip, 0, 2));  // the stream was dropped
  d->set_fvf(0x142);                                                 // not pre-transformed
  EXPECT_EQ(kInvalidCall, d->draw_primitive_up(kTriangleStrip, 2, q.data(), sizeof(Vtx3)));
}

TEST(Images, PngInMemoryLoadsIntoASurfaceAndCorruptDataIsRefused) {
  DeviceFixture f(8, 8);
  const std::vector<uint32_t> pixels = {0xFFFF0000, 0x8000FF00, 0xFF0000FF,
                                        0x00FFFFFF, 0xFF101010, 0xFF202020};
  std::vector<uint8_t> png;
  ASSERT_TRUE(plat::encode_png(plat::PixelView{pixels.data(), 3, 2, 3}, true, &png));
  ImageInfo info;
  ASSERT_EQ(kOk, image_info_from_memory(png.data(), png.size(), &info));
  EXPECT_EQ(3u, info.width);
  EXPECT_EQ(2u, info.height);
  Ref<Surface> s;
  ASSERT_EQ(kOk, f.device->create_offscreen_plain_surface(3, 2, kFormatA8R8G8B8, kPoolSystemMem,
                                                          s.out()));
  ASSERT_EQ(kOk, load_surface_from_memory(s.get(), png.data(), png.size()));
  LockedRect lr;
  s->lock_rect(&lr, nullptr, kLockReadOnly);
  // Four bytes in is the second pixel of the first row. It comes back with its alpha of 0x80 and
  // full green, so the colour is not scaled by the alpha.
  EXPECT_EQ(0x8000FF00u, decode_pixel(kFormatA8R8G8B8, static_cast<uint8_t*>(lr.bits) + 4));
  // One pitch down and 8 bytes in is the third pixel of the second row, the last of the 3x2
  // picture.
  EXPECT_EQ(0xFF202020u,
            decode_pixel(kFormatA8R8G8B8, static_cast<uint8_t*>(lr.bits) + lr.pitch + 8));
  s->unlock_rect();
  // Twenty bytes keep the PNG signature (8), the length and type of the header chunk (8) and the
  // width (4), so the data ends before the height and even the size cannot be told.
  std::vector<uint8_t> cut(png.begin(), png.begin() + 20);
  EXPECT_NE(kOk, image_info_from_memory(cut.data(), cut.size(), &info));
  EXPECT_NE(kOk, load_surface_from_memory(s.get(), cut.data(), cut.size()));
  EXPECT_TRUE(check_helper_version(32, 43));
}

TEST(Threads, ResourcesMadeAndLockedElsewhereWhileDrawing) {
  DeviceFixture f(256, 256);
  Device* d = f.device;
  // Eight threads and forced splitting have the quads drawn in bands, so that several drawing
  // threads are busy while the other thread creates and locks textures.
  set_max_threads(d, 8);
  set_split_always(d, true);
  // One colour all over, so the expected pixel does not depend on how the 64x64 texture is sampled
  // when stretched over the target.
  Ref<Texture> tex(make_texture(d, 64, 64, std::vector<uint32_t>(64 * 64, 0xFF336699)));
  d->set_texture(0, tex.get());
  d->set_texture_stage_state(0, kTssColorOp, kTopSelectArg1);
  std::thread other([&] {
    for (int i = 0; i < 50; ++i) {
      Ref<Texture> t;
      // An ASSERT in here returns from the lambda only: it ends this thread's loop, and the join
      // below still completes.
      ASSERT_EQ(kOk, d->create_texture(32, 32, 1, 0, kFormatA8R8G8B8, kPoolManaged, t.out()));
      LockedRect lr;
      ASSERT_EQ(kOk, t->lock_rect(0, &lr, nullptr, 0));
      // Writes the first row, 32 pixels of four bytes. The texture belongs to this thread alone;
      // what the two threads share is the device.
      std::memset(lr.bits, i, 32 * 4);
      t->unlock_rect(0);
    }
  });
  for (int i = 0; i < 20; ++i) draw(d, quad(0, 0, 256, 256, 0, 0, 1, 1));
  // Must come before the fixture goes away, because the thread uses its device. A std::thread
  // destroyed while still joinable would also end the whole program.
  other.join();
  // Index 1000 is row 3, column 232 (3 * 256 + 232), well inside the quad that covers the target.
  EXPECT_EQ(0xFF336699u, read_target(d)[1000]);
}

}  // namespace
}  // namespace gputest
