// The title's three menus as the title stage lays them out, read back from the top context.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/quillon.h"
#include "screens/title.h"
#include "tests/app/layout_fixture.h"

namespace {

using Ids = std::vector<int32_t>;

// Each test builds a TitleStage over the fixture's app, calls SetButtons with a menu number and
// reads the result from the top context, without stepping a frame. Menu 0 is named "Title", 1
// "Omake" and 2 "Init". The first test checks which ids are present and in what order, the second
// where their images lie on the sheet.
class TitleButtonsTest : public apptest::LayoutTest {};

TEST_F(TitleButtonsTest, TitleModesAndExtrasUnlocks) {
  TitleStage(*app).SetButtons(0);
  EXPECT_STREQ("Title", app->buttons.GetTopContextName());
  EXPECT_EQ((Ids{1, 2, 5, 4, 6, 7}), TopIds());
  EXPECT_EQ(611, app->buttons.Find(7)->hit.top);
  TitleStage(*app).SetButtons(2);
  EXPECT_STREQ("Init", app->buttons.GetTopContextName());
  EXPECT_EQ((Ids{1, 3}), TopIds());

  // A route flag puts 1, 2, 6 in front and 4 last. Flag 5 adds 3 only at exactly 1; id 8 needs
  // that and content 1 together, so {14, 0, true} has no 8.
  struct Case {
    int routeFlag;  // one of 11..14 set to 1; 0 none
    int32_t global5;
    bool content1;
    Ids ids;
  } cases[] = {
      {0, 0, false, {9, 10}},
      {11, 0, false, {1, 2, 6, 9, 10, 4}},
      {14, 0, true, {1, 2, 6, 9, 10, 4}},
      {0, 1, false, {3, 9, 10}},
      {0, 1, true, {3, 9, 10, 8}},
      {12, 1, true, {1, 2, 3, 6, 9, 10, 8, 4}},
      {0, 2, true, {9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.routeFlag << " " << c.global5 << " " << c.content1);
    // A new app for each case, so that neither flags nor button contexts carry over from the case
    // before.
    app = std::make_unique<CQuillon>();
    if (c.routeFlag) app->persistent.globalFlags[c.routeFlag] = 1;
    app->game.flags[c.routeFlag ? c.routeFlag : 12] = 1;  // the live copy never counts
    app->persistent.globalFlags[5] = c.global5;
    app->env.dlcPresent[1] = c.content1;
    TitleStage(*app).SetButtons(1);
    EXPECT_STREQ("Omake", app->buttons.GetTopContextName());
    EXPECT_EQ(c.ids, TopIds());
  }
}

// The title's chips are packed in columns of a 512x728 sheet, away from the buttons' places.
TEST_F(TitleButtonsTest, TitleMenusTakeTheirLooksFromTheTitleSheet) {
  struct Case {
    int32_t mode, id;
    // The hover image starts where the normal one ends: for button 1 of menu 0, rows 0 to 52 and
    // then 52 to 104.
    plat::Rect normal, hover;
  } cases[] = {
      {0, 1, {0, 0, 174, 52}, {0, 52, 174, 104}},
      {0, 4, {0, 208, 145, 260}, {0, 260, 145, 312}},
      {0, 7, {0, 520, 175, 572}, {0, 572, 175, 624}},
      {1, 8, {349, 0, 505, 77}, {349, 77, 505, 154}},
      {1, 10, {175, 624, 262, 676}, {175, 676, 262, 728}},
      {1, 4, {175, 520, 320, 572}, {175, 572, 320, 624}},
      {2, 1, {0, 416, 113, 468}, {0, 468, 113, 520}},
      {2, 3, {175, 624, 262, 676}, {175, 676, 262, 728}},
  };
  auto same = [](const plat::Rect& a, const plat::Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.id);
    app = std::make_unique<CQuillon>();
    // These unlocks are needed for the menu 1 rows: without them ids 8 and 4 are not in the menu.
    app->persistent.globalFlags[5] = 1;
    app->persistent.globalFlags[11] = 1;
    app->env.dlcPresent[1] = 1;
    TitleStage(*app).SetButtons(c.mode);
    const ButtonRecord* b = app->buttons.Find(c.id);
    ASSERT_EQ(c.id, b->id);
    EXPECT_TRUE(same(c.normal, b->source[0]));
    EXPECT_TRUE(same(c.hover, b->source[1]));
    // The third source repeats the normal image, so only the hover state looks different.
    EXPECT_TRUE(same(c.normal, b->source[2]));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(8, b->imageSlot[i]);
    EXPECT_EQ(0u, b->keyBit);
  }
}

}  // namespace
