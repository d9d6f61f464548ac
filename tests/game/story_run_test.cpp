// Whole-program runs over the demo's story, the letter after the festival: from the title's new
// game through the earlier parts, then the story's pages read with clicks (a narrated page, a
// voiced one with readings over its words and the player's name, a hidden speaker with a
// picture character, large and small characters, flag values), the window hidden and shown,
// an untimed choice, auto mode up to a choice on a clock that is left to run out, a choice in
// the three-row layout, a quick save, the backlog and a quick load, and on to the title again.
// A second run over the same save folder skips the story's pages read before and stops at the
// first page it did not read.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/save_data.h"
#include "app/system_data.h"
#include "scenario/scenario_records.h"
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

// A point of the speaker's name plate.
constexpr int kPlateX = 300, kPlateY = 535;
// The rows between the window's first and second lines, where readings over the second lie.
constexpr int kRubyTop = 597, kRubyBottom = 606;
// The centres of the choice buttons: five rows 64 apart, or three rows 65 apart.
constexpr int ChoiceY(int k) { return 91 + 64 * k; }
constexpr int ThreeRowChoiceY(int k) { return 93 + 65 * k; }
// The backlog's jump button of its second row (the page before the newest).
constexpr int kJumpX = 526, kJumpY = 398;
// The voice button of its newest row, at the bottom.
constexpr int kVoiceX = 481, kNewestRowY = 569;
// How loud a voice is at a pitch it passes, and the most the other sounds reach there.
constexpr double kVoiceLevel = 0.02, kSilence = 0.01;
// A pitch inside the rise of Yuki's first voice and one inside Sora's.
constexpr double kYukiHz = 650, kSoraHz = 375;
constexpr int kPageFrames = 200;
// Frames looked at before the next input: the game's frame numbers stay behind the input's
// clock by the frames a dialog on the way was open (the name entry), never by this much.
constexpr int kLookBack = 40;
// The top band of the shop's background, where the story's morning begins.
constexpr uint32_t kShopBand = 0xFF5A321Eu;
// Two points of the title's sky.
constexpr uint32_t kTitleTop = 0xFF201E5Au, kTitleMiddle = 0xFF693C6Eu;
// The story opens with a pause of 3 s that no key cuts short: the blind reader may stop anywhere
// in it and the first page still comes.
constexpr int kReaderMargin = 60;
constexpr int kReaderStep = 12;

// The blind reader: every kReaderStep frames the down key (a choice screen's first choice
// takes the focus) and the page key (turns a page, takes the focused choice, closes a dialog
// with its default). It holds no skip key: skipping runs frames faster than the clock, and the
// frames the run writes would no longer be those of the input's frames.
GameScript& ReadOn(GameScript& s, int frames) {
  const int end = s.frame() + frames;
  // After the page key the pointer rests on the question's Yes, so that the next page key
  // answers a map's question.
  while (s.frame() + kReaderStep <= end)
    s.wait(kReaderStep - 5).key("down").key("mespg").wait(1).pointer(GameScript::kQueryYesX,
                                                                      GameScript::kQueryButtonY);
  return s.at_frame(end);
}

// Clicks every 20 frames where a first choice lies, then on the question's Yes: they turn pages,
// take the first choice, take a map's place and answer its question, and pass the end cards, and
// on the title they touch no button, so the run stays there.
GameScript& ClickOn(GameScript& s, int frames) {
  const int end = s.frame() + frames;
  // The second click answers a map's question (elsewhere it turns a page).
  while (s.frame() + 20 <= end)
    s.wait(12).click(kSceneX, ChoiceY(0)).click(GameScript::kQueryYesX, GameScript::kQueryButtonY);
  return s.at_frame(end);
}

