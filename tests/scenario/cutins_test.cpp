// The KG cut-in's entry items at chosen frames of each mode, its stage (a click, skipped
// effects, the entry playing out after the stage has gone), the resume without an entry, the
// command, and the cut-in animation's sprites at the frames where its keyframes meet.
#include "scenario/cutins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario/date_change.h"
#include "scenario/interpreter_state.h"
#include "scenario/script_commands.h"
#include "tests/scenario/interpreter_fixture.h"

namespace interptest {
namespace {

// Runs the KG cut-in, its script command and the two-picture animation against a frame counter the
// tests control, and compares the draw items and sprites they produce with numbers worked out by
// hand. In the direct tests, Enter performs the stage's set-up at kStart and ItemsAt asks for the
// draw items of one later frame, so a frame can be checked without running those before it. Other
// tests go through Step, which runs whole frames with input and the stage stack. The animation
// tests keep references to live sprites and move the tick forward only, because positions and
// fades depend on the frames since the start.
constexpr uint32_t kStart = 1000;

// The fields of an upper draw item that the cut-in sets.
struct Chip {
  // Fields without a default must be given in each expected item. The rest default to the plain
  // case of no turn, no blend and no tint, so a row lists them only where a mode uses them.
  int32_t x, y;
  plat::Rect source;
  int32_t alpha;
  int32_t angle = 0;
  int32_t centreX = 0, centreY = 0;
  int32_t blend = 0;
  int32_t tint = 0;
  int32_t red = 0;
};
// Compares the source rectangle edge by edge along with the other fields, since EXPECT_EQ on a
// vector of chips needs an equality for the element type.
bool operator==(const Chip& a, const Chip& b) {
  return a.x == b.x && a.y == b.y && a.source.left == b.source.left &&
         a.source.top == b.source.top && a.source.right == b.source.right &&
         a.source.bottom == b.source.bottom && a.alpha == b.alpha && a.angle == b.angle &&
         a.centreX == b.centreX && a.centreY == b.centreY && a.blend == b.blend &&
         a.tint == b.tint && a.red == b.red;
}
// GoogleTest finds this through the argument's namespace and uses it to print chips when a
// comparison fails; without it a failure would show raw bytes.
std::ostream& operator<<(std::ostream& o, const Chip& c) {
  return o << "{" << c.x << "," << c.y << " src " << c.source.left << "," << c.source.top << ","
           << c.source.right << "," << c.source.bottom << " a" << c.alpha << " r" << c.angle
           << " c" << c.centreX << "," << c.centreY << " b" << c.blend << " t" << c.tint << " "
           << c.red << "}";
}

class CutInTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    AttachCutIns(*app);
    AttachDateChange(*app);
    app->tick = kStart;
  }
  // Stage 14's set-up for a picture of w x h, run at kStart.
  void Enter(int32_t mode, int32_t direction, int w, int h) {
    // The picture has to be registered before RunFrame, because the set-up reads its size and the
    // centred positions come from it: 200 wide rests at x 540, which is 640 - 100.
    Picture("ch20.kg", w, h, 0xFF3060A0u);
    app->tick = kStart;
    KGCutInOf(*app).Set(kStanding, mode, direction);
    // Substate 0 makes the next RunFrame do the set-up, so a test can call Enter again for each
    // case and get a fresh entry.
    app->game.subState[kStageKGCutIn] = 0;
    KGCutInOf(*app).RunFrame();
  }
  // The items the snapshot's cut-in step adds at kStart + e.
  std::vector<Chip> ItemsAt(int32_t e) {
    // Only the draw tick moves; the logic tick stays at kStart. The entry's state is therefore
    // left as the set-up made it, and frames can be asked for in any order.
    app->drawTick = kStart + uint32_t(e);
    // Items of an earlier call would otherwise still be in the list and be counted with the new
    // ones.
    app->drawCopy.Edit(app->WaitForDrawThread()).upperItems.clear();
    KGCutInOf(*app).Draw(app->WaitForDrawThread());
    std::vector<Chip> out;
    for (const DrawItem& i : app->drawCopy->upperItems) {
      EXPECT_EQ(i.image, kCutInSlot);
      out.push_back(Chip{i.x, i.y, i.source, i.alpha, i.angle, i.centreX, i.centreY, i.blend,
                         i.tintAmount, i.red});
    }
    return out;
  }
};

