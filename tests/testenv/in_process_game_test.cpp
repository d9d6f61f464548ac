// The in-process game's frame step, stage readers and the dump that run_until fails with.
#include "tests/support/in_process_game.h"

#include <gtest/gtest.h>

#include "platform/text/text.h"
#include "platform/time/time.h"
#include "platform/window/window.h"

namespace {

TEST(InProcessGameTest, FramesRunOnTheVirtualClockAndRunUntilDumpsTheState) {
  testenv::Sandbox box;
  const std::filesystem::path before = std::filesystem::current_path();
  {
    testenv::InProcessGame game(box);
    EXPECT_EQ(std::filesystem::current_path(), box.install());
    CQuillon& app = game.app();
    app.ResetGameState();
    const uint64_t t0 = plat::now_us();
    game.step(3);
    EXPECT_EQ(app.GetTick(), 3u);
    EXPECT_EQ(plat::now_us() - t0, 3u * 16000u);

    // Stage 10 never runs a handler, so it stays current however many frames pass.
    constexpr int32_t kIdleStage = 10;
    game.push_stage(kIdleStage);
    EXPECT_EQ(game.stage(), kIdleStage);
    ASSERT_FALSE(game.stage_stack().empty());
    EXPECT_EQ(game.sub_state(99), -1);
    EXPECT_TRUE(game.run_until([&] { return app.GetTick() == 5; }, 2));
    const ::testing::AssertionResult never = game.run_until([] { return false; }, 4);
    ASSERT_FALSE(never);
    EXPECT_NE(std::string(never.message()).find("within 4 frames"), std::string::npos);
    EXPECT_NE(std::string(never.message()).find("stage " + std::to_string(kIdleStage)),
              std::string::npos)
        << never.message();
    EXPECT_EQ(app.GetTick(), 9u);
  }
  EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace

namespace {

// The object carries the program's later parts: the quit question is asked as the executable
// asks it, and OK ends the game through the quit sequence and the window's destruction.
TEST(InProcessGameTest, TheQuitQuestionAnsweredOkEndsTheGame) {
  testenv::Sandbox box;
  testenv::InProcessGame game(box);
  ASSERT_TRUE(game.start()) << game.dump();
  game.step(5);
  plat::headless_queue_message_box_answers({plat::IDOK});
  game.app().RequestQuit(false);
  ASSERT_TRUE(game.run_until([&] { return game.quitting(); }, 300));
  const std::vector<plat::MessageBoxRecord> boxes = game.boxes();
  ASSERT_EQ(boxes.size(), 1u) << game.dump();
  EXPECT_EQ(plat::utf16_to_utf8(boxes[0].text), box.message("qryYesNo"));
  EXPECT_FALSE(plat::is_window(game.app().mainWindow));
}

}  // namespace
