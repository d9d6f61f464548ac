// The rows of the script command table and the dispatch by opcode.
#include "scenario/script_commands.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "app/quillon.h"
#include "scenario/cutins.h"
#include "scenario/end_cards.h"
#include "scenario/extended_commands.h"
#include "scenario/screen_effects.h"
#include "scenario/script.h"
#include "scenario/transitions.h"

namespace {

constexpr int32_t kLastImageId = 7999;
constexpr int32_t kFaceImageSlot = 56;


CommandFlow MoveTo(CQuillon& app, int32_t subState) {
  app.game.subState[kStageScript] = subState;
  return CommandFlow::kStop;
}

CommandFlow ChangeKGCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  app.ChangeKG(c.kindB, c.valueA, c.argument);
  return CommandFlow::kContinue;
}

CommandFlow ChangeBGMCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  app.ChangeBGM(c.argument);
  return CommandFlow::kContinue;
}

CommandFlow PlayBGMCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  app.PlayBGM(c.argument);
  return CommandFlow::kContinue;
}

CommandFlow FadeOutBGMCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  app.ChangeBGM(-1);
  return CommandFlow::kContinue;
}

CommandFlow StopBGMCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  app.PlayBGM(-1);
  return CommandFlow::kContinue;
}

// One sound effect a batch: PlaySE and PlaySELoop after the first play nothing.
CommandFlow PlaySECommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  if (!app.scriptBatch.soundPlayed) app.PlaySE(c.argument);
  app.scriptBatch.soundPlayed = true;
  return CommandFlow::kContinue;
}

CommandFlow PlaySELoopCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  if (!app.scriptBatch.soundPlayed) app.PlaySELoop(c.argument);
  app.scriptBatch.soundPlayed = true;
  return CommandFlow::kContinue;
}

CommandFlow StopSELoopCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  app.StopSE();
  return CommandFlow::kContinue;
}

CommandFlow CutToWhiteCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  app.pendingBackground = kCgWhite;
  return CommandFlow::kContinue;
}

CommandFlow CutToBlackCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  app.pendingBackground = kCgBlack;
  return CommandFlow::kContinue;
}

CommandFlow EnterNameCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  return MoveTo(app, kScriptNameWait);
}

CommandFlow AssignFlagCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  return AssignFlag(app, c);
}

CommandFlow JumpPartIfCommand(CQuillon& app, CScript& script, const ScriptCommand& c) {
  return JumpPartIf(app, script, c);
}

CommandFlow GotoIfCommand(CQuillon& app, CScript& script, const ScriptCommand& c) {
  return GotoIf(app, script, c);
}

CommandFlow EndSceneCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  return MoveTo(app, kScriptPartEnd);
}

CommandFlow WaitKGFadeCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  return MoveTo(app, kScriptKGWait);
}

CommandFlow NopCommand(CQuillon&, CScript&, const ScriptCommand&) {
  return CommandFlow::kContinue;
}

CommandFlow ScfuncCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  return ScriptFunction(app, c);
}

CommandFlow SccompCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  return ScriptComparison(app, c);
}

CommandFlow PlayBGCVCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  app.PlayBGCV(c.argument, true);
  return CommandFlow::kContinue;
}

CommandFlow SetFCGCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  app.game.faceId = c.argument;
  if (c.argument == -1) {
    app.WaitForDrawThread();
    app.images[kFaceImageSlot].Release();
  } else {
    app.LoadFCG(c.argument);
  }
  return CommandFlow::kContinue;
}

CommandFlow PlayVoiceCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  app.PlayCV(c.character, c.kindA, false);
  return CommandFlow::kContinue;
}

