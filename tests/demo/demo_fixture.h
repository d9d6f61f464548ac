// The demo game as a test plays it: the whole application object in-process over a copy of the
// built install folder, a new game started the way the title starts one, pages turned by the
// test, and looks at the composed frames against the demo's own pictures.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scenario/interpreter_state.h"
#include "app/quillon.h"
#include "platform/text/text.h"
#include "scenario/script.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/sandbox.h"

namespace demotest {

// A point of every background's flat top band, clear of the status bar and the window.
constexpr int kBandX = 1200, kBandY = 30;

inline std::string Utf8(const CKMStringU& s) {
  return s.GetString() ? plat::utf16_to_utf8(std::u16string(s.GetString())) : "";
}

class DemoGame : public ::testing::Test {
 protected:
  // The tests' copy of the install by default (backgrounds told apart by their top band).
  explicit DemoGame(testenv::Sandbox::Install install = testenv::Sandbox::Install::demo)
      : box(install) {}
  void SetUp() override {
    game = std::make_unique<testenv::InProcessGame>(box);
    ASSERT_TRUE(game->start()) << game->dump();
    app = &game->app();
    script = GetScript(*app);
    ASSERT_NE(script, nullptr);
    game->step(2);
    // The route is read in English; the name entry then chooses between the Japanese texts.
    app->SetLanguage("en");
  }
  void TearDown() override { game.reset(); }

  // As the title starts a new game, at the route's start or, as a replay does, at a part.
  void StartNewGame(int act = 0, int scene = 0, int part = 0) {
    app->ResetGameState();
    app->InitNewGame();
    ASSERT_TRUE(script->Load(act, scene, part));
    ASSERT_TRUE(app->ResumeScene());
  }
  int32_t Sub() const { return app->game.subState[kStageScript]; }
  bool At(int32_t sub) const { return app->game.stage == kStageScript && Sub() == sub; }
  // Frames until the interpreter shows its next page.
  ::testing::AssertionResult ToPage(int frames = 200) {
    return game->run_until([&] { return At(kScriptPage); }, frames);
  }
  // The player reads the page to its end and turns it with the page key (pressed for one
  // frame, so that the next page is not missed).
  void TurnPage() {
    ASSERT_TRUE(At(kScriptPage)) << game->dump();
    ASSERT_TRUE(game->run_until([&] { return At(kScriptPageWait); }, 600));
    game->key_down("mespg");
    game->step();
    game->key_up("mespg");
    ASSERT_FALSE(At(kScriptPageWait)) << Page() << "\n" << game->dump();
  }
  // The text of the page shown, as the scenario holds it.
  std::string Page() const {
    const ScriptCommand* c = script->GetCurrentCommand();
    return c ? Utf8(script->GetText(uint32_t(c->argument))) : "";
  }
  // The background's own pixel, from its picture in the install folder.
  uint32_t BackgroundPixel(const std::string& member, int x, int y) const {
    testenv::Frame picture;
    EXPECT_TRUE(testenv::decode_frame(box.members("cg.fpk").at(member), &picture)) << member;
    return picture.pixels.empty() ? 0 : picture.at(x, y);
  }
  ::testing::AssertionResult Shows(const std::string& background) const {
    return testenv::probe(game->last_frame(), kBandX, kBandY,
                          BackgroundPixel(background, kBandX, kBandY));
  }
  // The standing-character slot showing a picture at a place, -1 when none.
  int SlotShowing(int32_t image, int32_t place) const {
    for (int i = 0; i < kKGSlotCount; ++i)
      if (app->standing().Slots()[i].used && app->game.kgImage[i] == image &&
          app->game.kgPosition[i] == place)
        return i;
    return -1;
  }
  int UsedSlots() const {
    int n = 0;
    for (const KGSlot& k : app->standing().Slots()) n += k.used ? 1 : 0;
    return n;
  }
  // Frames the interpreter stays in a sub-state, at most max.
  int FramesIn(int32_t sub, int max) {
    int n = 0;
    while (At(sub) && n < max) {
      game->step();
      ++n;
    }
    return n;
  }

  testenv::Sandbox box;
  std::unique_ptr<testenv::InProcessGame> game;
  CQuillon* app = nullptr;
  CScript* script = nullptr;
};

}  // namespace demotest
