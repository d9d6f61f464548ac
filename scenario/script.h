// CScript: the scenario data the interpreter works on: the scene table of one act, the command
// list of one scene part with its cursor, and the act's text in the current language.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/game_services.h"
#include "app/script_data.h"
#include "foundation/km_string.h"
#include "foundation/km_string_u.h"
#include "scenario/scenario_records.h"

class CQuillon;

class CScript : public ScriptData {
 public:
  // app reports failures and names the patch archives; it outlives the object.
  explicit CScript(CQuillon& app);
  ~CScript() override;
  CScript(const CScript&) = delete;
  CScript& operator=(const CScript&) = delete;

  void SetArchive(const char* name) override;
  // Makes (act, scene, part) the current part with its cursor at 0; false after a report.
  bool Load(int32_t act, int32_t scene, int32_t part);
  // Follows the current record's successor: -1 none found (or no current record), 0 end of the
  // route (or another act that failed to load), 1 plain, 2 choice, 3 map, 4 passed over.
  int GotoNextScene();
  // The command at the cursor, which then moves on; null outside the list.
  ScriptCommand* NextCommand();
  bool Rewind();
  void SetCursor(int32_t index);
  // The command handed out last; null when the position before the cursor is outside the list.
  ScriptCommand* GetCurrentCommand();
  SceneRecord* GetCurrentScene();
  // The act's base plus the current record's position; -1 without a record or for another act.
  int GetGlobalSceneNo() const;
  // The held act's text of that id; empty when no index record names it or it lies outside.
  CKMStringU GetText(uint32_t id) const;
  bool SetLanguage(const CKMString& code) override;
  // Where the scenario stands, as a save records it; false without a current record.
  bool GetPosition(ScriptPosition* out) const;

  // The command lists of the parts the current record names as its successors (a choice or a
  // map names several), read without changing anything held; a part that cannot be read is
  // left out. Read once for the current record.
  const std::vector<std::vector<ScriptCommand>>& PeekNextPartCommands();

  // The single-file loaders; each does nothing when the file asked for is held already.
  bool LoadSpt(const char* name);
  bool LoadScene(const char* name);
  bool LoadTextID(int32_t act);
  bool UpdateSceneCaption(const char* name);

  std::unique_ptr<ScriptCommand[]> commands;
  uint32_t commandCount = 0;
  int32_t cursor = 0;
  CKMString text;  // the whole ".TXD" block, UTF-8 bytes
  std::unique_ptr<SceneRecord[]> sceneTable;
  int32_t sceneCount = 0;
  int32_t currentScene = -1;
  std::vector<TextIndexRecord> textIndex;
  CKMString archiveName;
  CKMString loadedSpt;
  CKMString loadedSceneTable;  // or the caption file last applied
  CKMString loadedText;
  CKMString language;

 private:
  // The successors' commands as PeekNextPartCommands read them, for the record peekedScene.
  std::vector<std::vector<ScriptCommand>> peekedParts;
  int32_t peekedScene = -1;

  void DiscardSceneTable();
  int32_t FindRecord(int32_t act, int32_t scene, int32_t part) const;

  CQuillon& app_;
};

// Creates the application object's scenario data and connects the save and load services to it.
CScript& AttachScript(CQuillon& app);
// The attached scenario data; null before AttachScript.
CScript* GetScript(CQuillon& app);
