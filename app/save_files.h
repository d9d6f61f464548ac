// The save folder's files: "system.dat" with its backups, "gamesave.sav" with its slots, the
// return-point files of a play, and each slot's thumbnail and extra data; how a damaged or
// half-written file is told, kept aside and left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "app/draw_idle.h"
#include "app/image_slots.h"
#include "app/save_data.h"
#include "app/save_folder.h"
#include "platform/fs/fs.h"

struct AppEnvironment;
struct GameState;
struct PersistentValues;
struct SystemData;
class CD3D9;
class CDD9Texture;
class CKMStringU;
class CStringTable;
class SystemErrorBox;

// What only the game as a whole can do for its saves: a record is built from the whole game
// state and a loaded one is put back on the screen, and the settings' own reset and language
// belong to the game.
class SavedGameHost {
 public:
  // The record of the game as it stands, for slot; caption null: the scene's caption.
  virtual void BuildSaveRecord(GameSaveRecord* record, int32_t slot, const char* caption) = 0;
  // True when a restored character carries the timed glow.
  virtual bool RestoreSavedScene(const GameSaveRecord& record) = 0;
  // The glow's picture and mask, once the script of a loaded save is in place.
  virtual void LoadGlowPictures() = 0;
  // The saved scene part's script loaded again, its command cursor back at commandIndex (the
  // next command); false when the part cannot be loaded.
  virtual bool ResumeSavedScript(int32_t act, int32_t scene, int32_t part,
                                 int32_t commandIndex) = 0;
  virtual void ResetSystemData() = 0;
  virtual void SetLanguage(const char* code) = 0;

 protected:
  ~SavedGameHost() = default;
};

// What the save files read and write, each a member of the application object.
struct SaveFileParts {
  const AppEnvironment& env;
  SystemData& system;
  PersistentValues& persistent;
  GameState& game;
  const CStringTable& messages;
  const SystemErrorBox& errors;
  // The thumbnail is the capture slot's picture, which frames read; the extra data's page is
  // the history the draw thread reads.
  const DrawGate& drawGate;
  DrawShared<CDD9Texture, kImageSlotCount>& images;
  DrawGuarded<CD3D9>& d3d;
  DrawGuarded<std::vector<CKMStringU>>& shownLines;
  int32_t& textMode;
  uint8_t& lineContinues;
};

// Every file lies in the save folder, named by its full path, and is replaced in one step; the
// save-file operations first wait for the draw thread.
class SaveFiles {
 public:
  SaveFiles(const SaveFileParts& parts, SavedGameHost& host);

  // The slot table of "gamesave.sav" as last read or written.
  std::span<SaveSlotInfo, kSaveSlotCount> Slots() { return m_slots; }
  std::span<const SaveSlotInfo, kSaveSlotCount> Slots() const { return m_slots; }
  // The millisecond clock at the start of the play time the saves add to the settings' own.
  uint32_t StartTime() const { return m_startTime; }
  void SetStartTime(uint32_t ms) { m_startTime = ms; }

  // --- "system.dat" (system_data_file.cpp)
  bool ReadSystemData();
  bool WriteSystemData();
  // A file that could not be used: kept aside, the settings reset, the box with key's text
  // saying where the good copies are.
  void ResetAfterDamagedSystemData(const char* key);

  // --- the folder (save_folder.cpp)
  // The save folder made again when it went away while the game ran; false when it cannot be.
  bool EnsureSaveFolder();
  // Temporaries of killed writes in the save folder and the profile store.
  void RemoveAbandonedTemporaries();
  // The title's data reset: "gamesave.sav", every thumbnail and every slot's extra data go, each
  // named by its full path; "system.dat" and its backups stay. Folders and links under those
  // names stay, and so does what a link points to; the current folder is never changed.
  void DeleteGameFiles();

  // --- "gamesave.sav" (game_save.cpp)
  // fileName null: "gamesave.sav", and the slot table, lastSavedSlot and the thumbnail follow.
  // caption null: the scene's caption.
  bool SaveGame(int32_t slot, const char* caption, const char* fileName);
  bool LoadGame(int32_t slot, const char* fileName);
  bool ReadSaveSlots();
  bool CopySaveSlot(int32_t from, int32_t to);
  bool DeleteSaveSlot(int32_t slot);
  bool StoreSaveSlotProtect(int32_t slot);

