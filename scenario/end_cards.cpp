// The end cards, game stage 11. Each picture stays until its deadline passes or the player
// advances; the click that ends the last one goes on to the title in the next frame.
#include "scenario/end_cards.h"

#include <memory>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "scenario/interpreter_state.h"

namespace {

constexpr uint32_t kCardFrames = 300;

constexpr int32_t kEnter = 0;
constexpr int32_t kFirstCard = 100;
constexpr int32_t kSecondCard = 200;
constexpr int32_t kThirdCard = 300;
constexpr int32_t kLeave = 900;

constexpr const char* kCards[] = {"BG500005.BMP", "BG500002.BMP", "BG500001.BMP"};

}  // namespace

bool EndCardsStage::Advance() const {
  const CQuillon& app = m_app;
  return app.tick >= m_deadline || app.input().Released(kInputLeft) ||
         app.input().Pressed(kInputPageKey) || app.input().Released(kInputTouch);
}

void EndCardsStage::ShowCard(int card) {
  m_app.loaders().LoadChipPicture(kCards[card], nullptr);
  m_deadline = m_app.tick + kCardFrames;
}

void EndCardsStage::RunFrame() {
  CQuillon& app = m_app;
  GameState& game = app.game;
  int32_t& sub = game.subState[kStageEndCards];
  switch (sub) {
    case kEnter:
      // No buttons: the screen below must not see the clicks that turn the cards.
      app.buttons.Push(nullptr);
      app.StopSceneEffect();
      ShowCard(0);
      app.SetMessageLayerVisible(false);
      app.SetCharacterLayerVisible(false);
      app.SetCutInLayerVisible(false);
      game.flags[kFlagStatusBar] = 0;
      if (!app.presetChoices) app.HideStatusBar();
      sub = kFirstCard;
      break;
    case kFirstCard:
      if (!Advance()) break;
      ShowCard(1);
      sub = kSecondCard;
      break;
    case kSecondCard:
      if (!Advance()) break;
      ShowCard(2);
      sub = kThirdCard;
      break;
    case kThirdCard:
      if (Advance()) sub = kLeave;
      break;
    case kLeave:
      app.buttons.Pop();
      // The last card stays on screen until the title draws its first frame.
      app.SetDrawPaused(true);
      game.stage = kStageTitle;
      game.subState[kStageTitle] = 0;
      sub = kEnter;
      break;
    default:
      break;
  }
}

CommandFlow ShowPictureSequenceCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  app.PushGameStage(kStageEndCards);
  app.game.subState[kStageEndCards] = kEnter;
  app.game.subState[kStageScript] = kScriptEnter;
  return CommandFlow::kStop;
}

EndCardsStage& AttachPictureSequence(CQuillon& app) {
  return *app.stages().Register(kStageEndCards, std::make_unique<EndCardsStage>(app));
}
