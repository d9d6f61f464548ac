// An application object with a software device on a headless 1280x720 window and flat-colour
// pictures in the slots the frame draws from: the window chip sheet with every rectangle its own
// colour, a background, standing characters through the image cache, item pictures.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "platform/dialog/dialog_testing.h"
#include "tests/media/graphics/texture_test_util.h"

namespace composetest {

// Surface fills take a COLORREF (red in the low byte).
inline uint32_t FillWord(uint32_t argb) {
  return (argb & 0xFFu) << 16 | (argb & 0xFF00u) | (argb >> 16 & 0xFFu);
}

// Colours of the chip sheet's rectangles, opaque.
constexpr uint32_t kWindowLeft = 0xFF800000u;
constexpr uint32_t kWindowRight = 0xFF008000u;
constexpr uint32_t kNamePlate = 0xFF000080u;
constexpr uint32_t kSheetRest = 0xFF404040u;
inline uint32_t LabelColour(int row) { return 0xFF100000u + uint32_t(row) * 0x10u; }
inline uint32_t IconColour(int frame) { return 0xFF001000u + uint32_t(frame) * 0x0100u; }
inline uint32_t IndicatorColour(int v) { return 0xFF200020u + uint32_t(v); }

// Reads character pictures from the test's folder instead of an archive.
class FolderLoader : public ImageCacheLoader {
 public:
  explicit FolderLoader(std::string folder) : m_folder(std::move(folder)) {}
  bool LoadKG(CDD9Texture& texture, CD3D9* device, const char* name, const char*) override {
    ++loads;
    const std::string path = m_folder + "/" + name;
    return texture.LoadKG(device, path.c_str(), nullptr, false);
  }
  int loads = 0;

 private:
  std::string m_folder;
};

class ComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    plat::gpu::set_adapter_profiles({texturetest::Profile()});
    window = texturetest::MakeWindow(1280, 720);
    app = std::make_unique<CQuillon>();
    app->ResetGameState();
    CD3D9& d3d = app->d3d.Edit(app->WaitForDrawThread());
    d3d.SetWindow(window);
    d3d.SetMode(1280, 720, plat::gpu::kFormatX8R8G8B8);
    ASSERT_EQ(1, d3d.EnumerateAdapters());
    ASSERT_TRUE(d3d.CreateDevice(0, true));
    loader = std::make_unique<FolderLoader>(dir.path().string());
    app->imageCache.Edit(app->WaitForDrawThread()).SetDevice(&d3d);
    app->imageCache.Edit(app->WaitForDrawThread()).SetLoader(loader.get());
    app->system.windowOpacity = 100;
    app->messageWindow.tintAmount = 0;
    for (int32_t& k : app->game.kgOrder) k = -1;
  }
  void TearDown() override {
    app->composer().StopDrawThread();
    app->imageCache.Edit(app->WaitForDrawThread()).SetLoader(nullptr);
    app.reset();
    plat::destroy_window(window);
    plat::gpu::set_adapter_profiles({});
  }

  // A KG file of pixels in the test's folder.
  std::string WriteKG(const std::string& name, int w, int h, const std::vector<uint32_t>& px) {
    const std::string path = (dir.path() / name).string();
    testenv::write_file(path, texturetest::KGFromPixels(w, h, px));
    return path;
  }
  void FlatSlot(int slot, int w, int h, uint32_t argb) {
    const std::string path =
        WriteKG("slot" + std::to_string(slot) + ".kg", w, h, std::vector<uint32_t>(size_t(w * h), argb));
    ASSERT_TRUE(
        app->images.At(app->WaitForDrawThread(), slot)
            .LoadKG(&app->d3d.Edit(app->WaitForDrawThread()), path.c_str(), nullptr, false));
  }
  void FlatBackground(uint32_t argb, int w = 1280, int h = 720) {
    CDD9Surface& s = app->surfaces.At(app->WaitForDrawThread(), 0);
    ASSERT_TRUE(s.CreateOffscreen(&app->d3d.Edit(app->WaitForDrawThread()), w, h,
                                  plat::gpu::kFormatX8R8G8B8, false));
    ASSERT_TRUE(s.Fill(FillWord(argb), 0));
  }
  // The message window's chip sheet with each rectangle of the layout its own colour.
  void ChipSheet() {
    const int w = 1024, h = 1000;
    std::vector<uint32_t> px(size_t(w * h), kSheetRest);
    auto fill = [&](int l, int t, int r, int b, uint32_t c) {
      for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) px[size_t(y * w + x)] = c;
    };
    fill(0, 0, 1024, 166, kWindowLeft);
    fill(0, 451, 256, 617, kWindowRight);
    fill(256, 451, 536, 487, kNamePlate);
    for (int r = 0; r <= 16; ++r) fill(0, 617 + 22 * r, 200, 639 + 22 * r, LabelColour(r));
    for (int f = 0; f <= 12; ++f) fill(256, 547 + 26 * f, 283, 573 + 26 * f, IconColour(f));
    for (int v = 1; v <= 10; ++v) fill(890, 907 - 46 * v, 948, 953 - 46 * v, IndicatorColour(v));
    const std::string path = WriteKG("MesChip.kg", w, h, px);
    ASSERT_TRUE(
        app->images.At(app->WaitForDrawThread(), kMessageChipSlot)
            .LoadKG(&app->d3d.Edit(app->WaitForDrawThread()), path.c_str(), nullptr, false));
  }
  // A standing character of a flat colour in slot, at a position code.
  void Character(int slot, const std::string& name, int w, int h, uint32_t argb, int32_t position) {
    WriteKG(name, w, h, std::vector<uint32_t>(size_t(w * h), argb));
    KGSlot& k = app->drawCopy.Edit(app->WaitForDrawThread()).kgSlots[slot];
    k = KGSlot{};
    k.used = 1;
    k.position = position;
    k.targetPosition = -1;
    k.nextImageId = -1;
    k.decoId = -1;
    std::snprintf(k.name, sizeof k.name, "%s", name.c_str());
    app->imageCache.Edit(app->WaitForDrawThread()).Load(k.name);
  }
  void Item(int list, int32_t slot, int x, int y, int w, int h) {
    DrawItem item;
    item.valid = 1;
    item.image = slot;
    item.x = x;
    item.y = y;
    item.width = w;
    item.height = h;
    item.alpha = 255;
    item.source = {0, 0, w, h};
    app->AddDrawItem(app->WaitForDrawThread(), item, list);
  }
  // One frame on this thread, as the draw thread composes it.
  void Compose() {
    app->composer().CaptureDrawSettings(app->WaitForDrawThread());
    app->composer().ComposeFrame(app->WaitForDrawThread(), app->drawCopy->tick);
  }
  uint32_t At(int x, int y) {
    int w = 0;
    const std::vector<uint32_t> px =
        texturetest::ReadRenderTarget(app->d3d.Edit(app->WaitForDrawThread()), &w);
    return px[size_t(y * w + x)] | 0xFF000000u;
  }

  testenv::TempDir dir;
  plat::WindowHandle window = nullptr;
  std::unique_ptr<CQuillon> app;
  std::unique_ptr<FolderLoader> loader;
};

}  // namespace composetest
