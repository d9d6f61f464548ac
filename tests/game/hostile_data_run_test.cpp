// Whole-program runs over damaged or hostile data: a scene that loops without end, an id.ddf
// whose save folder would leave the user's data folder, and standing characters whose small
// files declare pictures of hundreds of megabytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/demo_layout.h"
#include "tests/support/game_run.h"
#include "tests/support/window_text.h"

namespace {

using namespace testenv::demo_layout;
namespace fs = std::filesystem;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

TEST(HostileDataRunTest, AJumpToItselfIsLeftWithABoxAndTheWindowStillCloses) {
  Sandbox box(Sandbox::Install::demo);
  box.skip_logos();
  ASSERT_TRUE(
      box.install_scenario("languages EN ja ja_alt\nnarrator 0\nact A fallback\n"
                           "part 0 0 plain \"Loop\" ja \"Loop\" ja_alt \"Loop\" -> end\n"
                           "  ShowImage 0\n"
                           "L0:\n"
                           "  GotoIf acc L0 L0\n"
                           "  EndScene\n"));
  GameScript s;
  s.wait(60).click(kNewGameX, kTitleMenuY).wait(180).close().answer_query(true);
  GameRun run(box);
  run.script(s).frames("every 30");
  // Without an end to the batch the first frame of the scene never ends, and the run is
  // killed by its watchdog.
  ASSERT_EQ(run.run(), 0) << run.report();
  ASSERT_EQ(run.boxes().size(), 1u) << run.report();
  // The demo's own text for it, naming the command list.
  const std::string text = run.boxes()[0].text;
  EXPECT_NE(text.find("A0000_00.spt"), std::string::npos) << run.report();
  EXPECT_EQ(text.find("scrBatchTooLong"), std::string::npos) << run.report();
  // The route has ended: the title is back under the quit question.
  bool titleAgain = false;
  for (int n : run.frame_numbers()) {
    if (n < 120) continue;
    const Frame f = run.frame(n);
    if (testenv::probe(f, kTitleSkyX, kTitleSkyY, kTitleSky, 4)) titleAgain = true;
  }
  EXPECT_TRUE(titleAgain) << run.report();
}

TEST(HostileDataRunTest, StandingCharactersOfHugeDeclaredSizeAreRefusedAndThePageStillShows) {
  Sandbox box(Sandbox::Install::demo);
  box.skip_logos();
  for (const char* name : {"yuki_a.kg", "sora_a.kg"})
    box.set_member("kg.fpk", name, testenv::huge_kg(16384, 4096));
  ASSERT_TRUE(box.install_scenario(
      "languages EN ja ja_alt\nnarrator 0\nact A fallback\n"
      "part 0 0 plain \"Huge\" ja \"Huge\" ja_alt \"Huge\" -> end\n"
      "  ShowImage 0\n"
      "  ShowImage 10 pos 0\n"
      "  ShowImage 12 pos 2\n"
      "  ShowMessage \",Still here.\" ja \",まだここに。\" ja_alt \",まだここに。\"\n"
      "  EndScene\n"));
  GameScript s;
  s.wait(60).click(kNewGameX, kTitleMenuY).wait(200);
  const int page = s.frame() - 10;
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(std::to_string(page));
  ASSERT_EQ(run.run(), 0) << run.report();
  // One box a picture, naming it.
  ASSERT_EQ(run.boxes().size(), 2u) << run.report();
  std::string both = run.boxes()[0].text + " " + run.boxes()[1].text;
  for (const char* name : {"YUKI_A.KG", "SORA_A.KG"})
    EXPECT_NE(both.find(name), std::string::npos) << run.report();
  EXPECT_FALSE(testenv::window_text(run.frame(page)).empty()) << run.report();
}

TEST(HostileDataRunTest, ASaveFolderNameThatLeavesItsFolderEndsTheStart) {
  for (const char* name : {"..\\..\\escape", "\\escape", "C:\\escape", "Game\\..\\..\\escape"}) {
    SCOPED_TRACE(name);
    testenv::InstallIdentity id;
    id.saveDirName = name;
    Sandbox box(Sandbox::Install::generated, id);
    GameRun run(box);
    EXPECT_EQ(run.run(), 255) << run.report();
    ASSERT_EQ(run.boxes().size(), 1u) << run.report();
    EXPECT_EQ(run.boxes()[0].text, "Failed to load DDF file");
    // Nothing was made outside the data folder.
    for (const fs::path& p :
         {box.home() / "escape", box.root() / "escape", box.data_home() / "escape"})
      EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_FALSE(fs::exists(box.home() / ".local" / "escape"));
  }
}

}  // namespace
