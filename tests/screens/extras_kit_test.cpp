// The extras screens' shared steps without a screen: completion percentages and their digits,
// the completion flags, page stepping over locked groups, the focus keys and the portrait's
// arrival and departure by the frame counter.
#include "screens/extras_kit.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "app/quillon.h"

namespace {

// Turns a rectangle into a tuple, which gtest can compare and print member by member.
std::tuple<int, int, int, int> R(const plat::Rect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// 996 of 1000 is 99.6 and must read 99, so 100 appears only when everything is seen. A total of
// zero or less gives 0, and counts outside the range are held: 7 of 5 gives 100, -1 of 10 gives 0.
TEST(ExtrasKit, PercentageRoundsDownAndHolds) {
  struct Case {
    int64_t seen, total;
    int32_t percent;
  } cases[] = {
      {996, 1000, 99}, {1000, 1000, 100}, {0, 0, 0}, {5, -3, 0}, {7, 5, 100}, {-1, 10, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.percent, CompletionPercent(c.seen, c.total)) << c.seen;
}

// A digit of -1 stands for a blank place. The units digit is kept even for 0, a zero after a
// leading digit stays (50 gives blank, 5, 0), and 107 is held to 100 before it is split.
TEST(ExtrasKit, LeadingZerosAreBlank) {
  struct Case {
    int32_t percent;
    int32_t d0, d1, d2;
  } cases[] = {
      {5, -1, -1, 5}, {50, -1, 5, 0}, {100, 1, 0, 0}, {0, -1, -1, 0}, {107, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const PercentDigits d = SplitPercent(c.percent);
    EXPECT_EQ(c.d0, d.digit[0]) << c.percent;
    EXPECT_EQ(c.d1, d.digit[1]) << c.percent;
    EXPECT_EQ(c.d2, d.digit[2]) << c.percent;
  }
  // Digits are 34 wide from x 523, so 7 spans 761 to 795. Page glyphs are 42 wide and count from
  // 1, so 3 starts at 718 + 84 = 802. A blank digit or page 0 gives an empty rectangle, which
  // draws nothing.
  EXPECT_EQ(R(plat::Rect{523 + 34 * 7, 389, 557 + 34 * 7, 432}), R(PercentDigitRect(7)));
  EXPECT_EQ(0, PercentDigitRect(-1).width());
  EXPECT_EQ(R(plat::Rect{718 + 42 * 2, 336, 760 + 42 * 2, 389}), R(PageGlyphRect(3)));
  EXPECT_EQ(0, PageGlyphRect(0).width());
}

// Each screen adds its own bit, 1 or 2, to flag 17. Flags 18 and 15 are set only once both bits
// are there: 2 with bit 1 added becomes 3. Marking a bit again changes nothing.
TEST(ExtrasKit, CompletionFlagsNeedBothScreens) {
  struct Case {
    int32_t flag17, bit;
    int32_t after17, after18;
  } cases[] = {
      {0, 1, 1, 0}, {2, 1, 3, 1}, {1, 2, 3, 1}, {0, 2, 2, 0}, {3, 1, 3, 1},
  };
  for (const Case& c : cases) {
    // A new app for each case keeps flags 15 and 18 set by one case from reaching the next.
    auto app = std::make_unique<CQuillon>();
    app->SetFlag(17, c.flag17);
    MarkCompletion(*app, c.bit);
    EXPECT_EQ(c.after17, app->GetFlag(17));
    EXPECT_EQ(c.after18, app->GetFlag(18));
    EXPECT_EQ(c.after18, app->GetFlag(15));
    // Flags below 20 live on in the system data.
    EXPECT_EQ(c.after17, app->persistent.globalFlags[17]);
  }
}

// A cursor is group, page and whether the group changed. Stepping moves within the group first and
// then searches for the next unlocked one: from 0/1 with groups 1 and 2 locked, page 1 is the last
// of two, so the step lands on 3/0. Going back enters a group at its last page, so 0/0 with groups
// 3 and 1 locked lands on 2/2. Some cases start with the changed mark set, to show that each step
// writes it afresh.
TEST(ExtrasKit, PageSteppingPassesLockedGroupsAndWraps) {
  // Group pages 2, 0, 3, 1; group 1 has no page at all.
  const std::vector<int32_t> pages = {2, 0, 3, 1};
  const PagesOfGroup pagesOf = [&](int32_t g) { return pages[size_t(g)]; };
  struct Case {
    bool forward;
    bool unlocked[4];
    PageCursor from;
    PageCursor to;
  } cases[] = {
      {true, {true, true, true, true}, {0, 0, false}, {0, 1, false}},
      {true, {true, true, true, true}, {0, 1, false}, {1, 0, true}},
      {true, {true, true, true, true}, {1, 0, false}, {2, 0, true}},  // 0 pages: straight on
      {true, {true, false, false, true}, {0, 1, false}, {3, 0, true}},
      {true, {true, false, false, true}, {3, 0, false}, {0, 0, true}},  // wraps
      {false, {true, false, true, false}, {0, 0, false}, {2, 2, true}},  // wraps down
      {false, {true, true, true, true}, {2, 0, false}, {1, 0, true}},  // last page of none is 0
      {false, {true, true, true, true}, {2, 2, true}, {2, 1, false}},
      // Only the current group unlocked: the search comes back to it.
      {true, {false, false, true, false}, {2, 2, false}, {2, 0, true}},
      // Nothing unlocked (group 0 is shown on entry even when locked): the cursor stays.
      {true, {false, false, false, false}, {0, 1, true}, {0, 1, false}},
      {false, {false, false, false, false}, {0, 0, true}, {0, 0, false}},
  };
  for (const Case& c : cases) {
    PageCursor cur = c.from;
    if (c.forward) StepPageForward(cur, 4, c.unlocked, pagesOf);
    else StepPageBack(cur, 4, c.unlocked, pagesOf);
    SCOPED_TRACE(testing::Message() << c.forward << " from " << c.from.group << "/" << c.from.page);
    EXPECT_EQ(c.to.group, cur.group);
    EXPECT_EQ(c.to.page, cur.page);
    EXPECT_EQ(c.to.groupChanged, cur.groupChanged);
  }
}

// An index can take the focus only if it is below both the count and the number of points. With 5
// entries and 3 points, down from 2 passes over 3 and 4 and wraps to 0. With no entries the focus
// stays and no move is reported.
TEST(ExtrasKit, FocusKeysWrapAndPassOverPointlessIndexes) {
  const plat::Point points[3] = {{10, 10}, {20, 20}, {30, 30}};
  struct Case {
    uint32_t key;
    int32_t focus, count, pointCount;
    int32_t after;
    bool moved;
  } cases[] = {
      {0x10000, 0, 3, 3, 2, true},    // up from 0: the last
      {0x10000, -1, 3, 3, 2, true},   // up from none: the last
      {0x20000, 2, 3, 3, 0, true},    // down from the last: the first
      {0x20000, 1, 5, 3, 2, true},
      {0x20000, 2, 5, 3, 0, true},    // 3 and 4 have no point
      {0x10000, 0, 5, 3, 2, true},
      {0x40000, 1, 3, 3, 1, false},   // left is no focus key
      {0x20000, 0, 0, 3, 0, false},
  };
  for (const Case& c : cases) {
    auto app = std::make_unique<CQuillon>();
    // Clearing the previous bits makes the key stand as newly pressed in this frame.
    app->input().SetPreviousBits(0);
    app->input().SetBits(c.key);
    int32_t focus = c.focus;
    EXPECT_EQ(c.moved, MoveExtrasFocus(*app, focus, c.count, points, c.pointCount)) << c.focus;
    EXPECT_EQ(c.after, focus) << c.key << " " << c.focus << " of " << c.count;
  }
}

// No frame is run here: the test advances app->tick by hand and calls the step functions itself.
// Arrival and departure each take two phases of 10 ticks, and the returned sub-state has to be
// passed into the next call.
TEST(ExtrasKit, PortraitArrivesAndLeavesByTheFrameCounter) {
  auto app = std::make_unique<CQuillon>();
  PortraitSprites p;
  MakePortrait(*app, p, 14, plat::Rect{0, 0, 512, 640}, true);
  Sprite* shadow = app->GetSprite(p.shadow.layer, p.shadow.index);
  Sprite* portrait = app->GetSprite(p.portrait.layer, p.portrait.index);
  ASSERT_TRUE(shadow && portrait);
  // Shadow first, so the portrait is drawn over it.
  EXPECT_LT(p.shadow.index, p.portrait.index);
  EXPECT_EQ(0, shadow->alpha);
  EXPECT_EQ(127, shadow->targetAlpha);
  // The portrait begins fully covered by its tint and loses it during the first phase, while the
  // shadow fades in to half strength.
  EXPECT_EQ(255, portrait->tintAmount);
  EXPECT_EQ(0, portrait->targetTintAmount);
  EXPECT_EQ(255, portrait->targetRed);
  EXPECT_EQ(108, shadow->red);

  int32_t sub = kExtrasArrive;
  // Nine ticks are one short of the phase, so the sub-state must not change yet; the tenth
  // completes it.
  app->tick += 9;
  EXPECT_EQ(kExtrasArrive, StepPortraitArrival(*app, p, sub));
  app->tick += 1;
  sub = StepPortraitArrival(*app, p, sub);
  EXPECT_EQ(kExtrasArriveMove, sub);
  EXPECT_EQ(127, shadow->alpha);
  EXPECT_EQ(255, portrait->alpha);
  EXPECT_EQ(0, portrait->tintAmount);
  // The call that ends the fade also starts the shadow's slide, so its target is already set on
  // return.
  EXPECT_EQ(91, shadow->targetX);
  // Calling again in the same tick must neither finish the slide nor skip a phase.
  EXPECT_EQ(kExtrasArriveMove, StepPortraitArrival(*app, p, sub));
  app->tick += 10;
  EXPECT_EQ(kExtrasRunning, StepPortraitArrival(*app, p, sub));
  EXPECT_EQ(91, shadow->x);
  // Cleared motion flags show that the slide has ended and the shadow rests at its target.
  EXPECT_EQ(0u, shadow->motionFlags);

  // Without a group change the page is built at once.
  EXPECT_EQ(kExtrasPageBuild, StepPortraitDeparture(*app, p, false, kExtrasDepart));
  // Departure runs the arrival backwards: the shadow first slides from 91 back to 71, behind the
  // portrait, and only then do both fade.
  sub = StepPortraitDeparture(*app, p, true, kExtrasDepart);
  EXPECT_EQ(kExtrasDepartMove, sub);
  EXPECT_EQ(71, shadow->targetX);
  EXPECT_EQ(kExtrasDepartMove, StepPortraitDeparture(*app, p, true, sub));
  app->tick += 10;
  sub = StepPortraitDeparture(*app, p, true, sub);
  EXPECT_EQ(kExtrasDepartFade, sub);
  EXPECT_EQ(71, shadow->x);
  EXPECT_EQ(0, shadow->targetAlpha);
  EXPECT_EQ(255, portrait->targetTintAmount);
  app->tick += 10;
  EXPECT_EQ(kExtrasPageBuild, StepPortraitDeparture(*app, p, true, sub));
  EXPECT_EQ(0, portrait->alpha);
}

// Without the arrival, MakePortrait must give at once the state that the arrival ends in: the
// shadow 20 to the right of the portrait at half alpha, no tint and no motion pending.
TEST(ExtrasKit, RestingPortraitHasItsShadowAside) {
  auto app = std::make_unique<CQuillon>();
  PortraitSprites p;
  MakePortrait(*app, p, 16, plat::Rect{0, 0, 512, 640}, false);
  const Sprite* shadow = app->GetSprite(p.shadow.layer, p.shadow.index);
  const Sprite* portrait = app->GetSprite(p.portrait.layer, p.portrait.index);
  EXPECT_EQ(91, shadow->x);
  EXPECT_EQ(127, shadow->alpha);
  EXPECT_EQ(0u, shadow->motionFlags);
  EXPECT_EQ(71, portrait->x);
  EXPECT_EQ(255, portrait->alpha);
  EXPECT_EQ(0, portrait->tintAmount);
  EXPECT_EQ(16, portrait->image);
}

}  // namespace
