// The game thread feeds, clears and resets the novel page's history while the draw thread draws
// it each frame (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <string>

#include "scenario/scenario_services.h"
#include "tests/app/compose_fixture.h"

namespace composetest {
namespace {

TEST_F(ComposeTest, HistoryChangesWhileTheDrawThreadDrawsTheNovelPage) {
  const int32_t heights[] = {12, 14, 28, 56, 11, 20};
  for (int i = 0; i < CQuillon::kGameFontCount; ++i) {
    app->fonts.At(app->WaitForDrawThread(), i).m_useGlyphFont = 1;
    ASSERT_TRUE(app->fonts.At(app->WaitForDrawThread(), i)
                    .Create(&app->d3d.Edit(app->WaitForDrawThread()), "MS Gothic", heights[i], 1));
  }
  AttachScenarioServices(*app);
  CSPChara& registry = app->spChara.Edit(app->WaitForDrawThread());
  registry.SetDevice(&app->d3d.Edit(app->WaitForDrawThread()));
  ASSERT_TRUE(registry.Init());
  for (uint8_t& f : app->layerFlags) f = 1;
  app->services.testDevice = [] { return 0; };
  app->game.novelMode = 1;
  app->textMode = 1;
  MessageWindowState& m = app->messageWindow;
  m.shown = 1;
  m.revealed = 9999;  // the draw completes the page every frame
  app->system.textShadow = 1;

  int drawnComplete = 0;
  for (int i = 0; i < 150; ++i) {
    BacklogEntry previous;
    for (int l = 0; l < kMessageLines; ++l) {
      const std::u16string line = u"line &star; " + std::u16string(size_t(l + 1), char16_t(u'a' + i % 26));
      previous.lines[l] = CKMStringU(line.c_str());
    }
    app->backlog.entries.push_back(previous);
    // The script's switch, set while the frame may still draw: the frame reads its own copy.
    app->lineContinues = uint8_t(i % 2);
    // Each of these waits for the draw of the previous frame, which may still run here.
    switch (i % 5) {
      case 0: app->ResetNovelText(); break;
      case 1: app->ClearNovelText(); break;
      default: app->AppendNovelPage(2); break;
    }
    drawnComplete += app->drawCopy->messageWindow.pageComplete;
    app->SetMessageLine(0, u"page &star; text");
    app->UpdateGameStage();
  }
  app->drawGate.AwaitFrameEnd();
  EXPECT_LT(app->shownLines->size(), 16u);
  EXPECT_GT(drawnComplete, 0);
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

}  // namespace
}  // namespace composetest