TEST_F(CutInTest, EntryItemsByModeSideSizeAndFrame) {
  const plat::Rect whole{0, 0, 200, 100};
  struct Case {
    int32_t mode, direction, e;
    std::vector<Chip> chips;
  };
  // With a 200 x 100 picture the resting centre is 640,260 and its corner 540,210. Mode 1 from
  // side 3 moves the centre from -100 to 640: at frame 10 that is -100 + 740 * 10 / 30 = 146, so
  // the corner is at 46. Side 4 mirrors it from 1380: 1380 - 246 = 1134, corner 1034. Mode 4 gives
  // the centre itself as position, with 100,50 as the pivot, and 256 angle units make the full
  // turn.
  const Case cases[] = {
      // Fade in place, alpha past 255 at the end (the draw holds it).
      {0, 0, 0, {{540, 210, whole, 0}}},
      {0, 0, 15, {{540, 210, whole, 128}}},
      {0, 0, 30, {{540, 210, whole, 256}}},
      // Straight slides: positions are centres, each step truncated towards zero.
      {1, 1, 15, {{540, 55, whole, 255}}},
      {1, 2, 29, {{540, 221, whole, 255}}},
      {1, 3, 10, {{46, 210, whole, 255}}},
      {1, 4, 10, {{1034, 210, whole, 255}}},
      // The swoop from below through its control point.
      {2, 1, 0, {{-100, 520, whole, 255}}},
      {2, 1, 10, {{208, 128, whole, 255}}},
      {2, 1, 15, {{340, 53, whole, 255}}},
      {2, 1, 30, {{540, 210, whole, 255}}},
      {2, 4, 10, {{871, 128, whole, 255}}},
      {2, 4, 15, {{740, 53, whole, 255}}},
      // One turn about the centre.
      {4, 0, 15, {{640, 260, whole, 255, 128, 100, 50}}},
      {4, 0, 30, {{640, 260, whole, 255, 256, 100, 50}}},
      // The white flash over the picture, its first tint above a full one.
      {5, 0, 0, {{540, 210, whole, 255}, {540, 210, whole, 256, 0, 0, 0, 1, 256, 255}}},
      {5, 0, 15, {{540, 210, whole, 255}, {540, 210, whole, 128, 0, 0, 0, 1, 128, 255}}},
      // Modes without an entry draw nothing until the picture rests.
      {-1, 0, 10, {}},
      {6, 0, 10, {}},
      // Past the entry every mode rests at the top centre.
      {0, 0, 31, {{540, 210, whole, 255}}},
      {2, 3, 31, {{540, 210, whole, 255}}},
      {-1, 0, 31, {{540, 210, whole, 255}}},
      {6, 0, 40, {{540, 210, whole, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " side " + std::to_string(c.direction) +
                 " e " + std::to_string(c.e));
    Enter(c.mode, c.direction, 200, 100);
    // Holds for modes -1 and 6 as well: a mode without an entry still becomes active and still
    // gets the 30 frames before the picture rests.
    EXPECT_EQ(app->kgCutInActive, 1);
    EXPECT_EQ(KGCutInOf(*app).State().endFrame, kStart + 30);
    EXPECT_EQ(ItemsAt(c.e), c.chips);
  }
}

TEST_F(CutInTest, StripsMeetInTheMiddleAndLeaveTheRowsPastTheLastPairUndrawn) {
  Enter(3, 0, 200, 100);
  // Here controlY holds the number of strip pairs. A pair takes two strips of 16 rows, so a height
  // of 100 gives 100 / 32 = 3 pairs, covering rows 0 to 95; the last 4 rows belong to no strip.
  EXPECT_EQ(KGCutInOf(*app).State().controlY, 3);
  const std::vector<Chip> half = ItemsAt(15);  // d = 15 * 740 / 30 = 370
  // Even strips come from the left at 540 - 370 = 170 and odd ones from the right at 540 + 370 =
  // 910. Each strip sits 16 lower than the one before, matching its source rows.
  const std::vector<Chip> want = {
      {170, 210, {0, 0, 200, 16}, 255},  {910, 226, {0, 16, 200, 32}, 255},
      {170, 242, {0, 32, 200, 48}, 255}, {910, 258, {0, 48, 200, 64}, 255},
      {170, 274, {0, 64, 200, 80}, 255}, {910, 290, {0, 80, 200, 96}, 255},
  };
  EXPECT_EQ(half, want);
  // At the end both halves stand where the resting picture will.
  for (const Chip& c : ItemsAt(30)) EXPECT_EQ(c.x, 540);
}

TEST_F(CutInTest, APictureThatDoesNotLoadRunsItsEntryWithEmptyChips) {
  // Points the table entry at a name that was never registered, so the load fails while the id
  // itself stays valid.
  app->tables().Tables().image[kStanding].name = "missing.kg";
  app->tick = kStart;
  KGCutInOf(*app).Set(kStanding, 0, 0);
  KGCutInOf(*app).RunFrame();
  EXPECT_EQ(KGCutInOf(*app).State().width, 0);
  EXPECT_EQ(KGCutInOf(*app).State().height, 0);
  EXPECT_EQ(KGCutInOf(*app).State().endFrame, kStart + 30);
  // The entry keeps its timing and still yields one item, but its source is empty because the size
  // stayed 0. A failed load must not stall the stage or drop the item.
  const std::vector<Chip> chips = ItemsAt(10);
  ASSERT_EQ(chips.size(), 1u);
  EXPECT_EQ(chips[0].source.right, 0);
}

TEST_F(CutInTest, AResumedCutInRestsFromTheNextFrameWithoutAnEntry) {
  Picture("ch20.kg", 200, 100, 0xFF3060A0u);
  app->game.cutInKG = kStanding;
  app->tick = kStart;
  // The resume's three steps.
  ASSERT_TRUE(app->loaders().LoadKG(kStanding, kCutInSlot));
  // Set alone does not start an entry; that is the stage's set-up, which is not run here. The
  // active switch therefore has to be raised by hand on the next line.
  app->services.setKgCutIn(kStanding, 0, 0);
  app->kgCutInActive = 1;
  EXPECT_EQ(app->messageWindow.cutInShown, 1);  // one switch under both names
  // Mode 0 with a running entry would give alpha 1 * 256 / 30 = 8 at this frame, so 255 shows that
  // the picture is already at rest.
  EXPECT_EQ(ItemsAt(1), (std::vector<Chip>{{540, 210, {0, 0, 200, 100}, 255}}));
}

TEST_F(CutInTest, TheCommandMarksThePictureSeenAndWaitsInStage14) {
  struct Case {
    int32_t id;
    bool replay;
    bool seen;
  };
  // Replay mode marks the picture seen just as normal play does. The id 9000 is there for a number
  // past the seen table.
  for (const Case& c : {Case{kStanding, false, true}, Case{kStanding, true, true},
                        Case{9000, false, false}}) {
    SCOPED_TRACE(c.id);
    // Cleared for each case, or the mark left by the first would make the second pass by itself.
    app->persistent.cgSeen.fill(0);
    app->replayMode = c.replay;
    app->game.stage = kStageScript;
    app->game.stageStack = {1};
    // Any value but 0 will do: the command has to reset the substate, or stage 14 would skip its
    // set-up.
    app->game.subState[kStageKGCutIn] = 7;
    ScriptCommand cmd{};
    cmd.opcode = 27;
    cmd.argument = c.id;
    cmd.valueA = 4;
    cmd.valueB = 2;
    EXPECT_EQ(ExecuteScriptCommand(*app, *script, cmd), CommandFlow::kEndBatch);
    // Keeps the test from indexing cgSeen with 9000. The checks after it still apply to that id:
    // the command stores it and enters the stage all the same.
    if (c.id < 8000) {
      EXPECT_EQ(app->persistent.cgSeen[size_t(c.id)], c.seen ? 1 : 0);
    }
    EXPECT_EQ(app->game.cutInKG, c.id);
    EXPECT_EQ(app->game.stage, kStageKGCutIn);
    // The script stage is pushed on top of what was there, so that the end of stage 14 returns to
    // it.
    EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{1, kStageScript}));
    EXPECT_EQ(app->game.subState[kStageKGCutIn], 0);
    // valueA of the command arrives as the mode and valueB as the direction.
    EXPECT_EQ(KGCutInOf(*app).State().mode, 4);
    EXPECT_EQ(KGCutInOf(*app).State().direction, 2);
  }
  // -1 takes a resting cut-in away and waits for nothing.
  app->kgCutInActive = 1;
  // Reset to the script stage because the loop left stage 14 current; otherwise the last check
  // could not tell that -1 enters no stage.
  app->game.stage = kStageScript;
  ScriptCommand off{};
  off.opcode = 27;
  off.argument = -1;
  EXPECT_EQ(ExecuteScriptCommand(*app, *script, off), CommandFlow::kEndBatch);
  EXPECT_EQ(app->game.cutInKG, -1);
  EXPECT_EQ(app->kgCutInActive, 0);
  EXPECT_EQ(app->game.stage, kStageScript);
}

