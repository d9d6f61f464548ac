// CDD9Surface: creation and decoding with restore, attach and detach, locks, fills, the
// software and device copies and the copies onto the render target.
#include "media/graphics/dd9_surface.h"

#include <gtest/gtest.h>

#include "platform/image/image.h"
#include "tests/support/test_env.h"

namespace {

using namespace plat::gpu;

// Drives CDD9Surface on a headless device that SetUp builds anew for each test. The usual path is
// to create a surface, fill it or write a pattern into it, copy it, and read single pixels back as
// 0xRRGGBB. Pattern and At carry the pixel data and take and drop their own lock, so neither can
// be used while the surface is locked. Results on the render target are first copied into a
// system-memory surface, which At can then read. The surfaces are locals of the tests, so they are
// gone before TearDown drops the device.
class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    // SetUp runs before each test but the window class belongs to the process, so the static flag
    // lets the first run register it and later runs skip straight to the window.
    static bool registered = false;
    if (!registered) {
      plat::WindowClass wc;
      wc.name = "SurfaceTestClass";
      wc.proc = plat::def_window_proc;
      plat::register_class(wc);
      registered = true;
    }
    plat::CreateStruct cs;
    cs.class_name = "SurfaceTestClass";
    cs.cx = 200;
    cs.cy = 200;
    window_ = plat::create_window(cs);
    d3d_ = std::make_unique<CD3D9>();
    d3d_->SetWindow(window_);
    d3d_->SetMode(200, 150, kFormatX8R8G8B8);
    ASSERT_GT(d3d_->EnumerateAdapters(), 0);
    ASSERT_TRUE(d3d_->CreateDevice(0, true));
  }
  void TearDown() override {
    // The device was given window_ through SetWindow, so it goes before the window is destroyed.
    d3d_.reset();
    plat::destroy_window(window_);
  }
  // Writes x + 16 * y into every pixel of a lockable surface (low bits of each channel word).
  static void Pattern(CDD9Surface& s) {
    // A failed ASSERT leaves just this helper, not the calling test, which then goes on and fails
    // on its pixel checks.
    ASSERT_TRUE(s.Lock(nullptr, 0));
    // Rows are GetPitch bytes apart, which may be more than width times bpp. With 4 bytes a pixel,
    // pixel (3, 2) starts 2 * pitch + 12 bytes after GetBits.
    const int bpp = BytesPerPixel(s.GetFormat());
    for (uint32_t y = 0; y < s.GetHeight(); ++y)
      for (uint32_t x = 0; x < s.GetWidth(); ++x)
        encode_pixel(s.GetFormat(), 0xFF000000u | (x + 16 * y),
                     s.GetBits() + y * s.GetPitch() + x * bpp);
    s.Unlock();
  }
  static uint32_t At(CDD9Surface& s, int x, int y) {
    EXPECT_TRUE(s.Lock(nullptr, kLockReadOnly));
    const uint32_t v = decode_pixel(
        s.GetFormat(), s.GetBits() + y * s.GetPitch() + x * BytesPerPixel(s.GetFormat()));
    s.Unlock();
    // The mask drops alpha, so pixels compare by colour alone: 0xFF000011 and 0x00000011 both give
    // 0x000011.
    return v & 0xFFFFFF;
  }
  plat::WindowHandle window_ = nullptr;
  std::unique_ptr<CD3D9> d3d_;
};

