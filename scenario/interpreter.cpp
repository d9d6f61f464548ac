// The script interpreter's state machine: entering the message screen, the system-sound wait,
// starting a part by its type, one batch of commands a frame, the waits for effects, standing
// characters, time, cut-in animations and the name, and the succession at the end of a part.
#include "scenario/interpreter.h"

#include <algorithm>
#include <iterator>

#include "app/image_slots.h"
#include "app/quillon.h"
#include "app/script_flags.h"
#include "platform/time/time.h"
#include "scenario/choice_screen.h"
#include "scenario/interpreter_state.h"
#include "scenario/map_setup.h"
#include "scenario/message_screen.h"
#include "scenario/movie_stage.h"
#include "scenario/name_entry_dlg.h"
#include "scenario/particles.h"
#include "scenario/picture_lookahead.h"
#include "scenario/screen_effects.h"
#include "scenario/script.h"
#include "scenario/script_commands.h"

namespace {

constexpr int kChoiceTargets = 5;
// Commands one batch may run. A real part reaches its page, wait or end in a few thousand
// commands at most; a batch past this is a jump loop that would hold the frame for ever.
constexpr uint32_t kMaxBatchCommands = 1u << 20;

// Kinds of the continuous scene effect (flag 48); stars and petals only in earlier saves.
constexpr int32_t kSceneEffectStars = 1;
constexpr int32_t kSceneEffectWave = 2;
constexpr int32_t kSceneEffectPetals = 3;
constexpr int32_t kSceneEffectPicture = 4;

// The particles the copies record, those that do not run already.
void RestartParticles(CQuillon& app) {
  const ScriptInterpreterState& s = *app.interpreter;
  SceneParticles& particles = ParticlesOf(app);
  if ((s.sceneParticles & kParticleStars) && !particles.StarsRunning())
    particles.StartStars(s.sceneStarMode);
  if ((s.sceneParticles & kParticlePetals) && !particles.PetalsRunning()) particles.StartPetals(0);
}

int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageScript];
}

void RequestAutoSave(CQuillon& app) {
  if (app.system.autoSaveAtChoice && !app.noQuickSave) app.autoSaveRequest = 1;
}

// The choice fields that a choice record gives: where its targets lie and its time limit.
void SetUpChoice(CQuillon& app, const SceneRecord& record) {
  ChoiceState& c = ChoiceOf(app).Choice();
  c.act = record.nextAct;
  c.scene = record.nextScene;
  c.timeLimit = record.parameter;
  c.chosen = 0;
}

// The question is the page under the choice, complete at once.
void LayOutQuestion(CQuillon& app, const ScriptCommand* question) {
  app.ExecTextCommand(question);
  app.messageWindow.pageComplete = 1;
}

void HandOverToChoice(CQuillon& app, const SceneRecord& record) {
  CollectChoiceTargets(app, record);
  app.ShowMessageWindow(false);
  app.SetGameStage(kStageChoice);
  SubState(app) = kScriptEnter;
}

void HandOverToMap(CQuillon& app, const SceneRecord& record) {
  const MapParams params = MakeMapParams(record);
  app.SetMapParams(params.words);
  SubState(app) = kScriptEnter;
  app.SetGameStage(kStageMap);
}

// The game back at stage 1 with nothing of the scenario left on screen.
void ResetToStart(CQuillon& app) {
  app.layerFlags[kLayerBackground] = 1;
  app.layerFlags[kLayerCharacter] = 0;
  app.layerFlags[kLayerMessage] = 0;
  app.layerFlags[kLayerUpperItems] = 0;
  app.layerFlags[kLayerLowerItems] = 0;
  app.layerFlags[kLayerCutIn] = 0;
  app.OnMessageWindowShown(false);
  app.autoMode = 0;
  app.skipMode = 0;
  app.buttons.PopAll();
  app.ClearGameStageStack();
  std::fill(std::begin(app.game.subState), std::end(app.game.subState), 0);
  app.sound().PlayBGM(-1);
  app.ShowMessageWindow(false);
  app.HideStatusBar();
  app.SetGameStage(kStageStart);
}

