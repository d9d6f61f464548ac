// Thumbnails on the headless device: the screen capture of a slot written as a full-size JPEG
// and loaded back into a texture; a damaged file loads nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/image/image.h"
#include "tests/app/game_fixture.h"
#include "tests/platform/gpu/gpu_test_util.h"
#include "tests/support/test_env.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

class SaveThumbnailTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    plat::gpu::set_adapter_profiles({plat::gpu::default_adapter_profile()});
    window_ = gputest::test_window(1280, 720);
    CD3D9& d = app->d3d;
    d.SetWindow(window_);
    d.SetMode(1280, 720, plat::gpu::kFormatX8R8G8B8);
    ASSERT_EQ(1, d.EnumerateAdapters());
    ASSERT_TRUE(d.CreateDevice(0, true));
    app->env.saveFolder = plat::from_os_path(dir_.path().string()).c_str();
  }
  void TearDown() override {
    for (CDD9Texture& t : app->images) t.Release();
    app.reset();
    plat::destroy_window(window_);
    plat::gpu::set_adapter_profiles({});
  }
  // The capture slot as a 1280x720 picture of four coloured quarters.
  CDD9Texture& Capture() {
    CDD9Texture& t = app->images[57];
    EXPECT_TRUE(t.Create(&app->d3d, 1280, 720, false, true));
    CDD9Surface s;
    EXPECT_TRUE(t.GetSurface(&s));
    const uint32_t colours[4] = {0xFF2080F0, 0xFFF08020, 0xFF20F080, 0xFF808080};
    for (int q = 0; q < 4; ++q) {
      const plat::gpu::Rect r{(q % 2) * 640, (q / 2) * 360, (q % 2) * 640 + 640, (q / 2) * 360 + 360};
      EXPECT_EQ(plat::gpu::kOk, app->d3d.GetDevice()->color_fill(s.GetSurface(), &r, colours[q]));
    }
    s.Detach();
    return t;
  }

  testenv::TempDir dir_;
  plat::WindowHandle window_ = nullptr;
};

TEST_F(SaveThumbnailTest, ACaptureRoundTripsAsAFullSizeJpeg) {
  CDD9Texture& capture = Capture();
  ASSERT_TRUE(app->SaveThumbnail(7, &capture));
  const std::string bytes = testenv::read_file((dir_.path() / "thumb007.thm").string());
  plat::Image image;
  ASSERT_TRUE(plat::decode_image(bytes.data(), bytes.size(), &image));
  EXPECT_EQ(image.format, plat::ImageFormat::kJpeg);
  ASSERT_EQ(image.width, 1280);
  ASSERT_EQ(image.height, 720);
  struct Probe {
    int x, y;
    uint32_t colour;
  } probes[] = {{320, 180, 0x2080F0}, {960, 180, 0xF08020}, {320, 540, 0x20F080}, {960, 540, 0x808080}};
  for (const Probe& p : probes) {
    const uint32_t got = image.at(p.x, p.y);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int(got >> shift & 255), int(p.colour >> shift & 255), 6) << p.x << "," << p.y;
  }

  CDD9Texture& shown = app->images[60];
  ASSERT_TRUE(app->LoadThumbnail(7, &shown));
  EXPECT_EQ(shown.width, 1280);
  EXPECT_EQ(shown.height, 720);
  ASSERT_TRUE(app->LoadThumbnail(7, &shown)) << "a texture that shows a thumbnail takes the next";

  // Saving the slot again replaces the file; a cut file loads nothing.
  ASSERT_TRUE(app->SaveGame(7, nullptr, nullptr));
  EXPECT_TRUE(fs::exists(dir_.path() / "thumb007.thm"));
  std::ofstream((dir_.path() / "thumb008.thm").string(), std::ios::binary)
      .write(bytes.data(), long(bytes.size() / 2));
  EXPECT_FALSE(app->LoadThumbnail(8, &shown));
  EXPECT_FALSE(app->LoadThumbnail(9, &shown));
}

}  // namespace
}  // namespace apptest