TEST_F(SurfaceTest, CreateOffscreenRefusesBadSizesAndHeldSurfaces) {
  CDD9Surface s;
  EXPECT_FALSE(s.CreateOffscreen(d3d_.get(), 0, 10, kFormatX8R8G8B8, true));
  EXPECT_FALSE(s.CreateOffscreen(d3d_.get(), 10, 0, kFormatX8R8G8B8, true));
  EXPECT_FALSE(s.CreateOffscreen(nullptr, 10, 10, kFormatX8R8G8B8, true));
  ASSERT_TRUE(s.CreateOffscreen(d3d_.get(), 10, 8, kFormatUnknown, true));
  EXPECT_EQ(kFormatX8R8G8B8, s.GetFormat());  // the display format
  Surface* held = s.GetSurface();
  // A surface that already holds one refuses a second creation and keeps its pointer and size, so
  // the width stays 10 and does not become 20.
  EXPECT_FALSE(s.CreateOffscreen(d3d_.get(), 20, 20, kFormatR5G6B5, true));
  EXPECT_EQ(held, s.GetSurface());
  EXPECT_EQ(10u, s.GetWidth());
  EXPECT_EQ(0u, At(s, 3, 3));  // filled with 0
  s.Release();
  EXPECT_EQ(nullptr, s.GetSurface());
  // Restore takes just the device: size and format of the last successful creation outlive
  // Release.
  ASSERT_TRUE(s.Restore(d3d_.get()));
  EXPECT_EQ(10u, s.GetWidth());
}

TEST_F(SurfaceTest, LoadFromArchiveDecodesAndRestoresOnlyAfterSuccess) {
  testenv::TempDir dir;
  // The four pixels are in row order: red and green on top, blue and white below. So (0, 1) is the
  // third entry, blue, and (1, 0) the second, green.
  const std::vector<uint32_t> px = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  std::vector<uint8_t> png;
  ASSERT_TRUE(plat::encode_png(plat::PixelView{px.data(), 2, 2, 2}, false, &png));
  testenv::write_file(dir / "pic.png", std::string(png.begin(), png.end()));
  testenv::write_file(dir / "bad.png", "not an image at all");
  const std::string good = (dir / "pic.png").string(), bad = (dir / "bad.png").string();

  CDD9Surface broken;
  EXPECT_FALSE(broken.LoadFromArchive(d3d_.get(), kFormatX8R8G8B8, bad.c_str(), nullptr, true));
  EXPECT_EQ(nullptr, broken.GetSurface());
  // A failed load leaves no description to restore from, so Restore fails here even with a good
  // device.
  EXPECT_FALSE(broken.Restore(d3d_.get()));
  EXPECT_FALSE(broken.LoadFromArchive(d3d_.get(), kFormatX8R8G8B8, "missing.png", "", true));

  CDD9Surface s;
  ASSERT_TRUE(s.LoadFromArchive(d3d_.get(), kFormatX8R8G8B8, good.c_str(), nullptr, true));
  EXPECT_EQ(2u, s.GetWidth());
  EXPECT_EQ(0x0000FFu, At(s, 0, 1));
  s.Release();
  ASSERT_TRUE(s.Restore(d3d_.get()));
  EXPECT_EQ(0x00FF00u, At(s, 1, 0));
  const std::string long_name(300, 'a');
  EXPECT_FALSE(s.LoadFromArchive(d3d_.get(), kFormatX8R8G8B8, long_name.c_str(), nullptr, true));
}

TEST_F(SurfaceTest, DetachReleasesOnlyBorrowedSurfaces) {
  CDD9Surface own;
  ASSERT_TRUE(own.CreateOffscreen(d3d_.get(), 4, 4, kFormatX8R8G8B8, true));
  // Detach gives up borrowed surfaces only. This one was created by the object itself, so it stays
  // until Release.
  own.Detach();
  EXPECT_NE(nullptr, own.GetSurface());

  Surface* raw = nullptr;
  ASSERT_EQ(kOk, d3d_->GetDevice()->create_offscreen_plain_surface(4, 4, kFormatX8R8G8B8,
                                                                   kPoolSystemMem, &raw));
  CDD9Surface borrowed;
  EXPECT_FALSE(borrowed.Attach(d3d_.get(), nullptr));
  ASSERT_TRUE(borrowed.Attach(d3d_.get(), raw));
  // The refused second Attach must not take a reference either; the count of 3 below would
  // otherwise be 4.
  EXPECT_FALSE(borrowed.Attach(d3d_.get(), raw));
  EXPECT_EQ(3u, raw->add_ref());  // ours, the attached one, this one
  // Gives back the reference that the count check took. Detach then drops the attached one, so the
  // last release reaches 0 and proves that nothing leaked.
  raw->release();
  borrowed.Detach();
  EXPECT_EQ(nullptr, borrowed.GetSurface());
  EXPECT_EQ(0u, raw->release());
}