// The steps of RunScript: sub-states 60 (start the part by its type), 100 (one batch), 105 (the
// effect wait) and 500 (the succession).
void StartScriptPart(CQuillon& app) {
  app.UpdateThumbButtons();
  CScript* script = GetScript(app);
  const SceneRecord* record = script ? script->GetCurrentScene() : nullptr;
  int32_t& sub = SubState(app);
  if (!record) {
    sub = kScriptPartEnd;
    return;
  }
  switch (record->type) {
    case kPartPlain:
    case kPartPassover:
      sub = kScriptBatch;
      return;
    case kPartChoice: {
      script->Rewind();
      const ScriptCommand* question = script->NextCommand();
      // A choice part without any command has no question to ask: the scene table goes on.
      if (!question) {
        sub = kScriptPartEnd;
        return;
      }
      SetUpChoice(app, *record);
      app.saves().SaveReturnPoint();
      LayOutQuestion(app, question);
      if (app.interpreter->enteredByJump) {
        RequestAutoSave(app);
        app.interpreter->enteredByJump = false;
      }
      HandOverToChoice(app, *record);
      return;
    }
    case kPartMap:
      app.saves().SaveReturnPoint();
      HandOverToMap(app, *record);
      return;
    default:
      // A type no part can have: the scene table is damaged here. Said once, and the part is
      // left as one that cannot run, by its successor.
      app.errors().ShowByKey("scrUndefinedCommand", record->type);
      sub = kScriptPartEnd;
      return;
  }
}

void RunScriptBatch(CQuillon& app) {
  CScript* script = GetScript(app);
  ScriptBatch& b = *app.scriptBatch;
  int32_t& sub = SubState(app);
  app.SetDrawPaused(false);
  app.pendingBackground = -1;
  b = ScriptBatch();
  if (app.game.novelMode && app.lineContinues) {
    app.lineContinues = 0;
    if (app.textMode == 0) app.game.novelMode = 0;
  }
  for (uint32_t run = 0;; ++run) {
    const ScriptCommand* command = script ? script->NextCommand() : nullptr;
    if (command && run == kMaxBatchCommands) {
      // Left as a part that failed: the frame ends, the window's messages are answered and
      // the scene table goes on.
      app.errors().ShowByKey("scrBatchTooLong", script->loadedSpt.GetString());
      command = nullptr;
    }
    if (!command) {
      app.SetDrawPaused(true);
      b.stop = true;
      sub = kScriptPartEnd;
      break;
    }
    b.continueMark = false;
    const CommandFlow flow = ExecuteScriptCommand(app, *script, *command);
    if (flow == CommandFlow::kStop) b.stop = true;
    if (flow == CommandFlow::kContinue) b.continueMark = true;
    if (!b.continueMark) break;
  }
  if (app.pendingBackground != -1) {
    const int32_t id = app.pendingBackground;
    app.game.backgroundId = id;
    // Read before the load, which may reset the view.
    const int32_t v = app.game.flags[kFlagViewport];
    const int32_t type = app.tables().GetImageType(id);
    if ((type == kResourcePicture || type == kResourceMovieBackground) &&
        !app.loaders().LoadCG(id, 0))
      app.errors().ShowByKey("scrCGError", app.tables().GetImageName(id).GetString());
    app.viewports().FollowNewBackground(b.viewportSet, v);
    if (b.viewportSet) app.game.flags[kFlagViewport] = v;
  }
  if (script) PrefetchPicturesAhead(app, *script);
  if (b.effectStarted && !b.stop) sub = kScriptEffectWait;
}

void RunEffectWait(CQuillon& app) {
  if (app.input().Held(kInputLeft) || app.input().Held(kInputPageKey) ||
      app.input().Released(kInputTouch)) {
    app.skipMode = 0;
    if (app.system.autoCancel) app.autoMode = 0;
    app.UpdateThumbButtons();
  }
  if (app.input().Released(kInputRight) || app.input().Held(kInputCancel)) {
    app.autoMode = 0;
    app.skipMode = 0;
    app.UpdateThumbButtons();
  }
  // Cut short: the effect alone, the particles beside it go on.
  if (app.input().Released(kInputRight) || app.input().Pressed(kInputCancel)) app.EndScreenEffect();
  if (!app.IsEffectActive()) SubState(app) = kScriptBatch;
}

