// The rows of the script command table and the dispatch by opcode.
#include "scenario/interpreter_state.h"
#include "scenario/script_commands.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "app/image_slots.h"
#include "app/quillon.h"
#include "scenario/cutins.h"
#include "scenario/end_cards.h"
#include "scenario/extended_commands.h"
#include "scenario/screen_effects.h"
#include "scenario/script.h"
#include "scenario/script_opcodes.h"
#include "scenario/transitions.h"

namespace {

// Each row turns one command into changes to the game state, the sound, the standing images or the
// pending background, and returns at once. ExecuteScriptCommand asks FindScriptCommand for the row
// in kRows, a table built at compile time, and calls it. No row loops until something is over: one
// that must wait writes a new sub-state for the script stage and returns kStop or kEndBatch. Rows
// of one batch affect each other through scriptBatch and pendingBackground, so their order
// matters. The constant below is the highest image id that ShowImageCommand and HideImageCommand
// accept.
constexpr int32_t kLastImageId = 7999;

// Changes only the script stage's entry of subState. The kStop it returns keeps later commands of
// the batch from running before the new sub-state has had its turn.
CommandFlow MoveTo(CQuillon& app, int32_t subState) {
  app.game.subState[kStageScript] = subState;
  return CommandFlow::kStop;
}

CommandFlow ChangeKGCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  app.standing().ChangeKG(c.kindB, c.valueA, c.argument);
  return CommandFlow::kContinue;
}

CommandFlow ChangeBGMCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  app.sound().ChangeBGM(c.argument);
  return CommandFlow::kContinue;
}

CommandFlow PlayBGMCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  app.sound().PlayBGM(c.argument);
  return CommandFlow::kContinue;
}

// The number -1 takes the place of a track. This row hands it to ChangeBGM and StopBGMCommand
// hands it to PlayBGM, which is the only difference between the two.
CommandFlow FadeOutBGMCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  app.sound().ChangeBGM(-1);
  return CommandFlow::kContinue;
}

CommandFlow StopBGMCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  app.sound().PlayBGM(-1);
  return CommandFlow::kContinue;
}

// One sound effect a batch: PlaySE and PlaySELoop after the first play nothing.
CommandFlow PlaySECommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  // A sound that comes too late is dropped, not queued: its command counts as done and the batch
  // goes on.
  if (!app.scriptBatch->soundPlayed) app.sound().PlaySE(c.argument);
  app.scriptBatch->soundPlayed = true;
  return CommandFlow::kContinue;
}

CommandFlow PlaySELoopCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  if (!app.scriptBatch->soundPlayed) app.sound().PlaySELoop(c.argument);
  app.scriptBatch->soundPlayed = true;
  return CommandFlow::kContinue;
}

// Leaves soundPlayed as it is, so a stop does not make room for another sound: with PlaySE,
// StopSELoop, PlaySE in one batch, the second PlaySE stays silent.
CommandFlow StopSELoopCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  app.sound().StopSE();
  return CommandFlow::kContinue;
}

// Only notes the colour's id. Another row that writes pendingBackground later in the batch, such
// as ShowImageCommand, replaces it.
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

// Needs a row of its own although it does nothing: an empty row would be reported as undefined and
// would end the batch.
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
  app.sound().PlayBGCV(c.argument, true);
  return CommandFlow::kContinue;
}

CommandFlow SetFCGCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  // Stored before the branch, so the game state also records -1, meaning no face.
  app.game.faceId = c.argument;
  if (c.argument == -1) {
    // The wait is an argument of At, so it is over before the slot is reached and its image
    // released.
    app.images.At(app.WaitForDrawThread(), kFaceSlot).Release();
  } else {
    app.loaders().LoadFCG(c.argument);
  }
  return CommandFlow::kContinue;
}

// The voice is chosen by character and kindA, the same two fields that AppendBacklogPage stores
// for a page.
CommandFlow PlayVoiceCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  app.sound().PlayCV(c.character, c.kindA, false);
  return CommandFlow::kContinue;
}

