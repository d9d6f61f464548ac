// The map block of a map scene that just ended: its map type and ten destinations in the next
// scene, one per next part.
#pragma once

#include "app/map_params.h"
#include "scenario/scenario_records.h"

// Map type = the record's parameter; a next part of -1 is an unused destination (act, scene
// and part -1), any other a used one in the record's next act and scene.
MapParams MakeMapParams(const SceneRecord& record);
