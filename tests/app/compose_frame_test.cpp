// Frames composed on the software device from flat-colour pictures: the order of the layers,
// the switches, the message window's pieces, the background through a viewport, movies, the
// screen capture and the draw thread's protocol.
#include <gtest/gtest.h>

#include "tests/app/compose_fixture.h"

namespace composetest {
namespace {

// Checks composition by pixel colour: a test paints sources in flat colours, flips switches,
// composes and asks which colour ended up at chosen points. Items, character slots, the order
// list, background offsets and the message window are read from drawCopy, so a change to them must
// be written there, while the layer switches and the window opacity are set on the app object and
// picked up by Compose. Compose runs on the test's own thread; the two tests on the draw gate go
// through the real thread start and the game stage update instead. Expectations hold only at
// points where the overlapping rectangles were worked out beforehand.
constexpr uint32_t kBackground = 0xFF202020u;
constexpr uint32_t kLower = 0xFF00C000u;
constexpr uint32_t kCharacter = 0xFF0000C0u;
constexpr uint32_t kUpper = 0xFFC0C0C0u;

// The overlap at (1100, 650) comes from these rectangles: the items span x 1090 to 1153 and y 640
// to 703, the character x 1070 to 1169 and y 420 to 719, and the right window piece begins at
// (1024, 554). Moving one of them can uncover the point and make the layer tests meaningless.
class LayerTest : public ComposeTest {
 protected:
  // Every layer covers the point (1100, 650).
  void Scene() {
    FlatBackground(kBackground);
    ChipSheet();
    FlatSlot(20, 64, 64, kLower);
    FlatSlot(21, 64, 64, kUpper);
    Item(0, 20, 1090, 640, 64, 64);
    Item(1, 21, 1090, 640, 64, 64);
    Character(0, "A.KG", 100, 300, kCharacter, 8);  // x 1120, standing on the bottom
    // Character fills the slot and the image cache but leaves the order list alone; this entry is
    // what gets slot 0 drawn.
    app->drawCopy.Edit(app->WaitForDrawThread()).game.kgOrder[0] = 0;
    app->messageWindow.shown = 1;
    // The composer draws the window from the snapshot, so the finished state has to be copied over
    // after the last change to it.
    app->drawCopy.Edit(app->WaitForDrawThread()).messageWindow = app->messageWindow;
  }
};

// The first five cases peel the stack from the top, each exposing the next layer down. The last
// two leave gaps between a layer and the background, so a layer is shown not to depend on the ones
// beneath it.
TEST_F(LayerTest, EachLayerDrawsOverTheOnesBeforeIt) {
  Scene();
  struct Case {
    uint8_t upper, message, character, lower;
    uint32_t top;
  } cases[] = {
      {1, 1, 1, 1, kUpper},     {0, 1, 1, 1, kWindowRight}, {0, 0, 1, 1, kCharacter},
      {0, 0, 0, 1, kLower},     {0, 0, 0, 0, kBackground},  {1, 0, 0, 0, kUpper},
      {0, 1, 0, 0, kWindowRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.upper) << int(c.message) << int(c.character)
                                    << int(c.lower));
    app->layerFlags[kLayerUpperItems] = c.upper;
    app->layerFlags[kLayerMessage] = c.message;
    app->layerFlags[kLayerCharacter] = c.character;
    app->layerFlags[kLayerLowerItems] = c.lower;
    app->layerFlags[kLayerBackground] = 1;
    Compose();
    EXPECT_EQ(c.top, At(1100, 650));
    // No item, character or window piece reaches this corner, so it shows the background in every
    // case.
    EXPECT_EQ(kBackground, At(10, 10));
  }
}

TEST_F(LayerTest, WithoutTheBackgroundThePreviousFrameStays) {
  Scene();
  for (uint8_t& f : app->layerFlags) f = 1;
  Compose();
  EXPECT_EQ(kUpper, At(1100, 650));
  for (uint8_t& f : app->layerFlags) f = 0;
  // With the switches off and this list empty the second frame paints nothing, so both points
  // still hold the first frame's colours. A clear at the start of composing would break this.
  app->drawCopy.Edit(app->WaitForDrawThread()).lowerItems.clear();
  Compose();
  EXPECT_EQ(kUpper, At(1100, 650));
  EXPECT_EQ(kBackground, At(10, 10));
}

// Both characters stand at position 8 and overlap fully, so the colour on top tells which order
// entry was drawn last. In the third case 7 and 6 name slots the scene never filled, and the
// fourth shows that -1 skips an entry without ending the list.
TEST_F(LayerTest, DrawOrderListNamesTheSlotsAndBadEntriesDrawNothing) {
  Scene();
  app->layerFlags[kLayerCharacter] = 1;
  Character(1, "B.KG", 100, 300, 0xFFC00000u, 8);
  struct Case {
    std::vector<int32_t> order;
    uint32_t top;
  } cases[] = {{{0, 1}, 0xFFC00000u}, {{1, 0}, kCharacter}, {{7, -5, 6, 1000}, kBackground},
               {{-1, 0}, kCharacter}};
  for (const Case& c : cases) {
    // The whole list is rewritten, padded with -1, so a short case inherits no entries from the
    // one before.
    for (int i = 0; i < kKGSlotCount; ++i)
      app->drawCopy.Edit(app->WaitForDrawThread()).game.kgOrder[i] =
          i < int(c.order.size()) ? c.order[size_t(i)] : -1;
    Compose();
    // Row 500 lies inside the characters but above the window at 554 and the items at 640, which
    // therefore cannot hide the result.
    EXPECT_EQ(c.top, At(1120, 500));
  }
}

TEST_F(ComposeTest, WindowOpacityLabelsIconAndIndicator) {
  FlatBackground(0xFF000000u);
  ChipSheet();
  app->layerFlags[kLayerMessage] = 1;
  app->layerFlags[kLayerBackground] = 1;
  app->messageWindow.shown = 1;
  app->messageWindow.speakerName = CKMStringU(u"N");
  app->messageWindow.pageComplete = 1;
  app->messageWindow.waitIconStep = 15;  // frame 12
  app->messageWindow.statusLabel = 1;    // row 4
  app->messageWindow.indicator = 3;
  app->system.showCount = 1;
  // The window is blended over black, so half opacity halves the red: 0x80 at 50 percent gives
  // 0x40.
  struct Case {
    int32_t opacity;
    uint32_t left;
  } cases[] = {{100, kWindowLeft}, {0, 0xFF000000u}, {50, 0xFF400000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opacity);
    app->system.windowOpacity = c.opacity;
    app->drawCopy.Edit(app->WaitForDrawThread()).messageWindow = app->messageWindow;
    Compose();
    EXPECT_EQ(c.left, At(500, 600));
  }
  // The loop ends at 50 percent; full opacity is needed again because the pieces below are
  // compared with their unblended sheet colours.
  app->system.windowOpacity = 100;
  Compose();
  EXPECT_EQ(kWindowRight, At(1200, 600));
  EXPECT_EQ(kNamePlate, At(300, 530));
  // Each row, frame and step has its own colour on the sheet, so picking a neighbour fails: row 4
  // is 0xFF100040, frame 12 is 0xFF001C00 and indicator 3 is 0xFF200023.
  EXPECT_EQ(LabelColour(4), At(400, 700));
  EXPECT_EQ(IconColour(12), At(1050, 660));  // window (0, 554) + text offset (247, 17)
  EXPECT_EQ(IndicatorColour(3), At(1090, 600));

  // Out-of-range labels and icon steps draw nothing of their own.
  const int32_t labels[] = {0, -1, 21, 1000}, steps[] = {-1, 18, 1000, int32_t(0x80000000u)};
  // Labels and steps are paired by index, so four frames cover both lists. The bare window shows
  // where the label and the icon were: (400, 700) is in the left piece, (1050, 660) in the right
  // one, which starts at x 1024.
  for (int i = 0; i < 4; ++i) {
    app->messageWindow.statusLabel = labels[i];
    app->messageWindow.waitIconStep = steps[i];
    app->drawCopy.Edit(app->WaitForDrawThread()).messageWindow = app->messageWindow;
    Compose();
    EXPECT_EQ(kWindowLeft, At(400, 700));
    EXPECT_EQ(kWindowRight, At(1050, 660));
  }
}

TEST_F(ComposeTest, ViewportStretchesItsPartOfThePictureByEitherCopyMethod) {
  // Left half red, right half blue, 640 x 360.
  CDD9Surface& s = app->surfaces.At(app->WaitForDrawThread(), 0);
  ASSERT_TRUE(s.CreateOffscreen(&app->d3d.Edit(app->WaitForDrawThread()), 640, 360,
                                plat::gpu::kFormatX8R8G8B8, false));
  // Blue goes over the whole surface before the red half is copied in; in the other order the fill
  // would wipe out the red.
  ASSERT_TRUE(s.Fill(FillWord(0xFF0000FFu), 0));
  CDD9Surface red;
  ASSERT_TRUE(red.CreateOffscreen(&app->d3d.Edit(app->WaitForDrawThread()), 320, 360,
                                  plat::gpu::kFormatX8R8G8B8, false));
  ASSERT_TRUE(red.Fill(FillWord(0xFFFF0000u), 0));
  ASSERT_TRUE(s.CopyFrom(0, 0, &red, nullptr));
  ASSERT_TRUE(app->surfaces.At(app->WaitForDrawThread(), 6)
                  .CreateOffscreen(&app->d3d.Edit(app->WaitForDrawThread()), 1280, 720,
                                   plat::gpu::kFormatX8R8G8B8, true));
  app->layerFlags[kLayerBackground] = 1;
  // The viewport is stretched over 1280x720. For the full 640x360 picture, screen x 10 samples
  // source x 5, which is red, and x 1270 samples 635, which is blue; for 320 to 640 both points
  // fall in the blue half.
  struct Case {
    int32_t method;
    plat::Rect viewport;
    int32_t dx, dy;
    uint32_t atLeft, atRight;
  } cases[] = {
      {0, {320, 0, 640, 360}, 0, 0, 0xFF0000FFu, 0xFF0000FFu},
      {1, {320, 0, 640, 360}, 0, 0, 0xFF0000FFu, 0xFF0000FFu},
      {0, {0, 0, 320, 360}, 0, 0, 0xFFFF0000u, 0xFFFF0000u},
      {1, {0, 0, 640, 360}, 0, 0, 0xFFFF0000u, 0xFF0000FFu},
      {0, {-500, -500, 5000, 5000}, 0, 0, 0xFFFF0000u, 0xFF0000FFu},  // clipped to the picture
      {0, {400, 0, 100, 360}, 0, 0, 0xFF000000u, 0xFF000000u},        // inverted: black
      {1, {700, 0, 900, 360}, 0, 0, 0xFF000000u, 0xFF000000u},        // off the picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " " << c.viewport.left << ","
                                    << c.viewport.right);
    app->env.copyMethod = c.method;
    app->viewports().Set(c.viewport.left, c.viewport.top, c.viewport.right, c.viewport.bottom);
    app->drawCopy.Edit(app->WaitForDrawThread()).game.bgOffsetX = c.dx;
    app->drawCopy.Edit(app->WaitForDrawThread()).game.bgOffsetY = c.dy;
    // The target starts green, so an expected black has to be painted by the composer, and a frame
    // that draws nothing cannot pass by keeping the last case's pixels.
    app->d3d.Edit(app->WaitForDrawThread()).GetDevice()->clear(0, nullptr, plat::gpu::kClearTarget, 0xFF00FF00u, 0, 0);
    Compose();
    EXPECT_EQ(c.atLeft, At(10, 360));
    EXPECT_EQ(c.atRight, At(1270, 360));
  }
}

