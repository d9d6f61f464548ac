// The application object as the executable builds and starts it leaves no service entry empty
// that a step calls: an empty entry would silently leave its step out of the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_services.h"
#include "tests/support/in_process_game.h"

namespace {

TEST(ServiceWiringTest, TheStartedProgramFillsEveryEntryAStepCalls) {
  testenv::Sandbox box;
  testenv::InProcessGame game(box);
  ASSERT_TRUE(game.start()) << game.dump();
  const std::vector<std::string> empty =
      EmptyServiceEntries(game.app().services, &game.app().stages());
  std::string names;
  for (const std::string& n : empty) names += " " + n;
  EXPECT_TRUE(empty.empty()) << "empty entries:" << names;
}

// The check itself names what it finds empty, stage handlers by their stage.
TEST(ServiceWiringTest, TheCheckNamesEachEmptyEntry) {
  GameServices s;
  const std::vector<std::string> all = EmptyServiceEntries(s);
  auto has = [&](const std::string& n) {
    for (const std::string& e : all)
      if (e == n) return true;
    return false;
  };
  EXPECT_TRUE(has("pollInput"));
  EXPECT_TRUE(has("readerPlaying"));
  EXPECT_TRUE(has("clearMessageText"));
  EXPECT_TRUE(has("stageHandlers[4]"));
  // Stages the dispatcher runs itself, numbers without a screen and the headless runs' own hook.
  EXPECT_FALSE(has("stageHandlers[13]"));
  EXPECT_FALSE(has("stageHandlers[10]"));
  EXPECT_FALSE(has("frameFinished"));
  s.pollInput = [] {};
  const std::vector<std::string> fewer = EmptyServiceEntries(s);
  EXPECT_EQ(fewer.size() + 1, all.size());
}

}  // namespace
