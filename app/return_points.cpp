// The files of return points, the snapshots of a play taken at its decisions: a record file of
// their own per play ("rs%08x.dat" of flag 33) and its pages, and the removal of those no play
// needs.
#include "app/return_points.h"

#include <cctype>
#include <cstdio>

#include "app/save_folder.h"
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

void RemoveReturnPointFiles(const char* folder, const std::set<uint32_t>& kept) {
  for (const plat::DirEntry& e : plat::list_directory(folder, "rs*")) {
    uint32_t play = 0;
    if (e.is_regular && ReturnPointPlay(e.name, &play) && !kept.count(play))
      plat::delete_file(SaveFolderPath(folder, e.name.c_str()));
  }
}
