// The script viewport: the view from four script flags, its animation as the snapshot steps it,
// what a new background does to it, and lengths and rectangles taken as given.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/script_flags.h"
#include "tests/app/game_fixture.h"

namespace apptest {
namespace {

using Texts = std::vector<std::string>;
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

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

class ViewportTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    app->viewports().Reset();
    SetFlags(200, {320, 180, 960, 540});
  }
  void SetFlags(int32_t first, R r) {
    app->game.flags[first] = r.l;
    app->game.flags[first + 1] = r.t;
    app->game.flags[first + 2] = r.r;
    app->game.flags[first + 3] = r.b;
  }
  Texts Boxes() {
    Texts t = BoxTexts();
    plat::headless_clear_message_boxes();
    return t;
  }
  // One drawn frame's snapshot at frame t.
  void SnapshotAt(uint32_t t) {
    app->tick = t;
    app->SnapshotFrame(app->WaitForDrawThread());
  }
};

TEST_F(ViewportTest, FlagsNameTheViewAndSmallNumbersShowTheWholePicture) {
  ASSERT_TRUE(app->viewports().SetByFlag(200));
  EXPECT_TRUE(Same(app->viewport, {320, 180, 960, 540})) << Show(app->viewport);
  EXPECT_EQ(app->customViewport, 1);
  EXPECT_EQ(app->game.flags[kFlagViewport], 200);

  ASSERT_TRUE(app->viewports().SetByFlag(50));
  EXPECT_TRUE(Same(app->viewport, {0, 0, 1280, 720}));
  EXPECT_EQ(app->customViewport, 0);
  EXPECT_EQ(app->game.flags[kFlagViewport], 50);

  ASSERT_TRUE(app->viewports().SetByFlag(200));
  for (int32_t bad : {997, -1, 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(app->viewports().SetByFlag(bad));
    EXPECT_FALSE(app->viewports().AnimateByFlag(bad, 1000));
    EXPECT_EQ(Boxes(), (Texts{"scrInvalidViewport", "scrInvalidViewport"}));
    EXPECT_TRUE(Same(app->viewport, {320, 180, 960, 540}));
    EXPECT_EQ(app->viewportAnim.active, 0);
    EXPECT_EQ(app->game.flags[kFlagViewport], 200);
  }
  // The last four flags still fit.
  SetFlags(996, {1, 2, 3, 4});
  ASSERT_TRUE(app->viewports().SetByFlag(996));
  EXPECT_TRUE(Same(app->viewport, {1, 2, 3, 4}));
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag30);
    app->game.flags[kFlagViewport] = c.flag30;
    app->viewports().SetFromFlags();
    EXPECT_TRUE(Same(app->viewport, c.view)) << Show(app->viewport);
    EXPECT_EQ(app->customViewport, c.custom);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

TEST_F(ViewportTest, AnAnimationBackToTheWholePictureEndsWholeAfterItsFrames) {
  ASSERT_TRUE(app->viewports().SetByFlag(200));
  app->tick = 1000;
  ASSERT_TRUE(app->viewports().AnimateByFlag(0, 1000));
  EXPECT_EQ(app->viewportAnim.frames, 60);
  EXPECT_EQ(app->game.flags[kFlagViewport], 0);
  SnapshotAt(1030);
  EXPECT_TRUE(Same(app->viewport, {160, 90, 1120, 630})) << Show(app->viewport);
  EXPECT_EQ(app->customViewport, 1);
  SnapshotAt(1059);
  EXPECT_EQ(app->customViewport, 1);
  SnapshotAt(1060);
  EXPECT_TRUE(Same(app->viewport, {0, 0, 1280, 720}));
  EXPECT_EQ(app->customViewport, 0);
  EXPECT_EQ(app->viewportAnim.active, 0);
}

TEST_F(ViewportTest, AnimationLengthsComeFromMillisecondsIn64Bits) {
  struct Case {
    int32_t ms, frames;
  } cases[] = {{0, 15}, {-500, 15}, {10, 15}, {17, 1}, {1000, 60},
               {1000000000, 60000000}, {kMax, 128849018}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    ASSERT_TRUE(app->viewports().AnimateByFlag(200, c.ms));
    EXPECT_EQ(app->viewportAnim.frames, c.frames);
    EXPECT_EQ(app->viewportAnim.endFrame, app->tick + uint32_t(c.frames));
  }
  EXPECT_EQ(ViewportFramesFromMs(kMin), 0);
}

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
    const plat::Rect at = InterpolateViewport(from, to, c.elapsed, c.frames);
    EXPECT_TRUE(Same(at, c.at)) << Show(at);
  }
}

TEST_F(ViewportTest, ANewBackgroundShowsTheWholePictureUnlessTheBatchKeptTheView) {
  // An animation and a background change in one batch: the view jumps to the target.
  app->tick = 10;
  ASSERT_TRUE(app->viewports().AnimateByFlag(200, 1000));
  const int32_t v = app->game.flags[kFlagViewport];
  app->viewports().Reset();  // what loading the background does
  app->viewports().FollowNewBackground(true, v);
  EXPECT_TRUE(Same(app->viewport, {320, 180, 960, 540}));
  EXPECT_EQ(app->viewportAnim.active, 0);
  EXPECT_EQ(app->game.flags[kFlagViewport], 200);
  SnapshotAt(20);
  EXPECT_TRUE(Same(app->viewport, {320, 180, 960, 540}));

  app->viewports().FollowNewBackground(false, 200);
  EXPECT_TRUE(Same(app->viewport, {0, 0, 1280, 720}));
  EXPECT_EQ(app->customViewport, 0);
  EXPECT_EQ(app->game.flags[kFlagViewport], 0);
}

TEST_F(ViewportTest, RectanglesAreKeptAsGiven) {
  for (R r : {R{400, 0, 100, 360}, R{5, 5, 5, 5}, R{-100, -100, 5000, 5000}}) {
    app->viewports().Set(r.l, r.t, r.r, r.b);
    EXPECT_TRUE(Same(app->viewport, r)) << Show(app->viewport);
    EXPECT_EQ(app->customViewport, 1);
  }
  app->viewports().Set(0, 0, 1280, 720);
  EXPECT_EQ(app->customViewport, 0);
}

}  // namespace
}  // namespace apptest
