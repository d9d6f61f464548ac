// The screen effects' starters: each one's effect, length and sprites with every value its
// motion animates; pictures that do not load, the running effect replaced, the particles left
// running, the bullet beyond its table, and the spotlight's rectangles (also far off screen).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/script_flags.h"
#include "scenario/screen_effects.h"
#include "tests/scenario/effect_fixture.h"

namespace effecttest {
namespace {

// Calls the starters directly at a known tick and compares the effect record and its sprites,
// written out as text, with expected values. The tests rely on an order within each start: the
// running effect is stopped and its sprites are freed before the new one takes places, and this
// happens even if the new picture then fails to load. The record's spriteIds lead to sprites in
// the layer it names; the white flash instead draws with the separate sprite spriteC. Later tests
// take away the pictures, the free sprite places and sensible coordinates in turn, and the effects
// must still start, or decline to, in an orderly way.
class StarterTest : public EffectFixture {
 protected:
  void SetUp() override {
    EffectFixture::SetUp();
    // The sizes show up again in the expected texts as source rectangles. The 64x48 burst picture,
    // for example, gives "source 0,0,64,48" and turns about its middle, 32,24. Changing a size
    // here means changing those texts.
    Pack("chip.fpk", {{"rad2.kg", Flat(64, 48, 0xFF804020u)},
                      {"ray.kg", Flat(256, 256, 0xFF202020u)},
                      {"wav.kg", Flat(32, 8, 0x80FFFFFFu)},
                      {"wav01.kg", Flat(32, 8, 0x80FFFFFFu)},
                      {"wav02.kg", Flat(32, 8, 0x80FFFFFFu)},
                      {"wav03.kg", Flat(32, 8, 0x80FFFFFFu)},
                      {"speffect00.kg", Flat(32, 32, 0xFF00FF00u)},
                      {"speffect00m.kg", Flat(32, 32, 0xFF000000u)},
                      {"bullet.kg", Flat(16, 16, 0xFFFFFFFFu)},
                      {"mask.kg", Flat(8, 8, 0xFF000000u)}});
  }
};

// Ending of the description of a sprite that shows a full 1280x720 picture.
const std::string kWhole = " source 0,0,1280,720";

TEST_F(StarterTest, EachStarterSetsItsEffectAndEveryValueItsSpritesAnimate) {
  // In the sprite texts "a->b" is a value moving from a to b, and the number before the colon may
  // skip places: the light burst has 0 and 2 to 11. The flags say what moves: 0x3 the position,
  // 0xc the size, 0x20 the alpha and 0x140 the tint and angle together. So 0x2f moves position,
  // size and alpha, and 0x2c leaves the position fixed.
  struct Case {
    const char* name;
    int32_t ms;  // flag 41 before the start
    std::function<void(CQuillon&)> start;
    int32_t type;
    uint32_t frames;
    int32_t flag41After;  // starters of a fixed length leave it for the next effect
    int32_t layer;
    std::vector<int32_t> params;
    std::vector<std::string> sprites;
  } cases[] = {
      {"vertical shake",
       0,
       [](CQuillon& a) { EffectsOf(a).StartShake(1); },
       kEffectShake,
       60,
       0,
       0,
       {1, 0, 0, 0, 0, 0, 0, 0},
       {}},
      {"shake on both axes, one second",
       1000,
       [](CQuillon& a) { EffectsOf(a).StartShake(0); },
       kEffectShake,
       60,
       0,
       0,
       {0, 0, 0, 0, 0, 0, 0, 0},
       {}},
      {"screen flash",
       0,
       [](CQuillon& a) { EffectsOf(a).StartScreenFlash(); },
       kEffectScreenFlash,
       300,
       0,
       1,
       {0, 0, 0, 0, 0, 0, 0, 0},
       {"0: slot 45 blend 1 flags 0x0 at 0,0 size 1280x720 alpha 0" + kWhole}},
      {"negative",
       0,
       [](CQuillon& a) { EffectsOf(a).StartNegative(); },
       kEffectNegative,
       30,
       0,
       1,
       {0, 0, 0, 0, 0, 0, 0, 0},
       {"0: slot 43 blend 2 flags 0x0 at 0,0 size 1280x720 alpha 255 source 0,0,256,256"}},
      {"radial burst, one second",
       1000,
       [](CQuillon& a) { EffectsOf(a).StartRadialBurst(); },
       kEffectRadialBurst,
       60,
       0,
       1,
       {0, 0, 0, 0, 0, 0, 0, 0},
       {"0: slot 43 blend 1 flags 0x140 at 640,360 size 1536x1536 alpha 255 tint 255 (128,0,255)"
        "->255 (128,0,255) angle 0 about 32,24->256 about 32,24 source 0,0,64,48 frames 0..180",
        "1: slot 43 blend 1 flags 0x140 at 640,360 size 1536x1536 alpha 255 tint 255 (0,255,0)"
        "->255 (128,128,128) angle 256 about 32,24->0 about 32,24 source 0,0,64,48 frames 0..180"}},
      {"light burst, half a second",
       500,
       [](CQuillon& a) { EffectsOf(a).StartLightBurst(); },
       kEffectLightBurst,
       30,
       0,
       1,
       {0, 0, 0, 0, 0, 0, 0, 0},
       {"0: slot 43 blend 1 flags 0x2c at 0,0 size 0x0->1280x1280 alpha 64->256 source 0,0,256,256 "
        "frames 0..120",
        "2: slot 43 blend 0 flags 0xf at 20,20->144,50 size 0x0->12x12 alpha 80 source 0,0,256,256 "
        "frames 0..120",
        "3: slot 43 blend 0 flags 0xf at 20,20->168,74 size 0x0->12x12 alpha 100 source "
        "0,0,256,256 frames 0..120",
        "4: slot 43 blend 0 flags 0xf at 40,40->288,100 size 0x0->24x24 alpha 80 source "
        "0,0,256,256 frames 0..120",
        "5: slot 43 blend 0 flags 0xf at 40,40->312,124 size 0x0->21x21 alpha 100 source "
        "0,0,256,256 frames 0..120",
        "6: slot 43 blend 0 flags 0xf at 60,60->432,150 size 0x0->37x37 alpha 80 source "
        "0,0,256,256 frames 0..120",
        "7: slot 43 blend 0 flags 0xf at 60,60->456,174 size 0x0->31x31 alpha 100 source "
        "0,0,256,256 frames 0..120",
        "8: slot 43 blend 0 flags 0xf at 80,80->576,200 size 0x0->50x50 alpha 80 source "
        "0,0,256,256 frames 0..120",
        "9: slot 43 blend 0 flags 0xf at 80,80->600,224 size 0x0->40x40 alpha 100 source "
        "0,0,256,256 frames 0..120",
        "10: slot 43 blend 0 flags 0xf at 100,100->720,250 size 0x0->63x63 alpha 80 source "
        "0,0,256,256 frames 0..120",
        "11: slot 43 blend 0 flags 0xf at 100,100->744,274 size 0x0->50x50 alpha 100 source "
        "0,0,256,256 frames 0..120"}},
      {"zoom echo, one second",
       1000,
       [](CQuillon& a) { EffectsOf(a).StartZoomEcho(); },
       kEffectZoomEcho,
       60,
       0,
       1,
       {0, 0, 0, 0, 0, 0, 0, 0},
       {"0: slot 45 blend 0 flags 0x2f at 0,0->-640,-360 size 1280x720->2560x1440 alpha 255->0" +
            kWhole + " frames 0..60",
        "1: slot 45 blend 0 flags 0x2f at 0,0->-512,-288 size 1280x720->2304x1296 alpha 225->0" +
            kWhole + " frames 0..60",
        "2: slot 45 blend 0 flags 0x2f at 0,0->-384,-216 size 1280x720->2048x1152 alpha 195->0" +
            kWhole + " frames 0..60"}},
      {"zoom flash",
       0,
       [](CQuillon& a) { EffectsOf(a).StartZoomFlash(); },
       kEffectZoomFlash,
       30,
       0,
       1,
       {0, 0, 0, 0, 0, 0, 0, 0},
       {"1: slot 45 blend 1 flags 0x2f at 0,0->-1280,-720 size 1280x720->3840x2160 alpha 255->0" +
        kWhole + " frames 0..30"}},
      {"zoom flash to white",
       0,
       [](CQuillon& a) { EffectsOf(a).StartZoomFlashToWhite(); },
       kEffectZoomFlash,
       30,
       0,
       1,
       {0, 0, 0, 0, 0, 0, 0, 0},
       {"0: slot 46 blend 0 flags 0x20 at 0,0 size 1280x720 alpha 255->0" + kWhole +
            " frames 0..30",
        "1: slot 45 blend 1 flags 0x2f at 0,0->-1280,-720 size 1280x720->3840x2160 alpha 255->0" +
            kWhole + " frames 0..30"}},
      {"wave 2",
       1000,
       [](CQuillon& a) { EffectsOf(a).StartWave(2); },
       kEffectWave,
       60000,
       1000,
       0,
       {0, 0, 0, 0, 0, 0, 0, 0},
       {"0: slot 43 blend 0 flags 0x0 at 0,0 size 2560x720 alpha 255 source 0,0,32,8"}},
      {"special-effect picture, mode 1",
       1000,
       [](CQuillon& a) { EffectsOf(a).StartSpecialEffect(0, 1); },
       kEffectSpecialPicture,
       60000,
       1000,
       1,
       {0, 60, 0, 0, 0, 0, 0, 0},
       {"0: slot 43 blend 0 flags 0x10000000 at 0,0 size 1280x720 alpha 255 mask 44 source "
        "0,0,32,32"}},
      {"special-effect picture, mode 7",
       0,
       [](CQuillon& a) { EffectsOf(a).StartSpecialEffect(0, 7); },
       kEffectSpecialPicture,
       60000,
       0,
       1,
       {0, 7, 0, 0, 0, 0, 0, 0},
       {"0: slot 43 blend 0 flags 0x10000000 at 0,0 size 1280x720 alpha 255 mask 44 source "
        "0,0,32,32"}},
      {"bullet 3",
       1000,
       [](CQuillon& a) { EffectsOf(a).StartBullet(3); },
       kEffectBullet,
       20,
       1000,
       1,
       {100, 200, 16, 0, 900, 400, 64, 0},
       {"0: slot 43 blend 1 flags 0xf at 100,200->900,400 size 16x16->64x64 alpha 255 source "
        "0,0,16,16 frames 0..16",
        "1: slot 43 blend 1 flags 0xf at 100,200->900,400 size 16x16->64x64 alpha 255 source "
        "0,0,16,16 frames 1..17",
        "2: slot 43 blend 1 flags 0xf at 100,200->900,400 size 16x16->64x64 alpha 255 source "
        "0,0,16,16 frames 2..18",
        "3: slot 43 blend 1 flags 0xf at 100,200->900,400 size 16x16->64x64 alpha 255 source "
        "0,0,16,16 frames 3..19"}},
      {"bullet beyond the table",
       0,
       [](CQuillon& a) { EffectsOf(a).StartBullet(30); },
       kEffectBullet,
       20,
       0,
       1,
       {0, 0, 0, 0, 0, 0, 0, 0},
       {"0: slot 43 blend 1 flags 0xf at 0,0->0,0 size 0x0->0x0 alpha 255 source 0,0,16,16 "
        "frames 0..16",
        "1: slot 43 blend 1 flags 0xf at 0,0->0,0 size 0x0->0x0 alpha 255 source 0,0,16,16 "
        "frames 1..17",
        "2: slot 43 blend 1 flags 0xf at 0,0->0,0 size 0x0->0x0 alpha 255 source 0,0,16,16 "
        "frames 2..18",
        "3: slot 43 blend 1 flags 0xf at 0,0->0,0 size 0x0->0x0 alpha 255 source 0,0,16,16 "
        "frames 3..19"}},
  };
  // The cases run on one application, so each begins by stopping the effect of the case before and
  // setting again the state it reads: the bullet table, the tick and flag 41.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->StopEffect();
    StaleTargets();
    // The table has places 0 to 29, so the last case's bullet 30 is the first number beyond it and
    // must give zero positions and sizes instead of reading past the end. Bullet 3 gets distinct
    // numbers, which makes a swapped field visible in params and in the sprite texts.
    EffectsOf(*app).Bullets().assign(30, BulletDef());
    EffectsOf(*app).Bullets()[3] = BulletDef{100, 200, 16, 900, 400, 64};
    app->tick = 1000;
    app->game.flags[kFlagEffectLength] = c.ms;
    c.start(*app);
    EXPECT_TRUE(app->IsEffectActive());
    EXPECT_EQ(app->effect.type, c.type);
    EXPECT_EQ(app->effect.startFrame, 1000u);
    // Flag 41 is in milliseconds and the length in frames at 60 a second: 1000 gives 60 and 500
    // gives 30, while 0 gives the starter's own length, such as 180 for the blinds' neighbour, the
    // radial burst's motion. The sprites of the two bursts keep motions of 180 and 120 frames even
    // when the effect itself is cut to 60 or 30.
    EXPECT_EQ(app->effect.endFrame - app->effect.startFrame, c.frames);
    // A starter that takes its length from the flag sets it back to 0, so the length serves one
    // effect only. The wave, the special picture and the bullet leave the 1000 in place.
    EXPECT_EQ(app->game.flags[kFlagEffectLength], c.flag41After);
    // All eight values are compared, so one left behind by the previous effect is caught. The
    // special picture's second value is its mode, 7 for mode 7, but mode 1 is stored as 60.
    EXPECT_EQ(std::vector<int32_t>(app->effect.params, app->effect.params + 8), c.params);
    // The shakes take no sprites, so their layer is not compared.
    if (!c.sprites.empty()) {
      EXPECT_EQ(app->effect.spriteLayer, c.layer);
    }
    // Zooms grow about the screen's centre, so the corner moves by half the growth: from 1280 to
    // 2560 wide it goes to -(2560 - 1280) / 2 = -640. The bullet's four sprites follow one path,
    // each a frame behind the one before, and the last ends at frame 19 of the effect's 20.
    EXPECT_EQ(EffectSprites(), c.sprites);
    EXPECT_FALSE(app->spriteC.used);
  }
}

TEST_F(StarterTest, TheWhiteFlashWhitensWithTheOverlaySpriteAndTheSceneEffectsRecordThemselves) {
  // Plants a stray target in the overlay sprite. The flash animates the alpha alone, so the
  // description below must show the position 0,0 with no second point.
  app->spriteC.targetX = 7777;
  EffectsOf(*app).StartWhiteFlash();
  EXPECT_EQ(app->effect.type, kEffectWhiteFlash);
  // The flash lasts 20 frames from tick 1000, but the alpha rises only over the first 10, so white
  // is reached half way.
  EXPECT_EQ(app->effect.endFrame, 1020u);
  EXPECT_TRUE(EffectSprites().empty());
  ASSERT_TRUE(app->spriteC.used);
  EXPECT_EQ(app->spriteC.layer, 1);
  EXPECT_EQ(Describe(app->spriteC, 1000),
            "slot 43 blend 0 flags 0x20 at 0,0 size 1280x720 alpha 0->255 source 0,0,256,256 "
            "frames 0..10");
  // Ten frames in, the screen is white from corner to corner.
  FlatBackground(0xFF102030u);
  for (uint8_t& f : app->layerFlags) f = 1;
  // At tick 1010 the alpha has come to 255, so nothing of the dark background may show through.
  app->tick = 1010;
  ASSERT_TRUE(app->SnapshotFrame(app->WaitForDrawThread()));
  Compose();
  EXPECT_EQ(At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(At(1279, 719), 0xFFFFFFFFu);

  // Starting the wave stops the white flash, which has to give back spriteC as well as any sprites
  // in the record.
  EffectsOf(*app).StartWave(3);
  EXPECT_FALSE(app->spriteC.used);  // the flash was stopped
  EXPECT_EQ(app->game.flags[kFlagSceneEffect], 2);
  EXPECT_EQ(app->game.flags[kFlagSceneEffectParam], 3);
  EffectsOf(*app).StartSpecialEffect(0, -2);
  EXPECT_EQ(app->game.flags[kFlagSceneEffect], 4);
  // Picture 0 fills the low half and mode -2 the high half as 16 bits, 0xFFFE. The cast to
  // unsigned compares the bit pattern, while params[1] below keeps the mode as a signed -2.
  EXPECT_EQ(uint32_t(app->game.flags[kFlagSceneEffectParam]), 0xFFFE0000u);
  EXPECT_EQ(app->effect.params[1], -2);

  EffectsOf(*app).StartZoomFlashToWhite();
  EXPECT_EQ(app->pendingBackground, kWhiteImageId);
}

TEST_F(StarterTest, APictureThatDoesNotLoadStartsNothingAfterTheRunningEffectStopped) {
  Pack("chip.fpk", {{"rad2.kg", Flat(8, 8, 0xFFFFFFFFu)}});  // only the burst's picture
  struct Case {
    const char* name;
    std::function<void(CQuillon&)> start;
    // Tells the two ways of failing apart: the spotlight carries on without its picture, the
    // others leave no effect running at all.
    bool runs;  // without its picture
  } cases[] = {
      {"light burst", [](CQuillon& a) { EffectsOf(a).StartLightBurst(); }, false},
      {"wave 0", [](CQuillon& a) { EffectsOf(a).StartWave(0); }, false},
      {"wave 4: no such picture", [](CQuillon& a) { EffectsOf(a).StartWave(4); }, false},
      {"wave -1", [](CQuillon& a) { EffectsOf(a).StartWave(-1); }, false},
      {"special-effect picture",
       [](CQuillon& a) { EXPECT_FALSE(EffectsOf(a).StartSpecialEffect(0, 0)); }, false},
      {"bullet", [](CQuillon& a) { EffectsOf(a).StartBullet(0); }, false},
      {"spotlight", [](CQuillon& a) { EffectsOf(a).StartSpotlight(0, 0, 640, 360); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectsOf(*app).StartScreenFlash();
    // The sprite's number is kept before the next start overwrites the record. It must not be -1,
    // because it is used below as an index into sprites1.
    const int32_t flashSprite = app->effect.spriteIds[0];
    ASSERT_NE(flashSprite, -1);
    c.start(*app);
    // The flash's sprite is given back even where nothing new starts. The spotlight takes its
    // sprites from layer 0, so this place in layer 1 stays free in that case too.
    EXPECT_FALSE(app->sprites1[flashSprite].used);
    EXPECT_EQ(app->IsEffectActive(), c.runs);
    // A wave or special picture that failed to load must not be recorded, or the message screen
    // would try to start it again on entry.
    EXPECT_EQ(app->game.flags[kFlagSceneEffect], 0);
  }
  // The radial burst runs without its picture too.
  Pack("chip.fpk", {{"ray.kg", Flat(8, 8, 0xFFFFFFFFu)}});
  // The new archive has no rad2.kg, yet both of the burst's sprites are still set up.
  EffectsOf(*app).StartRadialBurst();
  EXPECT_TRUE(app->IsEffectActive());
  EXPECT_EQ(EffectSprites().size(), 2u);
  // None of the failed loads above may raise a message box; a missing effect picture is passed
  // over silently.
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

TEST_F(StarterTest, ANewEffectFreesTheOldOnesSpritesFirstAndLeavesRunningParticlesAlone) {
  int stops = 0;
  // Replaces the service that stops the stars with a counter, so a call to it is seen without any
  // particles running.
  app->services.stopStars = [&] { ++stops; };
  // A cross-fade's sprite holds the first place of the layer.
  app->StartEffect(kEffectCrossFade, 30);
  app->effect.spriteLayer = 1;
  // The layer is empty, so the first sprite lands in place 0. The check after this matters, since
  // the rest of the test turns on who holds that place.
  app->effect.spriteIds[0] = app->AllocSprite(1, 0);
  ASSERT_EQ(app->effect.spriteIds[0], 0);
  EffectsOf(*app).StartScreenFlash();
  // The old effect ends alone: the stars beside it go on.
  EXPECT_EQ(stops, 0);
  EXPECT_EQ(app->effect.type, kEffectScreenFlash);
  // Were the new sprite taken before the old one was freed, the flash would land in place 1; place
  // 1 staying unused shows the order from the other side.
  EXPECT_EQ(app->effect.spriteIds[0], 0);  // the freed place, taken again
  EXPECT_EQ(app->sprites1[0].image, kEffectCaptureSlot);
  EXPECT_FALSE(app->sprites1[1].used);

  // With no effect running, a starter does not stop the stars.
  app->StopEffect();
  stops = 0;
  EffectsOf(*app).StartShake(1);
  EXPECT_EQ(stops, 0);
}

TEST_F(StarterTest, WithBothLayersFullEveryEffectStillRunsWithoutItsSprites) {
  // The order matters at the end: each start replaces the effect before it, so the spotlight is
  // the one still running when the frame is composed.
  const std::function<void(CQuillon&)> starters[] = {
      [](CQuillon& a) { EffectsOf(a).StartScreenFlash(); },
      [](CQuillon& a) { EffectsOf(a).StartNegative(); },
      [](CQuillon& a) { EffectsOf(a).StartRadialBurst(); },
      [](CQuillon& a) { EffectsOf(a).StartLightBurst(); },
      [](CQuillon& a) { EffectsOf(a).StartZoomEcho(); },
      [](CQuillon& a) { EffectsOf(a).StartZoomFlash(); },
      [](CQuillon& a) { EffectsOf(a).StartZoomFlashToWhite(); },
      [](CQuillon& a) { EffectsOf(a).StartWave(1); },
      [](CQuillon& a) { EffectsOf(a).StartSpecialEffect(0, 1); },
      [](CQuillon& a) { EffectsOf(a).StartBullet(0); },
      [](CQuillon& a) { EffectsOf(a).StartSpotlight(1, 0, 640, 360); }};
  // AllocSprite gives -1 once a layer has no place left, so the loop fills the layer whatever its
  // size. The sprites belong to no effect, so stopping one frees none of them.
  for (int layer : {0, 1})
    while (app->AllocSprite(layer, 0) != -1) {
    }
  int k = 0;
  for (const auto& start : starters) {
    SCOPED_TRACE(k++);
    start(*app);
    EXPECT_TRUE(app->IsEffectActive());
    // A place that could not be had must be left out of the record's sprites, and the effect must
    // run regardless.
    EXPECT_TRUE(EffectSprites().empty());
    // Its steps skip the missing sprites.
    app->tick = app->effect.startFrame + 5;
    app->UpdateEffect();
    // Sets the clock back after the step five frames in, so the next starter begins at tick 1000
    // again.
    app->tick = 1000;
  }
  FlatBackground(0xFF102030u);
  ASSERT_TRUE(app->SnapshotFrame(app->WaitForDrawThread()));
  Compose();
}

// Rectangles of the five spotlight sprites at the start and at the end of their motion.
std::vector<std::string> SpotRects(CQuillon& app) {
  std::vector<std::string> out;
  for (int k = 0; k < 5; ++k) {
    // The spotlight's sprites are in layer 0. An id without a sprite gives a null pointer, written
    // as "none" so that the list keeps its five places.
    const Sprite* s = app.GetSprite(0, app.effect.spriteIds[k]);
    if (!s) {
      out.push_back("none");
      continue;
    }
    // Written as left, top, right, bottom at the start, then the same at the target. The right and
    // bottom edges are summed in 64 bits because a position plus a size could pass the range of
    // int32_t.
    out.push_back(std::to_string(s->x) + "," + std::to_string(s->y) + "," +
                  std::to_string(int64_t(s->x) + s->width) + "," +
                  std::to_string(int64_t(s->y) + s->height) + " -> " +
                  std::to_string(s->targetX) + "," + std::to_string(s->targetY) + "," +
                  std::to_string(int64_t(s->targetX) + s->targetWidth) + "," +
                  std::to_string(int64_t(s->targetY) + s->targetHeight));
  }
  return out;
}

TEST_F(StarterTest, TheSpotlightsRectanglesByKind) {
  // Kind 0 closes a large square down to the spot, and kind 3 opens the spot to one; kind 1 closes
  // the spot to a point, and kind 2 is the same motion backwards. The spot reaches 129 pixels each
  // way from the centre, so 300,200 gives 171 to 429 across and 71 to 329 down. Borders overlap
  // the spot by one pixel: the left one ends at 172, not 171, which leaves no gap between them.
  struct Case {
    int32_t kind, variant, cx, cy;
    std::vector<std::string> rects;  // mask, left, right, top, bottom
    plat::Rect cell;
  } cases[] = {
      // R = 640 * 256 / 90 = 1820: a 3640-pixel square closes to the 258-pixel spot.
      {0, 0, 640, 360,
       {"-1180,-1460,2460,2180 -> 511,231,769,489", "-1180,-1460,-1180,2180 -> -1180,-1460,512,2180",
        "2460,-1460,2460,2180 -> 768,-1460,2460,2180", "-1180,-1460,2460,-1460 -> -1180,-1460,2460,232",
        "-1180,2180,2460,2180 -> -1180,488,2460,2180"},
       {0, 0, 256, 256}},
      {1, 1, 300, 200,
       {"171,71,429,329 -> 300,200,300,200", "0,0,172,720 -> 0,0,301,720",
        "428,0,1280,720 -> 299,0,1280,720", "0,0,1280,72 -> 0,0,1280,201",
        "0,328,1280,720 -> 0,199,1280,720"},
       {256, 0, 512, 256}},
      {2, 1, 300, 200,
       {"300,200,300,200 -> 171,71,429,329", "0,0,301,720 -> 0,0,172,720",
        "299,0,1280,720 -> 428,0,1280,720", "0,0,1280,201 -> 0,0,1280,72",
        "0,199,1280,720 -> 0,328,1280,720"},
       {256, 0, 512, 256}},
      // Other variants divide by 128: R = (1280 - 100) * 256 / 128 = 2360.
      {3, 5, 100, 700,
       {"-29,571,229,829 -> -2260,-1660,2460,3060", "-2260,-1660,-28,3060 -> -2260,-1660,-2260,3060",
        "228,-1660,2460,3060 -> 2460,-1660,2460,3060", "-2260,-1660,2460,572 -> -2260,-1660,2460,-1660",
        "-2260,828,2460,3060 -> -2260,3060,2460,3060"},
       {0, 0, 256, 256}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " variant " << c.variant);
    StaleTargets();
    app->tick = 1000;
    EffectsOf(*app).StartSpotlight(c.kind, c.variant, c.cx, c.cy);
    EXPECT_EQ(app->effect.type, kEffectSpotlight);
    // The motion itself takes 60 frames, to tick 1060, and the record's end lies 1000 frames
    // beyond it.
    EXPECT_EQ(app->effect.endFrame, 1000u + 1060u);
    EXPECT_EQ(app->effect.spriteLayer, 0);
    EXPECT_EQ(SpotRects(*app), c.rects);
    for (int k = 0; k < 5; ++k) {
      const Sprite* s = app->GetSprite(0, app->effect.spriteIds[k]);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->image, kEffectPictureSlot);
      EXPECT_EQ(s->motionFlags, 0xFu);
      EXPECT_EQ(s->motionStart, 1000u);
      EXPECT_EQ(s->motionEnd, 1060u);
      // The mask uses a 256-pixel cell, the right-hand one for variant 1 and the left-hand one for
      // variants 0 and 5. The four borders share one small 8-pixel cell and stretch it over their
      // rectangles.
      const plat::Rect want = k == 0 ? c.cell : plat::Rect{256, 256, 264, 264};
      EXPECT_EQ(s->source.left, want.left);
      EXPECT_EQ(s->source.top, want.top);
      EXPECT_EQ(s->source.right, want.right);
      EXPECT_EQ(s->source.bottom, want.bottom);
    }
  }
  // It stays as it ends until it is stopped, past the length it started with.
  for (app->tick = 1001; app->tick <= 3000; ++app->tick) app->UpdateEffect();
  // The loop ran to tick 3000, well past the first end at 2060, so the steps must keep the effect
  // from running out.
  EXPECT_TRUE(app->IsEffectActive());
}

TEST_F(StarterTest, SpotlightCentresFarOffTheScreenGiveRectanglesHeldWithinTheLimit) {
  // 1 << 24 is 16777216. Positions are held between minus and plus this number, so a size, being
  // the difference of two edges, can reach twice as much.
  constexpr int64_t kLimit = int64_t(1) << 24;
  // The centres include both ends of int32_t, where adding even the spot's 129 pixels in 32 bits
  // would overflow.
  const int32_t centres[][2] = {{2000000000, -2000000000}, {INT32_MIN, INT32_MAX}, {-5000000, 9}};
  for (int32_t kind = 0; kind < 4; ++kind) {
    for (const auto& c : centres) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << c[0] << "," << c[1]);
      EffectsOf(*app).StartSpotlight(kind, 1, c[0], c[1]);
      for (int k = 0; k < 5; ++k) {
        const Sprite* s = app->GetSprite(0, app->effect.spriteIds[k]);
        ASSERT_NE(s, nullptr);
        for (int32_t v : {s->x, s->y, s->targetX, s->targetY}) {
          EXPECT_GE(v, -kLimit);
          EXPECT_LE(v, kLimit);
        }
        // The borders of kinds 1 and 2 turn inside out near the edges, as their rectangles say.
        for (int32_t v : {s->width, s->height, s->targetWidth, s->targetHeight}) {
          // Only kinds 0 and 3 promise sizes of zero or more; for kinds 1 and 2 a negative width
          // or height is allowed, down to twice the limit.
          EXPECT_GE(v, kind == 0 || kind == 3 ? 0 : -2 * kLimit);
          EXPECT_LE(v, 2 * kLimit);
        }
      }
    }
  }
  // The big square of the first centre reaches past the limit on every side.
  EffectsOf(*app).StartSpotlight(0, 1, 2000000000, -2000000000);
  // With R = 2000000000 * 256 / 128 = 4000000000 the square would run from -2000000000 to
  // 6000000000 across, so both edges are held at the limit. The closed spot lies wholly beyond it,
  // so its left and right edges both become 16777216 and its size is zero.
  EXPECT_EQ(SpotRects(*app)[0], "-16777216,-16777216,16777216,16777216 -> 16777216,-16777216,"
                                "16777216,-16777216");
  // Such a frame still composes.
  FlatBackground(0xFF102030u);
  for (uint8_t& f : app->layerFlags) f = 1;
  ASSERT_TRUE(app->SnapshotFrame(app->WaitForDrawThread()));
  Compose();
}

}  // namespace
}  // namespace effecttest