void EndScriptPart(CQuillon& app) {
  CScript* script = GetScript(app);
  int32_t& sub = SubState(app);
  if (script) app.persistent.RaiseReadMark(script->GetGlobalSceneNo(), script->cursor);
  app.saves().WriteSystemData();
  const int r = script ? script->GotoNextScene() : -1;
  switch (r) {
    case -1:
      ResetToStart(app);
      return;
    case 0:
      sub = kScriptEnter;
      app.autoMode = 0;
      app.skipMode = 0;
      app.sound().PlayBGM(-1);
      if (app.restartAtRouteEnd) {
        ResetToStart(app);
        return;
      }
      // Back to the screen that started the scenario.
      app.buttons.Pop();
      app.PopGameStage();
      app.ShowMessageWindow(false);
      app.HideStatusBar();
      app.OnMessageWindowShown(false);
      return;
    case 1:
      sub = kScriptBatch;
      return;
    case 2: {
      const SceneRecord& record = *script->GetCurrentScene();
      script->Rewind();
      const ScriptCommand* question = script->NextCommand();
      SetUpChoice(app, record);
      if (question) LayOutQuestion(app, question);
      RequestAutoSave(app);
      app.saves().SaveReturnPoint();
      HandOverToChoice(app, record);
      return;
    }
    case 3: {
      const SceneRecord& record = *script->GetCurrentScene();
      RequestAutoSave(app);
      app.saves().SaveReturnPoint();
      HandOverToMap(app, record);
      return;
    }
    default:
      // A part passed over within its act: the next frame marks it and follows its successor.
      return;
  }
}

}  // namespace

void CollectChoiceTargets(CQuillon& app, const SceneRecord& record) {
  ChoiceState& c = ChoiceOf(app).Choice();
  CScript* script = GetScript(app);
  c.count = 0;
  std::fill(std::begin(c.parts), std::end(c.parts), -1);
  for (int k = 0; k < kChoiceTargets; ++k) {
    c.parts[k] = record.nextParts[k];
    if (c.parts[k] == -1) break;
    ++c.count;
    c.captions[k].Empty();
    const ScriptCommand* caption = script ? script->NextCommand() : nullptr;
    if (caption) {
      const CKMStringU text = script->GetText(uint32_t(caption->argument));
      c.captions[k] = text.GetLength() > 0 ? text.Mid(1) : text;
    }
  }
  // The last target of a timed choice is where the time running out leads.
  if (c.timeLimit != 0) --c.count;
}

void RememberSceneEffect(CQuillon& app) {
  ScriptInterpreterState& s = *app.interpreter;
  const GameState& g = app.game;
  s.sceneEffectKind = g.flags[kFlagSceneEffect];
  s.sceneEffectParam = g.flags[kFlagSceneEffectParam];
  s.sceneParticles = g.flags[kFlagParticles];
  s.sceneStarMode = g.flags[kFlagStarMode];
}

void ResumeSceneEffect(CQuillon& app) {
  if (!app.IsEffectActive() && app.interpreter->sceneEffectKind != 0)
    RestartSceneEffect(app);
  else
    RestartParticles(app);
}

void CQuillon::OnMessageWindowShown(bool) {}

void RestartSceneEffect(CQuillon& app) {
  const int32_t param = app.interpreter->sceneEffectParam;
  // The starters record their kind and parameter in flags 48 and 49 themselves.
  const int32_t kind = app.interpreter->sceneEffectKind;
  switch (kind) {
    case kSceneEffectStars:
    case kSceneEffectPetals:
      // An earlier version's save: the particles now record themselves apart.
      if (kind == kSceneEffectStars)
        ParticlesOf(app).StartStars(param);
      else
        ParticlesOf(app).StartPetals(param);
      if (app.game.flags[kFlagSceneEffect] == kind) app.game.flags[kFlagSceneEffect] = 0;
      break;
    case kSceneEffectWave:
      EffectsOf(app).StartWave(param);
      break;
    case kSceneEffectPicture:
      // The picture number in the low half, the mode in the high half.
      EffectsOf(app).StartSpecialEffect(param & 0xFFFF, int32_t(uint32_t(param) >> 16));
      break;
    default:
      break;
  }
  RestartParticles(app);
  if (app.game.cutInKG != -1) app.loaders().LoadKG(app.game.cutInKG, kCutInSlot);
}

