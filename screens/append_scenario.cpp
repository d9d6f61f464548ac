// The append-scenario select, stage 31, step by step.
#include "screens/append_scenario.h"

#include "app/quillon.h"
#include "screens/list_parts.h"
#include "screens/list_screens.h"

namespace {

constexpr int32_t kLeave = 1, kFirstPanel = 3, kPanels = 3;

int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageAppendScenario];
}

void LoadPictures(CQuillon& app) {
  app.LoadChipPicture("ASBase.bmp", nullptr);
  app.LoadImageSlot("ASChip.kg", kScreenChipSlot, nullptr);
  app.LoadImageSlot("ASChip2.kg", kAppendChip2Slot, nullptr);
}

void Enter(CQuillon& app) {
  LoadPictures(app);
  app.SetAppendScenarioButtons();
  SubState(app) = kAppendRunning;
}

void RunScreen(CQuillon& app) {
  int32_t id = app.UpdateButtons();
  if (app.IsInputReleased(kInputRight)) id = kLeave;
  if (id == kLeave) {
    SubState(app) = kAppendLeave;
    return;
  }
  if (id < kFirstPanel || id >= kFirstPanel + kPanels) return;
  if (!LoadListPart(app, AppendPart(app, id - kFirstPanel))) return;
  app.WaitForDrawThread();
  app.ResumeScene();
  app.buttons.Push("DUMMY");
  SubState(app) = kAppendBack;
}

// The scenario came back to this stage: the panels again, with nothing of it left playing.
void Back(CQuillon& app) {
  app.SetDrawPaused(true);
  LoadPictures(app);
  app.buttons.Pop();
  app.buttons.Pop();
  app.SetAppendScenarioButtons();
  StopScenarioSounds(app);
  HideScenarioLayers(app);
  // Held only while the panels are rebuilt: left held, the screen would stay frozen.
  app.SetDrawPaused(false);
  SubState(app) = kAppendRunning;
}

void Leave(CQuillon& app) {
  const DrawIdle idle = app.WaitForDrawThread();
  app.buttons.Pop();
  app.images.At(idle, kScreenChipSlot).Release();
  app.images.At(idle, kAppendChip2Slot).Release();
  app.SetDrawPaused(true);
  app.PopGameStage();
  SubState(app) = kAppendEnter;
}

}  // namespace

void CQuillon::RunAppendScenarioStage() {
  switch (SubState(*this)) {
    case kAppendEnter:
      Enter(*this);
      break;
    case kAppendRunning:
      RunScreen(*this);
      break;
    case kAppendBack:
      Back(*this);
      break;
    case kAppendLeave:
      Leave(*this);
      break;
    default:
      break;
  }
}

void AttachAppendScenarioScreen(CQuillon& app) {
  app.services.stageHandlers[kStageAppendScenario] = [&app] { app.RunAppendScenarioStage(); };
}
