// An application object ready for the graphics start-up: a headless game window, the adapters
// a case offers, the message window's pictures in "chip.fpk" of the install tree, the install
// tree as the current folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "platform/gpu/gpu_testing.h"
#include "tests/app/device_fixture.h"

namespace apptest {

class GraphicsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    window_ = texturetest::MakeWindow(1280, 720);
    Pack("chip.fpk", {{"MesChip.kg", DeviceAppTest::Kg(4, 4, 0xFF204060u)},
                      {"NovelBack.kg", DeviceAppTest::Kg(2, 2, 0xFF000000u)}});
    NewApp();
  }
  void TearDown() override {
    app.reset();
    plat::destroy_window(window_);
    plat::gpu::set_adapter_profiles({});
    plat::gpu::clear_injected_failures();
    AppTest::TearDown();
  }
  void NewApp() {
    app.reset();
    app = std::make_unique<CQuillon>();
    app->ResetGameState();
    app->mainWindow = window_;
    app->env.installFolder = P(install()).c_str();
  }
  // The default adapter, without windowed formats or without a 1280x720 full-screen mode.
  static plat::gpu::AdapterProfile Offer(bool window, bool fullscreen) {
    plat::gpu::AdapterProfile p = plat::gpu::default_adapter_profile();
    if (!window) p.windowed_formats.clear();
    if (!fullscreen) p.modes = {{640, 480, 60, plat::gpu::kFormatX8R8G8B8}};
    return p;
  }
  // Starts in the framed window (0), the exclusive full screen (1) or the scaled window (2).
  void StartIn(int mode, uint32_t maxTexture = 4096) {
    plat::gpu::AdapterProfile p = Offer(true, true);
    p.caps.max_texture_width = p.caps.max_texture_height = maxTexture;
    plat::gpu::set_adapter_profiles({p});
    app->env.windowed = mode != 1;
    app->system.scaledWindow = mode == 2;
    ASSERT_TRUE(app->InitGraphics());
  }
  static std::string Key(const plat::MessageBoxRecord& b) { return Utf8(b.text); }

  plat::WindowHandle window_ = nullptr;
  std::unique_ptr<CQuillon> app;
};

}  // namespace apptest
