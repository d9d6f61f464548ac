// Standing characters as draw commands: places by position code, moves, every transition at
// chosen frames, the shake, the glow and the decoration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/kg_drawing.h"
#include "foundation/util.h"

namespace {

// The expected numbers in these tests rest on the 1280 by 720 screen that Screen() describes: 640
// is its middle and 720 its bottom edge. Flags start at zero, so a test sets just the ones it
// needs.
struct Flags {
  int32_t v[kScriptFlagCount] = {};
  KGScreen Screen() const { return KGScreen{1280, 720, v}; }
};

TEST(KGPlaceTest, PositionCodes) {
  Flags f;
  f.v[150] = 333;
  f.v[151] = 500;
  f.v[998] = 12;
  f.v[999] = 34;
  struct Case {
    int32_t code;
    // Goes into the bottom-anchor flag before each lookup. Just the value 1 changes the result:
    // code 150 reads y from flag 151, so 500 stays 500 with 0 or 2, but becomes 500 - 200 = 300
    // with 1.
    int32_t anchorFlag;
    // x is the middle of the picture and y its top, for a picture 300 wide and 200 high. Standing
    // on the bottom gives 720 - 200 = 520. Off-screen places use the size too: code 3 gives x
    // -300, code 24 gives 1280 + 300 = 1580, code 12 gives y -200.
    int32_t x, y;
  } cases[] = {
      {0, 0, 320, 720 - 200},   {1, 0, 640, 520},    {2, 0, 960, 520},
      {3, 0, -300, 520},        {24, 0, 1580, 720},  {12, 0, 960, -200},
      {35, 0, 480, 620},        {-5, 0, 400, 520},   {-15, 0, 400, 520},
      {9, 0, 400, 520},         {47, 0, 160, 520},   {58, 0, 1120, 520},
      {16, 0, 800, -200},       {99, 0, 400, 520},
      {150, 0, 333, 500},       {150, 1, 333, 300},  // flag 47 = 1: the flag is the bottom
      {150, 2, 333, 500},       {998, 0, 12, 34},
      {999, 0, 34, 0},          {999, 1, 34, -200},  // flag 1000 does not exist: 0
      {5000, 0, 0, 0},          {2147483647, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " anchor " << c.anchorFlag);
    f.v[kFlagBottomAnchor] = c.anchorFlag;
    EXPECT_EQ(c.x, KGSlotX(c.code, 300, f.Screen()));
    EXPECT_EQ(c.y, KGSlotY(c.code, 200, f.Screen()));
  }
}

TEST(KGPlaceTest, MotionCurves) {
  struct Case {
    // Mode 0 is linear. Mode 1 covers three quarters of the way in the first half and the rest in
    // the second: 320 to 640 over 20 frames gives 320 + 240 * 5 / 10 = 440 at frame 5 and 560 + 80
    // * 5 / 10 = 600 at frame 15. Mode 2 stays at the start. The step is truncated toward zero, so
    // 640 - 320 / 3 is 534, not 533.
    int32_t from, to, duration, elapsed, mode, value;
  } cases[] = {
      {320, 640, 20, 10, 1, 560}, {320, 640, 20, 20, 1, 640}, {320, 640, 20, 5, 1, 440},
      {320, 640, 20, 15, 1, 600}, {320, 640, 20, 10, 0, 480}, {320, 640, 20, 0, 0, 320},
      {320, 640, 0, 5, 0, 320},   {320, 640, 1, 1, 1, 320},   // half 0
      {640, 320, 3, 1, 0, 534},   {320, 640, 20, 10, 2, 320}, {5, 5, 20, 10, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.elapsed);
    EXPECT_EQ(c.value, InterpolateMotion(c.from, c.to, c.duration, c.elapsed, c.mode));
  }
}

class KGSlotDrawTest : public ::testing::Test {
 protected:
  // Baseline slot for the tests below: no move (target -1), no decoration (-1), 20 frames long.
  // With a picture 300 by 600 at position 1 the character's rectangle is left 490, top 720 - 600 =
  // 120. The input keeps a pointer to the slot, so a test can change the slot after construction
  // and the next Draw sees it.
  KGSlotDrawTest() {
    slot.used = 1;
    slot.position = 1;  // x 640, standing on the bottom
    slot.targetPosition = -1;
    slot.decoId = -1;
    slot.startFrame = 1000;
    slot.endFrame = 1020;
    in.slot = &slot;
    in.w = 300;
    in.h = 600;
    in.glowWidth = 400;
    in.glowHeight = 300;
    in.screen = flags.Screen();
  }
  // Computes the commands for a frame given relative to the slot's start. Elapsed 5 means tick
  // 1005. Just the first n entries of the buffer are copied, in drawing order, so an index in the
  // result also tells what lies behind what.
  std::vector<KGDrawCommand> Draw(uint32_t elapsed) {
    in.tick = slot.startFrame + elapsed;
    KGDrawCommand out[kMaxKGDrawCommands];
    const int n = ComputeKGSlotDraws(in, out);
    return std::vector<KGDrawCommand>(out, out + n);
  }
  // Returns the first command of that step or null. The pointer goes into v, so the vector must
  // outlive its use.
  static const KGDrawCommand* Find(const std::vector<KGDrawCommand>& v, KGDrawStep step) {
    for (const KGDrawCommand& c : v)
      if (c.step == step) return &c;
    return nullptr;
  }
  Flags flags;
  KGSlot slot;
  KGSlotDrawInput in;
};

TEST_F(KGSlotDrawTest, TransitionsAtChosenFrames) {
  struct Case {
    int32_t transition, position;
    uint32_t duration, elapsed;
    // dx and dy are offsets from the resting place. Kind 1 goes down 100 pixels and back: at 5 of
    // 20 frames 50, at 10 the full 100, at 15 again 50. Kind 2 does the same with a peak of 50.
    // Kind 8 fades by the remaining time: 255 * 5 / 10 = 127 after truncation.
    int32_t dx, dy, angle, alpha;
    // A finished fall (kind 6 at its last frame and later) yields no command at all, whereas a
    // finished fade still yields one with alpha 0. Kinds 7 and 99 draw the character plainly.
    size_t commands;
  } cases[] = {
      {0, 1, 20, 5, 0, 0, 0, 255, 1},
      {1, 1, 20, 5, 0, 50, 0, 255, 1},    {1, 1, 20, 10, 0, 100, 0, 255, 1},
      {1, 1, 20, 15, 0, 50, 0, 255, 1},   {1, 1, 20, 21, 0, 0, 0, 255, 1},
      {1, 21, 20, 10, 0, -100, 0, 255, 1},  // placed below the screen: lifted
      {1, 1, 1, 0, 0, 0, 0, 255, 1},      {2, 1, 20, 10, 0, 50, 0, 255, 1},
      {2, 29, 20, 5, 0, -25, 0, 255, 1},  {6, 1, 60, 0, 0, 0, 0, 255, 1},
      {6, 1, 60, 2, -38, 9, 0, 255, 1},   {6, 1, 60, 3, -58, 14, 0, 255, 1},
      {6, 1, 60, 8, 38, 37, 0, 255, 1},   {6, 1, 60, 9, -58, 42, 0, 255, 1},
      {6, 1, 60, 11, -135, 51, 0, 255, 1}, {6, 1, 60, 12, 0, 56, 0, 255, 1},
      {6, 1, 60, 30, 0, 536, 8, 255, 1},  {6, 1, 60, 60, 0, 0, 0, 0, 0},
      {6, 1, 60, 1000, 0, 0, 0, 0, 0},    {8, 1, 10, 5, 0, 0, 0, 127, 1},
      {8, 1, 10, 10, 0, 0, 0, 0, 1},      {8, 1, 0, 0, 0, 0, 0, 0, 1},
      {7, 1, 20, 5, 0, 0, 0, 255, 1},     {99, 1, 20, 5, 0, 0, 0, 255, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.transition << " elapsed " << c.elapsed);
    slot.transition = c.transition;
    slot.position = c.position;
    slot.endFrame = slot.startFrame + c.duration;
    const std::vector<KGDrawCommand> v = Draw(c.elapsed);
    // The count has to match before v[0] is read; rows that expect nothing stop at the next line.
    ASSERT_EQ(c.commands, v.size());
    if (v.empty()) continue;
    const KGDrawCommand& ch = v[0];
    EXPECT_EQ(KGDrawStep::kCharacter, ch.step);
    // The resting place comes from the same functions that PositionCodes checks with fixed
    // numbers, so this table holds offsets only. Since x is the middle, the left edge is x - 150.
    const int32_t x = KGSlotX(c.position, 300, in.screen), y = KGSlotY(c.position, 600, in.screen);
    EXPECT_EQ(x - 150 + c.dx, ch.destination.left);
    EXPECT_EQ(y + c.dy, ch.destination.top);
    EXPECT_EQ(ch.destination.left + 300, ch.destination.right);
    EXPECT_EQ(ch.destination.top + 600, ch.destination.bottom);
    EXPECT_EQ(c.angle, ch.angle);
    // The pivot matters only for a turned picture. It is relative to the picture: (150, 600) is
    // the middle of its lower edge, so the character tips over its feet.
    if (c.angle) {
      EXPECT_EQ(150, ch.centreX);
      EXPECT_EQ(600, ch.centreY);
    }
    EXPECT_EQ(c.alpha, ch.alpha);
    EXPECT_TRUE(ch.wholeSource);
  }
}

TEST_F(KGSlotDrawTest, BeamsAroundTheCharacter) {
  struct Case {
    int32_t transition;
    uint32_t duration, elapsed;
    // The beam's top edge travels 800 pixels over the change while its bottom stays at 720. Kind 4
    // moves down from 120, giving 120 + 800 * 10 / 20 = 520 halfway; kind 5 moves up from 720,
    // giving 320 halfway. A change of zero length must give the end value without dividing by its
    // duration.
    int32_t top;
  } cases[] = {
      {4, 20, 0, 120},  {4, 20, 10, 520}, {4, 20, 20, 920},
      {4, 0, 0, 920},   // no length: finished
      {5, 20, 0, 720},  {5, 20, 10, 320}, {5, 0, 0, -80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.transition << " " << c.elapsed);
    slot.transition = c.transition;
    slot.endFrame = slot.startFrame + c.duration;
    const std::vector<KGDrawCommand> v = Draw(c.elapsed);
    ASSERT_EQ(3u, v.size());
    // The order is what makes the beam surround the character: one part is drawn behind it and the
    // other over it.
    EXPECT_EQ(KGDrawStep::kBeamUpper, v[0].step);
    EXPECT_EQ(KGDrawStep::kCharacter, v[1].step);
    EXPECT_EQ(KGDrawStep::kBeamLower, v[2].step);
    for (const KGDrawCommand* b : {&v[0], &v[2]}) {
      EXPECT_EQ(640 - 191, b->destination.left);
      EXPECT_EQ(640 + 191, b->destination.right);
      EXPECT_EQ(c.top, b->destination.top);
      EXPECT_EQ(720, b->destination.bottom);
      EXPECT_EQ(128, b->alpha);
      EXPECT_EQ(0, b->tintAmount);
      EXPECT_EQ(0, b->angle);
    }
    // Both parts share one destination and differ in the source rows, 0 to 200 for the one behind
    // and 200 to 400 for the one in front.
    EXPECT_EQ(0, v[0].source.top);
    EXPECT_EQ(200, v[0].source.bottom);
    EXPECT_EQ(200, v[2].source.top);
    EXPECT_EQ(400, v[2].source.bottom);
  }
}

TEST_F(KGSlotDrawTest, MoveWithAfterimage) {
  slot.position = 0;  // 320
  slot.targetPosition = 2;  // 960
  slot.transition = 3;
  struct Case {
    uint32_t elapsed;
    // x is the character and ax its afterimage, which shows the place of three frames earlier. At
    // frame 10 the character is at 320 + 640 * 10 / 20 = 640 and the afterimage at 320 + 640 * 7 /
    // 20 = 544. At frame 2 the lag would reach before the start, so it is held at 320.
    int32_t x, ax;
  } cases[] = {{0, 320, 320}, {2, 384, 320}, {10, 640, 544}, {20, 960, 864}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elapsed);
    const std::vector<KGDrawCommand> v = Draw(c.elapsed);
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ(KGDrawStep::kAfterimage, v[0].step);
    EXPECT_EQ(c.ax - 150, v[0].destination.left);
    EXPECT_EQ(64, v[0].alpha);
    EXPECT_EQ(255, v[0].tintAmount);
    EXPECT_EQ(255, v[0].tintBlue);
    EXPECT_EQ(0, v[0].tintRed);
    EXPECT_EQ(c.x - 150, v[1].destination.left);
  }
  slot.transition = 0;
  EXPECT_EQ(1u, Draw(10).size());  // a move without kind 3 leaves no afterimage
  slot.endFrame = slot.startFrame;  // no length: stands at its position
  slot.transition = 3;
  const std::vector<KGDrawCommand> v = Draw(0);
  ASSERT_EQ(1u, v.size());
  EXPECT_EQ(320 - 150, v[0].destination.left);
}

