// The application started in-process over a sandbox: frames drawn on the real draw thread while
// the test steps the game, injects input and reads the state (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include "tests/support/in_process_game.h"

namespace {

using testenv::PixelRect;

// A sheet of three flat rectangles; the sprite shows only the middle one.
constexpr uint32_t kSheet = 0xFF204060, kLeft = 0xFFC00000, kMiddle = 0xFF00C000,
                   kRight = 0xFF0000C0;
constexpr PixelRect kLeftRect{0, 0, 40, 30}, kMiddleRect{40, 0, 40, 30},
                    kRightRect{80, 0, 40, 30};

TEST(InProcessFramesTest, ASpriteOfAFixturePictureIsDrawnWhereItStandsWhileInputArrives) {
  testenv::Sandbox box;
  box.set_member("chip.fpk", "probe.kg",
                 testenv::FixturePicture(120, 30, kSheet)
                     .fill(kLeftRect, kLeft)
                     .fill(kMiddleRect, kMiddle)
                     .fill(kRightRect, kRight)
                     .kg());
  testenv::InProcessGame game(box);
  ASSERT_TRUE(game.start()) << game.dump();
  CQuillon& app = game.app();
  ASSERT_TRUE(app.loaders().LoadImageSlot("probe.kg", 40, nullptr)) << game.dump();
  const plat::Rect middle{kMiddleRect.x, kMiddleRect.y, kMiddleRect.x + kMiddleRect.w,
                          kMiddleRect.y + kMiddleRect.h};
  const int32_t sprite = app.AllocSprite(1, 0);
  ASSERT_GE(sprite, 0);
  app.SetImageSprite(1, sprite, 40, 300, 200, &middle);

  // Frames go on while the pointer moves, a key is pressed and the screen is touched.
  game.click(640, 360);
  game.key("skip");
  game.tap(10, 10);
  game.step(10);
  EXPECT_EQ(app.input().CursorX(), 640) << game.dump();
  EXPECT_EQ(app.input().CursorY(), 360) << game.dump();

  const std::vector<testenv::SpriteView> sprites = game.sprites();
  ASSERT_EQ(sprites.size(), 1u) << game.dump();
  EXPECT_EQ(sprites[0].slot, 40);
  EXPECT_EQ(sprites[0].source.left, kMiddleRect.x);

  const testenv::Frame f = game.last_frame();
  ASSERT_EQ(f.width, 1280);
  ASSERT_EQ(f.height, 720);
  EXPECT_TRUE(testenv::probe(f, 300, 200, kMiddle));
  EXPECT_TRUE(testenv::probe(f, 339, 229, kMiddle));
  // Beside it only the background: the title of the generated install has no picture, so the
  // screen is black there (not the white the logo stage left).
  EXPECT_TRUE(testenv::probe(f, 340, 200, 0xFF000000));
  EXPECT_TRUE(testenv::probe(f, 299, 200, 0xFF000000));
  EXPECT_TRUE(game.boxes().empty()) << game.dump();
}

}  // namespace
