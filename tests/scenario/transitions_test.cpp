// The background transitions' starters without a device: the sprites each one sets up, their
// lengths with and without flag 41, the pending background, the stop of a running effect, a full
// sprite layer, and the transition kinds of the background-change command.
#include "scenario/transitions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "scenario/screen_effects.h"

namespace {

// The tick at which each test starts. It is not zero, so a start or end frame stored relative to
// the effect instead of as an absolute tick fails the comparisons.
constexpr uint32_t kT0 = 5000;

// Compares edge by edge. On a mismatch the assertions print the actual rectangle through RectText,
// since a bare bool would not show which edge is off.
bool SameRect(const plat::Rect& a, const plat::Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string RectText(const plat::Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// Holds a headless game with no window or graphics device, so screen captures fail and the tests
// look only at the state the starters leave: the effect, its sprites and the pending background.
class TransitionTest : public ::testing::Test {
 protected:
  // Besides gtest's own call before a test, the loops call this again for each case. It replaces
  // the whole game object, so flags, sprites, parsed messages and an active effect do not carry
  // over, and Sprite pointers taken before the call are dead.
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    app = std::make_unique<CQuillon>();
    app->ResetGameState();
    app->tick = kT0;
  }

  // The effect's sprites in entry order, skipping entries without one.
  std::vector<Sprite*> EffectSprites() {
    std::vector<Sprite*> out;
    // An id of -1 marks an entry without a sprite. The other ids are looked up in the effect's own
    // layer, because the push slide draws in layer 0 and the other transitions in layer 1.
    for (int32_t id : app->effect.spriteIds)
      if (id != -1) out.push_back(app->GetSprite(app->effect.spriteLayer, id));
    return out;
  }
  // k counts the effect's entries, not places in the sprite table. For the blinds it is the
  // strip's number, and for the soft wipe 0 to 6 are the feather strips and 7 the cut sprite.
  Sprite* Entry(int k) { return app->GetSprite(app->effect.spriteLayer, app->effect.spriteIds[k]); }
  // Ticks are unsigned, so the difference is taken first and then made signed to compare with the
  // tables' int32_t values.
  int32_t Duration() const { return int32_t(app->effect.endFrame - app->effect.startFrame); }
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const auto& b : plat::headless_message_boxes()) out.push_back(plat::utf16_to_utf8(b.text));
    return out;
  }

  std::unique_ptr<CQuillon> app;
};

// One starter call with what it should leave behind when flag 41 is 0: the effect type, the
// default length in frames, the sprite layer and the number of sprites. The starter takes the game
// as a parameter because SetUp makes a new one for each case.
struct StarterCase {
  const char* name;
  std::function<void(CQuillon&)> start;
  int32_t type, frames, layer;
  size_t sprites;
};

// Shared by the three tests below. The 20 columns of 64 pixels and the 12 rows of 60 each fill the
// 1280 by 720 screen. Variants 0 and 3 of the blinds match neither shape, so the effect runs its
// 180 frames with no sprite.
const StarterCase kStarters[] = {
    {"cross-fade", [](CQuillon& a) { EffectsOf(a).StartCrossFade(77); }, kEffectCrossFade, 18, 1,
     1},
    {"columns", [](CQuillon& a) { EffectsOf(a).StartBlinds(1, 77); }, kEffectBlinds, 180, 1, 20},
    {"rows", [](CQuillon& a) { EffectsOf(a).StartBlinds(2, 77); }, kEffectBlinds, 180, 1, 12},
    {"blinds 0", [](CQuillon& a) { EffectsOf(a).StartBlinds(0, 77); }, kEffectBlinds, 180, 1, 0},
    {"blinds 3", [](CQuillon& a) { EffectsOf(a).StartBlinds(3, 77); }, kEffectBlinds, 180, 1, 0},
    {"push", [](CQuillon& a) { EffectsOf(a).StartPushSlide(2, 77); }, kEffectPushSlide, 120, 0, 1},
    {"wipe", [](CQuillon& a) { EffectsOf(a).StartSoftWipe(0, 77); }, kEffectSoftWipe, 18, 1, 8},
    {"mask", [](CQuillon& a) { EffectsOf(a).StartMaskTransition(3, 77); }, kEffectMaskTransition,
     60, 1, 1},
};

