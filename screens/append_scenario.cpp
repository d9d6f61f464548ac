// The append-scenario select, stage 31, step by step.
#include "screens/append_scenario.h"

#include <memory>

#include "app/quillon.h"
#include "screens/list_parts.h"
#include "screens/list_screens.h"

namespace {

constexpr int32_t kLeave = 1, kFirstPanel = 3, kPanels = 3;

// Leave, then the three panels; panel 1's pressed look and all of panel 2 lie on the second
// sheet.
struct PanelButton {
  int32_t id;
  plat::Rect hit;
  int32_t slot[3];
  plat::Rect source[3];
};
const PanelButton kButtons[] = {
    {kLeave, {675, 545, 789, 590}, {kScreenChipSlot, kScreenChipSlot, kScreenChipSlot},
     {{0, 540, 114, 585}, {0, 585, 114, 630}, {0, 630, 114, 675}}},
    {kFirstPanel, {35, 60, 238, 600}, {kScreenChipSlot, kScreenChipSlot, kScreenChipSlot},
     {{0, 0, 203, 540}, {203, 0, 406, 540}, {406, 0, 609, 540}}},
    {kFirstPanel + 1, {299, 60, 502, 600}, {kScreenChipSlot, kScreenChipSlot, kAppendChip2Slot},
     {{609, 0, 812, 540}, {812, 0, 1015, 540}, {0, 0, 203, 540}}},
    {kFirstPanel + 2, {563, 60, 766, 600}, {kAppendChip2Slot, kAppendChip2Slot, kAppendChip2Slot},
     {{203, 0, 406, 540}, {406, 0, 609, 540}, {609, 0, 812, 540}}},
};

int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageAppendScenario];
}

void LoadPictures(CQuillon& app) {
  app.loaders().LoadChipPicture("ASBase.bmp", nullptr);
  app.loaders().LoadImageSlot("ASChip.kg", kScreenChipSlot, nullptr);
  app.loaders().LoadImageSlot("ASChip2.kg", kAppendChip2Slot, nullptr);
}

// Leave and the three panels, their shapes from the hit map "as.hmp".
void AddButtons(CQuillon& app) {
  app.buttons.Push("AppendScenario");
  for (const PanelButton& e : kButtons) {
    ButtonDesc d{};
    d.id = e.id;
    d.hit = e.hit;
    for (int i = 0; i < 3; ++i) {
      d.imageSlot[i] = e.slot[i];
      d.source[i] = e.source[i];
    }
    app.AddButton(&d);
  }
  app.buttons.Load("as.hmp");
}

void Enter(CQuillon& app) {
  LoadPictures(app);
  AddButtons(app);
  SubState(app) = kAppendRunning;
}

void RunScreen(CQuillon& app) {
  int32_t id = app.UpdateButtons();
  if (app.input().Released(kInputRight)) id = kLeave;
  if (id == kLeave) {
    SubState(app) = kAppendLeave;
    return;
  }
  if (id < kFirstPanel || id >= kFirstPanel + kPanels) return;
  if (!LoadListPart(app, AppendPart(app, id - kFirstPanel))) return;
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
  AddButtons(app);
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

void AppendScenarioStage::RunFrame() {
  CQuillon& app = m_app;
  switch (SubState(app)) {
    case kAppendEnter:
      Enter(app);
      break;
    case kAppendRunning:
      RunScreen(app);
      break;
    case kAppendBack:
      Back(app);
      break;
    case kAppendLeave:
      Leave(app);
      break;
    default:
      break;
  }
}

void AppendScenarioStage::SetButtons(int32_t /*mode*/) {
  AddButtons(m_app);
}

AppendScenarioStage& AttachAppendScenarioScreen(CQuillon& app) {
  return *app.stages().Register(kStageAppendScenario, std::make_unique<AppendScenarioStage>(app));
}
