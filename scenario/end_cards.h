// The end cards, game stage 11: three full-screen pictures in turn at the end of a route, each
// for five seconds or until the player advances, then the title.
#pragma once

#include "scenario/script_commands.h"

// Makes RunPictureSequenceStage the handler of stage 11.
void AttachPictureSequence(CQuillon& app);

// The command row of ShowPictureSequence: the end cards pushed over the interpreter, whose
// sub-state goes back to its entry; the batch stops.
CommandFlow ShowPictureSequenceCommand(CQuillon& app, CScript& script, const ScriptCommand& c);
