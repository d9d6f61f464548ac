// Shared helpers: log lines, the random generator, paths, folder creation and field splitting.
#include "foundation/util.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/time/time.h"

namespace {

// Provides log lines, random numbers, path handling, folder creation and field splitting. The path
// and field code walks CP932 text from its start with CharBytes, because a byte that looks like a
// backslash may be the second half of a character. The log file and the random seed are the state
// shared between calls, and both are atomic so that threads can use them together. Random and
// RandomState run the same step, one on the shared seed and one on its own.
std::atomic<std::FILE*> g_logFile{nullptr};
std::atomic<uint32_t> g_randomSeed{0};

// A lead byte right before the terminator counts as one byte, so a loop that advances by this
// never jumps over the NUL.
int CharBytes(const char* p) {
  return (plat::is_cp932_lead_byte(static_cast<unsigned char>(p[0])) && p[1] != 0) ? 2 : 1;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Whether the last character of the first n bytes of text is the single byte c. A '\' that is
// the second byte of a double-byte character (表 = 95 5C) belongs to that character.
bool EndsWith(const char* text, size_t n, char c) {
  // Starting at n makes empty text fail the test below. The walk goes forward because a byte seen
  // from the end does not show whether it is half of a character.
  size_t last = n;
  for (size_t i = 0; i < n; i += size_t(CharBytes(text + i))) last = i;
  return last < n && text[last] == c && (last + 1 == n) && CharBytes(text + last) == 1;
}

// Length of the first n bytes of text without trailing separators.
size_t StripSeparators(const char* text, size_t n) {
  while (n > 0 && (EndsWith(text, n, '\\') || EndsWith(text, n, '/'))) --n;
  return n;
}

}  // namespace

#ifdef QUILLON_DEBUG_LOG
void DebugLogArgs(const char* format, const FormatArg* args, size_t count) {
  char line[1024];
  FormatArgList(line, sizeof(line), format, args, count);
  std::fputs(line, stderr);
}
#endif

void SetLogFile(std::FILE* file) {
  g_logFile.store(file);
}

void WriteLogLine(const char* text) {
  std::FILE* file = g_logFile.load();
  if (!file) return;
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char line[256];
  FormatString(line, sizeof(line), "%04d-%02d-%02d %02d:%02d:%02d : %s", t.tm_year + 1900,
               t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, text ? text : "");
  std::fputs(line, file);
  // Flushed at once so that the line reaches the file even if the program ends abruptly
  // afterwards.
  std::fflush(file);
  plat::sleep_ms(1);
}

// --- random generator ---------------------------------------------------------------------------

void RandomState::Seed(uint32_t seed) {
  seed_ = seed ? seed : plat::tick_count_ms();
  for (int i = 0; i < 100; ++i) Next();
}

uint32_t RandomState::Next() {
  seed_ = Step(seed_);
  // The low bits of a generator modulo 2^32 repeat after short cycles, so the lowest eight are
  // dropped and 24 remain.
  return seed_ >> 8;
}

uint32_t Random() {
  uint32_t seed = g_randomSeed.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    // A failed exchange loads the current seed into seed, so the step is worked out again from it
    // and no two threads take the same step.
    next = RandomState::Step(seed);
  } while (!g_randomSeed.compare_exchange_weak(seed, next, std::memory_order_relaxed));
  return next >> 8;
}

void SeedRandom(uint32_t seed) {
  // Seeding runs on a local state and is stored once, so other threads never draw from a
  // half-finished sequence.
  RandomState state;
  state.Seed(seed);
  g_randomSeed.store(state.seed(), std::memory_order_relaxed);
}

// --- paths --------------------------------------------------------------------------------------

char* PathJoin(char* destination, size_t size, const char* directory, const char* name) {
  if (!destination) return nullptr;
  if (size == 0) return destination;
  if (!directory) directory = "";
  if (!name) name = "";
  size_t dirLen = std::strlen(directory);
  // One backslash is dropped from each side and one is put back: "a\" and "\b" give "a\b".
  if (EndsWith(directory, dirLen, '\\')) --dirLen;
  if (*name == '\\') ++name;
  // Built aside: callers often pass the destination as the directory too.
  std::string result(directory, dirLen);
  if (!result.empty()) result += '\\';
  result += name;
  if (result.size() + 1 > size) {
    destination[0] = 0;  // a path cut short would name another file
    return destination;
  }
  std::memcpy(destination, result.c_str(), result.size() + 1);
  return destination;
}

