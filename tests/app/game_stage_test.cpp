// The stage stack, the stage dispatcher, the quit request and sequence, the boss key, the
// deferred picture, the input edge tests and the game-state reset.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/script_flags.h"
#include "foundation/util.h"
#include "tests/app/game_fixture.h"

namespace apptest {
namespace {

using StageTest = GameTest;

// Push saves the present stage on the stack and pop returns the stage it goes back to.
// SetGameStage replaces only the present stage, and clearing the stack leaves that stage alone.
// Each stage has its own sub-state, so the 5 stored for stage 12 is still there after 13 has been
// pushed and popped.
TEST_F(StageTest, StackOperations) {
  app->SetGameStage(3);
  app->PushGameStage(8);
  app->PushGameStage(12);
  EXPECT_EQ(app->game.stage, 12);
  EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{3, 8}));
  app->game.subState[12] = 5;
  app->PushGameStage(13);
  EXPECT_EQ(app->game.subState[13], 0) << "the pushed stage's sub-state is the caller's";
  EXPECT_EQ(app->PopGameStage(), 12);
  EXPECT_EQ(app->game.subState[12], 5);
  EXPECT_EQ(app->PopGameStage(), 8);
  app->SetGameStage(20);
  EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{3}));
  app->ClearGameStageStack();
  EXPECT_TRUE(app->game.stageStack.empty());
  EXPECT_EQ(app->game.stage, 20);
  EXPECT_TRUE(BoxTexts().empty());
}

// The broken stack is reported once, at the pop; after that each frame reports stage 0 as
// undefined. The second number in that text is the stage's sub-state, set to 7 here to make it
// recognisable.
TEST_F(StageTest, PopOfAnEmptyStackBreaksToStageZeroAndEveryFrameReportsIt) {
  app->SetGameStage(5);
  app->game.subState[0] = 7;
  EXPECT_EQ(app->PopGameStage(), 0);
  EXPECT_EQ(app->game.stage, 0);
  EXPECT_TRUE(app->game.stageStack.empty());
  app->UpdateGameStage();
  app->UpdateGameStage();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"gmStackBroken", "Undefined GAMESTAGE : 0 : 7",
                                                  "Undefined GAMESTAGE : 0 : 7"}));
}

// All of stages 1 to 32 get a handler, so the empty rows for 10 and 26 to 28 show that the
// dispatcher accepts these stages without calling theirs. Numbers outside the range, 33 and -1,
// bring up the error box, here without a sub-state.
TEST_F(StageTest, StagesDispatchToTheirHandlerOrToNothing) {
  WireAll();
  for (int s = 1; s <= 32; ++s) {
    app->services.stageHandlers[s] = [this, s] { log.push_back("stage" + std::to_string(s)); };
  }
  struct Case {
    int32_t stage;
    Calls calls;
    std::vector<std::string> boxes;
  } cases[] = {
      {2, {"stage2"}, {}},          {3, {"stage3"}, {}},
      {10, {}, {}},                 {26, {}, {}},
      {27, {}, {}},                 {28, {}, {}},
      {32, {"stage32"}, {}},        {33, {}, {"Undefined GAMESTAGE : 33"}},
      {-1, {}, {"Undefined GAMESTAGE : -1"}},
  };
  for (const Case& c : cases) {
    plat::headless_clear_message_boxes();
    app->SetGameStage(c.stage);
    app->UpdateGameStage();
    Calls handlers;
    // The log also holds the frame's own steps, so only the handlers' entries are compared.
    for (const std::string& call : Take())
      if (call.rfind("stage", 0) == 0) handlers.push_back(call);
    EXPECT_EQ(handlers, c.calls) << c.stage;
    EXPECT_EQ(BoxTexts(), c.boxes) << c.stage;
  }
}

// Stage 1 hands over to stage 2 within one frame. A known stage without a handler is not an error:
// it stays where it is and shows no box.
TEST_F(StageTest, StartStageLeadsToTheLogoAndUnbuiltHandlersStayQuiet) {
  EXPECT_EQ(app->game.stage, 1);
  app->UpdateGameStage();
  EXPECT_EQ(app->game.stage, 2);
  app->UpdateGameStage();  // no logo handler attached: nothing, no box
  EXPECT_EQ(app->game.stage, 2);
  EXPECT_TRUE(BoxTexts().empty());
}

