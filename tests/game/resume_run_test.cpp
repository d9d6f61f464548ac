// Resuming a saved game and what a save keeps, in the whole application object over the demo's
// install with small scenarios of its own: the looped effect plays again after a load in a new
// run and the next save records it; a character that shakes and glows does both after a load; a
// game saved without a full-screen picture loads without the title's picture under it; a new
// game after a script hid the window offers the window's buttons again; the cut-in and the aura
// draw after a date page; the aura keeps its picture through the screen effects; a save from the
// map's popup keeps the map as its thumbnail; and the draw side takes the movie player's state
// each frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scenario/interpreter_state.h"
#include "app/save_data.h"
#include "platform/image/image.h"
#include "platform/text/text.h"
#include "scenario/date_change.h"
#include "screens/map.h"
#include "screens/popup.h"
#include "screens/query.h"
#include "screens/save_slots.h"
#include "tests/support/demo_layout.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/game_script.h"
#include "tests/support/in_process_game.h"

namespace {

using namespace testenv::demo_layout;
namespace fs = std::filesystem;
using testenv::Frame;
using testenv::InProcessGame;
using testenv::Sandbox;

constexpr char kHead[] =
    "languages EN ja ja_alt\n"
    "narrator 0\n"
    "act A fallback\n";

// The demo's tables: effect 7 is the rain, image 1 a background, 10 and 12 standing characters.
constexpr int32_t kRain = 7;
constexpr int32_t kMapStage = 6;

class ResumeRunTest : public ::testing::Test {
 protected:
  ResumeRunTest() : box(Sandbox::Install::demo) { box.skip_logos(); }
  void TearDown() override { game.reset(); }

  void Install(const std::string& parts) { ASSERT_TRUE(box.install_scenario(kHead + parts)); }
  // A run of its own over the sandbox, at the title's menu.
  void NewRun() {
    game.reset();
    game = std::make_unique<InProcessGame>(box);
    ASSERT_TRUE(game->start()) << game->dump();
    ASSERT_TRUE(game->run_to_title_menu(300));
  }
  CQuillon& app() { return game->app(); }

  static std::string Utf8(const CKMStringU& s) {
    return s.GetString() ? plat::utf16_to_utf8(std::u16string(s.GetString())) : "";
  }
  // The page waiting for the player shows `text`. The scenario starts only once the system
  // sound has ended, which the in-process game's silent output never plays to its end.
  ::testing::AssertionResult WaitForPage(const std::string& text, int frames = 900) {
    return game->run_until([&] {
      if (game->stage() == kStageScript && game->sub_state(kStageScript) == kScriptSoundWaiting)
        app().sound().systemSe().Stop();
      if (game->stage() != kStageScript || game->sub_state(kStageScript) != kScriptPageWait)
        return false;
      for (const CKMStringU& line : app().messageWindow.lines)
        if (Utf8(line).find(text) != std::string::npos) return true;
      return false;
    }, frames);
  }
  ::testing::AssertionResult SaveLoadUp() {
    return game->run_until([&] { return game->stage() == kStageSaveLoad &&
                                        game->sub_state(kStageSaveLoad) == kSaveLoadRunning; },
                           240);
  }
  // Row 0 of the open save or load screen, "Yes" when a question comes.
  void ChooseRow0() {
    game->click(kSlotRowX, kSlotRow0Y);
    if (game->run_until([&] { return game->stage() == kStageQuery &&
                                     game->sub_state(kStageQuery) == kQueryRunning; }, 60))
      game->click(testenv::GameScript::kQueryYesX, testenv::GameScript::kQueryButtonY);
  }
  // Saves the page into row 0 through the window's save button and closes the screen again.
  void SaveOnPageToRow0(const std::string& text) {
    const fs::path file = box.save_folder() / "gamesave.sav";
    const auto before = fs::exists(file) ? fs::last_write_time(file) : fs::file_time_type();
    game->click(kWindowSaveX, kWindowButtonY);
    ASSERT_TRUE(SaveLoadUp());
    ChooseRow0();
    ASSERT_TRUE(game->run_until([&] { return fs::exists(file) &&
                                             fs::last_write_time(file) != before &&
                                             game->sub_state(kStageSaveLoad) ==
                                                 kSaveLoadRunning; }, 240));
    game->key("cancel");
    ASSERT_TRUE(WaitForPage(text));
  }
  // From the title's menu, row 0 loaded; the page it was saved on waits again.
  void LoadRow0FromTitle(const std::string& text) {
    game->click(kLoadX, kTitleMenuY);
    ASSERT_TRUE(SaveLoadUp());
    ChooseRow0();
    ASSERT_TRUE(WaitForPage(text));
  }
  bool Record(int slot, GameSaveRecord* r) {
    const std::string bytes = testenv::read_file(box.save_folder() / "gamesave.sav");
    SaveFileImage im;
    if (im.Parse(std::vector<uint8_t>(bytes.begin(), bytes.end())) != SaveFileStatus::kOk)
      return false;
    const int e = im.Find(slot);
    uint8_t entry[kSaveEntrySize];
    return e >= 0 && im.ReadEntry(uint32_t(e), entry) && OpenSaveEntry(entry, r);
  }
  const KGSlot* Standing(int32_t position) {
    for (int i = 0; i < kKGSlotCount; ++i)
      if (app().standing().Slots()[i].used && app().game.kgPosition[i] == position)
        return &app().standing().Slots()[i];
    return nullptr;
  }