bool IsNameInsideFolder(const char* name) {
  if (!name) return false;
  if (IsSeparator(name[0])) return false;
  const unsigned char first = static_cast<unsigned char>(name[0]);
  // Setting bit 0x20 folds capitals to small letters, so "C:" and "c:" are both caught.
  if (((first | 0x20) >= 'a' && (first | 0x20) <= 'z') && name[1] == ':') return false;
  const char* component = name;
  for (const char* p = name;; p += CharBytes(p)) {
    if (*p == 0 || IsSeparator(*p)) {
      // Only a component of exactly two dots is refused: "a\..\b" fails at its second separator,
      // while "..." passes.
      if (p - component == 2 && component[0] == '.' && component[1] == '.') return false;
      if (*p == 0) return true;
      component = p + 1;
    }
  }
}

char* GetExtension(const char* path, char* out, size_t size) {
  if (!out || size == 0) return out;
  out[0] = 0;
  if (!path) return out;
  const char* dot = nullptr;
  for (const char* p = path; *p; p += CharBytes(p)) {
    if (CharBytes(p) != 1) continue;
    // A dot before a separator belongs to a folder name, so "a.b\c" has no extension.
    if (IsSeparator(*p) || (*p == ':' && p == path + 1))
      dot = nullptr;
    else if (*p == '.')
      dot = p;
  }
  if (dot) {
    size_t n = std::strlen(dot);
    if (n > size - 1) n = size - 1;
    std::memcpy(out, dot, n);
    out[n] = 0;
  }
  return out;
}

namespace {

// Tries the full path first and goes up only on failure. For "a\b\c" with nothing there it tries
// "a\b\c", "a\b" and "a", then creates "a\b" and "a\b\c" on the way back.
bool CreateLevel(const std::string& path) {
  if (plat::create_directory(path)) return true;
  // Walk up to the last separator (double-byte aware) and make the parent first.
  size_t sep = std::string::npos;
  for (size_t i = 0; i < path.size(); i += size_t(CharBytes(path.c_str() + i)))
    if (CharBytes(path.c_str() + i) == 1 && IsSeparator(path[i])) sep = i;
  if (sep == std::string::npos) return false;
  const size_t parentLen = StripSeparators(path.c_str(), sep);
  // A length of 0 means the parent is the root, which needs no creating.
  if (parentLen > 0 && !CreateLevel(path.substr(0, parentLen))) return false;
  return plat::create_directory(path);
}

}  // namespace

bool CreateDirectoryRecursive(const char* path) {
  if (!path || !*path) return false;
  // With a trailing separator left on, CreateLevel would take the folder itself for the parent.
  const size_t n = StripSeparators(path, std::strlen(path));
  if (n == 0) return plat::is_directory(path);  // only separators: the root
  return CreateLevel(std::string(path, n));
}

// --- fields -------------------------------------------------------------------------------------

int SplitFields(const char* text, char delimiter, std::vector<FieldSpan>* list) {
  if (!text || !list) return 0;
  list->clear();
  int start = 0, i = 0;
  for (; text[i]; i += CharBytes(text + i)) {
    if (CharBytes(text + i) == 1 && text[i] == delimiter) {
      list->push_back({start, i - start});
      start = i + 1;
    }
  }
  // The last field has no delimiter after it and is added here, even when empty: "a,,b" gives
  // {0,1}, {2,0} and {3,1}.
  list->push_back({start, i - start});
  return static_cast<int>(list->size());
}

size_t Utf8CompleteLength(const char* text, size_t length) {
  size_t start = length;
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  // Empty text, or nothing but continuation bytes: there is no lead byte to judge by, so the
  // length stays.
  if (start == 0) return length;
  const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
  // The lead byte tells how long its character should be. For E3 81 82 E3 81 the last lead is at 3
  // and needs 3 bytes, but 2 are there, so the result is 3.
  const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return length - (start - 1) < need ? start - 1 : length;
}

char* CopyField(char* destination, size_t size, const char* text, const FieldSpan& field) {
  if (!destination) return nullptr;
  if (size == 0) return destination;
  destination[0] = 0;
  // A null text or an empty field leaves the empty string written just above.
  if (!text || field.offset < 0 || field.length <= 0) return destination;
  // The field must lie inside the text.
  if (strnlen(text, size_t(field.offset)) < size_t(field.offset)) return destination;
  const char* src = text + field.offset;
  // The copy stops at the end of the text even when the field claims to be longer.
  const size_t available = strnlen(src, size_t(field.length));
  // Cut before a character that does not fit whole.
  size_t n = 0;
  while (n < available) {
    // A lead byte at the very end of the field counts as one byte, so the copy does not reach past
    // the field.
    const size_t c = (n + 1 < available) ? size_t(CharBytes(src + n)) : 1;
    // With size 4, two single bytes and a double-byte character would need 4 of the 3 usable
    // bytes, so just the first two are copied.
    if (n + c > size - 1) break;
    n += c;
  }
  std::memcpy(destination, src, n);
  destination[n] = 0;
  return destination;
}
