// The character status screen in-process over the demo: a page built from its flags with the
// portrait's zoom, a tab clicked through the hit map rebuilding the page over the same pictures,
// and the close bringing the scene's picture back.
#include <gtest/gtest.h>

#include "screens/character_status.h"
#include "tests/screens/extras/extras_fixture.h"

namespace {

using extrastest::ExtrasGame;

// The flat top bands of the demo's status backgrounds and of its hill background (image id 2).
constexpr uint32_t kMaleBand = 0xFF3C46BEu;    // (60, 70, 190)
constexpr uint32_t kFemaleBand = 0xFFC84678u;  // (200, 70, 120)
constexpr uint32_t kHillBand = 0xFF285A32u;    // (40, 90, 50)
constexpr int kBandX = 1200, kBandY = 20;

class StatusScreen : public ExtrasGame {
 protected:
  const StatusScreenState& State() const {
    return static_cast<const StatusStage&>(*app->stages().Find(kStageStatus)).State();
  }
  Sprite* Holder(int h) const { return Held(State().layer[h], State().sprite[h]); }
};

TEST_F(StatusScreen, TabsRebuildThePageOverTheSamePicturesAndTheCloseRestoresTheScene) {
  app->game.backgroundId = 2;
  ASSERT_TRUE(app->loaders().LoadCG(2, 0));
  app->SetFlag(StatusGaugeFlag(0, 1), 3);   // page 0's second gauge at level 3
  app->SetFlag(StatusLineFlag(1, 6), 2);    // page 1's line 6 on its second alternative row
  game->step(2);
  ASSERT_TRUE(testenv::probe(game->last_frame(), kBandX, kBandY, kHillBand, 2));
  const std::vector<int32_t> below = game->stage_stack();

  ASSERT_TRUE(Open(30, kStatusRun)) << game->dump();
  game->step(2);
  EXPECT_TRUE(testenv::probe(game->last_frame(), kBandX, kBandY, kMaleBand, 2));
  EXPECT_EQ("STATUS", game->top_context());
  // Page 0: its title, ten lines and four gauges of five pips from the sheet, the portrait.
  EXPECT_EQ(1u + 10u + 20u, SpritesOf(0, kScreenChipSlot).size());
  ASSERT_EQ(1u, SpritesOf(0, kStatusPortraitSlot).size());
  const Sprite* title = Holder(StatusScreenState::kTitle);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(301, title->x);
  for (int j = 0; j < kStatusPips; ++j) {
    const Sprite* pip = Holder(StatusScreenState::kFirstPip + kStatusPips * 1 + j);
    ASSERT_NE(pip, nullptr);
    EXPECT_EQ(StatusPipSource(j, j == 2).top, pip->source.top) << j;
  }
  EXPECT_EQ(nullptr, Holder(StatusScreenState::kFirstPip + kStatusPips * 4));

  // A click on page 1's tab where only the hit map places it.
  const CDD9Texture* sheet = &app->images[kScreenChipSlot];
  const int32_t sheetWidth = sheet->GetDisplayWidth();
  game->click(360, 66);
  ASSERT_TRUE(game->run_until([&] { return State().page == 1 && game->sub_state(30) == kStatusRun; },
                              30))
      << game->dump();
  game->step(2);
  EXPECT_TRUE(testenv::probe(game->last_frame(), kBandX, kBandY, kFemaleBand, 2));
  EXPECT_EQ(sheetWidth, app->images[kScreenChipSlot].GetDisplayWidth());
  EXPECT_EQ(1u + 10u + 25u, SpritesOf(0, kScreenChipSlot).size());
  EXPECT_EQ(347, Holder(StatusScreenState::kTitle)->x);
  const Sprite* line6 = Holder(StatusScreenState::kFirstLine + 6);
  ASSERT_NE(line6, nullptr);
  EXPECT_EQ(StatusLineSource(6, 5).top, line6->source.top);  // page 1's row 2 gives index 5
  EXPECT_EQ(StatusLineSource(6, 5).left, line6->source.left);
  // The portrait grows onto its centre again: four times its size to its size over 30 frames.
  const Sprite* portrait = Holder(StatusScreenState::kPortrait);
  ASSERT_NE(portrait, nullptr);
  const plat::Rect& source = kStatusPortraitSource[1];
  EXPECT_EQ(4 * source.width(), portrait->width);
  EXPECT_EQ(source.width(), portrait->targetWidth);
  EXPECT_EQ(kStatusPortraitPlace[1].x + source.width() / 2, portrait->x);
  EXPECT_EQ(source.width() / 2, portrait->centreX);
  EXPECT_EQ(30u, portrait->motionEnd - portrait->motionStart);
  EXPECT_EQ(0, portrait->alpha);
  EXPECT_EQ(255, portrait->targetAlpha);
  // Page 1's tab is left out of the context now, page 0's is back.
  bool tab2 = false, tab3 = false;
  for (const ButtonRecord& b : game->top_buttons()) {
    tab2 = tab2 || b.id == 2;
    tab3 = tab3 || b.id == 3;
  }
  EXPECT_TRUE(tab2);
  EXPECT_FALSE(tab3);

  // The right button closes the screen on its release.
  game->button(1, true);
  game->step(3);
  EXPECT_EQ(30, game->stage());
  game->button(1, false);
  ASSERT_TRUE(game->run_until([&] { return game->stage() == kStageTitle; }, 10)) << game->dump();
  EXPECT_EQ(below, game->stage_stack());
  // The title below does not draw again by itself; the screen that opened the status screen
  // releases drawing when it comes back.
  EXPECT_TRUE(app->drawPaused);
  app->SetDrawPaused(false);
  game->step(3);
  EXPECT_TRUE(testenv::probe(game->last_frame(), kBandX, kBandY, kHillBand, 2));
  EXPECT_TRUE(SpritesOf(0, kScreenChipSlot).empty());
  EXPECT_EQ(0, app->images[kScreenChipSlot].GetDisplayWidth());
}

TEST_F(StatusScreen, TheSecondPictureSetFollowsFlag28) {
  app->SetFlag(28, 1);
  ASSERT_TRUE(Open(30, kStatusRun)) << game->dump();
  game->step(2);
  // The second set's male band is greener: (60, 150, 190).
  EXPECT_TRUE(testenv::probe(game->last_frame(), kBandX, kBandY, 0xFF3C96BEu, 2));
}

}  // namespace