TEST_F(CutInTest, AClickInTheFirstFrameEndsTheStageWhileTheEntryPlaysOut) {
  Picture("ch20.kg", 200, 100, 0xFF3060A0u);
  app->SetCutInLayerVisible(true);
  KGCutInOf(*app).Set(kStanding, 0, 0);
  app->game.stageStack = {1, kStageScript};
  app->game.stage = kStageKGCutIn;
  app->game.subState[kStageKGCutIn] = 0;
  app->services.stageHandlers[kStageScript] = nullptr;  // the script below stands still
  input = kInputLeft;
  Step();  // set-up; the entry starts at this frame
  // Read from the state because Step has already moved the tick on; the expected alphas count from
  // this frame.
  const uint32_t start = KGCutInOf(*app).State().startFrame;
  input = 0;
  Step();  // released
  Step();  // left
  EXPECT_EQ(app->game.stage, kStageScript);
  while (app->tick < start + 5) Step();
  // Runs on until the given frame has been drawn and returns the cut-in's alpha in the draw copy,
  // or -1 if it was not drawn. The tick never goes back, so frames must be asked for in rising
  // order.
  auto alphaAt = [&](uint32_t frame) {
    while (app->tick <= frame) Step();
    int32_t alpha = -1;
    for (const DrawItem& i : app->drawCopy->upperItems)
      if (i.image == kCutInSlot) alpha = i.alpha;
    return alpha;
  };
  // 1280 / 30 truncates to 42, and 20 frames in, 5120 / 30 to 170. The stage has been left by
  // then, so the entry runs on the draw tick and does not need its stage.
  EXPECT_EQ(alphaAt(start + 5), 5 * 256 / 30);
  EXPECT_EQ(alphaAt(start + 20), 20 * 256 / 30);
  EXPECT_EQ(alphaAt(start + 31), 255);
}