  Sandbox box;
  std::unique_ptr<InProcessGame> game;
};

TEST_F(ResumeRunTest, TheLoopedEffectPlaysAgainAfterALoadAndTheNextSaveRecordsIt) {
  Install(
      "part 0 0 plain \"Rain\" -> end\n"
      "  ShowImage 1\n"
      "  PlaySELoop 7\n"
      "  ShowMessage \",It rains.\"\n"
      "  ShowMessage \",It still rains.\"\n");
  NewRun();
  game->click(kNewGameX, kTitleMenuY);
  ASSERT_TRUE(WaitForPage("It rains."));
  ASSERT_EQ(app().game.loopSeId, kRain);
  SaveOnPageToRow0("It rains.");
  GameSaveRecord first;
  ASSERT_TRUE(Record(0, &first));
  EXPECT_EQ(first.loopSeId, kRain);

  NewRun();
  LoadRow0FromTitle("It rains.");
  EXPECT_EQ(app().game.loopSeId, kRain);
  EXPECT_TRUE(app().sound().se().IsPlaying());
  // Saved again after the load, the rain is still in the record.
  SaveOnPageToRow0("It rains.");
  GameSaveRecord second;
  ASSERT_TRUE(Record(0, &second));
  EXPECT_EQ(second.loopSeId, kRain);
}

TEST_F(ResumeRunTest, ACharacterThatShakesAndGlowsDoesBothAfterALoad) {
  Install(
      "part 0 0 plain \"Both\" -> end\n"
      "  ShowImage 1\n"
      "  ShowImage 12 pos 1\n"
      "  Extended VibrateOn 1\n"
      "  Extended AuraOn 1\n"
      "  ShowMessage \",Shaking and glowing.\"\n"
      "  Extended VibrateOff 1\n"
      "  ShowMessage \",Glowing only.\"\n");
  NewRun();
  game->click(kNewGameX, kTitleMenuY);
  ASSERT_TRUE(WaitForPage("Shaking and glowing."));
  SaveOnPageToRow0("Shaking and glowing.");
  GameSaveRecord r;
  ASSERT_TRUE(Record(0, &r));
  EXPECT_EQ(r.kgFlags[r.kgOrder[0]], 0x3);

  NewRun();
  LoadRow0FromTitle("Shaking and glowing.");
  const KGSlot* k = Standing(1);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->shake, 1);
  EXPECT_EQ(k->glow, 1);
  EXPECT_GT(app().images[kGlowMaskSlot].GetDisplayWidth(), 0u);  // the aura's mask
  EXPECT_GT(app().images[kAuraImageSlot].GetDisplayWidth(), 0u);  // and its picture
  // Stopping the shaking leaves the glow.
  game->click(kSceneX, kSceneY);
  ASSERT_TRUE(WaitForPage("Glowing only."));
  SaveOnPageToRow0("Glowing only.");
  ASSERT_TRUE(Record(0, &r));
  EXPECT_EQ(r.kgFlags[r.kgOrder[0]], 0x2);
}

TEST_F(ResumeRunTest, AGameSavedWithoutAPictureLoadsWithoutTheTitlesPictureUnderIt) {
  Install(
      "part 0 0 plain \"Dark\" -> end\n"
      "  ShowImage 1\n"
      "  ShowMessage \",A picture.\"\n"
      "  HideImage 1\n"
      "  ShowMessage \",No picture.\"\n");
  NewRun();
  game->click(kNewGameX, kTitleMenuY);
  ASSERT_TRUE(WaitForPage("A picture."));
  game->click(kSceneX, kSceneY);
  ASSERT_TRUE(WaitForPage("No picture."));
  ASSERT_EQ(app().game.backgroundId, -1);
  SaveOnPageToRow0("No picture.");

  NewRun();
  ASSERT_TRUE(testenv::probe(game->last_frame(), kTitleSkyX, kTitleSkyY, kTitleSky, 1));
  LoadRow0FromTitle("No picture.");
  game->step(4);
  // Black above the window: neither the title's picture nor the load screen's.
  const Frame loaded = game->last_frame();
  EXPECT_TRUE(testenv::probe(loaded, kSceneX, kSceneY, 0xFF000000u, 0));
  EXPECT_TRUE(testenv::probe(loaded, 100, 100, 0xFF000000u, 0));
}

