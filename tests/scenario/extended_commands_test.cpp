// The extended commands of opcode 20: each sub-operation on a prepared state, run one command at
// a time through the command table, and a batch run through the interpreter.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/script_flags.h"
#include "foundation/util.h"
#include "scenario/extended_commands.h"
#include "scenario/interpreter_state.h"
#include "scenario/screen_effects.h"
#include "scenario/script_commands.h"
#include "tests/scenario/interpreter_fixture.h"

namespace interptest {
namespace {

using Texts = std::vector<std::string>;

// Operand B comes before A, in the order the tests use them: many sub-operations read B alone.
// Extended(92, 7, 3) puts 92 in argument, 7 in valueB and 3 in valueA.
ScriptCommand Extended(int32_t subOperation, int32_t b = 0, int32_t a = 0) {
  ScriptCommand c{};
  c.opcode = 20;
  c.argument = subOperation;
  c.valueB = b;
  c.valueA = a;
  return c;
}

// Each test sets up the state a command reads, sends that one command through Run and checks the
// state, the returned flow and the message boxes. Frames pass only where a test calls Step or
// Trace, so the tick stands still between commands otherwise.
class ExtendedCommandTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    // Each message is defined as its own key, so a box's text tells which message was asked for.
    // The two with %d also show the number passed, as in "scrInvalidMsgType 4".
    app->messages.Parse(
        "scrKGVibeOnNoKG=scrKGVibeOnNoKG\nscrKGVibeOffNoKG=scrKGVibeOffNoKG\n"
        "scrKGVVibeNoKG=scrKGVVibeNoKG\nscrKGVVibe2NoKG=scrKGVVibe2NoKG\n"
        "scrKGKONoKG=scrKGKONoKG\nscrNoKGDesignatedPos=scrNoKGDesignatedPos\n"
        "scrKGFXNoFX=scrKGFXNoFX\nscrInvalidMsgType=scrInvalidMsgType %d\n"
        "scrInvalidParamC76=scrInvalidParamC76 %d\n");
    Build("act A\npart 0 0 plain -> end\n  Nop\n");
    // The widths identify the pictures later: 6 for the aura and its mask, 4 for the wave. An
    // image slot of width 0 counts as empty.
    Picture("kiaiyuge.kg", 6, 6, 0xFF0000FFu);
    Picture("kiaiyuge_mask.kg", 6, 6, 0xFFFFFFFFu);
    Picture("wav.kg", 4, 4, 0xFF00FF00u);
    for (int i = 0; i < kKGSlotCount; ++i) app->standing().ClearKGSlot(i);
  }
  // Clearing the boxes first means that BoxTexts() afterwards holds what this command reported and
  // nothing from earlier ones.
  CommandFlow Run(const ScriptCommand& c) {
    plat::headless_clear_message_boxes();
    return ExecuteScriptCommand(*app, *script, c);
  }
  // A character at position; its slot.
  int Stand(int32_t position, int32_t image = kStanding) {
    // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in a
    // function that returns int.
    EXPECT_TRUE(app->standing().SetKG(image, position, 0));
    return FindStandingSlot(*app, position);
  }
};

TEST_F(ExtendedCommandTest, RandomNumberTakesTheLowSixteenBitsAndTheirRemainder) {
  struct Case {
    int32_t b;
    uint32_t modulus;  // 0: the raw number
  } cases[] = {{0, 0}, {-3, 0}, {6, 6}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    for (uint32_t seed : {1u, 77u, 123456u}) {
      // The same seed is set twice: once to draw the expected number here, once so that the
      // command draws that same number itself.
      SeedRandom(seed);
      const uint32_t r = Random() & 0xFFFF;
      SeedRandom(seed);
      EXPECT_EQ(Run(Extended(10, c.b)), CommandFlow::kEndBatch);
      // With B = 6 the result is r % 6, and with B = 1 it is 0. Zero and negative B skip the
      // remainder and give the raw number, 0 to 65535, so a zero B never becomes a divisor.
      EXPECT_EQ(uint32_t(app->game.accumulator), c.modulus ? r % c.modulus : r);
    }
  }
}

