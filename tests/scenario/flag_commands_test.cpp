// The flag commands: assignment with the status-bar flags, SCFUNC and SCCOMP over operands of
// every kind, and both jumps, with how each leaves the batch.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/script_flags.h"
#include "scenario/flag_commands.h"
#include "tests/scenario/scenario_fixture.h"

namespace scenfix {
namespace {

using Texts = std::vector<std::string>;
// Calls the handlers of the flag commands directly, with no frame loop: a test builds a
// ScriptCommand by hand, passes it in, and checks the returned CommandFlow, the flags or
// accumulator behind it and the reports shown. The accumulator, the flags and the script cursor
// are the state the handlers share. Boxes() hands over the reports since its last call, so a test
// has to read them before the next command that may report. The two jumps also need a current
// part, which comes from an archive packed by FourParts() and a Load() before the call.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr CommandFlow kGo = CommandFlow::kContinue;
constexpr CommandFlow kEnd = CommandFlow::kEndBatch;

// The argument is the operator for SCFUNC and SCCOMP, the target flag for assignment and the
// condition for both jumps. In the operands, kind 0 reads the value as a flag number and kind 1
// takes it as the number itself; other kinds are rejected by the handlers that look at them.
ScriptCommand Command(uint32_t opcode, int32_t argument, int32_t kindA, int32_t valueA,
                      int32_t kindB, int32_t valueB) {
  ScriptCommand c{};
  c.opcode = opcode;
  c.argument = argument;
  c.kindA = kindA;
  c.valueA = valueA;
  c.kindB = kindB;
  c.valueB = valueB;
  return c;
}

class FlagCommandTest : public ScriptTest {
 protected:
  // The base set-up has to come first, because the reset works on the app it prepares.
  void SetUp() override {
    ScriptTest::SetUp();
    app->ResetGameState();
  }
};

// Operators 0 to 4 are move, add, subtract, multiply and divide, and arithmetic puts its result in
// the accumulator. Flag 5 holds 7, so 7 - 10 gives -3; flag -1 stands for the accumulator, so 99 +
// 99 gives 198. Overflow wraps in 32 bits: 65536 * 65536 is 2^32 and leaves 0, and the smallest
// value divided by -1 stays itself, where a plain signed division would be undefined. Division by
// zero or an unknown operator reports and goes on, while flag 1000 or kind 2 ends the batch.
TEST_F(FlagCommandTest, ArithmeticOverOperandsOfEveryKind) {
  struct Case {
    const char* what;
    int32_t op, kindA, valueA, kindB, valueB;
    CommandFlow flow;
    int32_t accumulator;
    Texts boxes;
  } cases[] = {
      {"sub of flag 5 and 10", 2, 0, 5, 1, 10, kGo, -3, {}},
      {"add wraps", 1, 1, std::numeric_limits<int32_t>::max(), 1, 1, kGo, kMin, {}},
      {"mul wraps", 3, 1, 65536, 1, 65536, kGo, 0, {}},
      {"div truncates", 4, 1, -7, 1, 2, kGo, -3, {}},
      {"smallest by -1", 4, 1, kMin, 1, -1, kGo, kMin, {}},
      {"div by zero", 4, 1, 5, 1, 0, kGo, 99, {"scrFNDIVDivideByZero"}},
      {"undefined", 7, 1, 5, 1, 1, kGo, 99, {"scrUndefinedOperatorSCFUNC"}},
      {"accumulator operand", 1, 0, -1, 0, -1, kGo, 198, {}},
      {"flag -2 reads -1", 1, 0, -2, 1, 0, kGo, -1, {"scrInvalidFlagNoGetFlag"}},
      {"flag 1000", 1, 0, 1000, 1, 0, kEnd, 99, {"gmFlagOutofRange"}},
      {"kind 2", 1, 1, 1, 2, 0, kEnd, 99, {"gmInvalidFlagTyp"}},
      {"move into the accumulator", 0, 0, -1, 1, 42, kGo, 42, {}},
      {"move from an immediate", 0, 1, 3, 1, 42, kGo, 99, {"scrFNMOVNoAssignToImmidiate"}},
  };
  // Source of the first case and of the move into flag 300 after the loop; no case in between
  // writes it.
  app->SetFlag(5, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A start value that shows whether the command wrote at all: 99 afterwards means the
    // accumulator was left alone.
    app->game.accumulator = 99;
    EXPECT_EQ(ScriptFunction(*app, Command(39, c.op, c.kindA, c.valueA, c.kindB, c.valueB)), c.flow);
    EXPECT_EQ(app->game.accumulator, c.accumulator);
    EXPECT_EQ(Boxes(), c.boxes);
  }
  // A move into a flag sets it, global ones with their persistent copy.
  EXPECT_EQ(ScriptFunction(*app, Command(39, 0, 0, 300, 0, 5)), kGo);
  // Operator 0 copies operand B into operand A, so the 7 of flag 5 arrives here.
  EXPECT_EQ(app->game.flags[300], 7);
  EXPECT_EQ(ScriptFunction(*app, Command(39, 0, 0, 12, 1, -4)), kGo);
  EXPECT_EQ(app->GetFlag(12), -4);
  EXPECT_EQ(app->persistent.globalFlags[12], -4);
}

// The result is 1 or 0 in the accumulator, and operands compare as signed numbers: for -5 and 3
// operator 1 gives 1 and operator 2 gives 0, which an unsigned comparison would turn round.
TEST_F(FlagCommandTest, ComparisonsSetTheAccumulatorOrReport) {
  struct Case {
    int32_t op, a, b, accumulator;
  } cases[] = {{0, 3, 3, 1}, {1, -5, 3, 1}, {2, -5, 3, 0}, {3, 3, 3, 1},
               {4, kMin, 0, 0}, {5, 3, 3, 0}};
  for (const Case& c : cases) {
    app->game.accumulator = 99;
    EXPECT_EQ(ScriptComparison(*app, Command(40, c.op, 1, c.a, 1, c.b)), kGo);
    EXPECT_EQ(app->game.accumulator, c.accumulator) << c.op;
  }
  // An unknown operator costs a report but neither the accumulator nor the rest of the batch; an
  // operand that cannot be read, as below, ends the batch.
  app->game.accumulator = 99;
  EXPECT_EQ(ScriptComparison(*app, Command(40, 6, 1, 1, 1, 1)), kGo);
  EXPECT_EQ(app->game.accumulator, 99);
  EXPECT_EQ(Boxes(), Texts{"scrUndefinedOperatorSCCOMP"});
  EXPECT_EQ(ScriptComparison(*app, Command(40, 0, 0, 2000, 1, 1)), kEnd);
  EXPECT_EQ(Boxes(), Texts{"gmFlagOutofRange"});
}

// The argument names the flag and valueA is stored as it is. Writing flag 23 shows the bar for 1
// and hides it for 2, which is then stored as 0. Writing flag 20 also shows or hides it, but the
// parts are built only while flag 20 is exactly 1, so 5 leaves flag 23 at 1 with nothing on
// screen.
TEST_F(FlagCommandTest, AssignmentTakesValueAAsANumberAndDrivesTheStatusBar) {
  app->system.showDate = 1;
  struct Case {
    bool shownBefore;
    int32_t flag, value;
    int32_t flag23;  // afterwards
    bool built;      // the bar's parts are on screen
  } cases[] = {
      {false, 23, 1, 1, true},   {true, 23, 2, 0, false},
      {true, 20, 0, 1, false},   // hidden, flag 23 left as it was
      {false, 20, 0, 0, false},  {false, 20, 1, 1, true},
      {false, 20, 5, 1, false},  // shown, though flag 20 is not the 1 the bar needs
      {true, 100, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shownBefore << " " << c.flag << " " << c.value);
    // The order matters: the bar of the last case goes first, then flag 23 is cleared, and flag 20
    // must be back at 1 before ShowStatusBar, since the last case may have left it at 0 or 5.
    app->HideStatusBar();
    app->game.flags[kFlagStatusBar] = 0;
    app->SetFlag(kFlagStatusBarSwitch, 1);
    if (c.shownBefore) app->ShowStatusBar(true);
    // kindA says "flag" here: assignment never reads it.
    EXPECT_EQ(AssignFlag(*app, Command(33, c.flag, 0, c.value, 0, 0)), kGo);
    // Flag 23 ends as the bar's own switch: 1 shown, 0 hidden.
    if (c.flag != kFlagStatusBar) {
      EXPECT_EQ(app->game.flags[c.flag], c.value);
    }
    EXPECT_EQ(app->game.flags[kFlagStatusBar], c.flag23);
    // A sprite id of zero or more means the bar has been built; a negative one means there is no
    // sprite.
    EXPECT_EQ(app->statusBar.sprites[0] >= 0, c.built);
  }
  // Unlike an operand read of flag 1000, a failed assignment does not end the batch.
  EXPECT_EQ(AssignFlag(*app, Command(33, 1000, 0, 1, 0, 0)), kGo);
  EXPECT_EQ(Boxes(), Texts{"scrInvalidFlagNoSetFlag"});
}

// A scene of act A with parts 0 (plain), 1 (choice), 2 (map) and 3 (plain).
Members FourParts() {
  Members m = minimal_act();
  m["ACT_A_EN.DAT"] = table({Rec{.part = 0, .caption = "Start"}, Rec{.part = 1, .type = 1},
                             Rec{.part = 2, .type = 3}, Rec{.part = 3}});
  for (const char* spt : {"A0000_01.spt", "A0000_02.spt", "A0000_03.spt"})
    m[spt] = commands({Cmd{.opcode = 38}, Cmd{.opcode = 36}});
  // Five commands give positions 0 to 4, so the jump targets 2, 3 and 4 lie inside the list.
  m["A0000_00.spt"] = commands({Cmd{}, Cmd{}, Cmd{}, Cmd{}, Cmd{}});
  return m;
}

// Any condition other than 0 picks valueA, and 0 picks valueB: flag 400 at 1 moves the cursor to
// 3, at 0 to 4. Condition -1 reads the accumulator, and a target of -1 means no jump.
TEST_F(FlagCommandTest, GotoIfMovesTheCursorOnItsCondition) {
  Archive("data.fpk", FourParts());
  ASSERT_TRUE(script->Load(0, 0, 0));
  struct Case {
    int32_t condition, flag400, accumulator, valueA, valueB, cursor;
  } cases[] = {
      {400, 1, 0, 3, 4, 3}, {400, 0, 0, 3, 4, 4}, {400, 0, 0, 3, -1, 1},
      {400, 7, 0, -1, 4, 1}, {-1, 0, 5, 2, 4, 2},
  };
  for (const Case& c : cases) {
    // Position 1 is no case's target, so a cursor still at 1 proves that nothing moved it.
    script->SetCursor(1);
    app->game.flags[400] = c.flag400;
    app->game.accumulator = c.accumulator;
    EXPECT_EQ(GotoIf(*app, *script, Command(35, c.condition, 0, c.valueA, 0, c.valueB)), kGo);
    EXPECT_EQ(script->cursor, c.cursor) << c.flag400 << " " << c.valueB;
  }
  script->SetCursor(1);
  EXPECT_EQ(GotoIf(*app, *script, Command(35, 1000, 0, 3, 0, 4)), kEnd);
  EXPECT_EQ(script->cursor, 1);
  EXPECT_EQ(Boxes(), Texts{"gmFlagOutofRange"});
}

// A taken jump loads the part, sets the stage to sub-state 10, holds drawing and stops the batch.
// A choice or map asks for an automatic save if the setting allows it and quick saves are not
// barred; the return point is written here for the choice alone, whatever those settings are.
TEST_F(FlagCommandTest, JumpPartIfStartsTheNewPartAndAsksForItsSaves) {
  app->env.saveFolder = plat::from_os_path(tmp_.path().string()).c_str();
  app->game.flags[kFlagReturnFile] = 0x2A;
  struct Case {
    int32_t part;
    uint8_t autoSaveAtChoice, noQuickSave;
    uint8_t autoSave;
    bool returnPoint;
  } cases[] = {
      {1, 1, 0, 1, true},  {1, 0, 0, 0, true},  {1, 1, 1, 0, true},
      {2, 1, 0, 1, false}, {3, 1, 0, 0, false},
  };
  // The name carries the flag's value as eight hex digits: 0x2A becomes 0000002a.
  const std::filesystem::path rs = tmp_.path() / "rs0000002a.dat";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.part << " " << int(c.autoSaveAtChoice) << int(c.noQuickSave));
    Archive("data.fpk", FourParts());
    ASSERT_TRUE(script->Load(0, 0, 0));
    // Without this a file from an earlier case would pass for one written by this jump.
    std::filesystem::remove(rs);
    app->system.autoSaveAtChoice = c.autoSaveAtChoice;
    app->noQuickSave = c.noQuickSave;
    app->autoSaveRequest = 0;
    app->drawPaused = false;
    // Any value but 10 would do: it lets the check below see that the jump changed it.
    app->game.subState[kStageScript] = 110;
    app->game.flags[400] = 1;
    // The condition chooses operand A, a flag holding the part.
    app->game.flags[401] = c.part;
    EXPECT_EQ(JumpPartIf(*app, *script, Command(34, 400, 0, 401, 1, 3)), CommandFlow::kStop);
    ASSERT_NE(script->GetCurrentScene(), nullptr);
    EXPECT_EQ(script->GetCurrentScene()->part, c.part);
    EXPECT_EQ(app->game.subState[kStageScript], 10);
    EXPECT_TRUE(app->drawPaused);
    EXPECT_EQ(app->autoSaveRequest, c.autoSave);
    EXPECT_EQ(std::filesystem::exists(rs), c.returnPoint);
    EXPECT_TRUE(Boxes().empty());
  }
}

