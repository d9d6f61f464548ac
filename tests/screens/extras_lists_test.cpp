// The extras lists' tables through the dispatcher: the tutorials offered by the persistent flag,
// the ending list's plates and buttons for its counts (inside the tables also for larger
// counts), the side stories' arithmetic, captions, tab masks and second label sheet, and the
// system-wide flag test.
#include <algorithm>
#include <string>
#include <vector>

#include "screens/ending_list.h"
#include "screens/hint_lines.h"
#include "screens/list_parts.h"
#include "screens/story_select.h"
#include "screens/tutorial_list.h"
#include "tests/screens/screen_fixture.h"

namespace {

using screentest::ScreenTest;
using Ids = std::vector<int32_t>;

// Each test writes its flags and counts first, then enters a stage, because the button lists and
// sprites it reads back are those present after entry. All three list stages are attached to the
// same app.
class ExtrasListsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    AttachTutorialListScreen(*app);
    AttachEndListScreen(*app);
    // The attach call returns the stage by reference. Its address is kept so that the story tests
    // can read the current tab, the sprite holders and the caption indices through State().
    storySelect = &AttachStorySelectScreen(*app);
    Picture("TutChip.kg", 816, 828, 0xFF405060u);
    Picture("EDChip.kg", 1280, 720, 0xFF405060u);
    Picture("SSChip.kg", 456, 418, 0xFF405060u);
    Picture("SSBase.kg", 1280, 720, 0xFF203040u);
  }
  // Init runs before Parse, so a text names only the keys a test cares about and the rest stay as
  // Init leaves them.
  void SetSST(const std::string& text) {
    app->specialScenes.Init();
    app->specialScenes.Parse(text.c_str());
  }
  // The stage entered afresh over the title, run until it waits for the player.
  void Enter(int32_t stage) {
    // A test may enter a stage several times. Emptying the context stack keeps the buttons of the
    // previous round from staying underneath the new ones.
    app->buttons.PopAll();
    app->game.stage = kStageTitle;
    // The state number is stored per stage and still holds the running state after an earlier
    // round, so it goes back to 0 before the push.
    app->game.subState[stage] = 0;
    app->PushGameStage(stage);
    Step(3);
  }
  // Returns ids in the order the button list is walked, not sorted. The expected lists therefore
  // check the order of creation as well, for example 2 before 1.
  Ids TopIds() {
    Ids ids;
    app->buttons.ForEachTopButton([&](const ButtonRecord& b) { ids.push_back(b.id); });
    return ids;
  }
  // Holds only what the layout tests compare: position and source rectangle. Image slot and colour
  // are not part of equality, so a sprite drawn from the wrong sheet would still match.
  struct Placed {
    int32_t x, y;
    plat::Rect source;
    bool operator==(const Placed& o) const {
      return x == o.x && y == o.y && source.left == o.source.left && source.top == o.source.top &&
             source.right == o.source.right && source.bottom == o.source.bottom;
    }
  };
  // Keeps the order in which UsedSprites gives the indices. Expected lists rely on this when they
  // name a plate before the picture that belongs to it.
  std::vector<Placed> LayerSprites(int layer) {
    std::vector<Placed> out;
    for (int i : UsedSprites(layer)) {
      const Sprite* s = app->GetSprite(layer, i);
      out.push_back({s->x, s->y, s->source});
    }
    return out;
  }
  StorySelectStage* storySelect = nullptr;
};

