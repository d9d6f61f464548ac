// The draw thread under load: frames of moving, shaking characters and a revealing page drawn
// on the worker while the game thread changes flags, switches and the live page (run under
// ThreadSanitizer too).
#include <gtest/gtest.h>

#include "tests/app/compose_fixture.h"

namespace composetest {
namespace {

TEST_F(ComposeTest, SixHundredFramesWhileTheGameThreadChangesState) {
  FlatBackground(0xFF102030u);
  ChipSheet();
  const int32_t heights[] = {12, 14, 28, 56, 11, 20};
  for (int i = 0; i < CQuillon::kGameFontCount; ++i) {
    app->fonts.At(app->WaitForDrawThread(), i).m_useGlyphFont = 1;
    app->fonts.At(app->WaitForDrawThread(), i)
        .Create(&app->d3d.Edit(app->WaitForDrawThread()), "MS Gothic", heights[i], 1);
  }
  for (int i = 0; i < 2; ++i) {
    WriteKG("C" + std::to_string(i) + ".KG", 60, 120,
            std::vector<uint32_t>(60 * 120, 0xFF0000C0u + uint32_t(i)));
    KGSlot& k = app->standing().Slots()[i];
    k.used = 1;
    k.position = i == 0 ? 150 : 0;  // the first stands where script flags 150 and 151 say
    k.targetPosition = i == 0 ? -1 : 2;
    k.nextImageId = -1;
    k.decoId = -1;
    k.shake = 1;
    k.transition = i == 0 ? 1 : 3;
    k.startFrame = 0;
    k.endFrame = 100000;
    k.imageId = 40 + i;
    app->tables().Tables().image[40 + i].name = ("C" + std::to_string(i) + ".KG").c_str();
    app->tables().Tables().image[40 + i].type = kResourceKG;
    app->game.kgOrder[i] = i;
  }
  MessageWindowState& m = app->messageWindow;
  m.shown = 1;
  m.speakerName = CKMStringU(u"Name");
  m.lines[0] = CKMStringU(u"A page that reveals $Lone$M character a frame &star; and");
  m.lines[1] = CKMStringU(u"goes on to its second line.");
  for (uint8_t& f : app->layerFlags) f = 1;
  app->services.testDevice = [] { return 0; };

  int drawn = 0;
  // The loop body asks for no wait on the worker, so the writes below may land while a frame is
  // being drawn. An AwaitFrameEnd in here would remove the overlap this test needs.
  for (int i = 0; i < 600; ++i) {
    app->game.flags[150] = 100 + i;
    app->game.flags[151] = 300 + i % 50;
    app->game.flags[kFlagBottomAnchor] = i & 1;
    // The periods 7 and 5 share no factor, so the two layers go off separately as well as
    // together: round 7 hides only the characters, round 5 only the message, round 35 both.
    app->layerFlags[kLayerCharacter] = (i % 7) != 0;
    app->layerFlags[kLayerMessage] = (i % 5) != 0;
    // Bits 0 and 1 of the round number run shadow and edge through their four combinations every
    // four rounds.
    app->system.textShadow = i & 1;
    app->system.textEdge = i & 2;
    m.revealed = i % 60;
    m.pageComplete = m.revealed == 59;
    m.waitIconStep = i % 18;
    app->standing().Slots()[1].position = i % 3;
    // Sampled before UpdateGameStage, since that call may itself start a draw and make the gate
    // busy. How many rounds find it free depends on scheduling, so the test asks only for more
    // than zero.
    const bool free = !app->drawGate.Busy();
    app->UpdateGameStage();
    drawn += free;
  }
  // The last round may have left a frame in progress; without this wait the Busy check would
  // depend on timing.
  app->drawGate.AwaitFrameEnd();
  EXPECT_GT(drawn, 0);
  EXPECT_FALSE(app->drawGate.Busy());
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

}  // namespace
}  // namespace composetest
