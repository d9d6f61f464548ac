// The date-change page: the weekday with its holidays, the cells of the date for one- and
// two-digit months and days, the page's ways out (a click, auto mode, the skip key with effects
// skipped), what it leaves behind, the illustration numbers, and the picture slot it shares
// with the KG cut-in.
#include "scenario/date_change.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/script_flags.h"
#include "scenario/cutins.h"
#include "scenario/status_bar.h"
#include "tests/scenario/interpreter_fixture.h"

namespace interptest {
namespace {


// Opens the date-change page over a script stage that stands still, and checks what it shows, how
// it closes and what it restores. Open sets the date and pushes the stage, and the next Step does
// the set-up; only then do the page's parts have sprites to look up. A click, auto mode or the
// skip key then ends the page, and FramesToClose counts the frames until the script stage is back.
// The calendar tests need no application and call the lookup functions directly.
bool SameRect(const plat::Rect& a, const plat::Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// An index of 0 to 6 is a plain weekday counted from Sunday, and a holiday adds 7: January 1 is a
// Friday, so 5 + 7 = 12. Months outside 1 to 12 give 0, the same index as a Sunday.
TEST(DateChangeCalendar, WeekdaysCountHolidaysAsTheirOwnRow) {
  struct Case {
    int32_t month, day, index;
  };
  for (const Case& c : {Case{9, 20, 0}, Case{1, 1, 12}, Case{99, 1, 0}, Case{0, 5, 0},
                        Case{13, 5, 0}, Case{9, 21, 1 + 7}, Case{6, 1, StatusWeekday(6, 1)}}) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day));
    EXPECT_EQ(DateChangeWeekday(c.month, c.day), c.index);
  }
  const std::vector<std::pair<int32_t, int32_t>> holidays = {
      {1, 1},  {1, 13}, {2, 11}, {2, 24}, {3, 20}, {4, 29}, {5, 3},  {5, 4},
      {5, 5},  {5, 6},  {7, 23}, {7, 24}, {8, 10}, {9, 21}, {9, 22}, {11, 3}, {11, 23}};
  int count = 0;
  // Goes one past the calendar on both sides, so that month 0 or 13 and day 0 or 32 are shown not
  // to be holidays. The count at the end confirms that the sweep met each of the 17 listed dates.
  for (int32_t m = 0; m <= 13; ++m) {
    for (int32_t d = 0; d <= 32; ++d) {
      const bool listed =
          std::find(holidays.begin(), holidays.end(), std::pair{m, d}) != holidays.end();
      EXPECT_EQ(IsHoliday(m, d), listed) << m << "/" << d;
      if (listed) {
        ++count;
        EXPECT_EQ(DateChangeWeekday(m, d), StatusWeekday(m, d) + 7) << m << "/" << d;
      }
    }
  }
  EXPECT_EQ(count, 17);
}

TEST(DateChangeCalendar, IllustrationsOneToNineOnly) {
  DateIllustration art;
  // A number outside 1 to 9 makes the lookup return false instead of picking a neighbouring entry.
  for (int32_t n : {-1, 0, 10, 12}) EXPECT_FALSE(FindDateIllustration(n, &art)) << n;
  ASSERT_TRUE(FindDateIllustration(1, &art));
  EXPECT_EQ(art.slot, 8);
  ASSERT_TRUE(FindDateIllustration(7, &art));
  // The illustration's number is not the number of its picture file: 7 is cut from file 6, and its
  // source starts at x 535 rather than at the sheet's edge.
  EXPECT_STREQ(art.picture, "DCChip6.kg");
  EXPECT_TRUE(SameRect(art.source, plat::Rect{535, 0, 1010, 635}));
}

class DateChangeTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    AttachCutIns(*app);
    // The stage object is kept so that tests can set the date and read the page's state directly.
    page = &AttachDateChange(*app);
    app->services.stageHandlers[kStageScript] = nullptr;  // the scene below stands still
    for (int n = 1; n <= 8; ++n)
      Picture("DCChip" + std::to_string(n) + ".kg", n == 1 ? 1010 : 64, n == 1 ? 1010 : 64,
              0xFF808080u);
    app->tick = 5000;
  }
  // Stage 15 pushed over the script with the new date.
  void Open(int32_t monthDay) {
    // The date is packed as month * 100 + day, so 901 is September 1 and 1231 is December 31.
    page->SetDate(monthDay);
    app->game.stageStack = {1, kStageScript};
    app->game.stage = kStageDateChange;
    // Substate 0 makes the next Step build the page, even if an earlier page in the same test left
    // another value.
    app->game.subState[kStageDateChange] = 0;
  }
  // Returns null for a part the page did not create, so tests can check absence as well as
  // position. Before the first Step after Open the result does not describe the new page.
  const Sprite* Part(int part) {
    const DateChange& d = page->Page();
    return d.spriteIds[part] == -1 ? nullptr : app->GetSprite(d.spriteLayers[part], d.spriteIds[part]);
  }
  // Frames until the page has popped (at most limit).
  int FramesToClose(int limit) {
    int n = 0;
    while (app->game.stage == kStageDateChange && n < limit) {
      Step();
      ++n;
    }
    return n;
  }
  DateChangeStage* page = nullptr;
};

