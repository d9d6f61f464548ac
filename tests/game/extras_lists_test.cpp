// The extras lists in the whole application object, frame by frame: the tutorial list left at
// once with "cancel" held, a part that cannot be loaded keeping the tutorial list and making the
// ending list rebuild, a replay leaving the button contexts as it found them, the append panels'
// starts, looks and the silence after a scenario came back, and the quit question from the
// tutorial list.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "screens/append_scenario.h"
#include "screens/ending_list.h"
#include "screens/tutorial_list.h"
#include "tests/support/in_process_game.h"

namespace {

using testenv::InProcessGame;
using testenv::Sandbox;

// Points on buttons: tutorial 0 and the quit button of the tutorial list, ending 0, the append
// panels 0..2 (inside their hit-map shapes) and a cut-off corner of panel 1.
constexpr int kTutorialX = 200, kTutorialY = 240, kTutorialQuitX = 1170, kTutorialQuitY = 680;
constexpr int kEndingX = 200, kEndingY = 300;
constexpr int kPanelX[3] = {130, 400, 660}, kPanelY = 300;
constexpr int kPanelCornerX = 300, kPanelCornerY = 61;
// The demo's append sheets: panel 1's hover look on the first, its pressed look on the second.
constexpr uint32_t kHoverLook = 0xFFFAD26Eu;
constexpr uint32_t kSecondSheetPressed = 0xFF5A2896u;
constexpr uint32_t kPanelNormal = 0xFFC8C4B4u;

// The demo without its logos: the title comes at once.
class ExtrasListsGame : public ::testing::Test {
 protected:
  ExtrasListsGame() : box(Sandbox::Install::demo) {
    box.skip_logos();
  }
  void SetUp() override {
    game = std::make_unique<InProcessGame>(box);
    ASSERT_TRUE(game->start()) << game->dump();
    ASSERT_TRUE(game->run_to_title_menu(300));
  }
  void TearDown() override { game.reset(); }
  CQuillon& app() { return game->app(); }
  // Enters a stage over the title and waits for its running sub-state.
  void Enter(int32_t stage, int32_t running) {
    game->push_stage(stage);
    ASSERT_TRUE(game->run_until([&] { return game->sub_state(stage) == running; }, 30));
  }
  // Starts a list's part: the script starts only once the system sound has ended, which the
  // in-process game's silent output never plays to its end.
  void ClickToStart(int x, int y) {
    app().sound().systemSe().Stop();
    game->click(x, y);
  }
  // The scenario loader answers no and records what was asked for.
  void RecordLoads() {
    app().services.loadScript = [this](int32_t act, int32_t scene, int32_t part) {
      loads.emplace_back(act, scene, part);
      return false;
    };
  }

  Sandbox box;
  std::unique_ptr<InProcessGame> game;
  std::vector<std::tuple<int32_t, int32_t, int32_t>> loads;
};

TEST_F(ExtrasListsGame, TheTutorialListEnteredWithCancelHeldLeavesAtOnce) {
  game->key_down("cancel");
  game->step(2);
  game->push_stage(kStageTutorialList);
  ASSERT_TRUE(game->run_until([&] { return game->stage() == kStageTitle; }, 6));
  EXPECT_EQ(game->sub_state(kStageTutorialList), kTutorialEnter);
  EXPECT_NE(game->top_context(), "TUTORIAL");
  game->key_up("cancel");
}

TEST_F(ExtrasListsGame, APartThatCannotBeLoadedKeepsTheTutorialList) {
  app().specialScenes.Parse("tutscene=77\n");  // no such scene in act L
  Enter(kStageTutorialList, kTutorialRunning);
  const size_t depth = game->context_depth();
  game->click(kTutorialX, kTutorialY);
  game->step(4);
  EXPECT_EQ(game->stage(), kStageTutorialList);
  EXPECT_EQ(game->sub_state(kStageTutorialList), kTutorialRunning);
  EXPECT_EQ(game->top_context(), "TUTORIAL");
  EXPECT_EQ(game->context_depth(), depth);
  EXPECT_EQ(game->boxes().size(), 1u) << game->dump();  // the loader's own message
}

TEST_F(ExtrasListsGame, APartThatCannotBeLoadedRebuildsTheEndingListOnce) {
  app().specialScenes.Parse("endingscenebase=77\n");
  app().persistent.systemFlags[0] = 1;  // ending 0 reached
  Enter(kStageEndList, kEndListRunning);
  const size_t depth = game->context_depth();
  std::vector<int32_t> seen;
  for (int i = 0; i < 12; ++i) {
    if (i == 0) {
      app().input().WarpPointer(kEndingX, kEndingY);
      game->step(2);
      game->button(0, true);
      game->step(2);
      game->button(0, false);
    }
    game->step();
    seen.push_back(game->sub_state(kStageEndList));
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), kEndListBack), seen.end());
  EXPECT_EQ(game->sub_state(kStageEndList), kEndListRunning);
  EXPECT_EQ(game->top_context(), "ENDLIST");
  EXPECT_EQ(game->context_depth(), depth) << "ENDLIST pushed once";
  EXPECT_EQ(game->stage(), kStageEndList);
}

