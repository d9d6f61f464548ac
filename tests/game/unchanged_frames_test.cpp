// The demo in process: a title at rest presents nothing new frame after frame, and whatever
// changes after a quiet stretch (a hover look, pixels a screen writes into a picture, a drawing
// state set on a picture) is presented at once as a full composition would draw it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/gpu/gpu.h"
#include "platform/window/window.h"
#include "tests/support/demo_layout.h"
#include "tests/support/in_process_game.h"

namespace {

namespace layout = testenv::demo_layout;
using testenv::Frame;
using testenv::InProcessGame;
using testenv::Sandbox;

class UnchangedFramesTest : public ::testing::Test {
 protected:
  UnchangedFramesTest() : box(Sandbox::Install::demo) { box.skip_logos(); }

  // A picture item of the upper layer that the frame draws (a menu cell's plate), or null.
  CDD9Texture* DrawnPicture(CQuillon& app) {
    for (const DrawItem& item : app.drawCopy->upperItems)
      if (item.valid && item.kind == 0 && (uint32_t(item.image) >> 16) == 0 && item.image >= 0 &&
          item.image < kImageSlotCount && !app.images[item.image].tiles.empty())
        return &app.images.At(app.WaitForDrawThread(), item.image);
    return nullptr;
  }
  // What the window shows, and what a full composition of the next frame shows.
  void ShownAndComposed(InProcessGame& game, Frame* shown, Frame* composed) {
    *shown = game.last_frame();
    game.app().composer().SetReuseUnchangedFrames(false);
    game.step(1);
    *composed = game.last_frame();
    game.app().composer().SetReuseUnchangedFrames(true);
  }

  Sandbox box;
};

TEST_F(UnchangedFramesTest, ATitleAtRestPresentsNothingNew) {
  InProcessGame game(box);
  game.app().composer().SetReuseUnchangedFrames(true);
  ASSERT_TRUE(game.start()) << game.dump();
  ASSERT_TRUE(game.run_to_title_menu(300));
  game.pointer(layout::kTitleSkyX, layout::kTitleSkyY);
  game.step(30);
  CQuillon& app = game.app();
  const uint64_t presented = plat::presented_frame_count(app.mainWindow);
  const uint64_t reused = app.composer().ReusedFrames();
  const uint32_t tick = app.drawTick;
  game.step(120);
  EXPECT_EQ(plat::presented_frame_count(app.mainWindow), presented);
  EXPECT_EQ(app.composer().ReusedFrames(), reused + 120);
  // The frame counter of the picture still advances: it is this frame's picture.
  EXPECT_EQ(app.drawTick, tick + 120);
}

TEST_F(UnchangedFramesTest, AChangeAfterAQuietStretchIsPresentedAsComposed) {
  InProcessGame game(box);
  game.app().composer().SetReuseUnchangedFrames(true);
  ASSERT_TRUE(game.start()) << game.dump();
  ASSERT_TRUE(game.run_to_title_menu(300));
  CQuillon& app = game.app();
  struct Case {
    const char* what;
    std::function<bool()> change;
  } cases[] = {
      {"the pointer over a menu cell",
       [&] {
         game.pointer(layout::kLoadX, layout::kTitleMenuY);
         return true;
       }},
      {"the pointer off the menu",
       [&] {
         game.pointer(layout::kTitleSkyX, layout::kTitleSkyY);
         return true;
       }},
      {"pixels written into a drawn picture",
       [&] {
         CDD9Texture* t = DrawnPicture(app);
         if (!t) return false;
         plat::gpu::LockedRect locked;
         plat::gpu::Texture* tile = t->tiles[0].colourTexture;
         if (tile->lock_rect(0, &locked, nullptr, 0) != plat::gpu::kOk) return false;
         plat::gpu::SurfaceDesc desc;
         tile->get_level_desc(0, &desc);
         for (uint32_t y = 0; y < desc.height; ++y) {
           auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) +
                                                   size_t(y) * size_t(locked.pitch));
           for (uint32_t x = 0; x < desc.width; ++x) row[x] = 0xFFFF2000u;
         }
         tile->unlock_rect(0);
         return true;
       }},
      {"a clip set on a drawn picture",
       [&] {
         CDD9Texture* t = DrawnPicture(app);
         if (!t) return false;
         const plat::Rect clip{0, 600, 640, 640};
         t->SetClipRect(&clip);
         return true;
       }},
  };
  for (const Case& c : cases) {
    game.step(40);  // at rest: frames are left out
    const uint64_t reused = app.composer().ReusedFrames();
    game.step(5);
    ASSERT_EQ(app.composer().ReusedFrames(), reused + 5)
        << c.what << " (not at rest before the change)";
    const Frame before = game.last_frame();
    ASSERT_TRUE(c.change()) << c.what;
    game.step(2);
    EXPECT_NE(game.last_frame().pixels, before.pixels) << c.what << ": the change shows nothing";
    // Once a fade the change began has run, the picture at rest is the one composed.
    game.step(60);
    Frame shown, composed;
    ShownAndComposed(game, &shown, &composed);
    EXPECT_EQ(shown.pixels, composed.pixels) << c.what << ": the window shows another picture";
  }
}

