// A page and the date bar set through the scenario engine's operations, drawn by the frame:
// picture characters in both sizes, the name plate, and the bar's cells where they belong,
// shown and half slid out.
#include <gtest/gtest.h>

#include <vector>

#include "app/script_flags.h"
#include "scenario/status_bar.h"
#include "tests/app/compose_fixture.h"

namespace composetest {
namespace {

// Every pixel of the chip sheet tells where on the sheet it lies.
uint32_t SheetPixel(int x, int y) {
  return 0xFF000000u | uint32_t(x) << 10 | uint32_t(y);
}

TEST_F(ComposeTest, APageAndTheDateBarSetByHandDraw) {
  FlatBackground(0xFF000000u);
  const int w = 1024, h = 1000;
  std::vector<uint32_t> px(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y * w + x)] = SheetPixel(x, y);
  const std::string sheet = WriteKG("MesChip.kg", w, h, px);
  ASSERT_TRUE(app->images.At(app->WaitForDrawThread(), kMessageChipSlot)
                  .LoadKG(&app->d3d.Edit(app->WaitForDrawThread()), sheet.c_str(), nullptr, false));
  CSPChara& registry = app->spChara.Edit(app->WaitForDrawThread());
  registry.SetDevice(&app->d3d.Edit(app->WaitForDrawThread()));
  ASSERT_TRUE(registry.Init());  // no archive here: every keyword draws the white default
  for (uint8_t& f : app->layerFlags) f = 1;
  app->layerFlags[kLayerCutIn] = 0;

  app->ShowMessageWindow(true);
  app->SetSpeakerName(u"Name");
  app->SetMessageLine(0, u"&star;$L&star;");
  app->messageWindow.textColour = 0x0000FF;  // red, as a colour word with red in the low byte
  app->messageWindow.pageComplete = 1;
  app->game.flags[kFlagStatusBarSwitch] = 1;
  app->system.showDate = 1;
  app->SetStatusMonth(12);
  app->SetStatusDay(31);
  app->ShowStatusBar(true);

  ASSERT_TRUE(app->SnapshotFrame(app->WaitForDrawThread()));
  Compose();
  // The name plate from its cell of the sheet.
  EXPECT_EQ(At(300, 530), SheetPixel(256 + 300 - 185, 451 + 530 - 518));
  // A medium picture character (28 pixels) at the text origin, then a large one (56) after it.
  const int32_t x0 = 0 + 247, y0 = 554 + 17;
  EXPECT_EQ(At(x0 + 14, y0 + 14), 0xFFFF0000u);
  EXPECT_EQ(At(x0 + 28 + 50, y0 + 50), 0xFFFF0000u);
  EXPECT_NE(At(x0 + 14, y0 + 50), 0xFFFF0000u);  // below the medium one: the window
  // The bar: plate, month "12", day "31" and Thursday, each from its cell.
  EXPECT_EQ(At(5, 15), SheetPixel(505, 589));
  EXPECT_EQ(At(1 + 3, 23), SheetPixel(500 + 21 * 1 + 3, 626));
  EXPECT_EQ(At(22 + 3, 23), SheetPixel(500 + 21 * 2 + 3, 626));
  EXPECT_EQ(At(56 + 3, 23), SheetPixel(500 + 21 * 3 + 3, 626));
  EXPECT_EQ(At(77 + 3, 23), SheetPixel(500 + 21 * 1 + 3, 626));
  EXPECT_EQ(At(116 + 3, 23), SheetPixel(500 + 32 * 3 + 3, 647));

  // Half way out: everything 77 pixels further left.
  app->SlideStatusBar(50, true);
  ASSERT_TRUE(app->SnapshotFrame(app->WaitForDrawThread()));
  Compose();
  EXPECT_EQ(At(0, 15), SheetPixel(500 + 77, 589));
  EXPECT_EQ(At(116 - 77 + 3, 23), SheetPixel(500 + 32 * 3 + 3, 647));
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

}  // namespace
}  // namespace composetest
