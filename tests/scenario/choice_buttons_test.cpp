// The choice screen's button layouts, read back from the top button context: one button per
// choice its layout shows, and the message window's functions beside them when asked.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/quillon.h"
#include "scenario/choice_screen.h"
#include "tests/app/layout_fixture.h"

namespace {

using Ids = std::vector<int32_t>;
using apptest::LayoutTest;

TEST_F(LayoutTest, Choices) {
  struct Case {
    int32_t count, layout;
    Ids ids;
    int32_t lastTop;
  } cases[] = {
      {1, 0, {19}, 64},
      {3, 0, {19, 20, 21}, 192},
      {5, 0, {19, 20, 21, 22, 23}, 320},
      {7, 0, {19, 20, 21, 22, 23}, 320},
      {3, 1, {19, 20, 21}, 196},
      {5, 1, {19, 20, 21}, 196},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.layout);
    app = std::make_unique<CQuillon>();
    ChoiceStage& choice = AttachChoiceScreen(*app);
    choice.Choice().count = c.count;
    choice.Choice().layout = c.layout;
    choice.SetButtons(0);
    EXPECT_STREQ("SELECT", app->buttons.GetTopContextName());
    EXPECT_EQ(c.ids, TopIds());
    const ButtonRecord* last = app->buttons.Find(c.ids.back());
    EXPECT_EQ(c.lastTop, last->hit.top);
    EXPECT_EQ(54, last->hit.height());
    EXPECT_EQ(242, last->hit.left);
    EXPECT_EQ(1038, last->hit.right);
    // Each choice is cut from the sheet's choice strip, whatever its place on screen.
    auto edges = [](const plat::Rect& r) {
      return std::vector<int>{r.left, r.top, r.right, r.bottom};
    };
    EXPECT_EQ((std::vector<int>{0, 289, 796, 343}), edges(last->source[0]));
    EXPECT_EQ((std::vector<int>{0, 343, 796, 397}), edges(last->source[1]));
    EXPECT_EQ((std::vector<int>{0, 289, 796, 343}), edges(last->source[2]));
  }
  ChoiceOf(*app).SetButtons(kChoiceWindowButtons | kChoiceRestricted);
  EXPECT_EQ((Ids{19, 20, 21, 8, 9, 1, 2, 3, 4, 18}), TopIds());
}

}  // namespace
