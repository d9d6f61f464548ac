// The choice screen, game stage 5: one button per choice over the question's page, picked with
// the pointer, the keys or a timeout, with the message window's functions beside them; the
// chosen part is loaded and the scenario goes on in stage 4.
#pragma once

#include <cstdint>

#include "scenario/choice_screen_state.h"

class CQuillon;

// Sub-states of stage 5.
constexpr int32_t kChoiceEnter = 0;
constexpr int32_t kChoiceRunning = 100;  // untimed
constexpr int32_t kChoiceTimed = 150;
constexpr int32_t kChoiceShow = 200;
constexpr int32_t kChoiceStart = 210;  // the automatic save, then the running state
constexpr int32_t kChoiceChosen = 500;
constexpr int32_t kChoiceQuickSaveAsked = 700;
constexpr int32_t kChoiceQuickSave = 710;
constexpr int32_t kChoiceQuickLoadAsked = 750;
constexpr int32_t kChoiceQuickLoad = 760;
constexpr int32_t kChoiceBacklog = 800;
constexpr int32_t kChoiceConfig = 820;
constexpr int32_t kChoiceHide = 830;
constexpr int32_t kChoiceHidden = 835;
constexpr int32_t kChoiceSaveLoad = 845;
constexpr int32_t kChoiceBack = 850;  // back from another screen or the hidden window
constexpr int32_t kChoiceLeave = 900;

// Makes RunSelectStage the handler of stage 5.
void AttachChoiceScreen(CQuillon& app);