TEST_F(ResumeRunTest, ANewGameAfterTheScriptHidTheWindowOffersTheWindowsButtons) {
  Install(
      "part 0 0 plain \"Hidden\" -> end\n"
      "  ShowImage 1\n"
      "  ShowMessage \",The first page.\"\n"
      "  Extended HideMessageWindow\n"
      "  Wait 100\n");
  NewRun();
  game->click(kNewGameX, kTitleMenuY);
  ASSERT_TRUE(WaitForPage("The first page."));
  EXPECT_EQ(app().messageWindow.buttonsShown, 1);
  game->click(kSceneX, kSceneY);
  // The route's end brings the title back; a new game starts from the first page.
  ASSERT_TRUE(game->run_to_title_menu(600));
  game->click(kNewGameX, kTitleMenuY);
  ASSERT_TRUE(WaitForPage("The first page."));
  game->step(4);
  EXPECT_EQ(app().messageWindow.buttonsLocked, 0);
  EXPECT_EQ(app().messageWindow.buttonsShown, 1);
  // The save button answers: its screen opens.
  game->click(kWindowSaveX, kWindowButtonY);
  EXPECT_TRUE(SaveLoadUp());
}

TEST_F(ResumeRunTest, TheCutInAndTheAuraDrawAfterADatePage) {
  // The cut-in's picture, a flat colour, where the image table looks for it.
  constexpr uint32_t kCutInColour = 0xFF20C0A0u;
  box.set_member("cg.fpk", "yuki_a.kg", testenv::FixturePicture(300, 400, kCutInColour).kg());
  Install(
      "part 0 0 plain \"Dates\" -> end\n"
      "  ShowImage 1\n"
      "  ShowImage 12 pos 2\n"
      "  Extended AuraOn 2\n"
      "  ShowKGCutIn 10 0 0\n"
      "  ShowMessage \",Before the date.\"\n"
      "  AssignFlag 50 3\n"
      "  Extended ChangeDate 1015\n"
      "  ShowMessage \",After the date.\"\n");
  NewRun();
  game->click(kNewGameX, kTitleMenuY);
  ASSERT_TRUE(WaitForPage("Before the date."));
  const uint32_t maskWidth = app().images[kGlowMaskSlot].GetDisplayWidth();
  ASSERT_GT(maskWidth, 0u);
  game->step(4);
  ASSERT_TRUE(testenv::probe(game->last_frame(), 640, 260, kCutInColour, 2));
  game->click(kSceneX, kSceneY);
  ASSERT_TRUE(game->run_until([&] { return game->stage() == kStageDateChange; }, 120));
  game->step(30);
  game->click(kSceneX, kSceneY);
  ASSERT_TRUE(WaitForPage("After the date."));
  game->step(4);
  EXPECT_TRUE(testenv::probe(game->last_frame(), 640, 260, kCutInColour, 2));
  EXPECT_EQ(app().images[kGlowMaskSlot].GetDisplayWidth(), maskWidth);  // the aura's mask
}

// The aura draws its own picture whatever screen effect starts or ends while it glows: after a
// background cross-fade has ended, and while a wave runs.
TEST_F(ResumeRunTest, TheAuraDrawsItsOwnPictureAfterACrossFadeAndThroughAWave) {
  constexpr uint32_t kAuraColour = 0xFFE0C020u;
  box.set_member("chip.fpk", "kiaiyuge.kg", testenv::FixturePicture(200, 300, kAuraColour).kg());
  box.set_member("chip.fpk", "kiaiyuge_mask.kg",
                 testenv::FixturePicture(200, 300, 0xFFFFFFFFu).kg());
  Install(
      "part 0 0 plain \"Glowing\" -> end\n"
      "  ShowImage 1\n"
      "  ShowImage 12 pos 0\n"
      "  Extended AuraOn 0\n"
      "  ShowMessage \",Glowing.\"\n"
      "  CrossFadeImage 2\n"
      "  ShowMessage \",After the fade.\"\n"
      "  Extended StartWave 0\n"
      "  ShowMessage \",In the wave.\"\n");
  NewRun();
  // The mask level goes round in 60 frames; the aura shows its own colour, over the character
  // at x 320, in the half of them where the level is high.
  auto glowing = [&] {
    int n = 0;
    for (int f = 0; f < 60; ++f) {
      game->step();
      n += testenv::probe(game->last_frame(), 320, 20, kAuraColour, 2);
    }
    return n;
  };
  game->click(kNewGameX, kTitleMenuY);
  ASSERT_TRUE(WaitForPage("Glowing."));
  ASSERT_GE(glowing(), 20);
  game->click(kSceneX, kSceneY);
  ASSERT_TRUE(WaitForPage("After the fade."));
  EXPECT_FALSE(app().IsEffectActive());
  EXPECT_GE(glowing(), 20);
  game->click(kSceneX, kSceneY);
  ASSERT_TRUE(WaitForPage("In the wave."));
  EXPECT_TRUE(app().IsEffectActive());
  EXPECT_GE(glowing(), 20);
}

