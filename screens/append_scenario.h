// The append-scenario select, game stage 31: three panels, each starting an additional scenario
// as a new game; a scenario that hands control back finds the panels again, silent.
#pragma once

#include <cstdint>

#include "app/image_slots.h"

class CQuillon;

// Sub-states of stage 31.
constexpr int32_t kAppendEnter = 0;
constexpr int32_t kAppendRunning = 100;
constexpr int32_t kAppendBack = 200;
constexpr int32_t kAppendLeave = 900;

// Makes RunAppendScenarioStage the handler of stage 31.
void AttachAppendScenarioScreen(CQuillon& app);