TEST_F(TransitionTest, EachStarterSetsItsTypeLengthLayerAndSpritesAndThePendingBackground) {
  for (const StarterCase& c : kStarters) {
    SCOPED_TRACE(c.name);
    SetUp();
    app->pendingBackground = -1;
    c.start(*app);
    EXPECT_TRUE(app->IsEffectActive());
    EXPECT_EQ(app->effect.type, c.type);
    EXPECT_EQ(app->effect.startFrame, kT0);
    EXPECT_EQ(Duration(), c.frames);
    EXPECT_EQ(app->effect.spriteLayer, c.layer);
    const std::vector<Sprite*> sprites = EffectSprites();
    EXPECT_EQ(sprites.size(), c.sprites);
    for (Sprite* s : sprites) {
      EXPECT_TRUE(s->used);
      EXPECT_EQ(s->layer, c.layer);
      EXPECT_EQ(s->blend, 0);
    }
    // The starter only names the new background here. Each one was given 77, and the -1 set before
    // the call shows that the value comes from the starter.
    EXPECT_EQ(app->pendingBackground, 77);
    // A failed capture and a mask that is not there show nothing.
    EXPECT_TRUE(plat::headless_message_boxes().empty());
  }
}

// With no free sprite a transition loses its picture but must keep its timing and still hand over
// the new background, or a script waiting on it would go on with the old one.
TEST_F(TransitionTest, FullLayersStillRunTheEffectAndSetThePendingBackground) {
  for (const StarterCase& c : kStarters) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Both tables are filled because the push slide takes its sprite from layer 0 and the others
    // from layer 1.
    for (int i = 0; i < kSpriteCount; ++i) {
      app->sprites0[i].used = 1;
      app->sprites1[i].used = 1;
    }
    c.start(*app);
    EXPECT_TRUE(app->IsEffectActive());
    EXPECT_EQ(Duration(), c.frames);
    EXPECT_TRUE(EffectSprites().empty());
    EXPECT_EQ(app->pendingBackground, 77);
    // Frame 5 lies inside the shortest default length, 18 frames, so the effect must still be
    // active after the step.
    app->tick = kT0 + 5;
    app->UpdateEffect();  // steps that find no sprite leave the tables alone
    EXPECT_TRUE(app->IsEffectActive());
  }
}

// Sets up a running effect by hand, with sprites in entries 0 and 31 and a scene effect flag, and
// checks that a starter clears these before building its own. The reuse of the old index is
// compared only for layer 1, where the old sprites lived.
TEST_F(TransitionTest, AStarterStopsTheRunningEffectFirst) {
  for (const StarterCase& c : kStarters) {
    SCOPED_TRACE(c.name);
    SetUp();
    app->StartEffect(12, 500);
    app->effect.spriteLayer = 1;
    const int32_t old = app->AllocSprite(1, 0);
    app->effect.spriteIds[0] = old;
    // The last entry a starter fills is 19, for the columns, so entry 31 can return to -1 only
    // through the stop and not by being overwritten.
    app->effect.spriteIds[31] = app->AllocSprite(1, 0);
    app->game.flags[kFlagSceneEffect] = 2;
    c.start(*app);
    EXPECT_EQ(app->effect.type, c.type);
    EXPECT_EQ(app->effect.spriteIds[31], -1);
    EXPECT_EQ(app->game.flags[kFlagSceneEffect], 0);
    // The old sprites were freed before the new ones were taken from index 0.
    if (c.sprites > 0 && c.layer == 1) {
      EXPECT_EQ(app->effect.spriteIds[0], old);
    }
    EXPECT_EQ(EffectSprites().size(), c.sprites);
  }
}

