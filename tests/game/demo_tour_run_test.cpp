// Whole-program runs of the demo's whole route: from the title's new game through every part,
// the town's evening among them, to the end cards and back to the title, read by clicks; and a
// second run that skips the same route, unread pages and all, to the end cards. What the runs
// leave in "system.dat" says which parts were read, which pictures were seen and which system
// flags were set; after the route the extras menu offers every screen and a side story plays.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/save_data.h"
#include "app/system_data.h"
#include "scenario/scenario_records.h"
#include "tests/support/demo_layout.h"
#include "tests/support/demo_pictures.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/game_run.h"

namespace {

using namespace testenv::demo_layout;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// The configuration's text page: its "skip all text" and its close button.
constexpr int kSkipAllX = 553, kSkipAllY = 123, kCloseX = 1229, kCloseY = 680;
// Frames of one cycle of reading on, and cycles enough for the whole route at that pace.
constexpr int kCycleFrames = 12;
constexpr int kRouteCycles = 1000;
constexpr int kFrameStep = 30;
constexpr int32_t kYukiSmile = 10, kSoraSmile = 12;
// The hair of the cut-in animation's two busts (cutin.fpk), in the upper and the lower band.
constexpr int kBustX = 640, kUpperHairY = 80, kLowerHairY = 430;
constexpr uint32_t kFirstHair = 0xFF503020u, kSecondHair = 0xFF202030u;
constexpr int kEveningFlag = 20;  // the system flag the evening sets

struct Part {
  int32_t scene, part;
};
// The evening's parts every reading passes; the fortune then takes one of 13 1 and 13 2.
constexpr Part kEvening[] = {{10, 0}, {10, 1}, {11, 0}, {12, 0}, {13, 0}, {13, 3}};

// The extras menu's side stories, and the first story's row in their list.
constexpr int kStoriesX = 923, kStory0X = 150, kStory0Y = 108;

// The same for a cell with see-through pixels, drawn over a ground of one colour.
bool ShowsCellOver(const Frame& frame, int x, int y, const Frame& sheet, int sx, int sy, int w,
                   int h, uint32_t ground) {
  for (int j = 0; j < h; j += 3)
    for (int i = 0; i < w; i += 3) {
      const uint32_t p = sheet.at(sx + i, sy + j), a = p >> 24;
      uint32_t want = 0xFF000000u;
      for (int shift : {0, 8, 16}) {
        const uint32_t v = ((p >> shift & 0xFF) * a + (ground >> shift & 0xFF) * (255 - a)) / 255;
        want |= v << shift;
      }
      if (!testenv::probe(frame, x + i, y + j, want, 6)) return false;
    }
  return true;
}

class DemoTourRunTest : public ::testing::Test {
 protected:
  DemoTourRunTest() : box(Sandbox::Install::demo) { box.skip_logos(); }

  // The global scene number of a part of act A: its place in the act's scene table.
  int GlobalScene(int32_t scene, int32_t part) const {
    const std::string& table = box.members("data.fpk").at("ACT_A.DAT");
    const auto* p = reinterpret_cast<const uint8_t*>(table.data());
    const uint32_t count = LoadU32(p);
    for (uint32_t i = 0; i < count && 4 + (i + 1) * kSceneRecordBytes <= table.size(); ++i) {
      const SceneRecord r = DecodeSceneRecord(p + 4 + i * kSceneRecordBytes);
      if (r.scene == scene && r.part == part) return ActBase(0) + int(i);
    }
    ADD_FAILURE() << "no part " << scene << " " << part << " in act A";
    return 0;
  }

  PersistentValues ReadValues(SystemData* system = nullptr) {
    const std::map<std::string, std::string> files = box.save_files();
    PersistentValues values;
    SystemData s;
    const auto it = files.find("system.dat");
    if (it == files.end()) {
      ADD_FAILURE() << "no system.dat";
      return values;
    }
    EXPECT_EQ(
        DecodeSystemData(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size(),
                         box.identity().title.c_str(), box.identity().mode.c_str(), &s, &values),
        SystemDataStatus::kLoaded);
    if (system) *system = s;
    return values;
  }

