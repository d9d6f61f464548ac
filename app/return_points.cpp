// Return points: snapshots of a play taken at its decisions, in a record file of their own per
// play ("rs%08x.dat" of flag 33) under the running index of flag 32.
#include <cctype>
#include <cstdio>
#include <set>
#include <string>

#include "app/quillon.h"
#include "app/save_data.h"
#include "app/save_folder.h"
#include "app/script_flags.h"
#include "platform/fs/fs.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The play of a return-point file's name: "rs%08x.dat" or its pages "rs%08x_%03d.exd".
bool ReturnPointPlay(const std::string& name, uint32_t* play) {
  if (name.size() < 14 || (name[0] != 'r' && name[0] != 'R') || (name[1] != 's' && name[1] != 'S'))
    return false;
  uint32_t id = 0;
  for (int i = 2; i < 10; ++i) {
    const int d = HexDigit(name[size_t(i)]);
    if (d < 0) return false;
    id = id << 4 | uint32_t(d);
  }
  std::string rest = name.substr(10);
  for (char& c : rest) c = char(std::tolower(uint8_t(c)));
  const bool record = rest == ".dat";
  const bool page = rest.size() == 8 && rest[0] == '_' && std::isdigit(uint8_t(rest[1])) &&
                    std::isdigit(uint8_t(rest[2])) && std::isdigit(uint8_t(rest[3])) &&
                    rest.compare(4, 4, ".exd") == 0;
  if (!record && !page) return false;
  *play = id;
  return true;
}

}  // namespace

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

void CQuillon::RemoveUnusedReturnPoints() {
  const char* folder = env.saveFolder.GetString();
  std::set<uint32_t> kept = {uint32_t(game.flags[kFlagReturnFile])};
  const std::string path = SaveFilePath(nullptr);
  if (plat::file_exists(path)) {
    SaveFileImage image;
    // A save that cannot be read might be one that needs its play's file.
    if (ReadSaveFile(path, &image, false) != SaveFileRead::kOk ||
        image.entrySize() != kSaveEntrySize)
      return;
    for (uint32_t e = 0; e < image.count(); ++e) {
      uint8_t entry[kSaveEntrySize];
      GameSaveRecord record;
      if (!image.ReadEntry(e, entry) || !OpenSaveEntry(entry, &record)) return;
      kept.insert(uint32_t(record.flags[kFlagReturnFile]));
    }
  }
  for (const plat::DirEntry& e : plat::list_directory(folder, "rs*")) {
    uint32_t play = 0;
    if (e.is_regular && ReturnPointPlay(e.name, &play) && !kept.count(play))
      plat::delete_file(SaveFolderPath(folder, e.name.c_str()));
  }
}
