// The demo game in-process at its title, for the extras screens pushed over it: the screens'
// sprites by layer and image slot, and looks at the frames against the demo's own pictures.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/sandbox.h"

namespace extrastest {

class ExtrasGame : public ::testing::Test {
 protected:
  ExtrasGame() : box(testenv::Sandbox::Install::demo) {
    box.skip_logos();
  }
  void SetUp() override {
    game = std::make_unique<testenv::InProcessGame>(box);
    ASSERT_TRUE(game->start()) << game->dump();
    app = &game->app();
    ASSERT_TRUE(game->run_until([&] { return app->game.stage == kStageTitle; }, 120));
    game->step(30);
  }
  void TearDown() override { game.reset(); }

  // Pushes the stage over the title and runs it to the sub-state.
  ::testing::AssertionResult Open(int32_t stage, int32_t sub, int frames = 60) {
    game->push_stage(stage);
    return game->run_until([&] { return app->game.stage == stage && game->sub_state(stage) == sub; },
                           frames);
  }
  // The used sprites of a layer showing an image slot.
  std::vector<testenv::SpriteView> SpritesOf(int layer, int32_t slot) const {
    std::vector<testenv::SpriteView> out;
    for (const testenv::SpriteView& s : game->sprites())
      if (s.layer == layer && s.kind == kSpritePicture && s.slot == slot) out.push_back(s);
    return out;
  }
  // The sprite a screen holds, null for -1.
  Sprite* Held(int32_t layer, int32_t index) const {
    return index < 0 ? nullptr : app->GetSprite(layer, index);
  }

  testenv::Sandbox box;
  std::unique_ptr<testenv::InProcessGame> game;
  CQuillon* app = nullptr;
};

}  // namespace extrastest
