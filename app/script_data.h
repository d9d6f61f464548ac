// ScriptData: the scenario data object as the application core reaches it. The scenario layer's
// CScript implements it and is attached as CQuillon::script, since app/ cannot include that layer.
#pragma once

#include <cstdint>

#include "foundation/km_string.h"

class ScriptData {
 public:
  virtual ~ScriptData() = default;
  // The scenario archive becomes "data.fpk", whatever name is given (start-up, after the input).
  virtual void SetArchive(const char* name) = 0;
  // The language code of the scenario files; the captions and texts held are read again in it.
  virtual bool SetLanguage(const CKMString& code) = 0;
};
