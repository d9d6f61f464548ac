// The button tables the screens own (save and load, gallery and reminiscence, ending list,
// status, side stories, append scenarios), read back from the top button context.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "screens/append_scenario.h"
#include "screens/character_status.h"
#include "screens/ending_list.h"
#include "screens/gallery.h"
#include "screens/reminiscence.h"
#include "screens/save_load.h"
#include "screens/story_select.h"
#include "tests/app/layout_fixture.h"

namespace {

using Ids = std::vector<int32_t>;
using apptest::LayoutTest;

// A fresh application is built for each mode and tab, because the checks compare the whole id list
// of the top context and buttons from an earlier pass would spoil it. The list is compared in
// insertion order, so changing the order in which the screen adds its buttons fails the test even
// if the set stays the same.
TEST_F(LayoutTest, SaveAndLoad) {
  Ids functions{1, 3, 2, 4, 9, 10, 11};
  for (bool saveMode : {true, false}) {
    for (int32_t tab : {0, 19}) {
      SCOPED_TRACE(testing::Message() << saveMode << " " << tab);
      app = std::make_unique<CQuillon>();
      SetSaveLoadButtons(*app, saveMode, tab);
      Ids expected = functions;
      // Tab t has button 13 + t, and the selected tab gets none. With tab 0 the ids run 14 to 32,
      // with tab 19 they run 13 to 31.
      for (int32_t id = 13; id <= 32; ++id)
        if (id != tab + 13) expected.push_back(id);
      expected.push_back(5);
      EXPECT_EQ(expected, TopIds());
      // Picks a tab button that exists in either pass, since 13 is left out when tab 0 is
      // selected.
      EXPECT_EQ(26, app->buttons.Find(tab == 0 ? 14 : 13)->hit.top);
      const ButtonRecord* tab14 = app->buttons.Find(14);
      if (tab14->id == 14) {
        EXPECT_EQ(551, tab14->hit.left);
      }
    }
  }
  // From the title the load screen has no switch to saving.
  for (bool saveMode : {false, true}) {
    app = std::make_unique<CQuillon>();
    app->saveLoadScreen.fromTitle = 1;
    SetSaveLoadButtons(*app, saveMode, 3);
    // Presence is judged by the id in the record Find returns, not by a null pointer. With
    // fromTitle set, button 5 is expected in save mode and missing in load mode.
    EXPECT_EQ(saveMode, app->buttons.Find(5)->id == 5) << saveMode;
  }
  app = std::make_unique<CQuillon>();
  SetSaveLoadButtons(*app, true, 0);
  // Button 10 is taken out first so that adding it again is visible: it comes back as the last id,
  // at the same left edge of 964 that the full set-up gives it.
  app->buttons.Remove(10);
  AddSaveOperationButton(*app, 10);
  AddSaveOperationButton(*app, 5);  // not an operation: nothing added
  EXPECT_EQ(10, TopIds().back());
  EXPECT_EQ(964, app->buttons.Find(10)->hit.left);
  // The first and last valid rows. Row r has row button 33 + r and sub-button 45 + r, so the
  // sequence for row 7 ends in 40 and 52.
  for (int32_t row : {0, 7}) {
    ResetSaveRowButtons(*app, row);
    AddSaveRowButton(*app, row, 1);
    ResetSaveRowButtons(*app, row);  // removes the sub-button, keeps one row button
    AddSaveRowButton(*app, row, 0);
  }
  const Ids ids = TopIds();
  // Only the tail is compared. A leftover from the first round of row 7 would push the ids of row
  // 0 out of these four places.
  EXPECT_EQ((Ids{33, 45, 40, 52}), Ids(ids.end() - 4, ids.end()));
  // Rows are 67 pixels apart: row 7 starts at 98 + 469 = 567, and its sub-button 9 pixels lower at
  // 576.
  EXPECT_EQ(98 + 67 * 7, app->buttons.Find(40)->hit.top);
  EXPECT_EQ(107 + 67 * 7, app->buttons.Find(52)->hit.top);
  // Rows outside 0 to 7 and templates outside 0 to 1 must leave the context as it is, so the
  // button count is taken before these calls and compared after them.
  const size_t before = TopIds().size();
  ResetSaveRowButtons(*app, 8);
  ResetSaveRowButtons(*app, -1);
  AddSaveRowButton(*app, 0, 2);
  AddSaveRowButton(*app, 0, -1);
  AddSaveRowButton(*app, 8, 0);
  EXPECT_EQ(before, TopIds().size());
}

// Every look of the save and load screen is cut from its sheet where the sheet's table puts it:
// the normal and hover cells, the pressed look the normal one, all from image slot 8; a row has
// a hover look only.
TEST_F(LayoutTest, SaveAndLoadLooksComeFromTheSheetsTable) {
  using R = plat::Rect;
  struct Case {
    bool saveMode;
    int32_t id;
    R hit, normal, hover;
  };
  const R none{};
  // The tab entries 14 and 32 pin both spacings. On screen tabs are 37 pixels apart (551 + 18 * 37
  // = 1217), on the sheet 36 (36 + 18 * 36 = 684), so neighbouring 37-pixel cells share a column.
  // Button 5 is listed for both modes because its cells differ: left edge 445 when saving, 547
  // when loading.
  const Case cases[] = {
      {true, 1, {1206, 656, 1253, 704}, {744, 0, 791, 48}, {744, 48, 791, 96}},
      {true, 2, {1086, 656, 1133, 704}, {650, 0, 697, 48}, {650, 48, 697, 96}},
      {true, 3, {1146, 656, 1193, 704}, {697, 0, 744, 48}, {697, 48, 744, 96}},
      {true, 4, {346, 17, 448, 65}, {649, 144, 751, 192}, {649, 192, 751, 240}},
      {true, 5, {210, 17, 312, 65}, {445, 144, 547, 192}, {445, 192, 547, 240}},
      {false, 5, {210, 17, 312, 65}, {547, 144, 649, 192}, {547, 192, 649, 240}},
      {true, 9, {904, 656, 951, 704}, {791, 0, 838, 48}, {791, 48, 838, 96}},
      {true, 10, {964, 656, 1011, 704}, {838, 0, 885, 48}, {838, 48, 885, 96}},
      {true, 11, {1024, 656, 1071, 704}, {885, 0, 932, 48}, {885, 48, 932, 96}},
      {true, 14, {551, 26, 588, 63}, {36, 362, 73, 399}, {36, 325, 73, 362}},
      {true, 32, {1217, 26, 1254, 63}, {684, 362, 721, 399}, {684, 325, 721, 362}},
      {true, 33, {809, 98, 1254, 154}, none, {0, 56, 445, 112}},
      {true, 40, {809, 567, 1254, 623}, none, {0, 56, 445, 112}},
      {true, 45, {883, 107, 938, 122}, {595, 0, 650, 15}, {595, 15, 650, 30}},
      {false, 52, {883, 576, 938, 591}, {595, 45, 650, 60}, {595, 60, 650, 75}},
  };
  // Turns a rectangle into a vector, which EXPECT_EQ can compare and print corner by corner on
  // failure.
  auto corners = [](const R& r) { return std::vector<int>{r.left, r.top, r.right, r.bottom}; };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " save mode " << c.saveMode);
    app = std::make_unique<CQuillon>();
    // Tab 0 is selected, so id 13 has no button here and the table can only use tab ids from 14
    // up.
    SetSaveLoadButtons(*app, c.saveMode, 0);
    // Fills all eight rows whatever the case asks for, so that any id from 33 to 40 or 45 to 52
    // can be looked up below.
    for (int32_t row = 0; row < 8; ++row) {
      ResetSaveRowButtons(*app, row);
      // The protect switches take the mode's flag as their template: unprotected, protected.
      AddSaveRowButton(*app, row, c.saveMode ? 0 : 1);
    }
    const ButtonRecord* b = app->buttons.Find(c.id);
    // Stops the test if the record is not the one asked for, before its rectangles are compared.
    ASSERT_EQ(c.id, b->id);
    EXPECT_EQ(corners(c.hit), corners(b->hit));
    // An all-zero normal rectangle in the table marks a look without a picture. Such a button must
    // have slot -1 for normal and pressed, and its source rectangles for those looks are not
    // checked.
    const bool hoverOnly = c.normal.right == 0;
    EXPECT_EQ(hoverOnly ? -1 : 8, b->imageSlot[0]);
    EXPECT_EQ(8, b->imageSlot[1]);
    EXPECT_EQ(hoverOnly ? -1 : 8, b->imageSlot[2]);
    if (!hoverOnly) {
      EXPECT_EQ(corners(c.normal), corners(b->source[0]));
      EXPECT_EQ(corners(c.normal), corners(b->source[2]));
    }
    EXPECT_EQ(corners(c.hover), corners(b->source[1]));
  }
}

