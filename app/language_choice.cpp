// The application object's current language: finding the languages, choosing one, and the
// message table and file names that follow it.
#include <cstring>
#include <string>

#include "app/language.h"
#include "app/quillon.h"
#include "app/system_error.h"

namespace {

constexpr char kLanguageFolder[] = "languages";

}  // namespace

int CQuillon::EnumerateLanguages() {
  currentLanguage = nullptr;
  return LoadLanguageFolder(languages, kLanguageFolder);
}

void CQuillon::ChooseDefaultLanguage() {
  std::memset(system.languageCode, 0, sizeof system.languageCode);
  std::strcpy(system.languageCode, "ja");
  currentLanguage = languages.FindByCode("ja");
  // Without a "ja" language the first one found stands in, so that a language is always current.
  if (!currentLanguage && languages.GetCount() > 0) {
    currentLanguage = languages.GetAt(0);
    std::memset(system.languageCode, 0, sizeof system.languageCode);
    std::strcpy(system.languageCode, currentLanguage->code.GetString());
  }
  if (languages.GetCount() >= 2) {
    const std::string user = UserLanguageName();
    if (LanguageRecord* r = user.empty() ? nullptr : languages.FindByCode(user.c_str())) {
      std::memset(system.languageCode, 0, sizeof system.languageCode);
      std::strcpy(system.languageCode, r->code.GetString());
      currentLanguage = r;
    }
  }
  // The scenario texts follow the language chosen.
  if (script) script->SetLanguage(CKMString(system.languageCode));
  if (!currentLanguage || !LoadMessages(currentLanguage->code.GetString())) LoadMessages(nullptr);
}

void CQuillon::SetLanguage(const char* code) {
  LanguageRecord* r = languages.FindByCode(code);
  if (!r) {
    ChooseDefaultLanguage();
    return;
  }
  std::memset(system.languageCode, 0, sizeof system.languageCode);
  std::strcpy(system.languageCode, r->code.GetString());
  currentLanguage = r;
  if (script) script->SetLanguage(CKMString(system.languageCode));
  if (!LoadMessages(r->code.GetString())) LoadMessages(nullptr);
}

bool CQuillon::LoadMessages(const char* code) {
  const bool loaded =
      LoadMessageTable(WaitForDrawThread(), messages, env.installFolder.GetString(), code);
  // The boxes' buttons speak the table's language from now on.
  ApplyDialogWords(messages);
  return loaded;
}

CKMString CQuillon::GetMessageText(const char* key) const {
  return MessageText(messages, key);
}

const char* CQuillon::LocalizeFileName(const char* path, char* out, size_t size) const {
  return ::LocalizeFileName(currentLanguage, path, out, size);
}
