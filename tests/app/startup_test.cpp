// The clean-up and shut-down of an object that set up nothing: both are safe to run, the
// clean-up twice, as an ordinary exit runs it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/game_fixture.h"
#include "tests/support/test_env.h"

namespace {

class StartupTest : public apptest::GameTest {};

TEST_F(StartupTest, CleanUpRunsTwiceAndShutDownAfterItOnAnObjectThatSetUpNothing) {
  // Without known folders the shut-down writes nowhere, not into the current folder.
  testenv::TempDir here;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(here.path());
  app->Cleanup();
  app->Cleanup();
  EXPECT_EQ(app->timerId, 0u);
  EXPECT_EQ(app->ExitInstance(), 0);
  std::filesystem::current_path(before);
  EXPECT_TRUE(std::filesystem::is_empty(here.path()));
}

}  // namespace
