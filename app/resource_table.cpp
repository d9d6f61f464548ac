// The readers of the resource tables, the replacement lists and the voice divisions.
#include "app/resource_table.h"

#include <climits>

#include "app/text_lines.h"
#include "foundation/util.h"
#include "platform/text/ascii.h"

namespace {

// The narrator's name in the character table (UTF-8).
constexpr std::string_view kNarrator = "ナレーション";

bool IsTokenBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// The text after leading spaces, tabs and LFs, up to the next of them.
std::string_view FirstToken(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && IsTokenBlank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !IsTokenBlank(line[end])) ++end;
  return line.substr(start, end - start);
}

// The last "." of the file-name part and what follows; empty without one.
std::string_view Extension(std::string_view name) {
  const size_t slash = name.find_last_of("\\/");
  const size_t from = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < from) return {};
  return name.substr(dot);
}

bool HasExtension(std::string_view name, std::string_view ext) {
  return plat::ascii_equal_nocase(Extension(name), ext);
}

std::string Upper(std::string_view s) {
  std::string out(s);
  plat::ascii_upper_in_place(out);
  return out;
}

void SetEntry(ResourceEntry& e, std::string_view name, int32_t type, int32_t code) {
  e.name = CKMStringU8(std::string(name).c_str());
  e.type = type;
  e.archiveCode = code;
}

// Lines ending at CR; an LF right after the CR belongs to the line end, an LF alone does not
// end a line. The text after the last CR is the last line.
template <typename F>
void ForEachCrLine(std::string_view text, F&& f) {
  for (;;) {
    const size_t cr = text.find('\r');
    f(text.substr(0, cr));
    if (cr == std::string_view::npos) break;
    text.remove_prefix(cr + 1);
    if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  }
}

// Calls f(id, line) for the lines that have an id in a table of count entries.
template <typename F>
void ForEachTableLine(std::string_view text, size_t count, F&& f) {
  size_t id = 0;
  ForEachLine(text, [&](std::string_view line) {
    if (id < count) f(int32_t(id), line);
    ++id;
  });
}

bool IsSpaceForNumber(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsTokenBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsTokenBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

void ReadCharaTable(std::string_view text, ResourceEntry* table, size_t count,
                    int32_t* narrationId) {
  ForEachTableLine(text, count, [&](int32_t id, std::string_view line) {
    if (line.empty()) return;
    const std::string_view token = FirstToken(line);
    SetEntry(table[id], token, kResourceCharacter, kArchiveBase);
    if (narrationId && token.find(kNarrator) != std::string_view::npos) *narrationId = id;
  });
}

void ReadImageTable(std::string_view text, ResourceEntry* table, size_t count,
                    ResourceNameMap* names) {
  size_t id = 0;
  ForEachCrLine(text, [&](std::string_view line) {
    const size_t at = id++;
    if (at >= count || line.empty()) return;
    ResourceEntry& e = table[at];
    if (line.front() == '/') {
      SetEntry(e, {}, kResourcePicture, kArchiveBase);
      if (names) (*names)[std::string()] = int32_t(at);
      return;
    }
    const std::string name = Upper(FirstToken(line));
    int32_t type = kResourcePicture;
    if (HasExtension(name, ".KG")) {
      type = kResourceKG;
    } else if (HasExtension(name, ".WMV")) {
      type = kResourceMovieBackground;
    } else if (HasExtension(name, ".MPG")) {
      type = kResourceMovie;
    } else if (HasExtension(name, ".EMT")) {
      type = !name.empty() && name.front() == 'K' ? kResourceSpecialKG : kResourceSpecial;
    }
    SetEntry(e, name, type, kArchiveBase);
    if (names) (*names)[name] = int32_t(at);
  });
}

void ReadSoundTable(std::string_view text, ResourceEntry* table, size_t count,
                    ResourceNameMap* names) {
  ForEachTableLine(text, count, [&](int32_t id, std::string_view line) {
    if (line.empty() || line.front() == '/') return;
    const std::string_view name = FirstToken(line);
    // Only Ogg Vorbis lies in the kind's base archive; every other sound in its second one.
    if (HasExtension(name, ".OGG")) {
      SetEntry(table[id], name, kResourceOgg, kArchiveBase);
    } else {
      SetEntry(table[id], name, kResourceSound, kArchiveSecond);
    }
    if (names) (*names)[Upper(name)] = id;
  });
}

void ReadMovieTable(std::string_view text, ResourceEntry* table, size_t count) {
  ForEachTableLine(text, count, [&](int32_t id, std::string_view line) {
    if (line.empty() || line.front() == '/') return;
    SetEntry(table[id], FirstToken(line), kResourceMovie, kArchiveBase);
  });
}

void ParseReplaceList(std::string_view text, int32_t archiveCode, std::vector<ReplaceEntry>* list) {
  static constexpr std::string_view kSections[] = {"!CHAR",  "!BMP",  "!BGM",  "!SE",
                                                   "!MOVIE", "!DATA", "!FACE", "!CHIP"};
  int32_t kind = kReplaceNone;
  ForEachLine(text, [&](std::string_view raw) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') return;
    if (line.front() == '!') {
      for (int i = 0; i < 8; ++i) {
        if (plat::ascii_equal_nocase(line, kSections[i])) kind = i + 1;
      }
      return;
    }
    const std::string name(line);
    // A replaced name may be read as a loose file of the install folder: one that leads out
    // of it is never replaced, and its load fails as for any file that is not there.
    if (!IsNameInsideFolder(name.c_str())) return;
    list->push_back(ReplaceEntry{kind, archiveCode, CKMString(name.c_str())});
  });
}

void ParseVoiceDivision(std::string_view text, std::vector<int32_t>* lists) {
  ForEachLine(text, [&](std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view head = line.substr(0, colon);
    const int32_t chara = ParseLeadingInt(head);
    if (chara == 0 && head != "0") return;
    // Lists exist for characters 0..119 only.
    if (chara < 0 || chara >= kVoiceCharacters) return;
    std::string_view rest = line.substr(colon + 1);
    for (;;) {
      const size_t comma = rest.find(',');
      const int32_t value = ParseLeadingInt(rest.substr(0, comma));
      if (value != 0) lists[chara].push_back(value);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  });
}

int32_t GetVoicePart(const std::vector<int32_t>& divisions, int32_t voice) {
  int32_t part = 0;
  for (int32_t value : divisions) {
    if (value > voice) break;
    ++part;
  }
  return part;
}

int32_t ParseLeadingInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpaceForNumber(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) return int32_t(-value);
  return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

const char* ImageTableFile(int32_t variant) {
  return variant == 1 ? "bmp2.tbl" : "bmp.tbl";
}

const char* SeTableFile(int32_t variant, bool useIma) {
  if (useIma) return variant == 1 ? "seima2.tbl" : "seima.tbl";
  return variant == 1 ? "se2.tbl" : "se.tbl";
}

const char* BgmTableFile(int32_t variant, bool useIma) {
  if (useIma) return variant == 1 ? "bgmima2.tbl" : "bgmima.tbl";
  return variant == 1 ? "bgm2.tbl" : "bgm.tbl";
}