TEST_F(CutInTest, TheStageEndsByTimeOrAtOnceWhenEffectsAreSkipped) {
  Picture("ch20.kg", 200, 100, 0xFF3060A0u);
  app->services.stageHandlers[kStageScript] = nullptr;
  for (const bool effectsOff : {false, true}) {
    SCOPED_TRACE(effectsOff);
    // A value of 1 means that effects are skipped, not that they are on.
    app->system.screenEffects = effectsOff ? 1 : 0;
    KGCutInOf(*app).Set(kStanding, 1, 3);
    app->game.stageStack = {1, kStageScript};
    app->game.stage = kStageKGCutIn;
    app->game.subState[kStageKGCutIn] = 0;
    int frames = 0;
    // The limit of 60 turns a stage that never ends into a failed count instead of an endless
    // loop.
    while (app->game.stage == kStageKGCutIn && frames < 60) {
      Step();
      ++frames;
    }
    // Set-up at the start, the wait until the end frame, the pop.
    EXPECT_EQ(frames, effectsOff ? 3 : 32);
  }
}

// A keyframe list's value at frame e as the list gives it, worked out here from the table.
struct Expect {
  int32_t e;
  // The second band and picture have no alpha of their own here, because each fades exactly with
  // its partner and is checked against the same number.
  int32_t band1X, band1Alpha, picture1X, picture1Alpha, band2X, picture2X;
};