// The expected lengths fit ms * 60 / 1000 rounded down, but at least 1: 666 ms gives 39 frames and
// 10 ms gives 1. The blinds then raise a short length, so 500 ms becomes 72 frames for rows and 84
// for columns instead of 30.
TEST_F(TransitionTest, LengthsComeFromFlag41OnceWithTheBlindsMinimums) {
  struct Case {
    std::function<void(CQuillon&)> start;
    int32_t ms, frames;
  } cases[] = {
      {[](CQuillon& a) { EffectsOf(a).StartCrossFade(1); }, 1000, 60},
      {[](CQuillon& a) { EffectsOf(a).StartCrossFade(1); }, 10, 1},
      {[](CQuillon& a) { EffectsOf(a).StartBlinds(2, 1); }, 500,
       72},  // 30 raised to the rows' minimum
      {[](CQuillon& a) { EffectsOf(a).StartBlinds(1, 1); }, 500, 84},  // and to the columns'
      {[](CQuillon& a) { EffectsOf(a).StartBlinds(1, 1); }, 2000, 120},
      {[](CQuillon& a) { EffectsOf(a).StartBlinds(0, 1); }, 500, 30},  // no strips, no minimum
      {[](CQuillon& a) { EffectsOf(a).StartPushSlide(0, 1); }, 250, 15},
      {[](CQuillon& a) { EffectsOf(a).StartSoftWipe(3, 1); }, 3000, 180},
      {[](CQuillon& a) { EffectsOf(a).StartMaskTransition(0, 1); }, 666, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    SetUp();
    app->game.flags[kFlagEffectLength] = c.ms;
    c.start(*app);
    EXPECT_EQ(Duration(), c.frames);
    // The starter sets the flag back to 0, so a length applies to one transition and the next one
    // uses its default again.
    EXPECT_EQ(app->game.flags[kFlagEffectLength], 0);
  }
  // A negative length is a very long one in unsigned arithmetic, above every minimum.
  SetUp();
  app->game.flags[kFlagEffectLength] = -1;
  EffectsOf(*app).StartBlinds(2, 1);
  // As unsigned 32-bit numbers, -1 * 60 wraps to 4294967236, and dividing by 1000 leaves 4294967
  // frames.
  EXPECT_EQ(Duration(), 4294967);
  // Row 1 starts one step after row 0, and a step is the length divided by 72. This is why rows
  // need at least 72 frames: below that the step would be 0 and the rows would move together.
  EXPECT_EQ(Entry(1)->motionStart, kT0 + 4294967u / 72u);
}

TEST_F(TransitionTest, CrossFadeCoversTheScreenWithTheCaptureAndFadesIt) {
  EffectsOf(*app).StartCrossFade(-1);
  Sprite* s = Entry(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->image, kEffectCaptureSlot);
  EXPECT_EQ(s->kind, kSpritePicture);
  EXPECT_EQ(s->x, 0);
  EXPECT_EQ(s->y, 0);
  EXPECT_EQ(s->width, 1280);
  EXPECT_EQ(s->height, 720);
  EXPECT_EQ(s->motionFlags, 0u);
  EXPECT_EQ(app->pendingBackground, -1);  // the logo's fade names no background
  // Half of the default 18 frames, so the alpha is midway between 255 and 0.
  app->tick = kT0 + 9;
  app->UpdateEffect();
  EXPECT_EQ(s->alpha, 128);
}

// Strip k starts k steps into the effect and moves for 64 steps. At the default 180 frames the
// step is 180 / 84 = 2 for columns, so column 19 runs from frame 38 to 38 + 128 = 166. Position
// and size change together: column 7 goes from x 448 to 512 while its width falls from 64 to 0,
// which keeps its right edge at 512.
TEST_F(TransitionTest, ColumnsAndRowsStepApartAndSlideByTheirSize) {
  // Start and end are frames counted from kT0. The target of an axis whose motion bit is not set
  // is left at 0 in the table and is not compared.
  struct Case {
    int32_t variant, ms;
    int k;
    int32_t x, y, targetX, targetY, width, targetWidth, height, targetHeight;
    plat::Rect source;
    uint32_t motion, start, end;
  } cases[] = {
      // Kind 3 by default: step 2, the last column from frame 38 to 166.
      {1, 0, 0, 0, 0, 64, 0, 64, 0, 720, 0, {0, 0, 64, 720}, 0x5, 0, 128},
      {1, 0, 7, 448, 0, 512, 0, 64, 0, 720, 0, {448, 0, 512, 720}, 0x5, 14, 142},
      {1, 0, 19, 1216, 0, 1280, 0, 64, 0, 720, 0, {1216, 0, 1280, 720}, 0x5, 38, 166},
      // Kind 2 at 500 ms: 72 frames, step 1; the last rows outlast the effect.
      {2, 500, 0, 0, 0, 0, 60, 1280, 0, 60, 0, {0, 0, 1280, 60}, 0xA, 0, 64},
      {2, 500, 11, 0, 660, 0, 720, 1280, 0, 60, 0, {0, 660, 1280, 720}, 0xA, 11, 75},
      {2, 0, 11, 0, 660, 0, 720, 1280, 0, 60, 0, {0, 660, 1280, 720}, 0xA, 22, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variant << " k " << c.k);
    SetUp();
    app->game.flags[kFlagEffectLength] = c.ms;
    EffectsOf(*app).StartBlinds(c.variant, 1);
    Sprite* s = Entry(c.k);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->image, kEffectCaptureSlot);
    EXPECT_EQ(s->x, c.x);
    EXPECT_EQ(s->y, c.y);
    EXPECT_EQ(s->motionFlags, c.motion);
    // A target counts only when its motion bit is set: columns move in x and width, rows in y and
    // height.
    if (c.motion & kMotionX) {
      EXPECT_EQ(s->targetX, c.targetX);
    }
    if (c.motion & kMotionY) {
      EXPECT_EQ(s->targetY, c.targetY);
    }
    EXPECT_EQ(s->width, c.width);
    EXPECT_EQ(s->height, c.height);
    if (c.motion & kMotionWidth) {
      EXPECT_EQ(s->targetWidth, c.targetWidth);
    }
    if (c.motion & kMotionHeight) {
      EXPECT_EQ(s->targetHeight, c.targetHeight);
    }
    // The strip shows the part of the captured screen it lies on, so at the start the strips
    // together look like the old frame.
    EXPECT_TRUE(SameRect(s->source, c.source)) << RectText(s->source);
    EXPECT_EQ(s->motionStart, kT0 + c.start);
    EXPECT_EQ(s->motionEnd, kT0 + c.end);
  }
  // The effect ends at its own length, whether the strips have finished or not.
  SetUp();
  app->game.flags[kFlagEffectLength] = 500;
  EffectsOf(*app).StartBlinds(2, 1);
  // The end frame itself still belongs to the effect; the stop comes one frame later.
  app->tick = kT0 + 72;
  app->UpdateEffect();
  EXPECT_TRUE(app->IsEffectActive());
  app->tick = kT0 + 73;
  app->UpdateEffect();
  EXPECT_FALSE(app->IsEffectActive());
  // Row 11 would have moved until frame 75, but the stop at frame 73 frees its sprite.
  EXPECT_FALSE(app->sprites1[11].used);
}

