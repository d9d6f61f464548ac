// CQuillon: the application object, which owns the whole game's state. Its member functions are
// defined by topic in the files of app/ (config.cpp, startup_definition.cpp, language.cpp...).
#pragma once

#include <atomic>
#include <cstdint>

#include "app/config.h"
#include "app/language.h"
#include "app/startup_definition.h"
#include "app/string_table.h"
#include "app/system_data.h"
#include "foundation/format.h"
#include "foundation/km_app.h"
#include "foundation/km_string.h"
#include "foundation/max_path.h"

// The game's own name: the title key of the data files, the application and lock name.
constexpr char kTitleKey[] = "DUVARURIDAZO";

class CQuillon : public CApp {
 public:
  CQuillon();
  ~CQuillon() override;

  // --- configuration file, install and save folders (config.cpp)
  bool LoadConfig();
  bool InitFolders();

  // --- start-up definition, patch and content archives (startup_definition.cpp)
  bool ReadStartupDefinition();
  int ScanPatchArchives(uint32_t* dlcPresent);
  int32_t ReadContentDef(const char* archive);
  // Archive file name of DLC n (empty when absent), or null outside 0..9.
  const char* GetDlcArchivePath(int n) const;

  // --- languages and message table (language.cpp)
  int EnumerateLanguages();
  void ChooseDefaultLanguage();
  void SetLanguage(const char* code);
  bool LoadMessages(const char* code);
  CKMString GetMessageText(const char* key) const;
  const char* LocalizeFileName(const char* path, char* out, size_t size = kMaxPath) const;

  // --- error box (system_error.cpp)
  // text is UTF-8. Returns the box's answer.
  int ShowSystemError(const char* text);
  // The error box for a message key: its text from the message table (the key itself when
  // missing) used as the format of the arguments.
  template <typename... Args>
  int ShowSystemErrorByKey(const char* key, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return ShowSystemErrorArgs(key, list, sizeof...(Args));
  }
  int ShowSystemErrorArgs(const char* key, const FormatArg* args, size_t count);

  // --- frame and draw thread
  // Returns once no draw thread is running.
  void WaitForDrawThread() const;

  AppEnvironment env;
  ContentTables content;
  LanguageTable languages;
  LanguageRecord* currentLanguage = nullptr;
  SystemData system;
  // Set by the game thread before it starts a draw thread, cleared by that thread when done.
  std::atomic<bool> drawBusy{false};
  CStringTable messages;
};