// Tutorial n has button id 12 + n, and flag value v offers tutorials 0 to v. The value 7 gives the
// same three as 2, so the list ends at id 14 however large the flag is.
TEST_F(ExtrasListsTest, TutorialsOfferedByThePersistentFlag) {
  const struct {
    int32_t flag;
    Ids ids;
  } cases[] = {{0, {2, 1, 12}}, {1, {2, 1, 12, 13}}, {2, {2, 1, 12, 13, 14}}, {7, {2, 1, 12, 13, 14}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    app->persistent.globalFlags[2] = c.flag;
    Enter(kStageTutorialList);
    ASSERT_EQ(app->game.subState[kStageTutorialList], kTutorialRunning);
    EXPECT_STREQ("TUTORIAL", app->buttons.GetTopContextName());
    EXPECT_EQ(c.ids, TopIds());
  }
  // Tutorial 0 shows only when hovered or pressed.
  EXPECT_EQ(-1, app->buttons.Find(12)->imageSlot[0]);
  // The last case of the loop left all three tutorials on the top context, so both buttons can
  // still be looked up here.
  EXPECT_EQ(kScreenChipSlot, app->buttons.Find(13)->imageSlot[0]);
}

// Movie m is reached when system flag 50 + m is 1, and its button id is 22 + m. Flags 50 and 54
// thus give buttons 22 and 26, while a locked movie gets no button at all.
TEST_F(ExtrasListsTest, MoviePlatesShowReachedMoviesAndLockTheOthers) {
  SetSST("moviecount=6\n");
  app->persistent.systemFlags[50] = 1;  // movie 0
  app->persistent.systemFlags[54] = 1;  // movie 4
  Enter(kStageEndList);
  ASSERT_EQ(app->game.subState[kStageEndList], kEndListRunning);
  EXPECT_STREQ("ENDLIST", app->buttons.GetTopContextName());
  EXPECT_EQ((Ids{1, 3, 22, 26}), TopIds());
  // Places run in rows of three, 330 apart across and 256 down. Movie 4 is in column 1 of row 1:
  // 156 + 330 = 486 and 117 + 256 = 373. A reached movie has two sprites, the picture 46 below its
  // plate; a locked one has a single sprite.
  const std::vector<Placed> expected = {
      {156, 117, {0, 42, 309, 84}},    {156, 163, {0, 295, 310, 470}},  // movie 0
      {486, 117, kLockedPlate},        {816, 117, kLockedPlate},
      {156, 373, kLockedPlate},                                          // movies 1..3
      {486, 373, {0, 210, 309, 252}},  {486, 419, {310, 470, 620, 645}},  // movie 4
      {816, 373, kLockedPlate},                                          // movie 5
  };
  EXPECT_EQ(expected, LayerSprites(0));
  EXPECT_TRUE(UsedSprites(1).empty());
}

TEST_F(ExtrasListsTest, EndingListCountsStayInsideTheTables) {
  // The defaults: no endings, no movies.
  Enter(kStageEndList);
  EXPECT_EQ((Ids{1, 3}), TopIds());
  EXPECT_TRUE(LayerSprites(0).empty());
  // More endings and movies than the layout has rows and places, all reached.
  app->game.subState[kStageEndList] = kEndListLeave;
  // One step in the leave state lets the stage finish its first visit before the counts change and
  // it is entered again.
  Step();
  SetSST("endingcount=9\nmoviecount=12\n");
  for (int f = 0; f < 100; ++f) app->persistent.systemFlags[f] = 1;
  Enter(kStageEndList);
  // Nine endings are cut to seven buttons, 7 to 13, and twelve movies to eight buttons, 22 to 29.
  // Sprites are limited further, to the six places of the layout.
  EXPECT_EQ((Ids{1, 3, 7, 8, 9, 10, 11, 12, 13, 22, 23, 24, 25, 26, 27, 28, 29}), TopIds());
  EXPECT_EQ(12u, LayerSprites(0).size());  // a plate and a picture for each of six places
}

// Only the value 1 counts as on, so flag 5 with value 2 is off. Numbers outside 0 to 999 are off
// too. The case 1 << 32 would become 0 if cut to 32 bits, and flag 0 is on, so it fails unless the
// full 64-bit number is range-checked.
TEST_F(ExtrasListsTest, SystemFlagIsOnOnlyAtOneInsideTheTable) {
  app->persistent.systemFlags[0] = 1;
  app->persistent.systemFlags[999] = 1;
  app->persistent.systemFlags[5] = 2;
  const struct {
    int64_t n;
    bool on;
  } cases[] = {{0, true}, {999, true}, {5, false}, {6, false}, {-1, false}, {1000, false},
               {int64_t(1) << 32, false}};
  for (const auto& c : cases) EXPECT_EQ(c.on, IsSystemFlagOn(*app, c.n)) << c.n;
}

// For tab 1, story 17 the flag is 300 + 60 + 17 = 377, as each tab takes 60 flags, and the part is
// 17 * 10 = 170.
TEST_F(ExtrasListsTest, StoryArithmeticWithTheDefaults) {
  const ListPart p = StoryPart(*app, 1, 17);
  EXPECT_EQ(22, p.act);
  EXPECT_EQ(110, p.scene);
  EXPECT_EQ(170, p.part);
  EXPECT_EQ(377, p.flag);
  EXPECT_EQ(41, kFirstStoryId + 17);
  // Key numbers count from one with two digits each: tab 1 becomes 02 and story 17 becomes 18.
  EXPECT_EQ("ssItem0218", StoryCaptionKey(1, 41));
  // These ids sit on the borders of the ranges: tabs 3 to 22, stories 24 to 83. An id outside the
  // known ones gives an empty key.
  const struct {
    int32_t id;
    const char* key;
  } keys[] = {{0, ""},         {1, "ssExit"},         {2, "ssGameEnd"},  {3, "ssTab1"},
              {22, "ssTab20"}, {23, "ssDisable"},     {24, "ssItem0201"}, {83, "ssItem0260"},
              {84, ""},        {-1, ""}};
  for (const auto& k : keys) EXPECT_EQ(k.key, StoryCaptionKey(1, k.id)) << k.id;
}

// The dollar itself belongs to neither half, and a later one stays in the second half as plain
// text. Without a dollar the second half is empty.
TEST_F(ExtrasListsTest, CaptionSplitsAtTheFirstDollar) {
  const struct {
    const char* text;
    const char* first;
    const char* second;
  } cases[] = {{"Upper$Lower", "Upper", "Lower"},
               {"One$Two$Three", "One", "Two$Three"},
               {"All on one line", "All on one line", ""},
               {"$Below", "", "Below"},
               {"", "", ""}};
  for (const auto& c : cases) {
    const HintLines lines = SplitHint(c.text);
    EXPECT_EQ(c.first, lines.first) << c.text;
    EXPECT_EQ(c.second, lines.second) << c.text;
  }
}

TEST_F(ExtrasListsTest, MaskedTabHasNoButtonWhileAnotherTabIsCurrent) {
  // The mask gives one flag number per tab, with -1 for a tab that needs none. Only tab 0 depends
  // on a flag, number 150.
  SetSST("sscount=3,5,2\nssflagmask=150,-1,-1\n");
  app->game.flags[150] = 0;
  Enter(kStageStorySelect);
  ASSERT_EQ(app->game.subState[kStageStorySelect], kStoryRunning);
  // Tab t has button id 3 + t. The current tab has no button, so id 3 would be absent here even
  // without the mask; the list after the click is what proves the masking.
  EXPECT_EQ((Ids{2, 1, 4, 5}), TopIds());
  // Tab 0 is current and shows its selected look at its place.
  const Sprite* selected = app->GetSprite(0, storySelect->State().holder[1].index);
  EXPECT_EQ(440, selected->x);
  EXPECT_EQ(96, selected->source.top);
  // Three stories, none unlocked: three locked looks at their places.
  const std::vector<Placed> locks = LayerSprites(1);
  ASSERT_EQ(3u, locks.size());
  EXPECT_TRUE((locks[2] == Placed{0, 163, kStoryLockedLook}));
  Click(600, 40);  // tab 1
  Step();
  EXPECT_EQ(1, storySelect->State().tab);
  EXPECT_EQ((Ids{2, 1, 5}), TopIds());
}

// Stories fill columns of 15 rows, 315 apart across and 36 down. Story 44 is row 14 of column 2:
// left 630, top 91 + 14 * 36 = 595. Story 45 opens column 3, where the label source starts again
// at 0, 0 on the other sheet.
TEST_F(ExtrasListsTest, FiftyStoriesUseTheSecondLabelSheetInTheFourthColumn) {
  SetSST("sscount=50\n");
  for (int f = 300; f < 350; ++f) app->persistent.systemFlags[f] = 1;
  Enter(kStageStorySelect);
  const auto loaded = [&](const char* name) {
    return std::count(media->loads.begin(), media->loads.end(), name) > 0;
  };
  EXPECT_TRUE(loaded("SSChip01.kg"));
  EXPECT_TRUE(loaded("SSChip02.kg"));
  EXPECT_EQ(52u, TopIds().size());  // end, leave and the 50 stories
  const struct {
    int32_t story, slot, left, top, sourceLeft, sourceTop;
  } cases[] = {{0, 14, 0, 91, 0, 0},        {44, 14, 630, 595, 624, 952},
               {45, 15, 945, 91, 0, 0},     {49, 15, 945, 235, 0, 272}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.story);
    const ButtonRecord* b = app->buttons.Find(kFirstStoryId + c.story);
    ASSERT_EQ(kFirstStoryId + c.story, b->id);
    EXPECT_EQ(c.slot, b->imageSlot[0]);
    EXPECT_EQ(c.left, b->hit.left);
    EXPECT_EQ(c.top, b->hit.top);
    EXPECT_EQ(c.sourceLeft, b->source[0].left);
    EXPECT_EQ(c.sourceTop, b->source[0].top);
    // Each label takes 68 rows of its sheet, two looks of 34 one above the other. Story 49 is row
    // 4, so its looks start at 272 and 306.
    EXPECT_EQ(c.sourceTop + 34, b->source[1].top);
  }
  // Locked looks go to layer 1, so an empty layer shows that flags 300 to 349 unlocked all fifty.
  EXPECT_TRUE(LayerSprites(1).empty());
}

