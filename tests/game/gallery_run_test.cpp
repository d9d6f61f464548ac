// Whole-program runs of the demo's CG gallery and reminiscence from the title's extras, over a
// "system.dat" with chosen seen marks and flags: the page's thumbnails, frames and percentage,
// viewing seen variants and scrolling a wide picture, replays of a seen and of an appended scene
// coming back to the page, the completion flags, the tabs between both screens, and no seen mark
// made by looking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/save_data.h"
#include "tests/support/demo_layout.h"
#include "tests/support/demo_pictures.h"
#include "tests/support/game_run.h"
#include "tools/demoart/gallery_art.h"

namespace {

using namespace testenv::demo_layout;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// The extras menu's gallery and reminiscence cells.
constexpr int kGalleryX = 240, kReminiscenceX = 400;
// The extras menu's back cell in its normal look (as the title's runs see it).
constexpr int kExtrasBackX = 1179, kCellY = 617;
constexpr uint32_t kCellNormal = 0xFF161734u;
// The demo's pictures by image id (demo/tables/bmp.txt), as demo/data/CG.DEF groups them:
// group 0 slot 0 GALA1..3, slot 1 GALWIDE, slot 2 GALKG, slot 3 GALC; group 1 slot 0 GALB.
constexpr int kGala1 = 100, kGala2 = 101, kGala3 = 102, kWide = 103, kKG = 104, kGalc = 105,
              kGalb = 106;
// Seen flags of the reminiscence's scenes (demo/data/specialscene.txt).
constexpr int kScene00 = 100, kScene01 = 101, kScene10 = 120;
// The replayed scenes' backgrounds: the flat night sky and festival glow of the demo.
constexpr uint32_t kNightSky = 0xFF182048u, kFestival = 0xFFDC8C3Cu;

// Where slot s's thumbnail lies on the page, and its cell c on a thumbnail sheet.
int ThumbLeft(int s) { return 456 + 269 * (s % 3) + 3; }
int ThumbTop(int s) { return 105 + 179 * (s / 3) + 3; }
testenv::PixelRect ThumbCell(int c) { return {255 * (c % 3), 143 * (c / 3), 255, 143}; }
testenv::PixelRect ThumbRect(int s) { return {ThumbLeft(s), ThumbTop(s), 255, 143}; }
// A point inside slot s's thumbnail, and one on its frame outside the thumbnail.
int ThumbX(int s) { return 456 + 269 * (s % 3) + 120; }
int ThumbY(int s) { return 105 + 179 * (s / 3) + 70; }
int FrameX(int s) { return 456 + 269 * (s % 3) + 1; }
int FrameY(int s) { return 105 + 179 * (s / 3) + 1; }
// Percentage digit i (hundreds, tens, ones) on the page, digit d's cell on the parts sheet, and
// the "%" after them.
testenv::PixelRect DigitPlace(int i) { return {1083 + 44 * i, 20, 34, 43}; }
testenv::PixelRect DigitCell(int d) { return {523 + 34 * d, 389, 34, 43}; }
constexpr testenv::PixelRect kPercentSign{1209, 20, 53, 43};
// A digit a player reads at a glance from the screen's distance.
constexpr int kReadableDigit = 24;

// The frame shows the thumbnail sheet's cell c in slot s, and the thumbnail is a picture: more
// than a few colours, not a flat block. The edge the slot's hover outline may cover is left out.
::testing::AssertionResult ShowsThumbnail(const testenv::Frame& frame, int slot,
                                          const testenv::Frame& sheet, int cell) {
  constexpr int kHoverEdge = 5;
  const testenv::PixelRect c = ThumbCell(cell);
  ::testing::AssertionResult shown = testenv::shows_region(
      frame, ThumbLeft(slot) + kHoverEdge, ThumbTop(slot) + kHoverEdge, sheet,
      {c.x + kHoverEdge, c.y + kHoverEdge, c.w - 2 * kHoverEdge, c.h - 2 * kHoverEdge});
  if (!shown) return shown;
  const int colours = testenv::colour_count(frame, ThumbRect(slot));
  if (colours < 12) return ::testing::AssertionFailure() << "a flat thumbnail: " << colours;
  return ::testing::AssertionSuccess();
}

testenv::PixelRect Whole(const testenv::Frame& f) { return {0, 0, f.width, f.height}; }

class GalleryRunTest : public ::testing::Test {
 protected:
  GalleryRunTest() : box(Sandbox::Install::demo) {
    box.skip_logos();
  }

