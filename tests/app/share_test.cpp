// The share library bound from the settings: a stand-in library built by the tests records the
// calls it gets; the credentials it receives are checked against the mask its answer made.
#include "app/share.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/quillon.h"
#include "platform/fs/fs.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/image/image.h"
#include "platform/module/module.h"
#include "tests/media/graphics/texture_test_util.h"
#include "tests/platform/gpu/gpu_test_util.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

// The counts leave out the terminating null. They are the lengths the program accepts, and the
// rows with a short or long value miss them by one.
constexpr char kKey[] = "AbCdEfGhIjKlMnOpQrStUvWxY";                              // 25
constexpr char kSecret[] = "0123456789abcdefghijABCDEFGHIJ0123456789klmnopqrst";  // 50

// The test side of the stand-in library; the program's load shares its state.
struct Double {
  explicit Double(const char* path) : module(plat::load_module(path)) {
    // The symbols come back untyped, so each cast has to repeat the signature of the extern "C"
    // function in the double; the compiler cannot notice a mismatch.
    reset = reinterpret_cast<void (*)(int)>(plat::module_symbol(module, "share_double_reset"));
    log = reinterpret_cast<const char* (*)()>(plat::module_symbol(module, "share_double_log"));
    credentials = reinterpret_cast<int (*)(uint8_t*, uint8_t*)>(
        plat::module_symbol(module, "share_double_credentials"));
    maskByte =
        reinterpret_cast<uint8_t (*)(int)>(plat::module_symbol(module, "share_double_mask_byte"));
  }
  // The function pointers are dead once the module is freed, so nothing may call through them
  // after this.
  ~Double() { plat::free_module(module); }
  // Has to be asserted before any of the four pointers is called.
  bool ready() const { return reset && log && credentials && maskByte; }
  plat::ModuleHandle module;
  void (*reset)(int) = nullptr;
  const char* (*log)() = nullptr;
  int (*credentials)(uint8_t*, uint8_t*) = nullptr;
  uint8_t (*maskByte)(int) = nullptr;
};

class ShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    ASSERT_TRUE(double_.ready());
    // The log is a global of the library and survives as long as the library stays loaded, so it
    // is emptied before each test.
    double_.reset(8);
    save_ = dir_.path() / "save";
    fs::create_directories(save_);
    app_ = std::make_unique<CQuillon>();
    app_->env.installFolder = plat::from_os_path(dir_.path().string()).c_str();
    app_->env.saveFolder = plat::from_os_path(save_.string()).c_str();
  }
  // The app goes last: releasing the library and the textures both work through it, and the
  // textures also need its wait for the draw thread.
  void TearDown() override {
    app_->ReleaseShareLibrary();
    for (CDD9Texture& t : app_->images.All(app_->WaitForDrawThread())) t.Release();
    app_.reset();
  }
  // Rewrites the whole file on each call, so nothing of an earlier row remains. The stream is a
  // temporary that closes at the end of the statement, which puts the text on disk before
  // BindShareLibrary() reads it.
  void WriteSettings(const std::string& library, const std::string& key = kKey,
                     const std::string& secret = kSecret) {
    std::ofstream((dir_.path() / "Quillon.ini").string())
        << "[general]\nwindow=true\n[share]\nlibrary=" << library << "\nkey=" << key
        << "\nsecret=" << secret << "\nstatus=Playing now\n";
  }

  // Declared first and so destroyed last, which keeps the double loaded until the other members
  // are gone.
  Double double_{SHARE_DOUBLE};
  testenv::TempDir dir_;
  fs::path save_;
  std::unique_ptr<CQuillon> app_;
};

TEST_F(ShareTest, TheFeatureStaysOffWithoutAUsableLibraryOrCredentials) {
  struct Case {
    const char* what;
    // Each row spoils one setting and keeps the others valid. The short key has 24 characters, the
    // long one 26 and the short secret 49. The bare name and the relative path point at the right
    // file name, yet only an absolute path is accepted.
    std::string library, key, secret;
  } cases[] = {
      {"no library", "", kKey, kSecret},
      {"a bare name", fs::path(SHARE_DOUBLE).filename().string(), kKey, kSecret},
      {"a relative path", "./" + fs::path(SHARE_DOUBLE).filename().string(), kKey, kSecret},
      {"no such file", (dir_.path() / "none.so").string(), kKey, kSecret},
      {"a short key", SHARE_DOUBLE, std::string(kKey).substr(1), kSecret},
      {"a long key", SHARE_DOUBLE, std::string(kKey) + "Z", kSecret},
      {"no secret", SHARE_DOUBLE, kKey, ""},
      {"a short secret", SHARE_DOUBLE, kKey, std::string(kSecret).substr(0, 49)},
  };
  for (const Case& c : cases) {
    WriteSettings(c.library, c.key, c.secret);
    EXPECT_FALSE(app_->BindShareLibrary()) << c.what;
    EXPECT_FALSE(app_->shareAvailable) << c.what;
    // Holds for the rows with a good library path too: wrong credentials leave no module behind.
    EXPECT_EQ(app_->shareLibrary.module, nullptr) << c.what;
    EXPECT_FALSE(app_->ShareScreenshot()) << c.what;
    EXPECT_STREQ(double_.log(), "") << c.what;
  }
  EXPECT_FALSE(fs::exists(save_ / "twitter.png"));
}