TEST_F(ComposeTest, PlainBackgroundOffsetsClipTheSource) {
  FlatBackground(kBackground, 1280, 720);
  app->layerFlags[kLayerBackground] = 1;
  // An offset moves the picture without stretching it. At (100, 50) the left 100 columns and top
  // 50 rows stay green; at (-100, -50) the picture ends at x 1179 and y 669, so (1170, 660) is
  // covered and the far corner is not.
  struct Case {
    int32_t x, y;
    int px, py;
    uint32_t expected;
  } cases[] = {{100, 50, 50, 20, 0xFF00FF00u}, {100, 50, 150, 100, kBackground},
               {-100, -50, 1279, 719, 0xFF00FF00u}, {-100, -50, 1170, 660, kBackground}};
  for (const Case& c : cases) {
    app->d3d.Edit(app->WaitForDrawThread()).GetDevice()->clear(0, nullptr, plat::gpu::kClearTarget, 0xFF00FF00u, 0, 0);
    app->drawCopy.Edit(app->WaitForDrawThread()).game.bgOffsetX = c.x;
    app->drawCopy.Edit(app->WaitForDrawThread()).game.bgOffsetY = c.y;
    Compose();
    EXPECT_EQ(c.expected, At(c.px, c.py));
  }
}

TEST_F(ComposeTest, MovieModesDrawTheFrameTexture) {
  FlatBackground(kBackground);
  app->layerFlags[kLayerBackground] = 1;
  const std::string path =
      WriteKG("movie.kg", 320, 180, std::vector<uint32_t>(320 * 180, 0xFFAA5500u));
  CVMRVideo& video = app->video.Edit(app->WaitForDrawThread());
  ASSERT_TRUE(video.GetFrameTexture()->LoadKG(&app->d3d.Edit(app->WaitForDrawThread()),
                                              path.c_str(), nullptr, false));
  // No movie is opened here, so the size that goes with the hand-loaded frame texture is set
  // directly.
  video.m_videoWidth = 320;
  video.m_videoHeight = 180;
  app->moviePlaying = true;
  // The point (100, 100) lies inside a 320x180 picture at its own size and (1000, 600) lies
  // outside it, so movie colour at both means the frame was stretched. Green means neither movie
  // nor background was painted there.
  struct Case {
    MovieRenderMode mode;
    bool stage;
    uint32_t inside, outside;
  } cases[] = {
      {kMovieRenderRenderless, true, 0xFFAA5500u, 0xFF00FF00u},  // the movie only
      {kMovieRenderRenderless, false, 0xFFAA5500u, kBackground},
      {kMovieRenderWindowed, true, 0xFFAA5500u, 0xFFAA5500u},  // over the whole screen
      {kMovieRenderWindowless, false, 0xFFAA5500u, 0xFFAA5500u},
      {kMovieRenderGrab, true, 0xFF00FF00u, 0xFF00FF00u},  // no copying renderer: present only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.stage);
    video.m_renderMode = c.mode;
    app->movieStageShown = c.stage;
    app->d3d.Edit(app->WaitForDrawThread()).GetDevice()->clear(0, nullptr, plat::gpu::kClearTarget, 0xFF00FF00u, 0, 0);
    Compose();
    EXPECT_EQ(c.inside, At(100, 100));
    EXPECT_EQ(c.outside, At(1000, 600));
  }
}

