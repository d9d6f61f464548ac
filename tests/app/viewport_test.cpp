// The script viewport: the view from four script flags, its animation as the snapshot steps it,
// what a new background does to it, and lengths and rectangles taken as given.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "app/script_flags.h"
#include "app/viewport.h"
#include "foundation/km_wnd.h"
#include "tests/app/game_fixture.h"

namespace apptest {
namespace {

using Texts = std::vector<std::string>;
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Left, top, right, bottom, in the order SetFlags stores them in four consecutive flags. It stays
// an aggregate so that the case tables can write rectangles as plain brace lists.
struct R {
  int32_t l, t, r, b;
};
bool Same(const plat::Rect& a, const R& b) {
  return a.left == b.l && a.top == b.t && a.right == b.r && a.bottom == b.b;
}
std::string Show(const plat::Rect& a) {
  return std::to_string(a.left) + "," + std::to_string(a.top) + "," + std::to_string(a.right) +
         "," + std::to_string(a.bottom);
}

// The viewport on its own, over a game state, an environment and an error box of the test's.
class ViewportTest : public ::testing::Test {
 protected:
  // The headless message boxes are kept outside the fixture, so those of an earlier test are
  // dropped here. Flags 200 to 203 then hold the rectangle most tests name by the number 200.
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    view.Reset();
    SetFlags(200, {320, 180, 960, 540});
  }
  void SetFlags(int32_t first, R r) {
    game.flags[first] = r.l;
    game.flags[first + 1] = r.t;
    game.flags[first + 2] = r.r;
    game.flags[first + 3] = r.b;
  }
  // Reading also empties the list, so each call returns only the boxes shown since the previous
  // one, and a loop can check its cases separately.
  static Texts Boxes() {
    Texts t;
    for (const auto& b : plat::headless_message_boxes()) t.push_back(plat::utf16_to_utf8(b.text));
    plat::headless_clear_message_boxes();
    return t;
  }
  // One drawn frame's step at frame t.
  void SnapshotAt(uint32_t t) {
    // The tick is set first because Advance works out the animation's progress from it.
    tick = t;
    view.Advance();
  }

