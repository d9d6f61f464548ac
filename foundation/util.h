// Small shared helpers: the debug-log entry point, the log-line writer, the program's random
// generator, path joining and splitting, recursive folder creation and field splitting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/format.h"
#include "foundation/max_path.h"

// Diagnostic lines ("INFO:", "failed:", "情報：", "警告：", "失敗：") are dropped. Developers
// may build with QUILLON_DEBUG_LOG defined to see them on stderr.
#ifdef QUILLON_DEBUG_LOG
void DebugLogArgs(const char* format, const FormatArg* args, size_t count);
template <typename... Args>
inline void DebugLog(const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg()};
  DebugLogArgs(format, list, sizeof...(Args));
}
#else
template <typename... Args>
inline void DebugLog(const char*, const Args&... args) {
  // Built and dropped so that an argument the formatter cannot take fails here as well.
  [[maybe_unused]] const FormatArg list[] = {FormatArg(args)..., FormatArg()};
}
#endif

// Writes "YYYY-MM-DD hh:mm:ss : " and the text (at most 255 characters together) to the log
// file, flushes it and sleeps 1 ms. The program never opens a log file, so it does nothing.
void WriteLogLine(const char* text);
// The log file used by WriteLogLine (null: none); the caller keeps it open while it is set.
void SetLogFile(std::FILE* file);

// The generator's step. Save files are scrambled with its key stream, so these two numbers are
// part of the save-file format: never change them.
constexpr uint32_t kRandomMultiplier = 1664525u;
constexpr uint32_t kRandomIncrement = 1013904223u;

// A generator state of its own, for callers that need an exact sequence after seeding (the
// save scrambler) while the game draws from the global one on other threads.
class RandomState {
 public:
  RandomState() = default;
  // Sets the seed (0: the millisecond clock) and draws and discards 100 values.
  void Seed(uint32_t seed);
  // One step; the result lies in 0..16,777,215.
  uint32_t Next();
  uint32_t seed() const { return seed_; }

  static uint32_t Step(uint32_t seed) { return seed * kRandomMultiplier + kRandomIncrement; }

 private:
  uint32_t seed_ = 0;
};

// The process-wide generator, drawn by several threads (each draw is one atomic step).
uint32_t Random();
void SeedRandom(uint32_t seed);

// directory + "\" + name, one backslash between them (double-byte aware). Writes an empty text
// and refuses when the result does not fit in size bytes; NULL destination: NULL.
char* PathJoin(char* destination, size_t size, const char* directory, const char* name);
// Whether a relative name from data stays below the folder it is joined to: no ".." component,
// no leading separator and no drive prefix (CP932, '\\' or '/', double-byte aware). An empty
// name names the folder itself and stays.
bool IsNameInsideFolder(const char* name);
// The extension with its dot ("" when none) into the size bytes of out, cut to fit.
char* GetExtension(const char* path, char* out, size_t size = 256);
// Creates the folder and every missing parent (CP932 path, '\' or '/'); true when it exists
// as a folder afterwards.
bool CreateDirectoryRecursive(const char* path);

struct FieldSpan {
  int offset;  // from the start of the text
  int length;  // in bytes
};
// Splits text at every delimiter (never inside a double-byte character); returns the number of
// fields, always the number of delimiters + 1. NULL text or list: 0.
int SplitFields(const char* text, char delimiter, std::vector<FieldSpan>* list);
// Copies one field and terminates it; a field longer than size - 1 bytes is cut before the
// character that does not fit.
char* CopyField(char* destination, size_t size, const char* text, const FieldSpan& field);

// The length of a UTF-8 text of length bytes without a last character that was cut short, so
// that a text cut at a byte count never ends in half a character.
size_t Utf8CompleteLength(const char* text, size_t length);
