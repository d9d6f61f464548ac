// The configuration screen's button layout, read back from the top button context: which
// controls each page offers, which control shows each stored value, and the marker sprites.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/quillon.h"
#include "screens/config_screen_state.h"
#include "tests/app/layout_fixture.h"

namespace {

using Ids = std::vector<int32_t>;
using apptest::LayoutTest;

TEST_F(LayoutTest, ConfigurationPages) {
  struct Case {
    int32_t page;
    bool noQuickSave, fromTitle;
    Ids functions;  // the tab and function buttons, in order
  } cases[] = {
      {0, false, false, {2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {1, false, false, {1, 3, 4, 5, 6, 7, 8, 9, 10}},
      {2, true, false, {1, 2, 4, 5, 8, 9, 10}},
      {3, false, false, {1, 2, 3, 5, 6, 7, 8, 9, 10}},
      // From the title there is nothing to save, but a game to load.
      {1, false, true, {1, 3, 4, 5, 7, 8, 9, 10}},
      {0, true, true, {2, 3, 4, 5, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << " " << c.fromTitle);
    app = std::make_unique<CQuillon>();
    app->noQuickSave = c.noQuickSave;
    app->saveLoadScreen.fromTitle = c.fromTitle;
    app->SetConfigButtons(c.page);
    EXPECT_STREQ("SysCFG", app->buttons.GetTopContextName());
    Ids ids = TopIds();
    ids.resize(c.functions.size());
    EXPECT_EQ(c.functions, ids);
  }
  app = std::make_unique<CQuillon>();
  app->SetConfigButtons(3);
  EXPECT_EQ(9u, TopIds().size());  // tabs only
  for (int32_t page : {4, -1}) {
    app = std::make_unique<CQuillon>();
    app->SetConfigButtons(page);
    EXPECT_EQ(1u, app->buttons.GetDepth());
  }
}

// Which control shows each value of each two-way setting: the marked one, the other a button.
TEST_F(LayoutTest, MarkConfigOptionEveryPairBothValues) {
  struct Case {
    const char* setting;
    int32_t page;
    void (*set)(SystemData& s, int v);
    int32_t whenZero, whenSet;
  } cases[] = {
      {"displayMode", 0, [](SystemData& s, int v) { s.displayMode = v ? 2 : 0; }, 11, 13},
      {"screenEffects", 0, [](SystemData& s, int v) { s.screenEffects = uint8_t(v); }, 16, 17},
      {"skipEffects", 0, [](SystemData& s, int v) { s.skipEffects = uint8_t(v); }, 18, 19},
      {"stopAutoAtChoice", 0, [](SystemData& s, int v) { s.stopAutoAtChoice = uint8_t(v); }, 21, 20},
      {"stopSkipAtChoice", 0, [](SystemData& s, int v) { s.stopSkipAtChoice = uint8_t(v); }, 23, 22},
      {"autoSaveAtChoice", 0, [](SystemData& s, int v) { s.autoSaveAtChoice = uint8_t(v); }, 25, 24},
      {"autoCancel", 0, [](SystemData& s, int v) { s.autoCancel = uint8_t(v); }, 27, 26},
      {"showCount", 0, [](SystemData& s, int v) { s.showCount = uint8_t(v); }, 31, 30},
      {"skipOption", 1, [](SystemData& s, int v) { s.skipOption = uint8_t(v); }, 11, 12},
      {"readTextColour", 1, [](SystemData& s, int v) { s.readTextColour = uint8_t(v); }, 14, 13},
      {"antialias", 1, [](SystemData& s, int v) { s.antialias = uint8_t(v); }, 16, 15},
      {"textEdge", 1, [](SystemData& s, int v) { s.textEdge = v; }, 17, 18},
      {"textShadow", 1, [](SystemData& s, int v) { s.textShadow = uint8_t(v); }, 20, 19},
      {"voiceCutOnAdvance", 2, [](SystemData& s, int v) { s.voiceCutOnAdvance = uint8_t(v); }, 22, 21},
      {"voiceLoop", 2, [](SystemData& s, int v) { s.voiceLoop = uint8_t(v); }, 24, 23},
  };
  for (const Case& c : cases) {
    for (int v : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.setting << " = " << v);
      app = std::make_unique<CQuillon>();
      c.set(app->system, v);
      app->SetConfigButtons(c.page);
      const int32_t marked = v ? c.whenSet : c.whenZero;
      const int32_t other = v ? c.whenZero : c.whenSet;
      const Ids ids = TopIds();
      EXPECT_EQ(0, std::count(ids.begin(), ids.end(), marked));
      EXPECT_EQ(1, std::count(ids.begin(), ids.end(), other));
      // Some marker sprite sits where the marked control is.
      const plat::Rect place = [&] {
        app->MarkConfigOption(c.page, other);  // swap, then read the button's place
        plat::Rect r = app->buttons.Find(marked)->hit;
        app->MarkConfigOption(c.page, marked);
        return r;
      }();
      bool found = false;
      for (int32_t m : app->configScreen->marks) {
        const Sprite* s = m >= 0 ? app->GetSprite(1, m) : nullptr;
        if (s && s->used && s->x == place.left && s->y == place.top) found = true;
      }
      EXPECT_TRUE(found);
      const Ids after = TopIds();
      EXPECT_EQ(0, std::count(after.begin(), after.end(), marked));
    }
  }
}

// A switch is one button whose picture follows its value: marking it again after a flip cuts
// the other look, at the same place.
TEST_F(LayoutTest, ConfigurationSwitchesFollowTheirValue) {
  struct Case {
    int32_t page, id;
    uint8_t* (*field)(SystemData& s);
  } cases[] = {
      {0, 35, [](SystemData& s) { return &s.noQuery[1]; }},
      {0, 47, [](SystemData& s) { return &s.noQuery[13]; }},
      {2, 11, [](SystemData& s) { return &s.bgmOff; }},
      {2, 15, [](SystemData& s) { return &s.voiceOff; }},
      {2, 16, [](SystemData& s) { return &s.bgcvOff; }},
      {2, 35, [](SystemData& s) { return &s.charaVoiceOff[4]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << " " << c.id);
    app = std::make_unique<CQuillon>();
    app->SetConfigButtons(c.page);
    const ButtonRecord before = *app->buttons.Find(c.id);
    ASSERT_EQ(c.id, before.id);
    *c.field(app->system) = 1;
    app->MarkConfigOption(c.page, c.id);
    const ButtonRecord* after = app->buttons.Find(c.id);
    ASSERT_EQ(c.id, after->id);
    EXPECT_EQ(before.hit.left, after->hit.left);
    EXPECT_EQ(before.hit.top, after->hit.top);
    const int32_t afterTop = after->source[0].top;
    EXPECT_NE(before.source[0].top, afterTop);
    const Ids ids = TopIds();
    EXPECT_EQ(1, std::count(ids.begin(), ids.end(), c.id));
    // Built with the value set, the page shows the same look.
    app->SetConfigButtons(c.page);
    EXPECT_EQ(afterTop, app->buttons.Find(c.id)->source[0].top);
  }
}

TEST_F(LayoutTest, ConfigurationMarkersAreReplacedAndReleased) {
  app->SetConfigButtons(0);
  auto usedMarks = [&] {
    int n = 0;
    for (const Sprite& s : app->sprites1) n += s.used;
    return n;
  };
  const int first = usedMarks();
  EXPECT_EQ(9, first);  // eight pairs and the right-button row
  for (int i = 0; i < 5; ++i) app->MarkConfigOption(0, 13);
  EXPECT_EQ(first, usedMarks());
  app->MarkConfigOption(5, 13);   // no such page
  app->MarkConfigOption(-1, 13);
  app->MarkConfigOption(0, 99);   // no such control
  EXPECT_EQ(first, usedMarks());
  app->ReleaseConfigMarks();
  EXPECT_EQ(0, usedMarks());

  // Right-button action 1 has no control: the whole row is buttons.
  app = std::make_unique<CQuillon>();
  app->system.rightButtonAction = 1;
  app->SetConfigButtons(0);
  Ids ids = TopIds();
  for (int32_t id : {49, 51, 52, 53, 54, 55, 56})
    EXPECT_EQ(1, std::count(ids.begin(), ids.end(), id)) << id;
  app->system.rightButtonAction = 3;
  app->SetConfigButtons(0);
  ids = TopIds();
  EXPECT_EQ(0, std::count(ids.begin(), ids.end(), 52));
}

}  // namespace