TEST_F(KGSlotDrawTest, ShakeDrawsTwiceFromTheGenerator) {
  slot.shake = 1;
  RandomState mine, reference;
  // Both generators get the same seed, so the reference predicts each number the drawing takes. If
  // a frame took more or fewer than two, the sequences would part and later frames would fail.
  mine.Seed(1234);
  reference.Seed(1234);
  in.random = [&] { return mine.Next(); };
  for (int frame = 0; frame < 20; ++frame) {
    // The sideways number is taken first, so these two statements must keep their order. dx lies
    // in -4 to 3 and dy in 0 to 7: the shake never lifts the character above its resting place.
    const int32_t dx = int32_t(reference.Next() & 7) - 4;
    const int32_t dy = int32_t(reference.Next() & 7);
    const std::vector<KGDrawCommand> v = Draw(3);
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ(640 - 150 + dx, v[0].destination.left);
    EXPECT_EQ(120 + dy, v[0].destination.top);
  }
}

TEST_F(KGSlotDrawTest, GlowHangsFromTheTopWithoutTheOffsets) {
  slot.glow = 1;
  slot.glowStart = 900;
  slot.transition = 1;
  struct Case {
    uint32_t period;
    bool drawn;
    // The level climbs through each period and drops back to zero. 110 frames at period 60 leave
    // 50, and 255 * 50 / 60 is 212; at period 7 they leave 5, giving 182. Period 1 has no
    // remainder, so the level is 0, yet the glow is still drawn. Period 0 draws none.
    int32_t level;
  } cases[] = {{60, true, 212}, {0, false, 0}, {7, true, 182}, {1, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    slot.glowPeriod = c.period;
    const std::vector<KGDrawCommand> v = Draw(10);  // tick 1010, 110 frames into the glow
    const KGDrawCommand* g = Find(v, KGDrawStep::kGlow);
    ASSERT_EQ(c.drawn, g != nullptr);
    if (!g) continue;
    EXPECT_EQ(c.level, g->level);
    // Centred on 640 with a width of 400. The top stays 0 although kind 1 moves the character down
    // by 100 at this frame.
    EXPECT_EQ((plat::Rect{440, 0, 840, 300}.left), g->destination.left);
    EXPECT_EQ(840, g->destination.right);
    EXPECT_EQ(0, g->destination.top);
    EXPECT_EQ(300, g->destination.bottom);
  }
}

TEST_F(KGSlotDrawTest, DecorationSizeCentreAndRotation) {
  slot.decoId = 3;
  slot.transition = 1;  // dy 50 at elapsed 5
  in.decoOffsetX = 10;
  in.decoOffsetY = -20;
  struct Case {
    int32_t w, h;
    float scale;
    int32_t angle;
    bool drawn;
    // The scaled size is truncated before it is halved: 101 by 51 at 0.5 is 50 by 25, so left is
    // 650 - 25 = 625 and top 750 - 12 = 738. Scales whose result does not fit an integer, or is
    // not a number, must give no decoration, since converting such a float is undefined in C++.
    plat::Rect dest;
    // The sign is flipped and the values fit angle * 250 / 360 truncated toward zero: 90 gives -62
    // and -369 gives 256. Angles beyond a full turn are not wrapped.
    int32_t rotation;
  } cases[] = {
      // centre (640 + 10, 120 + 600 + 50 - 20) = (650, 750)
      {100, 60, 1.0f, 0, true, {600, 720, 700, 780}, 0},
      {101, 51, 0.5f, 90, true, {625, 738, 675, 763}, -62},
      {3, 3, 0.5f, -369, true, {650, 750, 651, 751}, 256},
      {100, 60, std::numeric_limits<float>::infinity(), 0, false, {}, 0},
      {100, 60, std::numeric_limits<float>::quiet_NaN(), 0, false, {}, 0},
      {100, 60, 1e30f, 0, false, {}, 0},
      {100, 60, -1e30f, 0, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " scale " << c.scale);
    in.decoWidth = c.w;
    in.decoHeight = c.h;
    slot.decoScale = c.scale;
    slot.decoAngle = c.angle;
    const std::vector<KGDrawCommand> v = Draw(5);
    const KGDrawCommand* d = Find(v, KGDrawStep::kDecoration);
    ASSERT_EQ(c.drawn, d != nullptr);
    if (!d) continue;
    EXPECT_EQ(c.dest.left, d->destination.left);
    EXPECT_EQ(c.dest.top, d->destination.top);
    EXPECT_EQ(c.dest.right, d->destination.right);
    EXPECT_EQ(c.dest.bottom, d->destination.bottom);
    EXPECT_EQ(c.rotation, d->angle);
    // The pivot is half of the unscaled picture, not of the destination: 50 for a width of 101
    // even at scale 0.5.
    EXPECT_EQ(c.w / 2, d->centreX);
    EXPECT_EQ(c.h / 2, d->centreY);
    EXPECT_EQ(KGDrawStep::kDecoration, v.back().step);
  }
  slot.decoId = -1;
  EXPECT_EQ(nullptr, Find(Draw(5), KGDrawStep::kDecoration));
}

}  // namespace

