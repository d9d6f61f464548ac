// Script flags with their persistent copy of flags 0..19, the accumulator, and the resolution of
// a command operand into a number.
#include "app/quillon.h"
#include "app/script_flags.h"

int32_t CQuillon::GetFlag(int32_t index) {
  const uint32_t i = uint32_t(index);
  if (i < uint32_t(kGlobalFlagCount)) return persistent.globalFlags[i];
  if (i < uint32_t(kScriptFlagCount)) return game.flags[i];
  ShowSystemErrorByKey("scrInvalidFlagNoGetFlag", index);
  return -1;
}

void CQuillon::SetFlag(int32_t index, int32_t value) {
  const uint32_t i = uint32_t(index);
  if (i >= uint32_t(kScriptFlagCount)) {
    ShowSystemErrorByKey("scrInvalidFlagNoSetFlag", index, value);
    return;
  }
  game.flags[i] = value;
  if (i < uint32_t(kGlobalFlagCount)) persistent.globalFlags[i] = value;
}

void CQuillon::SetAccumulator(int32_t value) { game.accumulator = value; }

bool CQuillon::ResolveOperand(int32_t kind, int32_t value, int32_t* out) {
  *out = 0;
  switch (kind) {
    case 0:  // a flag, or -1 for the accumulator
      if (value == -1) {
        *out = game.accumulator;
        return true;
      }
      if (value < kScriptFlagCount) {
        // A number below -1 is reported by the flag read and reads as -1.
        *out = GetFlag(value);
        return true;
      }
      ShowSystemErrorByKey("gmFlagOutofRange", value);
      return false;
    case 1:  // an immediate number
      *out = value;
      return true;
    default:
      ShowSystemErrorByKey("gmInvalidFlagTyp", kind);
      return false;
  }
}
