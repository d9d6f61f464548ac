// Whole-program runs over the demo's choice screen in both of its layouts (five rows and three
// rows) and in each of the demo's languages: the boxes and their captions are found in the
// frame as a player sees them, the box showing each caption is clicked, and the page that
// follows is the one of that caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/save_data.h"
#include "app/system_data.h"
#include "tests/support/demo_layout.h"
#include "tests/support/game_run.h"
#include "tests/support/test_env.h"
#include "tests/support/window_text.h"

namespace {

using namespace testenv::demo_layout;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// A loop of two choices of three captions each, the first in five-row layout and the second in
// three-row layout (flag 31). Each caption leads to a page over a background of its own (the
// tests' marked backgrounds 0..2, told apart by their top band), and every choice is asked over
// background 3, as the page before the first one is, so that page shows where no box lies.
// The captions grow longer from the first to the last, so their widths tell them apart.
constexpr const char* kScenario =
    "languages EN ja ja_alt\nnarrator 0\nact A fallback\n"
    "part 0 0 plain \"Start\" ja \"始め\" ja_alt \"始め\" -> A 1 0\n"
    "  ShowImage 3\n"
    "  ShowMessage \",Before.\" ja \",前。\" ja_alt \",前。\"\n"
    "  EndScene\n"
    "part 1 0 choice \"Five rows\" ja \"五段\" ja_alt \"五段\" -> A 1 [1 2 3]\n"
    "  question \",Which way?\" ja \",どの道？\" ja_alt \",どの道？\"\n"
    "  option \"Go\" ja \"行く\" ja_alt \"行く\"\n"
    "  option \"Go to the market\" ja \"市場へ行く\" ja_alt \"市場へ行く\"\n"
    "  option \"Go to the market by the long river road\" ja \"長い川の道を通って市場へ行く\""
    " ja_alt \"長い川の道を通って市場へ行く\"\n"
    "part 1 1 plain \"One\" ja \"一\" ja_alt \"一\" -> A 2 0\n"
    "  ShowImage 0\n  ShowMessage \",One.\" ja \",一。\" ja_alt \",一。\"\n"
    "  ShowImage 3\n  AssignFlag 31 1\n  EndScene\n"
    "part 1 2 plain \"Two\" ja \"二\" ja_alt \"二\" -> A 2 0\n"
    "  ShowImage 1\n  ShowMessage \",Two.\" ja \",二。\" ja_alt \",二。\"\n"
    "  ShowImage 3\n  AssignFlag 31 1\n  EndScene\n"
    "part 1 3 plain \"Three\" ja \"三\" ja_alt \"三\" -> A 2 0\n"
    "  ShowImage 2\n  ShowMessage \",Three.\" ja \",三。\" ja_alt \",三。\"\n"
    "  ShowImage 3\n  AssignFlag 31 1\n  EndScene\n"
    "part 2 0 choice \"Three rows\" ja \"三段\" ja_alt \"三段\" -> A 2 [1 2 3]\n"
    "  question \",Which way now?\" ja \",次はどの道？\" ja_alt \",次はどの道？\"\n"
    "  option \"Up\" ja \"上る\" ja_alt \"上る\"\n"
    "  option \"Up the hill\" ja \"丘を上る\" ja_alt \"丘を上る\"\n"
    "  option \"Up the hill past the old mill and the well\" ja \"古い水車と井戸を過ぎて丘を上る\""
    " ja_alt \"古い水車と井戸を過ぎて丘を上る\"\n"
    "part 2 1 plain \"One\" ja \"一\" ja_alt \"一\" -> A 0 0\n"
    "  ShowImage 0\n  ShowMessage \",One.\" ja \",一。\" ja_alt \",一。\"\n  EndScene\n"
    "part 2 2 plain \"Two\" ja \"二\" ja_alt \"二\" -> A 0 0\n"
    "  ShowImage 1\n  ShowMessage \",Two.\" ja \",二。\" ja_alt \",二。\"\n  EndScene\n"
    "part 2 3 plain \"Three\" ja \"三\" ja_alt \"三\" -> A 0 0\n"
    "  ShowImage 2\n  ShowMessage \",Three.\" ja \",三。\" ja_alt \",三。\"\n  EndScene\n";

// The top bands of the marked backgrounds 0..2.
constexpr uint32_t kBand[3] = {0xFF5A321Eu, 0xFF141E46u, 0xFF285A32u};
constexpr int kCaptions = 3;
// Frames a page, a background change or a choice is given before the next click.
constexpr int kSettle = 150;
// The part of the scene the choices may use: above the message window, and the columns of a
// box right of its left edge (the captions start well inside it).
constexpr int kSceneTop = 40, kSceneBottom = 545;
constexpr int kInsideLeft = 250, kCaptionLeft = 260, kCaptionRight = 1030;

struct Language {
  const char* code;
  const char* locale;
};
constexpr Language kLanguages[] = {
    {"en", "en_US.UTF-8"}, {"ja", "ja_JP.UTF-8"}, {"ja_alt", "ja_JP.UTF-8"}};

struct Row {
  int top, bottom;  // [top, bottom)
};

// The boxes of a choice frame: runs of rows whose pixel left of the captions differs from the
// same scene without the choice.
std::vector<Row> Boxes(const Frame& f, const Frame& without) {
  std::vector<Row> out;
  int start = -1;
  for (int y = kSceneTop; y <= kSceneBottom; ++y) {
    const bool in = y < kSceneBottom && f.at(kInsideLeft, y) != without.at(kInsideLeft, y);
    if (in && start < 0) start = y;
    if (!in && start >= 0) {
      out.push_back({start, y});
      start = -1;
    }
  }
  return out;
}

// Where a caption's light pixels lie.
struct Caption {
  testenv::TextBox box;
  int width() const { return box.right - box.left; }
};

std::string Describe(const std::vector<Row>& boxes, const std::vector<Caption>& captions) {
  std::string s;
  for (size_t i = 0; i < boxes.size(); ++i)
    s += "box rows " + std::to_string(boxes[i].top) + ".." + std::to_string(boxes[i].bottom) +
         (captions[i].box.empty() ? " empty" : " caption " + testenv::describe(captions[i].box)) +
         "\n";
  return s;
}

// Checks that the frame shows three boxes with one caption each and no caption outside them,
// the captions growing in width from the top box down; the boxes, top first.
std::vector<Row> CaptionBoxes(const Frame& f, const Frame& without, const std::string& what) {
  const std::vector<Row> boxes = Boxes(f, without);
  if (boxes.size() != size_t(kCaptions)) {
    ADD_FAILURE() << what << ": " << boxes.size() << " boxes";
    return {};
  }
  std::vector<Caption> captions;
  for (const Row& r : boxes)  // inside the frame line of the box
    captions.push_back(
        {testenv::bright_box(f, kCaptionLeft, r.top + 3, kCaptionRight, r.bottom - 3)});
  // Between the boxes and below them no caption lies.
  int from = kSceneTop;
  for (size_t i = 0; i <= boxes.size(); ++i) {
    const int to = i < boxes.size() ? boxes[i].top : kSceneBottom;
    const testenv::TextBox outside = testenv::bright_box(f, kCaptionLeft, from, kCaptionRight, to);
    EXPECT_TRUE(outside.empty()) << what << ": light pixels outside the boxes at "
                                 << testenv::describe(outside) << "\n"
                                 << Describe(boxes, captions);
    if (i < boxes.size()) from = boxes[i].bottom;
  }
  for (size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_FALSE(captions[i].box.empty()) << what << ": box " << i << " shows no caption\n"
                                          << Describe(boxes, captions);
    if (i > 0 && !captions[i].box.empty() && !captions[i - 1].box.empty()) {
      EXPECT_GT(captions[i].width(), captions[i - 1].width() + 20)
          << what << ": box " << i << " does not show caption " << i << "\n"
          << Describe(boxes, captions);
    }
  }
  return boxes;
}

SystemData ReadSystem(const Sandbox& box, PersistentValues* values = nullptr) {
  const std::string bytes = testenv::read_file(box.save_folder() / "system.dat");
  SystemData s;
  PersistentValues v;
  EXPECT_EQ(DecodeSystemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                             box.identity().title.c_str(), box.identity().mode.c_str(), &s, &v),
            SystemDataStatus::kLoaded);
  if (values) *values = v;
  return s;
}