// A request pushes the quit stage over the present one and starts it at sub-state 0, which may
// ask, or at 500, which skips the question. While a quit is pending or the query stage 12 is open,
// the request changes nothing.
TEST_F(StageTest, RequestQuit) {
  struct Case {
    bool pending;
    int32_t stage;
    bool noQuestion;
    int32_t wantStage, wantSub;
    std::vector<int32_t> wantStack;
  } cases[] = {
      {false, 4, false, 13, 0, {4}},   {false, 4, true, 13, 500, {4}},
      {false, 12, false, 12, -1, {}},  {false, 12, true, 12, -1, {}},
      {true, 4, false, 4, -1, {}},     {true, 4, true, 4, -1, {}},
  };
  for (const Case& c : cases) {
    app->ResetGameState();
    app->quitPending = c.pending;
    app->SetGameStage(c.stage);
    // No request writes -1, so finding it afterwards proves that the request was ignored.
    app->game.subState[kStageQuit] = -1;
    app->RequestQuit(c.noQuestion);
    EXPECT_EQ(app->game.stage, c.wantStage);
    EXPECT_EQ(app->game.subState[kStageQuit], c.wantSub);
    EXPECT_EQ(app->game.stageStack, c.wantStack);
    // A request made during the query is dropped, not remembered: quitPending stays false there.
    EXPECT_EQ(app->quitPending, c.pending || c.stage != 12);
  }
}

// Pressed looks for bits that are new, Released for bits that are gone and Held for bits that are
// down now, each within the mask. With a mask of several bits all three can be true at once: from
// 0x80000001 to 0x80000002, bit 0x2 is new, 0x1 is gone and the top bit stays down.
TEST_F(StageTest, InputEdges) {
  struct Case {
    uint32_t prev, cur, mask;
    bool pressed, released, held;
  } cases[] = {
      {0x0, 0x1, 0x1, true, false, true},
      {0x1, 0x1, 0x1, false, false, true},
      {0x1, 0x0, 0x1, false, true, false},
      {0x0, 0x0, 0x1, false, false, false},
      {0x0, 0x2, 0x1, false, false, false},
      {0x0, 0x80000000u, 0x80000000u, true, false, true},
      {0x80000000u, 0x0, 0x80000000u, false, true, false},
      {0x80000001u, 0x80000002u, 0xFFFFFFFFu, true, true, true},
  };
  for (const Case& c : cases) {
    app->input().SetPreviousBits(c.prev);
    app->input().SetBits(c.cur);
    EXPECT_EQ(app->input().Pressed(c.mask), c.pressed) << std::hex << c.prev << " " << c.cur;
    EXPECT_EQ(app->input().Released(c.mask), c.released) << std::hex << c.prev << " " << c.cur;
    EXPECT_EQ(app->input().Held(c.mask), c.held) << std::hex << c.prev << " " << c.cur;
  }
}

// The reset is a partial one. It empties the stage stack and puts ids back to -1, but the script
// flags, the accumulator, the novel mode and a few more fields survive it, so code that needs
// those cleared has to do so itself.
TEST_F(StageTest, ResetGameStateValues) {
  GameState& g = app->game;
  g.stageStack = {3, 4};
  g.stage = 9;
  g.subState[5] = 3;
  g.bgmLoop = 1;
  g.faceId = 12;
  g.bgOffsetY = 4;
  g.novelMode = 1;
  g.accumulator = 77;
  g.flags[500] = 6;
  g.kgFlags[2] = 3;
  app->ResetGameState();
  EXPECT_TRUE(g.stageStack.empty());
  EXPECT_EQ(g.stage, 1);
  EXPECT_EQ(g.subState[5], 0);
  EXPECT_EQ(g.backgroundId, kCgBlack);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(g.kgImage[i], -1);
    EXPECT_EQ(g.kgPosition[i], -1);
    EXPECT_EQ(g.kgOrder[i], -1);
    EXPECT_EQ(g.kgSpare[i], -1);
    EXPECT_EQ(g.kgFlags[i], 0);
  }
  EXPECT_EQ(g.cutInKG, -1);
  EXPECT_EQ(g.bgmId, -1);
  EXPECT_EQ(g.movieId, -1);
  EXPECT_EQ(g.movieSkippable, 1);
  EXPECT_EQ(g.loopSeId, -1);
  EXPECT_EQ(g.bgcvId, -1);
  EXPECT_EQ(g.windowValue, -1);
  // Kept.
  EXPECT_EQ(g.bgmLoop, 1);
  EXPECT_EQ(g.faceId, 12);
  EXPECT_EQ(g.bgOffsetY, 4);
  EXPECT_EQ(g.novelMode, 1);
  EXPECT_EQ(g.accumulator, 77);
  EXPECT_EQ(g.flags[500], 6);
  // The layer flags belong to the application object and not to GameState, yet the same reset sets
  // them.
  const uint8_t layers[6] = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(app->layerFlags[i], layers[i]) << i;
}

