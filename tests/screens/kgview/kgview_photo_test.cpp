// The character viewer's photo in-process: the save dialog it asks with its proposed path in the
// documents folder, the picture written as PNG or JPEG by the chosen name (watermark in, panel
// out), a cancelled dialog, and a write that fails with its box and no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/dialog/dialog_testing.h"
#include "platform/image/image.h"
#include "platform/text/text.h"
#include "tests/screens/kgview/kgview_fixture.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/test_env.h"
#include "tools/demoart/kgview_art.h"

namespace kgviewtest {
namespace {

namespace fs = std::filesystem;
// The point the tests click for the photo button.
constexpr int kPhotoX = 80, kPhotoY = 410;

// Runs with a Documents folder in the test's own home, which makes that folder the one the viewer
// proposes. KGViewWithoutDocuments below leaves it out to reach the other choice.
class KGViewPhotoTest : public KGViewTest {
 protected:
  void SetUp() override {
    // Made before the base set-up runs, so whatever that set-up starts already finds the folder.
    fs::create_directories(box.home() / "Documents");
    KGViewTest::SetUp();
  }
  fs::path Documents() const { return box.home() / "Documents"; }
  // A photo with character 0 shown and the message window on; the dialog answered with path.
  void TakePhoto(const std::optional<std::string>& path) {
    // The answer has to be queued before the click, because the dialog is asked while the click is
    // being handled and nobody is there to answer it. An empty optional stands for a cancelled
    // dialog.
    plat::headless_queue_file_dialog_answers({path});
    Click(kPhotoX, kPhotoY);
    // The photo is over once the viewer is back in its running state, and only then may a test
    // look at files or boxes. A failed ASSERT leaves just this helper, so the calling test still
    // goes on to its own checks.
    ASSERT_TRUE(game->run_until([&] { return Sub() == kKGViewRunning; }, 10));
  }
  void Pose() {
    ASSERT_TRUE(V().shown[0]);  // on the stage from the start
    // The message window is off on entry and this click on its switch turns it on. The photo then
    // has a window in front of the character to show.
    Click(1241, 691);
    ASSERT_EQ(V().messageWindowShown, 1);
  }
  // Uses EXPECT because gtest's ASSERT macros need a function that returns void. When decoding
  // fails the caller still gets an image back, so it checks format and size before it reads
  // pixels.
  plat::Image Read(const fs::path& file) {
    const std::string bytes = testenv::read_file(file);
    plat::Image image;
    EXPECT_TRUE(plat::decode_image(bytes.data(), bytes.size(), &image)) << file;
    return image;
  }
};

TEST_F(KGViewPhotoTest, APngNameGetsAPngOfTheSceneWithTheWatermarkAndWithoutThePanel) {
  Enter();
  Pose();
  const fs::path file = Documents() / "photo.png";
  TakePhoto(file.string());
  const auto requests = plat::headless_file_dialog_requests();
  ASSERT_FALSE(requests.empty());
  const plat::FileDialogRequest& r = requests.back();
  EXPECT_TRUE(r.save);
  EXPECT_EQ(r.title, u"名前を付けて保存");
  EXPECT_EQ(r.default_ext, u"png");
  ASSERT_FALSE(r.filters.empty());
  EXPECT_EQ(r.filters[0].second, u"*.png");
  const std::string proposed = plat::utf16_to_utf8(r.initial_name);
  // rfind with position 0 tests for a prefix. The date and time after the bracket change with each
  // run and cannot be compared here.
  EXPECT_EQ(proposed.rfind(Documents().string() + "/ヴェロミラプラス_(", 0), 0u) << proposed;

  ASSERT_TRUE(fs::exists(file)) << game->dump();
  const plat::Image photo = Read(file);
  EXPECT_EQ(photo.format, plat::ImageFormat::kPng);
  ASSERT_EQ(photo.width, 1280);
  ASSERT_EQ(photo.height, 720);
  EXPECT_TRUE(testenv::probe(photo, kgview_art::kWatermarkX, kgview_art::kWatermarkY,
                             kgview_art::kWatermark));
  // Counts exact matches of the lettering colour with the alpha byte masked off, in an area of 400
  // by 40 pixels. More than 200 of those 16000 must match, which a few stray pixels cannot reach.
  int lettered = 0;  // the game's name on the band
  for (int y = 20; y < 60; ++y)
    for (int x = 440; x < 840; ++x)
      if ((photo.at(x, y) & 0xFFFFFF) == (kgview_art::kWatermarkWords & 0xFFFFFF)) ++lettered;
  EXPECT_GT(lettered, 200) << "the watermark's words";
  // The expected colour is read from the demo's own background picture, so the check follows the
  // art when that is redrawn.
  testenv::Frame background;
  ASSERT_TRUE(testenv::decode_frame(
      testenv::read_file(fs::path(QUILLON_BINARY_DIR) / "demo/work/kgvbg1.png"), &background));
  EXPECT_TRUE(testenv::probe(photo, 20, 100, background.at(20, 100), 3)) << "no panel";
  // Her robe, above the message window.
  EXPECT_TRUE(testenv::probe(photo, 640, 520, kgview_art::Character(0, 0, 0, 0)));
  EXPECT_FALSE(testenv::probe(photo, 600, 650, kgview_art::Character(0, 0, 0, 0), 8))
      << "the message window over the character";
  // Everything is back.
  EXPECT_EQ(V().uiShown, 1);
  EXPECT_TRUE(app->buttons.IsEnabled());
  // The watermark's sprite exists for the picture only: afterwards its index is -1 and the panel's
  // single chip is back in the base slot.
  EXPECT_EQ(V().sprites[KGViewState::kWatermarkSprite].index, -1);
  EXPECT_EQ(Chips(kKGViewBaseSlot, 0, 0).size(), 1u);
}

TEST_F(KGViewPhotoTest, AnyOtherNameGetsAJpegAndCancelGetsNothing) {
  Enter();
  Pose();
  // The upper-case ending is neither .png nor rewritten: the file keeps the chosen name, and its
  // bytes are what prove it a JPEG.
  TakePhoto((Documents() / "photo.JPG").string());
  ASSERT_TRUE(fs::exists(Documents() / "photo.JPG"));
  const std::string bytes = testenv::read_file(Documents() / "photo.JPG");
  EXPECT_EQ(plat::detect_image_format(bytes.data(), bytes.size()), plat::ImageFormat::kJpeg);
  TakePhoto(std::nullopt);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(Documents())) ++files;
  // The one file is the JPEG from before; the cancelled dialog added none.
  EXPECT_EQ(files, 1u);
  EXPECT_TRUE(game->boxes().empty());
}

TEST_F(KGViewPhotoTest, AWriteThatFailsShowsItsBoxWithThePathAndLeavesNoFile) {
  Enter();
  // A plain file where the chosen folder should be: no write can go there.
  testenv::write_file(Documents() / "blocker", "x");
  const fs::path file = Documents() / "blocker" / "photo.png";
  TakePhoto(file.string());
  const auto boxes = game->boxes();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string text = plat::utf16_to_utf8(boxes[0].text);
  EXPECT_NE(text.find(file.string()), std::string::npos) << text;
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(Documents())) ++files;
  EXPECT_EQ(files, 1u) << "only the blocker";
  EXPECT_EQ(Sub(), kKGViewRunning);
}