// The old picture moves out while the new background follows edge to edge, so the background's
// offset is the copy's position less one screen. In direction 2 at half time the copy is at x 640
// and the background at 640 - 1280 = -640; in direction 1 the copy is at y -360 and the background
// at -360 + 720 = 360.
TEST_F(TransitionTest, PushSlideDrawsTheCopiedBackgroundAndMovesItOutByHalfAtHalfTime) {
  struct Case {
    int32_t direction;
    int32_t x, y, bgX, bgY;
  } cases[] = {
      {0, 0, 360, 0, -360}, {1, 0, -360, 0, 360}, {2, 640, 0, -640, 0}, {3, -640, 0, 640, 0},
      {4, 0, 0, 0, 0},  // no such direction: the copy stays put over the new background
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    SetUp();
    EffectsOf(*app).StartPushSlide(c.direction, 9);
    EXPECT_EQ(app->effect.params[0], c.direction);
    Sprite* s = Entry(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, kSpriteSurfaceCopy);
    EXPECT_EQ(s->image, kEffectWorkSurface);
    // An empty capture slot: the screen's size.
    EXPECT_TRUE(SameRect(s->source, plat::Rect{0, 0, 1280, 720})) << RectText(s->source);
    // Half of the default 120 frames.
    app->tick = kT0 + 60;
    app->UpdateEffect();
    EXPECT_EQ(s->x, c.x);
    EXPECT_EQ(s->y, c.y);
    EXPECT_EQ(app->game.bgOffsetX, c.bgX);
    EXPECT_EQ(app->game.bgOffsetY, c.bgY);
  }
}