TEST_F(SurfaceTest, LockWhileLockedKeepsTheHeldLock) {
  CDD9Surface s;
  ASSERT_TRUE(s.CreateOffscreen(d3d_.get(), 8, 8, kFormatX8R8G8B8, true));
  const plat::Rect r{2, 2, 4, 4};
  ASSERT_TRUE(s.Lock(&r, 0));
  uint8_t* bits = s.GetBits();
  // The refused lock must leave the held one as it was: same bits pointer, and a lock rectangle
  // that still starts at 2.
  EXPECT_FALSE(s.Lock(nullptr, 0));
  EXPECT_EQ(bits, s.GetBits());
  EXPECT_EQ(2, s.GetLockRect().left);
  EXPECT_EQ(nullptr, s.GetDC());  // no context while locked
  s.Unlock();
  EXPECT_EQ(nullptr, s.GetBits());
  // The right and bottom edges of 9 pass the 8 x 8 surface, so the lock is refused, not clipped.
  const plat::Rect outside{4, 4, 9, 9};
  EXPECT_FALSE(s.Lock(&outside, 0));
  ASSERT_NE(nullptr, s.GetDC());
  // One context at a time: a second GetDC gives null until ReleaseDC.
  EXPECT_EQ(nullptr, s.GetDC());
  s.ReleaseDC();
  CDD9Surface alpha;
  ASSERT_TRUE(alpha.CreateOffscreen(d3d_.get(), 8, 8, kFormatA8R8G8B8, true));
  EXPECT_EQ(nullptr, alpha.GetDC());
}

TEST_F(SurfaceTest, FillConvertsTheColourToEachFormat) {
  // The pool decides how the colour is read. A default-pool surface takes red from the low byte,
  // so 0x000000FF reads back as 0xFF0000; a system-memory one takes 0xRRGGBB as it stands.
  struct Case {
    Format format;
    bool systemMemory;
    uint32_t colour;
    uint32_t expected;  // read back as A8R8G8B8 colour
  } cases[] = {
      {kFormatX8R8G8B8, false, 0x00FFFFFF, 0xFFFFFF},
      {kFormatX8R8G8B8, false, 0x000000FF, 0xFF0000},
      {kFormatX8R8G8B8, true, 0x00FF0000, 0xFF0000},
      {kFormatR5G6B5, true, 0x00FFFFFF, 0xFFFFFF},
      {kFormatA4R4G4B4, true, 0xFFFFFFFF, 0xFFFFFF},
      {kFormatR8G8B8, true, 0x00102030, 0x102030},
  };
  for (const Case& c : cases) {
    CDD9Surface s;
    ASSERT_TRUE(s.CreateOffscreen(d3d_.get(), 3, 3, c.format, c.systemMemory));
    ASSERT_TRUE(s.Fill(c.colour, 0));
    EXPECT_EQ(c.expected, At(s, 2, 2)) << c.format << " " << c.systemMemory;
  }
  // A8 holds nothing but alpha, which At masks away, so the byte is read directly under a lock.
  CDD9Surface a8;
  ASSERT_TRUE(a8.CreateOffscreen(d3d_.get(), 2, 2, kFormatA8, true));
  ASSERT_TRUE(a8.Fill(0xFFFFFFFF, 0));
  ASSERT_TRUE(a8.Lock(nullptr, 0));
  EXPECT_EQ(0xFF, a8.GetBits()[0]);
  a8.Unlock();
  EXPECT_EQ(0x7FFFu, ColorToX1R5G5B5(0x00FFFFFF));
  // Red 0xFF keeps its top five bits, 31, shifted up by 11: 0xF800.
  EXPECT_EQ(0xF800u, ColorToR5G6B5(0x00FF0000));
  EXPECT_EQ(0x00332211u, ColorToA8B8G8R8(0x00112233));
  EXPECT_EQ(0xF00Fu, ColorToA4R4G4B4(0xFF0000FF));
  // The unknown format gives -1, so a caller has to check the result before using it in an offset.
  EXPECT_EQ(-1, BytesPerPixel(kFormatUnknown));
}

