// "Quillon.ini" as the game reads it: the options of start-up, the key map, and the window
// setting the system data writes back, which must then read as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/ini_file.h"
#include "app/quillon.h"
#include "fuzz/fuzz_files.h"
#include "platform/fs/fs.h"

namespace {

// Some of the key map's names, and names no reader asks for.
const char* const kKeys[] = {"mespg", "cancel", "skip", "auto", "up", "ddguid", "window", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CQuillon* app = [] {
    auto* a = new CQuillon();
    a->env.installFolder = plat::from_os_path(fuzzfiles::PrivateFolder().string()).c_str();
    return a;
  }();
  const std::filesystem::path file = fuzzfiles::PrivateFolder() / "Quillon.ini";
  fuzzfiles::WriteFile(file, data, size);
  const std::string path = plat::from_os_path(file.string());

  app->LoadConfig();
  char buffer[256];
  for (const char* section : {"general", "keyboard", "GENERAL", ""}) {
    for (const char* key : kKeys) {
      GetIniInt(path.c_str(), section, key, -7);
      const size_t n = GetIniString(path.c_str(), section, key, "!", buffer, sizeof buffer);
      if (n >= sizeof buffer || buffer[n] != 0) std::abort();
    }
  }
  // The system data's write of the window setting: what is written reads back.
  for (const char* value : {"true", "false"}) {
    if (!WriteIniString(path.c_str(), "general", "window", value)) continue;
    GetIniString(path.c_str(), "general", "window", "", buffer, sizeof buffer);
    if (std::strcmp(buffer, value) != 0) std::abort();
  }
  return 0;
}
