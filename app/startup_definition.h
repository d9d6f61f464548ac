// The content tables filled from the patch and downloadable-content archives, and the parser
// of their decimal ids.
#pragma once

#include <cstdint>

#include "foundation/km_string.h"

constexpr int kDlcSlots = 10;
// The longest "DLCNAME" kept (the name slot is 64 bytes with its terminator).
constexpr int kMaxDlcName = 62;

struct ContentTables {
  CKMString dlcArchives[kDlcSlots];  // archive file name of each DLC number, or empty
  CKMString dlcNames[kDlcSlots];
  // The patch archive with the highest "PATCHVER" found so far and that version; a scan does
  // not reset them.
  CKMString patchArchive;
  int32_t patchVersion = 0;
};

// Value of a text made of 1 to 9 decimal digits; -1 for an empty text, any other character or
// more digits (which could not be held).
int32_t ParseDecimalId(const char* text);
