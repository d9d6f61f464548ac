// SystemData: the settings and bookkeeping block kept at the head of "system.dat". Only the
// fields in use so far; the rest of the block joins with the system-data file.
#pragma once

struct SystemData {
  char languageCode[8] = {};  // code of the current language, NUL-terminated
};