// A slot said to be still draws the same commands at every frame, whatever the generator gives;
// the frame loop leaves such frames undrawn, so a slot wrongly called still would freeze on the
// screen. Slots said to change are only drawn again, so they need no such check.
TEST_F(KGSlotDrawTest, SlotsCalledStillDrawTheSameAtEveryFrame) {
  struct Case {
    const char* what;
    int32_t transition, targetPosition;
    uint32_t duration;
    uint8_t shake, glow;
    uint32_t glowPeriod;
    bool changes;
  } cases[] = {
      {"standing", 0, -1, 20, 0, 0, 0, false},
      {"standing, no duration", 0, -1, 0, 0, 0, 0, false},
      {"a move of no length", 0, 2, 0, 0, 0, 0, false},
      {"glow without a period", 0, -1, 20, 0, 1, 0, false},
      {"moving", 0, 2, 20, 0, 0, 0, true},
      {"moving with afterimage", 3, 2, 20, 0, 0, 0, true},
      {"dip", 1, -1, 20, 0, 0, 0, true},
      {"small dip", 2, -1, 20, 0, 0, 0, true},
      {"beam sinking", 4, -1, 20, 0, 0, 0, true},
      {"beam rising", 5, -1, 20, 0, 0, 0, true},
      {"falling", 6, -1, 60, 0, 0, 0, true},
      {"fading out", 8, -1, 20, 0, 0, 0, true},
      {"shaking", 0, -1, 20, 1, 0, 0, true},
      {"glowing", 0, -1, 20, 0, 1, 30, true},
  };
  uint32_t draws = 0;
  // Each call gives another number, and its low three bits, the ones a shake uses, change from
  // call to call. A slot that took random numbers while called still would therefore differ
  // between frames.
  in.random = [&] { return draws++ * 2654435761u; };
  for (const Case& c : cases) {
    // The slot is shared by the rows, so each one sets every field that can make the drawing
    // change; nothing carries over from the row before.
    slot.transition = c.transition;
    slot.targetPosition = c.targetPosition;
    slot.endFrame = slot.startFrame + c.duration;
    slot.shake = c.shake;
    slot.glow = c.glow;
    slot.glowPeriod = c.glowPeriod;
    slot.glowStart = slot.startFrame;
    EXPECT_EQ(KGSlotDrawsChangeWithTime(slot), c.changes) << c.what;
    if (c.changes) continue;
    const std::vector<KGDrawCommand> first = Draw(0);
    // The frames lie inside the 20-frame length, on both sides of its end and well past it, so a
    // change that starts or stops at the end is noticed too.
    for (uint32_t elapsed : {1u, 7u, 19u, 20u, 45u, 400u}) {
      const std::vector<KGDrawCommand> later = Draw(elapsed);
      // Equal sizes must be established first, because the loop below indexes both lists.
      ASSERT_EQ(later.size(), first.size()) << c.what << " at " << elapsed;
      for (size_t i = 0; i < first.size(); ++i) {
        const KGDrawCommand &a = first[i], &b = later[i];
        EXPECT_TRUE(a.step == b.step && a.destination == b.destination && a.source == b.source &&
                    a.alpha == b.alpha && a.angle == b.angle && a.level == b.level &&
                    a.tintAmount == b.tintAmount)
            << c.what << " at " << elapsed << ", command " << i;
      }
    }
  }
}