TEST_F(ExtendedCommandTest, StoredAutoAndSkipModesComeBackExactly) {
  for (int modes = 0; modes < 4; ++modes) {
    SCOPED_TRACE(modes);
    // Bit 0 stands for skip and bit 1 for auto. For modes = 2 skip is off and auto is on, and
    // sub-operation 12 must store 2 in flag 300.
    app->skipMode = modes & 1;
    app->autoMode = (modes >> 1) & 1;
    EXPECT_EQ(Run(Extended(12, 300)), CommandFlow::kEndBatch);
    EXPECT_EQ(app->game.flags[300], modes);
    // Both modes are inverted between storing and restoring, so 13 has to write each of them back;
    // a mode it left alone would fail the check.
    app->skipMode = !app->skipMode;
    app->autoMode = !app->autoMode;
    EXPECT_EQ(Run(Extended(13, 300)), CommandFlow::kEndBatch);
    EXPECT_EQ(app->skipMode, modes & 1);
    EXPECT_EQ(app->autoMode, (modes >> 1) & 1);
  }
  // A flag number outside the flags stores and restores nothing.
  app->autoMode = 1;
  Run(Extended(12, 1000));
  Run(Extended(13, -1));
  EXPECT_EQ(app->autoMode, 1);
  EXPECT_TRUE(BoxTexts().empty());
  // The operand of 11 has its bits the other way round from the value 12 stores: bit 0 is auto and
  // bit 1 is skip. Both modes start on, so B = 1 must leave auto on and turn skip off.
  struct Off {
    int32_t b;
    uint8_t autoAfter, skipAfter;
  } offs[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}};
  for (const Off& o : offs) {
    SCOPED_TRACE(o.b);
    app->autoMode = app->skipMode = 1;
    EXPECT_EQ(Run(Extended(11, o.b)), CommandFlow::kEndBatch);
    EXPECT_EQ(app->autoMode, o.autoAfter);
    EXPECT_EQ(app->skipMode, o.skipAfter);
  }
}

TEST_F(ExtendedCommandTest, DateChangesHandTheNormalisedDatesToTheInterlude) {
  // Dates are month * 100 + day. Sub-operation 71 moves by B days: 12/30 plus 5 gives 104, and 3/1
  // less 1 gives 228, as February has 28 days here. Sub-operation 70 takes B as the new date:
  // month 13 wraps, so 1301 becomes 101, and 229 becomes 301. The starting date is normalised too,
  // 4/31 to 501. The target 9500 and the huge day count both end as 9901.
  struct Case {
    int32_t sub, b, month, day;
    int32_t from, to;
  } cases[] = {
      {71, 5, 12, 30, 1230, 104},  {71, -1, 3, 1, 301, 228},  {71, 0, 4, 31, 501, 501},
      {70, 1301, 6, 1, 601, 101},  {70, 9500, 6, 1, 601, 9901}, {70, 229, 2, 28, 228, 301},
      {71, 2147483647, 5, 5, 505, 9901},
  };
  std::vector<std::pair<int32_t, int32_t>> handed;
  // The service receives the new date first and the old one second, the reverse of the from, to
  // order in the cases.
  app->services.setDateChange = [&](int32_t to, int32_t from) { handed.push_back({to, from}); };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sub) + " " + std::to_string(c.b));
    // The calculation is checked by itself first, then again through the command, which has to
    // read month and day from the game flags.
    const DateChangeDates d = ExtendedDateChange(c.month, c.day, c.sub, c.b);
    EXPECT_EQ(d.from, c.from);
    EXPECT_EQ(d.to, c.to);
    handed.clear();
    app->game.flags[kFlagMonth] = c.month;
    app->game.flags[kFlagDay] = c.day;
    app->game.stage = kStageScript;
    // The command pushes the script stage and makes stage 15 current, so stage and stack are put
    // back for each case; otherwise the stack would grow from case to case.
    app->game.stageStack = {1};
    EXPECT_EQ(Run(Extended(c.sub, c.b)), CommandFlow::kEndBatch);
    EXPECT_EQ(handed, (std::vector<std::pair<int32_t, int32_t>>{{c.to, c.from}}));
    EXPECT_EQ(app->game.stage, 15);
    EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{1, kStageScript}));
  }
}