TEST_F(ExtrasListsTest, HoveredStoryShowsItsCaptionInTwoLines) {
  SetSST("sscount=3\n");
  app->persistent.systemFlags[301] = 1;
  Enter(kStageStorySelect);
  // The hints are parsed straight into the stage's state. Key ssItem0102 is tab 0, story 1, the
  // story that flag 301 unlocks.
  storySelect->State().hints.Parse("ssItem0102=Upper line$Lower line\nssExit=Leave\n");
  const StoryPlace p = StoryPlaceOf(1);
  pointerX = p.hit.left + 10;
  pointerY = p.hit.top + 10;
  Step(2);
  const int32_t* caption = storySelect->State().caption;
  // The caption entries are sprite indices with -1 for none, so both are checked before they are
  // used to fetch sprites.
  ASSERT_NE(-1, caption[0]);
  ASSERT_NE(-1, caption[1]);
  const Sprite* upper = app->GetSprite(1, caption[0]);
  const Sprite* lower = app->GetSprite(1, caption[1]);
  EXPECT_EQ(kSpriteText, upper->kind);
  EXPECT_EQ(402, upper->x);
  EXPECT_EQ(663, upper->y);
  EXPECT_EQ(683, lower->y);
  EXPECT_EQ(std::u16string(u"Upper line"), std::u16string(upper->text.GetString()));
  EXPECT_EQ(std::u16string(u"Lower line"), std::u16string(lower->text.GetString()));
  EXPECT_EQ(0, upper->red);
  // Off every button: no caption.
  pointerX = 640;
  // Three stories occupy only the top of the leftmost column, so the middle of the screen has no
  // button under the pointer.
  pointerY = 400;
  Step(2);
  EXPECT_EQ(-1, storySelect->State().caption[0]);
  EXPECT_EQ(-1, storySelect->State().caption[1]);
}

}  // namespace