TEST_F(ShareTest, ALibraryWithoutTheDialogIsNotBoundButStaysLoadedUntilExit) {
  // Loaded from a different file than double_, so it has a log of its own, and that is the one to
  // check here.
  Double partial(SHARE_DOUBLE_WITHOUT_DIALOG);
  ASSERT_TRUE(partial.ready());
  partial.reset(8);
  WriteSettings(SHARE_DOUBLE_WITHOUT_DIALOG);
  EXPECT_FALSE(app_->BindShareLibrary());
  EXPECT_FALSE(app_->shareAvailable);
  EXPECT_FALSE(app_->shareLibrary.available);
  // The module is kept although available is false, so a release is still needed after a failed
  // bind.
  EXPECT_NE(app_->shareLibrary.module, nullptr);
  EXPECT_FALSE(app_->ShareScreenshot());
  EXPECT_STREQ(partial.log(), "") << "nothing is called on a library that is not bound";
  app_->ReleaseShareLibrary();
  EXPECT_EQ(app_->shareLibrary.module, nullptr);
}

TEST_F(ShareTest, StartUpHandsOverInOrderWithTheCredentialsMaskedByTheAnswer) {
  WriteSettings(SHARE_DOUBLE);
  // The answer's length decides the mask: none, its first 8 bytes, or the whole challenge
  // for an answer said to be longer than it.
  for (int answer : {0, 8, 40}) {
    // Must come before the bind, because the bind sends the challenge and the answer length is
    // read at that moment.
    double_.reset(answer);
    ASSERT_TRUE(app_->BindShareLibrary()) << answer;
    EXPECT_TRUE(app_->shareAvailable);
    // The mask has to exist before the credentials go out, so ChangeKey comes ahead of SetAPIKey.
    // The 32 is the length of the challenge.
    EXPECT_EQ(std::string(double_.log()), "ChangeKey(32) SetStorePath(" + save_.string() +
                                              ") SetAPIKey(25,50) SetStatus(Playing now)")
        << answer;
    // The reported length is capped at the challenge: 0 gives no mask, 8 gives 8 bytes and 40
    // gives 32.
    const int maskLength = answer > 32 ? 32 : answer;
    ASSERT_EQ(app_->shareLibrary.mask.size(), size_t(maskLength));
    uint8_t key[64], secret[64];
    // The double packs both lengths into one number, 25 * 100 + 50 = 2550. The buffers are as
    // large as its own 64-byte stores, so its copy cannot run over.
    ASSERT_EQ(double_.credentials(key, secret), 2550);
    for (int i = 0; i < 25; ++i) {
      // The double answers with challenge XOR mask byte, so XOR with the challenge gives the mask
      // byte back whatever the challenge was. With an 8-byte mask, i = 9 uses byte 1, 0x44, and
      // 'j' (0x6A) arrives as 0x2E. Without a mask the zero avoids a modulo by 0 and expects plain
      // text.
      const uint8_t m = maskLength ? double_.maskByte(i % maskLength) : 0;
      EXPECT_EQ(key[i], uint8_t(kKey[i] ^ m)) << answer << " " << i;
    }
    // The secret starts again at mask byte 0 and does not go on from where the key ended.
    for (int i = 0; i < 50; ++i) {
      const uint8_t m = maskLength ? double_.maskByte(i % maskLength) : 0;
      EXPECT_EQ(secret[i], uint8_t(kSecret[i] ^ m)) << answer << " " << i;
    }
    app_->ReleaseShareLibrary();
    EXPECT_FALSE(app_->shareAvailable);
    EXPECT_TRUE(app_->shareLibrary.mask.empty());
  }
}

TEST_F(ShareTest, WithoutAPictureTheDialogOpensWithNone) {
  WriteSettings(SHARE_DOUBLE);
  ASSERT_TRUE(app_->BindShareLibrary());
  // Drops the calls the bind made, so the log holds only those of the request.
  double_.reset(8);
  // No device: nothing can be captured, so no JPEG is written.
  EXPECT_TRUE(app_->ShareScreenshot());
  EXPECT_STREQ(double_.log(), "SetImage(null) DoModal(0)");
  EXPECT_FALSE(fs::exists(save_ / "twitter.png"));
}

