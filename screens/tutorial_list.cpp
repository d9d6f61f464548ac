// The tutorial list, stage 22, step by step.
#include "screens/tutorial_list.h"

#include <iterator>
#include <memory>

#include "app/quillon.h"
#include "screens/extras_kit.h"
#include "screens/list_parts.h"
#include "screens/list_screens.h"

namespace {

// Runs the tutorial list as a state machine on the stage's sub-state, one step per frame: enter,
// build, then running until a click or key picks something. A started tutorial leaves the
// sub-state at the back step, so the next frame this stage gets finishes the replay and builds the
// list anew. Build pushes the "TUTORIAL" button context, and both the back and the leave step pop
// it, which keeps the context stack balanced.
constexpr int32_t kBack = 1, kQuit = 2, kFirstTutorial = 12;

// Quit, back, then the three tutorials; tutorial 0 has no normal look.
constexpr ButtonDesc kButtons[] = {
    {kQuit, {1146, 656, 1193, 704}, 0, {8, 8, 8},
     {{722, 0, 769, 48}, {722, 48, 769, 96}, {722, 96, 769, 144}}, {}},
    {kBack, {1206, 656, 1253, 704}, 0, {8, 8, 8},
     {{769, 0, 816, 48}, {769, 48, 816, 96}, {769, 96, 816, 144}}, {}},
    {12, {56, 175, 417, 313}, 0, {-1, 8, 8}, {{}, {0, 138, 361, 276}, {0, 276, 361, 414}}, {}},
    {13, {460, 175, 821, 313}, 0, {8, 8, 8},
     {{361, 0, 722, 138}, {361, 138, 722, 276}, {361, 276, 722, 414}}, {}},
    {14, {864, 175, 1225, 313}, 0, {8, 8, 8},
     {{0, 414, 361, 552}, {0, 552, 361, 690}, {0, 690, 361, 828}}, {}},
};
// Quit and back head kButtons, so the buttons added are a prefix of it: one tutorial gives 2 + 1 =
// 3 entries. The tutorial count must not exceed 3, the entries that follow.
constexpr int kFunctionButtons = 2;

// The tutorials from left to right, then quit and back; (1177, 688) lies in quit's hit area,
// 1146..1193 by 656..704.
constexpr plat::Point kFocus[] = {{60, 180}, {464, 180}, {868, 180}, {1177, 688}, {1237, 688}};

int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageTutorialList];
}

void LoadPictures(CQuillon& app) {
  app.loaders().LoadChipPicture("TutBase.bmp", nullptr);
  app.loaders().LoadImageSlot("TutChip.kg", kScreenChipSlot, nullptr);
}

void Enter(CQuillon& app, TutorialListState& list) {
  LoadPictures(app);
  list.focus = -1;
  app.SetDrawPaused(true);
  SubState(app) = kTutorialBuild;
}

void Build(CQuillon& app) {
  app.buttons.Push("TUTORIAL");
  const int buttons = kFunctionButtons + TutorialCount(app);
  for (int i = 0; i < buttons; ++i) app.AddButton(&kButtons[i]);
  app.SetDrawPaused(false);
  SubState(app) = kTutorialRunning;
}

void StartTutorial(CQuillon& app, int32_t k) {
  const ListPart p = TutorialPart(app, k);
  // No preset choices: the tutorial runs to the end of its route, which comes back here.
  if (!StartSceneReplay(app, p.act, p.scene, p.part, false)) return;
  app.noQuickSave = 1;
  app.SetDrawPaused(true);
  // Reached only when the replay did start; after a failed start the list keeps running with its
  // pictures and buttons.
  SubState(app) = kTutorialBack;
}

void RunScreen(CQuillon& app, TutorialListState& list) {
  int32_t id = app.UpdateButtons();
  // Held, not only newly pressed: a "cancel" still held on entry leaves at once.
  if (app.input().Released(kInputRight) || app.input().Held(kInputCancel)) id = kBack;
  const int32_t points = int32_t(std::size(kFocus));
  MoveExtrasFocus(app, list.focus, points, kFocus, points);
  if (id == kBack) {
    SubState(app) = kTutorialLeave;
  } else if (id == kQuit) {
    app.RequestQuit(false);
    SubState(app) = kTutorialQuitAnswer;
  } else if (id >= kFirstTutorial && id < kFirstTutorial + TutorialCount(app)) {
    // The ids are consecutive, so id 13 starts tutorial 13 - 12 = 1.
    StartTutorial(app, id - kFirstTutorial);
  }
}

void Back(CQuillon& app) {
  app.SetDrawPaused(true);
  FinishSceneReplay(app);
  app.buttons.Pop();  // "TUTORIAL"
  LoadPictures(app);
  // Goes to build, not enter, so the keyboard focus survives the tutorial.
  SubState(app) = kTutorialBuild;
}

void QuitAnswered(CQuillon& app) {
  if (app.GetQueryResult() != 1) {
    // The button context is still pushed, so the list resumes without a build.
    SubState(app) = kTutorialRunning;
    return;
  }
  const DrawIdle idle = app.WaitForDrawThread();
  app.images.At(idle, kScreenChipSlot).Release();
  app.images.At(idle, kScreenBaseSlot).Release();
  DestroyMainWindowOnce(app);
  // RunFrame has no case for this value, so later frames do nothing.
  SubState(app) = kTutorialClosed;
}

void Leave(CQuillon& app) {
  const DrawIdle idle = app.WaitForDrawThread();
  app.SetDrawPaused(true);
  app.buttons.Pop();
  for (int32_t slot : {kScreenChipSlot, 13, 14}) app.images.At(idle, size_t(slot)).Release();
  // Reset before the pop, so that the next visit starts with the enter step.
  SubState(app) = kTutorialEnter;
  app.PopGameStage();
}

}  // namespace

void TutorialListStage::RunFrame() {
  switch (SubState(m_app)) {
    case kTutorialEnter:
      Enter(m_app, m_state);
      break;
    case kTutorialBuild:
      Build(m_app);
      break;
    case kTutorialRunning:
      RunScreen(m_app, m_state);
      break;
    case kTutorialBack:
      Back(m_app);
      break;
    case kTutorialQuitAnswer:
      QuitAnswered(m_app);
      break;
    case kTutorialLeave:
      Leave(m_app);
      break;
    default:
      break;
  }
}

TutorialListStage& AttachTutorialListScreen(CQuillon& app) {
  return *app.stages().Register(kStageTutorialList, std::make_unique<TutorialListStage>(app));
}
