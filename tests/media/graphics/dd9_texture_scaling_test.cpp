// The scaled full-screen window's render target as a tiled texture: drawing lands in it, the
// end of the scene stretches it linearly over the letterbox-sized back buffer, and the capture
// hands out its picture.
#include <gtest/gtest.h>

#include "media/graphics/dd9_surface.h"
#include "media/graphics/dd9_texture.h"
#include "tests/media/graphics/texture_test_util.h"

namespace {

using namespace plat::gpu;
using namespace texturetest;

class ScalingTest : public TextureTest {
 protected:
  CD3D9& MakeScaled() {
    AdapterProfile p = Profile();
    p.monitor = plat::Rect{0, 0, 1920, 1200};
    p.desktop = DisplayMode{1920, 1200, 60, kFormatX8R8G8B8};
    set_adapter_profiles({p});
    window_ = MakeWindow(1920, 1200);
    d3d_ = std::make_unique<CD3D9>();
    d3d_->SetWindow(window_);
    d3d_->SetMode(1280, 720, kFormatX8R8G8B8);
    d3d_->m_scaling = 1;
    EXPECT_EQ(1, d3d_->EnumerateAdapters());
    EXPECT_TRUE(d3d_->CreateDevice(0, true));
    return *d3d_;
  }
};

TEST_F(ScalingTest, FrameGoesThroughTheScalingTexture) {
  CD3D9& d = MakeScaled();
  CDD9Texture* s = d.GetScalingTexture();
  ASSERT_NE(nullptr, s);
  ASSERT_EQ(1u, s->tiles.size());
  EXPECT_TRUE(s->renderTarget);
  EXPECT_EQ(1280, s->logicalWidth);
  EXPECT_EQ(720, s->logicalHeight);
  EXPECT_EQ(d.GetDisplayFormat(), s->format);

  ASSERT_TRUE(d.BeginScene());
  Ref<Surface> rt;
  d.GetDevice()->get_render_target(0, rt.out());
  EXPECT_EQ(s->tiles[0].colourTexture->level0(), rt.get());
  const plat::Rect left{0, 0, 640, 720};
  d.GetDevice()->clear(0, nullptr, kClearTarget, 0xFF0000FF, 0, 0);
  d.GetDevice()->clear(1, &left, kClearTarget, 0xFFFF0000, 0, 0);
  {
    RecordingDrawCalls rec;
    ASSERT_TRUE(d.EndScene());
    // An opaque draw over the whole back buffer with linear filtering.
    EXPECT_EQ(2, s->filter);
    EXPECT_TRUE(rec.Has("ALPHABLENDENABLE=0"));
    EXPECT_TRUE(rec.Has("MAGFILTER[0]=LINEAR"));
    EXPECT_TRUE(rec.Has("MINFILTER[0]=LINEAR"));
    ASSERT_EQ(1u, rec.quads.size());
    EXPECT_EQ(1919.5f, rec.quads[0].v(3).x);
    EXPECT_EQ(1079.5f, rec.quads[0].v(3).y);
  }
  ASSERT_TRUE(d.Present());
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(plat::last_presented_frame(window_, px, w, h));
  ASSERT_EQ(1920, w);
  ASSERT_EQ(1080, h);
  EXPECT_EQ(0xFF0000u, px[size_t(540) * 1920 + 100] & 0xFFFFFF);
  EXPECT_EQ(0x0000FFu, px[size_t(540) * 1920 + 1800] & 0xFFFFFF);
  // The edge between the halves is blended.
  const uint32_t edge = px[size_t(540) * 1920 + 960];
  EXPECT_GT(edge >> 16 & 255, 0u);
  EXPECT_GT(edge & 255, 0u);
  plat::Rect dest;
  plat::last_presented_rect(window_, &dest);
  EXPECT_EQ(60, dest.top);
  EXPECT_EQ(1140, dest.bottom);

  // The capture is the 1280 x 720 picture itself.
  CDD9Surface capture;
  ASSERT_TRUE(d.CaptureScreen(&capture));
  EXPECT_EQ(s->tiles[0].colourTexture->level0(), capture.GetSurface());
  EXPECT_EQ(1280u, capture.GetWidth());
  capture.Detach();
}

TEST_F(ScalingTest, ScalingTextureIsMadeAgainWithTheDevice) {
  CD3D9& d = MakeScaled();
  d.ReleaseDevice();
  EXPECT_EQ(nullptr, d.GetScalingTexture());
  // A failing creation of the target fails the device.
  d.m_scaling = 1;
  inject_failure(FailPoint::kCreateTexture, kOutOfMemory, 1);
  EXPECT_FALSE(d.CreateDevice(0, true));
  EXPECT_EQ(nullptr, d.GetScalingTexture());
  EXPECT_FALSE(d.IsCreated());
  ASSERT_TRUE(d.CreateDevice(0, true));
  ASSERT_NE(nullptr, d.GetScalingTexture());
  ASSERT_TRUE(d.BeginScene());
  d.GetDevice()->clear(0, nullptr, kClearTarget, 0xFF00FF00, 0, 0);
  ASSERT_TRUE(d.EndScene());
  ASSERT_TRUE(d.Present());
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(plat::last_presented_frame(window_, px, w, h));
  EXPECT_EQ(0x00FF00u, px[100] & 0xFFFFFF);
}

}  // namespace