TEST_F(SurfaceTest, CopyLockedRulesAndNearestNeighbourStretch) {
  // ASSERT_TRUE needs a function that returns void, which this lambda does.
  auto make = [&](CDD9Surface& s, int w, int h, Format f) {
    ASSERT_TRUE(s.CreateOffscreen(d3d_.get(), w, h, f, true));
  };
  CDD9Surface x8, a8r8, a8a, a8b;
  make(x8, 4, 4, kFormatX8R8G8B8);
  make(a8r8, 4, 4, kFormatA8R8G8B8);
  make(a8a, 4, 4, kFormatA8);
  make(a8b, 4, 4, kFormatA8);
  // Three refusals although the sizes match: X8R8G8B8 into A8R8G8B8, A8 into A8, and a surface
  // onto itself.
  EXPECT_FALSE(a8r8.CopyLocked(nullptr, &x8, nullptr, 0));
  EXPECT_FALSE(a8b.CopyLocked(nullptr, &a8a, nullptr, 0));
  EXPECT_FALSE(x8.CopyLocked(nullptr, &x8, nullptr, 0));

  CDD9Surface small, big;
  make(small, 2, 2, kFormatX8R8G8B8);
  make(big, 4, 4, kFormatX8R8G8B8);
  Pattern(small);
  // Doubling takes source pixel (x / 2, y / 2): big (3, 2) comes from small (1, 1), which holds 1
  // + 16 = 17.
  ASSERT_TRUE(big.CopyLocked(nullptr, &small, nullptr, 0));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(uint32_t(x / 2 + 16 * (y / 2)), At(big, x, y));
  Pattern(big);
  // Halving takes source pixel (2x, 2y) without averaging, so small (1, 1) gets big (2, 2), 2 + 32
  // = 34.
  ASSERT_TRUE(small.CopyLocked(nullptr, &big, nullptr, 0));
  EXPECT_EQ(uint32_t(2 + 0), At(small, 1, 0));
  EXPECT_EQ(uint32_t(0 + 32), At(small, 0, 1));
  EXPECT_EQ(uint32_t(2 + 32), At(small, 1, 1));

  // A source rectangle reaching outside the source is refused and writes nothing.
  small.Fill(0, 0);
  const plat::Rect outside{2, 2, 6, 6};
  EXPECT_FALSE(small.CopyLocked(nullptr, &big, &outside, 0));
  EXPECT_EQ(0u, At(small, 1, 1));
  EXPECT_FALSE(small.CopyFrom(0, 0, &big, &outside));
  const plat::Rect part{1, 1, 3, 3};
  ASSERT_TRUE(small.CopyFrom(0, 0, &big, &part));
  EXPECT_EQ(uint32_t(1 + 16), At(small, 0, 0));
}

TEST_F(SurfaceTest, DeviceCopiesBetweenDefaultPoolSurfaces) {
  CDD9Surface a, b;
  ASSERT_TRUE(a.CreateOffscreen(d3d_.get(), 4, 4, kFormatX8R8G8B8, false));
  ASSERT_TRUE(b.CreateOffscreen(d3d_.get(), 4, 4, kFormatX8R8G8B8, false));
  Pattern(a);
  const plat::Rect part{0, 0, 2, 2};
  // The 2 x 2 part lands at (2, 2), so b (3, 3) takes a (1, 1), 17, while b (1, 1) lies outside
  // and keeps its 0.
  ASSERT_TRUE(b.CopyFrom(2, 2, &a, &part));
  EXPECT_EQ(uint32_t(1 + 16), At(b, 3, 3));
  EXPECT_EQ(0u, At(b, 1, 1));
  const plat::Rect bad{3, 3, 5, 5};
  EXPECT_FALSE(b.CopyFrom(0, 0, &a, &bad));
  EXPECT_EQ(kInvalidCall, d3d_->m_lastResult);
  // Stretching needs a render target: between plain surfaces it is refused.
  const plat::Rect whole{0, 0, 4, 4}, half{0, 0, 2, 2};
  EXPECT_FALSE(b.StretchFrom(&whole, &a, &half, kFilterPoint));
}

