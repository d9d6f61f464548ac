// Language descriptions (".lang" files of the "languages" folder) and their table, the user's
// language, the message table of a language and localised file names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/draw_idle.h"
#include "app/string_table.h"
#include "foundation/km_string_u.h"

struct LanguageRecord {
  CKMStringU8 name;
  CKMStringU8 code;
  CKMStringU8 fontface = "Consolas";
  int32_t fontsize = 28;
  // No language file of ours sets it; no extra space is the neutral choice.
  int32_t linespace = 0;
  uint8_t autowrap = 1;
  uint8_t monospaced = 0;
  std::unordered_map<std::string, CKMStringU8> keys;  // upper-cased key -> value
};

class LanguageTable {
 public:
  LanguageTable() = default;
  ~LanguageTable();
  LanguageTable(const LanguageTable&) = delete;
  LanguageTable& operator=(const LanguageTable&) = delete;

  // Exact, case-sensitive; with two records of one code, the later.
  LanguageRecord* FindByCode(const char* code) const;
  void Append(std::unique_ptr<LanguageRecord> record);
  void Clear();
  int GetCount() const { return static_cast<int>(m_records.size()); }
  LanguageRecord* GetAt(int index) const { return m_records[size_t(index)].get(); }

 private:
  std::vector<std::unique_ptr<LanguageRecord>> m_records;
  std::unordered_map<std::string, size_t> m_index;
};

// The longest language code that the system data can keep (its field holds 8 bytes).
constexpr int kMaxLanguageCode = 7;

// 1 name, 2 code, 3 autowrap, 4 monospaced, 5 fontface, 6 fontsize, 7 linespace, 0 other.
int GetLanguageKeyId(const char* key);
// "yes", "on", "enable", "1", "true" (ASCII case ignored).
bool ParseBoolWord(const char* value);
// Parses one language file (UTF-8) and appends its record; its code, or null when the text is
// null or the file is no language (empty name, empty code or a code too long to keep).
const char* ParseLanguageFile(LanguageTable& table, const char* text);

// The language a name entry leaves current: the family of `current` (its code without a
// trailing "_alt"), and for a player who typed a name of their own the family's "_alt" variant
// when the table has one. `current` itself when its family has no language of that code.
std::string NameEntryLanguage(const LanguageTable& table, const char* current, bool namedPlayer);

// The ISO 639 name of the user's language from the locale variables ("en_US.UTF-8" -> "en");
// empty for the C locale or when none is set.
std::string UserLanguageName();
// Empties the table and reads every language file of folder into it; the count of languages.
int LoadLanguageFolder(LanguageTable& table, const char* folder);
// Empties the table and reads the message table of language code (null: the one of no language)
// from "data.fpk" of the install folder; false when it cannot be read. Drawing looks texts up
// too (an undefined control code's box), so the table changes only with the draw token.
bool LoadMessageTable(const DrawIdle& idle, CStringTable& messages, const char* installFolder,
                      const char* code);
// The file name of path with "_<code>" of the language before its extension, written to out;
// path itself without a language, a path or out.
const char* LocalizeFileName(const LanguageRecord* language, const char* path, char* out,
                             size_t size);