TEST_F(ResumeRunTest, TheDrawSideSeesTheMoviePlayersStateEveryFrame) {
  Install(
      "part 0 0 plain \"Movie\" -> end\n"
      "  ShowImage 1\n"
      "  ShowMessage \",Before the movie.\"\n"
      "  PlayMovie 0\n"
      "  ShowMessage \",After the movie.\"\n");
  NewRun();
  game->click(kNewGameX, kTitleMenuY);
  ASSERT_TRUE(WaitForPage("Before the movie."));
  game->click(kSceneX, kSceneY);
  ASSERT_TRUE(game->run_until([&] { return app().video->m_playing; }, 120));
  game->step(20);
  // Stopped by a click: from the frame the player stops on, the draw side no longer shows it.
  game->button(0, true);
  game->step(2);
  game->button(0, false);
  for (int i = 0; i < 10; ++i) {
    game->step();
    ASSERT_EQ(app().moviePlaying, app().video->m_playing) << "frame " << i;
  }
  ASSERT_TRUE(WaitForPage("After the movie."));
  EXPECT_FALSE(app().moviePlaying);
}

TEST_F(ResumeRunTest, ASaveFromTheMapsPopupKeepsTheMapAsItsThumbnail) {
  constexpr uint32_t kMapColour = 0xFF2E6B3Au;
  constexpr int kBareX = 20, kBareY = 700;  // only the map's picture there
  box.set_sheet("chip.fpk", "map.bmp", testenv::FixturePicture(1280, 720, kMapColour).png());
  Install(
      "part 0 0 plain \"Setting out\" -> A 0 1\n"
      "  ShowImage 1\n"
      "  ShowMessage \",On the road.\"\n"
      "part 0 1 map 1 \"At the crossroads\" -> A 1 [15 23]\n"
      "  Nop\n"
      "part 1 15 plain \"The hill\" -> end\n"
      "  ShowMessage \",Up the hill.\"\n"
      "part 1 23 plain \"The shop\" -> end\n"
      "  ShowMessage \",Back at the shop.\"\n");
  NewRun();
  // With automatic saving off, nothing but the popup's way takes the map's picture.
  app().system.autoSaveAtChoice = 0;
  game->click(kNewGameX, kTitleMenuY);
  ASSERT_TRUE(WaitForPage("On the road."));
  game->click(kSceneX, kSceneY);
  ASSERT_TRUE(game->run_until([&] { return game->stage() == kMapStage &&
                                           game->sub_state(kMapStage) == kMapRunning; }, 300));
  game->pointer(kBareX, kBareY);
  game->step(10);
  ASSERT_TRUE(testenv::probe(game->last_frame(), kBareX, kBareY, kMapColour));
  game->button(1, true);
  game->step(3);
  game->button(1, false);
  ASSERT_TRUE(game->run_until([&] { return game->stage() == kStagePopup &&
                                           game->sub_state(kStagePopup) == kPopupRunning; }, 60));
  game->click(1200, 210);  // the popup's save button
  ASSERT_TRUE(SaveLoadUp());
  ChooseRow0();
  const fs::path thumbFile = box.save_folder() / "thumb000.thm";
  ASSERT_TRUE(game->run_until([&] { return fs::exists(thumbFile) &&
                                           game->sub_state(kStageSaveLoad) == kSaveLoadRunning; },
                              240));
  const std::string thumb = testenv::read_file(thumbFile);
  Frame picture;
  ASSERT_TRUE(plat::decode_image(thumb.data(), thumb.size(), &picture));
  EXPECT_TRUE(testenv::probe(picture, kBareX, kBareY, kMapColour, 8));
  // The menu was not yet over the frame it keeps.
  EXPECT_TRUE(testenv::probe(picture, 1200, 210, kMapColour, 8));
}

}  // namespace