// Seven strips of 7 pixels form a feather beside the cut sprite, which shows what is left of the
// old frame. In direction 0 strip k starts at x -49 + 7k and travels 1280, so strip 6 keeps its
// right edge on the cut's left edge from 0 to 1280.
TEST_F(TransitionTest, SoftWipeStripsAndTheCutSpriteInEachDirection) {
  // Where a strip starts and ends on the screen, with its source rectangle at both times. The
  // source travels with the strip, so a strip shows the captured pixels of the place it is passing
  // over.
  struct Strip {
    int k;
    int32_t x, y, targetX, targetY, width, height;
    plat::Rect source, targetSource;
  };
  // The strips between the first and the last are checked only for what they share, while cutTo is
  // the cut sprite's source rectangle at the end, shrunk to nothing at the edge the wipe reaches.
  struct Case {
    int32_t direction;
    uint32_t stripMotion, cutMotion;
    Strip first, last;
    plat::Rect cutTo;
  } cases[] = {
      {0, 0x1001, 0x1005,
       {0, -49, 0, 1231, 0, 7, 720, {-49, 0, -42, 720}, {1231, 0, 1238, 720}},
       {6, -7, 0, 1273, 0, 7, 720, {-7, 0, 0, 720}, {1273, 0, 1280, 720}},
       {1280, 0, 1280, 720}},
      {1, 0x1001, 0x1004,
       {0, 1322, 0, 42, 0, 7, 720, {1322, 0, 1329, 720}, {42, 0, 49, 720}},
       {6, 1280, 0, 0, 0, 7, 720, {1280, 0, 1287, 720}, {0, 0, 7, 720}},
       {0, 0, 0, 720}},
      {2, 0x1002, 0x100A,
       {0, 0, -49, 0, 671, 1280, 7, {0, -49, 1280, -42}, {0, 671, 1280, 678}},
       {6, 0, -7, 0, 713, 1280, 7, {0, -7, 1280, 0}, {0, 713, 1280, 720}},
       {0, 720, 1280, 720}},
      {3, 0x1002, 0x1008,
       {0, 0, 762, 0, 42, 1280, 7, {0, 762, 1280, 769}, {0, 42, 1280, 49}},
       {6, 0, 720, 0, 0, 1280, 7, {0, 720, 1280, 727}, {0, 0, 1280, 7}},
       {0, 0, 1280, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    SetUp();
    app->game.flags[kFlagEffectLength] = 500;
    EffectsOf(*app).StartSoftWipe(c.direction, 3);
    for (int k = 0; k < 7; ++k) {
      Sprite* s = Entry(k);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->image, kEffectCaptureSlot);
      // Opacity rises towards the cut, from 32 for strip 0 to 224 for strip 6, next to the cut
      // sprite's 255.
      EXPECT_EQ(s->alpha, 32 * (k + 1));
      EXPECT_EQ(s->motionFlags, c.stripMotion);
      EXPECT_EQ(s->motionStart, kT0);
      EXPECT_EQ(s->motionEnd, kT0 + 30);
      EXPECT_EQ(s->tintAmount, 0);
      EXPECT_EQ(s->angle, 0);
      EXPECT_TRUE(SameRect(s->clipRect, plat::Rect{0, 0, 1280, 720}));
    }
    for (const Strip& st : {c.first, c.last}) {
      SCOPED_TRACE(st.k);
      Sprite* s = Entry(st.k);
      EXPECT_EQ(s->x, st.x);
      EXPECT_EQ(s->y, st.y);
      EXPECT_EQ(s->targetX, st.targetX);
      EXPECT_EQ(s->targetY, st.targetY);
      EXPECT_EQ(s->width, st.width);
      EXPECT_EQ(s->height, st.height);
      EXPECT_TRUE(SameRect(s->source, st.source)) << RectText(s->source);
      EXPECT_TRUE(SameRect(s->targetSource, st.targetSource)) << RectText(s->targetSource);
    }
    Sprite* cut = Entry(7);
    ASSERT_NE(cut, nullptr);
    // The targets below are the same in the four directions, and the motion flags decide which of
    // them apply. Direction 0 moves x and shrinks the width, so the right edge stays; direction 1
    // shrinks the width alone, so the left edge stays.
    EXPECT_EQ(cut->motionFlags, c.cutMotion);
    EXPECT_EQ(cut->alpha, 255);
    EXPECT_EQ(cut->x, 0);
    EXPECT_EQ(cut->targetX, 1280);
    EXPECT_EQ(cut->y, 0);
    EXPECT_EQ(cut->targetY, 720);
    EXPECT_EQ(cut->width, 1280);
    EXPECT_EQ(cut->targetWidth, 0);
    EXPECT_EQ(cut->height, 720);
    EXPECT_EQ(cut->targetHeight, 0);
    EXPECT_TRUE(SameRect(cut->source, plat::Rect{0, 0, 1280, 720}));
    EXPECT_TRUE(SameRect(cut->targetSource, c.cutTo)) << RectText(cut->targetSource);
    EXPECT_EQ(cut->motionStart, kT0);
    EXPECT_EQ(cut->motionEnd, kT0 + 30);
  }
}

// A single sprite carries the capture as its image and the mask as its second image, and its alpha
// runs from 255 to 0 over the full effect, here 2000 ms or 120 frames.
TEST_F(TransitionTest, MaskTransitionFadesTheMaskedCaptureOverTheEffect) {
  app->game.flags[kFlagEffectLength] = 2000;
  EffectsOf(*app).StartMaskTransition(7, 12);
  Sprite* s = Entry(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->image, kEffectCaptureSlot);
  EXPECT_EQ(s->imageSlot2, kEffectMaskSlot);
  EXPECT_EQ(s->motionFlags, 0x10000020u);
  EXPECT_EQ(s->alpha, 255);
  EXPECT_EQ(s->targetAlpha, 0);
  EXPECT_EQ(s->motionStart, kT0);
  EXPECT_EQ(s->motionEnd, kT0 + 120);
  // Mask 07 is in no archive here: the slot stays empty without a message.
  EXPECT_TRUE(app->images[kEffectMaskSlot].tiles.empty());
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

// Kinds map to a starter and its argument: 2 is rows and 3 columns, 4 to 7 push in direction kind
// - 4, 10 to 13 wipe in direction kind - 10, and 20 to 29 use mask kind - 20.
TEST_F(TransitionTest, TheBackgroundChangeKinds) {
  app->messages.Parse("scrUnexpectedFX=effect %d picture %d\n");
  struct Case {
    int32_t kind;
    int32_t type;  // 0: nothing starts
    int32_t param0;
    size_t sprites;
  } known[] = {
      {0, 0, 0, 0},
      {1, kEffectCrossFade, 0, 1},
      {2, kEffectBlinds, 0, 12},
      {3, kEffectBlinds, 0, 20},
      {4, kEffectPushSlide, 0, 1},
      {5, kEffectPushSlide, 1, 1},
      {6, kEffectPushSlide, 2, 1},
      {7, kEffectPushSlide, 3, 1},
      {10, kEffectSoftWipe, 0, 8},
      {13, kEffectSoftWipe, 0, 8},
      {20, kEffectMaskTransition, 0, 1},
      {29, kEffectMaskTransition, 0, 1},
  };
  for (const Case& c : known) {
    SCOPED_TRACE(c.kind);
    SetUp();
    // SetUp has just made a new game, so the message text has to be parsed again.
    app->messages.Parse("scrUnexpectedFX=effect %d picture %d\n");
    app->pendingBackground = 41;  // an earlier cut, which kind 0 keeps
    // True means that the kind is known, not that an effect runs: kind 0 returns true and starts
    // nothing.
    EXPECT_TRUE(StartBackgroundTransition(*app, c.kind, 55));
    EXPECT_EQ(app->IsEffectActive(), c.type != 0);
    EXPECT_EQ(app->pendingBackground, c.type != 0 ? 55 : 41);
    if (c.type == 0) continue;
    EXPECT_EQ(app->effect.type, c.type);
    // The push slide keeps its direction in params[0], while the soft wipe leaves 0 there even for
    // kind 13, so its directions are checked by sprite position further down.
    EXPECT_EQ(app->effect.params[0], c.param0);
    EXPECT_EQ(EffectSprites().size(), c.sprites);
    EXPECT_TRUE(plat::headless_message_boxes().empty());
  }
  // The soft wipe's direction shows in where its first strip starts.
  const int32_t wipeX[] = {-49, 1322, 0, 0};
  for (int32_t d = 0; d < 4; ++d) {
    SetUp();
    StartBackgroundTransition(*app, 10 + d, 1);
    EXPECT_EQ(Entry(0)->x, wipeX[d]) << d;
  }
  // These are the gaps between the known ranges and the values just past both ends. Such a kind
  // must leave the pending background of an earlier cut alone and report itself once.
  for (int32_t kind : {8, 9, 14, 15, 16, 17, 18, 19, 30, -1}) {
    SCOPED_TRACE(kind);
    SetUp();
    app->messages.Parse("scrUnexpectedFX=effect %d picture %d\n");
    app->pendingBackground = 41;
    EXPECT_FALSE(StartBackgroundTransition(*app, kind, 55));
    EXPECT_FALSE(app->IsEffectActive());
    EXPECT_EQ(app->pendingBackground, 41);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"effect " + std::to_string(kind) + " picture 55"});
  }
}

}  // namespace
