// The map block filled from a scene record and handed to the application object.
#include "scenario/map_setup.h"

#include <cstring>

#include "app/quillon.h"

MapParams MakeMapParams(const SceneRecord& record) {
  static_assert(kNextPartCount == kMapDestinationCount);
  MapParams params;
  params.words[0] = record.parameter;
  for (int i = 0; i < kMapDestinationCount; ++i) {
    const int32_t part = record.nextParts[i];
    if (part == -1)
      params.SetDestination(i, false, -1, -1, -1);
    else
      params.SetDestination(i, true, record.nextAct, record.nextScene, part);
  }
  return params;
}

void CQuillon::SetMapParams(const int32_t* block) {
  if (!block) return;
  std::memcpy(mapParams.words, block, sizeof mapParams.words);
}
