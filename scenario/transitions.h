// Background transitions: the effect types of the starters that have no step of their own, and
// the transition kinds of the background-change command.
#pragma once

#include <cstdint>

#include "scenario/flag_commands.h"
#include "scenario/scenario_records.h"

class CQuillon;
class CScript;

// Effect types run by sprite motion alone.
constexpr int32_t kEffectBlinds = 8;
constexpr int32_t kEffectSoftWipe = 9;

// Starts transition kind to imageId as the background-change command does: kind 0 starts
// nothing and leaves the pending background; an unknown kind reports "scrUnexpectedFX" with the
// kind and the picture and starts nothing. True when the script should wait for the effect.
bool StartBackgroundTransition(CQuillon& app, int32_t kind, int32_t imageId);

// Rows of the command table. Each ends the batch; every one but an unknown background change
// leaves scriptBatch.effectStarted set, so the script waits for the effect (kind 0 starts none
// and the wait lasts one frame).
// Opcode 19: transition kind argument to the picture valueB.
CommandFlow ChangeBackgroundCommand(CQuillon& app, CScript& script, const ScriptCommand& c);
// Opcodes 23 and 25: a cross-fade to the picture argument.
CommandFlow CrossFadeImageCommand(CQuillon& app, CScript& script, const ScriptCommand& c);
// Opcodes 24 and 26: a cross-fade to white or to black.
CommandFlow CrossFadeToWhiteCommand(CQuillon& app, CScript& script, const ScriptCommand& c);
CommandFlow CrossFadeToBlackCommand(CQuillon& app, CScript& script, const ScriptCommand& c);
