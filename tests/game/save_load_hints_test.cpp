// The demo's save and load screen in the whole application object: the button under the
// pointer shows the two hint lines the demo's hint file of the game's language gives its key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/demo_layout.h"
#include "tests/support/in_process_game.h"

namespace {

using namespace testenv::demo_layout;
using testenv::InProcessGame;
using testenv::Sandbox;

constexpr int32_t kSaveLoadStage = 17;

struct HintCase {
  const char* button;
  int x, y;
  const char* first;
  const char* second;
};

// The demo's texts of the screen's keys, split at their first dollar: the Japanese hint file's,
// since the game starts under no locale and so speaks Japanese.
const HintCase kHints[] = {
    {"copy", 927, 680, "コピー", "スロットを選び、コピー先の列を選びます"},
    {"delete", 1047, 680, "削除", "消すスロットを選びます"},
    {"quit", 1109, 680, "終了", "ゲームを終わります"},
    {"page tab 1", 570, 44, "ページ", "このページのスロットを表示します"},
    {"title", 1169, 680, "タイトル", "タイトル画面に戻ります"},
    {"close", 1229, 680, "閉じる", "来た画面に戻ります"},
    {"configuration", 397, 41, "設定", "設定画面を開きます"},
};

class SaveLoadHints : public ::testing::Test {
 protected:
  SaveLoadHints() : box(Sandbox::Install::demo) {
    box.skip_logos();
  }
  void SetUp() override {
    game = std::make_unique<InProcessGame>(box);
    ASSERT_TRUE(game->start()) << game->dump();
    ASSERT_TRUE(game->run_to_title_menu(300));
  }
  void TearDown() override { game.reset(); }
  // The texts of the hint lines shown: text sprites at the hint place, top line first.
  std::vector<std::string> HintLines() const {
    std::vector<std::string> lines;
    for (const testenv::SpriteView& s : game->sprites())
      if (s.kind == kSpriteText && s.x == 402 && (s.y == 663 || s.y == 683)) {
        if (s.y == 663) lines.insert(lines.begin(), s.text);
        else lines.push_back(s.text);
      }
    return lines;
  }
  Sandbox box;
  std::unique_ptr<InProcessGame> game;
};

TEST_F(SaveLoadHints, TheHoveredButtonShowsItsTwoHintLines) {
  game->click(kLoadX, kTitleMenuY);
  ASSERT_TRUE(game->run_until([&] { return game->stage() == kSaveLoadStage &&
                                           game->top_context() == "SAVELOAD"; }, 120));
  game->step(20);
  for (const HintCase& c : kHints) {
    game->pointer(c.x, c.y);
    game->step(4);
    EXPECT_EQ((std::vector<std::string>{c.first, c.second}), HintLines()) << c.button;
  }
}

}  // namespace
