// The script's screen-effect command: the effects that leave the background as it is.
#pragma once

#include <cstdint>

#include "scenario/flag_commands.h"
#include "scenario/scenario_records.h"

class CQuillon;
class CScript;

// Opcode 18: screen effect kind argument (0, 1, 2, 3, 4, 5, 10, 11, 20, 21, 22; any other kind
// starts nothing). Every kind ends the batch; the flashes, the negative and the zooms set
// scriptBatch.effectStarted, so the script waits for them.
CommandFlow StartScreenEffectCommand(CQuillon& app, CScript& script, const ScriptCommand& c);