TEST_F(ExtrasListsGame, AReplayLeavesTheContextsAndStagesAsItFoundThem) {
  app().persistent.systemFlags[0] = 1;
  Enter(kStageEndList, kEndListRunning);
  const size_t depth = game->context_depth();
  const std::vector<int32_t> stack = game->stage_stack();
  ClickToStart(kEndingX, kEndingY);
  ASSERT_TRUE(game->run_until([&] { return game->stage() == kStageScript; }, 10));
  EXPECT_EQ(app().presetChoices, 1);
  EXPECT_EQ(app().noQuickSave, 1);
  EXPECT_EQ(app().restartAtRouteEnd, 0);
  // The part's pages turn with a click each; it ends with the end-of-replay command.
  ASSERT_TRUE(game->run_until([&] {
    if (game->stage() == kStageScript) game->click(1000, 650);
    return game->stage() == kStageEndList && game->sub_state(kStageEndList) == kEndListRunning;
  }, 600));
  EXPECT_EQ(game->top_context(), "ENDLIST");
  EXPECT_EQ(game->context_depth(), depth);
  EXPECT_EQ(game->stage_stack(), stack);
  EXPECT_EQ(app().presetChoices, 0);
  EXPECT_EQ(app().noQuickSave, 0);
  EXPECT_EQ(app().restartAtRouteEnd, 1);

  // A tutorial runs to its route's end, without preset choices, and comes back the same way.
  game->key("cancel");
  ASSERT_TRUE(game->run_until([&] { return game->stage() == kStageTitle; }, 30));
  Enter(kStageTutorialList, kTutorialRunning);
  const size_t tutorialDepth = game->context_depth();
  ClickToStart(kTutorialX, kTutorialY);
  ASSERT_TRUE(game->run_until([&] { return game->stage() == kStageScript; }, 10));
  EXPECT_EQ(app().presetChoices, 0);
  EXPECT_EQ(app().noQuickSave, 1);
  ASSERT_TRUE(game->run_until([&] {
    if (game->stage() == kStageScript) game->click(1000, 650);
    return game->stage() == kStageTutorialList &&
           game->sub_state(kStageTutorialList) == kTutorialRunning;
  }, 600));
  EXPECT_EQ(game->top_context(), "TUTORIAL");
  EXPECT_EQ(game->context_depth(), tutorialDepth);
  EXPECT_EQ(app().noQuickSave, 0);
}

TEST_F(ExtrasListsGame, AppendPanelsStartTheirScenariosWithTheDefaults) {
  app().specialScenes.Init();  // the demo's values gone: the defaults
  RecordLoads();
  Enter(kStageAppendScenario, kAppendRunning);
  for (int x : kPanelX) {
    game->click(x, kPanelY);
    game->step(3);  // the release is read before the pointer moves on
  }
  const std::vector<std::tuple<int32_t, int32_t, int32_t>> expected = {
      {22, 500, 0}, {22, 500, 10}, {22, 500, 20}};
  EXPECT_EQ(loads, expected);
  EXPECT_EQ(game->sub_state(kStageAppendScenario), kAppendRunning);
}

TEST_F(ExtrasListsGame, PanelOneHoversFromTheFirstSheetAndPressesFromTheSecond) {
  RecordLoads();
  Enter(kStageAppendScenario, kAppendRunning);
  // A corner the hit map cuts off is no part of the panel.
  game->pointer(kPanelCornerX, kPanelCornerY);
  game->step(20);
  EXPECT_EQ(app().buttons.GetHoverId(), -1);
  EXPECT_EQ(game->last_frame().at(kPanelX[1], kPanelY), kPanelNormal);
  game->pointer(kPanelX[1], kPanelY);
  game->step(20);
  EXPECT_EQ(app().buttons.GetHoverId(), 4);
  EXPECT_EQ(game->last_frame().at(kPanelX[1], kPanelY), kHoverLook);
  game->button(0, true);
  game->step(3);
  EXPECT_EQ(game->last_frame().at(kPanelX[1], kPanelY), kSecondSheetPressed);
  game->button(0, false);
  game->step(2);
  EXPECT_EQ(loads.size(), 1u);
}

