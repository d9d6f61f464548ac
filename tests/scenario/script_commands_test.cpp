// The command table one command at a time: the fields each row reads, what it asks of the
// loaders and the sound service, how it leaves the batch, and what it leaves behind (sub-state,
// working values of the batch, pending background, seen marks, flags, slots).
#include "scenario/interpreter_state.h"
#include "scenario/script_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/scenario/interpreter_fixture.h"

namespace interptest {
namespace {

// In the table below each kGo row stays in kScriptBatch and each kStop row moves to another
// sub-state. kEnd appears with both: undefined commands leave the sub-state alone, timed waits
// switch to kScriptTimedWait.
constexpr CommandFlow kGo = CommandFlow::kContinue;
constexpr CommandFlow kEnd = CommandFlow::kEndBatch;
constexpr CommandFlow kStop = CommandFlow::kStop;
using Texts = std::vector<std::string>;

// Rows fill this by position, so the order of the members gives a row its meaning: {4,
// kOtherStanding, 2, 6} is opcode 4, argument kOtherStanding, kindB 2 and valueA 6. Members left
// out are 0. Reordering them would silently change the rows.
struct Fields {
  uint32_t opcode;
  int32_t argument = 0;
  int32_t kindB = 0;
  int32_t valueA = 0;
  int32_t character = 0;
  int32_t kindA = 0;
  int32_t valueB = 0;
};

// Starts from a zeroed command, so a field that Fields doesn't carry is 0, and copies by name, so
// the two structs may differ in member order.
ScriptCommand Make(const Fields& f) {
  ScriptCommand c{};
  c.opcode = f.opcode;
  c.argument = f.argument;
  c.kindB = f.kindB;
  c.valueA = f.valueA;
  c.character = f.character;
  c.kindA = f.kindA;
  c.valueB = f.valueB;
  return c;
}

class ScriptCommandTest : public InterpreterTest {
 protected:
  // The part built here only gives the test a loaded script; the commands under test go straight
  // to ExecuteScriptCommand and are not read from its list.
  void SetUp() override {
    InterpreterTest::SetUp();
    Build("act A\npart 0 0 plain -> end\n  Nop\n");
    app->game.subState[kStageScript] = kScriptBatch;
  }
  // The state a batch starts its commands from: nothing shown, nothing playing.
  void Fresh() {
    app->drawGate.AwaitFrameEnd();
    // Slots are cleared one by one because a character left over from an earlier row would satisfy
    // SlotShowing in a later one.
    for (int i = 0; i < kKGSlotCount; ++i) app->standing().ClearKGSlot(i);
    app->game.backgroundId = -1;
    app->game.bgmId = -1;
    app->game.loopSeId = -1;
    app->game.bgcvId = -1;
    app->game.faceId = -1;
    // A default schedule drops a fade begun by an earlier row, such as ChangeBGM, whose active and
    // nextBgm would otherwise still be there for the next check.
    app->sound().bgmFade() = BgmFadeSchedule();
    *app->scriptBatch = ScriptBatch();
    app->pendingBackground = -1;
    app->replayMode = 0;
    app->persistent.cgSeen.fill(0);
    app->game.subState[kStageScript] = kScriptBatch;
    // Take empties the recorder, so calls recorded up to here don't count against the row that
    // follows.
    recorder->Take();
    plat::headless_clear_message_boxes();
  }
  // A standing character placed at a position, as ShowImage places it.
  void Stand(int32_t id, int32_t position) {
    // ASSERT_TRUE returns from Stand alone, not from the test, so a failed placement is reported
    // and the row still runs on.
    ASSERT_TRUE(app->standing().SetKG(id, position, 0));
    recorder->Take();
  }
  // Gives the lowest slot in use that shows the picture, or -1. The used flag is checked as well
  // as the id, so an id left in kgImage of a released slot doesn't count.
  int SlotShowing(int32_t id) const {
    for (int i = 0; i < kKGSlotCount; ++i)
      if (app->standing().Slots()[i].used && app->game.kgImage[i] == id) return i;
    return -1;
  }
  // Lists each marked id in ascending order. Comparing the whole list proves both that the
  // expected id was marked and that no other was.
  std::vector<int32_t> SeenIds() const {
    std::vector<int32_t> out;
    for (size_t i = 0; i < app->persistent.cgSeen.size(); ++i)
      if (app->persistent.cgSeen[i]) out.push_back(int32_t(i));
    return out;
  }
};

TEST_F(ScriptCommandTest, EveryOpcodeReadsItsFieldsAndLeavesTheBatchAsItsRowSays) {
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* what;
    Fields fields;
    // Runs after Fresh, so it can build on the reset state; null when the row needs nothing.
    std::function<void()> before;
    CommandFlow flow;
    int32_t subState;
    // Expected pendingBackground; -1, the value Fresh sets, means that the command asked for no
    // background.
    int32_t pending;
    // Compared as a whole list, so an unexpected extra call fails the row too.
    Calls calls;
    Texts boxes;
    std::function<void()> after;
  };
  const std::vector<Case> cases = {
      {"ShowMessage", {1, 5}, nullptr, kStop, kScriptPage, -1, {}, {}, nullptr},
      {"ShowImage of a background",
       {2, kBackground},
       nullptr,
       kGo,
       kScriptBatch,
       kBackground,
       {},
       {},
       [&] { EXPECT_EQ(SeenIds(), (std::vector<int32_t>{kBackground})); }},
      {"ShowImage of a movie background",
       {2, kMovieBackground},
       nullptr,
       kGo,
       kScriptBatch,
       kMovieBackground,
       {},
       {},
       nullptr},
      {"ShowImage of a special picture",
       {2, kSpecial},
       nullptr,
       kGo,
       kScriptBatch,
       kSpecial,
       {},
       {},
       nullptr},
      {"ShowImage of a standing character",
       {2, kStanding, 3},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] {
         const int slot = SlotShowing(kStanding);
         ASSERT_GE(slot, 0);
         // kindB gives the position for ShowImage: the row's third number, 3, is where the
         // character stands.
         EXPECT_EQ(app->game.kgPosition[slot], 3);
         EXPECT_EQ(SeenIds(), (std::vector<int32_t>{kStanding}));
       }},
      {"ShowImage of a special standing character",
       {2, kSpecialStanding, 1},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_GE(SlotShowing(kSpecialStanding), 0); }},
      {"ShowImage of an untyped id is only seen",
       {2, kUntyped},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_EQ(SeenIds(), (std::vector<int32_t>{kUntyped})); }},
      {"ShowImage in a replay is not seen",
       {2, kBackground},
       [&] { app->replayMode = 1; },
       kGo,
       kScriptBatch,
       kBackground,
       {},
       {},
       [&] { EXPECT_TRUE(SeenIds().empty()); }},
      {"ShowImage above the table",
       {2, 8000},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {},
       {"scrCGNoOutofRange 8000"},
       [&] { EXPECT_TRUE(SeenIds().empty()); }},
      {"ShowImage of white is a background without a mark",
       {2, kCgWhite},
       nullptr,
       kGo,
       kScriptBatch,
       kCgWhite,
       {},
       {},
       [&] { EXPECT_TRUE(SeenIds().empty()); }},
      {"ShowImage of another negative id marks nothing",
       {2, -5},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_TRUE(SeenIds().empty()); }},
      {"HideImage of a background",
       {3, kBackground},
       [&] { app->game.backgroundId = kOtherBackground; },
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_EQ(app->game.backgroundId, -1); }},
      {"HideImage of a special picture",
       {3, kSpecial},
       [&] { app->game.backgroundId = kSpecial; },
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_EQ(app->game.backgroundId, -1); }},
      {"HideImage of a movie background does nothing",
       {3, kMovieBackground},
       [&] { app->game.backgroundId = kMovieBackground; },
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_EQ(app->game.backgroundId, kMovieBackground); }},
      {"HideImage of a standing character by picture",
       {3, kStanding, 5},
       [&] {
         // The command names kStanding and position 5, and the two point at different characters:
         // kStanding stands at 2, kOtherStanding at 5. Only one of them may go.
         Stand(kOtherStanding, 5);
         Stand(kStanding, 2);
       },
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] {
         // The picture decides. The character at position 5 stays, so the position counts only
         // when no slot shows the picture, as the next row has it.
         EXPECT_EQ(SlotShowing(kStanding), -1);
         EXPECT_GE(SlotShowing(kOtherStanding), 0);
       }},
      {"HideImage by position when no slot shows the picture",
       {3, kSpecialStanding, 2},
       [&] { Stand(kStanding, 2); },
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_EQ(SlotShowing(kStanding), -1); }},
      {"HideImage with neither does nothing",
       {3, kOtherStanding, 4},
       [&] { Stand(kStanding, 2); },
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_GE(SlotShowing(kStanding), 0); }},
      {"HideImage above the table",
       {3, 9000},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {},
       {"scrCGNoOutofRange 9000"},
       nullptr},
      {"ChangeKG",
       {4, kOtherStanding, 2, 6},
       [&] { Stand(kStanding, 2); },
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] {
         // kStanding stood at 2, the command's kindB. The new picture is shown at 6, its valueA,
         // and the change is still running after the command returns.
         const int slot = SlotShowing(kOtherStanding);
         ASSERT_GE(slot, 0);
         EXPECT_EQ(app->game.kgPosition[slot], 6);
         EXPECT_TRUE(app->standing().KGChangeRunning());
       }},
      {"ChangeBGM fades",
       {6, 2},
       [&] {
         // Track 1 is started so that there is something to fade, and the call it makes is
         // dropped, as the row expects none.
         app->sound().PlayBGM(1);
         recorder->Take();
       },
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] {
         // The command only schedules: track 2 waits in nextBgm and is not started, which is why
         // the expected calls are empty.
         EXPECT_EQ(app->sound().bgmFade().active, 1);
         EXPECT_EQ(app->sound().bgmFade().nextBgm, 2);
       }},
      {"PlayBGM",
       {7, 2},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {"bgm m2.ogg"},
       {},
       [&] { EXPECT_EQ(app->game.bgmId, 2); }},
      {"FadeOutBGM",
       {8},
       [&] {
         app->sound().PlayBGM(1);
         recorder->Take();
       },
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] {
         // The same fade as for ChangeBGM, but nextBgm -1 leaves no track to follow.
         EXPECT_EQ(app->sound().bgmFade().active, 1);
         EXPECT_EQ(app->sound().bgmFade().nextBgm, -1);
       }},
      {"StopBGM",
       {9},
       [&] {
         // Fresh leaves bgmId at -1, so without a track playing first the check below would pass
         // even if the command did nothing.
         app->sound().PlayBGM(1);
         recorder->Take();
       },
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_EQ(app->game.bgmId, -1); }},
      {"PlaySE",
       {10, 1},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {"se s1.ogg"},
       {},
       [&] { EXPECT_TRUE(app->scriptBatch->soundPlayed); }},
      {"PlaySELoop",
       {11, 2},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {"se s2.ogg"},
       {},
       [&] { EXPECT_EQ(app->game.loopSeId, 2); }},
      {"PlaySE2", {12, 3}, nullptr, kGo, kScriptBatch, -1, {"se s3.ogg"}, {}, nullptr},
      {"PlaySE after a sound of the batch",
       {10, 1},
       [&] { app->scriptBatch->soundPlayed = true; },
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       nullptr},
      {"StopSELoop",
       {13},
       [&] {
         app->sound().PlaySELoop(2);
         recorder->Take();
       },
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_EQ(app->game.loopSeId, -1); }},
      {"StopSELoop2",
       {14},
       [&] {
         app->sound().PlaySELoop(2);
         recorder->Take();
       },
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_EQ(app->game.loopSeId, -1); }},
      {"undefined 0", {0}, nullptr, kEnd, kScriptBatch, -1, {}, {"scrUndefinedCommand 0"}, nullptr},
      {"undefined 16",
       {16},
       nullptr,
       kEnd,
       kScriptBatch,
       -1,
       {},
       {"scrUndefinedCommand 16"},
       nullptr},
      {"undefined 17",
       {17},
       nullptr,
       kEnd,
       kScriptBatch,
       -1,
       {},
       {"scrUndefinedCommand 17"},
       nullptr},
      {"undefined 31",
       {31},
       nullptr,
       kEnd,
       kScriptBatch,
       -1,
       {},
       {"scrUndefinedCommand 31"},
       nullptr},
      {"undefined 32",
       {32},
       nullptr,
       kEnd,
       kScriptBatch,
       -1,
       {},
       {"scrUndefinedCommand 32"},
       nullptr},
      {"undefined 44",
       {44},
       nullptr,
       kEnd,
       kScriptBatch,
       -1,
       {},
       {"scrUndefinedCommand 44"},
       nullptr},
      {"CutToWhite", {21}, nullptr, kGo, kScriptBatch, kCgWhite, {}, {}, nullptr},
      {"CutToBlack", {22}, nullptr, kGo, kScriptBatch, kCgBlack, {}, {}, nullptr},
      {"EnterName", {28}, nullptr, kStop, kScriptNameWait, -1, {}, {}, nullptr},
      {"Wait 0 waits for the player",
       {29, 0},
       nullptr,
       kStop,
       kScriptPageWait,
       -1,
       {},
       {},
       nullptr},
      {"Wait by time only",
       {29, 500},
       nullptr,
       kEnd,
       kScriptTimedWait,
       -1,
       {},
       {},
       [&] {
         // 500 ms are 500 * 6 / 100 = 30 frames, the figure WaitFrames gives, added to the current
         // tick.
         EXPECT_EQ(app->interpreter->waitDeadline, app->tick + 30);
         EXPECT_TRUE(app->interpreter->waitHasDeadline);
         EXPECT_FALSE(app->interpreter->waitInterruptible);
       }},
      {"Wait the player may cut short",
       {29, -500},
       nullptr,
       kEnd,
       kScriptTimedWait,
       -1,
       {},
       {},
       [&] {
         // The sign only chooses whether the player may interrupt; the length comes from the
         // magnitude, again 30 frames.
         EXPECT_EQ(app->interpreter->waitDeadline, app->tick + 30);
         EXPECT_TRUE(app->interpreter->waitInterruptible);
       }},
      {"AssignFlag",
       {33, 300, 0, 9},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_EQ(app->game.flags[300], 9); }},
      {"GotoIf on a clear flag without a jump",
       {35, 301, 0, 0, 0, 0, -1},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_EQ(script->cursor, 0); }},
      {"EndScene", {36}, nullptr, kStop, kScriptPartEnd, -1, {}, {}, nullptr},
      {"WaitKGFade", {37}, nullptr, kStop, kScriptKGWait, -1, {}, {}, nullptr},
      {"Nop", {38}, nullptr, kGo, kScriptBatch, -1, {}, {}, nullptr},
      {"SCFUNC add",
       {39, 1, 1, 4, 0, 1, 5},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_EQ(app->game.accumulator, 9); }},
      {"SCCOMP lt",
       {40, 1, 1, 4, 0, 1, 5},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] { EXPECT_EQ(app->game.accumulator, 1); }},
      {"PlayBGCV",
       {41, 12},
       [&] { app->system.bgcvVolume = 70; },
       kGo,
       kScriptBatch,
       -1,
       {"bgcv 0012.ogg"},
       {},
       [&] { EXPECT_EQ(app->game.bgcvId, 12); }},
      {"SetFCG",
       {42, kFace},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {"kg face7.kg"},
       {},
       [&] {
         // faceId and the image slot change together: width 8 shows that the picture is loaded,
         // and width 0 in the next row that it is released.
         EXPECT_EQ(app->game.faceId, kFace);
         EXPECT_EQ(app->images[kFaceSlot].width, 8);
       }},
      {"SetFCG -1 releases the face",
       {42, -1},
       [&] {
         // ASSERT_TRUE leaves only this lambda. A face must be loaded first, or the -1 check would
         // hold without the command having done anything.
         ASSERT_TRUE(app->loaders().LoadFCG(kFace));
         recorder->Take();
       },
       kGo,
       kScriptBatch,
       -1,
       {},
       {},
       [&] {
         EXPECT_EQ(app->game.faceId, -1);
         EXPECT_EQ(app->images[kFaceSlot].width, 0);
       }},
      {"PlayVoice",
       {43, 0, 0, 0, 2, 5},
       nullptr,
       kGo,
       kScriptBatch,
       -1,
       {"cv CV02.FPK 0005.ogg"},
       {},
       nullptr},
      {"Wait of the longest time",
       {29, kMax},
       nullptr,
       kEnd,
       kScriptTimedWait,
       -1,
       {},
       {},
       [&] { EXPECT_EQ(app->interpreter->waitDeadline, app->tick + 128849018u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to come before `before`, or it would wipe the row's preparation.
    Fresh();
    if (c.before) c.before();
    const ScriptCommand command = Make(c.fields);
    // The command is passed in directly, so the script's cursor isn't advanced by fetching it;
    // that is why the GotoIf row can expect 0.
    EXPECT_EQ(ExecuteScriptCommand(*app, *script, command), c.flow);
    EXPECT_EQ(Sub(), c.subState);
    EXPECT_EQ(app->pendingBackground, c.pending);
    EXPECT_FALSE(app->scriptBatch->effectStarted);
    EXPECT_EQ(recorder->Take(), c.calls);
    EXPECT_EQ(BoxTexts(), c.boxes);
    plat::headless_clear_message_boxes();
    if (c.after) c.after();
  }
}

// The result is |ms| * 6 / 100, rounded down, that is 60 frames a second: 16 ms give 0.96 and so
// 0, 17 ms give 1.02 and so 1. 357913941 * 6 is 2147483646, the last product that fits in int32_t,
// and one more ms gives 2147483652. kMin has no positive counterpart in 32 bits, so its magnitude
// 2147483648 needs a wider type as well: times 6 and divided by 100 it is 128849018.
TEST(WaitFramesTest, MillisecondsBecomeFramesWithoutOverflow) {
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const struct {
    int32_t ms, frames;
  } cases[] = {
      {500, 30}, {-500, 30}, {16, 0}, {17, 1}, {357913941, 21474836},
      // ms * 6 overflows 32 bits from here on.
      {357913942, 21474836}, {kMax, 128849018}, {kMin, 128849018},
  };
  for (const auto& c : cases) EXPECT_EQ(WaitFrames(c.ms), c.frames) << c.ms;
}

}  // namespace
}  // namespace interptest
