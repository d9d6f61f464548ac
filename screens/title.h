// The title screen, game stage 3: "title.bmp" under a bar of menu buttons (new game, load,
// configuration, extras, data menu, quit), the extras and data sub-menus, and the one-time
// notice the scenario can leave for the next visit.
#pragma once

#include <cstdint>

#include "app/stage.h"
#include "screens/title_state.h"

class CQuillon;

// Sub-states of stage 3.
constexpr int32_t kTitleEnter = 0;
constexpr int32_t kTitleMenuSetUp = 100;
constexpr int32_t kTitleMainMenu = 110;
constexpr int32_t kTitleNotice = 150;
constexpr int32_t kTitleNoticeShown = 160;
constexpr int32_t kTitleExtrasSetUp = 200;
constexpr int32_t kTitleExtrasMenu = 210;
constexpr int32_t kTitleDataSetUp = 300;
constexpr int32_t kTitleDataMenu = 310;
constexpr int32_t kTitleInitAnswer = 400;
constexpr int32_t kTitleInitialise = 405;
constexpr int32_t kTitleBackFromScreen = 700;
constexpr int32_t kTitleBackFromExtra = 750;
constexpr int32_t kTitleQuit = 900;
constexpr int32_t kTitleQuitDeclined = 910;

// Where the keyboard focus puts the pointer: every point lies on one button of its menu.
constexpr int32_t kTitleFocusY = 640;
constexpr int32_t kTitleMainFocusX[6] = {176, 385, 563, 773, 931, 1090};
constexpr int32_t kTitleExtrasFocusX[8] = {286, 419, 603, 758, 938, 1118, 1223, 120};
constexpr int32_t kTitleDataFocusX[2] = {964, 1223};

// The extras menu's button ids, each the screen it opens (the bonus scenario and back open none).
constexpr int32_t kTitleExtrasGallery = 1, kTitleExtrasReminiscence = 2, kTitleExtrasMusic = 3,
                  kTitleExtrasViewer = 4, kTitleExtrasVoiceMessages = 5, kTitleExtrasEndList = 6,
                  kTitleExtrasTutorials = 7, kTitleExtrasBonus = 8, kTitleExtrasStories = 9,
                  kTitleExtrasBack = 10;

// Stage 3: one frame of the title: the main menu, the extras and data menus, the one-time notice,
// and the ways to a new game and to the screens pushed over it.
class TitleStage : public Stage {
 public:
  explicit TitleStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  // Pushes the context of a menu and its buttons: 0 title, 1 extras, 2 data menu.
  void SetButtons(int32_t mode) override;
  // Frees every sprite of the title's table.
  void FreeSprites();
  const TitleState& State() const { return m_state; }

 private:
  CQuillon& m_app;
  TitleState m_state;
};

// Registers the title as the handler of stage 3; the object registered.
TitleStage& AttachTitleScreen(CQuillon& app);
// The title registered for stage 3; null when another handler (or none) is.
TitleStage* FindTitleStage(CQuillon& app);