// The wait icon turns through its pictures and then holds its last one for a few steps: a page
// waiting for a click composes a frame for each new picture, and none while the picture holds.
TEST_F(UnchangedFramesTest, APageWaitingComposesOnlyWhenItsWaitIconShowsAnotherPicture) {
  InProcessGame game(box);
  game.app().composer().SetReuseUnchangedFrames(true);
  ASSERT_TRUE(game.start()) << game.dump();
  ASSERT_TRUE(game.run_to_title_menu(300));
  CQuillon& app = game.app();
  game.click(layout::kNewGameX, layout::kTitleMenuY);
  const MessageWindowState& m = app.messageWindow;
  // The first page, revealed in full (a click) and waiting, its icon at its held picture.
  game.step(240);
  game.click(layout::kSceneX, layout::kSceneY);
  ASSERT_TRUE(game.run_until([&] { return m.pageComplete && m.waitIconStep == 13; }, 600))
      << game.dump();
  const uint64_t presented = plat::presented_frame_count(app.mainWindow);
  ASSERT_TRUE(game.run_until([&] { return m.waitIconStep == 17; }, 120));
  game.step(1);
  EXPECT_EQ(plat::presented_frame_count(app.mainWindow), presented)
      << "a held picture of the icon was composed again";
  // The next step starts the turn again: a new picture, and a frame for it.
  ASSERT_TRUE(game.run_until([&] { return m.waitIconStep == 1; }, 120));
  game.step(1);
  EXPECT_GT(plat::presented_frame_count(app.mainWindow), presented);
  Frame shown, composed;
  ShownAndComposed(game, &shown, &composed);
  EXPECT_EQ(shown.pixels, composed.pixels);
}

// Each new picture of the wait icon is composed and presented within the icon's rectangle alone,
// and the window then shows what a full composition of the frame shows.
TEST_F(UnchangedFramesTest, AWaitIconPictureIsComposedWithinItsRectangleAsAFullFrameDrawsIt) {
  InProcessGame game(box);
  game.app().composer().SetReuseUnchangedFrames(true);
  ASSERT_TRUE(game.start()) << game.dump();
  ASSERT_TRUE(game.run_to_title_menu(300));
  CQuillon& app = game.app();
  game.click(layout::kNewGameX, layout::kTitleMenuY);
  const MessageWindowState& m = app.messageWindow;
  game.step(240);
  game.click(layout::kSceneX, layout::kSceneY);
  ASSERT_TRUE(game.run_until([&] { return m.pageComplete && m.waitIconStep == 13; }, 600))
      << game.dump();
  // The turn's pictures: each one's first frame, left as the window shows it.
  for (int picture = 0; picture < 8; ++picture) {
    const uint64_t before = app.composer().IconOnlyFrames();
    const Frame last = game.last_frame();
    ASSERT_TRUE(game.run_until([&] { return app.composer().IconOnlyFrames() > before; }, 120))
        << "picture " << picture << ": no frame composed within the icon (step "
        << m.waitIconStep << ")";
    game.step(1);
    const Frame now = game.last_frame();
    ASSERT_NE(now.pixels, last.pixels) << "picture " << picture;
    Frame shown, composed;
    ShownAndComposed(game, &shown, &composed);
    ASSERT_EQ(shown.pixels, composed.pixels) << "picture " << picture;
  }
}

}  // namespace