  // --- return points: snapshots of a play in "rs%08x.dat" by flag 33, numbered by flag 32
  bool HasReturnPoint() const;
  void AdvanceReturnPoint();
  // Index 160 or above writes nothing and reports nothing.
  bool SaveReturnPoint();
  bool LoadReturnPoint(uint32_t fileId, int32_t index);
  // Removes the return-point files of plays that neither a save nor the play under way refers
  // to; nothing when the save file cannot be read whole.
  void RemoveUnusedReturnPoints();

  // --- a slot's thumbnail and extra data (save_companions.cpp)
  // *error: why the picture could not be written; empty when there was no picture to write.
  bool SaveThumbnail(int32_t slot, CDD9Texture* texture, std::string* error = nullptr);
  bool LoadThumbnail(int32_t slot, CDD9Texture* texture);
  bool DeleteThumbnail(int32_t slot);
  bool CopyThumbnail(int32_t destination, int32_t source);
  bool GetExtraDataFileName(int32_t slot, char* out, size_t size) const;
  // The novel page of a record of another record file lies beside it, named after that file
  // and the number ("rs0000002a.dat", 3: "rs0000002a_003.exd"), never in a slot's file.
  bool GetExtraDataFileName(const char* recordFile, int32_t record, char* out, size_t size) const;
  // A name without a folder lies in the save folder.
  bool WriteExtraData(const char* fileName);
  bool ReadExtraData(const char* fileName);
  bool DeleteExtraData(int32_t slot);
  bool CopyExtraData(int32_t destination, int32_t source);

 private:
  // The phase's message, with the cause of a failed write after it.
  bool SaveFailed(int message, const std::string& cause = std::string(),
                  plat::FileFailure kind = plat::FileFailure::none);
  // A save file as it stood when every entry in it was last found intact (after the damaged
  // ones were left out). A file read back with exactly those bytes needs no entry opened again;
  // any change from outside, however small, makes it a file to check.
  struct CheckedSaveFile {
    std::vector<uint8_t> bytes;
    bool known = false;
    // The return-point file of each slot's save, when the entries are of our size.
    bool returnFilesKnown = false;
    std::map<int32_t, uint32_t> returnFiles;
  };

  // Positions of the entries that cannot be read whole or opened, ascending; *checked (when
  // given) takes the return-point files of the intact ones.
  std::vector<uint32_t> DamagedSaveEntries(const SaveFileImage& image,
                                           CheckedSaveFile* checked = nullptr) const;
  // Leaves the damaged entries out of the image (after telling the player), unless the file
  // read is the one last found intact; the path's check after.
  CheckedSaveFile& DropDamagedSaveEntries(const std::string& path, SaveFileImage* image);
  // The image just written over the path (written false: the write failed): its check takes
  // the new bytes, or is forgotten when the file keeps what the image left out.
  void RememberWrittenSaveFile(const std::string& path, const SaveFileImage& image, bool written);
  // The check of the path when the image read is the file last found intact, else null.
  const CheckedSaveFile* CheckedAsRead(const std::string& path, const SaveFileImage& image) const;
  // Once a run: the damaged file's box, with the file as it was kept beside it.
  void TellDamagedSaveFile(const std::string& path, const SaveFileImage& image);
  std::string SaveFilePath(const char* fileName) const;
  SaveFileRead ReadSaveFile(const std::string& path, SaveFileImage* image, bool absentIsNew);
  // The file of the slot operations: read whole, with the entry size 4428; false after the box.
  bool OpenSaveFileOfSlots(const std::string& path, SaveFileImage* image);
  std::string ThumbnailPath(int32_t slot) const;
  std::string ExtraDataPath(int32_t slot) const;
  void SetFlag(int32_t index, int32_t value) const;

  SaveFileParts m_parts;
  SavedGameHost& m_host;
  SaveSlotInfo m_slots[kSaveSlotCount];
  uint32_t m_startTime = 0;
  bool m_damageTold = false;
  // By full path: "gamesave.sav" and the return-point files of the play.
  std::map<std::string, CheckedSaveFile> m_checked;
};