TEST_F(ComposeTest, SnapshotScreenHoldsTheLastFrame) {
  FlatBackground(0xFF123456u);
  app->layerFlags[kLayerBackground] = 1;
  Compose();
  app->SnapshotScreen();
  // The slot is read after the capture, and its width must be that of the screen.
  CDD9Texture& shot = app->images.At(app->WaitForDrawThread(), kCaptureSlot);
  EXPECT_EQ(1280, shot.GetDisplayWidth());
  // Drawn back over a cleared target, the capture shows the frame.
  app->d3d.Edit(app->WaitForDrawThread()).GetDevice()->clear(0, nullptr, plat::gpu::kClearTarget, 0xFF00FF00u, 0, 0);
  ASSERT_TRUE(shot.Draw(nullptr, nullptr, false));
  // The three colour bytes differ, so swapped channels would show, and the last pixel below
  // catches a capture that falls short of the right or bottom edge.
  EXPECT_EQ(0xFF123456u, At(640, 360));
  EXPECT_EQ(0xFF123456u, At(1279, 719));
}

TEST_F(ComposeTest, DrawThreadClearsTheBusyMarkAfterPresenting) {
  FlatBackground(0xFF123456u);
  app->layerFlags[kLayerBackground] = 1;
  for (int i = 0; i < 3; ++i) {
    // The idle token is taken first, the gate is closed to mark a frame in flight, and then the
    // thread gets the token. Three rounds show that a new frame can start once the previous one
    // has ended.
    DrawIdle idle = app->WaitForDrawThread();
    app->drawGate.Close();
    ASSERT_TRUE(app->composer().StartDrawThread(idle));
    app->drawGate.AwaitFrameEnd();
    EXPECT_FALSE(app->drawGate.Busy());
  }
  EXPECT_EQ(0x123456u, At(5, 5) & 0xFFFFFF);
  app->composer().StopDrawThread();
  // Stopping again with the thread already stopped must do no harm; TearDown calls it once more.
  app->composer().StopDrawThread();
}

