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
void AttachScriptInterpreter(CQuillon& app);
// The movie stage (24) and the bridge movie's wait for the reader (stage 29).
void AttachMovieStage(CQuillon& app);