class KGViewWithoutDocuments : public KGViewTest {};

TEST_F(KGViewWithoutDocuments, OffersThePicturesFolderMadeForThePhoto) {
  Enter();
  // Requests add up over the run, so the test compares with the count before the click.
  const size_t asked = plat::headless_file_dialog_requests().size();
  plat::headless_queue_file_dialog_answers({std::nullopt});
  Click(kPhotoX, kPhotoY);
  ASSERT_TRUE(game->run_until([&] { return Sub() == kKGViewRunning; }, 10));
  const auto requests = plat::headless_file_dialog_requests();
  ASSERT_EQ(requests.size(), asked + 1) << "the dialog is asked";
  const std::string offered = plat::utf16_to_utf8(requests.back().initial_name);
  const std::string pictures = (box.home() / "Pictures").string() + "/";
  EXPECT_EQ(offered.rfind(pictures, 0), 0u) << offered;
  // The dialog was cancelled, so the folder's existence does not depend on a photo being written.
  EXPECT_TRUE(fs::is_directory(box.home() / "Pictures"));
  for (const auto& b : game->boxes())
    EXPECT_NE(b.text, u"ドキュメントフォルダを取得できませんでした");
  EXPECT_EQ(V().uiShown, 1);
}

}  // namespace
}  // namespace kgviewtest
