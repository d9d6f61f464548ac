// The script builder's frame counting: every action's lines at the times a test relies on.
#include "tests/support/game_script.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

namespace {

using testenv::GameScript;

// Compares the text and the cursor that chains of GameScript calls yield, one table row per chain.
// A line's time is its frame times 16, so a click begun at frame 10 writes 160, 192 and 224 and
// leaves the cursor on frame 14. A second test covers looking up key names.
TEST(GameScriptTest, ActionsLandOnTheirFramesAndLeaveTheCursorOnTheRelease) {
  const struct {
    const char* what;
    GameScript script;
    const char* text;
    int endFrame;
  } kCases[] = {
      {"click: press two frames after the pointer, release two after that",
       GameScript().wait(10).click(640, 360),
       "at 160 pointer 640 360\nat 192 button down 0\nat 224 button up 0\n", 14},
      {"key by its key-map name", GameScript().key("cancel").key("skip"),
       "at 0 key down 1\nat 32 key up 1\nat 32 key down 29\nat 64 key up 29\n", 4},
      {"tap with the primary contact", GameScript().at_frame(3).tap(5, 6),
       "at 48 touch down 1 5 6\nat 80 touch up 1 5 6\n", 5},
      {"wheel, command and close stay on the cursor's frame",
       GameScript().wait(1).wheel(-120).command(201).wait(2).close(),
       "at 16 wheel -120\nat 16 command 201\nat 48 close\n", 3},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.script.text(), c.text) << c.what;
    EXPECT_EQ(c.script.frame(), c.endFrame) << c.what;
  }
}

TEST(GameScriptTest, AnUnknownKeyNameFailsTheTest) {
  // The macro catches the failure that key_scan_code raises and passes only if there is exactly
  // one, with this text in it.
  EXPECT_NONFATAL_FAILURE(testenv::key_scan_code("enter"), "no key named 'enter'");
  EXPECT_EQ(testenv::key_scan_code("boss"), 0x3F);
}

}  // namespace
