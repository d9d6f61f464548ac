// The clean-up and shut-down of an object that set up nothing: both are safe to run, the
// clean-up twice, as an ordinary exit runs it.
#include <gtest/gtest.h>

#include "tests/app/game_fixture.h"

namespace {

class StartupTest : public apptest::GameTest {};

TEST_F(StartupTest, CleanUpRunsTwiceAndShutDownAfterItOnAnObjectThatSetUpNothing) {
  app->Cleanup();
  app->Cleanup();
  EXPECT_EQ(app->timerId, 0u);
  EXPECT_EQ(app->ExitInstance(), 0);
}

}  // namespace
