// The special-scene table: defaults and names, the "name = value" lines of "specialscene.txt"
// with their list values, and the getters.
#include "app/special_scene.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/km_string.h"
#include "foundation/util.h"
#include "platform/text/ascii.h"

namespace {

// Keeps a table of 50 integers, plus lists of characters, masks and append items, that lines of
// "key = value" text can change. LoadFiles hands each archive's text to Parse, which cuts it into
// lines; ParseLine splits key from value, FindVariable turns the key into an index, and SetValue
// picks by that index how the value is read. Nothing is reset between texts except by Init, so a
// later line wins over an earlier one. A mask line fills only as many entries as the count line
// before it made room for, so the count must come first.
struct Variable {
  const char* name;  // null: no file can set it
  int32_t defaultValue;
};

// Act values hold the character code of the act letter (65 = A, 87 = W).
constexpr Variable kVariables[SST::kValueCount] = {
    {nullptr, 65},
    {nullptr, 0},
    {nullptr, 0},
    {"cgcharcount", 0},
    {"cgflagmask", 0},
    {"remicharcount", 8},
    {"remiact", 87},
    {"remiscenebase", 1000},
    {"remisceneparchar", 1000},
    {"remichapterbase", 0},
    {"remichapterparitem", 10},
    {"remiflagbase", 100},
    {"remiflagparchar", 20},
    {"remiflagparitem", 1},
    {"remiflagmask", 0},
    {"moviecount", 0},
    {"movieact", 87},
    {"moviescenebase", 10},
    {"moviechapterbase", 0},
    {"moviechapterparitem", 10},
    {"movieflagbase", 50},
    {"movieflagparitem", 1},
    {"endingcount", 0},
    {"endingact", 87},
    {"endingscenebase", 0},
    {"endingchapterbase", 0},
    {"endingchapterparitem", 10},
    {"endingflagbase", 0},
    {"endingflagparitem", 1},
    {"sscount", 1},
    {"ssact", 87},
    {"ssscenebase", 100},
    {"sssceneparchar", 10},
    {"sschapterbase", 0},
    {"sschapterparitem", 10},
    {"ssflagbase", 300},
    {"ssflagparchar", 60},
    {"ssflagparitem", 1},
    {"ssflagmask", 0},
    {"tutcount", 1},
    {"tutact", 87},
    {"tutscene", 20},
    {"tutchapterbase", 0},
    {"tutchapterparitem", 10},
    {"appendact", 87},
    {"appendscenebase", 500},
    {"appendsceneparchar", 10},
    {"appendchapterbase", 0},
    {"appendchapterparitem", 10},
    {"appenditem", 1},
};

// Positions of rows in kVariables that need their own parsing. They are tied to the table by order
// alone, so a row inserted or moved there shifts these numbers and the cases of IsActLetter.
enum : int32_t {
  kCGCharCount = 3,
  kCGFlagMask = 4,
  kRemiCharCount = 5,
  kRemiFlagMask = 14,
  kSSCount = 29,
  kSSFlagMask = 38,
  kAppendItem = 49,
};

// The rows whose value is a letter. Row 0 has no name, so FindVariable never returns it and no
// line of text reaches it.
bool IsActLetter(int32_t index) {
  switch (index) {
    case 0:
    case 6:
    case 16:
    case 23:
    case 30:
    case 40:
    case 44:
      return true;
    default:
      return false;
  }
}

// '\r' is not among them: Parse takes off the one before a newline itself.
constexpr char kBlanks[] = " \t\n";

// Once a first non-blank is found, a last one exists too, so the length below cannot wrap.
std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// The comma-separated fields of a value, empty ones kept, each trimmed.
std::vector<std::string> Fields(const std::string& value) {
  // The spans are offsets into value, so each field is cut from the same string. Empty fields
  // matter to the callers: ParseMasks goes by position, and ParseCount stops at one.
  std::vector<FieldSpan> spans;
  SplitFields(value.c_str(), ',', &spans);
  std::vector<std::string> out;
  for (const FieldSpan& f : spans) out.push_back(Trimmed(value.substr(f.offset, f.length)));
  return out;
}

// Both arguments are passed as C strings, so a format may hold only %s; one with a single %s
// leaves b unread.
void Log(const char* format, const std::string& a, const std::string& b = std::string()) {
  CKMString line;
  line.Format(format, a.c_str(), b.c_str());
  WriteLogLine(line.GetString());
}

}  // namespace