// The table, one row per opcode; an empty row is an opcode the program does not know (yet).
// Each row stands on its own line with its name above it, so that rows are added one by one.
constexpr ScriptCommandRow kRows[kScriptOpcodeCount] = {
    // 0 (undefined)
    nullptr,
    // 1 ShowMessage
    &ShowMessageCommand,
    // 2 ShowImage
    &ShowImageCommand,
    // 3 HideImage
    &HideImageCommand,
    // 4 ChangeKG
    &ChangeKGCommand,
    // 5 PlayBridgeMovie
    &PlayBridgeMovieCommand,
    // 6 ChangeBGM
    &ChangeBGMCommand,
    // 7 PlayBGM
    &PlayBGMCommand,
    // 8 FadeOutBGM
    &FadeOutBGMCommand,
    // 9 StopBGM
    &StopBGMCommand,
    // 10 PlaySE
    &PlaySECommand,
    // 11 PlaySELoop
    &PlaySELoopCommand,
    // 12 PlaySE2
    &PlaySECommand,
    // 13 StopSELoop
    &StopSELoopCommand,
    // 14 StopSELoop2
    &StopSELoopCommand,
    // 15 PlayMovie
    &PlayMovieCommand,
    // 16 Undefined16
    nullptr,
    // 17 Undefined17
    nullptr,
    // 18 StartScreenEffect
    &StartScreenEffectCommand,
    // 19 ChangeBackground
    &ChangeBackgroundCommand,
    // 20 Extended
    &ExtendedCommand,
    // 21 CutToWhite
    &CutToWhiteCommand,
    // 22 CutToBlack
    &CutToBlackCommand,
    // 23 CrossFadeImage
    &CrossFadeImageCommand,
    // 24 CrossFadeToWhite
    &CrossFadeToWhiteCommand,
    // 25 CrossFadeImage2
    &CrossFadeImageCommand,
    // 26 CrossFadeToBlack
    &CrossFadeToBlackCommand,
    // 27 ShowKGCutIn
    &ShowKGCutInCommand,
    // 28 EnterName
    &EnterNameCommand,
    // 29 Wait
    &WaitCommand,
    // 30 ShowPictureSequence
    &ShowPictureSequenceCommand,
    // 31 Undefined31
    nullptr,
    // 32 Undefined32
    nullptr,
    // 33 AssignFlag
    &AssignFlagCommand,
    // 34 JumpPartIf
    &JumpPartIfCommand,
    // 35 GotoIf
    &GotoIfCommand,
    // 36 EndScene
    &EndSceneCommand,
    // 37 WaitKGFade
    &WaitKGFadeCommand,
    // 38 Nop
    &NopCommand,
    // 39 SCFUNC
    &ScfuncCommand,
    // 40 SCCOMP
    &SccompCommand,
    // 41 PlayBGCV
    &PlayBGCVCommand,
    // 42 SetFCG
    &SetFCGCommand,
    // 43 PlayVoice
    &PlayVoiceCommand,
};

}  // namespace

CommandFlow ShowMessageCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  // The page of this command is laid out by the sub-state it moves to.
  return MoveTo(app, kScriptPage);
}

CommandFlow ShowImageCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  const int32_t id = c.argument;
  if (id > kLastImageId) {
    app.ShowSystemErrorByKey("scrCGNoOutofRange", id);
    return CommandFlow::kContinue;
  }
  // The seen table has a mark for the table's ids only; the two colour ids and other negative
  // numbers have none.
  if (!app.replayMode && id >= 0) app.persistent.imageSeen[size_t(id)] = 1;
  switch (app.GetImageType(id)) {
    case kResourcePicture:
    case kResourceMovieBackground:
    case kResourceSpecial:
      app.pendingBackground = id;
      break;
    case kResourceKG:
    case kResourceSpecialKG:
      app.SetKG(id, c.kindB, 0);
      break;
    default:
      break;
  }
  return CommandFlow::kContinue;
}

CommandFlow HideImageCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  const int32_t id = c.argument;
  if (id > kLastImageId) {
    app.ShowSystemErrorByKey("scrCGNoOutofRange", id);
    return CommandFlow::kContinue;
  }
  switch (app.GetImageType(id)) {
    case kResourcePicture:
    case kResourceSpecial:
      app.game.cgId = -1;
      app.WaitForDrawThread();
      break;
    case kResourceKG:
    case kResourceSpecialKG: {
      int slot = -1;
      for (int i = 0; i < kKGSlotCount && slot < 0; ++i)
        if (app.kgSlots[i].used && app.game.kgImage[i] == id) slot = i;
      for (int i = 0; i < kKGSlotCount && slot < 0; ++i)
        if (app.kgSlots[i].used && app.game.kgPosition[i] == c.kindB) slot = i;
      if (slot >= 0) app.ClearKGSlot(slot);
      break;
    }
    default:
      break;  // a movie background stays until another background replaces it
  }
  return CommandFlow::kContinue;
}

int32_t WaitFrames(int32_t ms) {
  const int64_t frames = std::llabs(int64_t(ms)) * 6 / 100;
  return int32_t(std::min<int64_t>(frames, std::numeric_limits<int32_t>::max()));
}

CommandFlow WaitCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  if (c.argument == 0) {
    // Auto mode turns pages by itself: a pause for the player goes on at once, not at a
    // deadline left from an earlier page.
    if (app.autoMode) return CommandFlow::kContinue;
    return MoveTo(app, kScriptPageWait);
  }
  ScriptInterpreterState& s = app.interpreter;
  s.waitDeadline = app.tick + uint32_t(WaitFrames(c.argument));
  s.waitHasDeadline = true;
  s.waitInterruptible = c.argument < 0;
  app.game.subState[kStageScript] = kScriptTimedWait;
  // Not a stop: an effect the batch started is waited for first.
  return CommandFlow::kEndBatch;
}

ScriptCommandRow FindScriptCommand(uint32_t opcode) {
  return opcode < kScriptOpcodeCount ? kRows[opcode] : nullptr;
}

CommandFlow ExecuteScriptCommand(CQuillon& app, CScript& script, const ScriptCommand& c) {
  const ScriptCommandRow row = FindScriptCommand(c.opcode);
  if (!row) {
    app.ShowSystemErrorByKey("scrUndefinedCommand", c.opcode);
    return CommandFlow::kEndBatch;
  }
  return row(app, script, c);
}
