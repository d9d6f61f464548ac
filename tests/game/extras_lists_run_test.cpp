// Whole-program runs of the demo's extras lists: the ending list with its reached and locked
// plates replaying an ending and coming back rebuilt, a side story started from its list whose
// route's end starts the game over with the logos, and the quit question answered from the
// side-story list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/save_data.h"
#include "tests/support/demo_layout.h"
#include "tests/support/demo_pictures.h"
#include "tests/support/game_run.h"
#include "tests/support/in_process_game.h"

namespace {

using namespace testenv::demo_layout;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// The extras' ending-list and side-story buttons.
constexpr int kEndingListX = 743, kSideStoriesX = 920;
// The demo's ending list: movie 0's title plate and picture (its place on the screen and its
// cell of the sheet), movie 1's locked plate and its empty picture place, the endings' hover
// picture over ending 2.
constexpr uint32_t kTitlePlate0 = 0xFF3C96C8u;
constexpr int kMoviePicture0X = 156, kMoviePicture0Y = 163;
constexpr testenv::PixelRect kMoviePicture0Cell{0, 295, 310, 175};
constexpr uint32_t kLockedPlate = 0xFF5A5A64u, kListGround = 0xFF181C3Cu;
constexpr uint32_t kEndingHover = 0xFFFFF0A0u;
constexpr int kEndingTwoX = 1000, kEndingTwoY = 300, kHoverProbeX = 1200, kHoverProbeY = 450;
// The replayed ending's festival glow, the side story's night sky, and a point of the scene where the ending list has no
// button.
constexpr uint32_t kFestival = 0xFFDC8C3Cu, kNight = 0xFF182048u;
constexpr int kOffButtonsX = 640, kOffButtonsY = 520;
// The side-story list: a locked story, story 1's label, the tab-1 button and tab 0's selected
// look, and story 1's hover look.
constexpr uint32_t kStoryLocked = 0xFF464650u, kStoryLabel = 0xFFAAC8E6u;
constexpr uint32_t kTabNormal = 0xFFC8C4B4u, kTabSelected = 0xFF965A28u, kLabelHover = 0xFFFAD26Eu;
constexpr int kStoryX = 296, kStory0Y = 108, kStory1Y = 144, kStory2Y = 180;
constexpr int kTab1X = 600, kTab0X = 490, kTabY = 40;
constexpr int kGameEndX = 1170, kGameEndY = 680;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kTolerance = 3;

// The demo install, with or without its opening logos, and a "system.dat" whose extras flags
// the test chose.
class ExtrasListsRunTest : public ::testing::Test {
 protected:
  ExtrasListsRunTest() : box(Sandbox::Install::demo) {}
  void WithoutLogos() { box.skip_logos(); }
  void SystemFlags(const std::vector<int>& systemFlags, const std::vector<int>& globalFlags) {
    testenv::InProcessGame game(box);
    ASSERT_TRUE(game.start()) << game.dump();
    for (int f : systemFlags) game.app().persistent.systemFlags[size_t(f)] = 1;
    for (int f : globalFlags) game.app().persistent.globalFlags[size_t(f)] = 1;
    ASSERT_TRUE(game.app().saves().WriteSystemData());
  }
  static std::string Frames(const std::vector<int>& numbers) {
    std::string out;
    for (int n : numbers) out += (out.empty() ? "" : ",") + std::to_string(n);
    return out;
  }

