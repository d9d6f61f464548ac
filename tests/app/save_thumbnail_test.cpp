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

// Sets up a real device over a test window, because SaveThumbnail and LoadThumbnail work on
// textures. The tests write thumbnails through the application or straight into the folder, then
// judge the result by the decoded file or by the size of the loaded texture.
class SaveThumbnailTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Exactly one adapter profile is installed before the enumeration, which is why the count of 1
    // is asserted and adapter 0 is used for the device.
    plat::gpu::set_adapter_profiles({plat::gpu::default_adapter_profile()});
    window_ = gputest::test_window(1280, 720);
    CD3D9& d = app->d3d.Edit(app->WaitForDrawThread());
    d.SetWindow(window_);
    d.SetMode(1280, 720, plat::gpu::kFormatX8R8G8B8);
    ASSERT_EQ(1, d.EnumerateAdapters());
    ASSERT_TRUE(d.CreateDevice(0, true));
    app->env.saveFolder = plat::from_os_path(dir_.path().string()).c_str();
  }
  void TearDown() override {
    // Goes from the inside out: textures first, then the application with its device, and last the
    // window that the device was created on.
    for (CDD9Texture& t : app->images.All(app->WaitForDrawThread())) t.Release();
    app.reset();
    plat::destroy_window(window_);
    plat::gpu::set_adapter_profiles({});
  }
  // The capture slot as a 1280x720 picture of four coloured quarters.
  CDD9Texture& Capture() {
    CDD9Texture& t = app->images.At(app->WaitForDrawThread(), kCaptureSlot);
    EXPECT_TRUE(t.Create(&app->d3d.Edit(app->WaitForDrawThread()), 1280, 720, false, true));
    CDD9Surface s;
    EXPECT_TRUE(t.GetSurface(&s));
    const uint32_t colours[4] = {0xFF2080F0, 0xFFF08020, 0xFF20F080, 0xFF808080};
    for (int q = 0; q < 4; ++q) {
      // The low bit of q picks the column and the high bit the row: q = 2 gives left 0, top 360,
      // right 640, bottom 720, the lower left quarter.
      const plat::gpu::Rect r{(q % 2) * 640, (q / 2) * 360, (q % 2) * 640 + 640, (q / 2) * 360 + 360};
      EXPECT_EQ(plat::gpu::kOk, app->d3d.Edit(app->WaitForDrawThread()).GetDevice()->color_fill(s.GetSurface(), &r, colours[q]));
    }
    s.Detach();
    return t;
  }

  testenv::TempDir dir_;
  plat::WindowHandle window_ = nullptr;
};

TEST_F(SaveThumbnailTest, ACaptureRoundTripsAsAFullSizeJpeg) {
  CDD9Texture& capture = Capture();
  ASSERT_TRUE(app->saves().SaveThumbnail(7, &capture));
  // The slot number is padded to three digits in the file name, so slot 7 is thumb007.thm.
  const std::string bytes = testenv::read_file((dir_.path() / "thumb007.thm").string());
  plat::Image image;
  ASSERT_TRUE(plat::decode_image(bytes.data(), bytes.size(), &image));
  EXPECT_EQ(image.format, plat::ImageFormat::kJpeg);
  ASSERT_EQ(image.width, 1280);
  ASSERT_EQ(image.height, 720);
  // The points are the centres of the four quarters, for example (320, 180) in the quarter 0..640
  // by 0..360. That is far from the edges, where JPEG mixes neighbouring colours.
  struct Probe {
    int x, y;
    uint32_t colour;
  } probes[] = {{320, 180, 0x2080F0}, {960, 180, 0xF08020}, {320, 540, 0x20F080}, {960, 540, 0x808080}};
  for (const Probe& p : probes) {
    const uint32_t got = image.at(p.x, p.y);
    // JPEG is lossy, so the blue, green and red bytes are compared one by one with a tolerance of
    // 6 instead of as a whole pixel.
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int(got >> shift & 255), int(p.colour >> shift & 255), 6) << p.x << "," << p.y;
  }

  CDD9Texture& shown = app->images.At(app->WaitForDrawThread(), 60);
  ASSERT_TRUE(app->saves().LoadThumbnail(7, &shown));
  EXPECT_EQ(shown.width, 1280);
  EXPECT_EQ(shown.height, 720);
  ASSERT_TRUE(app->saves().LoadThumbnail(7, &shown))
      << "a texture that shows a thumbnail takes the next";

  // Saving the slot again replaces the file; a cut file loads nothing.
  ASSERT_TRUE(app->saves().SaveGame(7, nullptr, nullptr));
  EXPECT_TRUE(fs::exists(dir_.path() / "thumb007.thm"));
  // Half of a good file keeps the JPEG header but loses picture data, so the load has to notice
  // the damage beyond the first bytes.
  std::ofstream((dir_.path() / "thumb008.thm").string(), std::ios::binary)
      .write(bytes.data(), long(bytes.size() / 2));
  EXPECT_FALSE(app->saves().LoadThumbnail(8, &shown));
  // Slot 9 was not given a file, so this is the missing-file case next to the cut one.
  EXPECT_FALSE(app->saves().LoadThumbnail(9, &shown));
}

TEST_F(SaveThumbnailTest, AThumbnailOfManyScreensIsRefusedBeforeItIsDecoded) {
  // The start-up's limit: four screens of 1280 x 720.
  app->d3d.Edit(app->WaitForDrawThread()).m_maxPicturePixels = 4ull * 1280 * 720;
  // The limit is 3,686,400 pixels. 2560 x 1440 is exactly that and still passes, so the bound is
  // inclusive; 4000 x 4000 is 16,000,000. 16384 x 240 is 3,932,160, a low picture that is over the
  // limit by its area.
  struct Case {
    int width, height;
    bool shown;
  } cases[] = {{1280, 720, true}, {2560, 1440, true}, {4000, 4000, false}, {16384, 240, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::vector<uint32_t> pixels(size_t(c.width) * size_t(c.height), 0xFF406080u);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(plat::encode_jpeg(plat::PixelView{pixels.data(), c.width, c.height, c.width}, 50, &jpeg));
    // Slot 10 is reused, and opening the stream truncates the file of the case before.
    std::ofstream((dir_.path() / "thumb010.thm").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), long(jpeg.size()));
    CDD9Texture& shown = app->images.At(app->WaitForDrawThread(), 60);
    EXPECT_EQ(app->saves().LoadThumbnail(10, &shown), c.shown);
    // A refused picture must leave the texture empty, which shows as width 0.
    EXPECT_EQ(shown.width, c.shown ? c.width : 0);
    // Empties the texture for the next case; otherwise the width of a picture shown earlier could
    // stand where a refusal expects 0.
    shown.Release();
  }
}

}  // namespace
}  // namespace apptest