TEST_F(ShareTest, ASaveFolderTooLongForThePathBufferSendsNoPicture) {
  WriteSettings(SHARE_DOUBLE);
  ASSERT_TRUE(app_->BindShareLibrary());
  double_.reset(8);
  // Changed after the bind, which has already handed the shorter path to SetStorePath. The 250
  // characters make the picture path too long, and the dialog still opens, without a picture.
  app_->env.saveFolder = plat::from_os_path((save_ / std::string(250, 'd')).string()).c_str();
  EXPECT_TRUE(app_->ShareScreenshot());
  EXPECT_STREQ(double_.log(), "SetImage(null) DoModal(0)");
}

TEST_F(ShareTest, TheCapturedSceneGoesToTheDialogAsAJpeg) {
  plat::gpu::set_adapter_profiles({plat::gpu::default_adapter_profile()});
  plat::WindowHandle window = gputest::test_window(1280, 720);
  CD3D9& d = app_->d3d.Edit(app_->WaitForDrawThread());
  d.SetWindow(window);
  d.SetMode(1280, 720, plat::gpu::kFormatX8R8G8B8);
  ASSERT_EQ(1, d.EnumerateAdapters());
  ASSERT_TRUE(d.CreateDevice(0, true));
  ASSERT_TRUE(d.BeginScene());
  // The scene is one flat colour with red 0x30, green 0x60 and blue 0xC0, so a single pixel is
  // enough to recognise it in the picture.
  ASSERT_EQ(plat::gpu::kOk, d.GetDevice()->clear(0, nullptr, 1, 0xFF3060C0, 1.0f, 0));
  ASSERT_TRUE(d.EndScene());
  // The watermark: transparent but for a white block in the top left corner.
  std::vector<uint32_t> mark(size_t(1280) * 720, 0);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) mark[size_t(y) * 1280 + size_t(x)] = 0xFFFFFFFF;
  testenv::write_file(dir_.path() / "mark.kg", texturetest::KGFromPixels(1280, 720, mark));
  // The watermark is packed under the name twitwm.kg into chip.fpk in the install folder, where
  // the program looks for it.
  ASSERT_EQ(testenv::run("'" + testenv::tool_path("fpk").string() + "' pack '" +
                         (dir_.path() / "chip.fpk").string() + "' 'twitwm.kg=" +
                         (dir_.path() / "mark.kg").string() + "' >/dev/null"),
            0);
  WriteSettings(SHARE_DOUBLE);
  ASSERT_TRUE(app_->BindShareLibrary());
  // Two requests in a row: the second picture replaces the first.
  for (int request = 0; request < 2; ++request) {
    double_.reset(8);
    EXPECT_TRUE(app_->ShareScreenshot());
    const fs::path picture = save_ / "twitter.png";
    EXPECT_EQ(std::string(double_.log()), "SetImage(" + picture.string() + ") DoModal(0)");
    const std::string bytes = testenv::read_file(picture.string());
    plat::Image image;
    ASSERT_TRUE(plat::decode_image(bytes.data(), bytes.size(), &image));
    EXPECT_EQ(image.format, plat::ImageFormat::kJpeg);
    EXPECT_EQ(image.width, 1280);
    // The low byte is blue and bits 16 to 23 are red. JPEG is lossy, hence the tolerance of 6. The
    // point (640, 360) lies outside the white block and shows the scene; (60, 60) lies inside it.
    EXPECT_NEAR(int(image.at(640, 360) & 255), 0xC0, 6);
    EXPECT_NEAR(int(image.at(640, 360) >> 16 & 255), 0x30, 6);
    EXPECT_NEAR(int(image.at(60, 60) >> 16 & 255), 0xFF, 6) << "the watermark";
    EXPECT_NEAR(int(image.at(60, 60) & 255), 0xFF, 6) << "the watermark";
    EXPECT_TRUE(app_->images[kShareWatermarkSlot].tiles.empty())
        << "the watermark's slot is freed again";
  }
  // The textures are released while their device still exists, then the device, then the window it
  // draws to. TearDown() repeats the first two steps on what is already empty.
  app_->ReleaseShareLibrary();
  for (CDD9Texture& t : app_->images.All(app_->WaitForDrawThread())) t.Release();
  d.ReleaseDevice();
  plat::destroy_window(window);
  plat::gpu::set_adapter_profiles({});
}

TEST(ShareMask, RepeatsTheMaskOverTheKey) {
  ShareLibrary library;
  library.mask = {1, 2, 3};
  const uint8_t source[7] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
  uint8_t out[7];
  // The mask starts over after its third byte: 0x40 meets 1 again and becomes 0x41, and 0x70
  // becomes 0x71.
  library.MaskKey(source, out, 7);
  const uint8_t expected[7] = {0x11, 0x22, 0x33, 0x41, 0x52, 0x63, 0x71};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  library.Clear();
  EXPECT_TRUE(library.mask.empty());
  // With an empty mask the bytes are copied unchanged.
  library.MaskKey(source, out, 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], source[i]) << i;
}

}  // namespace
