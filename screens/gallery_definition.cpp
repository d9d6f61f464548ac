// The CG gallery definition reader and its start-up call. Entry lines fill the slots of the
// current group in order; a "*" line closes the group. A faulty line still uses up its slot so
// that the lines after it keep their places.
#include "screens/gallery_definition.h"

#include <string_view>
#include <vector>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace {

constexpr int32_t kSlotsPerGroup = CGDefinition::kPages * CGDefinition::kSlots;

std::string_view Trimmed(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\n";
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// The first two comma-separated fields; runs of commas are one separator, leading ones skipped.
void NameAndCount(std::string_view line, std::string_view* name, std::string_view* count) {
  std::string_view fields[2];
  int n = 0;
  size_t i = 0;
  while (n < 2 && i < line.size()) {
    while (i < line.size() && line[i] == ',') ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ',') ++i;
    if (i > start) fields[n++] = line.substr(start, i - start);
  }
  *name = fields[0];
  *count = fields[1];
}

// A decimal number as the count field gives it: leading blanks and a sign, then digits up to
// the first other character; no digits give 0. Held to the 32-bit range.
int32_t CountValue(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' ||
                          s[i] == '\v' || s[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return int32_t(v);
}

// Message arguments are shown as UTF-8; the file is CP932.
std::string Shown(std::string_view cp932) {
  return plat::cp932_to_utf8(cp932);
}

struct Reader {
  const CGNameMap& names;
  CGDefinition& def;
  const CGMessageSink& sink;
  int32_t group = 0, page = 0, slot = 0, lines = 0;

  void Message(const char* key, std::string_view argument) {
    if (!sink) return;
    const std::string text = Shown(argument);
    sink(key, text.c_str());
  }

  // False when reading stops.
  bool CloseGroup() {
    def.pageCount[group] = (lines + CGDefinition::kSlots - 1) / CGDefinition::kSlots;
    ++group;
    page = slot = lines = 0;
    return group < def.groupCount;
  }

  bool Entry(std::string_view line) {
    if (page >= CGDefinition::kPages) {
      if (sink) sink("cgmTooManyPages", nullptr);
      return false;
    }
    std::string_view name, countField;
    NameAndCount(line, &name, &countField);
    if (name.empty() || countField.empty()) {
      Message("cgmInvalidLine", line);
    } else {
      const std::string upper = plat::cp932_upper(name);
      const auto found = names.find(upper);
      if (found == names.end()) Message("cgmUnknownCGFile", upper);
      const int32_t count = CountValue(countField);
      if (count == 0) Message("cgmCGCountZero", line);
      if (found != names.end() && count != 0)
        def.entries[group][page][slot] = CGEntry{found->second, count};
    }
    ++lines;
    if (++slot == CGDefinition::kSlots) {
      slot = 0;
      ++page;
    }
    return true;
  }

  // False when reading stops.
  bool Line(std::string_view raw) {
    if (raw.empty()) return true;
    const std::string_view line = Trimmed(raw);
    if (!line.empty() && (line[0] == '/' || line[0] == '#' || line[0] == ';')) return true;
    if (!line.empty() && line[0] == '*') return CloseGroup();
    return Entry(line);
  }
};

}  // namespace

CGNameMap BuildCGNameMap(const ResourceEntry* table, size_t count) {
  CGNameMap map;
  for (size_t id = 0; id < count; ++id) {
    const ResourceEntry& e = table[id];
    if (e.type != kResourcePicture && e.type != kResourceKG) continue;
    const char* name = e.name.GetString();
    map[std::string(name ? name : "")] = int32_t(id);
  }
  return map;
}

void ResetCGDefinition(CGDefinition& def, int32_t groupCount) {
  def = CGDefinition{};
  def.groupCount = groupCount < 0 ? 0 : groupCount > CGDefinition::kGroups ? CGDefinition::kGroups
                                                                            : groupCount;
  for (int32_t g = 0; g < def.groupCount; ++g) def.pageCount[g] = 1;
}

void ReadCGDefinition(const char* text, size_t size, const CGNameMap& names, CGDefinition& def,
                      const CGMessageSink& sink) {
  static_assert(kSlotsPerGroup == 72, "eight pages of nine slots");
  Reader r{names, def, sink};
  const std::string_view all(text ? text : "", text ? size : 0);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = all.size();
    std::string_view line = all.substr(start, end - start);
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!r.Line(line)) return;
    start = end + 1;
  }
}

void LoadCGDefinition(CQuillon& app, CGDefinition& def) {
  SST& specialScenes = app.specialScenes;
  if (!specialScenes.IsInitialised()) specialScenes.Init();
  ResetCGDefinition(def, specialScenes.GetValue(specialScenes.FindVariable("cgcharcount")));

  // The names come from the base table set whichever set the player has chosen.
  const int32_t tableSet = app.system.imageTableVariant;
  if (tableSet != 0) {
    app.system.imageTableVariant = 0;
    app.tables().LoadTables();
  }
  const CGNameMap names = BuildCGNameMap(app.tables().Tables().image, kImageTableSize);
  if (tableSet != 0) {
    app.system.imageTableVariant = tableSet;
    app.tables().LoadTables();
  }

  CKMString archive("data.fpk");
  app.tables().FindPatchArchive(archive, "CG.DEF");
  const char* member =
      app.persistent.globalFlags[kFlagReminiscenceOpen] != 0 ? "CG.DEF" : "CGR.DEF";
  CKMString text;
  if (!text.LoadFromArchive(member, archive.GetString())) return;
  ReadCGDefinition(text.GetString(), size_t(text.GetLength()), names, def,
                   [&app](const char* key, const char* argument) {
                     if (argument)
                       app.errors().ShowByKey(key, argument);
                     else
                       app.errors().ShowByKey(key);
                   });
}
