// The command table of the script interpreter: one row per opcode 1..43, each the function that
// executes a command of that opcode within the running batch.
//
// A row reads the command's fields, does its work and says how the batch goes on: kContinue
// lets the next command run in the same frame, kEndBatch ends the batch (an effect started by
// it is then waited for), kStop ends it after the row moved the interpreter to another
// sub-state. The batch's working values are CQuillon::scriptBatch: a row that starts a screen
// effect or a transition sets scriptBatch.effectStarted, one that sets the viewport
// scriptBatch.viewportSet.
//
// A row that is empty (nullptr) is an opcode the program does not know: it reports
// "scrUndefinedCommand" with its number and ends the batch. A row is added by declaring its
// function (with the ScriptCommandRow signature) in a header of the scenario layer and putting
// it into kRows of script_commands.cpp under the opcode's name (scenario/script_opcodes.h).
#pragma once

#include <cstdint>

#include "scenario/flag_commands.h"
#include "scenario/scenario_records.h"

class CQuillon;
class CScript;

using ScriptCommandRow = CommandFlow (*)(CQuillon& app, CScript& script, const ScriptCommand& c);

// Opcodes 0..43; 0 and every opcode from 44 on are undefined.
constexpr uint32_t kScriptOpcodeCount = 44;

// The row of an opcode; nullptr for an undefined one (also any opcode outside the table).
ScriptCommandRow FindScriptCommand(uint32_t opcode);

// Executes one command by its opcode; an undefined one reports and ends the batch.
CommandFlow ExecuteScriptCommand(CQuillon& app, CScript& script, const ScriptCommand& c);

// Rows of the table, for the tests of one command.
CommandFlow ShowMessageCommand(CQuillon& app, CScript& script, const ScriptCommand& c);
CommandFlow ShowImageCommand(CQuillon& app, CScript& script, const ScriptCommand& c);
CommandFlow HideImageCommand(CQuillon& app, CScript& script, const ScriptCommand& c);
CommandFlow WaitCommand(CQuillon& app, CScript& script, const ScriptCommand& c);
// Opcode 15: the movie stage pushed for the movie id (skippable when kindB is 0), drawing held.
CommandFlow PlayMovieCommand(CQuillon& app, CScript& script, const ScriptCommand& c);
// Opcode 5: a movie background, then the picture valueA; an id above 7999 or of another type
// reports its text.
CommandFlow PlayBridgeMovieCommand(CQuillon& app, CScript& script, const ScriptCommand& c);
// The frames of a Wait of ms milliseconds (either sign): |ms| * 6 / 100 in 64 bits, held to the
// 32-bit range.
int32_t WaitFrames(int32_t ms);