void SST::Init() {
  // The defaults and the lists do not match yet: remicharcount starts at 8 while remiCharacters is
  // empty, until a count line sets both.
  for (int i = 0; i < kValueCount; ++i) m_values[i] = kVariables[i].defaultValue;
  remiCharacters.clear();
  ssCharacters.clear();
  appendItems.clear();
  m_names.clear();
  for (int i = 0; i < kValueCount; ++i)
    if (kVariables[i].name) m_names.emplace(kVariables[i].name, i);
  m_initialised = true;
}

int32_t SST::GetValue(int32_t index) {
  if (!m_initialised) Init();
  // Compared unsigned: a negative index is as far out of range as one above 49.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kValueCount)) return -1;
  return m_values[index];
}

// Only the searched name is lowered, so the names in kVariables must be written in lower case to
// be found. Null counts as an empty name and gives 50.
int32_t SST::FindVariable(const char* name) {
  if (!m_initialised) Init();
  std::string key = name ? name : "";
  for (char& c : key) c = plat::ascii_lower(c);
  const auto it = m_names.find(key);
  return it == m_names.end() ? kValueCount : it->second;
}

int32_t SST::ParseNumber(const char* text) {
  if (!text || !*text) return -1;
  const long long n = std::strtoll(text, nullptr, 10);
  // Out of range the C library saturates; so does the 32-bit result.
  const int32_t v = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : int32_t(n);
  // strtoll gives 0 both for "0" and for text without digits, so a zero is believed only when the
  // text is exactly "0"; "00" gives -1. Leading digits are enough otherwise: "12ab" gives 12. "-5"
  // comes back as -5, and the callers refuse it as negative.
  if (v == 0 && std::strcmp(text, "0") != 0) return -1;
  return v;
}

int32_t SST::At(const std::vector<int32_t>& list, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return -1;
  return list[static_cast<size_t>(index)];
}

int32_t SST::GetAppendItems(int32_t item, std::vector<AppendItem>& out) const {
  int32_t count = 0;
  for (const AppendItem& a : appendItems) {
    if (a.item != item) continue;
    out.push_back(a);
    ++count;
  }
  return count;
}

// Each step moves past the line and its newline, if it has one. With "a=1\r\nb=2" the first line
// has length 4, loses its '\r' and p moves by 5; the second has no newline, so p moves by 3 onto
// the terminator and the loop ends.
void SST::Parse(const char* text) {
  if (!text) return;
  if (!m_initialised) Init();
  const char* p = text;
  while (*p) {
    const char* end = std::strchr(p, '\n');
    const size_t length = end ? size_t(end - p) : std::strlen(p);
    std::string line(p, length);
    if (end && !line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) ParseLine(line);
    p += length + (end ? 1 : 0);
  }
}

void SST::ParseLine(const std::string& raw) {
  const std::string line = Trimmed(raw);
  // '#' makes a comment only as the first non-blank character; further right it belongs to the key
  // or value.
  if (line.empty() || line[0] == '#') return;
  // "key = value": the first two '='-separated tokens; runs of '=' count as one separator and
  // whatever follows a second '=' is ignored.
  const size_t keyStart = line.find_first_not_of('=');
  if (keyStart == std::string::npos) return;
  // find gives npos when no '=' follows, and min turns that into the end of the line. "remiact = w
  // = x" gives the key "remiact" and the value "w".
  const size_t keyEnd = std::min(line.find('=', keyStart), line.size());
  const std::string key = Trimmed(line.substr(keyStart, keyEnd - keyStart));
  if (key.empty()) return;
  std::string rawValue;
  const size_t valueStart = line.find_first_not_of('=', keyEnd);
  if (valueStart != std::string::npos) {
    const size_t valueEnd = std::min(line.find('=', valueStart), line.size());
    rawValue = line.substr(valueStart, valueEnd - valueStart);
  }
  CKMString value(rawValue.c_str());
  value.TrimAndUnquote();
  // Stopping here guarantees SetValue at least one character, which its act letter case reads as
  // value[0].
  if (value.IsEmpty()) {
    Log("SST::Parse Warning 空の項目がありました %s", key);
    return;
  }
  const int32_t index = FindVariable(key.c_str());
  if (index >= kValueCount) {
    Log("SST::Parse Error 未登録の変数名 %s in %s", key, line);
    return;
  }
  SetValue(index, value.GetString());
}

