// The title screen, game stage 3: "title.bmp" under a bar of menu buttons (new game, load,
// configuration, extras, data menu, quit), the extras and data sub-menus, and the one-time
// notice the scenario can leave for the next visit.
#pragma once

#include <cstdint>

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

// Makes RunTitleStage the handler of stage 3.
void AttachTitleScreen(CQuillon& app);
