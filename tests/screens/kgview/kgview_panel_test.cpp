// The character viewer in-process: the drag and its limits, what never starts a drag, the panel
// switch of the right button while the buttons are disabled, reset with and without Shift, the
// return-to-title question answered No and a definition file that cannot be read.
#include <gtest/gtest.h>

#include <string>

#include "platform/dialog/dialog_testing.h"

#include "tests/screens/kgview/kgview_fixture.h"

namespace kgviewtest {
namespace {

class KGViewPanel : public KGViewTest {
 protected:
  void ShowCharacter(int n) {
    if (!V().shown[n]) Click(kCharButtonX, kCharButtonY[n]);
    ASSERT_TRUE(V().shown[n]);
  }
  // Presses the left button at (x, y), moves to (tx, ty) while it is held, then lets go.
  KGViewState::Point Drag(int x, int y, int tx, int ty) {
    game->pointer(x, y);
    game->step(2);
    game->button(0, true);
    game->step(2);
    EXPECT_EQ(Sub(), kKGViewDragging) << game->dump();
    game->pointer(tx, ty);
    game->step(2);
    const KGViewState::Point p = V().position[V().current];
    game->button(0, false);
    game->step(2);
    EXPECT_EQ(Sub(), kKGViewRunning);
    return p;
  }
};

TEST_F(KGViewPanel, ADragMovesTheCurrentCharacterWithinItsLimits) {
  Enter();
  ShowCharacter(0);
  // The demo's small pictures are 240 x 420: x stays in -120 .. 1400, y in 720 .. 1140.
  const int w = 240, h = 420;
  struct Case {
    int x, y, tx, ty;
    int expectX, expectY;
  };
  const Case cases[] = {
      {kEmptyX, kEmptyY, kEmptyX - 100, kEmptyY + 50, 540, 770},  // within the limits
      {kEmptyX, kEmptyY, 0, 0, -w / 2, 720},                        // left, never lifted
      {20, 90, 1279, 719, 1280 + w / 2, 720 + h},                   // right and down
  };
  for (const Case& c : cases) {
    V().position[0] = {640, 720};
    const KGViewState::Point p = Drag(c.x, c.y, c.tx, c.ty);
    EXPECT_EQ(p.x, c.expectX) << c.tx;
    EXPECT_EQ(p.y, c.expectY) << c.ty;
  }
  // The sprite stands at the picture's bottom centre.
  bool found = false;
  for (const testenv::SpriteView& s : game->sprites())
    if (s.layer == 0 && s.slot == kKGViewCharacterSlot && s.alpha == 255) {
      EXPECT_EQ(s.x, V().position[0].x - w / 2);
      EXPECT_EQ(s.y, V().position[0].y - h);
      found = true;
    }
  EXPECT_TRUE(found) << game->dump();
}

TEST_F(KGViewPanel, APressOverAButtonOrATapOrAHiddenCharacterStartsNoDrag) {
  Enter();
  // Hidden current character (taken off the stage by her own button): nothing.
  Click(kCharButtonX, kCharButtonY[0]);
  ASSERT_FALSE(V().shown[0]);
  game->pointer(kEmptyX, kEmptyY);
  game->step(2);
  game->button(0, true);
  game->step(2);
  EXPECT_EQ(Sub(), kKGViewRunning);
  game->button(0, false);
  game->step(2);
  ShowCharacter(0);
  // Over the photo button.
  game->pointer(80, 410);
  game->step(2);
  game->button(0, true);
  game->step(2);
  EXPECT_EQ(Sub(), kKGViewRunning);
  game->button(1, false);
  game->button(0, false);
  game->step(2);
  game->step(2);
  // A tap on empty space.
  game->tap(kEmptyX, kEmptyY);
  EXPECT_NE(Sub(), kKGViewDragging);
  EXPECT_EQ(V().position[0].x, 640);
}

TEST_F(KGViewPanel, TheRightButtonTogglesThePanelAlsoWhileTheButtonsAreDisabled) {
  Enter();
  ShowCharacter(0);
  ShowCharacter(1);
  RightClick();
  EXPECT_EQ(V().uiShown, 0);
  EXPECT_FALSE(app->buttons.IsEnabled());
  EXPECT_TRUE(Chips(kKGViewBaseSlot, 0, 0).empty());
  EXPECT_TRUE(Chips(kScreenChipSlot, 0, 776).empty()) << "no marker";
  EXPECT_TRUE(Chips(kScreenChipSlot, 365 + 18, 170).empty()) << "no counters";
  // The characters stay as they were placed: the other one still darkened.
  int darkened = 0;
  for (int k = 0; k < 4; ++k) {
    const Sprite* s = app->GetSprite(0, V().sprites[k].index);
    if (s && s->tintAmount == 128) ++darkened;
  }
  EXPECT_EQ(darkened, 1);
  // A left click on a (hidden) button does nothing now.
  Click(kCharButtonX, kCharButtonY[2]);
  EXPECT_FALSE(V().shown[2]);
  RightClick();
  EXPECT_EQ(V().uiShown, 1);
  EXPECT_TRUE(app->buttons.IsEnabled());
  EXPECT_EQ(Chips(kKGViewBaseSlot, 0, 0).size(), 1u);
}

TEST_F(KGViewPanel, ResetAloneResetsTheCurrentCharacterAndWithShiftEverything) {
  Enter();
  ShowCharacter(0);
  ShowCharacter(1);
  V().position[0] = {100, 800};
  V().position[1] = {900, 900};
  V().text = "Hello";
  ClickGrid(3, 2);  // background 2
  Click(kHideX, kResetY);
  EXPECT_FALSE(V().shown[1]);
  EXPECT_EQ(V().position[1].x, 640);
  EXPECT_EQ(V().position[1].y, 720);
  EXPECT_TRUE(V().shown[0]) << "only the current one";
  EXPECT_EQ(V().position[0].x, 100);
  EXPECT_EQ(V().text, "Hello");
  EXPECT_EQ(V().selection[3], 1);

  plat::headless_key(plat::scan::left_shift, true);
  game->step(2);
  Click(kHideX, kResetY);
  plat::headless_key(plat::scan::left_shift, false);
  for (int c = 0; c < 4; ++c) {
    EXPECT_FALSE(V().shown[c]) << c;
    EXPECT_EQ(V().position[c].x, 640) << c;
    EXPECT_EQ(V().order[c], c);
  }
  EXPECT_EQ(V().current, 0);
  EXPECT_EQ(V().text, "");
  EXPECT_EQ(V().selection[3], 0);
  EXPECT_EQ(V().speaker, 0);
}

TEST_F(KGViewPanel, TheTitleQuestionAnsweredNoKeepsEverything) {
  Enter();
  ShowCharacter(1);
  V().position[1] = {300, 760};
  // The question comes as its panel, or as a box where the install has no panel pictures.
  plat::headless_queue_message_box_answers({plat::IDCANCEL});
  Click(kTitleX, kTopY);
  game->step(10);
  if (app->game.stage == kStageQuery && game->boxes().empty()) game->key("cancel");
  ASSERT_TRUE(game->run_until(
      [&] { return app->game.stage == kStageKGView && Sub() == kKGViewRunning; }, 60));
  EXPECT_EQ(V().current, 1);
  EXPECT_TRUE(V().shown[1]);
  EXPECT_EQ(V().position[1].x, 300);
  EXPECT_EQ(game->top_context(), "KGView");
  EXPECT_EQ(app->game.bgmId, 1);
}

TEST_F(KGViewPanel, BackKeepsTheMusicAndHoldsDrawingForTheTitle) {
  Enter();
  Click(740, kTopY);
  ASSERT_TRUE(game->run_until([&] { return app->game.stage == kStageTitle; }, 10));
  EXPECT_EQ(Sub(), kKGViewSetUp);
  EXPECT_NE(game->top_context(), "KGView");
  EXPECT_EQ(app->game.bgmId, 1);
}

class KGViewWithoutDefinition : public KGViewTest {
 protected:
  KGViewWithoutDefinition() { box.remove_member("data.fpk", "kgv.conf"); }
};

TEST_F(KGViewWithoutDefinition, ShowsTheLiteralBoxAndReturnsToTheTitleWithTheMusicStopped) {
  game->click(kExtrasX, kMenuY);
  ASSERT_TRUE(game->run_until([&] { return game->top_context() == "Omake"; }, 60));
  game->step(2);
  game->click(kViewerX, kMenuY);
  ASSERT_TRUE(game->run_until([&] { return app->game.stage == kStageTitle &&
                                           app->game.subState[kStageTitle] == 0; }, 30));
  EXPECT_EQ(app->game.bgmId, -1);
  EXPECT_EQ(Sub(), kKGViewSetUp);
  bool shown = false;
  for (const plat::MessageBoxRecord& b : game->boxes())
    shown = shown || b.text == u"定義ファイルの読み込みが失敗しました";
  EXPECT_TRUE(shown);
  ASSERT_TRUE(game->run_until([&] { return game->top_context() == "Title"; }, 60));
}

}  // namespace
}  // namespace kgviewtest
