// Whole-program run of the demo without the query's pictures: the quick save and quick load
// questions are asked in message boxes, and once each is answered the game goes on drawing the
// pages it reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/demo_layout.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/game_run.h"
#include "tests/support/window_text.h"

namespace {

using namespace testenv::demo_layout;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

constexpr int kPageFrames = 200;
constexpr int kBoxFrames = 60;

// Pixels of the window's lines that are text in one frame and not in the other.
int TextDifference(const Frame& a, const Frame& b) {
  int n = 0;
  for (int y = kTextTop; y < kTextBottom; ++y)
    for (int x = kTextLeft; x < kTextRight; ++x)
      if (testenv::bright_text(a.at(x, y)) != testenv::bright_text(b.at(x, y))) ++n;
  return n;
}

// Another page differs in far more pixels than this; the same page, drawn in the colour of a
// page read before, only at the edges of its glyphs.
constexpr int kOtherPage = 2000;

int Seen(const GameScript& s) { return s.frame() - 4; }

TEST(QueryBoxRun, PagesAreDrawnAgainAfterAQuickSaveAndAQuickLoadAnsweredInTheBox) {
  Sandbox box{Sandbox::Install::demo};
  box.use_query_boxes();

  GameScript s;
  s.wait(600).click(kNewGameX, kTitleMenuY).wait(kPageFrames);
  const int pageOne = Seen(s);
  s.key("qsave").wait(kBoxFrames);
  const int saved = Seen(s);
  s.click(kSceneX, kSceneY).wait(kPageFrames);
  const int pageTwo = Seen(s);
  s.key("qload").wait(kPageFrames);
  const int loaded = Seen(s);
  s.close().wait(kBoxFrames);  // the quit question, in a box as well

  GameRun run(box);
  run.script(s)
      .answers({"ok", "ok", "ok"})
      .frames(std::to_string(pageOne) + "," + std::to_string(saved) + "," +
              std::to_string(pageTwo) + "," + std::to_string(loaded))
      .start_time("2024-05-01 09:30:00");
  ASSERT_EQ(run.run(), 0) << run.report();

  const std::vector<testenv::BoxEntry> boxes = run.boxes();
  ASSERT_EQ(boxes.size(), 3u) << testenv::describe(boxes);
  for (const testenv::BoxEntry& b : boxes) EXPECT_EQ(b.buttons(), "OK Cancel");

  // Every frame asked for is written: the ones after an answered box are presented at all.
  ASSERT_EQ(run.frame_numbers(), (std::vector<int>{pageOne, saved, pageTwo, loaded}));
  const Frame one = run.frame(pageOne), two = run.frame(pageTwo);
  EXPECT_LT(TextDifference(one, run.frame(saved)), kOtherPage);
  // The page turned after the quick save reaches the screen, and so does the loaded page.
  EXPECT_GT(TextDifference(one, two), kOtherPage);
  EXPECT_GT(TextDifference(two, run.frame(loaded)), kOtherPage);
  EXPECT_LT(TextDifference(one, run.frame(loaded)), kOtherPage);
}

// The boxes a player meets speak the player's language, their buttons too: the quick-save and
// quit questions asked in boxes, and the box of a save file that cannot be read.
TEST(QueryBoxRun, TheQuestionsAndTheDamagedSaveFilesBoxSpeakThePlayersLanguage) {
  const struct {
    const char* locale;
    const char* caption;
    const char* question;
    const char* questionButtons;
    const char* unreadable;
    const char* errorCaption;
  } kCases[] = {
      {"en_US.UTF-8", "Confirmation", "Are you sure?", "OK|Cancel",
       "Failed to load savedata (gamesave.sav)", "System error"},
      {"ja_JP.UTF-8", "確認", "よろしいですか？", "OK|キャンセル",
       "セーブデータ（gamesave.sav）を読み込めませんでした", "システムエラー"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.locale);
    Sandbox box{Sandbox::Install::demo};
    box.use_query_boxes();
    std::filesystem::create_directories(box.save_folder());
    testenv::write_file(box.save_folder() / "gamesave.sav", "not a save file at all");
    GameScript s;
    s.wait(600).click(kNewGameX, kTitleMenuY).wait(2 * kPageFrames);
    s.key("qsave").wait(kBoxFrames);
    s.close().wait(kBoxFrames);
    GameRun run(box);
    run.script(s).answers({"ok", "ok", "ok", "ok"}).env("LANG", c.locale);
    ASSERT_EQ(run.run(), 0) << run.report();
    const std::vector<testenv::BoxEntry> boxes = run.boxes();
    int questions = 0, damaged = 0;
    for (const testenv::BoxEntry& b : boxes) {
      if (b.caption == c.caption) {
        ++questions;
        EXPECT_EQ(b.text, c.question);
        EXPECT_EQ(b.words, c.questionButtons);
      } else {
        ++damaged;
        EXPECT_EQ(b.caption, c.errorCaption);
        EXPECT_EQ(b.text.rfind(c.unreadable, 0), 0u) << b.text;
        EXPECT_EQ(b.words, "OK");
      }
    }
    EXPECT_EQ(questions, 2) << run.report();  // the quick save's and the quit's
    EXPECT_GE(damaged, 1) << testenv::describe(boxes);
  }
}

}  // namespace