TEST_F(DateChangeTest, DigitsAndChipsOfOneAndTwoDigitMonthsAndDays) {
  struct Cell {
    int part;
    int32_t x, y;
    plat::Rect source;  // right 0: no sprite
  };
  struct Case {
    int32_t monthDay;
    std::vector<Cell> cells;
  };
  const plat::Rect none{0, 0, 0, 0};
  // Digits are 73 wide, so 9 starts at 9 * 73 = 657. Month chips are 46 high and start with April
  // at y 275: September is 5 rows down, 275 + 230 = 505. Day chips are 49 x 39, ten to a row from
  // day 1: day 31 has index 30, so column 0 and row 3, at 252 and 275 + 117 = 392. Weekdays are 96
  // wide and start with Monday, which puts Friday at 4 * 96 = 384 and Sunday at 576. A one-digit
  // month or day has no tens cell, and October has no month chip.
  const Case cases[] = {
      {901,
       {{kDateMonthTens, 0, 0, none},
        {kDateMonthUnits, 671, 296, {657, 0, 730, 87}},
        {kDateDayTens, 0, 0, none},
        {kDateDayUnits, 917, 296, {73, 0, 146, 87}},
        {kDateMonthChip, 897, 417, {173, 505, 252, 551}},
        {kDateDayChip, 997, 418, {252, 275, 301, 314}}}},
      {1010,
       {{kDateMonthTens, 607, 296, {73, 0, 146, 87}},
        {kDateMonthUnits, 671, 296, {0, 0, 73, 87}},
        {kDateDayTens, 836, 296, {73, 0, 146, 87}},
        {kDateDayUnits, 917, 296, {0, 0, 73, 87}},
        {kDateMonthChip, 0, 0, none},
        {kDateDayChip, 997, 418, {693, 275, 742, 314}}}},
      {1231,
       {{kDateMonthTens, 607, 296, {73, 0, 146, 87}},
        {kDateMonthUnits, 671, 296, {146, 0, 219, 87}},
        {kDateDayTens, 836, 296, {219, 0, 292, 87}},
        {kDateDayUnits, 917, 296, {73, 0, 146, 87}},
        {kDateDayChip, 997, 418, {252, 392, 301, 431}}}},
      {409,
       {{kDateMonthTens, 0, 0, none},
        {kDateMonthUnits, 671, 296, {292, 0, 365, 87}},
        {kDateDayTens, 0, 0, none},
        {kDateDayUnits, 917, 296, {657, 0, 730, 87}},
        {kDateMonthChip, 897, 417, {173, 275, 252, 321}},
        {kDateDayChip, 997, 418, {644, 275, 693, 314}}}},
      // Sunday in red; New Year's Day a Friday of the holiday row.
      {920,
       {{kDateWeekday, 1116, 293, {576, 181, 672, 275}},
        {kDateWeekdayName, 1066, 414, {0, 569, 173, 618}}}},
      {101,
       {{kDateWeekday, 1116, 293, {384, 181, 480, 275}},
        {kDateWeekdayName, 1066, 414, {0, 471, 173, 520}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monthDay);
    Open(c.monthDay);
    Step();
    // Only the listed parts are compared, so a part missing from a row, such as the month chip of
    // December, is left unchecked for that date.
    for (const Cell& cell : c.cells) {
      SCOPED_TRACE(cell.part);
      const Sprite* s = Part(cell.part);
      if (cell.source.right == 0) {
        EXPECT_EQ(s, nullptr);
        continue;
      }
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->image, 8);
      EXPECT_EQ(s->x, cell.x);
      EXPECT_EQ(s->y, cell.y);
      EXPECT_TRUE(SameRect(s->source, cell.source));
    }
    // Each case has to close its page before the next Open. The click takes one frame, and two
    // more follow until the page has gone.
    input = kInputLeft;
    Step();
    input = 0;
    EXPECT_EQ(FramesToClose(5), 2);
  }
}

TEST_F(DateChangeTest, AClickLeavesTheDateInTheFlagsAndPutsTheSceneBack) {
  // The layers and the status bar are switched on first; had they been off, hiding and restoring
  // them could not be seen.
  app->layerFlags[kLayerMessage] = app->layerFlags[kLayerCharacter] =
      app->layerFlags[kLayerCutIn] = 1;
  app->game.flags[kFlagStatusBar] = 1;
  app->game.backgroundId = kBackground;
  app->autoMode = 0;
  app->skipMode = 0;
  // Copied into a string so that it outlasts the page and is later compared by its text.
  const std::string before = app->buttons.GetTopContextName();
  Open(505);
  Step();
  EXPECT_EQ(app->layerFlags[kLayerMessage], 0);
  EXPECT_EQ(app->layerFlags[kLayerCharacter], 0);
  EXPECT_EQ(app->layerFlags[kLayerCutIn], 0);
  EXPECT_EQ(app->game.flags[kFlagStatusBar], 0);
  EXPECT_EQ(std::string(app->buttons.GetTopContextName()), "DATECHANGE");
  // Take also empties the recorder. The check near the end therefore sees only what closing the
  // page loads, which is the scene's background.
  const Calls loads = recorder->Take();
  EXPECT_NE(std::find(loads.begin(), loads.end(), "cg DCBase5.bmp"), loads.end());
  EXPECT_NE(std::find(loads.begin(), loads.end(), "kg DCChip1.kg"), loads.end());
  // The fades: the illustration first, then the date.
  const uint32_t t0 = page->Page().startFrame;
  const Sprite* art = Part(kDateIllustration);
  ASSERT_NE(art, nullptr);
  EXPECT_TRUE(art->motionFlags & kMotionAlpha);
  EXPECT_EQ(art->alpha, 0);
  // The illustration has finished fading at frame 40, before the date begins at frame 50.
  EXPECT_EQ(art->motionStart, t0 + 5);
  EXPECT_EQ(art->motionEnd, t0 + 40);
  ASSERT_NE(Part(kDateDayUnits), nullptr);
  EXPECT_EQ(Part(kDateDayUnits)->motionStart, t0 + 50);
  EXPECT_EQ(Part(kDateDayUnits)->motionEnd, t0 + 140);
  // Without auto or skip the page waits for the player.
  Step(600);
  EXPECT_EQ(app->game.stage, kStageDateChange);
  input = kInputLeft;
  Step();
  input = 0;
  Step(2);
  EXPECT_EQ(app->game.stage, kStageScript);
  EXPECT_EQ(app->game.flags[kFlagMonth], 5);
  EXPECT_EQ(app->game.flags[kFlagDay], 5);
  EXPECT_EQ(app->layerFlags[kLayerMessage], 1);
  EXPECT_EQ(app->layerFlags[kLayerCharacter], 1);
  EXPECT_EQ(app->layerFlags[kLayerCutIn], 1);
  EXPECT_EQ(app->game.flags[kFlagStatusBar], 1);
  EXPECT_EQ(std::string(app->buttons.GetTopContextName()), before);
  EXPECT_EQ(recorder->Take(), (Calls{"cg bg10.png"}));
  EXPECT_TRUE(UsedSprites(1).size() <= 1u);  // at most the status bar's plate is back
  for (int slot : {8, 13, 14, 19}) EXPECT_EQ(app->images[slot].GetDisplayWidth(), 0) << slot;
  // Ids are reset to -1 along with the sprites, since a stale id could later name a sprite that
  // belongs to something else.
  for (int i = 0; i < kDateChangeParts; ++i) EXPECT_EQ(page->Page().spriteIds[i], -1);
}

TEST_F(DateChangeTest, AutoModeClosesAfter480FramesAndTheSkipKeyAfter60WithoutFades) {
  struct Case {
    bool autoMode;
    bool skipKey;
    int frames;  // set-up, the page, the way out
    bool fades;
  };
  // Set for both cases, yet only the skip key case loses its fades: the setting works together
  // with the key and has no effect on auto mode.
  app->system.skipEffects = 1;
  // The counts include a frame for the set-up and one for leaving: 1 + 480 + 1 = 482 and 1 + 60 +
  // 1 = 62.
  for (const Case& c : {Case{true, false, 482, true}, Case{false, true, 62, false}}) {
    SCOPED_TRACE(c.frames);
    app->autoMode = c.autoMode;
    // The skip key stays held while the page runs, unlike a click, which is pressed for one frame
    // and released.
    input = c.skipKey ? kInputSkipKey : 0;
    Open(505);
    Step();
    const Sprite* art = Part(kDateIllustration);
    ASSERT_NE(art, nullptr);
    EXPECT_EQ((art->motionFlags & kMotionAlpha) != 0, c.fades);
    // Without a fade the sprite must start fully opaque, because no motion would raise its alpha
    // from 0.
    EXPECT_EQ(art->alpha, c.fades ? 0 : 255);
    EXPECT_EQ(1 + FramesToClose(600), c.frames);
    // Closing by the timer leaves auto mode on, so the script can go on by itself afterwards.
    EXPECT_EQ(app->autoMode, c.autoMode ? 1 : 0);
    input = 0;
  }
}

TEST_F(DateChangeTest, AMonthOutsideTheYearShowsNoDateAndIsStoredAs99) {
  app->layerFlags[kLayerMessage] = 0;
  const std::string before = app->buttons.GetTopContextName();
  // Picks a fixed illustration, as 0 would choose one by chance.
  app->game.flags[kFlagDateChangePicture] = 2;
  // 9005 splits into month 90 and day 5. The flags receive 99 and 1 at the end, so the day is
  // replaced together with the month.
  Open(9005);
  Step();
  EXPECT_NE(std::string(app->buttons.GetTopContextName()), "DATECHANGE");  // no window, no context
  // rfind with position 0 matches only at the start of the string, which makes this a prefix test:
  // no base picture of any month may be loaded.
  for (const std::string& load : recorder->Take()) EXPECT_EQ(load.rfind("cg DCBase", 0), std::string::npos);
  EXPECT_NE(Part(kDateIllustration), nullptr);
  // Relies on the part order, in which the date's parts run from the month's tens to the end and
  // the illustration lies outside that range.
  for (int part = kDateMonthTens; part < kDateChangeParts; ++part) EXPECT_EQ(Part(part), nullptr);
  input = kInputLeft;
  Step();
  input = 0;
  Step(2);
  EXPECT_EQ(app->game.flags[kFlagMonth], 99);
  EXPECT_EQ(app->game.flags[kFlagDay], 1);
  // No context was pushed, so closing must not pop one either; otherwise the scene would lose its
  // own.
  EXPECT_EQ(std::string(app->buttons.GetTopContextName()), before);
}

TEST_F(DateChangeTest, TheIllustrationFollowsFlag50AndANumberWithoutOneShowsNone) {
  struct Case {
    int32_t flag;
    int32_t slot;  // -1: none
    int32_t x, y;
  };
  // Numbers past 9 and negative ones show no illustration, but the page still opens with its date,
  // as the weekday check below confirms.
  for (const Case& c : {Case{1, 8, 0, 25}, Case{9, 14, 0, 0}, Case{4, 14, 118, 20},
                        Case{12, -1, 0, 0}, Case{-3, -1, 0, 0}}) {
    SCOPED_TRACE(c.flag);
    app->game.flags[kFlagDateChangePicture] = c.flag;
    Open(920);
    Step();
    const Sprite* art = Part(kDateIllustration);
    if (c.slot == -1) {
      EXPECT_EQ(art, nullptr);
    } else {
      ASSERT_NE(art, nullptr);
      EXPECT_EQ(art->image, c.slot);
      EXPECT_EQ(art->x, c.x);
      EXPECT_EQ(art->y, c.y);
    }
    EXPECT_NE(Part(kDateWeekday), nullptr);
    input = kInputLeft;
    Step();
    input = 0;
    Step(2);
  }
  // Flag 50 at 0 draws one of the first seven.
  app->game.flags[kFlagDateChangePicture] = 0;
  // The choice is random, so several pages are opened. Each illustration is recognised by its
  // position, which must match one of entries 1 to 7; 8 and 9 are not drawn by chance.
  for (int run = 0; run < 8; ++run) {
    Open(920);
    Step();
    const Sprite* art = Part(kDateIllustration);
    ASSERT_NE(art, nullptr);
    const int32_t x = art->x, y = art->y;
    bool found = false;
    for (int32_t n = 1; n <= 7; ++n) {
      DateIllustration d;
      FindDateIllustration(n, &d);
      found = found || (d.x == x && d.y == y);
    }
    EXPECT_TRUE(found) << x << "," << y;
    input = kInputLeft;
    Step();
    input = 0;
    Step(2);
  }
}

// Both use image slot 14: a resting cut-in takes its picture back when the page ends.
TEST_F(DateChangeTest, ARestingCutInHasItsPictureAgainAfterThePage) {
  Picture("ch20.kg", 200, 100, 0xFF3060A0u);
  // Puts the cut-in at rest without its entry: the picture is loaded into the slot, the parameters
  // are set and the switch is raised by hand.
  ASSERT_TRUE(app->loaders().LoadKG(kStanding, kCutInSlot));
  KGCutInOf(*app).Set(kStanding, 0, 0);
  app->kgCutInActive = 1;
  app->game.cutInKG = kStanding;
  app->layerFlags[kLayerCutIn] = 1;
  // Even with this illustration the page empties slot 14 when it closes, so the cut-in's picture
  // has to be loaded again from the id in cutInKG.
  app->game.flags[kFlagDateChangePicture] = 1;  // the illustration from slot 8
  Open(920);
  Step();
  input = kInputLeft;
  Step();
  input = 0;
  Step(2);
  ASSERT_EQ(app->game.stage, kStageScript);
  EXPECT_EQ(app->kgCutInActive, 1);
  EXPECT_EQ(app->layerFlags[kLayerCutIn], 1);
  EXPECT_EQ(app->game.cutInKG, kStanding);
  // An emptied slot reports width 0, so 200 shows that the picture itself is back and not just the
  // switch and the layer flag.
  EXPECT_EQ(app->images[kCutInSlot].GetDisplayWidth(), 200);
}

}  // namespace
}  // namespace interptest
