// Whole-program runs of the character viewer over the demo: entered from the title's extras,
// posed, dressed and dragged; its message window edited through the text dialog on screen; and
// photos saved through the save dialog into a documents folder whose name the program's code
// page cannot spell.
#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/save_data.h"
#include "app/system_data.h"
#include "platform/image/image.h"
#include "tests/support/demo_layout.h"
#include "tests/support/demo_pictures.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/game_run.h"
#include "tools/demoart/kgview_art.h"

namespace {

using namespace testenv::demo_layout;
namespace fs = std::filesystem;
namespace art = kgview_art;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

constexpr int kEnter = 0x1C, kEscape = 0x01, kTab = 0x0F, kDown = 0xD0;
constexpr int kCharX = 1222, kChar0Y = 169;
constexpr int kSizeUpX = 245, kSizeUpY = 109;
constexpr int kSwitchX = 1241, kSwitchY = 691, kTextX = 1160, kTextY = 690;
constexpr int kPhotoX = 80, kPhotoY = 410;
// The top left of the units digit of the counters (whose cells start at x 210, y 96 + 42 row).
constexpr int kDigitCornerX = 211;
// The viewer's first background as the build drew it.
const Frame& FirstBackground() {
  static const Frame picture = testenv::demo_work_picture("kgvbg1.png");
  return picture;
}
// The frame shows the first background at (x, y): no panel, button or character there.
::testing::AssertionResult ShowsBackground(const Frame& f, int x, int y) {
  if (FirstBackground().width != 1280) return ::testing::AssertionFailure() << "no background";
  return testenv::probe(f, x, y, FirstBackground().at(x, y), 3);
}
// "Ảnh" has no spelling in the program's code page.
constexpr const char* kDocumentsName = "Ảnh 写真";

class KGViewRunTest : public ::testing::Test {
 protected:
  KGViewRunTest() : box(Sandbox::Install::demo) {
    box.skip_logos();
  }
  void SetUp() override {
    // A first run leaves the system data, which then marks a route as seen.
    GameRun first(box);
    first.script(GameScript().wait(60).close().answer_query(true));
    ASSERT_EQ(first.run(), 0) << first.report();
    const std::string bytes = testenv::read_file(box.save_folder() / "system.dat");
    SystemData s;
    PersistentValues v;
    ASSERT_EQ(DecodeSystemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               box.identity().title.c_str(), box.identity().mode.c_str(), &s, &v),
              SystemDataStatus::kLoaded);
    v.globalFlags[11] = 1;
    const std::vector<uint8_t> out = EncodeSystemData(s, v, s.playTime, 0x2468ACE1u);
    testenv::write_file(box.save_folder() / "system.dat", std::string(out.begin(), out.end()));
    fs::create_directories(documents());
    fs::create_directories(box.config_home());
    testenv::write_file(box.config_home() / "user-dirs.dirs",
                        std::string("XDG_DOCUMENTS_DIR=\"$HOME/") + kDocumentsName + "\"\n");
  }
  fs::path documents() const { return box.home() / kDocumentsName; }
  // Title, extras, viewer: the viewer runs once the script stands after this.
  static GameScript InViewer() {
    GameScript s;
    s.wait(60).click(kExtrasX, kTitleMenuY).wait(30).click(1090, 630).wait(40);
    return s;
  }
  std::vector<fs::path> photos() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(documents())) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string frames(const std::vector<int>& list) {
    std::string s;
    for (int n : list) s += (s.empty() ? "" : ",") + std::to_string(n);
    return s;
  }

  Sandbox box;
};

