// The demo's route played as a new game on the whole application object over a copy of the built
// install folder, frame by frame: the pictures, characters, sounds, flags, jumps, waits and the
// name entry of every scene, through the scene table to the festival's end.
#include <gtest/gtest.h>

#include <string>

#include "app/save_data.h"
#include "platform/dialog/dialog_testing.h"
#include "scenario/choice_screen.h"
#include "scenario/interpreter_state.h"
#include "scenario/text_variables.h"
#include "tests/demo/demo_fixture.h"

namespace {

using namespace demotest;

// Ids of the demo's tables (demo/tables) and places of its standing characters.
constexpr int32_t kShop = 0, kStreet = 1, kHill = 2;
constexpr int32_t kYukiSmile = 10, kYukiThink = 11, kSoraSmile = 12, kSoraCoat = 13;
constexpr int32_t kLanternGlow = 20, kLantern = 21, kFaceYuki = 30;
// The gallery's pictures the route shows: Sora on the street, the shop at night, the festival at
// dawn.
constexpr int32_t kSoraOnStreet = 106, kShopAtNight = 105, kFestivalAtDawn = 103;
constexpr int32_t kShopTune = 0, kStreetTune = 1, kRain = 7, kMurmur = 1;
constexpr int32_t kActW = 22;
constexpr int32_t kFestivalCommands = 77;  // the commands of the festival's part
// Global scene numbers of the festival's part and of the part the route takes after it.
constexpr int kFestival = 10, kAfterFestival = 11;
// The robes of the generated characters (tools/demoart), drawn opaque; a character's robe is
// 130 rows below its top, which a character standing on the bottom edge has at row 120.
constexpr uint32_t kYukiRobe = 0xFFC83C3C, kYukiOtherRobe = 0xFFE68C3C;
constexpr uint32_t kSoraRobe = 0xFF3C5AC8, kSoraCoatRobe = 0xFF3CAAA0;
constexpr int kRobeY = 470;
constexpr int kLeftX = 320, kCentreX = 640, kRightX = 960;

class DemoRoute : public DemoGame {
 protected:
  ::testing::AssertionResult Robe(int x, uint32_t colour) const {
    return testenv::probe(game->last_frame(), x, kRobeY, colour, 2);
  }
};

TEST_F(DemoRoute, ANewGameRunsThroughTheSceneTableToTheFestivalsEnd) {
  ASSERT_NO_FATAL_FAILURE(StartNewGame());
  ASSERT_EQ(app->game.stage, kStageScript);

  // --- the lantern shop: music, background and bell before the first page.
  ASSERT_TRUE(ToPage());
  EXPECT_EQ(Page().rfind(",The bell", 0), 0u) << Page();
  EXPECT_EQ(app->game.bgmId, kShopTune);
  EXPECT_TRUE(app->sound().bgm().IsPlaying());
  EXPECT_TRUE(app->sound().se().IsPlaying());
  EXPECT_EQ(app->game.backgroundId, kShop);
  EXPECT_TRUE(Shows("bg01.png"));

  // Yuki in the centre, with her face in the window.
  TurnPage();
  ASSERT_TRUE(ToPage());
  EXPECT_EQ(Page().rfind("Yuki,Welcome!", 0), 0u) << Page();
  EXPECT_GE(SlotShowing(kYukiSmile, 1), 0) << game->dump();
  EXPECT_EQ(app->game.faceId, kFaceYuki);
  EXPECT_EQ(app->images[kFaceSlot].GetDisplayWidth(), 160);
  EXPECT_TRUE(Robe(kCentreX, kYukiRobe));

  // Sora comes in on the right while Yuki steps to the left; the script waits for the move.
  TurnPage();
  ASSERT_TRUE(game->run_until([&] { return At(kScriptKGWait); }, 5));
  game->step(15);
  ASSERT_TRUE(At(kScriptKGWait));
  EXPECT_TRUE(Robe((kCentreX + kLeftX) / 2, kYukiRobe)) << "halfway";
  EXPECT_TRUE(Robe(kRightX, kSoraRobe));
  ASSERT_TRUE(ToPage(30));
  EXPECT_EQ(Page().rfind("Sora,I heard", 0), 0u) << Page();
  EXPECT_TRUE(app->sound().cv().IsPlaying());
  EXPECT_TRUE(Robe(kLeftX, kYukiRobe));
  EXPECT_TRUE(Robe(kCentreX, 0xFF000000 | BackgroundPixel("bg01.png", kCentreX, kRobeY)));

  // Yuki's thoughtful picture replaces the smiling one at the end of its change.
  TurnPage();
  ASSERT_TRUE(game->run_until([&] { return At(kScriptKGWait); }, 5));
  const int change = FramesIn(kScriptKGWait, 60);
  EXPECT_GE(change, 29);
  EXPECT_LE(change, 32);
  ASSERT_TRUE(ToPage(5));
  EXPECT_GE(SlotShowing(kYukiThink, 0), 0) << game->dump();
  EXPECT_TRUE(Robe(kLeftX, kYukiOtherRobe));

  // --- the choice: the part ends, its read mark is written and the choice screen takes over.
  TurnPage();
  ASSERT_TRUE(game->run_until([&] { return app->game.stage == 5; }, 10));
  EXPECT_EQ(app->persistent.readMarks[0], 19);
  EXPECT_EQ(ChoiceOf(*app).Choice().count, 2);
  EXPECT_EQ(Utf8(ChoiceOf(*app).Choice().captions[0]), "The red lantern");
  EXPECT_EQ(Utf8(ChoiceOf(*app).Choice().captions[1]), "The blue lantern");
  // The choice screen is not part of the game yet: the test takes the red lantern for it, the
  // way it will (load the chosen part, back to the scenario).
  ChoiceOf(*app).Choice().chosen = 0;
  ASSERT_TRUE(script->Load(ChoiceOf(*app).Choice().act, ChoiceOf(*app).Choice().scene,
                           ChoiceOf(*app).Choice().parts[0]));
  app->SetGameStage(kStageScript);
  ASSERT_TRUE(ToPage());
  EXPECT_EQ(Page().rfind("Yuki,A warm light", 0), 0u) << Page();
  EXPECT_EQ(app->game.flags[101], 1);

  // --- the evening street: the music changes over a second, rain loops, voices murmur.
  TurnPage();
  ASSERT_TRUE(ToPage(10));
  EXPECT_EQ(Page().rfind(",Outside, a soft rain", 0), 0u) << Page();
  EXPECT_EQ(UsedSlots(), 0);
  EXPECT_EQ(app->game.faceId, -1);
  EXPECT_TRUE(app->sound().bgmFade().active);
  EXPECT_EQ(app->sound().bgmFade().nextBgm, kStreetTune);
  EXPECT_EQ(app->game.loopSeId, kRain);
  EXPECT_EQ(app->game.bgcvId, kMurmur);
  EXPECT_TRUE(app->sound().bgcv().IsPlaying());
  EXPECT_EQ(app->game.backgroundId, kStreet);
  EXPECT_TRUE(Shows("bg02.png"));

  // A wait of 500 ms: 30 frames, which no click cuts short.
  TurnPage();
  ASSERT_TRUE(game->run_until([&] { return At(kScriptTimedWait); }, 3));
  game->click(640, 300);
  const int waited = 4 + FramesIn(kScriptTimedWait, 60);
  EXPECT_GE(waited, 30);
  EXPECT_LE(waited, 32);
  ASSERT_TRUE(ToPage(3));
  EXPECT_EQ(app->game.bgmId, kStreetTune);  // the fade has ended
  EXPECT_EQ(Page().rfind("Sora,The rain stopped", 0), 0u) << Page();
  EXPECT_TRUE(app->sound().cv().IsPlaying());  // her hundredth voice, from her second archive
  EXPECT_TRUE(Robe(kCentreX, kSoraCoatRobe));

  // The rain stops; a wait of a second that the player's click ends early.
  TurnPage();
  ASSERT_TRUE(game->run_until([&] { return At(kScriptTimedWait); }, 3));
  EXPECT_EQ(app->game.loopSeId, -1);
  game->step(5);
  game->click(640, 300);
  game->step();  // the release reaches the game at this frame's poll
  EXPECT_FALSE(At(kScriptTimedWait));
  ASSERT_TRUE(ToPage(3));
  // The flag loop counted three lanterns within the batch.
  EXPECT_EQ(app->game.flags[200], 3);
  EXPECT_EQ(Page().rfind("Sora,One, two, three", 0), 0u) << Page();
  // Sora now stands in the street's picture; her standing picture is put away.
  EXPECT_EQ(app->game.backgroundId, kSoraOnStreet);
  EXPECT_TRUE(Shows("GALB.png"));
  EXPECT_EQ(SlotShowing(kSoraCoat, 1), -1);

  // The red lantern's way, by the jump; the short cut after it is passed over.
  TurnPage();
  ASSERT_TRUE(ToPage(10));
  ASSERT_NE(script->GetCurrentScene(), nullptr);
  EXPECT_EQ(script->GetCurrentScene()->part, 2);
  EXPECT_EQ(Page().rfind(",The red lantern glowed", 0), 0u) << Page();
  TurnPage();
  ASSERT_TRUE(ToPage(10));
  EXPECT_EQ(script->GetCurrentScene()->part, 4);
  EXPECT_EQ(Page().rfind(",At the foot of the hill", 0), 0u) << Page();
  // The special picture stands as the background, the special standing picture in the centre.
  EXPECT_EQ(app->game.backgroundId, kLanternGlow);
  EXPECT_GE(SlotShowing(kLantern, 1), 0) << game->dump();
  EXPECT_EQ(UsedSlots(), 1);
  EXPECT_TRUE(game->boxes().empty()) << game->dump();

  // --- the hill of act W, where Yuki asks the name; the dialog is answered with "Mika".
  TurnPage();
  ASSERT_TRUE(ToPage(10));
  EXPECT_EQ(script->GetCurrentScene()->act, kActW);
  EXPECT_EQ(app->game.backgroundId, kHill);
  EXPECT_TRUE(Shows("bg03.png"));
  EXPECT_TRUE(Robe(kLeftX, kYukiRobe));
  plat::headless_queue_dialog_actions(
      {{plat::DialogAction::set_text, 1002, u"Mika"}, {plat::DialogAction::click, 1, {}}});
  TurnPage();
  ASSERT_TRUE(game->run_until([&] { return At(kScriptNameWait); }, 3));
  ASSERT_TRUE(ToPage(5));
  // An English player stays English: the demo has no English variant for a named player.
  EXPECT_EQ(std::string(app->system.languageCode), "en");
  EXPECT_EQ(std::string(app->system.playerName), "Mika");
  EXPECT_EQ(Page(), "Yuki,@playername@. I will remember that name.");
  EXPECT_EQ(Utf8(ExpandTextVariables(*app, CKMStringU(u"@playername@"))), "Mika");

  // A second's wait, the music fades out, and home again: a cut to black, then the shop at night.
  TurnPage();
  ASSERT_TRUE(game->run_until([&] { return At(kScriptTimedWait); }, 3));
  const int second = FramesIn(kScriptTimedWait, 90);
  EXPECT_GE(second, 60);
  EXPECT_LE(second, 62);
  ASSERT_TRUE(ToPage(5));
  EXPECT_EQ(script->GetCurrentScene()->act, 0);
  EXPECT_EQ(Page().rfind(",Back home, the lantern", 0), 0u) << Page();
  EXPECT_EQ(app->game.backgroundId, kShopAtNight);
  EXPECT_TRUE(Shows("GALC.png"));
  EXPECT_EQ(UsedSlots(), 0);
  // The hill's music fades out towards silence, still sounding on the way.
  EXPECT_TRUE(app->sound().bgmFade().active);
  EXPECT_EQ(app->sound().bgmFade().nextBgm, -1);
  EXPECT_TRUE(app->sound().bgm().IsPlaying());

  // --- the festival's transitions and effects (their own test looks at them closely), its
  // three pages, and its end: the story goes on with the next part.
  TurnPage();
  int festivalPages = 0;
  bool inFestival = false;
  ASSERT_TRUE(game->run_until(
      [&] {
        if (script->GetGlobalSceneNo() == kFestival) inFestival = true;
        else if (inFestival) return true;
        if (At(kScriptPage)) {
          ++festivalPages;
          TurnPage();
        }
        return false;
      },
      3000));
  EXPECT_EQ(festivalPages, 3);
  EXPECT_EQ(script->GetGlobalSceneNo(), kAfterFestival);
  EXPECT_EQ(app->game.bgmId, -1);
  EXPECT_TRUE(game->boxes().empty()) << game->dump();

  // What the play leaves in the system data: the read marks, raised by each page shown and by
  // each part's end (the street, left by its jump, has the mark of its last page, the choice
  // that of its question), the pictures shown and the player's name.
  const std::string file = box.save_files()["system.dat"];
  SystemData system;
  PersistentValues values;
  ASSERT_EQ(DecodeSystemData(reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                             app->env.title.GetString(), app->env.mode.GetString(), &system,
                             &values),
            SystemDataStatus::kLoaded);
  EXPECT_EQ(std::string(system.playerName), "Mika");
  const struct {
    int scene;  // global scene number: act A from 0 in the order of its records, act W 1300
    int32_t mark;
  } kMarks[] = {{0, 19}, {1, 1}, {2, 3}, {3, 0}, {4, 23}, {5, 2}, {6, 0}, {7, 0}, {8, 7},
                {9, 7},  {10, kFestivalCommands}, {1300, 10}};
  for (const auto& m : kMarks) EXPECT_EQ(values.readMarks[size_t(m.scene)], m.mark) << m.scene;
  for (int32_t id : {kShop, kStreet, kHill, kYukiSmile, kSoraSmile, kSoraCoat, kLanternGlow,
                     kLantern, kSoraOnStreet, kShopAtNight, kFestivalAtDawn})
    EXPECT_EQ(values.cgSeen[size_t(id)], 1) << id;
  // Pictures that came by a change of character or as a face are not marked.
  for (int32_t id : {kYukiThink, kFaceYuki}) EXPECT_EQ(values.cgSeen[size_t(id)], 0) << id;
}

}  // namespace
