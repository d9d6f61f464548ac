// The character viewer in-process: its set-up, the choices and their limits, the characters'
// records and order, the drag and its limits, the panel switch, reset, the question and a
// definition that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/screens/kgview/kgview_fixture.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/test_env.h"

namespace kgviewtest {
namespace {

TEST_F(KGViewTest, SetUpShowsThePanelCountersAndMarkerAndAddsTheButtonsInOrder) {
  Enter();
  EXPECT_EQ(game->top_context(), "KGView");
  std::vector<int32_t> ids;
  for (const ButtonRecord& b : game->top_buttons()) ids.push_back(b.id);
  const std::vector<int32_t> expected = {1,  2,  3,  4,  5,  6,  31, 33, 34, 35, 36, 37, 19, 7,
                                         13, 25, 21, 9,  15, 27, 22, 10, 16, 28, 23, 11, 17, 29,
                                         24, 12, 18, 30, 32};
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(Chips(kKGViewBaseSlot, 0, 0).size(), 1u) << "the panel";
  const auto marker = Chips(kScreenChipSlot, 0, 776);
  ASSERT_EQ(marker.size(), 1u);
  EXPECT_EQ(marker[0].x, 1168);
  EXPECT_EQ(marker[0].y, 131);
  // Five counters showing "1" at x 210.
  const auto ones = Chips(kScreenChipSlot, 365 + 18, 170);
  ASSERT_EQ(ones.size(), 5u);
  for (const auto& s : ones) EXPECT_EQ(s.x, 210);
  EXPECT_EQ(app->game.bgmId, 1);
  EXPECT_FALSE(app->drawPaused);
  EXPECT_EQ(V().name, "ユキ");
}

// Every look the viewer's buttons cut from the demo's sheet, as their records hold them: the
// character buttons shown and not shown, the message window's switch off and on.
constexpr int kDemoCharacters = 3;  // Yuki, Sora and the lantern (demo/data/kgv.conf)
TEST_F(KGViewTest, EveryLookOfEveryButtonCarriesItsWordsOnACellOfItsOwn) {
  testenv::Frame sheet;
  ASSERT_TRUE(testenv::decode_frame(
      testenv::read_file(std::filesystem::path(QUILLON_BINARY_DIR) / "demo/work/kgchip.png"),
      &sheet));
  Enter();
  auto check = [&](const char* when) {
    for (const ButtonRecord& b : game->top_buttons())
      for (int look = 0; look < 2; ++look) {
        const plat::Rect& r = b.source[look];
        // A character button's cell lies 8 pixels inside its look: the marker shows around it.
        const int in = b.id >= kKGViewFirstCharButton && b.id <= kKGViewLastCharButton ? 8 : 0;
        // The demo has three characters: the buttons past them are empty places, no blank
        // buttons.
        if (b.id >= kKGViewFirstCharButton + kDemoCharacters && b.id <= kKGViewLastCharButton) {
          for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
              if (sheet.at(x, y) >> 24 != 0) {
                ADD_FAILURE() << when << ": button " << b.id << " is not an empty place";
                return;
              }
          continue;
        }
        EXPECT_TRUE(testenv::labelled_cell(sheet, r.left + in, r.top + in, r.right - in,
                                           r.bottom - in))
            << when << ": button " << b.id << (look ? " hover" : " normal");
      }
  };
  check("on entry");
  for (int c = 1; c < 4; ++c) Click(kCharButtonX, kCharButtonY[c]);
  Click(1241, 691);
  ASSERT_EQ(V().messageWindowShown, 1);
  check("four characters and the window shown");
}

TEST_F(KGViewTest, AnEnglishGameNamesTheCharactersInEnglish) {
  app->SetLanguage("en");
  Enter();
  EXPECT_EQ(V().name, "Yuki");
  ASSERT_GE(V().definition.names.size(), 2u);
  EXPECT_EQ(V().definition.names[1], "Sora");
  // The same pictures as the Japanese definition's.
  ASSERT_EQ(V().definition.characters.size(), 4u);
  EXPECT_EQ(V().definition.characters[0][0][0].size(), 3u);
  EXPECT_EQ(V().definition.backgrounds.size(), 3u);
}

}  // namespace
}  // namespace kgviewtest

namespace kgviewtest {
namespace {

std::vector<std::string> HintLines(const testenv::InProcessGame& game) {
  std::vector<std::pair<int, std::string>> lines;
  for (const testenv::SpriteView& s : game.sprites())
    if (s.layer == 1 && s.kind == kSpriteText && s.x == 835) lines.emplace_back(s.y, s.text);
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.second);
  return out;
}

TEST_F(KGViewTest, TheHoveredButtonsHintShowsInTwoLinesAndGoesWithThePointer) {
  Enter();
  // The game speaks Japanese (no locale), so the hints are the Japanese hint file's.
  game->pointer(80, 410);  // the photo button
  game->step(3);
  EXPECT_EQ(HintLines(*game), (std::vector<std::string>{"撮影", "絵をファイルに保存します"}));
  game->pointer(126, 109);  // a size button: a hint without "$"
  game->step(3);
  EXPECT_EQ(HintLines(*game), (std::vector<std::string>{"大きさ", ""}));
  game->pointer(kEmptyX, kEmptyY);
  game->step(3);
  EXPECT_TRUE(HintLines(*game).empty());
}

}  // namespace
}  // namespace kgviewtest