  GameState game;
  PersistentValues persistent;
  AppEnvironment env;
  CStringTable messages;
  CKMWnd window;
  SystemErrorBox errors{messages, window};
  uint32_t tick = 0;
  // Members are initialised in declaration order, and this one is built from those above it: tick,
  // env, game, persistent and errors must stay declared before it, just as messages and window
  // must precede errors.
  ViewportControl view{tick, env, ScriptFlags(game, persistent, errors), errors};
};

// The application object's snapshot steps the viewport's animation.
class ViewportInGameTest : public GameTest {};

TEST_F(ViewportTest, FlagsNameTheViewAndSmallNumbersShowTheWholePicture) {
  ASSERT_TRUE(view.SetByFlag(200));
  EXPECT_TRUE(Same(view.View(), {320, 180, 960, 540})) << Show(view.View());
  EXPECT_EQ(view.Custom(), 1);
  EXPECT_EQ(game.flags[kFlagViewport], 200);

  ASSERT_TRUE(view.SetByFlag(50));
  EXPECT_TRUE(Same(view.View(), {0, 0, 1280, 720}));
  EXPECT_EQ(view.Custom(), 0);
  EXPECT_EQ(game.flags[kFlagViewport], 50);

  // Back to a custom view first, so that a refused number can be seen to leave the view, the
  // animation and the flag untouched.
  ASSERT_TRUE(view.SetByFlag(200));
  // A view takes four flags from its number on. 997 would need 997 to 1000, one beyond the last
  // index 999, while 996 below uses 996 to 999 and is accepted.
  for (int32_t bad : {997, -1, 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(view.SetByFlag(bad));
    EXPECT_FALSE(view.AnimateByFlag(bad, 1000));
    // Two boxes, one from SetByFlag and one from AnimateByFlag.
    EXPECT_EQ(Boxes(), (Texts{"scrInvalidViewport", "scrInvalidViewport"}));
    EXPECT_TRUE(Same(view.View(), {320, 180, 960, 540}));
    EXPECT_EQ(view.Animation().active, 0);
    EXPECT_EQ(game.flags[kFlagViewport], 200);
  }
  // The last four flags still fit.
  SetFlags(996, {1, 2, 3, 4});
  ASSERT_TRUE(view.SetByFlag(996));
  EXPECT_TRUE(Same(view.View(), {1, 2, 3, 4}));
}

TEST_F(ViewportTest, AppliedFlag30RebuildsTheViewOrReportsABadNumber) {
  struct Case {
    int32_t flag30;
    R view;
    uint8_t custom;
    Texts boxes;
  } cases[] = {
      {200, {320, 180, 960, 540}, 1, {}},
      {0, {0, 0, 1280, 720}, 0, {}},
      {997, {0, 0, 1280, 720}, 0, {"sysInvalidViewportFlag"}},  // left as it was
      {-5, {0, 0, 1280, 720}, 0, {"sysInvalidViewportFlag"}},
  };
  // The cases share one view and depend on their order: the two bad numbers expect the whole
  // picture only because the case with 0 left it there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag30);
    game.flags[kFlagViewport] = c.flag30;
    view.SetFromFlags();
    EXPECT_TRUE(Same(view.View(), c.view)) << Show(view.View());
    EXPECT_EQ(view.Custom(), c.custom);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

TEST_F(ViewportInGameTest, AnAnimationBackToTheWholePictureEndsWholeAfterItsFramesOfSnapshots) {
  const ViewportControl& view = app->viewports();
  for (int32_t i = 0; i < 4; ++i) app->game.flags[200 + i] = std::array{320, 180, 960, 540}[i];
  ASSERT_TRUE(app->viewports().SetByFlag(200));
  app->tick = 1000;
  ASSERT_TRUE(app->viewports().AnimateByFlag(0, 1000));
  EXPECT_EQ(view.Animation().frames, 60);
  // The flag names the target as soon as the animation starts, not when it ends.
  EXPECT_EQ(app->game.flags[kFlagViewport], 0);
  auto snapshotAt = [&](uint32_t t) {
    app->tick = t;
    app->SnapshotFrame(app->WaitForDrawThread());
  };
  // Halfway, 30 of 60 frames: the left edge has gone from 320 to 160 and the right from 960 to
  // 1120. At 1059 one frame is left and the view still counts as custom; at 1060 the target is
  // reached and the animation is switched off.
  snapshotAt(1030);
  EXPECT_TRUE(Same(view.View(), {160, 90, 1120, 630})) << Show(view.View());
  EXPECT_EQ(view.Custom(), 1);
  snapshotAt(1059);
  EXPECT_EQ(view.Custom(), 1);
  snapshotAt(1060);
  EXPECT_TRUE(Same(view.View(), {0, 0, 1280, 720}));
  EXPECT_EQ(view.Custom(), 0);
  EXPECT_EQ(view.Animation().active, 0);
}

TEST_F(ViewportTest, AnimationLengthsComeFromMillisecondsIn64Bits) {
  // Frames are milliseconds times 60 over 1000, cut to a whole number: 17 gives 1.02, so 1. 10
  // gives 0.6, so 0, and a result of zero or less becomes 15 frames. Above 35791394 ms the product
  // no longer fits in 32 bits, which the last two cases cover.
  struct Case {
    int32_t ms, frames;
  } cases[] = {{0, 15}, {-500, 15}, {10, 15}, {17, 1}, {1000, 60},
               {1000000000, 60000000}, {kMax, 128849018}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    ASSERT_TRUE(view.AnimateByFlag(200, c.ms));
    EXPECT_EQ(view.Animation().frames, c.frames);
    EXPECT_EQ(view.Animation().endFrame, tick + uint32_t(c.frames));
  }
  EXPECT_EQ(ViewportFramesFromMs(kMin), 0);
}

// The travelled part of the difference is truncated and then added to the start. From 10 to 0
// after 2 of 3 frames it is -20/3, cut to -6, which gives 4; rounding down would give 3.
TEST_F(ViewportTest, MidAnimationEdgesTruncateTowardsZero) {
  struct Case {
    R from, to;
    uint32_t elapsed;
    int32_t frames;
    R at;
  } cases[] = {
      {{0, 0, 0, 0}, {-7, 7, -1, 1}, 1, 2, {-3, 3, 0, 0}},
      {{10, -10, 5, -5}, {0, 0, 0, 0}, 2, 3, {4, -4, 2, -2}},
      {{0, 0, 1280, 720}, {320, 180, 960, 540}, 0, 60, {0, 0, 1280, 720}},
      // The widest difference over the longest animation stays exact.
      {{kMin, kMax, kMin, 0}, {kMax, kMin, 0, kMax}, uint32_t(kMax) - 1, kMax,
       {kMax - 3, kMin + 3, -2, kMax - 1}},
  };
  for (const Case& c : cases) {
    const plat::Rect from{c.from.l, c.from.t, c.from.r, c.from.b};
    const plat::Rect to{c.to.l, c.to.t, c.to.r, c.to.b};
    // In the widest case the left edge differs by 4294967295, and that times 2147483646 elapsed
    // frames still just fits in a signed 64-bit number. Dividing by the frame count gives
    // 4294967292, which added to kMin is kMax - 3.
    const plat::Rect at = InterpolateViewport(from, to, c.elapsed, c.frames);
    EXPECT_TRUE(Same(at, c.at)) << Show(at);
  }
}

TEST_F(ViewportTest, ANewBackgroundShowsTheWholePictureUnlessTheBatchKeptTheView) {
  // An animation and a background change in one batch: the view jumps to the target.
  tick = 10;
  ASSERT_TRUE(view.AnimateByFlag(200, 1000));
  // Read before Reset, as the view's number has to outlive the background load; AnimateByFlag has
  // already stored 200 there.
  const int32_t v = game.flags[kFlagViewport];
  view.Reset();  // what loading the background does
  view.FollowNewBackground(true, v);
  EXPECT_TRUE(Same(view.View(), {320, 180, 960, 540}));
  EXPECT_EQ(view.Animation().active, 0);
  EXPECT_EQ(game.flags[kFlagViewport], 200);
  // Tick 20 lies inside the old animation's span of 10 to 70. Were it still running, the left edge
  // would be at 53 instead of 320.
  SnapshotAt(20);
  EXPECT_TRUE(Same(view.View(), {320, 180, 960, 540}));

  // With false the number passed is ignored: 200 still names a valid view, yet the whole picture
  // is shown and the flag goes to 0.
  view.FollowNewBackground(false, 200);
  EXPECT_TRUE(Same(view.View(), {0, 0, 1280, 720}));
  EXPECT_EQ(view.Custom(), 0);
  EXPECT_EQ(game.flags[kFlagViewport], 0);
}

TEST_F(ViewportTest, RectanglesAreKeptAsGiven) {
  // Reversed edges, an empty rectangle and one larger than the picture: none is sorted, rejected
  // or clipped.
  for (R r : {R{400, 0, 100, 360}, R{5, 5, 5, 5}, R{-100, -100, 5000, 5000}}) {
    view.Set(r.l, r.t, r.r, r.b);
    EXPECT_TRUE(Same(view.View(), r)) << Show(view.View());
    EXPECT_EQ(view.Custom(), 1);
  }
  // The custom mark follows from the rectangle itself, so setting exactly the whole picture clears
  // it.
  view.Set(0, 0, 1280, 720);
  EXPECT_EQ(view.Custom(), 0);
}

}  // namespace
}  // namespace apptest
