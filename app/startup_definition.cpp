// The start-up definition "id.ddf" and the scan of the patch and downloadable-content archives
// with their "content.def".
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "app/startup_definition.h"

#include "app/crash_report.h"
#include "app/system_error.h"
#include "app/text_lines.h"
#include "foundation/km_string.h"
#include "foundation/util.h"
#include "platform/fs/fs.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace {

constexpr char kDataArchive[] = "data.fpk";

using plat::cp932_upper;

bool EqualsNoCase(std::string_view a, const char* b) {
  return plat::cp932_equal_nocase(a, b);
}

// The first '=' that is a character of its own (not the second byte of a double-byte one).
size_t FindEquals(std::string_view s, size_t from = 0) {
  for (size_t i = from; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '=') return i;
    if (plat::is_cp932_lead_byte(c) && i + 1 < s.size()) ++i;
  }
  return std::string_view::npos;
}

std::string Lookup(const std::map<std::string, std::string>& m, const char* key) {
  auto it = m.find(key);
  return it == m.end() ? std::string() : it->second;
}

}  // namespace

int32_t ParseDecimalId(const char* text) {
  if (!text || !*text) return -1;
  int32_t value = 0;
  int digits = 0;
  for (const char* p = text; *p; ++p) {
    // Ten digits could pass the range of the value and wrap into a wrong but valid number.
    if (*p < '0' || *p > '9' || ++digits > 9) return -1;
    value = value * 10 + (*p - '0');
  }
  return value;
}

StartupDefinitionRead ReadStartupDefinition(StartupDefinition* out,
                                            const SystemErrorBox& errors) {
  CKMString text;
  if (!text.LoadFromArchive("id.ddf", kDataArchive)) return StartupDefinitionRead::kUnreadable;

  std::map<std::string, std::string> values;
  ForEachLine(text.GetString(), [&](std::string_view line) {
    const size_t eq = FindEquals(line);
    if (eq == std::string_view::npos) {
      const std::string shown = plat::cp932_to_utf8(line);
      errors.ShowByKey("ddfSyntaxError", shown.c_str());
      return;
    }
    std::string key = cp932_upper(line.substr(0, eq));
    std::string value(line.substr(eq + 1));
    DebugLog("DDF: <%s>=\"%s\"\n", key.c_str(), value.c_str());
    values[key] = value;
  });

  StartupDefinition& d = *out;
  d.title = Lookup(values, "TITLE").c_str();
  d.mode = Lookup(values, "MODE").c_str();
  d.version = Lookup(values, "VER").c_str();
  d.registryKey = Lookup(values, "REGISTRY").c_str();
  d.saveDirName = Lookup(values, "SAVEDIR").c_str();
  d.displayTitle = Lookup(values, "DISPLAY").c_str();
  CrashReport::SetDisplayTitle(d.displayTitle.GetString());

  if (!EqualsNoCase(d.title.GetString(), kTitleKey)) {
    errors.ShowByKey("ddfInvalidTitle");
    return StartupDefinitionRead::kRejected;
  }
  if (!EqualsNoCase(d.mode.GetString(), "RETAIN")) {
    errors.ShowByKey("ddfInvalidMode");
    return StartupDefinitionRead::kRejected;
  }
  // The save folder is joined below the user's data folder; a name leading out of it would
  // put the system data anywhere.
  if (!IsNameInsideFolder(d.saveDirName.GetString() ? d.saveDirName.GetString() : ""))
    return StartupDefinitionRead::kRejected;
  return StartupDefinitionRead::kAccepted;
}

int32_t ReadContentDef(ContentTables& content, const char* archive) {
  CKMString text;
  if (!archive || !text.LoadFromArchive("content.def", archive)) return -1;

  std::map<std::string, std::string> values;
  ForEachLine(text.GetString(), [&](std::string_view line) {
    size_t start = 0;
    while (start < line.size() && line[start] == '=') ++start;
    const size_t eq = FindEquals(line, start);
    if (eq == std::string_view::npos || eq == start) return;
    size_t v = eq;
    while (v < line.size() && line[v] == '=') ++v;
    while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
    size_t end = v;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    values[cp932_upper(line.substr(start, eq - start))] = cp932_upper(line.substr(v, end - v));
  });

  if (!EqualsNoCase(Lookup(values, "GAMETITLE"), kTitleKey)) return -1;
  const std::string type = Lookup(values, "TYPE");
  if (EqualsNoCase(type, "DLC")) {
    const int32_t n = ParseDecimalId(Lookup(values, "DLCID").c_str());
    if (n < 0) return -1;
    if (n >= kDlcSlots) return n;
    std::string name = Lookup(values, "DLCNAME");
    // A longer name is cut before the character that does not fit the name slot.
    size_t keep = 0;
    while (keep < name.size()) {
      const size_t len = plat::is_cp932_lead_byte(static_cast<unsigned char>(name[keep])) ? 2 : 1;
      if (keep + len > size_t(kMaxDlcName)) break;
      keep += len;
    }
    name.resize(keep < name.size() ? keep : name.size());
    content.dlcNames[n] = name.c_str();
    return n;
  }
  if (EqualsNoCase(type, "PATCH")) {
    const int32_t v = ParseDecimalId(Lookup(values, "PATCHVER").c_str());
    if (v >= content.patchVersion) {
      content.patchVersion = v;
      content.patchArchive = archive;
    }
  }
  return -1;
}

int ScanPatchArchives(ContentTables& content, uint32_t* dlcPresent) {
  for (int i = 0; i < kDlcSlots; ++i) {
    if (dlcPresent) dlcPresent[i] = 0;
    content.dlcNames[i].Empty();
    content.dlcArchives[i].Empty();
  }
  // Sorted by name, so that of two archives with equal versions the same one wins every time.
  for (const plat::DirEntry& e : plat::list_directory("", "patch*.fpk")) {
    if (e.is_directory) continue;
    const int32_t n = ReadContentDef(content, e.name.c_str());
    if (n >= 0 && n < kDlcSlots) {
      if (dlcPresent) dlcPresent[n] = 1;
      content.dlcArchives[n] = e.name.c_str();
    }
  }
  return 0;
}

const char* DlcArchivePath(const ContentTables& content, int n) {
  if (n < 0 || n >= kDlcSlots) return nullptr;
  return content.dlcArchives[n].GetString();
}
