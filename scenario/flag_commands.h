// The script commands over flags: assignment, SCFUNC arithmetic, SCCOMP comparison, and the
// jumps to a command (GotoIf) and to another part of the scene (JumpPartIf).
#pragma once

#include "scenario/scenario_records.h"

class CQuillon;
class CScript;

// How a command leaves the batch of the frame: the next command follows in the same frame, the
// batch ends, or it ends with the interpreter moved to another sub-state (no effect wait).
enum class CommandFlow { kContinue, kEndBatch, kStop };

// Opcode 33: flag argument := valueA (a number); flags 20 and 23 also show or hide the status
// bar.
CommandFlow AssignFlag(CQuillon& app, const ScriptCommand& c);
// Opcode 39: argument 0 moves operand B into the flag or accumulator of operand A, 1..4 put
// A + B, A - B, A * B, A / B into the accumulator.
CommandFlow ScriptFunction(CQuillon& app, const ScriptCommand& c);
// Opcode 40: the accumulator := 1 when comparison argument of A and B holds, else 0.
CommandFlow ScriptComparison(CQuillon& app, const ScriptCommand& c);
// Opcode 35: the cursor goes to valueA when the flag argument (-1 the accumulator) is not 0,
// else to valueB; -1 stays.
CommandFlow GotoIf(CQuillon& app, CScript& script, const ScriptCommand& c);
// Opcode 34: loads the part of operand A when the flag argument is not 0, else of operand B,
// in the current act and scene; -1 stays.
CommandFlow JumpPartIf(CQuillon& app, CScript& script, const ScriptCommand& c);
