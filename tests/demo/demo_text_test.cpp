// The demo's pages as the message window draws them in each of its languages: every language's
// font list names an installed face, and every page of every part puts its text inside the
// window (the Japanese languages break their lines themselves, so a line too long would run off),
// and the novel page's continued line stays on the page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scenario/interpreter_state.h"
#include "tests/demo/demo_fixture.h"

namespace {

using namespace demotest;

constexpr uint32_t kShowMessage = 1;

// The window's text rows, above its buttons, and the columns a line must not reach.
constexpr int kTextTop = 560, kTextBottom = 680, kRightMargin = 1240;

class DemoText : public DemoGame {
 protected:
  // Pixels of the window's text rows far lighter than the window, in the colour of new text or
  // of text read before, and those in the right margin.
  void Ink(int* all, int* margin) const {
    const testenv::Frame f = game->last_frame();
    *all = *margin = 0;
    for (int y = kTextTop; y < kTextBottom; ++y)
      for (int x = 0; x < f.width; ++x) {
        const uint32_t p = f.at(x, y);
        const bool light = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 450;
        if (!light) continue;
        ++*all;
        if (x >= kRightMargin) ++*margin;
      }
  }
};

// The storyteller's continued sentence goes on at the end of the page's last line, and stays on
// the page in every language.
TEST_F(DemoText, TheContinuedNovelLineStaysOnThePage) {
  const struct {
    const char* lang;
    const char* continued;
  } kCases[] = {{"en", ", Nobody"}, {"ja", ",\xE8\xAA\xB0\xE3\x82\x82"}, {"ja_alt", ",\xE8\xAA\xB0\xE3\x82\x82"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lang);
    app->SetLanguage(c.lang);
    app->system.textSpeed = app->system.novelTextSpeed = 0;
    ASSERT_NO_FATAL_FAILURE(StartNewGame(0, 23, 0));  // the storyteller
    bool shown = false;
    for (int n = 0; n < 2000 && !shown; ++n) {
      if (At(kScriptPage) && Page().rfind(c.continued, 0) == 0) {
        shown = true;
        break;
      }
      if (At(kScriptPageWait)) {
        game->key_down("mespg");
        game->step();
        game->key_up("mespg");
      }
      game->step();
    }
    ASSERT_TRUE(shown) << Page();
    ASSERT_TRUE(game->run_until([&] { return At(kScriptPageWait); }, 60));
    game->step(2);
    // The novel page's lines run from y 26 downwards; none reaches the right margin.
    const testenv::Frame f = game->last_frame();
    int ink = 0, margin = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < f.width; ++x) {
        const uint32_t p = f.at(x, y);
        if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) <= 450) continue;
        ++ink;
        if (x >= kRightMargin) ++margin;
      }
    EXPECT_GT(ink, 500);
    EXPECT_EQ(0, margin);
  }
}

TEST_F(DemoText, EveryPageOfEveryLanguageDrawsInsideTheWindow) {
  // A name as long as the Japanese pages are written for.
  std::strcpy(app->system.playerName, "ミカエラ");
  ASSERT_NO_FATAL_FAILURE(StartNewGame());
  ASSERT_TRUE(ToPage());  // the message screen is entered and its window shown
  app->system.textSpeed = app->system.novelTextSpeed = 0;  // every page whole at once
  const struct {
    int act, scene, part;
  } kParts[] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 1, 0}, {0, 1, 1}, {0, 1, 2},
                {0, 1, 3}, {0, 1, 4}, {0, 2, 0}, {0, 3, 0}, {22, 0, 0}};
  for (const char* lang : {"en", "ja", "ja_alt"}) {
    app->SetLanguage(lang);
    ASSERT_NE(app->currentLanguage, nullptr);
    EXPECT_FALSE(app->FirstInstalledFont(app->currentLanguage->fontface).IsEmpty()) << lang;
    int pages = 0;
    for (const auto& p : kParts) {
      ASSERT_TRUE(script->Load(p.act, p.scene, p.part));
      while (const ScriptCommand* c = script->NextCommand()) {
        if (c->opcode != kShowMessage) continue;
        // The message screen lays the page out as if the script had just shown it.
        app->game.subState[kStageScript] = kScriptPage;
        ASSERT_TRUE(game->run_until([&] { return At(kScriptPageWait); }, 10));
        game->step();
        int all = 0, margin = 0;
        Ink(&all, &margin);
        const std::string text = Utf8(script->GetText(uint32_t(c->argument)));
        EXPECT_GT(all, 200) << lang << ": " << text;
        EXPECT_EQ(margin, 0) << lang << ": " << text;
        ++pages;
      }
    }
    EXPECT_EQ(pages, 20) << lang;
  }
  EXPECT_TRUE(game->boxes().empty()) << game->dump();
}

}  // namespace