class CutInAnimationTest : public CutInTest {
 protected:
  void SetUp() override {
    CutInTest::SetUp();
    Picture("cutinbase.kg", 1018, 612, 0xFF204080u);
    Picture("CUTIN0003.KG", 300, 200, 0xFF802040u);
    Picture("CUTIN0004.KG", 120, 80, 0xFF408020u);
  }
  // Looks up the live sprite of a part. The part must have one: the pointer is dereferenced
  // unchecked, so this does not suit parts whose id is -1 or an animation that was stopped.
  const Sprite& Part(int part) {
    const CutInAnimation& a = CutInAnimationOf(*app).State();
    return *app->GetSprite(a.spriteLayers[part], a.spriteIds[part]);
  }
  // Steps the animation to start + e as the interpreter's wait does, one call a frame.
  bool AnimateTo(int32_t e) {
    bool done = false;
    while (app->tick <= kStart + uint32_t(e)) {
      done = CutInAnimationOf(*app).Step();
      if (app->tick == kStart + uint32_t(e)) break;
      ++app->tick;
    }
    return done;
  }
};

TEST_F(CutInAnimationTest, BandsAndPicturesSweepInAndVanishAtTheEnd) {
  ASSERT_TRUE(CutInAnimationOf(*app).Start(3, 4));
  EXPECT_EQ(recorder->Take(), (Calls{"kg cutinbase.kg", "kg CUTIN0003.KG", "kg CUTIN0004.KG"}));
  // These references stay bound to the sprites while the animation moves them, so the table loop
  // reads new values without another lookup. They must not be read after Stop, which frees the
  // sprites.
  const Sprite& band1 = Part(kCutInBand1);
  const Sprite& band2 = Part(kCutInBand2);
  const Sprite& pic1 = Part(kCutInPicture1);
  const Sprite& pic2 = Part(kCutInPicture2);
  EXPECT_EQ(band1.image, kCutInSlot);
  EXPECT_EQ(band1.y, 183);
  EXPECT_EQ(band1.source.bottom, 306);
  // The bands' pivot is one less than half their size (1018 / 2 = 509, 306 / 2 = 153), whereas the
  // pictures turn about exact halves.
  EXPECT_EQ(band1.centreX, 508);
  EXPECT_EQ(band1.centreY, 152);
  EXPECT_EQ(band2.y, 535);
  EXPECT_EQ(band2.source.top, 306);
  EXPECT_EQ(band2.source.bottom, 612);
  EXPECT_EQ(pic1.image, 15);
  EXPECT_EQ(pic1.centreX, 150);
  EXPECT_EQ(pic1.centreY, 100);
  EXPECT_EQ(pic2.image, 16);
  EXPECT_EQ(pic2.centreX, 60);
  EXPECT_EQ(pic2.y, 535);
  // Left and right are mirrored about 640 during the sweep: at frame 18, 953 + 327 = 1280, and at
  // frame 60, 774 + 506 = 1280. Both sides settle on 639. The band fades in over 26 frames from
  // frame 12, so 6 frames in, 255 * 6 / 26 = 58. At frame 78 the drift is truncated towards zero
  // on each side: 645 - 3 = 642 and 635 + 2 = 637.
  const Expect table[] = {
      {0, 1920, 0, 1920, 0, -640, -640},
      {12, 1920, 0, 1920, 0, -640, -640},
      {18, 953, 0 + 255 * 6 / 26, 1920, 0, 327, -640},
      {38, 680, 255, 1920, 0, 600, -640},
      {60, 645, 255, 774, 255 * 10 / 20, 635, 506},
      {78, 645 + (639 - 645) * 18 / 30, 255, 639, 255, 635 + (639 - 635) * 18 / 30, 639},
      {90, 639, 255, 639, 255, 639, 639},
      {269, 639, 255, 639, 255, 639, 639},
      {270, 639, 0, 639, 0, 639, 639},
  };
  for (const Expect& x : table) {
    SCOPED_TRACE(x.e);
    // The step at frame 270 both hides the parts and reports the end; at 269 they are still fully
    // visible.
    EXPECT_EQ(AnimateTo(x.e), x.e >= 270);
    EXPECT_EQ(band1.x, x.band1X);
    EXPECT_EQ(band1.alpha, x.band1Alpha);
    EXPECT_EQ(pic1.x, x.picture1X);
    EXPECT_EQ(pic1.alpha, x.picture1Alpha);
    EXPECT_EQ(band2.x, x.band2X);
    EXPECT_EQ(band2.alpha, x.band1Alpha);
    EXPECT_EQ(pic2.x, x.picture2X);
    EXPECT_EQ(pic2.alpha, x.picture1Alpha);
  }
  const CutInAnimation& a = CutInAnimationOf(*app).State();
  // Counted before Stop but checked after it, to show that exactly the four sprites of the
  // animation were in use and were given back.
  const std::vector<int> used = UsedSprites(1);
  CutInAnimationOf(*app).Stop();
  EXPECT_EQ(used.size(), 4u);
  EXPECT_TRUE(UsedSprites(1).empty());
  for (int i = 0; i < kCutInAnimationParts; ++i) {
    EXPECT_EQ(a.spriteIds[i], -1);
    EXPECT_TRUE(a.lists[i].empty());
  }
  for (int slot : {14, 15, 16}) EXPECT_EQ(app->images[slot].GetDisplayWidth(), 0) << slot;
  // With nothing running Step reports done, so a wait on it cannot hang.
  EXPECT_TRUE(CutInAnimationOf(*app).Step());  // nothing runs
}

