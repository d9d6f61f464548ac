// Whole-program runs of the demo's first pages from the title: pages read with clicks, the
// window hidden and shown again with the right and left buttons, a quick save and a quick load
// answered Yes in the query, the backlog opened and jumped back from; then a second run over the
// same save folder whose skip mode stops at the first page the first run did not read, and
// whose auto mode reads on up to the choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/save_data.h"
#include "app/system_data.h"
#include "tests/support/demo_layout.h"
#include "tests/support/game_run.h"
#include "tests/support/window_text.h"

namespace {

using namespace testenv::demo_layout;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;
using testenv::TextBox;

// The backlog's jump button of its second row (the page before the newest).
constexpr int kJumpX = 526, kJumpY = 398;
// Frames a page needs to be laid out and revealed whole at the default text speed.
constexpr int kPageFrames = 200;
constexpr int kQueryFrames = GameScript::kQueryFrames;

::testing::AssertionResult OtherPage(const Frame& a, const Frame& b) {
  const TextBox ta = testenv::window_text(a), tb = testenv::window_text(b);
  if (testenv::edge_distance(ta, tb) > 20) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "text at " << testenv::describe(ta) << " and " << testenv::describe(tb);
}

struct SavedState {
  bool read = false;
  SystemData system;
  PersistentValues values;
};

SavedState ReadSystemFile(const Sandbox& box) {
  SavedState out;
  const std::string bytes = box.save_files().count("system.dat") ? box.save_files().at("system.dat")
                                                                   : std::string();
  out.read = DecodeSystemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                              box.identity().title.c_str(), box.identity().mode.c_str(),
                              &out.system, &out.values) == SystemDataStatus::kLoaded;
  return out;
}

bool SaveHasSlot(const Sandbox& box, int slot) {
  // save_files() reads the folder into a new map each time: keep it while its bytes are read.
  const std::map<std::string, std::string> files = box.save_files();
  if (!files.count("gamesave.sav")) return false;
  const std::string& bytes = files.at("gamesave.sav");
  SaveFileImage image;
  if (image.Parse(std::vector<uint8_t>(bytes.begin(), bytes.end())) != SaveFileStatus::kOk)
    return false;
  return image.Find(slot) >= 0;
}

// The query answered Yes on its own panel.
GameScript& Yes(GameScript& s) { return s.answer_query(true); }

// The frame to look at after a wait: a few frames before the next event.
int Seen(const GameScript& s) { return s.frame() - 4; }

TEST(PageReadingRun, PagesTheWindowTheQuickSlotsTheBacklogAndThenSkipAndAutoOnASecondRun) {
  Sandbox box{Sandbox::Install::demo};

  // --- the first run reads two pages.
  GameScript s;
  s.wait(600).click(kNewGameX, kTitleMenuY).wait(kPageFrames);
  const int pageOne = Seen(s);
  s.click(kSceneX, kSceneY).wait(kPageFrames);
  const int pageTwo = Seen(s);
  // The right button hides the window (its default setting), the left button brings it back.
  s.button(1, true).wait(2).button(1, false).wait(30);
  const int hidden = Seen(s);
  s.click(kSceneX, kSceneY).wait(30);
  const int shownAgain = Seen(s);
  Yes(s.key("qsave"));
  const int saved = Seen(s);
  // The wheel opens the backlog; its older row jumps back to the first page.
  s.wheel(120).wait(kQueryFrames);
  const int backlog = Seen(s);
  Yes(s.click(kJumpX, kJumpY)).wait(kPageFrames);
  const int jumped = Seen(s);
  Yes(s.key("qload")).wait(kPageFrames);
  const int loaded = Seen(s);
  Yes(s.close());  // the quit question

  GameRun first(box);
  std::string frames;
  for (int f : {pageOne, pageTwo, hidden, shownAgain, saved, backlog, jumped, loaded})
    frames += (frames.empty() ? "" : ",") + std::to_string(f);
  first.script(s).frames(frames).start_time("2024-05-01 09:30:00");
  ASSERT_EQ(first.run(), 0) << first.report();
  EXPECT_TRUE(first.boxes().empty()) << testenv::describe(first.boxes());

  const Frame one = first.frame(pageOne), two = first.frame(pageTwo);
  EXPECT_TRUE(OtherPage(one, two));
  EXPECT_NE(first.frame(hidden).at(kWindowX, kWindowY), two.at(kWindowX, kWindowY));
  EXPECT_TRUE(testenv::same_page(two, first.frame(shownAgain)));
  EXPECT_EQ(first.frame(shownAgain).at(kWindowX, kWindowY), two.at(kWindowX, kWindowY));
  EXPECT_TRUE(testenv::same_page(two, first.frame(saved)));
  EXPECT_TRUE(OtherPage(two, first.frame(backlog)));
  EXPECT_TRUE(testenv::same_page(one, first.frame(jumped)));
  EXPECT_TRUE(testenv::same_page(two, first.frame(loaded)));

  EXPECT_TRUE(SaveHasSlot(box, 152));
  const SavedState afterFirst = ReadSystemFile(box);
  ASSERT_TRUE(afterFirst.read);
  EXPECT_EQ(afterFirst.system.quickSaveIndex, 0);
  const int32_t readInFirst = afterFirst.values.readMarks[0];
  EXPECT_GT(readInFirst, 0);
  EXPECT_EQ(afterFirst.values.readMarks[1], 0);  // the choice was not reached

  // --- the second run skips the pages read before and stops at the third.
  GameScript t;
  t.wait(600).click(kNewGameX, kTitleMenuY).wait(kPageFrames);
  const int again = Seen(t);
  t.command(201).wait(kPageFrames);
  const int stopped = Seen(t);
  t.wait(100);
  const int stillStopped = Seen(t);
  // Auto mode reads on by itself up to the choice.
  Yes(t.key("auto").wait(1800).close());

  GameRun second(box);
  second.script(t)
      .frames(std::to_string(again) + "," + std::to_string(stopped) + "," +
              std::to_string(stillStopped))
      .start_time("2024-05-01 09:30:00");
  ASSERT_EQ(second.run(), 0) << second.report();
  EXPECT_TRUE(second.boxes().empty()) << testenv::describe(second.boxes());
  EXPECT_TRUE(testenv::same_page(one, second.frame(again)));
  const Frame three = second.frame(stopped);
  EXPECT_TRUE(OtherPage(one, three));
  EXPECT_TRUE(OtherPage(two, three));
  EXPECT_TRUE(testenv::same_page(three, second.frame(stillStopped)));

  const SavedState afterSecond = ReadSystemFile(box);
  ASSERT_TRUE(afterSecond.read);
  EXPECT_GT(afterSecond.values.readMarks[0], readInFirst);
  // The choice's question was laid out: auto mode reached the choice.
  EXPECT_GT(afterSecond.values.readMarks[1], 0);
}

}  // namespace