TEST_F(LayoutTest, GalleriesClampTheTabCount) {
  // Tab ids are page + 1 and the open page is left out: count 3 on page 1 gives 1 and 3. In the
  // gallery, button 21 appears when global flag 10 is set, while the replay cases show it with
  // that flag at 0. Button 22 appears when global flag 5 is 1; the last case shows that 2 does not
  // count.
  struct Case {
    bool gallery;
    int32_t count;
    int32_t page;
    int32_t global5, global10;
    Ids ids;
  } cases[] = {
      // Nine tabs at most: the gallery's tables hold nine groups.
      {true, 12, 0, 1, 1, {24, 26, 21, 22, 27, 28, 2, 3, 4, 5, 6, 7, 8, 9}},
      {true, 3, 1, 0, 1, {24, 26, 21, 27, 28, 1, 3}},
      {true, 2, 0, 1, 0, {24, 26, 22, 27, 28, 2}},
      {false, 12, 8, 1, 0, {24, 26, 21, 22, 27, 28, 1, 2, 3, 4, 5, 6, 7, 8}},
      {false, 0, 0, 2, 0, {24, 26, 21, 27, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gallery << " " << c.count);
    app = std::make_unique<CQuillon>();
    // The replay screen's count is the length of its character list.
    std::string list;
    for (int i = 0; i < c.count; ++i) list += (i ? "," : "") + std::to_string(i + 1);
    if (c.count == 0) list = "none";
    SetSST(c.gallery ? "cgcharcount=" + std::to_string(c.count) + "\n"
                     : "remicharcount=" + list + "\n");
    app->persistent.globalFlags[5] = c.global5;
    app->persistent.globalFlags[10] = c.global10;
    // The context is pushed here because SetButtons of these two stages adds to the current one.
    // The name check below confirms that the top context is still this one.
    app->buttons.Push("Gallery");
    if (c.gallery) {
      GalleryStage(*app).SetButtons(c.page);
    } else {
      ReminiscenceStage(*app).SetButtons(c.page);
    }
    EXPECT_STREQ("Gallery", app->buttons.GetTopContextName());
    EXPECT_EQ(c.ids, TopIds());
  }
}

TEST_F(LayoutTest, GalleryLooksComeFromThePartsSheet) {
  struct Case {
    bool gallery;
    int32_t id;
    plat::Rect hit, normal, hover;
  } cases[] = {
      {true, 24, {1206, 656, 1253, 704}, {356, 384, 403, 432}, {356, 432, 403, 480}},
      {true, 21, {346, 17, 448, 65}, {820, 192, 922, 240}, {820, 240, 922, 288}},
      {false, 21, {346, 17, 448, 65}, {718, 192, 820, 240}, {718, 240, 820, 288}},
      {false, 28, {944, 644, 1004, 717}, {463, 384, 523, 457}, {463, 457, 523, 530}},
      {true, 9, {28, 590, 181, 633}, {306, 86, 459, 129}, {306, 129, 459, 172}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gallery << " " << c.id);
    app = std::make_unique<CQuillon>();
    // Nine tabs in either notation, a number for the gallery and a nine-entry list for the replay
    // screen, so that tab 9 exists while page 0 is open.
    SetSST(c.gallery ? "cgcharcount=9\n" : "remicharcount=1,1,1,1,1,1,1,1,1\n");
    // Without this flag the gallery would have no button 21 to look up.
    app->persistent.globalFlags[10] = 1;
    app->buttons.Push("Gallery");
    if (c.gallery) GalleryStage(*app).SetButtons(0);
    else ReminiscenceStage(*app).SetButtons(0);
    const ButtonRecord* found = app->buttons.Find(c.id);
    ASSERT_NE(nullptr, found);
    const ButtonRecord& b = *found;
    auto same = [](const plat::Rect& a, const plat::Rect& e) {
      return a.left == e.left && a.top == e.top && a.right == e.right && a.bottom == e.bottom;
    };
    EXPECT_TRUE(same(b.hit, c.hit));
    EXPECT_TRUE(same(b.source[0], c.normal));
    EXPECT_TRUE(same(b.source[1], c.hover));
    EXPECT_TRUE(same(b.source[2], c.normal));
    EXPECT_EQ(8, b.imageSlot[0]);
  }
}

TEST_F(LayoutTest, EndingListByFlags) {
  // Ending i has id 7 + i and movie i has id 22 + i, shown when flag base + i * step is set; the
  // step is 1 unless the paritem key gives another. With base 10 and step 2, flags 10, 12 and 14
  // give 7, 8 and 9. Endings stop at seven even with a count of 40, and a flag number outside 0 to
  // 999 counts as unset: base 50 with step -60 puts the second movie at -10.
  struct Case {
    const char* sst;
    std::vector<int> flags;  // system flags set to 1
    Ids ids;
  } cases[] = {
      {"endingcount=3\nendingflagbase=10\n", {10, 11, 12, 13}, {1, 3, 7, 8, 9}},
      {"endingcount=3\nendingflagbase=10\nendingflagparitem=2\n", {10, 12, 14}, {1, 3, 7, 8, 9}},
      {"endingcount=3\nendingflagbase=10\n", {11}, {1, 3, 8}},
      {"endingcount=40\nendingflagbase=0\n", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 3, 7, 8, 9, 10, 11, 12, 13}},
      {"endingcount=3\nendingflagbase=999\n", {999}, {1, 3, 7}},  // 1000 and 1001 are no flags
      {"endingcount=3\nendingflagbase=2000\n", {}, {1, 3}},
      {"moviecount=9\nmovieflagbase=50\n", {50, 57}, {1, 3, 22, 29}},
      {"moviecount=2\nmovieflagbase=50\nmovieflagparitem=-60\n", {50}, {1, 3, 22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sst);
    app = std::make_unique<CQuillon>();
    SetSST(c.sst);
    for (int f : c.flags) app->persistent.systemFlags[f] = 1;
    EndListStage(*app).SetButtons(0);
    EXPECT_STREQ("ENDLIST", app->buttons.GetTopContextName());
    EXPECT_EQ(c.ids, TopIds());
  }
  EXPECT_EQ(-1, app->buttons.Find(29)->imageSlot[0]);
}

// A hit-map member: width, height, then one id byte per pixel.
std::string HitMap(uint32_t w, uint32_t h, const std::string& ids) {
  std::string out;
  // Writes each size as four bytes, lowest first: 1280 is 0x500 and becomes 00 05 00 00.
  for (uint32_t v : {w, h})
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
  return out + ids;
}

TEST_F(LayoutTest, StatusTabsAnswerThroughTheirMap) {
  // Row 0 of the map holds tabs 2, 3, 4 and 20 (no tab); the rest is 0xFF.
  std::string ids(1280 * 2, '\xFF');
  ids[0] = 2, ids[1] = 3, ids[2] = 4, ids[3] = 20;
  Pack("data.fpk", {{"status.hmp", HitMap(1280, 2, ids)}});
  StatusStage(*app).SetButtons(1);
  EXPECT_STREQ("STATUS", app->buttons.GetTopContextName());
  // Page p has button p + 2, so opening page 1 leaves out id 3.
  EXPECT_EQ((Ids{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}), TopIds());
  struct Case {
    // A map byte only counts if a button with that id exists: pixel 1 holds 3, the open page, and
    // pixel 3 holds 20, so both give -1. The point 700,560 lies below the two rows of the map and
    // must also give no hover.
    int32_t x, y, hover;
  } cases[] = {{0, 0, 2}, {1, 0, -1}, {2, 0, 4}, {3, 0, -1}, {0, 1, -1}, {700, 560, -1}};
  for (const Case& c : cases) {
    app->buttons.Update(0, c.x, c.y, false);
    EXPECT_EQ(c.hover, app->buttons.GetHoverId()) << c.x << "," << c.y;
  }
  app = std::make_unique<CQuillon>();
  // Pages outside 0 to 10 must not open a context, so the depth stays at the 1 of a new
  // application.
  StatusStage(*app).SetButtons(11);
  StatusStage(*app).SetButtons(-1);
  EXPECT_EQ(1u, app->buttons.GetDepth());
}

TEST_F(LayoutTest, SideStories) {
  // Story i has button 3 + i, left out for the open story. A mask entry names the script flag that
  // unlocks the story, and -1 means no condition: with 30,-1,31 and only flag 31 set, story 0 open
  // gives 4 and 5. With story 2 open and no flags set, only 4 remains.
  struct Case {
    const char* sst;
    int32_t story;
    std::vector<int> flags;  // script flags set to 1
    Ids ids;
  } cases[] = {
      {"sscount=1\n", 0, {}, {2, 1}},
      {"sscount=1,2,3\n", 1, {}, {2, 1, 3, 5}},
      {"sscount=1,2,3\nssflagmask=30,-1,31\n", 0, {31}, {2, 1, 4, 5}},
      {"sscount=1,2,3\nssflagmask=30,-1,31\n", 2, {}, {2, 1, 4}},
      // Tabs past the sixth have no button of their own.
      {"sscount=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\n", 5, {},
       {2, 1, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sst << " " << c.story);
    app = std::make_unique<CQuillon>();
    SetSST(c.sst);
    for (int f : c.flags) app->game.flags[f] = 1;
    StorySelectStage(*app).SetButtons(c.story);
    EXPECT_STREQ("STORYSELECT", app->buttons.GetTopContextName());
    EXPECT_EQ(c.ids, TopIds());
  }
  app = std::make_unique<CQuillon>();
  // Stories 6 and -1 lie just outside the six tabs and must open no context.
  StorySelectStage(*app).SetButtons(6);
  StorySelectStage(*app).SetButtons(-1);
  EXPECT_EQ(1u, app->buttons.GetDepth());
}

TEST_F(LayoutTest, AppendScenarios) {
  // The map is given as a C string, which ends at the first zero byte, so an id of 0 could not be
  // written this way.
  Pack("data.fpk", {{"as.hmp", HitMap(2, 1, "\x04\x01")}});
  AppendScenarioStage(*app).SetButtons(0);
  EXPECT_STREQ("AppendScenario", app->buttons.GetTopContextName());
  EXPECT_EQ((Ids{1, 3, 4, 5}), TopIds());
  EXPECT_EQ(14, app->buttons.Find(5)->imageSlot[1]);
  // Panel 1 hovers from the first sheet and is pressed from the second.
  EXPECT_EQ(8, app->buttons.Find(4)->imageSlot[1]);
  EXPECT_EQ(14, app->buttons.Find(4)->imageSlot[2]);
  // The pixel at 0,0 holds 4, so button 4 must be hovered through the map, wherever its panel is
  // drawn.
  app->buttons.Update(0, 0, 0, false);
  EXPECT_EQ(4, app->buttons.GetHoverId());
}

}  // namespace