// The start service is replaced by a counter, so starts tells whether an update tried to draw. The
// tick must advance on every update, even when the frame is skipped.
TEST_F(ComposeTest, PausedOrBusyFramesStartNoDraw) {
  int snapshots = 0, starts = 0;
  app->services.testDevice = [] { return 0; };
  app->services.snapshotFrame = [&](const DrawIdle&) { ++snapshots; };
  app->services.startDrawThread = [&](const DrawIdle&) {
    ++starts;
    return false;  // a start that fails leaves the frame undrawn and the mark clear
  };
  app->UpdateGameStage();
  EXPECT_EQ(1, starts);
  EXPECT_FALSE(app->drawGate.Busy());
  app->SetDrawPaused(true);
  const uint32_t tick = app->tick;
  app->UpdateGameStage();
  EXPECT_EQ(1, starts);
  EXPECT_EQ(tick + 1, app->tick);
  app->SetDrawPaused(false);
  // A closed gate stands for a frame still being drawn; the update must return without waiting for
  // it.
  app->drawGate.Close();
  app->UpdateGameStage();
  EXPECT_EQ(1, starts);
  EXPECT_EQ(tick + 2, app->tick);
  // No thread is running that would open the gate, and TearDown waits for the draw thread.
  app->drawGate.Open();
}

