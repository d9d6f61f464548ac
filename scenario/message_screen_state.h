// What the message screen keeps while a page is shown and waits for the player: its sub-states
// of the running scenario (stage 4) and the values it carries from frame to frame.
#pragma once

#include <cstdint>

// Sub-states of stage 4 run by the message screen, beside the page's own 110 and 200.
constexpr int32_t kScriptPageVoice = 120;      // the page's voice starts
constexpr int32_t kScriptPageReveal = 150;     // characters appear frame by frame
constexpr int32_t kScriptStatusFold = 250;     // the date bar folds or unfolds
constexpr int32_t kScriptStatusFolding = 260;
constexpr int32_t kScriptHideWindow = 300;     // the player hides the window
constexpr int32_t kScriptWindowHidden = 310;
constexpr int32_t kScriptShowWindow = 350;
constexpr int32_t kScriptBackFromScreen = 400;   // configuration, status, save or load
constexpr int32_t kScriptReturnAsked = 510;      // back to the last return point
constexpr int32_t kScriptReturn = 520;
constexpr int32_t kScriptBackFromBacklog = 600;
constexpr int32_t kScriptQuickSaveAsked = 700;
constexpr int32_t kScriptQuickSave = 710;
constexpr int32_t kScriptQuickLoadAsked = 750;
constexpr int32_t kScriptQuickLoad = 760;
constexpr int32_t kScriptBackFromBossKey = 800;

struct MessageScreenState {
  bool voiceReplayed = false;     // the player replayed the page's voice
  uint32_t statusSlideStart = 0;  // frame the date bar's fold started
  uint32_t autoDeadline = 0;      // frame after which auto mode turns a page without a voice
};
