// CD3D9: letterbox, coordinates, enumeration and format choice over adapter profiles, device
// creation in the three styles, the scaled frame, capture and device re-creation.
#include "media/graphics/d3d9.h"

#include <gtest/gtest.h>

#include "media/graphics/dd9_surface.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/window/window_testing.h"
#include "tests/platform/gpu/gpu_test_util.h"

namespace {

using namespace plat::gpu;

plat::WindowHandle MakeWindow() { return gputest::test_window(800, 600); }

AdapterProfile Profile(int mw, int mh) {
  AdapterProfile p = default_adapter_profile();
  p.monitor = plat::Rect{0, 0, mw, mh};
  p.desktop = DisplayMode{uint32_t(mw), uint32_t(mh), 60, kFormatX8R8G8B8};
  return p;
}

class D3D9Test : public ::testing::Test {
 protected:
  void SetUp() override { window_ = MakeWindow(); }
  void TearDown() override {
    d3d_.reset();
    plat::destroy_window(window_);
    set_adapter_profiles({});
    clear_injected_failures();
  }
  CD3D9& Make(const std::vector<AdapterProfile>& profiles, bool scaled = false) {
    set_adapter_profiles(profiles);
    d3d_ = std::make_unique<CD3D9>();
    d3d_->SetWindow(window_);
    d3d_->SetMode(1280, 720, kFormatX8R8G8B8);
    d3d_->m_scaling = scaled ? 1 : 0;
    EXPECT_EQ(int32_t(profiles.size()), d3d_->EnumerateAdapters());
    return *d3d_;
  }
  plat::WindowHandle window_ = nullptr;
  std::unique_ptr<CD3D9> d3d_;
};

TEST(Letterbox, FitsThePictureIntoTheMonitor) {
  struct Case {
    int mw, mh;
    plat::Rect r;
  } cases[] = {{1920, 1080, {0, 0, 1920, 1080}}, {1920, 1200, {0, 60, 1920, 1140}},
               {1024, 768, {0, 96, 1024, 672}},  {2560, 1080, {320, 0, 2240, 1080}},
               {1280, 720, {0, 0, 1280, 720}},   {0, 0, {0, 0, 1280, 720}}};
  for (const Case& c : cases) {
    const plat::Rect r = ComputeLetterbox(c.mw, c.mh, 1280, 720);
    EXPECT_EQ(c.r.left, r.left) << c.mw << "x" << c.mh;
    EXPECT_EQ(c.r.top, r.top) << c.mw << "x" << c.mh;
    EXPECT_EQ(c.r.right, r.right) << c.mw << "x" << c.mh;
    EXPECT_EQ(c.r.bottom, r.bottom) << c.mw << "x" << c.mh;
  }
}

TEST_F(D3D9Test, ScaledWindowLetterboxesAndConvertsCoordinates) {
  CD3D9& d = Make({Profile(1920, 1200)}, true);
  ASSERT_TRUE(d.CreateDevice(0, true));
  EXPECT_TRUE(d.IsFullscreenWindow());
  const plat::Rect lb = d.GetLetterboxRect();
  EXPECT_EQ(60, lb.top);
  EXPECT_EQ(1140, lb.bottom);
  plat::Rect wr;
  plat::get_window_rect(window_, &wr);
  EXPECT_EQ(1920, wr.right - wr.left);
  EXPECT_EQ(1200, wr.bottom - wr.top);
  EXPECT_EQ(0u, plat::get_window_style(window_) & plat::WS_CAPTION);
  plat::Point p;
  d.WindowToLogical(&p, 0, 60);
  EXPECT_EQ(0, p.x);
  EXPECT_EQ(0, p.y);
  d.WindowToLogical(&p, 960, 10);  // in the bar above the picture
  EXPECT_LT(p.y, 0);
  for (plat::Point q :
       {plat::Point{0, 0}, plat::Point{640, 360}, plat::Point{1279, 719}, plat::Point{517, 280}}) {
    plat::Point w, back;
    d.LogicalToWindow(&w, q.x, q.y);
    d.WindowToLogical(&back, w.x, w.y);
    // Both directions truncate, so at a scale of 1.5 a point may come back one lower.
    EXPECT_LE(back.x, q.x);
    EXPECT_GE(back.x, q.x - 1);
    EXPECT_LE(back.y, q.y);
    EXPECT_GE(back.y, q.y - 1);
  }
  d.LogicalToWindow(&p, 640, 360);
  EXPECT_EQ(960, p.x);
  EXPECT_EQ(600, p.y);
}

TEST_F(D3D9Test, MonitorOfNoSizeMeansNoScaling) {
  AdapterProfile p = Profile(1920, 1080);
  p.monitor = plat::Rect{0, 0, 0, 0};
  CD3D9& d = Make({p}, true);
  ASSERT_TRUE(d.CreateDevice(0, true));
  Surface* back = nullptr;
  ASSERT_EQ(kOk, d.GetDevice()->get_back_buffer(0, 0, &back));
  SurfaceDesc desc;
  back->get_desc(&desc);
  back->release();
  EXPECT_EQ(1280u, desc.width);  // never a 0x0 back buffer
  EXPECT_EQ(720u, desc.height);
  plat::Point q;
  d.WindowToLogical(&q, 100, 50);
  EXPECT_EQ(100, q.x);
  EXPECT_EQ(50, q.y);
  d.LogicalToWindow(&q, 1279, 719);
  EXPECT_EQ(1279, q.x);
}

TEST_F(D3D9Test, PlainWindowKeepsCoordinatesAndIsCentred) {
  CD3D9& d = Make({Profile(1920, 1080)});
  ASSERT_TRUE(d.CreateDevice(0, true));
  EXPECT_FALSE(d.IsFullscreenWindow());
  plat::Point p;
  d.WindowToLogical(&p, 17, -3);
  EXPECT_EQ(17, p.x);
  EXPECT_EQ(-3, p.y);
  plat::Rect client;
  plat::get_client_rect(window_, &client);
  EXPECT_EQ(1280, client.right);
  EXPECT_EQ(720, client.bottom);
  EXPECT_NE(0u, plat::get_window_style(window_) & plat::WS_CAPTION);
  plat::Rect wr;
  plat::get_window_rect(window_, &wr);
  EXPECT_NEAR((wr.left + wr.right) / 2, 960, 1);
}

TEST_F(D3D9Test, ExclusiveFullScreenCoversTheMonitor) {
  CD3D9& d = Make({Profile(1920, 1080)});
  ASSERT_TRUE(d.CreateDevice(0, false));
  EXPECT_EQ(0u, plat::get_window_style(window_) & plat::WS_CAPTION);
  EXPECT_NE(0u, plat::get_window_style(window_) & plat::WS_SYSMENU);
  plat::Rect wr;
  plat::get_window_rect(window_, &wr);
  EXPECT_EQ(1920, wr.right - wr.left);
  EXPECT_EQ(kFormatA8R8G8B8, d.GetTextureFormat());
}

TEST_F(D3D9Test, AdapterWithoutTheTextureOperationsIsSkipped) {
  AdapterProfile weak = Profile(1920, 1080);
  weak.caps.texture_op_caps &= ~kTexOpBlendTextureAlpha;
  AdapterProfile good = Profile(1024, 768);
  good.monitor = plat::Rect{1920, 0, 2944, 768};
  set_adapter_profiles({weak, good});
  CD3D9 d;
  d.SetWindow(window_);
  d.SetMode(1280, 720, kFormatX8R8G8B8);
  ASSERT_EQ(1, d.EnumerateAdapters());
  AdapterRecord r;
  ASSERT_TRUE(d.GetAdapterRecord(0, &r));
  EXPECT_EQ(1u, r.caps.adapter_ordinal);
  EXPECT_FALSE(d.GetAdapterRecord(1, &r));
  ASSERT_TRUE(d.CreateDevice(0, true));
  CreationParameters cp;
  d.GetDevice()->get_creation_parameters(&cp);
  EXPECT_EQ(1u, cp.adapter_ordinal);
  EXPECT_EQ(1920, d.GetMonitorRect().left);
}

TEST_F(D3D9Test, FullScreenNeedsTheLogicalModeWindowedDoesNot) {
  AdapterProfile p = Profile(1920, 1080);
  p.modes = {{1920, 1080, 60, kFormatX8R8G8B8}, {1280, 720, 60, kFormatR5G6B5}};
  CD3D9& d = Make({p});
  AdapterRecord r;
  ASSERT_TRUE(d.GetAdapterRecord(0, &r));
  EXPECT_EQ(1, r.windowedUsable);
  EXPECT_EQ(0, r.fullscreenUsable);
  EXPECT_FALSE(d.CreateDevice(0, false));
  d.SetMode(1280, 720, kFormatR5G6B5);
  ASSERT_EQ(1, d.EnumerateAdapters());
  ASSERT_TRUE(d.GetAdapterRecord(0, &r));
  EXPECT_EQ(1, r.fullscreenUsable);
  EXPECT_EQ(kFormatR5G6B5, r.fullscreenDisplayFormat);
}

TEST_F(D3D9Test, TextureFormatChoice) {
  struct Case {
    const char* name;
    std::vector<Format> formats;
    uint32_t stages;
    bool singleLayer;
    bool usable;
    Format texture, alpha;
  } cases[] = {
      {"alpha colour format", default_adapter_profile().texture_formats, 3, false, true,
       kFormatA8R8G8B8, kFormatUnknown},
      {"second alpha colour format",
       {kFormatA8B8G8R8, kFormatX8R8G8B8},
       1,
       false,
       true,
       kFormatA8B8G8R8,
       kFormatUnknown},
      {"colour plus alpha texture",
       {kFormatX8R8G8B8, kFormatA8},
       2,
       false,
       true,
       kFormatX8R8G8B8,
       kFormatA8},
      {"one stage is not enough",
       {kFormatX8R8G8B8, kFormatA8},
       1,
       false,
       false,
       kFormatUnknown,
       kFormatUnknown},
      {"one stage falls back to a single layer",
       {kFormatX8R8G8B8, kFormatA8, kFormatA4R4G4B4},
       1,
       false,
       true,
       kFormatA4R4G4B4,
       kFormatUnknown},
      {"16-bit colour with A8L8",
       {kFormatR5G6B5, kFormatA8L8},
       2,
       false,
       true,
       kFormatR5G6B5,
       kFormatA8L8},
      {"single layer skips colour formats",
       {kFormatX8R8G8B8, kFormatA8, kFormatA4R4G4B4},
       3,
       true,
       true,
       kFormatA4R4G4B4,
       kFormatUnknown},
      {"single layer takes A8R8G8B8 first", default_adapter_profile().texture_formats, 3, true,
       true, kFormatA8R8G8B8, kFormatUnknown},
      {"nothing offered", {}, 3, false, false, kFormatUnknown, kFormatUnknown},
  };
  for (const Case& c : cases) {
    AdapterProfile p = Profile(1920, 1080);
    p.texture_formats = c.formats;
    p.caps.max_texture_blend_stages = c.stages;
    set_adapter_profiles({p});
    CD3D9 d;
    d.SetWindow(window_);
    d.m_singleLayer = c.singleLayer;
    d.SetMode(1280, 720, kFormatX8R8G8B8);
    ASSERT_EQ(1, d.EnumerateAdapters()) << c.name;
    AdapterRecord r;
    d.GetAdapterRecord(0, &r);
    EXPECT_EQ(c.usable, r.windowedUsable != 0) << c.name;
    EXPECT_EQ(c.usable, r.fullscreenUsable != 0) << c.name;
    EXPECT_EQ(c.texture, r.windowedTextureFormat) << c.name;
    EXPECT_EQ(c.alpha, r.windowedAlphaFormat) << c.name;
    EXPECT_EQ(c.texture, r.fullscreenTextureFormat) << c.name;
  }
}

TEST_F(D3D9Test, AdapterAndFormatChoice) {
  AdapterProfile a = Profile(1920, 1080), b = Profile(1920, 1080);
  a.guid.data1 = 0xA;
  b.guid.data1 = 0xB;
  b.monitor = plat::Rect{1920, 0, 3840, 1080};
  set_adapter_profiles({a, b});
  CD3D9 d;
  d.SetWindow(window_);
  struct Case {
    int adapterKey;
    uint32_t guid;  // 0: no "ddguid"
    bool highColour;
    int record, format;
  } cases[] = {
      {1, 0xB, false, 1, 0},   // index and GUID agree
      {0, 0xB, false, 1, 0},   // GUID wins over a disagreeing index
      {1, 0, false, 0, 0},     // an index alone selects nothing: the first usable record
      {-1, 0xC, false, 0, 0},  // unknown GUID: the first usable record
      {-1, 0, true, 0, 4},     // "hicolor" skips the first two formats
  };
  for (const Case& c : cases) {
    Guid g;
    g.data1 = c.guid;
    int32_t record = -1, format = -1;
    ASSERT_TRUE(ChooseAdapterAndFormat(&d, DisplayStyle::kFullscreen, c.highColour, c.adapterKey,
                                       c.guid ? &g : nullptr, &record, &format));
    EXPECT_EQ(c.record, record) << c.adapterKey << " " << c.guid;
    EXPECT_EQ(c.format, format) << c.adapterKey << " " << c.guid;
  }
  AdapterProfile none = Profile(1920, 1080);
  none.texture_formats.clear();
  set_adapter_profiles({none});
  int32_t record = -1, format = -1;
  EXPECT_FALSE(
      ChooseAdapterAndFormat(&d, DisplayStyle::kWindowed, false, -1, nullptr, &record, &format));
}

TEST_F(D3D9Test, SetModeAndCreateRefuseOnceCreated) {
  CD3D9& d = Make({Profile(1920, 1080)});
  EXPECT_EQ(-1, d.TestCooperativeLevel());
  ASSERT_TRUE(d.CreateDevice(0, true));
  EXPECT_EQ(-1, d.SetMode(640, 480, kFormatR5G6B5));
  EXPECT_EQ(1280, d.GetWidth());
  EXPECT_EQ(kFormatX8R8G8B8, d.GetDisplayFormat());
  EXPECT_FALSE(d.CreateDevice(0, true));
  EXPECT_EQ(-1, d.EnumerateAdapters());
  EXPECT_EQ(0, d.TestCooperativeLevel());
  inject_state(d.GetDevice(), kDeviceNotReset);
  EXPECT_EQ(1, d.TestCooperativeLevel());
  inject_state(d.GetDevice(), kDeviceLost);
  EXPECT_EQ(-1, d.TestCooperativeLevel());
  EXPECT_EQ(kDeviceLost, d.m_lastResult);
  EXPECT_TRUE(d.ReleaseDevice());
  EXPECT_EQ(-1, d.GetAdapter());
  EXPECT_EQ(kFormatUnknown, d.GetTextureFormat());
  EXPECT_TRUE(CheckD3DXVersion());
}

TEST_F(D3D9Test, CreationRetriesOnceAndReportsTheSecondFailure) {
  CD3D9& d = Make({Profile(1920, 1080)});
  inject_failure(FailPoint::kCreateDevice, kNotAvailable, 1);
  ASSERT_TRUE(d.CreateDevice(0, true));
  d.ReleaseDevice();
  inject_failure(FailPoint::kCreateDevice, kOutOfVideoMemory, 2);
  EXPECT_FALSE(d.CreateDevice(0, true));
  EXPECT_EQ(kOutOfVideoMemory, d.m_lastResult);
  EXPECT_EQ(-1, d.GetAdapter());
  EXPECT_FALSE(d.IsCreated());
}

TEST_F(D3D9Test, ScaledFrameLandsInTheLetterbox) {
  CD3D9& d = Make({Profile(1920, 1200)}, true);
  ASSERT_TRUE(d.CreateDevice(0, true));
  ASSERT_TRUE(d.BeginScene());
  Surface* rt = nullptr;
  d.GetDevice()->get_render_target(0, &rt);
  SurfaceDesc desc;
  rt->get_desc(&desc);
  rt->release();
  EXPECT_EQ(1280u, desc.width);  // drawing goes into the logical picture
  d.GetDevice()->clear(0, nullptr, kClearTarget, 0xFF3060C0, 0, 0);
  ASSERT_TRUE(d.EndScene());
  ASSERT_TRUE(d.Present());
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(plat::last_presented_frame(window_, px, w, h));
  EXPECT_EQ(1920, w);
  EXPECT_EQ(1080, h);
  EXPECT_EQ(0x3060C0u, px[size_t(540) * 1920 + 960] & 0xFFFFFF);
  plat::Rect dest;
  plat::last_presented_rect(window_, &dest);
  EXPECT_EQ(60, dest.top);
  EXPECT_EQ(1140, dest.bottom);
  CDD9Surface capture;
  ASSERT_TRUE(d.CaptureScreen(&capture));
  EXPECT_EQ(1280u, capture.GetWidth());
  EXPECT_EQ(720u, capture.GetHeight());
}

TEST_F(D3D9Test, RenderToTextureSwitchIsIdempotentAndSurvivesRecreation) {
  CD3D9& d = Make({Profile(1920, 1200)}, true);
  ASSERT_TRUE(d.CreateDevice(0, true));
  Surface* back = nullptr;
  d.GetDevice()->get_back_buffer(0, 0, &back);
  d.SetRenderToTexture(false);
  d.SetRenderToTexture(false);  // a second switch keeps the saved back buffer
  d.SetRenderToTexture(true);
  Surface* rt = nullptr;
  d.GetDevice()->get_render_target(0, &rt);
  EXPECT_EQ(back, rt);
  rt->release();
  back->release();
  // A frame cut short by a device re-creation.
  ASSERT_TRUE(d.BeginScene());
  d.ReleaseDevice();
  d.m_scaling = 1;
  ASSERT_TRUE(d.CreateDevice(0, true));
  ASSERT_TRUE(d.BeginScene());
  d.GetDevice()->clear(0, nullptr, kClearTarget, 0xFF00FF00, 0, 0);
  ASSERT_TRUE(d.EndScene());
  d.GetDevice()->get_back_buffer(0, 0, &back);
  d.GetDevice()->get_render_target(0, &rt);
  EXPECT_EQ(back, rt);
  rt->release();
  back->release();
  ASSERT_TRUE(d.Present());
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(plat::last_presented_frame(window_, px, w, h));
  EXPECT_EQ(0x00FF00u, px[100] & 0xFFFFFF);
}

TEST_F(D3D9Test, CaptureOfAPlainWindowIsTheBackBuffer) {
  CD3D9& d = Make({Profile(1920, 1080)});
  CDD9Surface s;
  EXPECT_FALSE(d.CaptureScreen(&s));
  ASSERT_TRUE(d.CreateDevice(0, true));
  ASSERT_TRUE(d.CaptureScreen(&s));
  EXPECT_EQ(1280u, s.GetWidth());
  EXPECT_FALSE(s.IsRestorable());
  EXPECT_FALSE(d.CaptureScreen(nullptr));
  s.Detach();
  EXPECT_EQ(nullptr, s.GetSurface());
}

}  // namespace
