// Whole-program runs of the demo's whole route: from the title's new game through every part,
// the town's evening among them, to the end cards and back to the title, read by clicks; and a
// second run that skips the same route, unread pages and all, to the end cards. What the runs
// leave in "system.dat" says which parts were read, which pictures were seen and which system
// flags were set.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/save_data.h"
#include "app/system_data.h"
#include "scenario/scenario_records.h"
#include "tests/support/demo_layout.h"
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

class DemoTourRunTest : public ::testing::Test {
 protected:
  DemoTourRunTest() : box(Sandbox::Install::demo) {
    box.skip_logos();
  }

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
    EXPECT_EQ(DecodeSystemData(reinterpret_cast<const uint8_t*>(it->second.data()),
                               it->second.size(), box.identity().title.c_str(),
                               box.identity().mode.c_str(), &s, &values),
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
  // The picture show after the evening.
  EXPECT_GT(v.readMarks[size_t(GlobalScene(20, 0))], 0);
  EXPECT_EQ(v.systemFlags[kEveningFlag], 1);
  // The characters' cut-ins are marked seen for the gallery.
  EXPECT_EQ(v.imageSeen[kYukiSmile], 1);
  EXPECT_EQ(v.imageSeen[kSoraSmile], 1);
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