  // A first run that starts and quits, leaving "system.dat"; then the flags and marks given.
  void Prepare(const std::vector<int>& seenPictures, const std::vector<int>& seenScenes) {
    GameRun run(box);
    run.script(GameScript().wait(60).close().answer_query(true));
    ASSERT_EQ(run.run(), 0) << run.report();
    PersistentValues v;
    SystemData s = ReadSystem(&v);
    v.globalFlags[11] = 1;  // a route seen: the extras open the gallery and the reminiscence
    v.globalFlags[10] = 1;  // "CG.DEF", and the switch between both screens
    for (int id : seenPictures) v.cgSeen[size_t(id)] = 1;
    for (int f : seenScenes) v.systemFlags[size_t(f)] = 1;
    WriteSystem(s, v);
  }
  SystemData ReadSystem(PersistentValues* values) {
    const std::string bytes = testenv::read_file(box.save_folder() / "system.dat");
    SystemData s;
    EXPECT_EQ(DecodeSystemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               box.identity().title.c_str(), box.identity().mode.c_str(), &s,
                               values),
              SystemDataStatus::kLoaded);
    return s;
  }
  void WriteSystem(const SystemData& s, const PersistentValues& v) {
    const std::vector<uint8_t> bytes = EncodeSystemData(s, v, s.playTime, 0x2468ACE1u);
    testenv::write_file(box.save_folder() / "system.dat", std::string(bytes.begin(), bytes.end()));
  }
  // Frames are taken as the last one before the next event: s.frame() - 1.
  // From the title into the extras menu, then into one of its screens until its page rests.
  static GameScript Into(int menuX) {
    GameScript s;
    s.wait(60).click(kExtrasX, kTitleMenuY).wait(40).click(menuX, kTitleMenuY).wait(60);
    return s;
  }
  static std::string List(const std::vector<int>& frames) {
    std::string out;
    for (int f : frames) out += (out.empty() ? "" : ",") + std::to_string(f);
    return out;
  }
  static void ClickSlot(GameScript& s, int slot) { s.click(ThumbX(slot), ThumbY(slot)); }
  // The page key shows the page whole, then turns it.
  static void ReadPage(GameScript& s) { s.key("mespg").wait(30).key("mespg").wait(60); }

  Sandbox box;
};

