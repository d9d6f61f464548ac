// The date bar: normalising dates, the weekday calendar, the parts it builds, folding and
// sliding, when it is shown, and the place and time setters.
#include "scenario/status_bar.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/window/window.h"
#include "scenario/scenario_services.h"

namespace {

// A date is month * 100 + day, and an out-of-range day is carried into the neighbouring months.
// 1232 is December 32nd and so January 1st, and -5 counts back from day 0 of month 0, November
// 30th, to November 25th. 9000 shows the exception: it is expected to become 9901 instead of
// wrapping to a calendar month.
TEST(StatusCalendarTest, NormalizeMonthDay) {
  const std::pair<int32_t, int32_t> cases[] = {
      {1232, 101},  {1301, 101}, {100, 1231}, {9000, 9901},
      {229, 301},   {0, 1130},   {8999, 807},  // month 89 is May; its 99th day is August 7th
      {2500, 1231},                            // month 25 is January; its day 0 is December 31st
      {-5, 1125},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeMonthDay(in), out) << in;
  // February has 28 days here, which is why 229 above becomes 301.
  const int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int32_t m = 1; m <= 12; ++m) {
    // For January the three checks are 131 staying as it is, 132 becoming 201, and 100 becoming
    // 1231.
    const int32_t next = m == 12 ? 1 : m + 1, previous = m == 1 ? 12 : m - 1;
    EXPECT_EQ(NormalizeMonthDay(m * 100 + days[m - 1]), m * 100 + days[m - 1]) << m;
    EXPECT_EQ(NormalizeMonthDay(m * 100 + days[m - 1] + 1), next * 100 + 1) << m;
    EXPECT_EQ(NormalizeMonthDay(m * 100), previous * 100 + days[previous - 1]) << m;
  }
}

// Weekdays count from 0 for Sunday. Slot 0 of the table is unused so that the month number can
// index it directly.
TEST(StatusCalendarTest, WeekdayOfEveryFirstAndOfDaysOutsideTheirMonth) {
  // The first of each month from March 2020 to February 2021 on the real calendar.
  const int32_t firsts[13] = {0, 5, 1, 0, 3, 5, 1, 3, 6, 2, 4, 0, 2};
  for (int32_t m = 1; m <= 12; ++m) EXPECT_EQ(StatusWeekday(m, 1), firsts[m]) << m;
  EXPECT_EQ(StatusWeekday(99, 1), 0);
  EXPECT_EQ(StatusWeekday(0, 5), 0);
  // A day set directly far below its month still lands on a weekday (April 1st is a Wednesday).
  for (int32_t d : {-70, -63, -1, 0, 100, 2000000000, -2000000000}) {
    // The 3 is April 1st's weekday. The remainder in C++ takes the sign of the dividend, so 7 is
    // added before the second one: day -70 gives -68, then -5, then 2, a Tuesday.
    const int64_t expected = ((3 + int64_t(d) - 1) % 7 + 7) % 7;
    EXPECT_EQ(StatusWeekday(4, d), expected) << d;
  }
}

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    // Clearing the recorded boxes here lets a test count just the ones it causes itself.
    plat::headless_clear_message_boxes();
    app = std::make_unique<CQuillon>();
    app->ResetGameState();
    // The date setting and the switch flag must both be 1 before ShowStatusBar builds anything, so
    // tests start with both on.
    app->system.showDate = 1;
    app->game.flags[kFlagStatusBarSwitch] = 1;
  }
  struct Part {
    int32_t x, y;
    plat::Rect source;
    bool operator==(const Part& o) const {
      return x == o.x && y == o.y && source.left == o.source.left && source.top == o.source.top &&
             source.right == o.source.right && source.bottom == o.source.bottom;
    }
  };
  // The made parts by slot.
  std::map<int, Part> Parts() {
    // Slots below 0 have no sprite and are left out of the map, so comparing whole maps also
    // catches a part that should not have been made.
    std::map<int, Part> out;
    for (int i = 0; i < StatusBarState::kPartCount; ++i) {
      if (app->statusBar.sprites[i] < 0) continue;
      const Sprite* s = app->GetSprite(1, app->statusBar.sprites[i]);
      EXPECT_TRUE(s->used);
      EXPECT_EQ(s->image, kMessageChipSlot);
      out[i] = Part{s->x, s->y, s->source};
    }
    return out;
  }
  // Digits share y 20 and differ in x by slot. The cell comes from StatusDigitCell itself, so the
  // comparison covers which digit stands where, not the pixels of its cell.
  static Part Digit(int32_t x, int32_t d) { return Part{x, 20, StatusDigitCell(d)}; }
  std::unique_ptr<CQuillon> app;
};