TEST_F(KGViewRunTest, ThePanelPosesDressesAndDragsACharacter) {
  GameScript s = InViewer();
  const int entered = s.frame() - 1;
  // The first character stands on the stage from the start; her own button hides and shows her.
  s.click(kCharX, kChar0Y).wait(10);
  const int taken = s.frame() - 1;
  s.click(kCharX, kChar0Y).wait(10);
  const int shown = s.frame() - 1;
  s.click(kSizeUpX, kSizeUpY).wait(10);
  const int larger = s.frame() - 1;
  // Press on empty space, move left by 200 while held, let go.
  s.pointer(1100, 600).wait(2).button(0, true).wait(2).pointer(900, 600).wait(4).button(0, false)
      .wait(4);
  const int dragged = s.frame() - 1;
  // Far to the left: held at the left limit; then 179 to the right of that limit.
  s.pointer(1100, 600).wait(2).button(0, true).wait(2).pointer(0, 600).wait(4).button(0, false)
      .wait(4);
  s.pointer(1100, 600).wait(2).button(0, true).wait(2).pointer(1279, 600).wait(4)
      .button(0, false).wait(4);
  const int clamped = s.frame() - 1;
  s.button(1, true).wait(2).button(1, false).wait(6);
  const int hidden = s.frame() - 1;
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(frames({entered, taken, shown, larger, dragged, clamped, hidden}));
  ASSERT_EQ(run.run(), 0) << run.report();

  const Frame e = run.frame(entered);
  EXPECT_TRUE(testenv::probe(e, 20, 100, art::kPanel));
  // A digit's cell is read by its colour at a corner, clear of the numeral drawn on it.
  EXPECT_TRUE(testenv::probe(e, kDigitCornerX, 97, art::Digit(1))) << "the size counter shows 1";
  EXPECT_TRUE(testenv::probe(e, kDigitCornerX, 265, art::Digit(1))) << "the face counter shows 1";
  EXPECT_TRUE(testenv::probe(e, 1170, 133, art::kMarker));
  EXPECT_TRUE(testenv::probe(e, 640, 600, art::Character(0, 0, 0, 0)));
  EXPECT_TRUE(ShowsBackground(run.frame(taken), 640, 600));
  EXPECT_TRUE(testenv::probe(run.frame(shown), 640, 600, art::Character(0, 0, 0, 0)));
  const Frame l = run.frame(larger);
  EXPECT_TRUE(testenv::probe(l, 640, 600, art::Character(0, 1, 0, 0)));
  EXPECT_TRUE(testenv::probe(l, kDigitCornerX, 97, art::Digit(2))) << "the size counter shows 2";
  const Frame d = run.frame(dragged);  // x 440: the 320-wide picture spans 280 .. 600
  EXPECT_TRUE(testenv::probe(d, 450, 600, art::Character(0, 1, 0, 0)));
  EXPECT_TRUE(ShowsBackground(d, 700, 600));
  const Frame c = run.frame(clamped);  // -160 + 179 = 19: the picture spans -141 .. 179
  EXPECT_TRUE(testenv::probe(c, 100, 600, art::Character(0, 1, 0, 0)));
  EXPECT_TRUE(ShowsBackground(c, 200, 600));
  const Frame h = run.frame(hidden);
  EXPECT_TRUE(ShowsBackground(h, 20, 100)) << "the panel is hidden";
  EXPECT_TRUE(testenv::probe(h, 100, 600, art::Character(0, 1, 0, 0)));
}

TEST_F(KGViewRunTest, TheTextDialogSetsTheSpeakerAndTheLinesOfTheWindow) {
  GameScript s = InViewer();
  s.click(kSwitchX, kSwitchY).wait(6);
  // OK has the first focus: Tab to Cancel, to the names, the second name, Tab to the text.
  s.click(kTextX, kTextY).wait(4);
  s.scan_key(kTab).wait(2).scan_key(kTab).wait(2).scan_key(kDown).wait(2).scan_key(kTab).wait(2);
  s.text("Hello").wait(2).scan_key(kEnter).wait(2).text("World").wait(2);
  s.scan_key(kTab).wait(2).scan_key(kEnter).wait(10);
  // A text with "&": the check's box, the dialog stays, Escape keeps the last text.
  s.click(kTextX, kTextY).wait(4);
  s.scan_key(kTab).wait(2).scan_key(kTab).wait(2).scan_key(kTab).wait(2).text("a&b").wait(2);
  s.scan_key(kTab).wait(2).scan_key(kEnter).wait(6).scan_key(kEscape).wait(10);
  s.close().answer_query(true);
  GameRun run(box);
  // No game frame runs while a dialog is open: the last frame shows what both dialogs left.
  run.script(s).answers({"ok"}).frames("every 5");
  ASSERT_EQ(run.run(), 0) << run.report();

  const std::vector<Frame> dialogs = run.dialog_frames();
  ASSERT_FALSE(dialogs.empty()) << run.report();
  EXPECT_TRUE(testenv::probe(dialogs.front(), 20, 100, art::kPanel)) << "over the frozen frame";

  const auto boxes = run.boxes();
  ASSERT_GE(boxes.size(), 1u) << run.report();
  EXPECT_EQ(boxes[0].caption, "入力エラー");
  EXPECT_EQ(boxes[0].text, "不正な文字が使用されました");

  // The last frame before the quit question's panel.
  std::vector<int> numbers = run.frame_numbers();
  while (!numbers.empty() && testenv::demo_query_shown(run.frame(numbers.back()))) numbers.pop_back();
  ASSERT_FALSE(numbers.empty());
  {
    const Frame f = run.frame(numbers.back());
    EXPECT_TRUE(testenv::probe(f, 90, 500, art::Face(1, 0))) << "the second speaker's face";
    auto lit = [&](int top) {
      int count = 0;
      for (int y = top; y < top + 30; ++y)
        for (int x = 247; x < 600; ++x)
          if ((f.at(x, y) & 0xFFFFFF) == 0xFFFFFF) ++count;
      return count;
    };
    EXPECT_GT(lit(571), 10) << "line 1";
    EXPECT_GT(lit(611), 10) << "line 2";
    EXPECT_EQ(lit(651), 0) << "no line 3";
    int plate = 0;
    for (int y = 522; y < 550; ++y)
      for (int x = 280; x < 370; ++x)
        if ((f.at(x, y) & 0xFFFFFF) == 0xFFFFFF) ++plate;
    EXPECT_GT(plate, 10) << "the name on its plate";
  }
}

