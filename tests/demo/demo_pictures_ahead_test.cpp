// The demo's pictures decoded ahead of the frame that shows them: the part's first background
// while the part starts, the next part's while the current one is read, and the map screen's
// picture and sheets while the part before the map is read, the date page's before it shows and
// what follows it while it shows.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "media/graphics/picture_loader.h"
#include "scenario/interpreter_state.h"
#include "tests/demo/demo_fixture.h"

namespace {

using namespace demotest;

constexpr int32_t kShop = 0, kStreet = 1;

// The loader's thread has done all it was asked (in wall time: the game's clock is virtual).
bool LoaderIdle() {
  for (int i = 0; i < 6000; ++i) {
    if (CPictureLoader::Idle()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

using DemoPicturesAhead = DemoGame;

TEST_F(DemoPicturesAhead, ThePartsFirstBackgroundIsDecodedWhileThePartStarts) {
  ASSERT_NO_FATAL_FAILURE(StartNewGame());
  ASSERT_TRUE(game->run_until([&] { return At(kScriptBatch); }, 100)) << game->dump();
  ASSERT_NE(app->game.backgroundId, kShop);
  ASSERT_TRUE(LoaderIdle());
  const uint64_t taken = CPictureLoader::TakeCount();
  ASSERT_TRUE(ToPage());
  EXPECT_EQ(app->game.backgroundId, kShop);
  EXPECT_EQ(CPictureLoader::TakeCount(), taken + 1) << "the shop from the loader";
  EXPECT_TRUE(Shows("bg01.png"));
}

TEST_F(DemoPicturesAhead, TheNextPartsFirstBackgroundIsDecodedWhileThisPartIsRead) {
  // The red lantern's part goes on to the evening street.
  ASSERT_NO_FATAL_FAILURE(StartNewGame(0, 0, 2));
  ASSERT_TRUE(ToPage());
  ASSERT_TRUE(LoaderIdle());
  const uint64_t taken = CPictureLoader::TakeCount();
  for (int page = 0; page < 30 && app->game.backgroundId != kStreet; ++page) {
    ASSERT_NO_FATAL_FAILURE(TurnPage());
    ASSERT_TRUE(ToPage(400)) << game->dump();
  }
  ASSERT_EQ(app->game.backgroundId, kStreet);
  EXPECT_GT(CPictureLoader::TakeCount(), taken) << "the street from the loader";
  EXPECT_TRUE(Shows("bg02.png"));
}

TEST_F(DemoPicturesAhead, TheMapsPictureAndSheetsAreDecodedWhileThePartBeforeItIsRead) {
  // "Which way" goes on to the town's map.
  ASSERT_NO_FATAL_FAILURE(StartNewGame(0, 8, 5));
  ASSERT_TRUE(ToPage());
  ASSERT_TRUE(LoaderIdle());
  const uint64_t taken = CPictureLoader::TakeCount();
  ASSERT_NO_FATAL_FAILURE(TurnPage());
  ASSERT_TRUE(game->run_until(
      [&] { return app->game.stage == kStageMap && app->images[kMapChip3Slot].width > 0; }, 400))
      << game->dump();
  EXPECT_EQ(CPictureLoader::TakeCount(), taken + 4) << "the map and its three sheets";
  // Then its destinations' first backgrounds, while the map waits for a choice.
  ASSERT_TRUE(LoaderIdle());
  EXPECT_GE(CPictureLoader::HeldCount(), 1u);
}

TEST_F(DemoPicturesAhead, TheDatePagesPicturesAreDecodedBeforeItAndWhatFollowsWhileItShows) {
  // "The days after" opens on a date page, then shows Yuki in the shop.
  ASSERT_NO_FATAL_FAILURE(StartNewGame(0, 12, 0));
  ASSERT_TRUE(game->run_until(
      [&] {
        EXPECT_TRUE(LoaderIdle());
        return app->game.stage == kStageDateChange;
      },
      200))
      << game->dump();
  const uint64_t taken = CPictureLoader::TakeCount();
  ASSERT_TRUE(game->run_until([&] { return app->game.subState[kStageDateChange] == 100; }, 10));
  EXPECT_GE(CPictureLoader::TakeCount(), taken + 2) << "the month's page and its digits";
  ASSERT_TRUE(LoaderIdle());
  EXPECT_GE(CPictureLoader::HeldCount(), 1u) << "Yuki in the shop, asked for while the page shows";
}

}  // namespace
