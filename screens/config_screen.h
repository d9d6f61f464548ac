// The configuration screen, game stage 8: four pages (General, Text, Sound, Shortcut) of
// options, switches and sliders over the settings of the system data, with hints, keyboard
// focus, Default, the ways to the save and load screen, the title and the quit question, and
// the close that writes "system.dat" and gives the screen below its sounds and pictures back.
#pragma once

#include <cstdint>

#include "app/image_slots.h"
#include "screens/config_screen_state.h"

class CQuillon;

// Sub-states of stage 8.
constexpr int32_t kConfigEnter = 0;
constexpr int32_t kConfigSetUp = 50;
constexpr int32_t kConfigTextDrag = 260;
constexpr int32_t kConfigSoundDrag = 360;
constexpr int32_t kConfigDefaultAsk = 800;
constexpr int32_t kConfigDefaultAnswer = 810;
constexpr int32_t kConfigDefaultReset = 820;
constexpr int32_t kConfigLeave = 900;
constexpr int32_t kConfigTitleAnswer = 950;
constexpr int32_t kConfigToTitle = 960;
// Page p (0..3) is set up in 100 (p + 1) and runs in 100 (p + 1) + 50.
constexpr int32_t ConfigPageSetUp(int32_t page) { return 100 * (page + 1); }
constexpr int32_t ConfigPageRunning(int32_t page) { return 100 * (page + 1) + 50; }

// Makes RunConfigStage the handler of stage 8.
void AttachConfigScreen(CQuillon& app);