// The calls that the stages make, without the frame's own steps.
Calls QuitCalls(const Calls& all) {
  // Only these known steps are dropped. A call that is not listed stays in the result, so an
  // unexpected one makes the comparison fail.
  static const char* const kFrameSteps[] = {"pollInput", "setCursor", "testDevice",
                                            "snapshotFrame", "buildFonts", "startDrawThread"};
  Calls out;
  for (const std::string& c : all) {
    bool frame = false;
    for (const char* step : kFrameSteps) frame = frame || c.rfind(step, 0) == 0;
    if (!frame) out.push_back(c);
  }
  return out;
}

// The first draw of the game's generator after SeedRandom(seed).
uint32_t FirstDraw(uint32_t seed) {
  // The generator here is a separate one, so working out the expected value does not use up a
  // number of the game's own sequence.
  RandomState r;
  r.Seed(seed);
  return r.Next();
}

// With the question switched off, the first frame goes from sub-state 0 straight to 500, then
// through 520 to 900. The further frames at 900 add no calls, so the clean-up and the closing of
// the window happen once.
TEST_F(StageTest, QuitWithTheQuestionOff) {
  WireAll();
  app->system.noQuery[7] = 1;
  // The recorder logs a different text if the voice still plays at the clean-up. The plain
  // "cleanup" expected below therefore shows that the quit stops the voice first.
  SetVoicePlaying(true);
  app->SetGameStage(4);
  app->RequestQuit(false);
  const int32_t subs[] = {500, 520, 900, 900, 900};
  for (int32_t want : subs) {
    app->UpdateGameStage();
    EXPECT_EQ(app->game.subState[kStageQuit], want);
  }
  EXPECT_EQ(QuitCalls(Take()), (Calls{"cleanup", "destroyMainWindow"}));
  EXPECT_EQ(app->game.stage, 13);
}

// The quit stage asks by pushing the query over itself and waits at sub-state 100. After a yes,
// three frames lead through 500 and 520 to 900.
TEST_F(StageTest, QuitAskedAndAnsweredYes) {
  WireAll();
  SeedRandom(1234);
  // The frame's own draw comes after the stage; the voice uses the stage's draw.
  const uint32_t draw = FirstDraw(1234);
  const std::string voice = (draw & 1) ? "playSystemVoice(6)" : "playSystemVoice(7)";
  app->SetGameStage(4);
  app->RequestQuit(false);
  app->UpdateGameStage();
  EXPECT_EQ(app->game.stage, 12);
  EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{4, 13}));
  EXPECT_EQ(app->game.subState[kStageQuit], 100);
  EXPECT_EQ(app->query.type, kQueryQuit);
  EXPECT_EQ(app->query.question, kQuestionQuit);
  app->query.result = 1;
  // No query handler is attached, so the test plays its part: it stores the answer first and then
  // pops, since the quit stage reads the result on its next frame.
  app->PopGameStage();  // the query answers and returns
  SetVoicePlaying(true);
  app->UpdateGameStage();
  app->UpdateGameStage();
  app->UpdateGameStage();
  EXPECT_EQ(QuitCalls(Take()), (Calls{voice, "cleanup", "destroyMainWindow"}));
  EXPECT_EQ(app->game.subState[kStageQuit], 900);
}

// An odd draw chooses system voice 6 and an even one 7. Several seeds are tried, each on a new
// application object, so that earlier draws and stages have no influence.
TEST_F(StageTest, QuitVoiceFollowsTheLowBitOfOneDraw) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    Restart();
    SeedRandom(seed);
    const uint32_t draw = FirstDraw(seed);
    app->SetGameStage(4);
    app->RequestQuit(false);
    app->UpdateGameStage();
    const Calls calls = QuitCalls(Take());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (draw & 1) ? "playSystemVoice(6)" : "playSystemVoice(7)") << seed;
  }
}