class ChoiceRowsRun : public ::testing::TestWithParam<Language> {};

TEST_P(ChoiceRowsRun, TheBoxShowingEachCaptionChoosesItsPageInBothLayouts) {
  const Language& language = GetParam();
  Sandbox box(Sandbox::Install::demo);
  box.skip_logos();
  ASSERT_TRUE(box.install_scenario(kScenario));
  if (std::strcmp(language.code, "ja_alt") == 0) {
    // No locale names the variant: a first run writes the system data, then the variant is put
    // into it as a named player's game leaves it.
    GameRun first(box);
    first.script(GameScript().wait(60).close().answer_query(true)).env("LANG", language.locale);
    ASSERT_EQ(first.run(), 0) << first.report();
    PersistentValues v;
    SystemData s = ReadSystem(box, &v);
    std::memset(s.languageCode, 0, sizeof s.languageCode);
    std::strcpy(s.languageCode, language.code);
    const std::vector<uint8_t> out = EncodeSystemData(s, v, s.playTime, 0x2468ACE1u);
    testenv::write_file(box.save_folder() / "system.dat", std::string(out.begin(), out.end()));
  }

  // The script clicks each row where a player aims at a box; the frames then show that the
  // point clicked lies inside the box showing that caption.
  struct Look {
    int before, choice, page;  // frames: the page without boxes, the choice, the page after
  };
  std::vector<std::pair<int, int>> aims;
  for (int k = 0; k < kCaptions; ++k) aims.emplace_back(640, 91 + 64 * k);
  for (int k = 0; k < kCaptions; ++k) aims.emplace_back(640, 93 + 65 * k);
  GameScript s;
  std::vector<Look> looks;
  s.wait(60).click(kNewGameX, kTitleMenuY).wait(kSettle);
  for (int pass = 0; pass < kCaptions; ++pass) {
    for (int layout = 0; layout < 2; ++layout) {
      Look look{};
      // Both choices are asked over the background of the pass's first page.
      look.before = layout == 0 ? s.frame() - 1 : looks.back().before;
      s.click(kSceneX, kSceneY).wait(kSettle);  // on to the choice
      look.choice = s.frame() - 1;
      const auto& aim = aims[size_t(layout * kCaptions + pass)];
      s.click(aim.first, aim.second).wait(kSettle);
      look.page = s.frame() - 1;
      looks.push_back(look);
    }
    s.click(kSceneX, kSceneY).wait(kSettle);  // the first page again
  }
  s.close().answer_query(true);

  std::string frames;
  for (const Look& l : looks)
    for (int f : {l.before, l.choice, l.page}) frames += std::to_string(f) + ",";
  frames.pop_back();
  GameRun run(box);
  run.script(s).frames(frames).env("LANG", language.locale);
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(run.boxes().empty()) << testenv::describe(run.boxes());

  for (int pass = 0; pass < kCaptions; ++pass)
    for (int layout = 0; layout < 2; ++layout) {
      const Look& l = looks[size_t(pass * 2 + layout)];
      const std::string what = std::string(language.code) +
                               (layout ? " three rows" : " five rows") + ", caption " +
                               std::to_string(pass);
      // Every pass shows the boxes and captions alike (read ones in their own colour).
      const std::vector<Row> rows = CaptionBoxes(run.frame(l.choice), run.frame(l.before), what);
      ASSERT_EQ(rows.size(), size_t(kCaptions)) << what;
      const int y = aims[size_t(layout * kCaptions + pass)].second;
      EXPECT_TRUE(rows[size_t(pass)].top < y && y < rows[size_t(pass)].bottom)
          << what << ": the click at row " << y << " is outside its box";
      EXPECT_TRUE(testenv::probe(run.frame(l.page), 640, 10, kBand[pass])) << what;
    }

  // The run kept the language it started in.
  EXPECT_STREQ(ReadSystem(box).languageCode, language.code);
}

INSTANTIATE_TEST_SUITE_P(Languages, ChoiceRowsRun, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