// The first frame from `from` on, in steps of `step`, where `reached` holds, with the blind
// reader running after `prefix`; -1 when none does.
int FrameReached(Sandbox& box, const GameScript& prefix, int limit,
                 const std::function<bool(const Frame&)>& reached, int step) {
  GameScript s = prefix;
  const int from = s.frame();
  ReadOn(s, limit).close().answer_query(true);
  GameRun run(box);
  run.script(s).frames("every " + std::to_string(step)).watchdog(std::chrono::seconds(400));
  if (run.run() != 0) {
    ADD_FAILURE() << run.report();
    return -1;
  }
  for (int f : run.frame_numbers())
    if (f >= from && reached(run.frame(f))) return f;
  ADD_FAILURE() << "not reached in " << limit << " frames\n" << run.report();
  return -1;
}

// The height of the first run of rows of the window that hold text: one line's characters.
int FirstLineHeight(const Frame& f) {
  int first = -1;
  for (int y = kTextTop; y < kTextBottom; ++y) {
    bool lit = false;
    for (int x = kTextLeft; x < kTextRight && !lit; ++x) lit = testenv::bright_text(f.at(x, y));
    if (lit && first < 0) first = y;
    if (!lit && first >= 0) return y - first;
  }
  return first < 0 ? 0 : kTextBottom - first;
}

::testing::AssertionResult OtherPage(const Frame& a, const Frame& b) {
  const TextBox ta = testenv::window_text(a), tb = testenv::window_text(b);
  if (ta.empty() || tb.empty()) return ::testing::AssertionFailure() << "a window without text";
  if (testenv::edge_distance(ta, tb) > 20) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "text at " << testenv::describe(ta) << " and " << testenv::describe(tb);
}

// Whether a choice button is drawn in the row from `top` down: its caption's pixels against a
// frame of the same scene without the choice (the standing characters stand right of them).
// Whether two frames agree over the backlog's rows of text.
bool SameRows(const Frame& a, const Frame& b) {
  for (int y = 40; y < 700; y += 2)
    for (int x = 160; x < 1100; x += 2)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

// Pixels of a rectangle drawn in the colour of a text not read before.
int UnreadPixels(const Frame& f, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += f.at(x, y) == 0xFFFFFFFFu;
  return n;
}

bool ChoiceShown(const Frame& f, const Frame& without, int top) {
  int changed = 0;
  for (int y = top; y < top + 54; ++y)
    for (int x = 242; x < 900; ++x) changed += f.at(x, y) != without.at(x, y);
  return changed > 100;
}

bool IsShop(const Frame& f) { return f.at(640, 10) == kShopBand; }
bool IsTitle(const Frame& f) { return f.at(640, 10) == kTitleTop && f.at(640, 360) == kTitleMiddle; }

SystemData ReadSystem(const Sandbox& box, PersistentValues* values) {
  SystemData system;
  const auto files = box.save_files();
  const std::string bytes = files.count("system.dat") ? files.at("system.dat") : std::string();
  EXPECT_EQ(DecodeSystemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                             "DUVARURIDAZO", "RETAIN", &system, values),
            SystemDataStatus::kLoaded);
  return system;
}

// The record numbers of a save-format file of the save folder (the save file or a play's
// return points); empty when there is none.
std::vector<int> Slots(const std::string& bytes) {
  SaveFileImage image;
  std::vector<int> out;
  if (image.Parse(std::vector<uint8_t>(bytes.begin(), bytes.end())) != SaveFileStatus::kOk)
    return out;
  for (int slot = 0; slot < 160; ++slot)
    if (image.Find(slot) >= 0) out.push_back(slot);
  return out;
}

// The global scene number of a part of act A, from the demo's scene table: the act's base plus
// the record's place in the table.
int GlobalScene(const Sandbox& box, int scene, int part) {
  const std::string& table = box.members("data.fpk").at("ACT_A.DAT");
  const auto* p = reinterpret_cast<const uint8_t*>(table.data());
  const uint32_t count = LoadU32(p);
  for (uint32_t i = 0; i < count; ++i) {
    const SceneRecord r = DecodeSceneRecord(p + 4 + size_t(i) * kSceneRecordBytes);
    if (r.act == 0 && r.scene == scene && r.part == part) return ActBase(0) + int(i);
  }
  ADD_FAILURE() << "no part A " << scene << " " << part;
  return 0;
}

