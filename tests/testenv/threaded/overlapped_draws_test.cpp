// The demo played in-process with each frame's draw left running into the next frame, as a slow
// draw runs on the real clock: the next frame's stage, the screen-mode key, saves, loads and the
// screens change what frames read while the draw thread draws (run under ThreadSanitizer too,
// where any change made without the draw wait is a reported race).
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/demo_layout.h"
#include "tests/support/game_script.h"
#include "tests/support/in_process_game.h"

namespace {

using namespace testenv::demo_layout;
using testenv::GameScript;
using testenv::InProcessGame;
using testenv::Sandbox;

class OverlappedDrawsTest : public ::testing::Test {
 protected:
  OverlappedDrawsTest() : box(Sandbox::Install::demo_as_shipped) { box.skip_logos(); }

  void SetUp() override {
    game = std::make_unique<InProcessGame>(box);
    ASSERT_TRUE(game->start()) << game->dump();
    game->set_overlapped_draws(true);
    ASSERT_TRUE(game->run_to_title_menu(600)) << game->dump();
  }
  // Clicks, then lets the game run the frames the screen needs to answer.
  void Click(int x, int y, int frames) {
    game->click(x, y);
    game->step(frames);
  }
  void Key(const char* name, int frames) {
    game->key(name);
    game->step(frames);
  }
  ::testing::AssertionResult StageIs(int32_t stage, int frames) {
    return game->run_until([&] { return game->stage() == stage; }, frames);
  }

  Sandbox box;
  std::unique_ptr<InProcessGame> game;
};

TEST_F(OverlappedDrawsTest, ScreenModeSavesLoadsAndScreensChangeWhatFramesReadOnlyAfterTheDraw) {
  Click(kNewGameX, kTitleMenuY, 240);
  ASSERT_TRUE(StageIs(kStageScript, 120)) << game->dump();
  Click(kSceneX, kSceneY, 120);
  // The screen-mode key twice: the device and everything on it made again, then back.
  CQuillon& app = game->app();
  Key("mode", 30);
  EXPECT_EQ(app.system.displayMode, 2);
  Key("mode", 30);
  EXPECT_EQ(app.system.displayMode, 0);
  ASSERT_EQ(game->stage(), kStageScript) << game->dump();
  Click(kSceneX, kSceneY, 120);
  const CKMStringU saved = app.messageWindow.lines[0];

  // A save into row 0 from the message window.
  game->pointer(kWindowSaveX, kWindowButtonY);
  game->step(20);
  Click(kWindowSaveX, kWindowButtonY, 40);
  ASSERT_TRUE(StageIs(kStageSaveLoad, 60)) << game->dump();
  Click(kSlotRowX, kSlotRow0Y, GameScript::kQueryFrames);
  Click(GameScript::kQueryYesX, GameScript::kQueryButtonY, GameScript::kQueryFrames);
  EXPECT_EQ(app.saves().Slots()[0].used, 1) << game->dump();
  Key("cancel", 60);
  ASSERT_TRUE(StageIs(kStageScript, 120)) << game->dump();
  Click(kSceneX, kSceneY, 120);
  ASSERT_FALSE(app.messageWindow.lines[0] == saved) << "the page turned after the save";

  // The backlog and the configuration over the page, each closed again.
  Key("bklog", 40);
  Key("cancel", 40);
  Key("config", 60);
  ASSERT_TRUE(StageIs(kStageConfig, 60)) << game->dump();
  Key("cancel", 60);
  ASSERT_TRUE(StageIs(kStageScript, 120)) << game->dump();

  // The saved game loaded from the message window's load screen.
  game->pointer(kWindowLoadX, kWindowButtonY);
  game->step(20);
  Click(kWindowLoadX, kWindowButtonY, 40);
  ASSERT_TRUE(StageIs(kStageSaveLoad, 60)) << game->dump();
  Click(kSlotRowX, kSlotRow0Y, GameScript::kQueryFrames);
  Click(GameScript::kQueryYesX, GameScript::kQueryButtonY, 120);
  ASSERT_TRUE(StageIs(kStageScript, 240)) << game->dump();
  // The loaded scene shows its page once it has set itself up again.
  EXPECT_TRUE(game->run_until([&] { return !app.messageWindow.lines[0].IsEmpty(); }, 600))
      << game->dump();
  EXPECT_TRUE(app.messageWindow.lines[0] == saved) << "the saved page is back";

  EXPECT_TRUE(game->boxes().empty()) << game->dump();
  app.drawGate.AwaitFrameEnd();
  const testenv::Frame f = game->last_frame();
  EXPECT_EQ(f.width, 1280);
}

}  // namespace
