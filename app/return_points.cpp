// Return points: snapshots of a play taken at its decisions, in a record file of their own per
// play ("rs%08x.dat" of flag 33) under the running index of flag 32.
#include <cstdio>
#include <string>

#include "app/quillon.h"
#include "app/script_flags.h"

std::string ReturnPointFile(uint32_t fileId) {
  char name[16];
  std::snprintf(name, sizeof name, "rs%08x.dat", unsigned(fileId));
  return name;
}

bool CQuillon::HasReturnPoint() const { return game.flags[kFlagReturnIndex] != 0; }

void CQuillon::AdvanceReturnPoint() {
  game.flags[kFlagReturnIndex] = int32_t(uint32_t(game.flags[kFlagReturnIndex]) + 1);
}

bool CQuillon::SaveReturnPoint() {
  const std::string file = ReturnPointFile(uint32_t(game.flags[kFlagReturnFile]));
  return SaveGame(game.flags[kFlagReturnIndex], nullptr, file.c_str());
}

bool CQuillon::LoadReturnPoint(uint32_t fileId, int32_t index) {
  return LoadGame(index, ReturnPointFile(fileId).c_str());
}