class StoryRun : public ::testing::Test {
 protected:
  StoryRun() : box(Sandbox::Install::demo) {}

  static GameScript NewGame() {
    GameScript s;
    s.wait(600).click(kNewGameX, kTitleMenuY).wait(60);
    return s;
  }

  // The frame at which the story's morning shows, read blindly from the title's new game: the
  // shop again after the parts between. The reader's run has a sandbox of its own, so that the
  // runs looked at start from a save folder it did not touch.
  static int StoryStart(const GameScript& prefix) {
    Sandbox scout{Sandbox::Install::demo};
    bool seen = false, left = false;
    return FrameReached(
        scout, prefix, 3000,
        [&](const Frame& f) {
          const bool shop = IsShop(f);
          if (shop && left) return true;
          if (shop) seen = true;
          if (!shop && seen) left = true;
          return false;
        },
        25);
  }

  Sandbox box;
};

TEST_F(StoryRun, FromTheTitleThroughTheStoryToTheTitleAndThenSkippingToTheFirstUnreadPage) {
  GameScript s = NewGame();
  const int start = s.frame();
  const int morning = StoryStart(s);
  ASSERT_GE(morning, 0);
  ReadOn(s, morning - start + kReaderMargin);

  std::map<std::string, int> seen;
  auto look = [&](const std::string& name) { seen[name] = s.frame() - kLookBack; };
  std::map<std::string, int> began;  // the frame each page was asked for
  auto next = [&](const std::string& name) {
    s.click(kSceneX, kSceneY);
    began[name] = s.frame();
    s.wait(kPageFrames);
    look(name);
  };
  s.wait(kPageFrames + 100);
  look("narrated");
  next("voiced");
  next("hidden speaker");
  next("sizes");
  // The right button hides the window, the left brings it back.
  s.button(1, true).wait(2).button(1, false).wait(60);
  look("hidden");
  s.click(kSceneX, kSceneY).wait(60);
  look("shown again");
  next("flag values");
  next("untimed choice");
  s.wait(300);
  look("untimed choice later");
  // The second choice: Sora comes and reads along.
  s.click(kSceneX, ChoiceY(1)).wait(kPageFrames);
  look("after the choice");
  // Auto mode reads the letter up to the choice on the clock, which is left to run out.
  s.key("auto").wait(3000);
  look("timed out");
  next("getting ready");
  next("three-row choice");
  s.click(kSceneX, ThreeRowChoiceY(2)).wait(kPageFrames);
  look("after the three-row choice");
  next("walk");
  s.key("qsave").answer_query(true);
  look("saved");
  next("walk 2");
  s.wheel(120).wait(GameScript::kQueryFrames);
  look("backlog");
  // One row older and back again, then the newest row's voice once more.
  s.wheel(120).wait(30);
  look("backlog scrolled");
  s.wheel(-120).wait(30);
  look("backlog scrolled back");
  const int quiet = s.frame();
  s.click(kVoiceX, kNewestRowY);
  const int replayed = s.frame();
  s.wait(GameScript::kQueryFrames);
  s.click(kJumpX, kJumpY).answer_query(true).wait(kPageFrames);
  look("jumped back");
  next("walk 2 again");
  s.key("qload").answer_query(true).wait(kPageFrames);
  look("loaded");
  // On through the rest of the route to the end cards and the title.
  const int rest = s.frame();
  ClickOn(s, 6000);
  const int restEnd = s.frame();
  s.close().answer_query(true);

  std::string frames;
  for (const auto& [name, f] : seen) frames += std::to_string(f) + ",";
  for (int f = rest; f < restEnd; f += 60) frames += std::to_string(f) + ",";
  frames.pop_back();

  GameRun run(box);
  run.script(s).frames(frames).capture_sound().watchdog(std::chrono::seconds(400));
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(run.boxes().empty()) << testenv::describe(run.boxes());
  auto at = [&](const std::string& name) { return run.frame(seen.at(name)); };

  // Pages one after another, each in the window.
  const char* const kPages[] = {"narrated", "voiced", "hidden speaker", "sizes", "flag values"};
  for (size_t i = 0; i + 1 < std::size(kPages); ++i)
    EXPECT_TRUE(OtherPage(at(kPages[i]), at(kPages[i + 1]))) << kPages[i] << " / " << kPages[i + 1];
  // A name plate for Yuki, none for the narration or the hidden speaker.
  const uint32_t plate = at("voiced").at(kPlateX, kPlateY);
  EXPECT_NE(at("narrated").at(kPlateX, kPlateY), plate);
  EXPECT_NE(at("hidden speaker").at(kPlateX, kPlateY), plate);
  // The large characters' line is taller than a line of the medium size.
  EXPECT_GT(FirstLineHeight(at("sizes")), FirstLineHeight(at("narrated")) * 3 / 2);
  EXPECT_NE(at("hidden").at(kWindowX, kWindowY), at("sizes").at(kWindowX, kWindowY));
  EXPECT_TRUE(testenv::same_page(at("sizes"), at("shown again")));
  // Two choices without a clock stay until one is taken.
  for (const char* name : {"untimed choice", "untimed choice later"}) {
    EXPECT_TRUE(ChoiceShown(at(name), at("flag values"), 64)) << name;
    EXPECT_TRUE(ChoiceShown(at(name), at("flag values"), 128)) << name;
    EXPECT_FALSE(ChoiceShown(at(name), at("flag values"), 192)) << name;
  }
  EXPECT_FALSE(ChoiceShown(at("after the choice"), at("flag values"), 64));
  // Readings over words lie between the lines of Yuki's page, nothing between those of a page
  // without them.
  EXPECT_FALSE(testenv::bright_box(at("voiced"), kTextLeft, kRubyTop, kTextRight, kRubyBottom).empty());
  EXPECT_TRUE(testenv::bright_box(at("flag values"), kTextLeft, kRubyTop, kTextRight, kRubyBottom).empty());
  // Voices: Yuki's and Sora's pages speak, the narration is silent, and the backlog's voice
  // button speaks the newest row again.
  const testenv::CapturedSound sound = run.sound();
  // Each voice rises from its own pitch by half; the town's murmur stays below 270 Hz.
  auto level = [&](double hz, int from) {
    return sound.tone_level(hz, testenv::frame_ms(from), testenv::frame_ms(from + 40));
  };
  EXPECT_GT(level(kYukiHz, began.at("voiced")), kVoiceLevel);
  EXPECT_GT(level(kSoraHz, began.at("walk 2")), kVoiceLevel);
  for (double hz : {kYukiHz, kSoraHz}) {
    EXPECT_LT(level(hz, began.at("walk")), kSilence) << hz;
    EXPECT_LT(level(hz, quiet - 40), kSilence) << hz;
  }
  EXPECT_GT(level(kSoraHz, replayed), kVoiceLevel);
  // The backlog moves one row older and back.
  EXPECT_FALSE(SameRows(at("backlog"), at("backlog scrolled")));
  EXPECT_TRUE(SameRows(at("backlog"), at("backlog scrolled back")));
  EXPECT_TRUE(testenv::same_page(at("walk"), at("saved")));
  EXPECT_TRUE(testenv::same_page(at("walk"), at("jumped back")));
  EXPECT_TRUE(testenv::same_page(at("walk"), at("loaded")));
  EXPECT_TRUE(OtherPage(at("walk"), at("walk 2")));

  // After the story the route comes back to the title.
  bool title = false;
  for (int f : run.frame_numbers()) title = title || (f >= rest && IsTitle(run.frame(f)));
  EXPECT_TRUE(title);

  // What the save folder holds: the quick slot, automatic slots at the choices, the return
  // points of this play and the read marks of the parts taken and not taken.
  const auto files = box.save_files();
  ASSERT_TRUE(files.count("gamesave.sav"));
  const std::vector<int> slots = Slots(files.at("gamesave.sav"));
  EXPECT_TRUE(std::count(slots.begin(), slots.end(), 152)) << ::testing::PrintToString(slots);
  // One automatic save at each choice of the play: the lantern's and the story's three.
  for (int slot = 136; slot < 140; ++slot)
    EXPECT_TRUE(std::count(slots.begin(), slots.end(), slot)) << ::testing::PrintToString(slots);
  // The play's return points, one a choice or the town's map; a play begun later from the title
  // has a file of its own.
  bool play = false;
  for (const auto& [name, bytes] : files)
    if (name.rfind("rs", 0) == 0) play = play || Slots(bytes) == std::vector<int>{0, 1, 2, 3, 4};
  EXPECT_TRUE(play);
  PersistentValues values;
  const SystemData system = ReadSystem(box, &values);
  EXPECT_EQ(system.quickSaveIndex, 0);
  struct Mark {
    int scene, part;
    bool read;
  };
  const Mark kMarks[] = {{4, 0, true},  {4, 1, true},  {4, 2, false}, {4, 3, true},
                         {5, 0, true},  {5, 2, false}, {5, 4, true},  {6, 2, false},
                         {6, 4, true},  {7, 0, true},  {8, 0, true}};
  for (const Mark& m : kMarks)
    EXPECT_EQ(values.readMarks[size_t(GlobalScene(box, m.scene, m.part))] > 0, m.read)
        << "A " << m.scene << " " << m.part;

  // --- a second run over the same save folder: the same way to the story, then skip mode
  // passes the pages read before and the choice shows which of its targets were read.
  GameScript t = NewGame();
  ReadOn(t, morning - start + kReaderMargin);
  t.wait(kPageFrames + 100);
  const int readAgain = t.frame() - kLookBack;
  t.command(201).wait(300);
  const int skipped = t.frame();
  // The first choice, not taken before: its page is the first unread one, where skip stops.
  t.click(kSceneX, ChoiceY(0)).wait(600);
  const int stopped = t.frame();
  t.close().answer_query(true);
  std::string second = std::to_string(readAgain);
  // Skipping runs frames ahead of the clock: frames are asked for well past the input's end
  // and told apart by what they show.
  for (int f = skipped - 200; f < stopped + 3000; f += 10) second += "," + std::to_string(f);
  GameRun again(box);
  again.script(t).frames(second).watchdog(std::chrono::seconds(400));
  ASSERT_EQ(again.run(), 0) << again.report();
  EXPECT_TRUE(again.boxes().empty()) << testenv::describe(again.boxes());

  const Frame first = again.frame(readAgain);
  EXPECT_TRUE(testenv::same_page(at("narrated"), first));
  EXPECT_EQ(UnreadPixels(first, kTextLeft, kTextTop, kTextRight, kTextBottom), 0);
  std::vector<Frame> shown;
  for (int f : again.frame_numbers()) {
    if (f < skipped - 200) continue;
    Frame frame = again.frame(f);
    if (testenv::demo_query_shown(frame)) break;
    shown.push_back(std::move(frame));
  }
  ASSERT_GE(shown.size(), 20u);
  // The choice: the caption of the part read before in the read colour, the other not.
  const Frame* choice = nullptr;
  for (const Frame& f : shown)
    if (!choice && ChoiceShown(f, first, 64) && ChoiceShown(f, first, 128)) choice = &f;
  ASSERT_NE(choice, nullptr);
  EXPECT_GT(UnreadPixels(*choice, 242, 64, 900, 118), 0);
  EXPECT_EQ(UnreadPixels(*choice, 242, 128, 900, 182), 0);
  // Skip stops at the page not read before and leaves it there.
  const Frame& last = shown.back();
  EXPECT_GT(UnreadPixels(last, kTextLeft, kTextTop, kTextRight, kTextBottom), 0);
  EXPECT_TRUE(testenv::same_page(shown[shown.size() - 20], last));
  PersistentValues later;
  ReadSystem(box, &later);
  EXPECT_GT(later.readMarks[size_t(GlobalScene(box, 4, 2))], 0);
}

}  // namespace
