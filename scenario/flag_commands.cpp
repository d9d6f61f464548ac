// The flag commands of the script over the application object's flags and accumulator.
#include "scenario/flag_commands.h"

#include "app/quillon.h"
#include "app/script_flags.h"
#include "scenario/script.h"
#include "scenario/script_arithmetic.h"

namespace {

// The sub-state in which the interpreter starts a freshly loaded part by its type.
constexpr int32_t kStartLoadedPart = 10;

// Both operands of an SCFUNC or SCCOMP command; false when one could not be resolved.
bool ResolveBoth(CQuillon& app, const ScriptCommand& c, int32_t* a, int32_t* b) {
  return app.ResolveOperand(c.kindA, c.valueA, a) && app.ResolveOperand(c.kindB, c.valueB, b);
}

}  // namespace

CommandFlow AssignFlag(CQuillon& app, const ScriptCommand& c) {
  app.SetFlag(c.argument, c.valueA);
  if (c.argument == kFlagStatusBar) {
    app.ShowStatusBar(c.valueA == 1);
  } else if (c.argument == kFlagStatusBarSwitch) {
    // 0 hides a shown bar and leaves flag 23 as it is; any other value shows it.
    if (c.valueA != 0) {
      app.ShowStatusBar(true);
    } else if (app.game.flags[kFlagStatusBar] != 0) {
      app.HideStatusBar();
    }
  }
  return CommandFlow::kContinue;
}

CommandFlow ScriptFunction(CQuillon& app, const ScriptCommand& c) {
  int32_t a = 0, b = 0;
  if (!ResolveBoth(app, c, &a, &b)) return CommandFlow::kEndBatch;
  if (c.argument == kFnMov) {
    if (c.kindA != kOperandFlag) {
      app.errors().ShowByKey("scrFNMOVNoAssignToImmidiate");
    } else if (c.valueA == kAccumulatorOperand) {
      app.SetAccumulator(b);
    } else {
      app.SetFlag(c.valueA, b);
    }
    return CommandFlow::kContinue;
  }
  const ArithmeticResult r = ApplyScriptFunction(c.argument, a, b);
  switch (r.status) {
    case ArithmeticStatus::kOk:
      app.SetAccumulator(r.value);
      break;
    case ArithmeticStatus::kDivideByZero:
      app.errors().ShowByKey("scrFNDIVDivideByZero");
      break;
    case ArithmeticStatus::kUndefined:
      app.errors().ShowByKey("scrUndefinedOperatorSCFUNC", c.argument);
      break;
  }
  return CommandFlow::kContinue;
}

CommandFlow ScriptComparison(CQuillon& app, const ScriptCommand& c) {
  int32_t a = 0, b = 0;
  if (!ResolveBoth(app, c, &a, &b)) return CommandFlow::kEndBatch;
  const ArithmeticResult r = ApplyScriptComparison(c.argument, a, b);
  if (r.status == ArithmeticStatus::kOk) {
    app.SetAccumulator(r.value);
  } else {
    app.errors().ShowByKey("scrUndefinedOperatorSCCOMP", c.argument);
  }
  return CommandFlow::kContinue;
}

CommandFlow GotoIf(CQuillon& app, CScript& script, const ScriptCommand& c) {
  int32_t condition = 0;
  if (!app.ResolveOperand(kOperandFlag, c.argument, &condition)) return CommandFlow::kEndBatch;
  const int32_t target = condition != 0 ? c.valueA : c.valueB;
  if (target != -1) script.SetCursor(target);
  return CommandFlow::kContinue;
}

CommandFlow JumpPartIf(CQuillon& app, CScript& script, const ScriptCommand& c) {
  int32_t condition = 0, part = 0;
  if (!app.ResolveOperand(kOperandFlag, c.argument, &condition)) return CommandFlow::kEndBatch;
  const bool resolved = condition != 0 ? app.ResolveOperand(c.kindA, c.valueA, &part)
                                       : app.ResolveOperand(c.kindB, c.valueB, &part);
  if (!resolved) return CommandFlow::kEndBatch;
  if (part == -1) return CommandFlow::kContinue;
  // Without a current record (a load failed before) there is no scene to jump in: the batch
  // ends as after a failed load.
  const SceneRecord* current = script.GetCurrentScene();
  if (!current) return CommandFlow::kEndBatch;
  const int32_t act = current->act, scene = current->scene;
  if (!script.Load(act, scene, part)) return CommandFlow::kEndBatch;
  app.game.subState[kStageScript] = kStartLoadedPart;
  const int32_t type = script.GetCurrentScene()->type;
  if ((type == kPartChoice || type == kPartMap) && app.system.autoSaveAtChoice && !app.noQuickSave)
    app.autoSaveRequest = 1;
  if (type == kPartChoice) app.saves().SaveReturnPoint();
  app.SetDrawPaused(true);
  return CommandFlow::kStop;
}