// The order of the steps is part of the test: the failed load of part 9 drops the current record,
// which the last jump then finds missing.
TEST_F(FlagCommandTest, JumpPartIfWithoutAJumpOrAfterAFailedLoad) {
  // No current record yet: nothing happens and the batch ends.
  app->game.subState[kStageScript] = 110;
  EXPECT_EQ(JumpPartIf(*app, *script, Command(34, 400, 1, 1, 1, 1)), kEnd);
  EXPECT_EQ(app->game.subState[kStageScript], 110);
  EXPECT_TRUE(Boxes().empty());

  Archive("data.fpk", FourParts());
  ASSERT_TRUE(script->Load(0, 0, 0));
  app->game.flags[400] = 0;
  EXPECT_EQ(JumpPartIf(*app, *script, Command(34, 400, 1, 1, 1, -1)), kGo);  // B: -1, no jump
  EXPECT_EQ(script->GetCurrentScene()->part, 0);
  EXPECT_EQ(JumpPartIf(*app, *script, Command(34, 400, 1, 1, 5, 1)), kEnd);  // B of kind 5
  EXPECT_EQ(Boxes(), Texts{"gmInvalidFlagTyp"});

  EXPECT_EQ(JumpPartIf(*app, *script, Command(34, 400, 1, 1, 1, 9)), kEnd);  // no part 9
  EXPECT_EQ(Boxes(), Texts{"scrInvalidSceneNo"});
  // The sub-state and the hold on drawing change only once a load has succeeded, so a failed jump
  // leaves both as they were.
  EXPECT_EQ(app->game.subState[kStageScript], 110);
  EXPECT_FALSE(app->drawPaused);
  // The failed load left no record: the next jump does nothing.
  EXPECT_EQ(script->GetCurrentScene(), nullptr);
  EXPECT_EQ(JumpPartIf(*app, *script, Command(34, 400, 1, 1, 1, 3)), kEnd);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace scenfix