TEST_F(ComposeTest, LayerSettersAndTheBackgroundSwitch) {
  app->SetMessageLayerVisible(true);
  app->SetCharacterLayerVisible(true);
  app->SetCutInLayerVisible(true);
  app->SetUpperItemLayerVisible(false);
  app->SetLowerItemLayerVisible(false);
  // Cleared first, so the 1 expected at the end can come only from the ShowBackgroundLayer call.
  app->layerFlags[kLayerBackground] = 0;
  app->ShowBackgroundLayer(false);  // switches the background on whatever it is given
  const uint8_t expected[kLayerCount] = {1, 1, 1, 0, 0, 1};
  for (int i = 0; i < kLayerCount; ++i) EXPECT_EQ(expected[i], app->layerFlags[i]) << i;
}

}  // namespace
}  // namespace composetest

namespace composetest {
namespace {

TEST_F(ComposeTest, DecorationSitsAtItsOffsetFromTheBottomCentre) {
  FlatBackground(0xFF000000u);
  // The decoration's picture slot is the base plus the character's slot number, here 2.
  FlatSlot(kDecorationImageSlot + 2, 20, 20, 0xFFFFFF00u);
  Character(2, "D.KG", 100, 300, 0xFF0000C0u, 1);  // x 640, top 420
  KGSlot& k = app->drawCopy.Edit(app->WaitForDrawThread()).kgSlots[2];
  k.decoId = 5;
  k.decoOffsetX = 30;
  k.decoOffsetY = -40;
  k.decoScale = 1.0f;
  k.decoAnchor = 1;
  app->drawCopy.Edit(app->WaitForDrawThread()).game.kgOrder[0] = 2;
  app->layerFlags[kLayerBackground] = 1;
  app->layerFlags[kLayerCharacter] = 1;
  DecorationDef fields;
  fields.offsetx = 30;
  fields.offsety = -40;
  fields.anchor = 1;
  // The same offset, anchor and character size as in the slot give the expected point, counted
  // from the bottom centre at (640, 720).
  const DecorationOffset o = GetDecorationOffset(&fields, 100, 300);
  Compose();
  EXPECT_EQ(0xFFFFFF00u, At(640 + o.x, 720 + o.y));
  // A 20x20 picture centred on the point reaches 10 pixels out, so 9 up and left is still inside.
  EXPECT_EQ(0xFFFFFF00u, At(640 + o.x - 9, 720 + o.y - 9));
  // k refers to the slot inside the snapshot, so the next frame sees the change; the background is
  // repainted and removes the old decoration.
  k.decoId = -1;
  Compose();
  EXPECT_NE(0xFFFFFF00u, At(640 + o.x, 720 + o.y));
}

// A slot whose picture the snapshot does not name (a type 9 picture while those are switched
// off) stands with nothing drawn: no load of an empty name, so no box and no picture thrown out
// of the cache.
TEST_F(ComposeTest, AStandingSlotWithoutANameDrawsNothingAndLoadsNothing) {
  FlatBackground(0xFF000000u);
  Character(1, "A.KG", 100, 300, 0xFF00C000u, 0);  // x 320
  KGSlot& unnamed = app->drawCopy.Edit(app->WaitForDrawThread()).kgSlots[2];
  // Everything but the name and position is copied from a slot that does draw, which leaves the
  // empty name as the reason for the black at x 640.
  unnamed = app->drawCopy->kgSlots[1];
  unnamed.name[0] = 0;
  unnamed.position = 1;  // x 640
  app->drawCopy.Edit(app->WaitForDrawThread()).game.kgOrder[0] = 1;
  app->drawCopy.Edit(app->WaitForDrawThread()).game.kgOrder[1] = 2;
  app->layerFlags[kLayerBackground] = 1;
  app->layerFlags[kLayerCharacter] = 1;
  plat::headless_clear_message_boxes();
  Compose();
  EXPECT_EQ(0xFF00C000u, At(320, 600));
  EXPECT_EQ(0xFF000000u, At(640, 600));
  EXPECT_TRUE(plat::headless_message_boxes().empty());
  // The cache must still hold the first character's picture after the frame.
  EXPECT_STREQ(app->imageCache->GetSlotName(0).GetString(), "A.KG");
}

}  // namespace
}  // namespace composetest
