// A whole-program run of the demo as a player gets it, by clicks alone: a new game's first pages,
// then every screen the message window and the title open (backlog, save, load, the four pages
// of the configuration, the title question, the extras). One frame of each is written to
// screen-tour/ in the build folder, which the README's pictures are copied from
// (scripts/screen_tour.sh), and each is checked for the words its screen must carry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/image.h"
#include "tests/support/demo_layout.h"
#include "tests/support/game_run.h"

namespace {

namespace layout = testenv::demo_layout;
namespace fs = std::filesystem;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

struct Shot {
  std::string name;
  int frame;
};

// Whether the rectangle holds pixels of more than one colour: a chip with words, not a blank.
bool HasInk(const testenv::Frame& f, int l, int t, int r, int b) {
  const uint32_t first = f.at(l, t);
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x)
      if (f.at(x, y) != first) return true;
  return false;
}

TEST(ScreenTour, EveryScreenOpenedByClicksShowsItsWordsAndIsWrittenAsAPicture) {
  Sandbox box(Sandbox::Install::demo_as_shipped);
  box.skip_logos();
  std::vector<Shot> shots;
  GameScript s = GameScript().wait(60);
  auto shot = [&](const std::string& name) { shots.push_back({name, s.frame() - 1}); };
  auto click = [&](int x, int y, int after) { s.click(x, y).wait(after); };
  shot("title");
  click(layout::kNewGameX, layout::kTitleMenuY, 240);
  // The pointer on the window shows its buttons.
  s.pointer(layout::kWindowX, layout::kWindowY).wait(30);
  shot("page");
  // Two more pages, so that the backlog has something to show.
  click(layout::kSceneX, layout::kSceneY, 150);
  click(layout::kSceneX, layout::kSceneY, 150);
  s.pointer(layout::kWindowX, layout::kWindowY).wait(20);
  click(924, 706, 40);  // the backlog button
  shot("backlog");
  click(1223, 674, 40);  // its close button
  s.pointer(layout::kWindowX, layout::kWindowY).wait(20);
  click(layout::kWindowSaveX, layout::kWindowButtonY, 60);
  click(layout::kSlotRowX, layout::kSlotRow0Y, GameScript::kQueryFrames);
  shot("save-question");
  click(GameScript::kQueryYesX, GameScript::kQueryButtonY, 90);
  s.pointer(layout::kSlotRowX, layout::kSlotRow0Y).wait(30);
  shot("save");
  click(1229, 680, 40);  // close
  click(layout::kWindowConfigX, layout::kWindowButtonY, 40);
  shot("config-text");
  click(735, 41, 30);
  shot("config-general");
  click(1007, 41, 30);
  shot("config-sound");
  click(1143, 41, 30);
  shot("config-shortcut");
  click(1169, 680, GameScript::kQueryFrames);  // back to the title, with its question
  shot("title-question");
  click(GameScript::kQueryYesX, GameScript::kQueryButtonY, 90);
  click(layout::kLoadX, layout::kTitleMenuY, 60);
  s.pointer(layout::kSlotRowX, layout::kSlotRow0Y).wait(30);
  shot("load");
  click(1229, 680, 40);
  click(layout::kExtrasX, layout::kTitleMenuY, 40);
  shot("extras");
  s.close().answer_query(true);

  GameRun run(box);
  std::string list;
  for (const Shot& sh : shots) list += (list.empty() ? "" : ",") + std::to_string(sh.frame);
  run.script(s).frames(list).start_time("2026-10-14 18:30:00");
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(run.boxes().empty()) << run.report();

  const fs::path out = fs::path(QUILLON_BINARY_DIR) / "screen-tour";
  fs::create_directories(out);
  for (const Shot& sh : shots) {
    const testenv::Frame f = run.frame(sh.frame);
    ASSERT_EQ(1280, f.width) << sh.name;
    std::string error;
    EXPECT_TRUE(plat::save_png((out / (sh.name + ".png")).string(),
                               {f.pixels.data(), f.width, f.height, f.width}, false, &error))
        << error;
  }
  auto frame = [&](const std::string& name) {
    for (const Shot& sh : shots)
      if (sh.name == name) return run.frame(sh.frame);
    return testenv::Frame{};
  };
  // Words where a player looks for them: the message window's quick-save button, the backlog's
  // close button, the save screen's mode label, tabs and close button, the configuration's tabs
  // and first option of each page, the question's Yes.
  const struct {
    const char* shot;
    int l, t, r, b;
  } words[] = {
      {"page", 566, 700, 617, 714},        {"backlog", 1208, 659, 1239, 690},
      {"save", 30, 26, 155, 58},           {"save", 1209, 659, 1250, 701},
      {"save", 555, 29, 585, 60},          {"config-text", 387, 112, 483, 135},
      {"config-general", 402, 102, 497, 125}, {"config-sound", 184, 259, 235, 277},
      {"config-shortcut", 210, 105, 600, 145}, {"title-question", 518, 281, 593, 307},
      {"load", 30, 26, 155, 58},
  };
  for (const auto& w : words)
    EXPECT_TRUE(HasInk(frame(w.shot), w.l, w.t, w.r, w.b))
        << w.shot << " has no words at " << w.l << "," << w.t;
  EXPECT_TRUE(testenv::demo_query_shown(frame("save-question")));
  EXPECT_TRUE(testenv::demo_query_shown(frame("title-question")));
}

}  // namespace
