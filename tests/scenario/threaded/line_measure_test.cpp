// Line breaking measures with the message font on the game thread while the draw thread draws
// the page with that same font (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <string>

#include "scenario/line_break.h"
#include "tests/app/compose_fixture.h"

namespace composetest {
namespace {

TEST_F(ComposeTest, MeasuringWhileTheDrawThreadDrawsWithTheSameFont) {
  ChipSheet();
  const int32_t heights[] = {12, 14, 28, 56, 11, 20};
  for (int i = 0; i < CQuillon::kGameFontCount; ++i) {
    app->fonts.At(app->WaitForDrawThread(), i).m_useGlyphFont = 1;
    ASSERT_TRUE(app->fonts.At(app->WaitForDrawThread(), i)
                    .Create(&app->d3d.Edit(app->WaitForDrawThread()), "MS Gothic", heights[i], 1));
  }
  MessageWindowState& m = app->messageWindow;
  m.shown = 1;
  for (uint8_t& f : app->layerFlags) f = 1;
  app->services.testDevice = [] { return 0; };
  // New characters on every frame, so that both threads keep meeting glyphs not yet cached.
  std::u16string text;
  for (char16_t c = u'\u4E00'; c < u'\u4E00' + 600; ++c) text += c;
  const std::u16string words = u"Words of a line that wraps somewhere after nine hundred units. ";

  FontHolder* font = &app->fonts.At(app->WaitForDrawThread(), 2);
  int32_t expected = -1;
  for (int i = 0; i < 200; ++i) {
    const std::u16string page = text.substr(size_t(i) * 3 % 540, 60);
    m.lines[0] = CKMStringU(page.c_str());
    m.lines[1] = CKMStringU((words + page).c_str());
    m.revealed = 120;
    app->UpdateGameStage();
    const std::u16string measured = words + words + page;
    const int32_t next = FindLineBreak(measured.c_str(), font, 0);
    ASSERT_GT(next, 0);
    ASSERT_LE(next, int32_t(measured.size()) + 1);
    if (i == 0) expected = FindLineBreak((words + words).c_str(), font, 0);
    ASSERT_EQ(FindLineBreak((words + words).c_str(), font, 0), expected);
    app->drawGate.AwaitFrameEnd();
  }
  EXPECT_GT(expected, 0);
  EXPECT_LT(expected, int32_t(2 * words.size()));  // two sentences are wider than 900 at 28
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

}  // namespace
}  // namespace composetest
