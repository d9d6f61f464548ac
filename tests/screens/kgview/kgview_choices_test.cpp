// The character viewer's selection rules in-process: the steps of each level and their limits,
// deeper levels lowered by a shorter list, each character's record and the most-recent order.
#include <gtest/gtest.h>

#include <string>

#include "tests/screens/kgview/kgview_fixture.h"

namespace kgviewtest {
namespace {

// Character 0: three sizes; size 0 has clothes of five and of one emotion, size 2 five clothes
// entries of which the last has three emotions. Character 1 has one picture.
constexpr const char* kLists =
    "char\n{\n"
    "{\n"
    "  {\n    {\nkgvc0s0k0e0.kg\nkgvc0s0k0e1.kg\nkgvc0s0k0e2.kg\nkgvc0s0k1e0.kg\nkgvc0s0k1e1.kg\n}\n"
    "    {\nkgvc0s1k0e0.kg\n}\n  }\n"
    "  {\n    {\nkgvc0s1k0e0.kg\n}\n  }\n"
    "  {\n    {\nkgvc0s0k0e0.kg\n}\n{\nkgvc0s0k0e0.kg\n}\n{\nkgvc0s0k0e0.kg\n}\n{\nkgvc0s0k0e0.kg\n}\n"
    "    {\nkgvc0s0k0e0.kg\nkgvc0s0k0e1.kg\nkgvc0s0k0e2.kg\n}\n  }\n"
    "}\n"
    "{\n{\n{\nkgvc1s0k0e0.kg\n}\n}\n}\n"
    "}\n"
    "background\n{\nkgvbg1.png\nkgvbg2.png\nkgvbg3.png\n}\n";

class KGViewChoices : public KGViewTest {
 protected:
  KGViewChoices() { box.set_member("data.fpk", "kgv.conf", kLists); }
  void ShowCurrent() {
    if (!V().shown[V().current]) Click(kCharButtonX, kCharButtonY[V().current]);
    ASSERT_TRUE(V().shown[V().current]);
  }
};

TEST_F(KGViewChoices, StepsOfTenStopAtTheEndsOfTheList) {
  Enter();
  ShowCurrent();
  // Emotions of size 0, clothes 0: five entries.
  ClickGrid(2, 2);  // +1
  EXPECT_EQ(V().selection[2], 1);
  ClickGrid(2, 3);  // +10
  EXPECT_EQ(V().selection[2], 4);
  ClickGrid(2, 2);  // +1 at the end stays
  EXPECT_EQ(V().selection[2], 4);
  ClickGrid(2, 1);  // -1
  EXPECT_EQ(V().selection[2], 3);
  ClickGrid(2, 0);  // -10
  EXPECT_EQ(V().selection[2], 0);
  ClickGrid(2, 1);  // -1 at 0 stays
  EXPECT_EQ(V().selection[2], 0);
  // Backgrounds step whether or not a character shows: 3 entries.
  ClickGrid(3, 3);
  EXPECT_EQ(V().selection[3], 2);
  // The counter of a choice shows its index + 1: emotion "1", background "3".
  EXPECT_EQ(Chips(kScreenChipSlot, 365 + 18 * 3, 170).size(), 1u);
}

TEST_F(KGViewChoices, AShorterListLowersTheDeeperChoicesToItsLastEntry) {
  Enter();
  ShowCurrent();
  ClickGrid(0, 3);  // size 2
  ClickGrid(1, 3);  // clothes 4
  ClickGrid(2, 3);  // emotion 2
  ASSERT_EQ(V().selection[0], 2);
  ASSERT_EQ(V().selection[1], 4);
  ASSERT_EQ(V().selection[2], 2);
  ClickGrid(0, 0);  // size 0: two clothes entries, the last with one emotion
  EXPECT_EQ(V().selection[0], 0);
  EXPECT_EQ(V().selection[1], 1);
  EXPECT_EQ(V().selection[2], 0);
  EXPECT_EQ(V().record[0][1], 1) << "the record follows the selection";
  // A longer list later keeps the lowered choice as it is.
  ClickGrid(0, 3);
  EXPECT_EQ(V().selection[1], 1);
}

TEST_F(KGViewChoices, AHiddenCurrentCharacterTakesNoChoice) {
  Enter();
  // The first character stands on the stage from the start; her own button takes her off.
  ASSERT_TRUE(V().shown[0]);
  Click(kCharButtonX, kCharButtonY[0]);
  ASSERT_FALSE(V().shown[0]);
  ClickGrid(0, 2);
  EXPECT_EQ(V().selection[0], 0);
  ShowCurrent();
  ClickGrid(0, 2);
  EXPECT_EQ(V().selection[0], 1);
  // Its own button hides it again, and it stays current.
  Click(kCharButtonX, kCharButtonY[0]);
  EXPECT_FALSE(V().shown[0]);
  EXPECT_EQ(V().current, 0);
  ClickGrid(0, 2);
  EXPECT_EQ(V().selection[0], 1);
}

TEST_F(KGViewChoices, EachCharacterKeepsItsChoicesAndTheOrderFollowsTheSelection) {
  Enter();
  ShowCurrent();
  ClickGrid(2, 2);
  ClickGrid(2, 2);
  Click(kCharButtonX, kCharButtonY[1]);  // Sora: shown, current, at the front
  EXPECT_EQ(V().current, 1);
  EXPECT_TRUE(V().shown[1]);
  EXPECT_EQ(V().record[0][2], 2);
  EXPECT_EQ(V().selection[2], 0) << "Sora's own record";
  EXPECT_EQ((std::vector<int32_t>(V().order, V().order + 4)), (std::vector<int32_t>{1, 0, 2, 3}));
  Click(kCharButtonX, kCharButtonY[3]);
  EXPECT_EQ((std::vector<int32_t>(V().order, V().order + 4)), (std::vector<int32_t>{3, 1, 0, 2}));
  Click(kCharButtonX, kCharButtonY[0]);
  EXPECT_EQ((std::vector<int32_t>(V().order, V().order + 4)), (std::vector<int32_t>{0, 3, 1, 2}));
  EXPECT_EQ(V().selection[2], 2);
  // The marker moved with the current character; the fifth button selects nobody.
  const auto marker = Chips(kScreenChipSlot, 0, 776);
  ASSERT_EQ(marker.size(), 1u);
  EXPECT_EQ(marker[0].y, 131);
  Click(kCharButtonX, kCharButtonY[4]);
  EXPECT_EQ(V().current, 0);
  EXPECT_EQ((std::vector<int32_t>(V().order, V().order + 4)), (std::vector<int32_t>{0, 3, 1, 2}));
}

}  // namespace
}  // namespace kgviewtest
