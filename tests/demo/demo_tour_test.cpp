// The town's evening of the demo played in-process from its first part: the date bar, the
// standing characters' motions, aura and decoration, every scene effect, the spotlights (the
// last one opened clear of the whole screen) and the viewport, both cut-ins, the date pages, the fortune's arithmetic and jump, the system flag and
// the way on to the picture show.
#include <gtest/gtest.h>

#include <string>

#include "app/decoration.h"
#include "app/effect_state.h"
#include "app/game_state.h"
#include "app/script_flags.h"
#include "scenario/cutins.h"
#include "scenario/date_change.h"
#include "scenario/interpreter_state.h"
#include "scenario/particles.h"
#include "tests/demo/demo_fixture.h"

namespace {

using namespace demotest;

constexpr int32_t kLeft = 0, kRight = 2;
constexpr int32_t kYukiSmile = 10, kSoraSmile = 12;
constexpr int32_t kStreet = 1, kShop = 0;
constexpr int32_t kYukiInShop = 100;  // the gallery's picture of Yuki at work in the shop
// The evening's first scene of act A, and where it hands over.
constexpr int32_t kEvening = 10, kPictureShow = 20;
// Flag 48's kinds of scene effect.
constexpr int32_t kNoSceneEffect = 0, kWaveEffect = 2, kPictureEffect = 4;

class DemoTour : public DemoGame {
 protected:
  // Reads on, turning pages and the date pages with the page key, until the page that begins
  // with prefix is about to be laid out (the commands before it have run).
  ::testing::AssertionResult ReadTo(const std::string& prefix, int max_frames = 4000) {
    for (int n = 0; n < max_frames; ++n) {
      if (At(kScriptPage) && Page().rfind(prefix, 0) == 0) return ::testing::AssertionSuccess();
      const bool datePage = app->game.stage == kStageDateChange &&
                            app->game.subState[kStageDateChange] == 100;
      if (At(kScriptPageWait) || datePage) {
        game->key_down("mespg");
        game->step();
        game->key_up("mespg");
      }
      game->step();
      if (game->quitting()) break;
    }
    return ::testing::AssertionFailure()
           << "no page \"" << prefix << "\"; last page \"" << Page() << "\"\n" << game->dump();
  }
  int Slot(int32_t place) const {
    for (int i = 0; i < kKGSlotCount; ++i)
      if (app->standing().Slots()[i].used && app->game.kgPosition[i] == place) return i;
    return -1;
  }
  // The page shown is read to its end and turned.
  void Turn() {
    ASSERT_TRUE(game->run_until([&] { return At(kScriptPageWait); }, 600));
    game->key_down("mespg");
    game->step();
    game->key_up("mespg");
  }
  bool Loaded(int32_t slot) const { return app->images[slot].GetDisplayWidth() > 0; }
  // Between the date bar and the message window the frame is the background's own picture.
  ::testing::AssertionResult SceneShowsWhole(const std::string& background) const {
    const testenv::Frame f = game->last_frame();
    for (int y = 60; y < 540; y += 40)
      for (int x = 0; x < 1280; x += 40) {
        const int px = x == 0 ? 2 : x;
        ::testing::AssertionResult r =
            testenv::probe(f, px, y, BackgroundPixel(background, px, y), 6);
        if (!r) return r << " at " << px << "," << y;
      }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(DemoTour, TheEveningRunsEveryCommandGroupOnItsWayToThePictureShow) {
  ASSERT_NO_FATAL_FAILURE(StartNewGame(0, kEvening, 0));

  // --- the square: the date bar with its place and time, the street's music and the bell.
  ASSERT_TRUE(ReadTo(",In the evening"));
  EXPECT_EQ(app->game.flags[kFlagMonth], 10);
  EXPECT_EQ(app->game.flags[kFlagDay], 14);
  EXPECT_EQ(app->game.flags[kFlagStatusBar], 1);
  EXPECT_EQ(app->game.flags[kFlagPlace], 3);
  EXPECT_EQ(app->game.flags[kFlagTimeOfDay], 2);
  EXPECT_GE(app->statusBar.sprites[0], 0) << "the date bar's plate";
  EXPECT_EQ(app->game.backgroundId, kStreet);
  EXPECT_TRUE(app->sound().bgm().IsPlaying());
  EXPECT_TRUE(app->sound().se().IsPlaying());

  // Sora jumps on the right; Yuki shivers on the left until the next page.
  ASSERT_TRUE(ReadTo("Sora,Yuki! Over here"));
  const int yuki = Slot(kLeft), sora = Slot(kRight);
  ASSERT_GE(yuki, 0) << game->dump();
  ASSERT_GE(sora, 0) << game->dump();
  EXPECT_EQ(app->game.kgImage[yuki], kYukiSmile);
  EXPECT_EQ(app->game.kgImage[sora], kSoraSmile);
  EXPECT_EQ(app->standing().Slots()[sora].transition, 1);
  ASSERT_TRUE(ReadTo("Yuki,W-wait"));
  EXPECT_EQ(app->standing().Slots()[yuki].shake, 1);
  EXPECT_EQ(app->game.kgFlags[yuki], 1);

  // The lantern flower: the first decoration of the definition file, then moved, grown and
  // turned, and taken away again.
  ASSERT_TRUE(ReadTo("Sora,Here, a lantern flower"));
  EXPECT_EQ(app->standing().Slots()[yuki].shake, 0);
  EXPECT_EQ(app->standing().Slots()[yuki].decoId, 1);
  EXPECT_EQ(app->standing().Slots()[yuki].decoOffsetX, 50);
  EXPECT_EQ(app->standing().Slots()[yuki].decoOffsetY, -260);
  EXPECT_TRUE(Loaded(kDecorationImageSlot + yuki));
  ASSERT_TRUE(ReadTo("Sora,A little bigger"));
  EXPECT_EQ(app->standing().Slots()[yuki].decoOffsetX, 70);
  EXPECT_EQ(app->standing().Slots()[yuki].decoOffsetY, -240);
  EXPECT_FLOAT_EQ(app->standing().Slots()[yuki].decoScale, 1.5f);
  EXPECT_EQ(app->standing().Slots()[yuki].decoAngle, 20);

  // Sora's aura, with its picture and mask; then the long jolt and the fall.
  ASSERT_TRUE(ReadTo("Sora,And I am ready"));
  EXPECT_EQ(app->standing().Slots()[yuki].decoId, -1);
  EXPECT_FALSE(Loaded(kDecorationImageSlot + yuki));
  EXPECT_EQ(app->standing().Slots()[sora].glow, 1);
  EXPECT_EQ(app->game.kgFlags[sora], 2);
  EXPECT_TRUE(Loaded(kAuraImageSlot));
  EXPECT_TRUE(Loaded(kGlowMaskSlot));
  ASSERT_TRUE(ReadTo(",Sora tripped"));
  EXPECT_EQ(app->standing().Slots()[sora].glow, 0);
  EXPECT_EQ(app->standing().Slots()[sora].transition, kTransitionFall);
  ASSERT_TRUE(ReadTo(",Yuki ran off"));
  EXPECT_EQ(app->standing().Slots()[yuki].transition, kTransitionFadeOut);

  // --- the square's lights, one effect a page.
  ASSERT_TRUE(ReadTo(",Paper petals"));
  EXPECT_EQ(UsedSlots(), 0) << game->dump();
  EXPECT_TRUE(ParticlesOf(*app).PetalsRunning());
  EXPECT_EQ(app->game.loopSeId, 7);
  ASSERT_TRUE(ReadTo(",Above the square, the stars"));
  EXPECT_FALSE(ParticlesOf(*app).PetalsRunning());
  EXPECT_TRUE(ParticlesOf(*app).StarsRunning());
  ASSERT_TRUE(ReadTo(",The lantern light rippled"));
  EXPECT_FALSE(ParticlesOf(*app).StarsRunning());
  EXPECT_EQ(app->game.flags[kFlagSceneEffect], kWaveEffect);
  EXPECT_EQ(app->game.flags[kFlagSceneEffectParam], 1);
  EXPECT_EQ(app->effect.type, kEffectWave);
  ASSERT_TRUE(ReadTo(",A veil of light"));
  EXPECT_EQ(app->game.flags[kFlagSceneEffect], kPictureEffect);
  EXPECT_EQ(app->game.flags[kFlagSceneEffectParam], 1 << 16);
  EXPECT_EQ(app->effect.type, kEffectSpecialPicture);
  ASSERT_TRUE(ReadTo(",Then it stood still"));
  EXPECT_EQ(app->game.flags[kFlagSceneEffect], kPictureEffect);
  EXPECT_EQ(app->game.flags[kFlagSceneEffectParam], 0);
  ASSERT_TRUE(ReadTo(",Rockets shot"));
  EXPECT_EQ(app->effect.type, kEffectBullet);
  EXPECT_EQ(app->effect.params[0], 1240) << "the third bullet of the demo's table";
  ASSERT_TRUE(ReadTo(",A spotlight found"));
  EXPECT_EQ(app->effect.type, kEffectSpotlight);
  ASSERT_TRUE(ReadTo(",The lights danced"));
  EXPECT_EQ(app->effect.type, kEffectSpotlight);
  // The last spotlight has opened all the way: the whole square shows, its corners too.
  game->step(10);
  EXPECT_TRUE(SceneShowsWhole("bg04.png"));

  // The view: drawn in at once, then moved over 800 ms, then opened to the whole square.
  ASSERT_TRUE(ReadTo(",Everyone leaned in"));
  EXPECT_EQ(app->viewports().Custom(), 1);
  EXPECT_EQ(app->viewports().View().left, 320);
  EXPECT_EQ(app->viewports().View().bottom, 540);
  EXPECT_EQ(app->game.flags[kFlagViewport], 300);
  ASSERT_TRUE(ReadTo(",By the fountain"));
  EXPECT_EQ(app->viewports().View().left, 0);
  EXPECT_EQ(app->viewports().View().top, 240);
  EXPECT_EQ(app->viewports().View().right, 640);
  EXPECT_EQ(app->game.flags[kFlagViewport], 304);

  // --- the lantern-bearer: the character cut-ins, seen in the gallery's marks.
  ASSERT_TRUE(ReadTo(",A drum sounded"));
  game->step(10);
  EXPECT_TRUE(SceneShowsWhole("bg05.png"));
  EXPECT_EQ(app->viewports().Custom(), 0);
  EXPECT_EQ(app->game.flags[kFlagViewport], 0);
  EXPECT_EQ(app->game.flags[kFlagSceneEffect], kNoSceneEffect);
  ASSERT_TRUE(ReadTo("Yuki,Me?"));
  EXPECT_EQ(app->game.cutInKG, kYukiSmile);
  EXPECT_EQ(app->kgCutInActive, 1);
  EXPECT_EQ(KGCutInOf(*app).State().mode, 1);
  EXPECT_EQ(app->persistent.cgSeen[kYukiSmile], 1);
  ASSERT_TRUE(ReadTo("Sora,Of course!"));
  EXPECT_EQ(app->game.cutInKG, kSoraSmile);
  EXPECT_EQ(KGCutInOf(*app).State().mode, 3);
  // The cut-in animation holds the script until its pictures have gone by.
  ASSERT_NO_FATAL_FAILURE(Turn());
  ASSERT_TRUE(game->run_until([&] { return At(kScriptCutInWait); }, 600));
  EXPECT_EQ(app->game.cutInKG, -1);
  EXPECT_EQ(app->kgCutInActive, 0);
  EXPECT_EQ(CutInAnimationOf(*app).State().first, 0);
  EXPECT_EQ(CutInAnimationOf(*app).State().second, 1);
  const int held = FramesIn(kScriptCutInWait, 400);
  EXPECT_GE(held, 260);
  EXPECT_LE(held, 275);
  ASSERT_TRUE(ReadTo(",Yuki lifted"));
  EXPECT_EQ(CutInAnimationOf(*app).State().single, 1);

  // --- the days after: the date page to October 15th, then a week on to the 22nd.
  ASSERT_NO_FATAL_FAILURE(Turn());
  ASSERT_TRUE(game->run_until([&] { return app->game.stage == kStageDateChange; }, 1200))
      << "the date page";
  EXPECT_EQ(static_cast<const DateChangeStage&>(*app->stages().Find(kStageDateChange)).Page().month,
            10);
  EXPECT_EQ(static_cast<const DateChangeStage&>(*app->stages().Find(kStageDateChange)).Page().day,
            15);
  ASSERT_TRUE(ReadTo(",The next morning"));
  EXPECT_EQ(app->game.flags[kFlagMonth], 10);
  EXPECT_EQ(app->game.flags[kFlagDay], 15);
  EXPECT_EQ(app->game.flags[kFlagStatusBar], 1) << "the date bar comes back after the page";
  EXPECT_EQ(app->game.backgroundId, kYukiInShop);
  EXPECT_EQ(app->game.flags[kFlagPlace], 1);
  EXPECT_EQ(app->game.flags[kFlagTimeOfDay], 0);
  ASSERT_TRUE(ReadTo(",The shop was quiet"));
  EXPECT_EQ(app->game.flags[kFlagMessageStyle], 2);
  EXPECT_EQ(app->highlight.on, 1);
  ASSERT_TRUE(ReadTo(",A week later"));
  EXPECT_EQ(app->game.flags[kFlagDay], 22);
  EXPECT_EQ(app->game.flags[kFlagMessageStyle], 0);
  EXPECT_EQ(app->game.windowValue, 1);
  EXPECT_EQ(app->game.flags[kFlagExtraButton], 1);

  // --- the fortune: a card of three, worked out to page 1, 3 or 5, which decides the part.
  ASSERT_TRUE(ReadTo("Yuki,There was a card"));
  EXPECT_EQ(app->game.backgroundId, kShop);  // the shop itself again behind Yuki's standing picture
  EXPECT_EQ(app->game.flags[kFlagExtraButton], 0);
  ASSERT_NO_FATAL_FAILURE(Turn());
  ASSERT_TRUE(game->run_until([&] { return At(kScriptPage); }, 60)) << game->dump();
  const int32_t card = app->game.flags[211];
  ASSERT_GE(card, 1);
  ASSERT_LE(card, 3);
  EXPECT_EQ(app->game.flags[210], card - 1);
  EXPECT_EQ(app->game.flags[212], 2 * card - 1);
  EXPECT_EQ(Page().rfind(card == 1 ? "Yuki,The first page" : "Yuki,A later page", 0), 0u)
      << "card " << card << ": " << Page();

  // --- good night: the system flag, the all-routes check, the bell nobody hurries past.
  ASSERT_TRUE(ReadTo("Yuki,Good night"));
  EXPECT_EQ(app->persistent.systemFlags[20], 1);
  EXPECT_EQ(app->game.accumulator, 0) << "the five route flags are not all set";
  EXPECT_EQ(app->game.flags[kFlagAllRoutes], 0);
  EXPECT_EQ(app->game.flags[kFlagLastRouteSeen], 0);
  EXPECT_EQ(app->game.flags[220], 0) << "neither auto nor skip mode was on";
  EXPECT_TRUE(app->sound().cv().IsPlaying());
  EXPECT_EQ(app->game.bgcvId, 1);
  // The murmur waits while Yuki speaks and comes in once she has finished, still on her page.
  EXPECT_FALSE(app->sound().bgcv().IsPlaying());
  ASSERT_TRUE(
      game->run_until([&] { return At(kScriptPageWait) && !app->sound().cv().IsPlaying(); }, 600))
      << game->dump();
  game->step();
  EXPECT_TRUE(app->sound().bgcv().IsPlaying()) << "the town's murmur is not heard after the voice";
  EXPECT_EQ(app->game.bgcvId, 1);

  // The evening hands over to the picture show.
  ASSERT_NO_FATAL_FAILURE(Turn());
  ASSERT_TRUE(game->run_until(
      [&] {
        const SceneRecord* r = script->GetCurrentScene();
        return r && r->scene == kPictureShow;
      },
      300))
      << game->dump();
  EXPECT_EQ(app->game.flags[kFlagStatusBar], 0);
  EXPECT_FALSE(app->sound().cv().IsPlaying());
  EXPECT_FALSE(app->sound().bgcv().IsPlaying());
  EXPECT_EQ(app->game.bgcvId, -1);
  EXPECT_EQ(UsedSlots(), 0);
}

}  // namespace