TEST_F(SurfaceTest, BltToRenderTargetClipsAtTheEdges) {
  CDD9Surface s;
  ASSERT_TRUE(s.CreateOffscreen(d3d_.get(), 100, 100, kFormatX8R8G8B8, true));
  // Each pixel stores its own column and row, x << 8 | y, so any value read from the target names
  // the source pixel it came from. Both stay below 256.
  ASSERT_TRUE(s.Lock(nullptr, 0));
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      encode_pixel(kFormatX8R8G8B8, uint32_t(x << 8 | y), s.GetBits() + y * s.GetPitch() + x * 4);
  s.Unlock();
  d3d_->Clear();
  // With the corner at (-10, -10), source (10, 10) lands on (0, 0) and the last pixel, (99, 99),
  // on (89, 89). Pixel (90, 90) keeps the cleared 0.
  ASSERT_TRUE(s.BltToRenderTarget(-10, -10, nullptr));
  CDD9Surface shot, copy;
  // The capture is taken once and read again after each later copy, so shot has to refer to the
  // target itself and not to a snapshot.
  ASSERT_TRUE(d3d_->CaptureScreen(&shot));
  ASSERT_TRUE(copy.CreateOffscreen(d3d_.get(), 200, 150, kFormatX8R8G8B8, true));
  ASSERT_EQ(kOk, d3d_->GetDevice()->get_render_target_data(shot.GetSurface(), copy.GetSurface()));
  EXPECT_EQ(uint32_t(10 << 8 | 10), At(copy, 0, 0));
  EXPECT_EQ(uint32_t(99 << 8 | 99), At(copy, 89, 89));
  EXPECT_EQ(0u, At(copy, 90, 90));
  // Beyond the right and bottom edges the copy is cut; wholly outside nothing is copied.
  ASSERT_TRUE(s.BltToRenderTarget(150, 120, nullptr));
  ASSERT_EQ(kOk, d3d_->GetDevice()->get_render_target_data(shot.GetSurface(), copy.GetSurface()));
  // Target pixel (199, 149) is source (199 - 150, 149 - 120), which is (49, 29).
  EXPECT_EQ(uint32_t(49 << 8 | 29), At(copy, 199, 149));
  EXPECT_FALSE(s.BltToRenderTarget(300, 0, nullptr));
  // The target edges clip, but a source rectangle that passes the source, here 120 against a width
  // of 100, is refused.
  const plat::Rect outside{50, 50, 120, 80};
  EXPECT_FALSE(s.BltToRenderTarget(0, 0, &outside));

  // A default-pool surface is stretched onto the target.
  CDD9Surface def;
  ASSERT_TRUE(def.CreateOffscreen(d3d_.get(), 2, 2, kFormatX8R8G8B8, false));
  ASSERT_TRUE(def.Fill(0x00FFFFFF, 0));
  // Null rectangles mean the whole source over the whole target, so the 2 x 2 white surface also
  // covers (120, 70).
  ASSERT_TRUE(def.StretchToRenderTarget(nullptr, nullptr, kFilterPoint));
  ASSERT_EQ(kOk, d3d_->GetDevice()->get_render_target_data(shot.GetSurface(), copy.GetSurface()));
  EXPECT_EQ(0xFFFFFFu, At(copy, 120, 70));
}

}  // namespace
