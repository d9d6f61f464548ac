// A return point keeps its own novel page, in the whole application object over the demo's
// install with a scenario of its own: a save into slot 0 on a novel-mode page writes that slot's
// page beside it, the choice a few pages on writes return point 0, and going back to it after
// the choice brings the return point's page, not the slot's, while the slot's file stays as it
// was; loading slot 0 afterwards brings the slot's page.
//
// The message window of this game offers the return through a window button of its own id, which
// the window's layout does not place; the test adds that button where the running page's buttons
// are, as a screen offering the return would.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scenario/interpreter_state.h"
#include "app/query_state.h"
#include "app/save_data.h"
#include "platform/text/text.h"
#include "scenario/choice_screen.h"
#include "screens/query.h"
#include "screens/save_slots.h"
#include "tests/support/demo_layout.h"
#include "tests/support/game_script.h"
#include "tests/support/in_process_game.h"

namespace {

using namespace testenv::demo_layout;
namespace fs = std::filesystem;
using testenv::InProcessGame;
using testenv::Sandbox;

// Novel-mode pages up to a choice; the save goes on the second page.
constexpr char kScenario[] =
    "languages EN ja ja_alt\n"
    "narrator 0\n"
    "act A fallback\n"
    "part 0 0 plain \"Novel pages\" -> A 0 1\n"
    "  ShowImage 0\n"
    "  Extended NovelMode 1\n"
    "  ShowMessage \",The first page.\"\n"
    "  ShowMessage \",The page of the save.\"\n"
    "  ShowMessage \",The last page before the fork.\"\n"
    "part 0 1 choice \"The fork\" -> A 0 [2 3]\n"
    "  question \",Which way now?\"\n"
    "  option \"Left\"\n"
    "  option \"Right\"\n"
    "part 0 2 plain \"Left\" -> end\n"
    "  ShowMessage \",Went left.\"\n"
    "part 0 3 plain \"Right\" -> end\n"
    "  ShowMessage \",Went right.\"\n";

constexpr int32_t kChoiceStage = 5;
constexpr int kAdvanceX = 640, kAdvanceY = 400;
constexpr int kCloseX = 1229, kCloseY = 680;
constexpr int kChoice0X = 640, kChoice0Y = 91;
// The return's window button, placed on the window's free left end.
constexpr int32_t kReturnAction = 17;
constexpr plat::Rect kReturnHit{20, 693, 44, 717};
constexpr int kReturnX = 32, kReturnY = 705;

class ReturnPointNovelPage : public ::testing::Test {
 protected:
  ReturnPointNovelPage() : box(Sandbox::Install::demo) {
    box.skip_logos();
    InstallScenario();
  }
  void InstallScenario() { ASSERT_TRUE(box.install_scenario(kScenario)); }
  void SetUp() override {
    game = std::make_unique<InProcessGame>(box);
    ASSERT_TRUE(game->start()) << game->dump();
    ASSERT_TRUE(game->run_to_title_menu(300));
  }
  void TearDown() override { game.reset(); }
  CQuillon& app() { return game->app(); }

