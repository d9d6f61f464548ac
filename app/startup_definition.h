// The start-up definition "id.ddf", the content tables filled from the patch and
// downloadable-content archives, and the parser of their decimal ids.
#pragma once

#include <cstdint>

#include "foundation/km_string.h"

class SystemErrorBox;

// The game's own name: the title key of the data files, the application and lock name.
constexpr char kTitleKey[] = "DUVARURIDAZO";

// What "id.ddf" of "data.fpk" names (CP932 texts).
struct StartupDefinition {
  CKMString title, mode, version, registryKey, saveDirName, displayTitle;
};
enum class StartupDefinitionRead { kUnreadable, kRejected, kAccepted };
// Reads the definition: unreadable when the file cannot be read (out is left as it was).
// Otherwise out takes every value, a line without '=' shows its box, and the display title goes
// to the crash report; the definition is rejected, after its box where there is one, for another
// title key, a mode other than "RETAIN" or a save folder name that leads out of its folder.
StartupDefinitionRead ReadStartupDefinition(StartupDefinition* out, const SystemErrorBox& errors);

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

// Reads "content.def" of archive into the tables: the DLC number it names (its name kept, cut
// to kMaxDlcName bytes), or -1 for a patch archive (kept when its version is the highest yet),
// any other archive or one of another game.
int32_t ReadContentDef(ContentTables& content, const char* archive);
// Empties the DLC slots (and marks every one absent in dlcPresent, when given) and reads every
// "patch*.fpk" of the current folder in name order.
int ScanPatchArchives(ContentTables& content, uint32_t* dlcPresent);
// Archive file name of DLC n (empty when absent), or null outside 0..9.
const char* DlcArchivePath(const ContentTables& content, int n);
