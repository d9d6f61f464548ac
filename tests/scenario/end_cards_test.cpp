// The end cards on the headless application object: the command that pushes them over the
// interpreter, the three pictures turned by time or by the player, and the title afterwards.
#include <algorithm>
#include <string>
#include <vector>

#include "app/script_flags.h"
#include "scenario/end_cards.h"
#include "scenario/interpreter_state.h"
#include "tests/scenario/interpreter_fixture.h"

namespace {

using interptest::InterpreterTest;

constexpr const char* kCards[] = {"cg BG500005.BMP", "cg BG500002.BMP", "cg BG500001.BMP"};

class EndCardsTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    AttachPictureSequence(*app);
    app->buttons.Push("DUMMY");
    Build(
        "act A\n"
        "part 0 0 plain -> end\n"
        "  AssignFlag 23 1\n"
        "  ShowPictureSequence\n"
        "  AssignFlag 100 1\n");
    for (int i = 0; i < 20 && app->game.stage != kStageEndCards; ++i) Step();
    ASSERT_EQ(app->game.stage, kStageEndCards);
    below_ = app->buttons.GetTopContextName();
    recorder->Take();
  }
  int32_t Card() const { return app->game.subState[kStageEndCards]; }
  // The cards loaded since the last call (a load tries the localised name first).
  std::vector<std::string> Cards() {
    std::vector<std::string> out;
    for (const std::string& c : recorder->Take())
      if (c.rfind("cg ", 0) == 0 && (out.empty() || out.back() != c)) out.push_back(c);
    return out;
  }
  // Steps until the title is current; the frames it took.
  int StepToTitle(int max) {
    for (int i = 1; i <= max; ++i) {
      Step();
      if (app->game.stage == kStageTitle) return i;
    }
    return -1;
  }
  void ExpectTitle() {
    EXPECT_EQ(app->game.stage, kStageTitle);
    EXPECT_EQ(app->game.subState[kStageTitle], 0);
    EXPECT_EQ(Card(), 0);
    // The title was made current directly: the interpreter stays pushed below it.
    EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{1, interptest::kOpeningStage, 4}));
    EXPECT_TRUE(app->drawPaused);
    EXPECT_EQ(app->buttons.GetTopContextName(), below_);
  }
  std::string below_;  // the context under the cards'
};

TEST_F(EndCardsTest, TheCommandPushesTheCardsAndStopsTheBatch) {
  EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{1, interptest::kOpeningStage, 4}));
  EXPECT_EQ(app->game.subState[kStageScript], kScriptEnter);
  EXPECT_EQ(Card(), 0);
  EXPECT_EQ(app->game.flags[100], 0);
  Step();
  EXPECT_EQ(Cards(), (std::vector<std::string>{kCards[0]}));
  EXPECT_EQ(Card(), 100);
  // An unnamed context without buttons over the screen below.
  EXPECT_STREQ(app->buttons.GetTopContextName(), "");
  EXPECT_EQ(app->layerFlags[kLayerMessage], 0);
  EXPECT_EQ(app->layerFlags[kLayerCharacter], 0);
  EXPECT_EQ(app->layerFlags[kLayerCutIn], 0);
  EXPECT_EQ(app->game.flags[kFlagStatusBar], 0);
  EXPECT_EQ(app->game.flags[100], 0);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(EndCardsTest, TheDeadlinesAloneTurnEveryCardAfterFiveSeconds) {
  std::vector<int> turned;
  int frame = 0;
  for (; frame < 1000 && app->game.stage != kStageTitle; ++frame) {
    Step();
    if (!Cards().empty()) turned.push_back(frame);
  }
  EXPECT_EQ(turned, (std::vector<int>{0, 300, 600}));
  // The third card's deadline leads to the leaving step, and that to the title.
  EXPECT_EQ(frame, 902);
  ExpectTitle();
}

TEST_F(EndCardsTest, HoldingThePageKeyTurnsOneCard) {
  Step();
  Cards();
  input = kInputPageKey;
  Step(120);
  EXPECT_EQ(Card(), 200);
  EXPECT_EQ(Cards(), (std::vector<std::string>{kCards[1]}));
  input = 0;
  Step();
  input = kInputPageKey;
  Step(120);
  EXPECT_EQ(Card(), 300);
  EXPECT_EQ(Cards(), (std::vector<std::string>{kCards[2]}));
}

TEST_F(EndCardsTest, ThreeClicksReachTheTitleInThreeClicksAndAFrame) {
  Step();
  Cards();
  for (int click = 0; click < 3; ++click) {
    input = kInputLeft;
    Step();
    input = 0;
    Step();  // the release turns the card
    if (click < 2) {
      EXPECT_EQ(Cards(), (std::vector<std::string>{kCards[click + 1]}));
    }
  }
  EXPECT_EQ(Card(), 900);
  EXPECT_EQ(StepToTitle(1), 1);
  ExpectTitle();
}

TEST_F(EndCardsTest, EachWayOfAdvancingTurnsOneCardAndOthersDoNot) {
  Step();
  Cards();
  struct Case {
    const char* what;
    uint32_t bits;
    int32_t card;  // the card's sub-state afterwards
  } cases[] = {
      {"right button", kInputRight, 100},
      {"left button", kInputLeft, 200},
      {"touch tap", kInputTouch, 300},
      {"wheel", kInputWheelDown, 300},
      // The last card's turn leads on to the title in the next frame.
      {"page key", kInputPageKey, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Press(c.bits);
    EXPECT_EQ(Card(), c.card);
  }
  ExpectTitle();
}

}  // namespace
