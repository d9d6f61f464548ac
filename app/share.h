// ShareLibrary: the optional library that posts a picture of the scene, bound at start-up from
// the settings, and the masking of the application's credentials on their way to it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/module/module.h"

// The library's functions; plain C calls.
using ShareChangeKeyFn = int (*)(const char* challenge, char* answer, int length);
using ShareSetApiKeyFn = int (*)(const uint8_t* key, int keyLength, const uint8_t* secret,
                                 int secretLength);
using ShareTextFn = int (*)(const char16_t* text);  // SetStatus, SetStorePath, SetImage
using ShareDoModalFn = int (*)(int unused);

constexpr int kShareChallengeLength = 32;
constexpr int kShareKeyLength = 25;
constexpr int kShareSecretLength = 50;
// Units of the picture path handed to the library, terminator included.
constexpr int kSharePathUnits = 260;

struct ShareLibrary {
  uint8_t available = 0;  // loaded, and all six functions found
  plat::ModuleHandle module = nullptr;
  ShareChangeKeyFn changeKey = nullptr;
  ShareSetApiKeyFn setApiKey = nullptr;
  ShareTextFn setStatus = nullptr;
  ShareTextFn setImage = nullptr;
  ShareTextFn setStorePath = nullptr;
  ShareDoModalFn doModal = nullptr;
  std::vector<uint8_t> mask;  // empty: the credentials go over unmasked

  // Binds the library at an absolute path and agrees the mask with it; false when it does not
  // load or lacks a function (a loaded library then stays loaded until Unload).
  bool Load(const char* path);
  // destination[i] = source[i] XOR mask[i modulo its length]; a plain copy without a mask.
  void MaskKey(const uint8_t* source, uint8_t* destination, int length) const;
  // Forgets everything (the mask is zeroed first); unloads nothing.
  void Clear();
  void Unload();
};

// Overwrites a buffer that held a secret so that no copy of it stays in memory.
void ZeroSecret(void* data, size_t size);
