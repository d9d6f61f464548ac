// Opcode 20, the extended commands: one opcode whose argument selects a sub-operation (random
// numbers, the play switches, scene effects, effects on the standing characters, the message
// window's modes, dates, the status bar, the viewport, system flags, the replay's preset
// choices, decorations and a voice). The command's valueB and valueA are plain numbers here,
// never flags; they are called B and A below.
#pragma once

#include <cstdint>

#include "scenario/flag_commands.h"
#include "scenario/scenario_records.h"

class CQuillon;
class CScript;

// The row of opcode 20. The sub-operations that let the next command follow in the same frame
// continue; every other one, known or not, ends the batch (an unknown one doing nothing else).
CommandFlow ExtendedCommand(CQuillon& app, CScript& script, const ScriptCommand& c);

// The first of the six standing slots that shows a picture at screen position; -1 none.
int FindStandingSlot(const CQuillon& app, int32_t position);

// The dates of a date change from the current month and day: sub-operation 70 goes to the date
// B (MMDD), 71 moves on by B days; both normalised as the status bar normalises its date.
struct DateChangeDates {
  int32_t from = 0, to = 0;  // MMDD
};
DateChangeDates ExtendedDateChange(int32_t month, int32_t day, int32_t subOperation, int32_t b);
