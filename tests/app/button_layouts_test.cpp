// The message window's button layouts, read back from the top button context.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "tests/app/layout_fixture.h"

namespace {

using Ids = std::vector<int32_t>;
using apptest::LayoutTest;

// Builds the layout in a fresh application for each setting and compares the button ids in order;
// without quick save, ids 5, 6, 13 and 14 are missing.
TEST_F(LayoutTest, MessageWindow) {
  const Ids all{5, 6, 8, 9, 1, 2, 3, 13, 14, 4, 18};
  const Ids restricted{8, 9, 1, 2, 3, 4, 18};
  for (bool noQuickSave : {false, true}) {
    app = std::make_unique<CQuillon>();
    app->noQuickSave = noQuickSave;
    app->SetMessageButtons();
    EXPECT_EQ(noQuickSave ? restricted : all, TopIds());
    app->SetMessageButtons();  // "Message" on top already
    // The root context plus one "Message": the second call refills the context instead of pushing
    // another.
    EXPECT_EQ(2u, app->buttons.GetDepth());
    EXPECT_EQ(noQuickSave ? restricted : all, TopIds());
  }
  // The application left over from the loop is the restricted one, and the checks below run on it.
  const ButtonRecord* qsave = app->buttons.Find(8);
  EXPECT_EQ(819, qsave->hit.left);
  EXPECT_EQ(719, qsave->hit.bottom);
  EXPECT_EQ(0x00400000u, qsave->keyBit);  // "config"
  EXPECT_EQ(5, qsave->imageSlot[1]);
  EXPECT_EQ(qsave->source[0].top + 26, qsave->source[1].top);

  // Shown twice on purpose: id 10 must still appear once.
  app->ShowExtraMessageButton(true);
  app->ShowExtraMessageButton(true);
  const Ids withExtra = TopIds();
  EXPECT_EQ(1, std::count(withExtra.begin(), withExtra.end(), 10));
  app->ShowExtraMessageButton(false);
  EXPECT_EQ(restricted, TopIds());
}

TEST_F(LayoutTest, GetFlagRanges) {
  app->persistent.globalFlags[19] = 7;
  // A decoy: flag 19 must come from the persistent flags, while 20 to 999 come from the game's.
  app->game.flags[19] = 8;
  app->game.flags[kFlagStatusBarSwitch] = 9;
  app->game.flags[999] = 10;
  EXPECT_EQ(7, app->GetFlag(19));
  EXPECT_EQ(9, app->GetFlag(20));
  EXPECT_EQ(10, app->GetFlag(999));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(-1, app->GetFlag(1000));
  ASSERT_EQ(1u, Boxes().size());
  EXPECT_EQ("scrInvalidFlagNoGetFlag", Utf8(Boxes()[0].text));
}

}  // namespace
