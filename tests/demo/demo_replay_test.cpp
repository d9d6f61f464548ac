// The demo's reminiscence in-process: a seen scene replayed with its preset switches and ended by
// its end-of-replay command, and an appended scene played to its route's end, each coming back
// to the page with the stage stack, the button contexts and the screen's sprites as before, the
// music of the screen again and the seen flags kept.
#include <gtest/gtest.h>

#include <vector>

#include "screens/extras_kit.h"
#include "screens/reminiscence.h"
#include "tests/demo/demo_fixture.h"
#include "screens/gallery_state.h"

namespace {

using demotest::DemoGame;

class DemoReplay : public DemoGame {
 protected:
  void Open() {
    app->ResetGameState();
    app->game.stage = kStageTitle;
    app->persistent.systemFlags[100] = 1;  // group 0's first scene seen
    game->push_stage(kStageReminiscence);
    ASSERT_TRUE(game->run_until([&] { return Running(); }, 120));
  }
  bool Running() const {
    return game->stage() == kStageReminiscence &&
           game->sub_state(kStageReminiscence) == kExtrasRunning;
  }
  struct Balance {
    std::vector<int32_t> stack;
    size_t contexts;
    std::string top;
    size_t sprites;
  };
  Balance Now() const {
    return {game->stage_stack(), game->context_depth(), game->top_context(),
            game->sprites().size()};
  }
  void ExpectSame(const Balance& before) const {
    const Balance after = Now();
    EXPECT_EQ(before.stack, after.stack);
    EXPECT_EQ(before.contexts, after.contexts);
    EXPECT_EQ(before.top, after.top);
    EXPECT_EQ(before.sprites, after.sprites) << game->dump();
  }
  // A click that changes the page, and the frames until the new page rests.
  void ClickAndSettle(int x, int y) {
    game->click(x, y);
    ASSERT_TRUE(game->run_until([&] { return !Running(); }, 10)) << game->dump();
    ASSERT_TRUE(game->run_until([&] { return Running(); }, 120)) << game->dump();
  }
  // Reads pages until the replay leaves the script stage.
  void PlayThrough() {
    // The script first waits for the screen's system voice to end (at most ten seconds).
    ASSERT_TRUE(ToPage(700)) << game->dump();
    TurnPage();
    ASSERT_TRUE(game->run_until([&] { return Running(); }, 300)) << game->dump();
  }
};

TEST_F(DemoReplay, SeenSceneEndsItsReplayAndComesBack) {
  Open();
  const Balance before = Now();
  game->click(456 + 120, 105 + 70);
  ASSERT_TRUE(game->run_until([&] { return game->stage() == kStageScript; }, 30)) << game->dump();
  EXPECT_EQ(1, app->presetChoices);
  EXPECT_EQ(1, app->noQuickSave);
  EXPECT_EQ(0, app->restartAtRouteEnd);
  EXPECT_EQ(std::vector<int32_t>({kStageTitle, kStageReminiscence}), game->stage_stack());
  PlayThrough();
  ExpectSame(before);
  EXPECT_EQ(0, app->presetChoices);
  EXPECT_EQ(0, app->noQuickSave);
  EXPECT_EQ(1, app->restartAtRouteEnd);
  EXPECT_EQ(1, app->game.bgmId);
  EXPECT_EQ(1, app->persistent.systemFlags[100]);
}

TEST_F(DemoReplay, AppendedSceneRunsToItsRouteEndAndComesBack) {
  Open();
  ClickAndSettle(100, 211);  // group 1
  ClickAndSettle(974, 680);  // its second page: the appended scene
  const auto* reminiscence =
      dynamic_cast<const ReminiscenceStage*>(app->stages().Find(kStageReminiscence));
  ASSERT_NE(nullptr, reminiscence);
  ASSERT_TRUE(reminiscence->State().appendedPage);
  const Balance before = Now();
  game->click(456 + 120, 105 + 70);
  ASSERT_TRUE(game->run_until([&] { return game->stage() == kStageScript; }, 30)) << game->dump();
  EXPECT_EQ(0, app->presetChoices);
  EXPECT_EQ(0, app->noQuickSave);
  PlayThrough();
  ExpectSame(before);
  EXPECT_EQ(1, app->game.bgmId);
  EXPECT_EQ(1, app->restartAtRouteEnd);
}

}  // namespace
