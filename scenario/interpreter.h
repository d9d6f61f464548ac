// The script interpreter, game stage 4: the running scenario's batches of commands, its waits,
// and the flow from part to part by the scene table.
#pragma once

#include "app/map_params.h"

class CQuillon;
struct SceneRecord;

// Fills the choice's targets and captions from a choice record, each caption the text of the
// next command without its first unit; a timed choice does not show its last target.
void CollectChoiceTargets(CQuillon& app, const SceneRecord& record);

// Makes RunScript the handler of stage 4.
// Copies of the recorded scene effect and particles (flags 48, 49, 45, 46), from which the
// restarts go after a screen stopped them.
void RememberSceneEffect(CQuillon& app);
// Starts the recorded scene effect when none runs, and the recorded particles that do not run.
void ResumeSceneEffect(CQuillon& app);
// Starts the continuous scene effect of the kind and parameter taken from flags 48 and 49,
// then loads a shown KG cut-in's picture again.
void RestartSceneEffect(CQuillon& app);

void AttachScriptInterpreter(CQuillon& app);