  static std::string Utf8(const CKMStringU& s) {
    return s.GetString() ? plat::utf16_to_utf8(std::u16string(s.GetString())) : "";
  }
  // The page waiting for the player shows `text`. The scenario starts only once the system
  // sound has ended, which the in-process game's silent output never plays to its end.
  ::testing::AssertionResult WaitForPage(const std::string& text, int frames = 600) {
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
  ::testing::AssertionResult WaitForChoice() {
    return game->run_until([&] { return game->stage() == kChoiceStage &&
                                        game->sub_state(kChoiceStage) == kChoiceRunning; }, 600);
  }
  // The save or load screen from the window button at x, row 0, Yes on the question's panel.
  void UseRow0(int buttonX) {
    game->click(buttonX, kWindowButtonY);
    ASSERT_TRUE(game->run_until([&] { return game->stage() == kStageSaveLoad &&
                                             game->sub_state(kStageSaveLoad) ==
                                                 kSaveLoadRunning; }, 120));
    game->click(kSlotRowX, kSlotRow0Y);
    ASSERT_TRUE(QueryUp());
    game->click(testenv::GameScript::kQueryYesX, testenv::GameScript::kQueryButtonY);
  }
  ::testing::AssertionResult QueryUp() {
    return game->run_until([&] { return game->stage() == kStageQuery &&
                                        game->sub_state(kStageQuery) == kQueryRunning; }, 120);
  }
  std::vector<std::string> History() const {
    std::vector<std::string> lines;
    for (const CKMStringU& line : *game->app().shownLines) lines.push_back(Utf8(line));
    return lines;
  }
  static std::vector<std::string> PageOf(const std::string& bytes) {
    ExtraPage page;
    EXPECT_TRUE(DecodeExtraData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &page));
    return page.lines;
  }
  // The one return-point page file of the play ("rs<file id>_000.exd").
  fs::path ReturnPointPage() const {
    for (const auto& e : fs::directory_iterator(box.save_folder())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("rs", 0) == 0 && name.size() > 8 &&
          name.compare(name.size() - 8, 8, "_000.exd") == 0)
        return e.path();
    }
    return {};
  }
  Sandbox box;
  std::unique_ptr<InProcessGame> game;
};

TEST_F(ReturnPointNovelPage, TheReturnBringsItsOwnPageAndLeavesTheSlotsPageAlone) {
  game->click(kNewGameX, kTitleMenuY);
  ASSERT_TRUE(WaitForPage("The first page."));
  game->click(kAdvanceX, kAdvanceY);
  ASSERT_TRUE(WaitForPage("The page of the save."));
  ASSERT_TRUE(app().game.novelMode);

  UseRow0(kWindowSaveX);
  const fs::path slotPage = box.save_folder() / "ex000.exd";
  ASSERT_TRUE(game->run_until([&] { return fs::exists(slotPage) &&
                                           game->sub_state(kStageSaveLoad) == kSaveLoadRunning; },
                              240));
  game->click(kCloseX, kCloseY);
  ASSERT_TRUE(WaitForPage("The page of the save."));
  const std::string slotBytes = testenv::read_file(slotPage);
  const std::vector<std::string> slotLines = PageOf(slotBytes);
  EXPECT_EQ(std::vector<std::string>{"The first page."}, slotLines);

  game->click(kAdvanceX, kAdvanceY);
  ASSERT_TRUE(WaitForPage("The last page before the fork."));
  game->click(kAdvanceX, kAdvanceY);
  ASSERT_TRUE(WaitForChoice()) << game->dump();
  const fs::path pointPage = ReturnPointPage();
  ASSERT_FALSE(pointPage.empty()) << "no return-point page beside the return points";
  const std::vector<std::string> pointLines = PageOf(testenv::read_file(pointPage));
  EXPECT_NE(slotLines, pointLines);

  game->click(kChoice0X, kChoice0Y);
  ASSERT_TRUE(WaitForPage("Went left."));
  ASSERT_TRUE(app().saves().HasReturnPoint());
  const ButtonDesc returnButton =
      ChipButtonDesc(kReturnAction, kReturnHit, 5, {0, 0, 24, 24}, {0, 0, 24, 24});
  ASSERT_TRUE(app().AddButton(&returnButton));
  game->click(kReturnX, kReturnY);
  ASSERT_TRUE(QueryUp()) << game->dump();
  EXPECT_EQ(kQueryReturn, app().query.type);
  game->click(testenv::GameScript::kQueryYesX, testenv::GameScript::kQueryButtonY);
  ASSERT_TRUE(WaitForChoice()) << game->dump();
  EXPECT_EQ(pointLines, History());
  EXPECT_EQ(slotBytes, testenv::read_file(slotPage));

  // Loading slot 0 brings the slot's own page back.
  UseRow0(kWindowLoadX);
  ASSERT_TRUE(WaitForPage("The page of the save.")) << game->dump();
  EXPECT_EQ(slotLines, History());
  EXPECT_EQ(slotBytes, testenv::read_file(slotPage));
  EXPECT_TRUE(game->boxes().empty());
}

}  // namespace
