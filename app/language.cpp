// Language files and their table, the user's language, the message table of a language and
// localised file names.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/language.h"
#include "foundation/max_path.h"
#include "foundation/util.h"
#include "platform/fs/fs.h"
#include "platform/text/ascii.h"

namespace {

using plat::ascii_equal_nocase;

}  // namespace

// The first variable with a value decides, even when it names no language: LC_ALL=C gives an empty
// name although LANG may say "de". The name is cut at the first separator and lower-cased, so
// "pt_BR.UTF-8" gives "pt". FindByCode compares exactly, so a language file must spell its code in
// lower case to be found by this name.
std::string UserLanguageName() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string name;
    for (const char* p = v; *p && *p != '_' && *p != '.' && *p != '@' && *p != '-'; ++p) {
      name.push_back(plat::ascii_lower(*p));
    }
    if (name == "c" || name == "posix") return std::string();
    return name;
  }
  return std::string();
}

std::string NameEntryLanguage(const LanguageTable& table, const char* current, bool namedPlayer) {
  static constexpr std::string_view kVariant = "_alt";
  const std::string code = current ? current : "";
  std::string family = code;
  // The strict size test keeps a code that is just "_alt" from shrinking to an empty family.
  if (family.size() > kVariant.size() &&
      family.compare(family.size() - kVariant.size(), kVariant.size(), kVariant) == 0)
    family.resize(family.size() - kVariant.size());
  if (!table.FindByCode(family.c_str())) return code;
  const std::string variant = family + std::string(kVariant);
  // With "en" and "en_alt" in the table, a current "en" or "en_alt" becomes "en_alt" for a named
  // player and "en" for any other.
  return namedPlayer && table.FindByCode(variant.c_str()) ? variant : family;
}

LanguageTable::~LanguageTable() {
  Clear();
}

// The record stays the table's own: the pointer holds until Clear or the table's end. Later
// Appends do not move it, because the vector stores owning pointers.
LanguageRecord* LanguageTable::FindByCode(const char* code) const {
  if (!code) return nullptr;
  auto it = m_index.find(code);
  return it == m_index.end() ? nullptr : m_records[it->second].get();
}

void LanguageTable::Append(std::unique_ptr<LanguageRecord> record) {
  // The size before the push is the new record's position, so this line must come first. A
  // repeated code redirects the index to the newer record; the older one stays in the list, still
  // counted and reachable by GetAt.
  m_index[record->code.GetString()] = m_records.size();
  m_records.push_back(std::move(record));
}

// Destroys the records, so pointers from FindByCode or GetAt must be dropped beforehand, as
// EnumerateLanguages does with currentLanguage.
void LanguageTable::Clear() {
  m_index.clear();
  m_records.clear();
}

int GetLanguageKeyId(const char* key) {
  // The order is tied to the case numbers in ParseLanguageFile: an entry's id is its position plus
  // 1. A new key needs the loop bound and the switch extended as well.
  static const char* const kKeys[] = {"name",     "code",     "autowrap", "monospaced",
                                      "fontface", "fontsize", "linespace"};
  if (!key) return 0;
  for (int i = 0; i < 7; ++i) {
    if (ascii_equal_nocase(key, kKeys[i])) return i + 1;
  }
  return 0;
}

// Any other word counts as false, also an empty one or one with a trailing space; "autowrap="
// therefore turns off a setting that is on by default.
bool ParseBoolWord(const char* value) {
  if (!value) return false;
  for (const char* word : {"yes", "on", "enable", "1", "true"}) {
    if (ascii_equal_nocase(value, word)) return true;
  }
  return false;
}

const char* ParseLanguageFile(LanguageTable& table, const char* text) {
  if (!text) return nullptr;
  // The record is filled apart from the table and handed over only once name and code have passed
  // the checks, so a rejected file leaves the table as it was.
  auto record = std::make_unique<LanguageRecord>();
  std::string_view rest(text);
  while (!rest.empty()) {
    const size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only the first '=' splits, so "title=a=b" gives the value "a=b". Nothing is trimmed: a blank
    // before '=' becomes part of the key, and the line then lands among the other keys.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key(line.substr(0, eq));
    const std::string value(line.substr(eq + 1));
    switch (GetLanguageKeyId(key.c_str())) {
      case 1:
        record->name = value.c_str();
        break;
      case 2:
        record->code = value.c_str();
        break;
      case 3:
        record->autowrap = ParseBoolWord(value.c_str());
        break;
      case 4:
        record->monospaced = ParseBoolWord(value.c_str());
        break;
      case 5:
        record->fontface = value.c_str();
        break;
      case 6:
        record->fontsize = std::atoi(value.c_str());
        break;
      case 7:
        record->linespace = std::atoi(value.c_str());
        break;
      default: {
        std::string upper = key;
        plat::ascii_upper_in_place(upper);
        record->keys[upper] = value.c_str();
        break;
      }
    }
  }
  // The system data keeps the code in 8 bytes: a longer code could not be chosen again at the
  // next start.
  if (record->name.IsEmpty() || record->code.IsEmpty() ||
      record->code.GetLength() > kMaxLanguageCode)
    return nullptr;
  // Taken before the move empties record; the code returned belongs to the record in the table and
  // lasts as long as that does.
  LanguageRecord* r = record.get();
  table.Append(std::move(record));
  return r->code.GetString();
}

int LoadLanguageFolder(LanguageTable& table, const char* folder) {
  table.Clear();
  for (const plat::DirEntry& e : plat::list_directory(folder, "*.lang")) {
    if (e.is_directory) continue;
    char path[kMaxPath];
    PathJoin(path, sizeof path, folder, e.name.c_str());
    CKMStringU8 text;
    // A file that cannot be read or is no language is passed over, and the others still load.
    if (path[0] && text.LoadFromArchive(path, "")) ParseLanguageFile(table, text.GetString());
  }
  return table.GetCount();
}

bool LoadMessageTable(const DrawIdle&, CStringTable& messages, const char* installFolder,
                      const char* code) {
  char member[64];
  // Code "en" reads "messages_en.txt"; a null code reads "messages.txt".
  if (code) {
    FormatString(member, sizeof member, "%s_%s%s", "messages", code, ".txt");
  } else {
    FormatString(member, sizeof member, "%s%s", "messages", ".txt");
  }
  char archive[kMaxPath];
  PathJoin(archive, sizeof archive, installFolder, "data.fpk");
  // Cleared before the read, so a failure leaves an empty table and not the previous language's
  // texts; the application object then tries again with a null code.
  messages.Clear();
  CKMString text;
  if (!archive[0] || !text.LoadFromArchive(member, archive)) return false;
  messages.Parse(text.GetString());
  return true;
}

const char* LocalizeFileName(const LanguageRecord* language, const char* path, char* out,
                             size_t size) {
  if (!language || !path || !out) return path;
  // The file name after the last separator (a double-byte character's second byte is no
  // separator), then its extension from the last dot.
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (plat::is_cp932_lead_byte(c)) {
      // A lead byte right before the terminator must not carry p past the end of the string.
      if (p[1]) ++p;
    } else if (c == '\\' || c == '/') {
      name = p + 1;
    }
  }
  // The search starts at the file name, so a dot in a folder name is not taken for an extension.
  // With code "en", "img/title.png" gives "title_en.png", without the folder, and a name without a
  // dot gets "_en" at its end.
  const char* dot = std::strrchr(name, '.');
  const std::string base(name, dot ? size_t(dot - name) : std::strlen(name));
  FormatString(out, size, "%s_%s%s", base.c_str(), language->code.GetString(), dot ? dot : "");
  return out;
}