TEST_F(GalleryRunTest, PageShowsSeenSlotsAndViewsTheirSeenVariants) {
  Prepare({kGala2, kWide, kKG}, {});
  GameScript s = Into(kGalleryX);
  s.pointer(300, 700).wait(5);
  const int page = s.frame() - 1;
  ClickSlot(s, 0);
  s.wait(10);
  const int second = s.frame() - 1;  // only the second of the three is seen
  s.click(640, 360).wait(10);
  const int back = s.frame() - 1;  // the third is unseen: the page again
  ClickSlot(s, 2);
  s.wait(10);
  const int kg = s.frame() - 1;
  s.key("cancel").wait(10);
  ClickSlot(s, 1);
  s.wait(5).pointer(1275, 360).wait(5);
  const int scrolling = s.frame() - 1;
  s.wait(10);
  const int later = s.frame() - 1;
  s.key("cancel").wait(10).close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(List({page, second, back, kg, scrolling, later}));
  ASSERT_EQ(run.run(), 0) << run.report();
  ASSERT_TRUE(run.boxes().empty()) << run.report();  // the quit question is on its panel

  const testenv::Frame p = run.frame(page);
  const testenv::Frame thumbs = testenv::demo_work_picture("CGTM0100.png");
  for (int slot : {0, 1, 2}) {
    SCOPED_TRACE(slot);
    EXPECT_TRUE(ShowsThumbnail(p, slot, thumbs, slot));
    EXPECT_TRUE(testenv::probe(p, FrameX(slot), FrameY(slot), demoart::kGalleryFrameColour));
  }
  // A filled slot nobody has seen: its frame only; an empty slot: the screen's background.
  EXPECT_TRUE(testenv::probe(p, ThumbX(3), ThumbY(3), demoart::kGalleryFrameInside));
  EXPECT_TRUE(testenv::probe(p, FrameX(3), FrameY(3), demoart::kGalleryFrameColour));
  EXPECT_TRUE(testenv::probe(p, ThumbX(4), ThumbY(4), demoart::kGalleryBaseColour));
  // 3 of 7 pictures: 42%, its hundreds blank, each digit as tall as a reader needs.
  const testenv::Frame parts = testenv::demo_work_picture("cgchip.png");
  EXPECT_EQ(0, testenv::read_ink(p, DigitPlace(0), demoart::kGalleryBaseColour).height);
  EXPECT_TRUE(testenv::shows_region(p, DigitPlace(1).x, DigitPlace(1).y, parts, DigitCell(4)));
  EXPECT_TRUE(testenv::shows_region(p, DigitPlace(2).x, DigitPlace(2).y, parts, DigitCell(2)));
  for (const testenv::PixelRect& r : {DigitPlace(1), DigitPlace(2), kPercentSign})
    EXPECT_TRUE(testenv::reads_as_glyph(p, r, demoart::kGalleryBaseColour, kReadableDigit));

  const testenv::Frame gala2 = testenv::demo_work_picture("GALA2.png");
  EXPECT_TRUE(testenv::shows_region(run.frame(second), 0, 0, gala2, Whole(gala2)));
  EXPECT_TRUE(ShowsThumbnail(run.frame(back), 0, thumbs, 0));
  // The KG picture of 400 x 300 in the middle of black.
  const testenv::Frame closeUp = testenv::demo_work_picture("GALKG.png");
  EXPECT_TRUE(testenv::shows_region(run.frame(kg), 440, 210, closeUp, Whole(closeUp)));
  EXPECT_TRUE(testenv::probe(run.frame(kg), 100, 100, 0xFF000000u));
  // Ten frames with the pointer at the right edge: 80 pixels further into the picture (one red
  // step of its sky is 8 pixels; a frame whose draw was skipped shows the one before, hence one
  // step).
  const testenv::Frame a = run.frame(scrolling), b = run.frame(later);
  const int skyY = demoart::kGalleryWideSkyRows / 2;
  const int redA = int(a.at(640, skyY) >> 16 & 0xFF), redB = int(b.at(640, skyY) >> 16 & 0xFF);
  EXPECT_GT(redA, demoart::GalleryWideRed(640));
  EXPECT_NEAR(redA + 80 / 8, redB, 1);
}

TEST_F(GalleryRunTest, BothScreensCompleteSetTheCompletionFlags) {
  Prepare({kGala1, kGala2, kGala3, kWide, kKG, kGalc, kGalb}, {kScene00, kScene01, kScene10});
  GameScript s = Into(kGalleryX);
  s.key("cancel").wait(40).click(kReminiscenceX, kTitleMenuY).wait(60).key("cancel").wait(40);
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s);
  ASSERT_EQ(run.run(), 0) << run.report();
  PersistentValues v;
  ReadSystem(&v);
  EXPECT_EQ(3, v.globalFlags[17]);
  EXPECT_EQ(1, v.globalFlags[18]);
  EXPECT_EQ(1, v.globalFlags[15]);
}