void SST::SetValue(int32_t index, const std::string& value) {
  if (IsActLetter(index)) {
    // Only the first character counts: "w" is stored as 87. The cast keeps bytes above 127
    // positive.
    m_values[index] = static_cast<unsigned char>(plat::ascii_upper(value[0]));
    return;
  }
  switch (index) {
    case kCGCharCount: {
      const int32_t n = ParseNumber(value.c_str());
      // A refused count leaves the former count and masks as they were.
      if (n < 0) return;
      // The count is kept as given (readers bound it by their own tables); the list is not
      // allowed to take memory by it.
      m_values[index] = n;
      // Every accepted count line sets all masks back to -1, so a DLC that repeats the count must
      // repeat the masks too. A count of 5000 is stored as 5000 but makes 4096 entries.
      cgMasks.assign(std::min<size_t>(size_t(n), kMaxCGMasks), -1);
      return;
    }
    case kCGFlagMask:
      // The smaller of the two is needed: the count may exceed the capped list, and after Init the
      // count is 0 while the old list is still there.
      ParseMasks(value, std::min<size_t>(size_t(m_values[kCGCharCount]), cgMasks.size()), cgMasks);
      return;
    case kRemiCharCount:
      // Despite the key's name the value is a list of numbers, and the count is its length:
      // "1,2,5" stores 3.
      ParseCount(value, index, remiCharacters, remiMasks);
      return;
    case kRemiFlagMask:
      ParseMasks(value, remiCharacters.size(), remiMasks);
      return;
    case kSSCount:
      ParseCount(value, index, ssCharacters, ssMasks);
      return;
    case kSSFlagMask:
      ParseMasks(value, ssCharacters.size(), ssMasks);
      return;
    case kAppendItem:
      // Adds a record and leaves the integer at this index alone, so GetValue(49) keeps its
      // default of 1.
      ParseAppendItem(value);
      return;
    default: {
      const int32_t n = ParseNumber(value.c_str());
      if (n >= 0) m_values[index] = n;
    }
  }
}

void SST::ParseCount(const std::string& value, int32_t index, std::vector<int32_t>& list,
                     std::vector<int32_t>& masks) {
  // The old list goes even when the new value is bad. The first field that is no number ends the
  // reading: "3,x,5" leaves only 3 and a count of 1.
  list.clear();
  for (const std::string& f : Fields(value)) {
    const int32_t n = ParseNumber(f.c_str());
    if (n < 0) break;
    list.push_back(n);
  }
  m_values[index] = int32_t(list.size());
  masks.assign(list.size(), -1);
}

void SST::ParseMasks(const std::string& value, size_t count, std::vector<int32_t>& masks) {
  if (masks.size() < count) masks.resize(count, -1);
  const std::vector<std::string> fields = Fields(value);
  // Fields are matched by position: with a count of 3, "5,,7" gives 5, -1, 7. Missing fields give
  // -1 and surplus ones are ignored.
  for (size_t k = 0; k < count; ++k) {
    const int32_t n = k < fields.size() ? ParseNumber(fields[k].c_str()) : -1;
    masks[k] = n >= 0 ? n : -1;
  }
}

void SST::ParseAppendItem(const std::string& value) {
  // item, thumbnail picture, thumbnail cell, act letter, scene, part
  const std::vector<std::string> f = Fields(value);
  // Checked before any field is indexed; fields after the sixth are ignored.
  bool valid = f.size() >= 6;
  AppendItem a;
  if (valid) {
    const int32_t item = ParseNumber(f[0].c_str());
    a.picture = ParseNumber(f[1].c_str());
    a.cell = ParseNumber(f[2].c_str());
    // 'c' becomes 'C', 67, and is stored as 2. An empty field gives -1, which the range check
    // below refuses.
    a.act = f[3].empty() ? -1 : static_cast<unsigned char>(plat::ascii_upper(f[3][0])) - 65;
    a.scene = ParseNumber(f[4].c_str());
    a.part = ParseNumber(f[5].c_str());
    // A negative number is no number, as for every other value.
    valid = item >= 0 && a.picture >= 0 && a.cell >= 0 && a.act >= 0 && a.act <= 25 &&
            a.scene >= 0 && a.part >= 0;
    a.item = item - 1;
  }
  if (!valid) {
    Log("AppendItem: Error: %s", value);
    return;
  }
  appendItems.push_back(a);
}

void SST::LoadFiles(const ContentTables& content, const uint32_t (&dlcPresent)[kDlcSlots]) {
  static constexpr char kMember[] = "specialscene.txt";
  CKMString text;
  if (text.LoadFromArchive(kMember, "data.fpk")) {
    // Runs only once the base text is in hand, so a failed load does not wipe a table filled
    // earlier.
    Init();
    Parse(text.GetString());
  }
  for (int n = 0; n < kDlcSlots; ++n) {
    const char* archive = DlcArchivePath(content, n);
    if (!dlcPresent[n] || !archive || !*archive) continue;
    if (!text.LoadFromArchive(kMember, archive)) continue;
    // Reached without a table only when the base text did not load. The test keeps a later slot
    // from wiping what an earlier one set.
    if (!IsInitialised()) Init();
    Parse(text.GetString());
  }
}
