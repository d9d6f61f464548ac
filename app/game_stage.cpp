// The game-stage dispatcher, the stage stack's pop, the stages handled here (start, quit
// sequence, boss key, deferred picture), the quit request and the game-state reset.
#include <algorithm>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "app/sound_policy.h"
#include "foundation/util.h"

namespace {

// Sub-states of the quit sequence.
constexpr int32_t kQuitAsk = 0;
constexpr int32_t kQuitAnswered = 100;
constexpr int32_t kQuitStopVoice = 500;
constexpr int32_t kQuitCleanup = 520;
constexpr int32_t kQuitDone = 900;

}  // namespace

// Shared by the dispatcher and EmptyServiceEntries, so both agree on which stages need a handler.
// Stages 10 and 26 to 28 give false although they lie within 1..32: for 27 the dispatcher does
// nothing, and the check reports no empty entry.
bool StageRunsHandler(int32_t stage) {
  switch (stage) {
    case kStageStart:
    case kStageQuit:
    case kStageBossKey:
    case kStageDeferredPicture:
      return false;  // run by the dispatcher itself
    default:
      return stage >= 1 && stage <= 32 && stage != 10 && !(stage >= 26 && stage <= 28);
  }
}

int32_t CQuillon::PopGameStage() {
  // With nothing to return to, the stage becomes 0, which the dispatcher reports as undefined if
  // it runs in that state.
  if (game.stageStack.empty()) {
    errors().ShowByKey("gmStackBroken");
    game.stage = 0;
    return 0;
  }
  game.stage = game.stageStack.back();
  game.stageStack.pop_back();
  return game.stage;
}

void CQuillon::ResetGameState() {
  game.stageStack.clear();
  game.stage = kStageStart;
  std::fill(std::begin(game.subState), std::end(game.subState), 0);
  game.backgroundId = kCgBlack;
  for (int i = 0; i < kKGSlotCount; ++i) {
    game.kgImage[i] = -1;
    game.kgPosition[i] = -1;
    // -1 ends the drawing order, so -1 in the first element means no slot is drawn.
    game.kgOrder[i] = -1;
    game.kgSpare[i] = -1;
    game.kgFlags[i] = 0;
  }
  game.cutInKG = -1;
  game.bgmId = -1;
  game.movieId = -1;
  game.movieSkippable = 1;
  game.loopSeId = -1;
  game.bgcvId = -1;
  game.windowValue = -1;
  // bgmLoop, faceId, the effect values, novelMode, the accumulator and the flags keep their
  // values.
  static constexpr uint8_t kLayerDefaults[kLayerCount] = {0, 0, 0, 1, 1, 1};
  // Message, character and cut-in layers start off; upper items, lower items and background start
  // on.
  std::copy(std::begin(kLayerDefaults), std::end(kLayerDefaults), layerFlags);
}

void CQuillon::RequestQuit(bool noQuestion) {
  // While a query is open its answer comes first; a second request while one runs asks nothing.
  if (quitPending || game.stage == kStageQuery) return;
  quitPending = true;
  PushGameStage(kStageQuit);
  game.subState[kStageQuit] = noQuestion ? kQuitStopVoice : kQuitAsk;
}

void CQuillon::RunGameStage() {
  const int32_t stage = game.stage;
  switch (stage) {
    case kStageStart:
      // Replaces the stage without a push, so no later pop comes back to the start stage.
      game.stage = 2;
      return;
    case kStageQuit:
      RunQuitStage();
      return;
    case kStageBossKey:
      RunBossKeyStage();
      return;
    case kStageDeferredPicture:
      RunDeferredPictureStage();
      return;
    default:
      break;
  }
  if (stage >= 1 && stage <= 32) {
    if (!StageRunsHandler(stage)) return;
    // An object in the stage table takes precedence; the service entry runs only when the table
    // has none for this stage.
    if (Stage* handler = m_stages.Find(stage))
      handler->RunFrame();
    else if (services.stageHandlers[stage])
      services.stageHandlers[stage]();
    return;
  }
  char text[256];
  // The range check guards the subState index: stage 0 is printed with its sub-state, while 40 or
  // -1 is printed alone.
  if (stage >= 0 && stage < kStageCount) {
    FormatString(text, sizeof text, "Undefined GAMESTAGE : %d : %d", stage, game.subState[stage]);
  } else {
    FormatString(text, sizeof text, "Undefined GAMESTAGE : %d", stage);
  }
  errors().Show(text);
}

// Runs one step per call and keeps its place in the stage's sub-state: 0, 100, 500, 520, 900 when
// the question is asked and accepted. RequestQuit without a question enters at 500.
void CQuillon::RunQuitStage() {
  int32_t& s = game.subState[kStageQuit];
  switch (s) {
    case kQuitAsk:
      if (system.noQuery[kQuestionQuit]) {
        s = kQuitStopVoice;
        break;
      }
      OpenQuery(kQueryQuit, kQuestionQuit);
      {
        const int voice = (Random() & 1) ? kSystemVoiceQuitAsked : kSystemVoiceQuitAskedOther;
        if (services.playSystemVoice) services.playSystemVoice(voice);
      }
      // Remembered so that a refusal restarts the movie only if this stage paused it.
      m_quitPausedMovie = moviePlaying;
      if (moviePlaying) {
        if (services.pauseMovie) services.pauseMovie();
        moviePlaying = false;
      }
      s = kQuitAnswered;
      break;
    case kQuitAnswered:
      // Any result other than 1 counts as a refusal and returns to the stage below.
      if (GetQueryResult() == 1) {
        s = kQuitStopVoice;
        break;
      }
      if (m_quitPausedMovie) {
        if (services.playMovie) services.playMovie();
        moviePlaying = true;
        m_quitPausedMovie = false;
      }
      s = kQuitAsk;
      PopGameStage();
      // Until this is cleared, RequestQuit ignores further requests.
      quitPending = false;
      break;
    case kQuitStopVoice:
      sound().StopCV();
      s = kQuitCleanup;
      break;
    case kQuitCleanup:
      if (services.cleanup) services.cleanup();
      // The main window's destruction posts the quit message that ends the run loop.
      if (services.destroyMainWindow) services.destroyMainWindow();
      // Later calls fall into the default case, so cleanup and window destruction are not
      // repeated. quitPending stays set.
      s = kQuitDone;
      break;
    default:
      break;
  }
}

void CQuillon::RunBossKeyStage() {
  if (services.minimiseMainWindow) services.minimiseMainWindow();
  PopGameStage();
}

void CQuillon::RunDeferredPictureStage() {
  // Returning without a pop keeps this stage current, so the test repeats on the next call until
  // the reader stops. An unfilled entry counts as not playing.
  if (services.readerPlaying && services.readerPlaying()) return;
  game.backgroundId = queuedCgId;
  loaders().LoadCG(queuedCgId, 0);
  game.flags[kFlagViewport] = 0;
  PopGameStage();
}
