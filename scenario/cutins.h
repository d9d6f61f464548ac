// The KG cut-in (a standing-character picture that comes in over the scene in one of six ways
// and rests at the top centre), the two-band cut-in animation, and their attachment to the
// frame, the stage dispatcher and the game-state resets.
#pragma once

#include <cstdint>

#include "scenario/cutin_state.h"
#include "scenario/flag_commands.h"
#include "scenario/scenario_records.h"

class CQuillon;
class CScript;

// Frames of the KG cut-in's entry and of the whole cut-in animation.
constexpr int32_t kKGCutInEntryFrames = 30;
constexpr int32_t kCutInAnimationFrames = 270;

// The keyframes of one part of the cut-in animation, ended by a start of -1.
const SpriteKeyframe* CutInAnimationKeyframes(int part);

// Opcode 27: the picture argument comes in with mode valueA from side valueB, and the script
// waits in stage 14 for its entry; -1 takes the cut-in away. Ends the batch.
CommandFlow ShowKGCutInCommand(CQuillon& app, CScript& script, const ScriptCommand& c);

// Stage 14, the snapshot's drawing, the cut-in animation's step and stop for the interpreter's
// wait, and the restore of a loaded game.
void AttachCutIns(CQuillon& app);