TEST_F(GalleryRunTest, ReplaysComeBackToThePage) {
  Prepare({}, {kScene00});
  GameScript s = Into(kReminiscenceX);
  const int page = s.frame() - 1;
  ClickSlot(s, 0);
  s.pointer(1000, 40).wait(60);  // off every button, so that the page key only reads
  const int replay = s.frame() - 1;
  ReadPage(s);  // the scene's end of replay follows its page
  const int again = s.frame() - 1;
  // Group 1, its second page: the appended scene, which runs to its route's end.
  s.click(100, 211).wait(60).click(974, 680).wait(60);
  const int appended = s.frame() - 1;
  ClickSlot(s, 0);
  s.pointer(1000, 40).wait(60);
  const int story = s.frame() - 1;
  ReadPage(s);
  s.wait(30);
  const int returned = s.frame() - 1;
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(List({page, replay, again, appended, story, returned}));
  ASSERT_EQ(run.run(), 0) << run.report();
  ASSERT_TRUE(run.boxes().empty()) << run.report();

  const testenv::Frame scenes = testenv::demo_work_picture("RMTM0100.png");
  const testenv::Frame appendedScenes = testenv::demo_work_picture("RMTM0205.png");
  EXPECT_TRUE(ShowsThumbnail(run.frame(page), 0, scenes, 0));
  EXPECT_TRUE(testenv::probe(run.frame(page), ThumbX(1), ThumbY(1), demoart::kGalleryFrameInside));
  EXPECT_TRUE(testenv::probe(run.frame(replay), 640, 100, kNightSky, 2));
  EXPECT_TRUE(ShowsThumbnail(run.frame(again), 0, scenes, 0));
  EXPECT_TRUE(ShowsThumbnail(run.frame(appended), 0, appendedScenes, 0));
  EXPECT_TRUE(testenv::probe(run.frame(story), 640, 100, kFestival, 2));
  EXPECT_TRUE(ShowsThumbnail(run.frame(returned), 0, appendedScenes, 0));
}

TEST_F(GalleryRunTest, TabsSwitchScreensAndBackLeadsToTheExtrasMenu) {
  Prepare({kGala2}, {kScene00});
  GameScript s = Into(kGalleryX);
  s.click(397, 41).wait(60);
  const int reminiscence = s.frame() - 1;
  s.click(397, 41).wait(60);
  const int gallery = s.frame() - 1;
  s.click(1229, 680).wait(40);
  const int extras = s.frame() - 1;
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(List({reminiscence, gallery, extras}));
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(testenv::probe(run.frame(reminiscence), 640, 20, demoart::kReminiscenceBaseColour));
  EXPECT_TRUE(testenv::probe(run.frame(gallery), 640, 20, demoart::kGalleryBaseColour));
  EXPECT_TRUE(testenv::probe(run.frame(extras), kExtrasBackX, kCellY, kCellNormal, 4));
}

TEST_F(GalleryRunTest, LookingMarksNothingAndAReplayClearsNoSeenFlag) {
  Prepare({kGala2}, {kScene00, kScene10});
  GameScript s = Into(kGalleryX);
  ClickSlot(s, 0);
  s.wait(10).click(640, 360).wait(10).key("cancel").wait(40);
  s.click(kReminiscenceX, kTitleMenuY).wait(60);
  ClickSlot(s, 0);
  s.pointer(1000, 40).wait(60);
  ReadPage(s);
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s);
  ASSERT_EQ(run.run(), 0) << run.report();
  PersistentValues v;
  ReadSystem(&v);
  EXPECT_EQ(0, v.cgSeen[kGala1]);
  EXPECT_EQ(1, v.cgSeen[kGala2]);
  EXPECT_EQ(0, v.cgSeen[kGala3]);
  EXPECT_EQ(1, v.systemFlags[kScene00]);
  EXPECT_EQ(0, v.systemFlags[kScene01]);
  EXPECT_EQ(1, v.systemFlags[kScene10]);
  EXPECT_EQ(1, v.globalFlags[11]);
}

}  // namespace