// The table by opcode; an opcode without a row is one the program does not know (yet).
constexpr auto kRows = [] {
  // The braces set every entry to nullptr, which is what marks an opcode without a row.
  std::array<ScriptCommandRow, kScriptOpcodeCount> rows{};
  // A second call for the same opcode silently replaces the first. An opcode beyond the array
  // stops the build, because the table is evaluated at compile time.
  auto row = [&rows](ScriptOpcode op, ScriptCommandRow f) { rows[uint32_t(op)] = f; };
  row(ScriptOpcode::kShowMessage, &ShowMessageCommand);
  row(ScriptOpcode::kShowImage, &ShowImageCommand);
  row(ScriptOpcode::kHideImage, &HideImageCommand);
  row(ScriptOpcode::kChangeKG, &ChangeKGCommand);
  row(ScriptOpcode::kPlayBridgeMovie, &PlayBridgeMovieCommand);
  row(ScriptOpcode::kChangeBGM, &ChangeBGMCommand);
  row(ScriptOpcode::kPlayBGM, &PlayBGMCommand);
  row(ScriptOpcode::kFadeOutBGM, &FadeOutBGMCommand);
  row(ScriptOpcode::kStopBGM, &StopBGMCommand);
  row(ScriptOpcode::kPlaySE, &PlaySECommand);
  row(ScriptOpcode::kPlaySELoop, &PlaySELoopCommand);
  // Shares its function with kPlaySE, so both opcodes fall under the same limit of one sound a
  // batch.
  row(ScriptOpcode::kPlaySE2, &PlaySECommand);
  row(ScriptOpcode::kStopSELoop, &StopSELoopCommand);
  row(ScriptOpcode::kStopSELoop2, &StopSELoopCommand);
  row(ScriptOpcode::kPlayMovie, &PlayMovieCommand);
  row(ScriptOpcode::kStartScreenEffect, &StartScreenEffectCommand);
  row(ScriptOpcode::kChangeBackground, &ChangeBackgroundCommand);
  row(ScriptOpcode::kExtended, &ExtendedCommand);
  row(ScriptOpcode::kCutToWhite, &CutToWhiteCommand);
  row(ScriptOpcode::kCutToBlack, &CutToBlackCommand);
  row(ScriptOpcode::kCrossFadeImage, &CrossFadeImageCommand);
  row(ScriptOpcode::kCrossFadeToWhite, &CrossFadeToWhiteCommand);
  row(ScriptOpcode::kCrossFadeImage2, &CrossFadeImageCommand);
  row(ScriptOpcode::kCrossFadeToBlack, &CrossFadeToBlackCommand);
  row(ScriptOpcode::kShowKGCutIn, &ShowKGCutInCommand);
  row(ScriptOpcode::kEnterName, &EnterNameCommand);
  row(ScriptOpcode::kWait, &WaitCommand);
  row(ScriptOpcode::kShowPictureSequence, &ShowPictureSequenceCommand);
  row(ScriptOpcode::kAssignFlag, &AssignFlagCommand);
  row(ScriptOpcode::kJumpPartIf, &JumpPartIfCommand);
  row(ScriptOpcode::kGotoIf, &GotoIfCommand);
  row(ScriptOpcode::kEndScene, &EndSceneCommand);
  row(ScriptOpcode::kWaitKGFade, &WaitKGFadeCommand);
  row(ScriptOpcode::kNop, &NopCommand);
  row(ScriptOpcode::kScfunc, &ScfuncCommand);
  row(ScriptOpcode::kSccomp, &SccompCommand);
  row(ScriptOpcode::kPlayBGCV, &PlayBGCVCommand);
  row(ScriptOpcode::kSetFCG, &SetFCGCommand);
  row(ScriptOpcode::kPlayVoice, &PlayVoiceCommand);
  return rows;
}();

}  // namespace

CommandFlow ShowMessageCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  // The page of this command is laid out by the sub-state it moves to.
  return MoveTo(app, kScriptPage);
}

CommandFlow ShowImageCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  const int32_t id = c.argument;
  // Must come before the id is used as an index into cgSeen. 7999 passes; 8000 is reported and
  // skipped, and the batch still goes on.
  if (id > kLastImageId) {
    app.errors().ShowByKey("scrCGNoOutofRange", id);
    return CommandFlow::kContinue;
  }
  // The seen table has a mark for the table's ids only; the two colour ids and other negative
  // numbers have none.
  if (!app.replayMode && id >= 0) app.persistent.cgSeen[size_t(id)] = 1;
  // The type decides where the image goes: backgrounds wait in pendingBackground, while standing
  // images are set at once at position kindB. For any other type nothing is shown, though the seen
  // mark above has been set.
  switch (app.tables().GetImageType(id)) {
    case kResourcePicture:
    case kResourceMovieBackground:
    case kResourceSpecial:
      app.pendingBackground = id;
      break;
    case kResourceKG:
    case kResourceSpecialKG:
      app.standing().SetKG(id, c.kindB, 0);
      break;
    default:
      break;
  }
  return CommandFlow::kContinue;
}