TEST_F(StatusBarTest, PartsForMonthsAndDays) {
  // A tens digit of zero gets no part, while a units digit of zero does: month 9 has one digit and
  // month 10 has two. For day 123 the tens value is 12, which is held at 9, and the units digit is
  // 3.
  const struct {
    int32_t month, day;
    std::map<int, Part> digits;  // month and day parts
    int32_t weekday;
  } cases[] = {
      {9, 5, {{kStatusMonthUnits, Digit(22, 9)}, {kStatusDayUnits, Digit(77, 5)}}, 6},
      {10,
       10,
       {{kStatusMonthTens, Digit(1, 1)},
        {kStatusMonthUnits, Digit(22, 0)},
        {kStatusDayTens, Digit(56, 1)},
        {kStatusDayUnits, Digit(77, 0)}},
       6},
      {12,
       31,
       {{kStatusMonthTens, Digit(1, 1)},
        {kStatusMonthUnits, Digit(22, 2)},
        {kStatusDayTens, Digit(56, 3)},
        {kStatusDayUnits, Digit(77, 1)}},
       4},
      {99,
       1,
       {{kStatusMonthTens, Digit(1, 9)},
        {kStatusMonthUnits, Digit(22, 9)},
        {kStatusDayUnits, Digit(77, 1)}},
       0},
      // A day of 100 and more keeps its tens cell inside the digit strip.
      {4,
       123,
       {{kStatusMonthUnits, Digit(22, 4)},
        {kStatusDayTens, Digit(56, 9)},
        {kStatusDayUnits, Digit(77, 3)}},
       StatusWeekday(4, 123)},
  };
  // Nothing hides the bar between rounds, so each build has to replace the parts of the one
  // before, including tens digits that are no longer wanted.
  for (const auto& c : cases) {
    app->SetStatusMonth(c.month);
    app->SetStatusDay(c.day);
    ASSERT_TRUE(app->BuildStatusBar());
    std::map<int, Part> expected = c.digits;
    expected[kStatusPlate] = Part{0, 14, plat::Rect{500, 588, 669, 623}};
    expected[kStatusWeekday] = Part{116, 20, StatusWeekdayCell(c.weekday)};
    EXPECT_TRUE(Parts() == expected) << c.month << "/" << c.day;
  }
  // Sunday's cell starts at 692, exactly where Saturday's ends, so the strip does not begin with
  // weekday 0.
  EXPECT_EQ(StatusWeekdayCell(0).left, 692);
  EXPECT_EQ(StatusWeekdayCell(3).left, 564);
  EXPECT_EQ(StatusWeekdayCell(6).right, 692);
  // A rebuild frees the sprites of the bar before.
  int used = 0;
  for (const Sprite& s : app->sprites1) used += s.used;
  // The last case, April with day 123, has the plate, the weekday and three digits. A larger count
  // would mean that earlier builds left sprites behind.
  EXPECT_EQ(used, 5);
}

TEST_F(StatusBarTest, FoldedBarAndSlide) {
  app->SetStatusMonth(12);
  app->SetStatusDay(31);
  // Folding moves the parts 154 to the left at build time, so the plate goes from 0 to -154 and
  // the weekday from 116 to -38.
  app->system.statusBarHidden = 1;
  ASSERT_TRUE(app->BuildStatusBar());
  EXPECT_EQ(Parts()[kStatusPlate].x, -154);
  EXPECT_EQ(Parts()[kStatusWeekday].x, 116 - 154);
  EXPECT_EQ(app->statusBar.collapsedX[kStatusDayUnits], 77 - 154);
  // The offset is 154 * percent / 100 when sliding outward and the rest of 154 when sliding back.
  // Consecutive rounds jump between offsets, so a slide must place the parts from their fixed
  // positions and not add to where they stand.
  const struct {
    int32_t percent;
    bool outward;
    int32_t offset;
  } cases[] = {{0, true, 0},    {50, true, 77},  {100, true, 154},
               {0, false, 154}, {50, false, 77}, {100, false, 0}};
  for (const auto& c : cases) {
    app->SlideStatusBar(c.percent, c.outward);
    EXPECT_EQ(Parts()[kStatusPlate].x, -c.offset) << c.percent << c.outward;
    EXPECT_EQ(Parts()[kStatusDayTens].x, 56 - c.offset) << c.percent << c.outward;
  }
  app->HideStatusBar();
  EXPECT_TRUE(Parts().empty());
  for (const Sprite& s : app->sprites1) EXPECT_FALSE(s.used);
}

// The plate decides the result: without a sprite for it the build fails and leaves no part, while
// a shortage after it merely shortens the bar.
TEST_F(StatusBarTest, WithoutAFreeSpriteForThePlateNothingIsBuilt) {
  for (int i = 0; i < kSpriteCount; ++i) app->AllocSprite(1, 0);
  EXPECT_FALSE(app->BuildStatusBar());
  EXPECT_TRUE(Parts().empty());
  // Room for the plate and one more: the rest is left out.
  app->FreeSprite(10, 1);
  app->FreeSprite(20, 1);
  EXPECT_TRUE(app->BuildStatusBar());
  EXPECT_EQ(Parts().size(), 2u);
}

