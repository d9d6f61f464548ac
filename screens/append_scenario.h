// The append-scenario select, game stage 31: three panels, each starting an additional scenario
// as a new game; a scenario that hands control back finds the panels again, silent.
#pragma once

#include <cstdint>

#include "app/image_slots.h"
#include "app/stage.h"

class CQuillon;

// Sub-states of stage 31.
constexpr int32_t kAppendEnter = 0;
constexpr int32_t kAppendRunning = 100;
constexpr int32_t kAppendBack = 200;
constexpr int32_t kAppendLeave = 900;

// Stage 31: one frame of the select: the panels, the scenario a panel starts, the way back.
class AppendScenarioStage : public Stage {
 public:
  explicit AppendScenarioStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  // Pushes the select's context with leave and the three panels.
  void SetButtons(int32_t mode) override;

 private:
  CQuillon& m_app;
};

// Registers the append-scenario select as the handler of stage 31; the object registered.
AppendScenarioStage& AttachAppendScenarioScreen(CQuillon& app);
