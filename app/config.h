// AppEnvironment, the options of "Quillon.ini", the install and save folders and the strings of
// the start-up definition; and the parsers of the adapter GUID option.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/km_string.h"
#include "foundation/max_path.h"
#include "platform/gpu/gpu.h"

struct AppEnvironment {
  uint8_t windowed = 1;
  uint8_t hardwareDevice = 1;
  uint8_t singleTexture = 0;
  uint8_t singleLayer = 0;
  uint8_t highColour = 0;
  uint8_t hasDeviceGuid = 0;
  plat::gpu::Guid deviceGuid;
  uint8_t economy = 0;
  uint8_t pool = 1;
  uint8_t use3d = 1;
  uint8_t moveLimit = 0;
  uint8_t dsemu = 1;
  uint8_t vmr9 = 1;
  uint8_t d3dxFont = 0;
  uint8_t useIma = 0;
  uint8_t morvane = 1;
  int32_t copyMethod = 0;
  int32_t adapter = -1;
  int32_t screenWidth = 1280;
  int32_t screenHeight = 720;
  uint8_t windowModeAvailable = 0;
  uint8_t fullscreenModeAvailable = 0;
  // Adapter record and display-format index the scans found for each style; -1 none.
  int32_t windowAdapter = -1, windowFormat = -1;
  int32_t fullscreenAdapter = -1, fullscreenFormat = -1;
  CKMString installFolder;
  CKMString saveFolder;
  int32_t installType = 0;
  uint32_t dlcPresent[10] = {};
  int32_t narratorCharacter = 0;
  // The values of "TITLE", "MODE", "VER", "REGISTRY", "SAVEDIR" and "DISPLAY" (CP932).
  CKMString title;
  CKMString mode;
  CKMString version;
  CKMString registryKey;
  CKMString saveDirName;
  CKMString displayTitle;
};

// Value of a text of hexadecimal digits (32 bits, wrapping); -1 at the first other character;
// 0 for the empty text.
int32_t ParseHexNumber(const char* text);
// The "ddguid" text: exactly 8-4-4-4-12 hexadecimal digits separated by dashes.
bool ParseGuidString(plat::gpu::Guid* out, const char* text);
// The user's application-data folder (else documents, else the current folder) joined with
// saveDirName and created, written into the size bytes of buffer. Null when no folder can be
// named or the path does not fit.
char* GetSaveFolderBase(char* buffer, const char* saveDirName, size_t size = kMaxPath);
// The options of "Quillon.ini" in the install folder over their defaults; always true.
bool LoadConfigFile(AppEnvironment& env);
// The install folder and its type as the profile store records them under Software\key, else
// under the default user's store; false, with the reason on the error stream, when neither
// records both or the recorded folder is gone.
bool FindInstallFolder(const char* key, char* folder, size_t size, uint32_t* type);
