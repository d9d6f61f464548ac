// The configuration file "Quillon.ini", the install folder from the profile store, the save
// folder, and the adapter GUID parser.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/ini_file.h"
#include "foundation/max_path.h"
#include "foundation/profile.h"
#include "foundation/util.h"
#include "platform/fs/fs.h"
#include "platform/profile/profile.h"
#include "platform/shell/shell.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace {

constexpr char kConfigFile[] = "Quillon.ini";
constexpr char kGeneral[] = "general";

bool IsTrueText(const char* text) {
  return plat::ascii_equal_nocase(text, "true");
}

bool ReadBool(const char* path, const char* key, bool current) {
  char value[256];
  GetIniString(path, kGeneral, key, current ? "true" : "false", value, sizeof value);
  return IsTrueText(value);
}

// Parses exactly count hexadecimal digits at text into *out.
bool ParseHexDigits(const char* text, int count, uint32_t* out) {
  char part[9] = {};
  std::memcpy(part, text, size_t(count));
  for (int i = 0; i < count; ++i) {
    if (plat::hex_digit_value(part[i]) < 0) return false;
  }
  *out = static_cast<uint32_t>(ParseHexNumber(part));
  return true;
}

}  // namespace

int32_t ParseHexNumber(const char* text) {
  if (!text) return 0;
  uint32_t value = 0;
  for (const char* p = text; *p; ++p) {
    const int digitValue = plat::hex_digit_value(*p);
    if (digitValue < 0) return -1;
    const uint32_t digit = uint32_t(digitValue);
    value = value * 16 + digit;
  }
  return static_cast<int32_t>(value);
}

bool ParseGuidString(plat::gpu::Guid* out, const char* text) {
  if (!out || !text) return false;
  std::vector<FieldSpan> fields;
  if (SplitFields(text, '-', &fields) != 5) return false;
  // Each field must have its exact length: a shorter or longer one would shift the bytes of
  // the adapter id. The digits are checked here, so that an id whose first field is all F
  // digits (the value -1) is not mistaken for a failed parse.
  static const int kLengths[5] = {8, 4, 4, 4, 12};
  for (int i = 0; i < 5; ++i) {
    if (fields[size_t(i)].length != kLengths[i]) return false;
  }
  plat::gpu::Guid g;
  uint32_t v;
  if (!ParseHexDigits(text + fields[0].offset, 8, &v)) return false;
  g.data1 = v;
  if (!ParseHexDigits(text + fields[1].offset, 4, &v)) return false;
  g.data2 = uint16_t(v);
  if (!ParseHexDigits(text + fields[2].offset, 4, &v)) return false;
  g.data3 = uint16_t(v);
  for (int i = 0; i < 2; ++i) {
    if (!ParseHexDigits(text + fields[3].offset + 2 * i, 2, &v)) return false;
    g.data4[i] = uint8_t(v);
  }
  for (int i = 0; i < 6; ++i) {
    if (!ParseHexDigits(text + fields[4].offset + 2 * i, 2, &v)) return false;
    g.data4[2 + i] = uint8_t(v);
  }
  *out = g;
  return true;
}

char* GetSaveFolderBase(char* buffer, const char* saveDirName, size_t size) {
  if (!buffer) return nullptr;
  // The name comes from the game's data: it may name sub-folders, never a way out.
  if (!IsNameInsideFolder(saveDirName ? saveDirName : "")) return nullptr;
  std::string base = plat::known_folder(plat::KnownFolder::app_data);
  if (base.empty()) base = plat::known_folder(plat::KnownFolder::documents);
  if (base.empty()) base = plat::current_directory();
  if (base.empty()) return nullptr;
  PathJoin(buffer, size, base.c_str(), saveDirName ? saveDirName : "");
  if (!buffer[0]) return nullptr;
  CreateDirectoryRecursive(buffer);
  return buffer;
}

bool LoadConfigFile(AppEnvironment& env) {
  env.windowed = 1;
  env.hardwareDevice = 1;
  env.singleTexture = 0;
  env.singleLayer = 0;
  env.highColour = 0;
  env.hasDeviceGuid = 0;
  env.economy = 0;
  env.pool = 1;
  env.use3d = 1;
  env.moveLimit = 0;
  env.dsemu = 1;
  env.vmr9 = 1;
  env.d3dxFont = 0;
  env.useIma = 0;
  env.morvane = 1;
  env.copyMethod = 0;
  env.adapter = -1;
  env.screenWidth = 1280;
  env.screenHeight = 720;

  char path[kMaxPath];
  PathJoin(path, sizeof path, env.installFolder.GetString(), kConfigFile);

  env.windowed = ReadBool(path, "window", env.windowed);
  env.hardwareDevice = !ReadBool(path, "ddemu", !env.hardwareDevice);
  env.use3d = ReadBool(path, "use3d", env.use3d);
  env.highColour = ReadBool(path, "hicolor", env.highColour);
  env.singleTexture = ReadBool(path, "singletex", env.singleTexture);
  env.singleLayer = ReadBool(path, "singlelayer", env.singleLayer);
  env.dsemu = ReadBool(path, "dsemu", env.dsemu);
  env.economy = ReadBool(path, "economy", env.economy);
  env.pool = ReadBool(path, "pool", env.pool);
  env.moveLimit = ReadBool(path, "movelimit", env.moveLimit);
  env.d3dxFont = ReadBool(path, "d3dxfont", env.d3dxFont);
  env.vmr9 = ReadBool(path, "vmr9", env.vmr9);
  env.useIma = ReadBool(path, "useima", env.useIma);
  env.morvane = ReadBool(path, "morvane", env.morvane);
  env.copyMethod = GetIniInt(path, kGeneral, "copymethod", env.copyMethod);
  env.adapter = GetIniInt(path, kGeneral, "adapter", env.adapter);

  char guid[64] = {};
  GetIniString(path, kGeneral, "ddguid", "!", guid, sizeof guid);
  if (guid[0] != '!' && ParseGuidString(&env.deviceGuid, guid)) env.hasDeviceGuid = 1;
  return true;
}

bool FindInstallFolder(const char* key, char* folder, size_t size, uint32_t* type) {
  CRegProfile profile;
  bool found = profile.Open(key) && profile.GetString("Install folder", folder, size) &&
               profile.GetDWORD("Type", type);
  if (!found) {
    // The root can only change while no key is open; without closing, the fallback would
    // silently look in the current user's store again.
    profile.Close();
    profile.SetRoot(HKEY_USERS, ".DEFAULT\\Software");
    folder[0] = 0;
    found = profile.OpenReadOnly(key) && profile.GetString("Install folder", folder, size) &&
            profile.GetDWORD("Type", type);
  }
  if (!found) {
    std::fprintf(stderr,
                 "quillon: no \"Install folder\" and \"Type\" under Software\\%s in %s, nor "
                 "under .DEFAULT\\Software\\%s in %s\n",
                 plat::cp932_to_utf8(key).c_str(),
                 plat::profile_file(plat::ProfileRoot::current_user).c_str(),
                 plat::cp932_to_utf8(key).c_str(),
                 plat::profile_file(plat::ProfileRoot::default_user).c_str());
  } else if (!plat::is_directory(folder)) {
    // A recorded folder that has gone (moved or deleted) is no install either.
    std::fprintf(stderr, "quillon: the install folder %s recorded under Software\\%s is gone\n",
                 plat::cp932_to_utf8(folder).c_str(), plat::cp932_to_utf8(key).c_str());
    found = false;
  }
  profile.Close();
  return found;
}
