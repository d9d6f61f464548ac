// Script flags with the persistent copy of flags 0..19 across plays, and operands resolved
// from flags, the accumulator and immediate numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/game_fixture.h"

namespace apptest {
namespace {

using Texts = std::vector<std::string>;

class ScriptFlagsTest : public GameTest {
 protected:
  // Returns the boxes shown since the last call and clears them, so each check sees only the
  // messages of the step before it.
  Texts Boxes() {
    Texts t = BoxTexts();
    plat::headless_clear_message_boxes();
    return t;
  }
};

TEST_F(ScriptFlagsTest, OperandsResolveByKindAndValue) {
  app->game.accumulator = -77;
  // 999 is the last index of the table; 1000 in the rows below is the first one refused.
  app->game.flags[999] = 31;
  struct Case {
    int32_t kind, value;
    bool ok;
    int32_t out;
    Texts boxes;
  } cases[] = {
      {0, -1, true, -77, {}},
      {0, -2, true, -1, {"scrInvalidFlagNoGetFlag"}},  // reported, and still resolved
      {0, 999, true, 31, {}},
      {0, 1000, false, 0, {"gmFlagOutofRange"}},
      {1, -2, true, -2, {}},
      {1, -1, true, -1, {}},
      {1, 1000, true, 1000, {}},
      {2, 999, false, 0, {"gmInvalidFlagTyp"}},
      {-1, 5, false, 0, {"gmInvalidFlagTyp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.value);
    // A start value that no row expects, so the rows that fail also prove that out is set to 0 and
    // not left alone.
    int32_t out = 12345;
    EXPECT_EQ(app->ResolveOperand(c.kind, c.value, &out), c.ok);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

TEST_F(ScriptFlagsTest, IndexesOutsideTheTableAreRefusedComparedUnsigned) {
  // As unsigned numbers -1 and -2 are far above 999, so they fall outside like 1000. The -1 that
  // means the accumulator in an operand has no such meaning here.
  for (int32_t index : {-1, -2, 1000, 0x7FFFFFFF}) {
    SCOPED_TRACE(index);
    app->SetFlag(index, 5);
    EXPECT_EQ(Boxes(), Texts{"scrInvalidFlagNoSetFlag"});
    EXPECT_EQ(app->GetFlag(index), -1);
    EXPECT_EQ(Boxes(), Texts{"scrInvalidFlagNoGetFlag"});
  }
  app->SetAccumulator(-9);
  EXPECT_EQ(app->game.accumulator, -9);
}

TEST_F(ScriptFlagsTest, FlagsZeroToNineteenSurviveANewGameTheOthersDoNot) {
  app->SetFlag(5, 7);
  app->SetFlag(19, -3);
  app->SetFlag(20, 4);
  app->SetFlag(25, 9);
  // The play's own copy of a global flag is not what is read.
  app->game.flags[5] = 100;
  EXPECT_EQ(app->GetFlag(5), 7);
  // Copies the persistent values back into the play's flags: the 100 planted in flags[5] becomes 7
  // again, while flag 20, the first one not kept, drops to 0.
  app->InitNewGame();
  EXPECT_EQ(app->GetFlag(5), 7);
  EXPECT_EQ(app->game.flags[5], 7);
  EXPECT_EQ(app->GetFlag(19), -3);
  EXPECT_EQ(app->GetFlag(20), 0);
  EXPECT_EQ(app->GetFlag(25), 0);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace apptest