TEST_F(ExtendedCommandTest, StandingEffectsFindTheFirstSlotAtThePosition) {
  const int first = Stand(3);
  Stand(5, kOtherStanding);
  // A second slot at position 3: the lookup takes the first in slot order.
  const int second = Stand(7);
  // The position is overwritten in the game state, since two characters now have to share position
  // 3. The loop below then checks that the second slot gets neither a transition nor a shake.
  app->game.kgPosition[second] = 3;
  const uint32_t now = app->tick;
  // The cases run in order on the same slot. 41 has to follow 40, as it clears the shake and the
  // mark that 40 set, and each later transition replaces the one before it.
  struct Case {
    int32_t sub;
    std::function<void(const KGSlot&, int32_t mark)> check;
  } cases[] = {
      {40, [](const KGSlot& s, int32_t m) { EXPECT_EQ(s.shake, 1); EXPECT_EQ(m, 1); }},
      {41, [](const KGSlot& s, int32_t m) { EXPECT_EQ(s.shake, 0); EXPECT_EQ(m, 0); }},
      {42, [now](const KGSlot& s, int32_t) {
         EXPECT_EQ(s.transition, 1);
         EXPECT_EQ(s.endFrame - s.startFrame, 20u);
         EXPECT_EQ(s.startFrame, now);
       }},
      {43, [](const KGSlot& s, int32_t) {
         EXPECT_EQ(s.transition, 2);
         EXPECT_EQ(s.endFrame - s.startFrame, 30u);
       }},
      {45, [](const KGSlot& s, int32_t) {
         EXPECT_EQ(s.transition, kTransitionFall);
         EXPECT_EQ(s.endFrame - s.startFrame, 60u);
       }},
      {44, [](const KGSlot& s, int32_t) {
         EXPECT_EQ(s.transition, kTransitionFadeOut);
         EXPECT_EQ(s.endFrame - s.startFrame, 30u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    EXPECT_EQ(Run(Extended(c.sub, 3)), CommandFlow::kEndBatch);
    EXPECT_TRUE(BoxTexts().empty());
    c.check(app->standing().Slots()[first], app->game.kgFlags[first]);
    EXPECT_EQ(app->standing().Slots()[second].transition, 0);
    EXPECT_EQ(app->standing().Slots()[second].shake, 0);
  }
  // The shortened jolts while effects are skipped.
  app->system.screenEffects = 1;
  // With screenEffects at 1 the jolts last a quarter of their frames, rounded down: 20 become 5
  // for 42, and 30 become 7 for 43.
  Run(Extended(42, 5));
  // A reference into the slot table, so the second check below reads the frames that 43 has
  // written over those of 42.
  const KGSlot& other = app->standing().Slots()[FindStandingSlot(*app, 5)];
  EXPECT_EQ(other.endFrame - other.startFrame, 5u);
  Run(Extended(43, 5));
  EXPECT_EQ(other.endFrame - other.startFrame, 7u);
}

TEST_F(ExtendedCommandTest, StandingEffectsAtAnEmptyPositionReportAndChangeNothing) {
  Stand(3);
  // The one character stands at 3 while the commands ask for 4. Sub-operation 44 reports a fixed
  // Japanese text; the others take theirs from the message table filled in SetUp.
  struct Case {
    int32_t sub;
    const char* box;
  } cases[] = {
      {40, "scrKGVibeOnNoKG"}, {41, "scrKGVibeOffNoKG"}, {42, "scrKGVVibeNoKG"},
      {43, "scrKGVVibe2NoKG"}, {44, "指定位置には立ちキャラがありません"}, {45, "scrKGKONoKG"},
      {46, "scrNoKGDesignatedPos"}, {47, "scrNoKGDesignatedPos"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    EXPECT_EQ(Run(Extended(c.sub, 4)), CommandFlow::kEndBatch);
    EXPECT_EQ(BoxTexts(), Texts{c.box});
    for (int i = 0; i < kKGSlotCount; ++i) {
      EXPECT_EQ(app->standing().Slots()[i].transition, 0);
      EXPECT_EQ(app->standing().Slots()[i].glow, 0);
    }
  }
  EXPECT_EQ(app->images[kEffectPictureSlot].width, 0);
}

TEST_F(ExtendedCommandTest, FadeOutExitKeepsThePendingChangesFrames) {
  // A stage without a handler: only the frame's end of changes runs.
  app->game.stage = 31;
  const int slot = Stand(2);
  app->game.flags[kFlagKGChangeLength] = 1000;  // a 60-frame change
  ASSERT_TRUE(app->standing().ChangeKG(2, 6, -1));
  const uint32_t start = app->standing().Slots()[slot].startFrame,
                 end = app->standing().Slots()[slot].endFrame;
  Step(3);
  // The slot is already found under its new position, 6, though the change is still running. The
  // exit takes over that change's start and end frames instead of the 30 frames it gets on a
  // character at rest.
  EXPECT_EQ(Run(Extended(44, 6)), CommandFlow::kEndBatch);
  EXPECT_EQ(app->standing().Slots()[slot].transition, kTransitionFadeOut);
  EXPECT_EQ(app->standing().Slots()[slot].startFrame, start);
  EXPECT_EQ(app->standing().Slots()[slot].endFrame, end);
  // The exit ends with the change and clears the slot.
  ASSERT_LT(end - app->tick, 100u);
  // One frame beyond the end, so that the end of the change has run. The assertion above keeps the
  // count small: had the end already passed, the unsigned difference would wrap to a huge number.
  Step(int(end - app->tick) + 1);
  EXPECT_EQ(app->standing().Slots()[slot].used, 0);
  EXPECT_EQ(app->game.kgImage[slot], -1);
}

TEST_F(ExtendedCommandTest, AuraLoadsItsPicturesIntoASlotNoEffectTakes) {
  const int slot = Stand(1);
  EXPECT_EQ(Run(Extended(46, 1)), CommandFlow::kEndBatch);
  EXPECT_EQ(app->standing().Slots()[slot].glow, 1);
  EXPECT_EQ(app->standing().Slots()[slot].glowStart, app->tick);
  EXPECT_EQ(app->standing().Slots()[slot].glowPeriod, 60u);
  // The aura's bit in the mark, 2, without the shake's bit, 1.
  EXPECT_EQ(app->game.kgFlags[slot], 2);
  EXPECT_EQ(app->images[kAuraImageSlot].width, 6);
  EXPECT_EQ(app->images[kGlowMaskSlot].width, 6);
  // A wave takes the effect's picture slot, and its end releases it; the aura keeps its own.
  EffectsOf(*app).StartWave(0);
  // Width 4 is the wave's own picture. The aura's slot still holds width 6, so starting a wave has
  // not taken the picture away from a character that glows.
  EXPECT_EQ(app->images[kEffectPictureSlot].width, 4);
  EXPECT_EQ(app->images[kAuraImageSlot].width, 6);
  app->StopEffect();
  EXPECT_EQ(app->images[kEffectPictureSlot].width, 0);
  EXPECT_EQ(app->images[kAuraImageSlot].width, 6);
  EXPECT_EQ(app->standing().Slots()[slot].glow, 1);
  EXPECT_EQ(Run(Extended(47, 1)), CommandFlow::kEndBatch);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(app->standing().Slots()[slot].glow, 0);
  EXPECT_EQ(app->game.kgFlags[slot], 0);
  EXPECT_EQ(app->images[kAuraImageSlot].width, 0);
  EXPECT_EQ(app->images[kGlowMaskSlot].width, 0);
}

TEST_F(ExtendedCommandTest, TheAurasPicturesStayWhileAnotherCharacterStillGlows) {
  Stand(1);
  Stand(2, kOtherStanding);
  Run(Extended(46, 1));
  Run(Extended(46, 2));
  // The two pictures are shared by all glowing characters. Switching off position 1 must leave
  // them loaded because position 2 still needs them; the second 47 releases them.
  Run(Extended(47, 1));
  EXPECT_EQ(app->images[kAuraImageSlot].width, 6);
  EXPECT_EQ(app->images[kGlowMaskSlot].width, 6);
  Run(Extended(47, 2));
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(app->images[kAuraImageSlot].width, 0);
  EXPECT_EQ(app->images[kGlowMaskSlot].width, 0);
}

// Shaking and the aura are bits of one mark: each switch leaves the other as it was.
TEST_F(ExtendedCommandTest, ShakingAndTheAuraKeepEachOthersMark) {
  const int slot = Stand(1);
  const struct {
    // Each step starts from the mark the previous one left, so their order matters. The second 40
    // finds its bit set and keeps 0x3, which shows that it sets the bit and does not toggle it.
    int32_t subOperation, flags;
  } steps[] = {{40, 0x1}, {46, 0x3}, {40, 0x3}, {41, 0x2}, {40, 0x3}, {47, 0x1}, {41, 0x0}};
  for (const auto& step : steps) {
    Run(Extended(step.subOperation, 1));
    EXPECT_EQ(app->game.kgFlags[slot], step.flags) << "after " << step.subOperation;
  }
}

TEST_F(ExtendedCommandTest, AuraOffWithoutAnAuraReportsAndKeepsTheSlots) {
  Stand(1);
  // The pictures are loaded by hand while no character glows. The refused command must report and
  // return before it releases anything, so both slots keep their width of 6.
  ASSERT_TRUE(app->loaders().LoadImageSlot("kiaiyuge.kg", kAuraImageSlot, nullptr));
  ASSERT_TRUE(app->loaders().LoadImageSlot("kiaiyuge_mask.kg", kGlowMaskSlot, nullptr));
  EXPECT_EQ(Run(Extended(47, 1)), CommandFlow::kEndBatch);
  EXPECT_EQ(BoxTexts(), Texts{"scrKGFXNoFX"});
  EXPECT_EQ(app->images[kAuraImageSlot].width, 6);
  EXPECT_EQ(app->images[kGlowMaskSlot].width, 6);
}

TEST_F(ExtendedCommandTest, DecorationsTakeTheFirstDefinitionAndTheirFields) {
  // Two definitions share id 4. The first one counts, so the offset expected below is 11 and not
  // 99.
  Picture("deco.kg", 5, 5, 0xFFFF0000u);
  ASSERT_TRUE(ParseDecorationDefs(app->decorations,
                                  R"([{"id": 4, "offsetx": 11, "offsety": -12, "scale": 2.0,
                                       "angle": 30, "anchor": 3, "texture": "deco.kg"},
                                      {"id": 4, "offsetx": 99, "texture": "deco.kg"}])"));
  const int slot = Stand(2);
  Stand(8, kOtherStanding);
  const KGSlot& s = app->standing().Slots()[slot];
  struct Case {
    int32_t sub, b, a;
    Texts boxes;
  } cases[] = {
      {201, 2, 5, {"立ちキャラ飾り(offsetx): 指定位置には飾りがありません(2)"}},
      {203, 2, 5, {"立ちキャラ飾り(scale): 指定位置には飾りがありません(2)"}},
      {200, 2, 9, {"立ちキャラ飾り: 指定の飾りが見つかりません(9)"}},
      {200, 6, 4, {"立ちキャラ飾り: 指定位置には立ちキャラがありません(6)"}},
      {202, 6, 4, {"立ちキャラ飾り(offsety): 指定位置には立ちキャラがありません(6)"}},
      {204, -1, 4, {"立ちキャラ飾り(rotation): 指定位置には立ちキャラがありません(-1)"}},
      {200, 2, 4, {}},
  };
  // -1 means no decoration, which the first cases rely on.
  app->standing().Slots()[slot].decoId = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sub) + " " + std::to_string(c.b) + " " + std::to_string(c.a));
    EXPECT_EQ(Run(Extended(c.sub, c.b, c.a)), CommandFlow::kEndBatch);
    EXPECT_EQ(BoxTexts(), c.boxes);
  }
  EXPECT_EQ(s.decoId, 4);
  EXPECT_EQ(s.decoOffsetX, 11);
  EXPECT_EQ(s.decoOffsetY, -12);
  EXPECT_EQ(s.decoScale, 2.0f);
  EXPECT_EQ(s.decoAngle, 30);
  EXPECT_EQ(s.decoAnchor, 3);
  // Each standing slot has its own decoration picture, at kDecorationImageSlot plus the slot
  // number.
  EXPECT_EQ(app->images[kDecorationImageSlot + slot].width, 5);
  Run(Extended(201, 2, -40));
  Run(Extended(202, 2, 70));
  // The scale is given in thousandths, since operands are integers: 1500 means 1.5. The offsets
  // and the angle are taken as they are, and each value replaces the definition's.
  Run(Extended(203, 2, 1500));
  Run(Extended(204, 2, -90));
  EXPECT_EQ(s.decoOffsetX, -40);
  EXPECT_EQ(s.decoOffsetY, 70);
  EXPECT_EQ(s.decoScale, 1.5f);
  EXPECT_EQ(s.decoAngle, -90);
  Run(Extended(203, 2, 1));
  // 0.001 has no exact float value, hence the comparison with a tolerance; 1.5 above is exact.
  EXPECT_FLOAT_EQ(s.decoScale, 0.001f);
  // -1 takes the decoration off and frees its picture.
  EXPECT_EQ(Run(Extended(200, 2, -1)), CommandFlow::kEndBatch);
  EXPECT_EQ(s.decoId, -1);
  EXPECT_EQ(app->images[kDecorationImageSlot + slot].width, 0);
}

