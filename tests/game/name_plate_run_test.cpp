// Whole-program run of pages whose speakers' names are short, long and narrow, full-width, and
// wider than the plate: each name is drawn centred on the plate and inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/demo_layout.h"
#include "tests/support/game_run.h"

namespace {

using namespace testenv::demo_layout;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// The plate the window sheet draws behind a speaker's name, and the rows its name is drawn in;
// the rectangle looked at reaches well past the plate, so a name that runs out of it is seen.
constexpr int kPlateLeft = 185, kPlateRight = 465, kPlateCentre = (kPlateLeft + kPlateRight) / 2;
constexpr int kLookLeft = 0, kLookTop = 515, kLookRight = 760, kLookBottom = 554;

// The columns of the name's white letters (the plate's light border is not white); left > right
// when there are none.
struct Ink {
  int left = kLookRight, right = kLookLeft;
};
Ink NameInk(const testenv::Frame& f) {
  Ink ink;
  for (int y = kLookTop; y < kLookBottom; ++y)
    for (int x = kLookLeft; x < kLookRight; ++x) {
      const uint32_t c = f.at(x, y);
      if ((c >> 16 & 0xFF) > 235 && (c >> 8 & 0xFF) > 235 && (c & 0xFF) > 235) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x + 1);
      }
    }
  return ink;
}
constexpr int kPageFrames = 150;

struct Speaker {
  const char* what;
  const char* name;
};
constexpr Speaker kSpeakers[] = {
    {"a short name", "Yu"},
    {"a long name of narrow letters", "illillillillilli"},
    {"a full-width name", "ゆきのしたさくら"},
    {"a name wider than the plate", "Maximilian Wolfgang Montgomery the Third"},
};

std::string Scenario() {
  std::string s =
      "languages EN ja ja_alt\nnarrator 0\nact A fallback\n"
      "part 0 0 plain \"Names\" ja \"名前\" ja_alt \"名前\" -> end\n"
      "  ShowImage 0\n";
  for (const Speaker& p : kSpeakers) {
    const std::string text = std::string(p.name) + ",Hello.";
    s += "  ShowMessage 1 \"" + text + "\" ja \"" + text + "\" ja_alt \"" + text + "\"\n";
  }
  return s + "  EndScene\n";
}

TEST(NamePlateRun, EachSpeakersNameIsCentredOnThePlateAndStaysInsideIt) {
  Sandbox box{Sandbox::Install::demo};
  box.skip_logos();
  ASSERT_TRUE(box.install_scenario(Scenario()));
  GameScript s;
  s.wait(60).click(kNewGameX, kTitleMenuY).wait(kPageFrames);
  std::vector<int> pages;
  for (size_t i = 0; i < std::size(kSpeakers); ++i) {
    pages.push_back(s.frame());
    s.click(kSceneX, kSceneY).wait(kPageFrames);
  }
  s.close().answer_query(true);
  std::string frames;
  for (int f : pages) frames += (frames.empty() ? "" : ",") + std::to_string(f);
  GameRun run(box);
  run.script(s).frames(frames).env("LANG", "en_US.UTF-8");
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(run.boxes().empty()) << testenv::describe(run.boxes());
  int previousWidth = 0;
  for (size_t i = 0; i < std::size(kSpeakers); ++i) {
    SCOPED_TRACE(kSpeakers[i].what);
    const Ink name = NameInk(run.frame(pages[i]));
    ASSERT_LT(name.left, name.right);
    const std::string where = std::to_string(name.left) + ".." + std::to_string(name.right);
    EXPECT_LE(std::abs((name.left + name.right) / 2 - kPlateCentre), 3) << where;
    EXPECT_GT(name.left, kPlateLeft) << where;
    EXPECT_LT(name.right, kPlateRight) << where;
    // Each page shows its own name, not the one before it.
    EXPECT_NE(name.right - name.left, previousWidth);
    previousWidth = name.right - name.left;
  }
}

}  // namespace
