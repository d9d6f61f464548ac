// Whole-program runs with the sound captured: the title's click is heard from the frame that
// handles it, over the title music.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/game_run.h"

namespace {

using testenv::frame_ms;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

constexpr double kClickHz = 1320;  // the demo's system sound 0
constexpr int kCellY = 617, kLoadX = 291;

TEST(SoundCaptureRun, TheClickIsHeardFromTheFrameThatHandlesIt) {
  Sandbox box(Sandbox::Install::demo);
  box.skip_logos();
  GameRun run(box);
  GameScript s = GameScript().wait(60).pointer(kLoadX, kCellY).wait(20);
  s.button(0, true).wait(2).button(0, false);
  const int clicked = s.frame();  // the frame that reads the release
  s.wait(30).close().answer_query(true);
  run.script(s).capture_sound();
  ASSERT_EQ(run.run(), 0) << run.report();
  const testenv::CapturedSound sound = run.sound();
  ASSERT_GE(sound.length_ms(), frame_ms(clicked + 30));
  // The click starts in the frame that reads the release: its sound is the 16 ms after that
  // frame's start, and nothing of it comes earlier.
  EXPECT_LT(sound.tone_level(kClickHz, frame_ms(clicked - 20), frame_ms(clicked)), 0.002);
  EXPECT_GT(sound.tone_level(kClickHz, frame_ms(clicked), frame_ms(clicked + 5)), 0.02);
  EXPECT_GT(sound.tone_level(kClickHz, frame_ms(clicked), frame_ms(clicked + 1)), 0.01);
  EXPECT_LT(sound.tone_level(kClickHz, frame_ms(clicked - 1), frame_ms(clicked)), 0.002);
  // The title music plays under it.
  EXPECT_GT(sound.rms(frame_ms(clicked - 20), frame_ms(clicked)), 0.005);
}

}  // namespace