TEST_F(ExtendedCommandTest, SystemFlagsPresetChoicesAndTheirBounds) {
  // System flags run from 0 to 999 and preset choices from 0 to 7. For 92, B is the index and A
  // the value. An index outside its range must leave the accumulator or the list as it was,
  // without a message.
  struct Case {
    const char* what;
    ScriptCommand command;
    std::function<void()> check;
  } cases[] = {
      {"90 at 999", Extended(90, 999), [&] { EXPECT_EQ(app->persistent.systemFlags[999], 1); }},
      {"90 at 0", Extended(90, 0), [&] { EXPECT_EQ(app->persistent.systemFlags[0], 1); }},
      {"94 at 999", Extended(94, 999), [&] { EXPECT_EQ(app->game.accumulator, 1); }},
      {"94 at 1000", Extended(94, 1000), [&] { EXPECT_EQ(app->game.accumulator, -5); }},
      {"94 at -1", Extended(94, -1), [&] { EXPECT_EQ(app->game.accumulator, -5); }},
      {"92 at 7", Extended(92, 7, 3), [&] { EXPECT_EQ(app->presetChoiceList[7], 3); }},
      {"92 at 8", Extended(92, 8, 3),
       [&] { EXPECT_EQ(app->presetChoiceList[7], 0); }},
      {"92 at -1", Extended(92, -1, 3), [&] { EXPECT_EQ(app->presetChoiceList[0], 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->persistent.systemFlags.fill(0);
    // 94 needs a set flag to read, while 90 has to find flag 999 clear, or its check would pass
    // without any write.
    app->persistent.systemFlags[999] = c.command.argument == 94 ? 1 : 0;
    for (int32_t& p : app->presetChoiceList) p = 0;
    // A value that 94 does not produce here, so -5 afterwards means that the accumulator was not
    // written.
    app->game.accumulator = -5;
    EXPECT_EQ(Run(c.command), CommandFlow::kEndBatch);
    c.check();
    EXPECT_TRUE(BoxTexts().empty());
  }
  // 90 outside the flags writes nowhere.
  app->persistent.systemFlags.fill(0);
  Run(Extended(90, 1000));
  Run(Extended(90, -1));
  int sum = 0;
  for (int32_t v : app->persistent.systemFlags) sum += v;
  EXPECT_EQ(sum, 0);
}

TEST_F(ExtendedCommandTest, AllEndingsTestSetsTheAccumulatorAndFlagsFiveAndFourteen) {
  struct Case {
    // Each of the five flags must be exactly 1. The case with a 2 gives 0, so a test for non-zero
    // values would not do.
    std::vector<int32_t> endings;  // system flags 0..4
    int32_t expected;
  } cases[] = {{{1, 1, 1, 1, 1}, 1}, {{1, 1, 1, 1, 0}, 0}, {{2, 1, 1, 1, 1}, 0},
               {{0, 0, 0, 0, 0}, 0}};
  for (int32_t sub : {100, 101}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(sub);
      for (int i = 0; i < 5; ++i) app->persistent.systemFlags[size_t(i)] = c.endings[size_t(i)];
      // Starting from -7 proves that a failed test writes 0 into both flags and does not merely
      // leave them alone.
      app->SetFlag(5, -7);
      app->SetFlag(14, -7);
      EXPECT_EQ(Run(Extended(sub)), CommandFlow::kContinue);
      EXPECT_EQ(app->game.accumulator, c.expected);
      EXPECT_EQ(app->GetFlag(5), c.expected);
      EXPECT_EQ(app->GetFlag(14), c.expected);
      // Flags 5 and 14 must reach the persistent global flags as well, not just read back
      // correctly through GetFlag.
      EXPECT_EQ(app->persistent.globalFlags[5], c.expected);
      EXPECT_EQ(app->persistent.globalFlags[14], c.expected);
    }
  }
}

TEST_F(ExtendedCommandTest, WhichSubOperationsContinueTheBatch) {
  struct Case {
    int32_t sub;
    CommandFlow flow;
  } cases[] = {
      {60, CommandFlow::kContinue},  {61, CommandFlow::kContinue},
      {62, CommandFlow::kContinue},  {63, CommandFlow::kContinue},
      {64, CommandFlow::kContinue},  {91, CommandFlow::kContinue},  // not in a replay
      {100, CommandFlow::kContinue}, {101, CommandFlow::kContinue},
      {15, CommandFlow::kEndBatch},  {501, CommandFlow::kEndBatch},
      {-1, CommandFlow::kEndBatch},  {120, CommandFlow::kEndBatch},
      {9, CommandFlow::kEndBatch},   {93, CommandFlow::kEndBatch},  // not in a replay
      {65, CommandFlow::kEndBatch},  {22, CommandFlow::kEndBatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    // Stage and stack are renewed for each case, and the check at the end shows that none of these
    // commands leaves the script stage. That includes 91, which returns to another screen only
    // during a replay.
    app->game.stageStack = {1, kOpeningStage};
    app->game.stage = kStageScript;
    EXPECT_EQ(Run(Extended(c.sub, 1)), c.flow);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(app->game.stage, kStageScript);
  }
}

TEST_F(ExtendedCommandTest, UnknownSubOperationsChangeNothing) {
  for (int32_t sub : {15, 501, -1, 120, 9, 14, 499, 1000}) {
    SCOPED_TRACE(sub);
    // The values differ from the operands, which are both 1, so a stray write would show. Flag 1
    // is the one that B would name if it were taken as a flag number.
    app->game.accumulator = 4;
    app->game.flags[1] = 4;
    app->autoMode = 1;
    app->game.windowValue = 2;
    EXPECT_EQ(Run(Extended(sub, 1, 1)), CommandFlow::kEndBatch);
    EXPECT_EQ(app->game.accumulator, 4);
    EXPECT_EQ(app->game.flags[1], 4);
    EXPECT_EQ(app->autoMode, 1);
    EXPECT_EQ(app->game.windowValue, 2);
    EXPECT_FALSE(app->IsEffectActive());
    EXPECT_EQ(app->game.subState[kStageScript], kScriptEnter);
  }
}

TEST_F(ExtendedCommandTest, MessageWindowModesAndTheirChecks) {
  app->buttons.Push("Message");
  app->system.messageButtonsShown = 0;
  app->messageWindow.lines[0] = CKMStringU(u"text");
  // Hiding the window also empties its text and both disables and locks its buttons, so they
  // cannot be used while the layer is off.
  EXPECT_EQ(Run(Extended(60)), CommandFlow::kContinue);
  EXPECT_TRUE(app->messageWindow.lines[0].IsEmpty());
  EXPECT_EQ(app->layerFlags[kLayerMessage], 0);
  EXPECT_FALSE(app->buttons.IsEnabled());
  EXPECT_EQ(app->messageWindow.buttonsLocked, 1);
  app->system.messageButtonsShown = 1;
  // Showing the window unlocks the buttons again; whether they are shown follows the system
  // setting, changed to 1 just before.
  EXPECT_EQ(Run(Extended(61)), CommandFlow::kContinue);
  EXPECT_EQ(app->layerFlags[kLayerMessage], 1);
  EXPECT_TRUE(app->buttons.IsEnabled());
  EXPECT_EQ(app->messageWindow.buttonsShown, 1);
  EXPECT_EQ(app->messageWindow.buttonsLocked, 0);

  // Set beforehand so that the switch to novel mode can be seen to clear it. Sub-operation 64 then
  // sets it again, and leaving novel mode clears it once more.
  app->lineContinues = 1;
  EXPECT_EQ(Run(Extended(62, 1)), CommandFlow::kContinue);
  EXPECT_EQ(app->game.novelMode, 1);
  EXPECT_EQ(app->textMode, 1);
  EXPECT_EQ(app->lineContinues, 0);
  // Novel mode starts with 15 lines; leaving it empties the list.
  EXPECT_EQ(app->shownLines->size(), 15u);
  EXPECT_EQ(Run(Extended(64)), CommandFlow::kContinue);
  EXPECT_EQ(app->lineContinues, 1);
  EXPECT_EQ(Run(Extended(62, 0)), CommandFlow::kContinue);
  EXPECT_EQ(app->game.novelMode, 0);
  EXPECT_EQ(app->lineContinues, 0);
  EXPECT_TRUE(app->shownLines->empty());

  EXPECT_EQ(Run(Extended(65, 7)), CommandFlow::kEndBatch);
  EXPECT_EQ(app->game.windowValue, 7);

  // The flags carry over from case to case. A refused value reports its number and changes neither
  // flag: after style 3 is set, 4 and -1 leave it at 3, and an extra-button value of 2 leaves the
  // 1 before it.
  struct Case {
    ScriptCommand command;
    Texts boxes;
    int32_t style, extra;
  } cases[] = {
      {Extended(74, 3), {}, 3, 0},       {Extended(74, 4), {"scrInvalidMsgType 4"}, 3, 0},
      {Extended(74, -1), {"scrInvalidMsgType -1"}, 3, 0},
      {Extended(76, 1), {}, 3, 1},       {Extended(76, 2), {"scrInvalidParamC76 2"}, 3, 1},
      {Extended(76, 0), {}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command.argument) + " " + std::to_string(c.command.valueB));
    EXPECT_EQ(Run(c.command), CommandFlow::kEndBatch);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(app->game.flags[kFlagMessageStyle], c.style);
    EXPECT_EQ(app->game.flags[kFlagExtraButton], c.extra);
  }
}

TEST_F(ExtendedCommandTest, EndOfAReplayReturnsToTheScreenThatStartedIt) {
  // Everything set up to the command is the opposite of what its end must leave, apart from the
  // hidden button setting, which has to survive.
  app->presetChoices = app->noQuickSave = app->replayMode = 1;
  app->autoMode = app->skipMode = 1;
  app->buttons.Push("DUMMY");
  app->buttons.Push("Message");
  app->game.subState[kStageScript] = kScriptBatch;
  app->messageWindow.lines[1] = CKMStringU(u"text");
  app->SetMessageLayerVisible(false);
  app->system.messageButtonsShown = 0;
  app->SetDrawPaused(false);
  // The flow is kStop, not kEndBatch, because the script stage itself is left: the opening stage
  // comes off the stack and becomes current.
  EXPECT_EQ(Run(Extended(91)), CommandFlow::kStop);
  EXPECT_EQ(app->game.stage, kOpeningStage);
  EXPECT_EQ(app->game.stageStack, std::vector<int32_t>{1});
  EXPECT_EQ(app->game.subState[kStageScript], 0);
  // The message context is taken off, which uncovers the one that was there before the replay's.
  EXPECT_STREQ(app->buttons.GetTopContextName(), "DUMMY");
  EXPECT_TRUE(app->messageWindow.lines[1].IsEmpty());
  EXPECT_EQ(app->layerFlags[kLayerMessage], 1);
  // The window is made visible again, but its buttons stay hidden, as the system setting asks.
  EXPECT_EQ(app->messageWindow.buttonsShown, 0);
  EXPECT_TRUE(app->drawPaused);
  EXPECT_EQ(app->presetChoices + app->noQuickSave + app->replayMode, 0);
  EXPECT_EQ(app->autoMode + app->skipMode, 0);
}

TEST_F(ExtendedCommandTest, LeavingPresetModeGoesOnAsANormalGame) {
  app->presetChoices = app->noQuickSave = app->replayMode = 1;
  app->restartAtRouteEnd = 0;
  app->autoMode = 1;
  app->buttons.Push("DUMMY");
  app->buttons.Push("Replay");
  // Unlike 91, this keeps the script running: the replay's button context gives way to the normal
  // message context, and auto mode stays on.
  EXPECT_EQ(Run(Extended(93)), CommandFlow::kEndBatch);
  EXPECT_EQ(app->presetChoices + app->noQuickSave + app->replayMode, 0);
  EXPECT_EQ(app->restartAtRouteEnd, 1);
  EXPECT_EQ(app->autoMode, 1);
  EXPECT_STREQ(app->buttons.GetTopContextName(), "Message");
  EXPECT_EQ(app->game.stage, kStageScript);
  // Only in preset mode: a normal game keeps its contexts.
  const size_t depth = app->buttons.GetDepth();
  EXPECT_EQ(Run(Extended(93)), CommandFlow::kEndBatch);
  EXPECT_EQ(app->buttons.GetDepth(), depth);
  EXPECT_EQ(app->restartAtRouteEnd, 1);
}

TEST_F(ExtendedCommandTest, CutInAnimationWaitsUntilItsStepsFinish) {
  std::vector<std::pair<int32_t, int32_t>> starts;
  int steps = 0, stops = 0;
  app->services.startCutInAnimation = [&](int32_t b, int32_t a) {
    starts.push_back({b, a});
    return b < 50;
  };
  // Reports the end on its third call, so the animation takes three frames.
  app->services.stepCutInAnimation = [&] { return ++steps >= 3; };
  app->services.stopCutInAnimation = [&] { ++stops; };
  // Flag 300 shows whether the script has gone past the animation, and the long wait after it
  // holds the script there, so that the last state can be checked.
  Build("act A\npart 0 0 plain -> end\n  Extended CutInAnimation 4 -1\n  AssignFlag 300 1\n"
        "  Wait 10000\n");
  app->game.subState[kStageScript] = kScriptBatch;
  Step();
  EXPECT_EQ(starts, (std::vector<std::pair<int32_t, int32_t>>{{4, -1}}));
  // The first step already happens in the frame that starts the animation.
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(Sub(), kScriptCutInWait);
  EXPECT_EQ(app->game.flags[300], 0);
  // Step two keeps waiting. Step three ends the animation and returns to the batch state, but the
  // commands after it run one frame later, where flag 300 is set and the timed wait begins.
  EXPECT_EQ(Trace(3), (std::vector<int32_t>{kScriptCutInWait, kScriptBatch, kScriptTimedWait}));
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(app->game.flags[300], 1);
}

TEST_F(ExtendedCommandTest, ABatchRunsOnThroughContinuingSubOperations) {
  Build("act A\npart 0 0 plain -> end\n  Extended HideMessageWindow\n  Extended CheckRoutes\n"
        "  Extended StoreAutoSkip 300\n  AssignFlag 301 1\n  Extended 120\n  AssignFlag 302 1\n"
        "  Wait 10000\n");
  app->game.subState[kStageScript] = kScriptBatch;
  app->autoMode = 1;
  // The first two commands continue, so the store runs in the same frame and ends the batch. It
  // writes 2, the auto bit alone, and flag 301 has to wait.
  Step();
  EXPECT_EQ(app->game.flags[300], 2);
  EXPECT_EQ(app->game.flags[301], 0);
  // The second frame sets flag 301 and stops at the unknown sub-operation 120. That one ends the
  // batch without blocking the script, so flag 302 follows in the third frame.
  Step();
  EXPECT_EQ(app->game.flags[301], 1);
  EXPECT_EQ(app->game.flags[302], 0);
  Step();
  EXPECT_EQ(app->game.flags[302], 1);
}

}  // namespace
}  // namespace interptest
