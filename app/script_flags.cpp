// Script flags with their persistent copy of flags 0..19, the accumulator, and the resolution of
// a command operand into a number.
#include "app/script_flags.h"

#include "app/game_state.h"
#include "app/system_data.h"
#include "app/system_error.h"

ScriptFlags::ScriptFlags(GameState& game, PersistentValues& persistent,
                         const SystemErrorBox& errors)
    : m_game(game), m_persistent(persistent), m_errors(errors) {}

int32_t ScriptFlags::Get(int32_t index) const {
  const uint32_t i = uint32_t(index);
  if (i < uint32_t(kGlobalFlagCount)) return m_persistent.globalFlags[i];
  if (i < uint32_t(kScriptFlagCount)) return m_game.flags[i];
  m_errors.ShowByKey("scrInvalidFlagNoGetFlag", index);
  return -1;
}

void ScriptFlags::Set(int32_t index, int32_t value) const {
  const uint32_t i = uint32_t(index);
  if (i >= uint32_t(kScriptFlagCount)) {
    m_errors.ShowByKey("scrInvalidFlagNoSetFlag", index, value);
    return;
  }
  m_game.flags[i] = value;
  if (i < uint32_t(kGlobalFlagCount)) m_persistent.globalFlags[i] = value;
}

bool ScriptFlags::ResolveOperand(int32_t kind, int32_t value, int32_t* out) const {
  *out = 0;
  switch (kind) {
    case 0:  // a flag, or -1 for the accumulator
      if (value == -1) {
        *out = m_game.accumulator;
        return true;
      }
      if (value < kScriptFlagCount) {
        // A number below -1 is reported by the flag read and reads as -1.
        *out = Get(value);
        return true;
      }
      m_errors.ShowByKey("gmFlagOutofRange", value);
      return false;
    case 1:  // an immediate number
      *out = value;
      return true;
    default:
      m_errors.ShowByKey("gmInvalidFlagTyp", kind);
      return false;
  }
}
