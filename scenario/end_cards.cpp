// The end cards, game stage 11. Each picture stays until its deadline passes or the player
// advances; the click that ends the last one goes on to the title in the next frame.
#include "scenario/end_cards.h"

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

// Shared by every application object: the sequence runs in one at a time and sets it on entry.
uint32_t g_deadline = 0;

// Only new presses and releases count, so a held page key moves on once per picture.
bool Advance(CQuillon& app) {
  return app.tick >= g_deadline || app.input().Released(kInputLeft) ||
         app.input().Pressed(kInputPageKey) || app.input().Released(kInputTouch);
}

void ShowCard(CQuillon& app, int card) {
  app.loaders().LoadChipPicture(kCards[card], nullptr);
  g_deadline = app.tick + kCardFrames;
}

}  // namespace

void CQuillon::RunPictureSequenceStage() {
  int32_t& sub = game.subState[kStageEndCards];
  switch (sub) {
    case kEnter:
      // No buttons: the screen below must not see the clicks that turn the cards.
      buttons.Push(nullptr);
      StopSceneEffect();
      ShowCard(*this, 0);
      SetMessageLayerVisible(false);
      SetCharacterLayerVisible(false);
      SetCutInLayerVisible(false);
      game.flags[kFlagStatusBar] = 0;
      if (!presetChoices) HideStatusBar();
      sub = kFirstCard;
      break;
    case kFirstCard:
      if (!Advance(*this)) break;
      ShowCard(*this, 1);
      sub = kSecondCard;
      break;
    case kSecondCard:
      if (!Advance(*this)) break;
      ShowCard(*this, 2);
      sub = kThirdCard;
      break;
    case kThirdCard:
      if (Advance(*this)) sub = kLeave;
      break;
    case kLeave:
      buttons.Pop();
      // The last card stays on screen until the title draws its first frame.
      SetDrawPaused(true);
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

void AttachPictureSequence(CQuillon& app) {
  app.services.stageHandlers[kStageEndCards] = [&app] { app.RunPictureSequenceStage(); };
}