// Turning the bar on builds it only when the switch flag is exactly 1 and dates are shown; a flag
// of 2 does not count. With dates off, a bar that already stands is taken down even though it was
// asked for.
TEST_F(StatusBarTest, ShowStatusBarRules) {
  const struct {
    int32_t available;
    uint8_t showDate, preset;
    bool builtBefore, on, built;
  } cases[] = {
      {1, 1, 0, false, true, true},  {2, 1, 0, false, true, false}, {1, 0, 0, false, true, false},
      {1, 1, 0, true, false, false}, {1, 0, 0, true, true, false},  {1, 1, 1, false, true, false},
      {1, 1, 1, true, false, true},  // preset choices neither build nor hide
  };
  for (const auto& c : cases) {
    app->HideStatusBar();
    app->game.flags[kFlagStatusBarSwitch] = 1;
    app->system.showDate = 1;
    if (c.builtBefore) {
      ASSERT_TRUE(app->BuildStatusBar());
    }
    app->game.flags[kFlagStatusBarSwitch] = c.available;
    app->system.showDate = c.showDate;
    app->presetChoices = c.preset;
    // The flag starts at the opposite value, so the check below proves that ShowStatusBar wrote
    // it.
    app->game.flags[kFlagStatusBar] = c.on ? 0 : 1;
    app->ShowStatusBar(c.on);
    EXPECT_EQ(app->game.flags[kFlagStatusBar], c.on ? 1 : 0);
    // This follows the flag and not the sprites: it is true even in the rounds where nothing was
    // built.
    EXPECT_EQ(app->IsStatusBarShown(), c.on);
    EXPECT_EQ(!Parts().empty(), c.built)
        << c.available << int(c.showDate) << int(c.preset) << c.builtBefore << c.on;
  }
}

TEST_F(StatusBarTest, SettersStoreAndRefuseOutOfRange) {
  const std::pair<int32_t, int32_t> months[] = {{1, 1},   {12, 12}, {89, 89},  {90, 99},
                                                {95, 99}, {99, 99}, {100, 100}};
  // Months 90 to 99 are all stored as 99, while 89 and 100 on either side are kept as given.
  for (const auto& [in, out] : months) {
    app->SetStatusMonth(in);
    EXPECT_EQ(app->GetStatusMonth(), out) << in;
  }
  app->SetStatusDay(-70);
  EXPECT_EQ(app->GetStatusDay(), -70);
  EXPECT_TRUE(app->statusBar.sprites[kStatusPlate] < 0);  // setters do not build

  // Places run from 0 to 25 and times from 0 to 8. Anything outside stores 0 and raises one
  // message box.
  const struct {
    bool place;
    int32_t value, stored;
    bool box;
  } cases[] = {{true, 0, 0, false},  {true, 25, 25, false}, {true, 26, 0, true},
               {true, -1, 0, true},  {false, 8, 8, false},  {false, 9, 0, true},
               {false, -3, 0, true}, {false, 0, 0, false}};
  for (const auto& c : cases) {
    plat::headless_clear_message_boxes();
    // 7 is not an expected result of any case, so a setter that leaves its flag untouched is
    // noticed.
    app->game.flags[kFlagPlace] = app->game.flags[kFlagTimeOfDay] = 7;
    c.place ? app->SetStatusPlace(c.value) : app->SetStatusTime(c.value);
    // The flag numbers are written out to pin the place to flag 24 and the time to flag 25.
    EXPECT_EQ(app->game.flags[c.place ? 24 : 25], c.stored) << c.place << c.value;
    EXPECT_EQ(plat::headless_message_boxes().size(), c.box ? 1u : 0u) << c.place << c.value;
  }
}

TEST_F(StatusBarTest, TheApplicationCoreReachesTheBarThroughTheAttachedServices) {
  AttachScenarioServices(*app);
  app->SetStatusMonth(4);
  app->SetStatusDay(1);
  // The flag is set by hand and no bar is built, so the parts counted below can only come from the
  // restore. April 1st needs four: plate, weekday and two units digits.
  app->game.flags[kFlagStatusBar] = 1;
  app->SaveLayerFlags();
  app->RestoreLayerFlags();  // shows the bar that flag 23 remembered
  EXPECT_EQ(Parts().size(), 4u);
  app->InitNewGame();  // hides the bar
  EXPECT_TRUE(Parts().empty());
  app->SetMessageLine(0, u"x");
  ASSERT_TRUE(app->services.clearMessageText);
  app->services.clearMessageText();
  EXPECT_TRUE(app->messageWindow.lines[0].IsEmpty());
}

}  // namespace