TEST_F(ExtrasListsGame, AScenarioComingBackToTheAppendPanelsLeavesNothingPlayingOrShown) {
  Enter(kStageAppendScenario, kAppendRunning);
  const size_t depth = game->context_depth();
  ClickToStart(kPanelX[0], kPanelY);
  ASSERT_TRUE(game->run_until([&] { return game->stage() == kStageScript; }, 10));
  // Handed back to this stage instead of starting the game over.
  app().restartAtRouteEnd = 0;
  // The music and the looped rain start before the page.
  ASSERT_TRUE(game->run_until([&] { return app().game.loopSeId != -1; }, 300));
  EXPECT_EQ(app().game.bgmId, 1);
  game->step(5);
  EXPECT_EQ(app().messageWindow.shown, 1);
  // A click off the panels turns the page; the route ends.
  ASSERT_TRUE(game->run_until([&] {
    if (game->stage() == kStageScript) game->click(1000, 650);
    return game->stage() == kStageAppendScenario &&
           game->sub_state(kStageAppendScenario) == kAppendRunning;
  }, 300));
  game->step(2);
  EXPECT_FALSE(app().sound().bgm().IsPlaying());
  EXPECT_FALSE(app().sound().se().IsPlaying());
  EXPECT_FALSE(app().sound().cv().IsPlaying());
  EXPECT_EQ(app().game.loopSeId, -1);
  EXPECT_EQ(app().messageWindow.shown, 0);
  EXPECT_EQ(app().layerFlags[kLayerCharacter], 0);
  EXPECT_EQ(game->top_context(), "AppendScenario");
  EXPECT_EQ(game->context_depth(), depth);
  EXPECT_FALSE(app().drawPaused);
}

// The generated install answers the quit question in a message box.
TEST(ExtrasListsQuit, YesEndsTheProgramOnceAndNoReturnsToTheTutorialList) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    // Declared before the game: its services count into them until the game is gone.
    int cleanups = 0, destroys = 0;
    Sandbox box;
    InProcessGame game(box);
    ASSERT_TRUE(game.start()) << game.dump();
    GameServices& s = game.app().services;
    s.cleanup = [&, cleanup = s.cleanup] { ++cleanups; cleanup(); };
    s.destroyMainWindow = [&, destroy = s.destroyMainWindow] { ++destroys; destroy(); };
    game.step(5);
    game.push_stage(kStageTutorialList);
    ASSERT_TRUE(game.run_until([&] { return game.sub_state(kStageTutorialList) == kTutorialRunning; }, 30));
    plat::headless_queue_message_box_answers({yes ? plat::IDOK : plat::IDCANCEL});
    game.click(kTutorialQuitX, kTutorialQuitY);
    if (yes) {
      ASSERT_TRUE(game.run_until([&] { return game.quitting(); }, 120));
      EXPECT_EQ(destroys, 1);
      EXPECT_FALSE(plat::is_window(game.app().mainWindow));
      // Should the list's answer step still run, the window is gone: nothing is destroyed or
      // cleaned up again.
      const int cleaned = cleanups;
      game.app().game.stage = kStageTutorialList;
      ASSERT_EQ(game.sub_state(kStageTutorialList), kTutorialQuitAnswer);
      game.app().stages().Find(kStageTutorialList)->RunFrame();
      EXPECT_EQ(game.sub_state(kStageTutorialList), kTutorialClosed);
      EXPECT_EQ(destroys, 1);
      EXPECT_EQ(cleanups, cleaned);
    } else {
      ASSERT_TRUE(game.run_until([&] {
        return !game.boxes().empty() && game.stage() == kStageTutorialList &&
               game.sub_state(kStageTutorialList) == kTutorialRunning;
      }, 120));
      EXPECT_EQ(game.top_context(), "TUTORIAL");
      EXPECT_EQ(cleanups, 0);
      EXPECT_EQ(destroys, 0);
      EXPECT_FALSE(game.quitting());
    }
    EXPECT_EQ(game.boxes().size(), 1u) << game.dump();
  }
}

}  // namespace