CommandFlow HideImageCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  const int32_t id = c.argument;
  if (id > kLastImageId) {
    app.errors().ShowByKey("scrCGNoOutofRange", id);
    return CommandFlow::kContinue;
  }
  switch (app.tables().GetImageType(id)) {
    case kResourcePicture:
    case kResourceSpecial:
      // The id only served to find the type: whichever background is current is cleared, and
      // pendingBackground is not touched.
      app.game.backgroundId = -1;
      break;
    case kResourceKG:
    case kResourceSpecialKG: {
      // Searches by image first and by position only if no used slot holds the image. With image
      // 300 at position 1 in slot 0 and image 310 at position 2 in slot 1, hiding 310 with kindB 1
      // clears slot 1, while hiding 320 with kindB 1 clears slot 0.
      int slot = -1;
      for (int i = 0; i < kKGSlotCount && slot < 0; ++i)
        if (app.standing().Slots()[i].used && app.game.kgImage[i] == id) slot = i;
      for (int i = 0; i < kKGSlotCount && slot < 0; ++i)
        if (app.standing().Slots()[i].used && app.game.kgPosition[i] == c.kindB) slot = i;
      // Without a match in either search the command does nothing.
      if (slot >= 0) app.standing().ClearKGSlot(slot);
      break;
    }
    default:
      break;  // a movie background stays until another background replaces it
  }
  return CommandFlow::kContinue;
}

int32_t WaitFrames(int32_t ms) {
  // Widened before the absolute value is taken, because the smallest 32-bit number has no positive
  // counterpart in 32 bits. The division drops the fraction: 1000 gives 60, -250 gives 15 and 16
  // gives 0.
  const int64_t frames = std::llabs(int64_t(ms)) * 6 / 100;
  return int32_t(std::min<int64_t>(frames, std::numeric_limits<int32_t>::max()));
}

// An argument of 0 waits for the player; any other is a timed wait whose sign says whether it can
// be interrupted. Auto mode skips only the first kind here.
CommandFlow WaitCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  if (c.argument == 0) {
    // Auto mode turns pages by itself: a pause for the player goes on at once, not at a
    // deadline left from an earlier page.
    if (app.autoMode) return CommandFlow::kContinue;
    return MoveTo(app, kScriptPageWait);
  }
  ScriptInterpreterState& s = *app.interpreter;
  // The deadline is counted in ticks, one for each frame of WaitFrames: at tick 1000 an argument
  // of -500 gives 1030 and an interruptible wait. An argument of 10 gives 0 frames, so the
  // deadline is the current tick.
  s.waitDeadline = app.tick + uint32_t(WaitFrames(c.argument));
  s.waitHasDeadline = true;
  s.waitInterruptible = c.argument < 0;
  // Written directly and not through MoveTo, which would return kStop.
  app.game.subState[kStageScript] = kScriptTimedWait;
  // Not a stop: an effect the batch started is waited for first.
  return CommandFlow::kEndBatch;
}

// The opcode is unsigned, so one comparison covers everything outside the table: 43 is the last
// index read, and 44 or more gives nullptr just as an empty row does.
ScriptCommandRow FindScriptCommand(uint32_t opcode) {
  return opcode < kScriptOpcodeCount ? kRows[opcode] : nullptr;
}

CommandFlow ExecuteScriptCommand(CQuillon& app, CScript& script, const ScriptCommand& c) {
  const ScriptCommandRow row = FindScriptCommand(c.opcode);
  // Tested before the call, since calling an empty row would be undefined behaviour. The sub-state
  // stays as it was; only the batch ends.
  if (!row) {
    app.errors().ShowByKey("scrUndefinedCommand", c.opcode);
    return CommandFlow::kEndBatch;
  }
  return row(app, script, c);
}
