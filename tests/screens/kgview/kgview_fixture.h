// The character viewer entered in-process the way the player enters it: the demo install without
// logos, a route marked as seen so that the extras offer the viewer, the title's extras menu,
// then its viewer button.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "platform/input/input.h"
#include "platform/input/input_testing.h"
#include "screens/kgview.h"
#include "screens/kgview_conf.h"
#include "tests/support/in_process_game.h"
#include "tests/support/sandbox.h"

namespace kgviewtest {

constexpr int kExtrasX = 760, kMenuY = 630, kViewerX = 1090;
// Points on no button of the viewer (the panel's empty middle and its right side).
constexpr int kEmptyX = 1100, kEmptyY = 600;
// Button centres.
constexpr int kTitleX = 680, kTopY = 40;
constexpr int kHideX = 80, kHideY = 368, kResetY = 452;
constexpr int kCharButtonY[5] = {169, 250, 329, 409, 491};
constexpr int kCharButtonX = 1222;
// Grid cell centres: column x (-10, -1, +1, +10), row y (size .. face).
constexpr int kGridX[4] = {126, 158, 245, 278};
constexpr int kGridY[5] = {109, 151, 193, 235, 277};

class KGViewTest : public ::testing::Test {
 protected:
  explicit KGViewTest() : box(testenv::Sandbox::Install::demo) {
    box.skip_logos();
  }
  void SetUp() override {
    game = std::make_unique<testenv::InProcessGame>(box);
    ASSERT_TRUE(game->start()) << game->dump();
    app = &game->app();
    ASSERT_TRUE(game->run_until([&] { return game->top_context() == "Title"; }, 120));
    app->persistent.globalFlags[11] = 1;  // a route seen: the viewer is offered
  }
  void TearDown() override {
    plat::headless_key(plat::scan::left_shift, false);
    game.reset();
  }

  // From the title's main menu into the running viewer.
  void Enter() {
    game->click(kExtrasX, kMenuY);
    ASSERT_TRUE(game->run_until([&] { return game->top_context() == "Omake"; }, 60));
    game->step(2);
    game->click(kViewerX, kMenuY);
    ASSERT_TRUE(game->run_until(
        [&] { return app->game.stage == kStageKGView && Sub() == kKGViewRunning; }, 60));
    game->step(2);
  }
  int32_t Sub() const { return app->game.subState[kStageKGView]; }
  KGViewState& V() {
    return dynamic_cast<KGViewStage&>(*app->stages().Find(kStageKGView)).State();
  }
  // Sprites of layer 1 showing slot `slot` with that source's top-left corner.
  std::vector<testenv::SpriteView> Chips(int32_t slot, int left, int top) const {
    std::vector<testenv::SpriteView> out;
    for (const testenv::SpriteView& s : game->sprites())
      if (s.layer == 1 && s.kind == kSpritePicture && s.slot == slot && s.source.left == left &&
          s.source.top == top)
        out.push_back(s);
    return out;
  }
  void Click(int x, int y) {
    game->click(x, y);
    game->step(2);
  }
  void ClickGrid(int row, int column) { Click(kGridX[column], kGridY[row]); }
  void RightClick() {
    game->button(1, true);
    game->step(2);
    game->button(1, false);
    game->step(2);
  }

  testenv::Sandbox box;
  std::unique_ptr<testenv::InProcessGame> game;
  CQuillon* app = nullptr;
};

}  // namespace kgviewtest