void CQuillon::RunScript() {
  ScriptInterpreterState& s = *interpreter;
  int32_t& sub = SubState(*this);
  switch (sub) {
    case kScriptEnter: {
      std::fill(std::begin(layerFlags), std::end(layerFlags), uint8_t(1));
      viewports().SetFromFlags();
      RememberSceneEffect(*this);
      ResumeSceneEffect(*this);
      saves().WriteSystemData();
      SetMessageButtons();
      ClearMessageText();
      ShowMessageWindow(true);
      const bool windowButtons = system.messageButtonsShown != 0;
      buttons.SetEnabled(windowButtons);
      messageWindow.buttonsShown = windowButtons ? 1 : 0;
      messageWindow.statusLabel = 0;  // no window button hovered
      messageWindow.pageComplete = 1;
      messageWindow.animTick = tick;
      messageWindow.elementSource = plat::Rect{0, 0, 0, 0};  // the layout of style 0
      // The date bar as the script left it; a load gives the saved game's.
      ShowStatusBar(IsStatusBarShown());
      SetDrawPaused(true);  // nothing is drawn before the first batch
      input().gestures().Reset(-1);
      s.enteredByJump = false;
      sub = kScriptSoundWait;
      return;
    }
    case kScriptReenter:
      saves().WriteSystemData();
      viewports().SetFromFlags();
      input().gestures().Reset(-1);
      s.enteredByJump = true;
      sub = kScriptSoundWait;
      return;
    case kScriptSoundWait:
      s.soundWaitEnd = plat::tick_count_ms() + kSystemSoundWaitMs;
      sub = kScriptSoundWaiting;
      return;
    case kScriptSoundWaiting:
      // Compared as a difference, so the clock's wrap does not cut the wait short or make it
      // endless.
      if (sound().systemSe().IsPlaying() && int32_t(plat::tick_count_ms() - s.soundWaitEnd) < 0)
        return;
      sub = kScriptStartPart;
      return;
    case kScriptStartPart:
      StartScriptPart(*this);
      if (CScript* script = GetScript(*this)) PrefetchPicturesAhead(*this, *script);
      return;
    case kScriptBatch:
      RunScriptBatch(*this);
      return;
    case kScriptEffectWait:
      RunEffectWait(*this);
      return;
    case kScriptKGWait:
      if (!standingSlots.KGChangeRunning()) sub = kScriptBatch;
      return;
    case kScriptPartEnd:
      EndScriptPart(*this);
      if (CScript* script = GetScript(*this)) PrefetchPicturesAhead(*this, *script);
      return;
    case kScriptTimedWait: {
      const bool interrupted =
          s.waitInterruptible &&
          (input().Released(kInputLeft) || input().Released(kInputTouch) ||
           input().Pressed(kInputPageKey) || input().Held(kInputSkipKey) || skipMode || autoMode);
      // Past the deadline: counted as a difference, the counter may wrap during a wait.
      const bool expired = s.waitHasDeadline && int32_t(tick - s.waitDeadline) > 0;
      if (interrupted || expired) sub = kScriptBatch;
      return;
    }
    case kScriptCutInWait:
      if (!services.stepCutInAnimation || services.stepCutInAnimation()) {
        CallService(services.stopCutInAnimation);
        sub = kScriptBatch;
      }
      return;
    case kScriptNameWait:
      if (!standingSlots.KGChangeRunning()) sub = kScriptNameEntry;
      return;
    case kScriptNameEntry:
      EnterPlayerName(*this);
      sub = kScriptBatch;
      return;
    default:
      // The page and what the player does at its end.
      RunMessageScreen(*this);
      return;
  }
}

void AttachScriptInterpreter(CQuillon& app) {
  app.services.stageHandlers[kStageScript] = [&app] { app.RunScript(); };
  AttachMovieStage(app);
}