// The movie is paused while the question is open and resumed after a no. The movie stage's own
// sub-state, 100, must survive the detour, and quitPending must be cleared, or later quit requests
// would be ignored.
TEST_F(StageTest, QuitDeclinedWithAMoviePlayingResumesIt) {
  WireAll();
  app->SetGameStage(kStageMovie);
  app->game.subState[kStageMovie] = 100;
  app->moviePlaying = true;
  app->drawPaused = true;  // the snapshot would read the player's state itself
  app->RequestQuit(false);
  app->UpdateGameStage();
  EXPECT_FALSE(app->moviePlaying);
  EXPECT_EQ(app->game.stage, kStageQuery);
  app->query.result = 0;
  app->PopGameStage();
  app->UpdateGameStage();
  const Calls calls = QuitCalls(Take());
  // An ASSERT ends the test here if the count is wrong, before the list is indexed. The first
  // entry is the voice of the question.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1], "pauseMovie");
  EXPECT_EQ(calls[2], "playMovie");
  EXPECT_TRUE(app->moviePlaying);
  EXPECT_EQ(app->game.stage, kStageMovie);
  EXPECT_EQ(app->game.subState[kStageMovie], 100);
  EXPECT_EQ(app->game.subState[kStageQuit], 0);
  EXPECT_TRUE(app->game.stageStack.empty());
  EXPECT_FALSE(app->quitPending);
}

TEST_F(StageTest, QuitDeclinedWithoutAMovieLeavesThePlayerAlone) {
  WireAll();
  app->SetGameStage(4);
  app->RequestQuit(false);
  app->UpdateGameStage();
  // The query result is left as it is after opening, and that counts as a no: the game returns to
  // stage 4.
  app->PopGameStage();
  app->UpdateGameStage();
  EXPECT_EQ(QuitCalls(Take()).size(), 1u);  // the voice only
  EXPECT_FALSE(app->moviePlaying);
  EXPECT_EQ(app->game.stage, 4);
}

// Three requests meet two different guards: the second finds a quit already pending, and the third
// also finds the query stage open. The stack keeps a single 13.
TEST_F(StageTest, TwoQuitRequestsAskOnce) {
  WireAll();
  app->SetGameStage(4);
  app->RequestQuit(false);
  app->RequestQuit(false);
  app->UpdateGameStage();
  app->RequestQuit(false);  // the query is open now
  app->UpdateGameStage();
  // A second question would have pushed the quit stage's question over the first.
  EXPECT_EQ(app->game.stage, kStageQuery);
  EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{4, 13}));
}

// Stage 19 is done within one frame: it minimises the window and returns to the stage below,
// without needing a handler.
TEST_F(StageTest, BossKeyMinimisesAndPops) {
  WireAll();
  app->SetGameStage(4);
  app->PushGameStage(19);
  app->UpdateGameStage();
  EXPECT_EQ(QuitCalls(Take()), (Calls{"minimiseMainWindow"}));
  EXPECT_EQ(app->game.stage, 4);
  EXPECT_TRUE(app->game.stageStack.empty());
}

// Stage 29 holds the queued picture back for as long as the reader plays. In the first frame after
// that it loads the picture into surface 0, makes it the background, clears the viewport flag and
// pops itself.
TEST_F(StageTest, DeferredPictureWaitsWhileTheReaderPlays) {
  WireAll();
  app->SetGameStage(4);
  app->PushGameStage(29);
  app->queuedCgId = 321;
  app->tables().Tables().image[321].name = "cg321.png";
  app->tables().Tables().image[321].type = kResourcePicture;
  // The flag starts at 1 so that its clearing can be seen at the end.
  app->game.flags[kFlagViewport] = 1;
  answers.readerPlaying = true;
  app->UpdateGameStage();
  app->UpdateGameStage();
  EXPECT_EQ(app->game.stage, 29);
  EXPECT_EQ(QuitCalls(Take()), Calls{});
  answers.readerPlaying = false;
  app->UpdateGameStage();
  EXPECT_EQ(QuitCalls(Take()), (Calls{"load surface0 cg321.png"}));
  EXPECT_EQ(app->game.backgroundId, 321);
  EXPECT_EQ(app->game.flags[kFlagViewport], 0);
  EXPECT_EQ(app->game.stage, 4);
}

}  // namespace
}  // namespace apptest
