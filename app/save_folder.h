// Files of the save folder as whole byte blocks: full paths of its files, reading one whole,
// copying one through an atomic write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class WholeFileRead { kOk, kAbsent, kTooLarge, kFailed };

// How a save file's read ended: the phase a failure belongs to decides its text.
enum class SaveFileRead {
  kOk,
  kUnopened,    // missing, or not readable at all
  kUnreadable,  // no header, or not this kind of file
  kCorrupted,   // a header that no sound file has
};

// folder + name as a program path; a name that is already a full path stays as it is. Empty
// when the result would not fit a path.
std::string SaveFolderPath(const char* folder, const char* name);
// Reads the whole file when it holds at most limit bytes.
WholeFileRead ReadWholeFile(const std::string& path, uint64_t limit, std::vector<uint8_t>* out);
// Copies the file (at most limit bytes) over another in one step; false for one path twice.
bool CopyWholeFile(const std::string& from, const std::string& to, uint64_t limit);