TEST_F(CutInAnimationTest, OnePictureGivesOneBandAndOnePicture) {
  ASSERT_TRUE(CutInAnimationOf(*app).Start(3, -1));
  EXPECT_EQ(recorder->Take(), (Calls{"kg cutinbase.kg", "kg CUTIN0003.KG"}));
  EXPECT_EQ(UsedSprites(1).size(), 2u);
  EXPECT_EQ(CutInAnimationOf(*app).State().spriteIds[kCutInBand2], -1);
  EXPECT_EQ(CutInAnimationOf(*app).State().spriteIds[kCutInPicture2], -1);
  EXPECT_TRUE(CutInAnimationOf(*app).State().lists[kCutInBand2].empty());
}

TEST_F(CutInAnimationTest, InvalidNumbersChangeNothingAndMissingPicturesStillRun270Frames) {
  // Valid numbers end below 50. -1 is refused as the first number, though as the second it means
  // no second picture, which is why -2 stands in the second place here.
  for (auto [first, second] : {std::pair{-1, 2}, std::pair{50, 2}, std::pair{2, -2},
                               std::pair{2, 50}}) {
    SCOPED_TRACE(std::to_string(first) + " " + std::to_string(second));
    EXPECT_FALSE(CutInAnimationOf(*app).Start(first, second));
    EXPECT_TRUE(recorder->Take().empty());
    EXPECT_TRUE(UsedSprites(1).empty());
    EXPECT_TRUE(CutInAnimationOf(*app).Step());  // the interpreter's wait ends next frame
  }
  // Unlike a bad number, a missing file does not make Start fail: the four sprites exist and the
  // timing is unchanged.
  ASSERT_TRUE(CutInAnimationOf(*app).Start(7, 8));  // neither picture exists
  EXPECT_EQ(UsedSprites(1).size(), 4u);
  EXPECT_FALSE(AnimateTo(269));
  EXPECT_TRUE(AnimateTo(270));
}

TEST_F(CutInAnimationTest, TheInterpretersWaitRunsTheWholeAnimation) {
  Build("act A\npart 0 0 plain -> end\n  Wait 1000\n");
  app->game.subState[kStageScript] = kScriptBatch;
  ASSERT_TRUE(CutInAnimationOf(*app).Start(3, -1));
  // The start frame is stepped by hand and the tick advanced to match, leaving frames 1 to 270 for
  // the interpreter's wait, hence the count of 270 below.
  CutInAnimationOf(*app).Step();  // the frame of the start
  ++app->tick;
  app->game.subState[kStageScript] = kScriptCutInWait;
  int frames = 0;
  while (Sub() == kScriptCutInWait && frames < 400) {
    Step();
    ++frames;
  }
  EXPECT_EQ(frames, 270);
  // The wait also cleans up: no Stop is called in this test, yet the sprites are gone.
  EXPECT_TRUE(UsedSprites(1).empty());
}

}  // namespace
}  // namespace interptest