  // The last frame written a second before the quit question is asked.
  static int LastFrameBefore(int close) { return (close - 60) / kFrameStep * kFrameStep; }

  // New game from the title, then the route read on to its end; the title asked to quit.
  static GameScript ThroughTheRoute() {
    GameScript s;
    s.wait(60).click(kNewGameX, kTitleMenuY).wait(120);
    s.read_on(kRouteCycles, kCycleFrames, "Yu");
    return s;
  }

  Sandbox box;
};

TEST_F(DemoTourRunTest, ANewGameIsReadThroughTheEveningToTheEndCardsAndTheTitle) {
  GameScript s = ThroughTheRoute();
  const int done = s.frame();
  // The route played once, the extras menu offers every screen the demo has; the side stories
  // list its stories, and the first one answers a click.
  s.click(kExtrasX, kTitleMenuY).wait(20).pointer(kSceneX, kSceneY).wait(120);
  s.click(kStoriesX, kTitleMenuY).wait(120);
  s.click(kStory0X, kStory0Y).wait(300);
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames("every " + std::to_string(kFrameStep)).watchdog(std::chrono::seconds(400));
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(run.boxes().empty()) << testenv::describe(run.boxes());

  // Back on the title after the end cards.
  const Frame end = run.frame(LastFrameBefore(done));
  ASSERT_GT(end.width, 0) << run.report();
  EXPECT_TRUE(testenv::probe(end, kTitleSkyX, kTitleSkyY, kTitleSky, 4));

  // The cut-in animation with both its pictures: the first bust's hair in the upper band and
  // the second's in the lower one, held long enough to be among the frames written.
  bool both = false;
  for (int f : run.frame_numbers()) {
    const Frame shown = run.frame(f);
    both = both || (testenv::probe(shown, kBustX, kUpperHairY, kFirstHair, 2) &&
                    testenv::probe(shown, kBustX, kLowerHairY, kSecondHair, 2));
    if (both) break;
  }
  EXPECT_TRUE(both) << "no frame of the cut-in animation";

  const PersistentValues v = ReadValues();
  for (const Part& p : kEvening)
    EXPECT_GT(v.readMarks[size_t(GlobalScene(p.scene, p.part))], 0) << p.scene << " " << p.part;
  const int first = GlobalScene(13, 1), later = GlobalScene(13, 2);
  EXPECT_NE(v.readMarks[size_t(first)] > 0, v.readMarks[size_t(later)] > 0)
      << "the fortune takes one way";
  // The town's map on the way: the reader took one of its four ways.
  int ways = 0;
  for (int32_t part : {20, 30, 40, 50}) ways += v.readMarks[size_t(GlobalScene(8, part))] > 0;
  EXPECT_EQ(1, ways) << "the ways from the map";
  // The picture show after the evening.
  EXPECT_GT(v.readMarks[size_t(GlobalScene(20, 0))], 0);
  EXPECT_EQ(v.systemFlags[kEveningFlag], 1);
  // The characters' cut-ins are marked seen for the gallery.
  EXPECT_EQ(v.cgSeen[kYukiSmile], 1);
  EXPECT_EQ(v.cgSeen[kSoraSmile], 1);
  // So are the event pictures the route shows: Yuki in the shop, on the street and on the hill,
  // the festival at dawn, her face by lantern light, the shop at night and Sora on the street
  // (demo/data/CG.DEF).
  for (int id : {100, 101, 102, 103, 104, 105, 106})
    EXPECT_EQ(v.cgSeen[size_t(id)], 1) << "gallery picture " << id;
  // What the extras read: the scenes to remember, the movies and the ending, the side stories,
  // the galleries' and the music mode's flags.
  for (int flag : {100, 101, 120, 50, 51, 0, 300, 301, 302, 360, 361})
    EXPECT_EQ(v.systemFlags[size_t(flag)], 1) << "system flag " << flag;
  EXPECT_EQ(v.globalFlags[11], 1);
  EXPECT_EQ(v.globalFlags[5], 1);

  // In the frames after the route, in this order: the extras menu with every button (CG, scenes,
  // music, endings, stories, viewer and back, each in its normal or its hover look), the side
  // stories' list with the first tab's three stories unlocked, and the first story's shop.
  const Frame chips = testenv::demo_work_picture("titlechip.png"),
              labels = testenv::demo_work_picture("SSChip01.png");
  Frame shop;
  ASSERT_TRUE(testenv::decode_frame(box.members("cg.fpk").at("bg01.png"), &shop));
  struct Cell {
    int x, sy, w;
  } cells[] = {{186, 0, 123},   {319, 104, 174},  {503, 208, 145}, {658, 312, 170},
               {838, 416, 170}, {1018, 520, 145}, {1173, 624, 87}};
  // The menu's cells are drawn over its band, which shows left of the first one.
  auto menu = [&](const Frame& f) {
    const uint32_t band = f.at(100, 637);
    for (const Cell& c : cells)
      if (!ShowsCellOver(f, c.x, 611, chips, 175, c.sy, c.w, 52, band) &&
          !ShowsCellOver(f, c.x, 611, chips, 175, c.sy + 52, c.w, 52, band))
        return false;
    return true;
  };
  auto list = [&](const Frame& f) {
    for (int j = 0; j < 3; ++j)
      if (!testenv::shows_cell(f, 0, 91 + 36 * j, labels, {0, 68 * j, 312, 34}) &&
          !testenv::shows_cell(f, 0, 91 + 36 * j, labels, {0, 68 * j + 34, 312, 34}))
        return false;
    return true;
  };
  int seen = 0;  // 1 the menu, 2 the list, 3 the story
  for (int f : run.frame_numbers()) {
    if (f < done - kFrameStep) continue;
    const Frame shown = run.frame(f);
    if (seen == 0 && menu(shown))
      seen = 1;
    else if (seen == 1 && list(shown))
      seen = 2;
    else if (seen == 2 && testenv::probe(shown, kSceneX, kSceneY, shop.at(kSceneX, kSceneY), 4))
      seen = 3;
  }
  EXPECT_GE(seen, 1) << "no frame of the extras menu with every button";
  EXPECT_GE(seen, 2) << "no frame of the side stories with the first three unlocked";
  EXPECT_EQ(seen, 3) << "the first story did not play";
}

TEST_F(DemoTourRunTest, SkippingUnreadPagesReachesTheEndCards) {
  // The configuration's text page first: skipping passes unread text too.
  GameScript s;
  s.wait(60).click(kConfigX, kTitleMenuY).wait(30);
  s.click(kSkipAllX, kSkipAllY).wait(12).click(kCloseX, kCloseY).wait(30);
  s.click(kNewGameX, kTitleMenuY).wait(120).key_down("skip");
  s.read_on(kRouteCycles, kCycleFrames, "Yu");
  const int done = s.frame();
  s.key_up("skip").wait(4).close().answer_query(true);
  GameRun run(box);
  run.script(s).frames("every " + std::to_string(kFrameStep)).watchdog(std::chrono::seconds(400));
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(run.boxes().empty()) << testenv::describe(run.boxes());
  const Frame end = run.frame(LastFrameBefore(done));
  ASSERT_GT(end.width, 0) << run.report();
  EXPECT_TRUE(testenv::probe(end, kTitleSkyX, kTitleSkyY, kTitleSky, 4));
  SystemData system;
  const PersistentValues v = ReadValues(&system);
  EXPECT_EQ(system.skipOption, 1);
  EXPECT_EQ(v.systemFlags[kEveningFlag], 1);
  EXPECT_GT(v.readMarks[size_t(GlobalScene(20, 0))], 0);
}

}  // namespace