  Sandbox box;
};

TEST_F(ExtrasListsRunTest, TheEndingListReplaysAReachedEndingAndComesBackRebuilt) {
  WithoutLogos();
  // Ending 2 and movie 0 reached; a route seen, so the title offers the ending list.
  ASSERT_NO_FATAL_FAILURE(SystemFlags({2, 50}, {11}));
  GameScript s = GameScript().wait(60);
  s.click(kExtrasX, kTitleMenuY).wait(40);
  s.click(kEndingListX, kTitleMenuY).wait(60);
  s.pointer(kEndingTwoX, kEndingTwoY).wait(40);
  const int list = s.frame() - 1;
  s.click(kEndingTwoX, kEndingTwoY).wait(40);
  const int replay = s.frame() - 1;
  // The part's pages, a click each (one more completes a page still being revealed), then the
  // end-of-replay command; the clicks fall where the list has no button.
  for (int i = 0; i < 8; ++i) s.click(kOffButtonsX, kOffButtonsY).wait(40);
  s.wait(60);
  const int back = s.frame() - 1;
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(Frames({list, replay, back}));
  ASSERT_EQ(run.run(), 0) << run.report();

  const testenv::Frame sheet = testenv::demo_work_picture("EDChip.png");
  for (int f : {list, back}) {
    SCOPED_TRACE(f);
    const testenv::Frame frame = run.frame(f);
    EXPECT_TRUE(testenv::probe(frame, 300, 140, kTitlePlate0, kTolerance));
    EXPECT_TRUE(testenv::shows_region(frame, kMoviePicture0X, kMoviePicture0Y, sheet,
                                      kMoviePicture0Cell, kTolerance));
    // The movie's picture is a picture, not a flat block.
    EXPECT_GT(testenv::colour_count(frame, {kMoviePicture0X, kMoviePicture0Y, 310, 120}), 12);
    EXPECT_TRUE(testenv::probe(frame, 600, 140, kLockedPlate, kTolerance));
    EXPECT_TRUE(testenv::probe(frame, 600, 250, kListGround, kTolerance));
  }
  EXPECT_TRUE(testenv::probe(run.frame(list), kHoverProbeX, kHoverProbeY, kEndingHover, kTolerance));
  EXPECT_TRUE(testenv::probe(run.frame(replay), 640, 100, kFestival, kTolerance));
  EXPECT_TRUE(testenv::probe(run.frame(replay), 300, 140, kFestival, kTolerance));
}

TEST_F(ExtrasListsRunTest, ASideStoryRouteEndStartsTheGameOverWithTheLogos) {
  ASSERT_NO_FATAL_FAILURE(SystemFlags({301}, {}));  // tab 0, story 1
  GameScript s = GameScript().wait(480);  // the opening logos, then the title
  s.click(kExtrasX, kTitleMenuY).wait(40);
  s.click(kSideStoriesX, kTitleMenuY).wait(60);
  const int list = s.frame() - 1;
  s.pointer(kStoryX, kStory1Y).wait(40);
  const int hover = s.frame() - 1;
  s.click(kStoryX, kStory1Y).wait(40);
  const int story = s.frame() - 1;
  std::vector<int> frames = {list, hover, story};
  // The story's pages, a click each (one more completes a page still being revealed), and its
  // route's end; the logos begin again on white.
  for (int i = 0; i < 8; ++i) s.click(kOffButtonsX, kOffButtonsY).wait(40);
  s.wait(100);
  for (int f = story + 40; f < s.frame(); ++f) frames.push_back(f);
  s.close().answer_query(true);
  GameRun run(box);
  // Some 500 frames written: a loaded machine takes longer than the usual watchdog.
  run.script(s).frames(Frames(frames)).watchdog(std::chrono::seconds(180));
  ASSERT_EQ(run.run(), 0) << run.report();

  const testenv::Frame l = run.frame(list);
  EXPECT_TRUE(testenv::probe(l, kStoryX, kStory0Y, kStoryLocked, kTolerance));
  EXPECT_TRUE(testenv::probe(l, kStoryX, kStory1Y, kStoryLabel, kTolerance));
  EXPECT_TRUE(testenv::probe(l, kStoryX, kStory2Y, kStoryLocked, kTolerance));
  EXPECT_TRUE(testenv::probe(l, kTab1X, kTabY, kTabNormal, kTolerance));
  EXPECT_TRUE(testenv::probe(l, kTab0X, kTabY, kTabSelected, kTolerance));
  const testenv::Frame h = run.frame(hover);
  EXPECT_TRUE(testenv::probe(h, kStoryX, kStory1Y, kLabelHover, kTolerance));
  // The caption's first line: dark text where the list's ground was.
  int dark = 0;
  for (int y = 663; y < 683; ++y)
    for (int x = 402; x < 700; ++x)
      if ((h.at(x, y) & 0xFFFFFF) < 0x202020u) ++dark;
  EXPECT_GT(dark, 20) << "no caption under the pointed-at story";
  EXPECT_TRUE(testenv::probe(run.frame(story), 640, 100, kNight, kTolerance));
  // After the story: white (the logos starting over) and never the list again.
  int firstWhite = -1;
  for (size_t i = 3; i < frames.size(); ++i) {
    const testenv::Frame f = run.frame(frames[i]);
    EXPECT_FALSE(testenv::probe(f, kStoryX, kStory0Y, kStoryLocked, kTolerance)) << frames[i];
    if (firstWhite == -1 && f.at(640, 360) == kWhite) firstWhite = frames[i];
  }
  EXPECT_NE(firstWhite, -1) << "the logo sequence did not start over";
}

TEST_F(ExtrasListsRunTest, QuittingFromTheSideStoryListExitsAndWritesTheSystemData) {
  WithoutLogos();
  GameScript s = GameScript().wait(60);
  s.click(kExtrasX, kTitleMenuY).wait(40);
  s.click(kSideStoriesX, kTitleMenuY).wait(60);
  s.click(kGameEndX, kGameEndY).answer_query(true).wait(60);
  GameRun run(box);
  run.script(s);
  ASSERT_EQ(run.run(), 0) << run.report();
  ASSERT_TRUE(run.boxes().empty()) << run.report();  // the quit question is on its panel
  // Start-up writes the block with no play time; the end of the program writes the seconds
  // played.
  const std::string bytes = testenv::read_file(box.save_folder() / "system.dat");
  SystemData system;
  PersistentValues values;
  ASSERT_EQ(DecodeSystemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                             box.identity().title.c_str(), box.identity().mode.c_str(), &system,
                             &values),
            SystemDataStatus::kLoaded);
  EXPECT_GT(system.playTime, 0u);
}

}  // namespace
