// An install tree (AppTest) with a windowed headless software device whose textures can be read
// back, and flat-colour KG pictures to pack into it.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_texture.h"
#include "tests/app/app_fixture.h"
#include "tests/media/graphics/texture_test_util.h"

namespace apptest {

class DeviceAppTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    plat::gpu::set_adapter_profiles({texturetest::Profile()});
    window_ = texturetest::MakeWindow(64, 64);
    d3d_ = std::make_unique<CD3D9>();
    StartDevice(*d3d_);
  }
  // Another device on the same window (the application object's own, say).
  void StartDevice(CD3D9& device) {
    device.SetWindow(window_);
    device.SetMode(64, 64, plat::gpu::kFormatX8R8G8B8);
    device.m_managedPool = 1;  // lockable textures, to read pictures back
    ASSERT_EQ(1, device.EnumerateAdapters());
    ASSERT_TRUE(device.CreateDevice(0, true));
  }
  // Objects holding textures go first (ReleaseDeviceObjects).
  void TearDown() override {
    ReleaseDeviceObjects();
    d3d_.reset();
    if (window_) plat::destroy_window(window_);
    plat::gpu::set_adapter_profiles({});
    AppTest::TearDown();
  }
  virtual void ReleaseDeviceObjects() {}

  void RecreateDevice() {
    d3d_->ReleaseDevice();
    ASSERT_TRUE(d3d_->CreateDevice(0, true));
  }

 public:
  // Also used by fixtures that make their own device.
  static std::string Kg(int w, int h, uint32_t argb) {
    return texturetest::KGFromPixels(w, h, std::vector<uint32_t>(size_t(w) * h, argb));
  }
  // Every texel of a one-tile texture, empty when it holds no picture.
  static std::vector<uint32_t> Texels(CDD9Texture* t) {
    if (!t || t->tiles.size() != 1) return {};
    std::vector<uint32_t> px = texturetest::ReadTexture(t->tiles[0].colourTexture);
    px.resize(std::min(px.size(), size_t(t->width) * size_t(t->height)));
    return px;
  }


 protected:
  plat::WindowHandle window_ = nullptr;
  std::unique_ptr<CD3D9> d3d_;
};

}  // namespace apptest