TEST_F(KGViewRunTest, PhotosAreSavedAsTheirNamesSayOnlyWhenAndWhereThePlayerChooses) {
  const std::string folder = documents().string();
  GameScript s = InViewer();
  s.click(kSwitchX, kSwitchY).wait(6);
  // 1: the proposed name as it is.
  s.click(kPhotoX, kPhotoY).wait(6).scan_key(kEnter).wait(10);
  // 2: a JPEG name.
  s.click(kPhotoX, kPhotoY).wait(6).text(folder + "/b.jpg").wait(2).scan_key(kEnter).wait(10);
  // 3: cancelled.
  s.click(kPhotoX, kPhotoY).wait(6).scan_key(kEscape).wait(10);
  // 4: a file that is there: the replace question answered No, then cancelled.
  s.click(kPhotoX, kPhotoY).wait(6).text(folder + "/old.png").wait(2).scan_key(kEnter).wait(6);
  s.scan_key(kEscape).wait(10);
  // 5: a folder that cannot be written.
  s.click(kPhotoX, kPhotoY).wait(6).text(folder + "/blocker/c.png").wait(2).scan_key(kEnter)
      .wait(10);
  s.close().answer_query(true);
  testenv::write_file(documents() / "blocker", "x");
  testenv::write_file(documents() / "old.png", "keep me");
  GameRun run(box);
  // Five dialogs and their photos: a loaded machine takes longer than the usual watchdog.
  run.script(s).answers({"no", "ok"}).start_time("2026-03-07 09:30:00").watchdog(std::chrono::seconds(180));
  ASSERT_EQ(run.run(), 0) << run.report();

  const std::vector<fs::path> files = photos();
  // The JPEG, the blocker, the kept file and the PNG.
  ASSERT_EQ(files.size(), 4u) << run.report();
  const fs::path png = files[3];
  EXPECT_EQ(testenv::read_file(documents() / "old.png"), "keep me");
  EXPECT_EQ(png.filename().string().rfind("ヴェロミラプラス_(20260307)_(0930", 0), 0u) << png;
  EXPECT_EQ(files[0].filename(), "b.jpg");
  const std::string pngBytes = testenv::read_file(png);
  plat::Image photo;
  ASSERT_TRUE(plat::decode_image(pngBytes.data(), pngBytes.size(), &photo));
  EXPECT_EQ(photo.format, plat::ImageFormat::kPng);
  ASSERT_EQ(photo.width, 1280);
  ASSERT_EQ(photo.height, 720);
  EXPECT_TRUE(testenv::probe(photo, art::kWatermarkX, art::kWatermarkY, art::kWatermark));
  EXPECT_TRUE(ShowsBackground(photo, 20, 100)) << "no panel";
  EXPECT_TRUE(ShowsBackground(photo, 1200, 300)) << "no character buttons";
  EXPECT_TRUE(testenv::probe(photo, 90, 500, art::Face(0, 0))) << "the message window";
  const std::string jpeg = testenv::read_file(files[0]);
  EXPECT_EQ(plat::detect_image_format(jpeg.data(), jpeg.size()), plat::ImageFormat::kJpeg);

  const auto boxes = run.boxes();
  ASSERT_GE(boxes.size(), 2u) << run.report();
  EXPECT_EQ(boxes[0].answer, 7) << "the replace question, answered No";
  EXPECT_NE(boxes[1].text.find(folder + "/blocker/c.png"), std::string::npos) << boxes[1].text;
}


TEST_F(KGViewRunTest, WithoutADocumentsFolderThePhotoGoesToThePicturesFolderAndTheBoxSaysWhere) {
  // A home with no documents folder, and one whose pictures folder cannot be made either: the
  // photo goes to the pictures folder, made for it, or else to the save folder.
  const struct {
    const char* what;
    bool blockPictures;
  } kCases[] = {{"the pictures folder made", false}, {"the save folder", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(documents());
    testenv::write_file(box.config_home() / "user-dirs.dirs", "");
    fs::remove_all(box.home() / "Pictures");
    fs::remove_all(box.home() / "Documents");
    if (c.blockPictures) {
      testenv::write_file(box.home() / "Pictures", "x");
      testenv::write_file(box.home() / "Documents", "x");
    }
    const fs::path folder = c.blockPictures ? box.save_folder() : box.home() / "Pictures";
    GameScript s = InViewer();
    s.click(kSwitchX, kSwitchY).wait(6);
    s.click(kPhotoX, kPhotoY).wait(6).scan_key(kEnter).wait(10);
    s.close().answer_query(true);
    GameRun run(box);
    run.script(s).answers({"ok"}).start_time("2026-03-07 09:30:00");
    ASSERT_EQ(run.run(), 0) << run.report();
    std::vector<fs::path> made;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".png") made.push_back(e.path());
    ASSERT_EQ(made.size(), 1u) << run.report();
    const auto boxes = run.boxes();
    ASSERT_FALSE(boxes.empty()) << run.report();
    EXPECT_NE(boxes[0].text.find(made[0].string()), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].text.find("ドキュメントフォルダ"), std::string::npos) << boxes[0].text;
    fs::remove(made[0]);
  }
}

}  // namespace
