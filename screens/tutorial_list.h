// The tutorial list, game stage 22: up to three tutorial parts, replayed as a new game that
// comes back to the list at the end of its route; and the way to the quit question.
#pragma once

#include <cstdint>

#include "app/game_state.h"
#include "app/image_slots.h"
#include "app/stage.h"
#include "screens/list_screens_state.h"

class CQuillon;

// Sub-states of stage 22.
constexpr int32_t kTutorialEnter = 0;
constexpr int32_t kTutorialBuild = 50;
constexpr int32_t kTutorialRunning = 100;
constexpr int32_t kTutorialBack = 300;
constexpr int32_t kTutorialQuitAnswer = 400;
constexpr int32_t kTutorialLeave = 900;
constexpr int32_t kTutorialClosed = 999;

// Stage 22: one frame of the list, the tutorials it starts and the way back.
class TutorialListStage : public Stage {
 public:
  explicit TutorialListStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;

 private:
  CQuillon& m_app;
  TutorialListState m_state;
};

// Registers the tutorial list as the handler of stage 22; the object registered.
TutorialListStage& AttachTutorialListScreen(CQuillon& app);
