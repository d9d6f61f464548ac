// The resource loaders on the headless device and the manual audio output: pictures of every
// file kind read back exactly, and music of both sound kinds loaded and played.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "platform/audio/audio_testing.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/image/image.h"
#include "tests/app/app_fixture.h"
#include "tests/platform/gpu/gpu_test_util.h"

namespace {

using apptest::AppTest;
using apptest::Quote;

// At 40 pixels a 24-bit row is 120 bytes, already a multiple of four, so the rows built below need
// no padding and the pixel data is 120 * 24 = 2880 bytes.
constexpr int kW = 40, kH = 24;

// Writes v low byte first. Bytes past the fourth are zero, which keeps the shift below 32 and lets
// Le(0, 16) fill the end of a header. Le(0x336699, 3) gives 99 66 33, the blue, green, red order
// of a BMP pixel.
std::string Le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s.push_back(i < 4 ? char(v >> (8 * i) & 0xFF) : char(0));
  return s;
}

// A BMP of one colour: a 14-byte file header and a 40-byte info header put the pixels at offset
// 54. The positive height means rows stored bottom-up, which a single colour cannot reveal.
std::string Bmp24(uint32_t rgb) {
  const int row = (kW * 3 + 3) & ~3;
  std::string px;
  for (int y = 0; y < kH; ++y) {
    std::string r;
    for (int x = 0; x < kW; ++x) r += Le(rgb, 3);
    r.resize(size_t(row), '\0');
    px += r;
  }
  return "BM" + Le(uint32_t(54 + px.size()), 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le(kW, 4) +
         Le(kH, 4) + Le(1, 2) + Le(24, 2) + Le(0, 4) + Le(uint32_t(px.size()), 4) + Le(0, 16) + px;
}

// A failed encoding is reported without stopping the caller, because gtest's ASSERT macros need a
// function that returns void.
std::string Encoded(uint32_t argb, bool jpeg) {
  const std::vector<uint32_t> px(size_t(kW) * kH, argb);
  const plat::PixelView view{px.data(), kW, kH, kW};
  std::vector<uint8_t> out;
  EXPECT_TRUE(jpeg ? plat::encode_jpeg(view, 100, &out) : plat::encode_png(view, true, &out));
  return std::string(out.begin(), out.end());
}

// What the picture decoder makes of a file's first pixel (a JPEG's colour may move a little).
uint32_t Decoded(const std::string& file) {
  plat::Image image;
  EXPECT_TRUE(plat::decode_image(file.data(), file.size(), &image));
  return image.pixels.empty() ? 0 : image.pixels[0];
}

// A failed lock gives an empty vector, so a caller has to assert the size before a loop over the
// colours proves anything.
std::vector<uint32_t> ReadSurface(CDD9Surface& s) {
  std::vector<uint32_t> out;
  if (!s.Lock(nullptr, plat::gpu::kLockReadOnly)) return out;
  // Rows lie a pitch apart and pixels four bytes apart, so the surface must have a 32-bit format.
  // Forcing the top byte to FF leaves alpha out of the comparison.
  for (uint32_t y = 0; y < s.GetHeight(); ++y)
    for (uint32_t x = 0; x < s.GetWidth(); ++x)
      out.push_back(plat::gpu::decode_pixel(s.GetFormat(), s.GetBits() + y * s.GetPitch() + x * 4) |
                    0xFF000000u);
  s.Unlock();
  return out;
}

// Reads tile 0 alone, but with the whole texture's width and height, so the picture must fit in
// one tile. No tiles, or a failed lock, gives an empty vector.
std::vector<uint32_t> ReadTexture(CDD9Texture& t) {
  std::vector<uint32_t> out;
  if (t.tiles.empty()) return out;
  plat::gpu::Texture* tex = t.tiles[0].colourTexture;
  plat::gpu::SurfaceDesc desc;
  tex->get_level_desc(0, &desc);
  plat::gpu::LockedRect lr;
  if (plat::gpu::failed(tex->lock_rect(0, &lr, nullptr, plat::gpu::kLockReadOnly))) return out;
  out = gputest::decode_locked(desc.format, lr, uint32_t(t.width), uint32_t(t.height));
  tex->unlock_rect(0);
  return out;
}

class LoaderDeviceTest : public AppTest {
 protected:
  // The adapter profile goes in before the adapters are enumerated, and the window and mode before
  // the device is created from them.
  void SetUp() override {
    AppTest::SetUp();
    plat::gpu::set_adapter_profiles({plat::gpu::default_adapter_profile()});
    window_ = gputest::test_window(1280, 720);
    app = std::make_unique<CQuillon>();
    app->env.installFolder = P(install()).c_str();
    app->d3d.Edit(app->WaitForDrawThread()).SetWindow(window_);
    app->d3d.Edit(app->WaitForDrawThread()).SetMode(1280, 720, plat::gpu::kFormatX8R8G8B8);
    app->d3d.Edit(app->WaitForDrawThread()).m_managedPool = 1;
    // One profile was set, so one adapter must turn up before adapter 0 is used. A fatal failure
    // here skips the test body, but TearDown still runs.
    ASSERT_EQ(1, app->d3d.Edit(app->WaitForDrawThread()).EnumerateAdapters());
    ASSERT_TRUE(app->d3d.Edit(app->WaitForDrawThread()).CreateDevice(0, true));
  }
  // The application goes before the window its device was given. The window is still null if SetUp
  // stopped before making it.
  void TearDown() override {
    app.reset();
    if (window_) plat::destroy_window(window_);
    plat::gpu::set_adapter_profiles({});
    AppTest::TearDown();
  }
  // Leaves archiveCode as it is, so a test that wants another archive sets the code itself. Music
  // entries are filled through it too.
  static void SetImage(ResourceEntry& e, const char* name, int32_t type) {
    e.name = name;
    e.type = type;
  }
  // Runs the external kg tool on a PNG of one colour and returns the file it writes. Both
  // temporary files are overwritten by the next call.
  std::string KG(uint32_t argb) {
    testenv::write_file(tmp_ / "k.png", Encoded(argb, false));
    const std::string cmd = Quote(testenv::tool_path("kg").string()) + " encode " +
                            Quote((tmp_ / "k.png").string()) + " " +
                            Quote((tmp_ / "k.kg").string());
    EXPECT_EQ(0, testenv::run(cmd)) << cmd;
    return testenv::read_file(tmp_ / "k.kg");
  }
  plat::WindowHandle window_ = nullptr;
  std::unique_ptr<CQuillon> app;
};

TEST_F(LoaderDeviceTest, PicturesOfEveryKindReadBackExactly) {
  const std::string bmp = Bmp24(0x336699), png = Encoded(0xFFC08040u, false),
                    jpeg = Encoded(0xFF808080u, true);
  Pack("cg.fpk", {{"A.BMP", bmp}, {"B.PNG", png}, {"C.JPG", jpeg}, {"D.KG", KG(0xFF10E020u)}});
  SetImage(app->tables().Tables().image[0], "A.BMP", kResourcePicture);
  SetImage(app->tables().Tables().image[1], "B.PNG", kResourcePicture);
  SetImage(app->tables().Tables().image[2], "C.JPG", kResourcePicture);
  SetImage(app->tables().Tables().image[3], "D.KG", kResourceKG);
  struct Case {
    int32_t id;
    uint32_t colour;
  };
  // PNG and BMP must match the source colour bit for bit. JPEG is lossy, so its expected value is
  // what the decoder itself makes of the same bytes.
  const Case cases[] = {{0, 0xFF336699u}, {1, 0xFFC08040u}, {2, Decoded(jpeg)}};
  for (const Case& c : cases) {
    ASSERT_TRUE(app->loaders().LoadCG(c.id, 0)) << c.id;
    EXPECT_EQ(uint32_t(kW), app->surfaces[0].GetWidth());
    const std::vector<uint32_t> px = ReadSurface(app->surfaces.At(app->WaitForDrawThread(), 0));
    ASSERT_EQ(size_t(kW) * kH, px.size());
    for (uint32_t p : px) ASSERT_EQ(c.colour, p) << c.id;
  }
  ASSERT_TRUE(app->loaders().LoadKG(3, 12));
  const std::vector<uint32_t> kg = ReadTexture(app->images.At(app->WaitForDrawThread(), 12));
  ASSERT_EQ(size_t(kW) * kH, kg.size());
  for (uint32_t p : kg) ASSERT_EQ(0xFF10E020u, p);

  // The black picture fills the whole logical screen.
  ASSERT_TRUE(app->loaders().LoadCG(kBlackImageId, 1));
  EXPECT_EQ(1280u, app->surfaces[1].GetWidth());
  EXPECT_EQ(720u, app->surfaces[1].GetHeight());
  for (uint32_t p : ReadSurface(app->surfaces.At(app->WaitForDrawThread(), 1)))
    ASSERT_EQ(0xFF000000u, p);
  // Index 1280 * 719 + 1279 is the last pixel of the screen; at() throws if the surface came back
  // shorter.
  ASSERT_TRUE(app->loaders().LoadCG(kWhiteImageId, 1));
  EXPECT_EQ(0xFFFFFFFFu,
            ReadSurface(app->surfaces.At(app->WaitForDrawThread(), 1)).at(1280 * 719 + 1279));
  EXPECT_TRUE(Boxes().empty());
}

// A resumed scene shows the picture its save names, and none when the save names none.
TEST_F(LoaderDeviceTest, AResumedSceneLoadsItsPictureOrReleasesTheLastOne) {
  Pack("cg.fpk", {{"A.BMP", Bmp24(0x336699)}});
  SetImage(app->tables().Tables().image[0], "A.BMP", kResourcePicture);
  app->ResetGameState();
  app->game.backgroundId = 0;
  ASSERT_TRUE(app->ResumeScene());
  ASSERT_NE(app->surfaces[0].GetSurface(), nullptr);
  const std::vector<uint32_t> px = ReadSurface(app->surfaces.At(app->WaitForDrawThread(), 0));
  ASSERT_EQ(size_t(kW) * kH, px.size());
  EXPECT_EQ(px[0], 0xFF336699u);
  // With -1 the scene names no picture, so the surface filled by the first resume must be gone
  // after the second.
  app->game.backgroundId = -1;
  ASSERT_TRUE(app->ResumeScene());
  EXPECT_EQ(app->surfaces[0].GetSurface(), nullptr);
}

TEST_F(LoaderDeviceTest, MusicOfBothKindsLoadsAndPlays) {
  plat::AudioConfig config;
  // The manual backend has to be configured before Init opens the device.
  config.backend = plat::AudioBackend::Manual;
  plat::configure_audio(config);
  ASSERT_TRUE(app->sound().device().Init(nullptr, false));
  std::string pcm;
  // One second of a sawtooth from -10000 upwards in steps of 97. The first sample, -10000, is D8F0
  // in 16 bits and is stored as F0 D8.
  for (int i = 0; i < 22050; ++i) pcm += Le(uint32_t(int16_t((i * 97) % 20000 - 10000)), 2);
  // An 18-byte format chunk: PCM, mono, 22050 Hz, 44100 bytes a second, 2 bytes a frame, 16 bits,
  // no extra data.
  const std::string fmt =
      Le(1, 2) + Le(1, 2) + Le(22050, 4) + Le(44100, 4) + Le(2, 2) + Le(16, 2) + Le(0, 2);
  // The RIFF size leaves out its own 8-byte header: 4 + 8 + 18 + 8 + 44100 = 44138.
  const std::string wav = "RIFF" + Le(uint32_t(4 + 8 + fmt.size() + 8 + pcm.size()), 4) + "WAVE" +
                          "fmt " + Le(uint32_t(fmt.size()), 4) + fmt + "data" +
                          Le(uint32_t(pcm.size()), 4) + pcm;
  testenv::write_file(tmp_ / "w.wav", wav);
  ASSERT_EQ(0, testenv::run("oggenc -Q -o " + Quote((tmp_ / "m.ogg").string()) + " " +
                            Quote((tmp_ / "w.wav").string())));
  Pack("bgm.fpk", {{"m.ogg", testenv::read_file(tmp_ / "m.ogg")}});
  Pack("bgm2.fpk", {{"w.wav", wav}});
  SetImage(app->tables().Tables().bgm[0], "m.ogg", kResourceOgg);
  SetImage(app->tables().Tables().bgm[1], "w.wav", kResourceSound);
  app->tables().Tables().bgm[1].archiveCode = kArchiveSecond;
  // Id 0 must fill only the Ogg object and id 1 only the wave object, so the second round also
  // shows that the first object was dropped.
  for (int32_t id : {0, 1}) {
    ASSERT_TRUE(app->loaders().LoadBGM(id)) << id;
    EXPECT_EQ(id == 0, app->sound().bgm().ogg != nullptr) << id;
    EXPECT_EQ(id == 1, app->sound().bgm().wav != nullptr) << id;
    ASSERT_NE(nullptr, app->sound().bgm().active->m_buffer) << id;
    EXPECT_TRUE(app->sound().bgm().PlayLoop()) << id;
    app->sound().bgm().Stop();
  }
  // The channel lets go of its sound before the device that sound was loaded on is released.
  app->sound().bgm().Release();
  app->sound().device().Release();
}

}  // namespace
