// "gamesave.sav": saving, loading, listing, copying, deleting and protecting slots. The file is
// read whole, changed in memory with its own byte placement and put back in one step, so a
// failure or a crash at any point leaves the old file as it was. A play's return points are
// saves of the same kind into a file of their own.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/save_files.h"

#include "app/config.h"
#include "app/game_state.h"
#include "app/image_slots.h"
#include "app/return_points.h"
#include "app/save_data.h"
#include "app/save_folder.h"
#include "app/script_flags.h"
#include "app/system_data.h"
#include "app/system_error.h"
#include "foundation/util.h"
#include "media/graphics/dd9_texture.h"
#include "platform/fs/fs.h"
#include "platform/time/time.h"

namespace {

// Each operation works on a SaveFileImage of the whole file, finds the slot's entry in it and
// reports its own failures in a box. Two memories go with the files: m_slots is the table of the
// main file's slots, and m_checked holds, by path, the bytes last found intact or written, with
// the return file each slot refers to. A write compares what it reads with those bytes, so an
// unchanged file needs no second check of its entries. The table and the side files (thumbnails,
// extra data) of the main file are brought into line after its write succeeds, except that a save
// writes its extra data first. Return points use the same save and load with a file name of their
// own.
constexpr char kSaveFile[] = "gamesave.sav";
// The messages of the save file's failures, by phase.
constexpr const char* kSaveMessages[] = {"fileSaveDataReadFailure", "fileSaveDataCorrupted"};
// Indexes into kSaveMessages, as SaveFailed takes them.
constexpr int kMessageRead = 0;
constexpr int kMessageCorrupted = 1;
// Entries of a foreign size can make a legitimate file larger than 160 of ours.
constexpr uint64_t kSaveFileLimit = uint64_t(64) << 20;
// Where a damaged file is kept, as it was, before a save leaves its unreadable entries out.
constexpr char kDamagedSuffix[] = ".damaged";

// Guards the indexing of m_slots as well as the file. Return point indexes pass through it too,
// since they are saved and loaded as slots.
bool ValidSlot(int32_t slot) {
  return slot >= 0 && slot < kSaveSlotCount;
}

}  // namespace

SaveFiles::SaveFiles(const SaveFileParts& parts, SavedGameHost& host)
    : m_parts(parts), m_host(host) {}

void SaveFiles::SetFlag(int32_t index, int32_t value) const {
  ScriptFlags(m_parts.game, m_parts.persistent, m_parts.errors).Set(index, value);
}

// The result is false in every case, so that a caller can show the box and leave in one statement.
bool SaveFiles::SaveFailed(int message, const std::string& cause, plat::FileFailure kind) {
  // The cause of a failed write tells a full disk from a damaged file, in the box's words.
  const std::string text =
      std::string(MessageText(m_parts.messages, kSaveMessages[message]).GetString()) +
      WriteCauseLine(m_parts.messages, kind, cause);
  m_parts.errors.Show(text.c_str());
  return false;
}

// Gives the positions of the entries that cannot be read or opened, in ascending order, which the
// removal from the end relies on. For the sound ones it notes in checked, when given, which return
// file each slot refers to. With a foreign entry size it returns before returnFilesKnown is set,
// so nobody takes the empty map for a full answer.
std::vector<uint32_t> SaveFiles::DamagedSaveEntries(const SaveFileImage& image,
                                                   CheckedSaveFile* checked) const {
  std::vector<uint32_t> damaged;
  // Entries of a foreign size are not ours to judge.
  if (image.entrySize() != kSaveEntrySize) return damaged;
  if (checked) checked->returnFilesKnown = true;
  for (uint32_t e = 0; e < image.count(); ++e) {
    uint8_t entry[kSaveEntrySize];
    GameSaveRecord record;
    if (!image.ReadEntry(e, entry) || !OpenSaveEntry(entry, &record))
      damaged.push_back(e);
    else if (checked)
      checked->returnFiles[image.slotAt(e)] = uint32_t(record.flags[kFlagReturnFile]);
  }
  return damaged;
}

// The reference points into m_checked, so that the caller can add its own change to returnFiles
// before the write. It is dead once the path is erased there. The image loses its damaged entries
// only in memory; the file changes when the caller writes.
SaveFiles::CheckedSaveFile& SaveFiles::DropDamagedSaveEntries(const std::string& path,
                                                              SaveFileImage* image) {
  CheckedSaveFile& checked = m_checked[path];
  // What this run wrote or found intact, read back unchanged: no entry to open.
  if (checked.known && checked.bytes == image->bytes()) return checked;
  checked = CheckedSaveFile();
  const std::vector<uint32_t> damaged = DamagedSaveEntries(*image, &checked);
  if (damaged.empty()) return checked;
  // Must come before the removals, because the copy kept aside is made from the image's bytes as
  // they were read.
  TellDamagedSaveFile(path, *image);
  // From the end, so that the entry moved into each gap is one already found intact.
  for (auto e = damaged.rbegin(); e != damaged.rend(); ++e) image->RemoveEntry(*e);
  return checked;
}

// Called after each attempt to write. By then returnFiles already describes the new contents, so
// after a failed write the knowledge matches no file on disk and is dropped; the next write then
// checks the entries again. A path without knowledge stays without it.
void SaveFiles::RememberWrittenSaveFile(const std::string& path, const SaveFileImage& image,
                                        bool written) {
  const auto it = m_checked.find(path);
  if (it == m_checked.end()) return;
  if (!written) {
    m_checked.erase(it);
    return;
  }
  it->second.bytes = image.bytes();
  it->second.known = true;
}

// Knowledge counts only while the file's bytes equal the remembered ones, so a file changed from
// outside gives null and is judged afresh.
const SaveFiles::CheckedSaveFile* SaveFiles::CheckedAsRead(const std::string& path,
                                                           const SaveFileImage& image) const {
  const auto it = m_checked.find(path);
  if (it == m_checked.end() || !it->second.known || it->second.bytes != image.bytes())
    return nullptr;
  return &it->second;
}

void SaveFiles::TellDamagedSaveFile(const std::string& path, const SaveFileImage& image) {
  // A listing and the save after it can both meet the same damage; the second call shows no box
  // and leaves the copy alone.
  if (m_damageTold) return;
  m_damageTold = true;
  // The file as it was stays beside the saves, whatever the next save leaves out.
  const std::string aside = path + kDamagedSuffix;
  plat::write_file_atomic(aside, image.bytes().data(), image.bytes().size());
  const std::string where = plat::to_os_path(aside);
  const FormatArg args[] = {FormatArg(where.c_str()), FormatArg()};
  const CKMString format = MessageText(m_parts.messages, "fileSaveFileDamagedKept");
  char kept[1024];
  const size_t n = FormatArgList(kept, sizeof kept, format.GetString(), args, 1);
  // A long path may be cut by the buffer, so the text is ended after its last complete UTF-8
  // character.
  kept[Utf8CompleteLength(kept, n)] = 0;
  const std::string text =
      std::string(MessageText(m_parts.messages, kSaveMessages[kMessageCorrupted]).GetString()) +
      "\n\n" + kept;
  m_parts.errors.Show(text.c_str());
}

// Null stands for the main save file; return points pass a name.
std::string SaveFiles::SaveFilePath(const char* fileName) const {
  return SaveFolderPath(m_parts.env.saveFolder.GetString(), fileName ? fileName : kSaveFile);
}

SaveFileRead SaveFiles::ReadSaveFile(const std::string& path, SaveFileImage* image,
                                     bool absentIsNew) {
  std::vector<uint8_t> bytes;
  switch (ReadWholeFile(path, kSaveFileLimit, &bytes)) {
    case WholeFileRead::kOk:
      break;
    case WholeFileRead::kAbsent:
      // Only SaveGame accepts an absent file, as an empty image for the first save. To the others
      // it is a file that could not be opened.
      if (!absentIsNew) return SaveFileRead::kUnopened;
      *image = SaveFileImage();
      return SaveFileRead::kOk;
    case WholeFileRead::kTooLarge:
      return SaveFileRead::kUnreadable;
    default:
      return SaveFileRead::kUnopened;
  }
  switch (image->Parse(std::move(bytes))) {
    case SaveFileStatus::kOk:
      return SaveFileRead::kOk;
    case SaveFileStatus::kUnreadable:
      return SaveFileRead::kUnreadable;
    default:
      return SaveFileRead::kCorrupted;
  }
}

// For callers that need existing entries. It shows the box itself, so they only return false. The
// entry size is checked here because they read entries into buffers of kSaveEntrySize bytes.
bool SaveFiles::OpenSaveFileOfSlots(const std::string& path, SaveFileImage* image) {
  switch (ReadSaveFile(path, image, false)) {
    case SaveFileRead::kOk:
      if (image->entrySize() == kSaveEntrySize) return true;
      return SaveFailed(kMessageCorrupted);
    case SaveFileRead::kUnopened:
      return SaveFailed(kMessageRead);
    default:
      return SaveFailed(kMessageCorrupted);
  }
}

// Saves the play into a slot of the main file, or of fileName when one is given. The steps are
// ordered so that the record is complete before it is sealed, and the slot table changes only
// after the file is written.
bool SaveFiles::SaveGame(int32_t slot, const char* caption, const char* fileName) {
  if (!ValidSlot(slot)) return false;
  // The draw thread must be idle for the whole save; idle is also the proof needed to reach the
  // captured picture for the thumbnail.
  const DrawIdle idle = m_parts.drawGate.Wait();
  EnsureSaveFolder();
  const std::string path = SaveFilePath(fileName);
  SaveFileImage image;
  switch (ReadSaveFile(path, &image, true)) {
    case SaveFileRead::kOk:
      break;
    case SaveFileRead::kCorrupted:
      return SaveFailed(kMessageCorrupted);
    default:
      return SaveFailed(kMessageRead);
  }
  // Entries that cannot be read (a cut file) are left out rather than written back padded;
  // the intact ones stay, and the file as it was is kept aside first.
  CheckedSaveFile& checked = DropDamagedSaveEntries(path, &image);
  // Asked before FindOrAppend, after which the slot is present either way.
  const bool overwrites = image.Find(slot) >= 0;
  const int position = image.FindOrAppend(slot);
  if (position < 0) return SaveFailed(kMessageCorrupted);

  GameSaveRecord record;
  m_host.BuildSaveRecord(&record, slot, caption);
  char extraName[kMaxPath];
  const bool named = fileName ? GetExtraDataFileName(fileName, slot, extraName, sizeof extraName)
                              : GetExtraDataFileName(slot, extraName, sizeof extraName);
  // The extra data goes first because its success is stored in the record, which is sealed below.
  if (m_parts.game.novelMode && named) record.hasExtraData = WriteExtraData(extraName) ? 1 : 0;

  uint8_t entry[kSaveEntrySize];
  SealSaveEntry(record, MakeSaveSeed(plat::tick_count_ms()), entry);
  if (!image.WriteEntry(uint32_t(position), entry)) {
    // A failed change may leave the image and the remembered knowledge apart, so the latter goes.
    // checked must not be used after this.
    m_checked.erase(path);
    return SaveFailed(kMessageCorrupted);
  }
  checked.returnFiles[slot] = uint32_t(record.flags[kFlagReturnFile]);
  std::string cause;
  plat::FileFailure kind = plat::FileFailure::none;
  const bool written =
      plat::write_file_atomic(path, image.bytes().data(), image.bytes().size(), &cause, &kind);
  RememberWrittenSaveFile(path, image, written);
  if (!written) return SaveFailed(kMessageCorrupted, cause, kind);

  // The table, thumbnail and last saved slot belong to the main file; a return point is finished
  // here.
  if (!fileName) {
    SaveSlotInfo& info = m_slots[slot];
    info.used = 1;
    info.gameDate = record.gameDate;
    info.saveTime = record.saveTime;
    info.playTime = record.playTime;
    info.flag50 = record.flags[kFlagDateChangePicture];
    std::memcpy(info.caption, record.caption, sizeof info.caption);
    // The record keeps the protection; the table's returns with the next listing.
    info.protect = 0;
    // Slots from kFirstAutoSaveSlot upwards do not become the last saved one.
    if (slot < kFirstAutoSaveSlot) m_parts.system.lastSavedSlot = slot;
    std::string why;
    // A missing thumbnail does not undo the save: the box appears if there is a reason to tell,
    // and the result stays true.
    if (!SaveThumbnail(slot, &m_parts.images.At(idle, kCaptureSlot), &why) && !why.empty())
      m_parts.errors.ShowByKey("fileWriteThumbnailFailure", why.c_str());
    // Only replacing an older save can free a return file that nothing else refers to; a new entry
    // just adds a reference.
    if (overwrites) RemoveUnusedReturnPoints();
  }
  return true;
}

// Opens and checks the entry before touching the play, so a missing or damaged one leaves the play
// as it is. Then come the extra data, the scene, the flags and the script position, in that order.
bool SaveFiles::LoadGame(int32_t slot, const char* fileName) {
  if (!ValidSlot(slot)) return false;
  const std::string path = SaveFilePath(fileName);
  SaveFileImage image;
  if (!OpenSaveFileOfSlots(path, &image)) return false;
  const int position = image.Find(slot);
  uint8_t entry[kSaveEntrySize];
  GameSaveRecord record;
  if (position < 0 || !image.ReadEntry(uint32_t(position), entry) || !OpenSaveEntry(entry, &record))
    return SaveFailed(kMessageCorrupted);

  char extraName[kMaxPath];
  const bool named = fileName ? GetExtraDataFileName(fileName, slot, extraName, sizeof extraName)
                              : GetExtraDataFileName(slot, extraName, sizeof extraName);
  if (record.hasExtraData == 1 && named) ReadExtraData(extraName);
  const bool glow = m_host.RestoreSavedScene(record);
  // Flags below kGlobalFlagCount are left out here, so this loop does not put back their older
  // values from the save.
  for (uint32_t i = kGlobalFlagCount; i < uint32_t(kScriptFlagCount); ++i)
    SetFlag(i, record.flags[i]);
  // An earlier version's save does not know whether the script showed the bar; those versions
  // showed it again on every load.
  if (!record.statusBarKept) m_parts.game.flags[kFlagStatusBar] = 1;

  if (!m_host.ResumeSavedScript(record.act, record.scene, record.part, record.commandIndex))
    return SaveFailed(kMessageCorrupted);
  // The scene only reports that a glow is wanted; its pictures are loaded once the script has been
  // resumed.
  if (glow) m_host.LoadGlowPictures();
  return true;
}

// Fills the slot table from the main file. An absent file gives false without a box. One damaged
// entry also gives false, but the sound slots are listed by then, so false does not mean an empty
// table.
bool SaveFiles::ReadSaveSlots() {
  // Only the used mark is cleared; the other fields of an unused slot may be stale.
  for (SaveSlotInfo& info : m_slots) info.used = 0;
  const std::string path = SaveFilePath(nullptr);
  if (!plat::file_exists(path)) return false;
  SaveFileImage image;
  if (!OpenSaveFileOfSlots(path, &image)) return false;
  CheckedSaveFile checked;
  checked.returnFilesKnown = true;
  bool intact = true;
  for (uint32_t e = 0; e < image.count(); ++e) {
    uint8_t entry[kSaveEntrySize];
    GameSaveRecord record;
    // A damaged entry costs only its own slot: the others are listed and can be loaded.
    if (!image.ReadEntry(e, entry) || !OpenSaveEntry(entry, &record)) {
      intact = false;
      continue;
    }
    SaveSlotInfo& info = m_slots[image.slotAt(e)];
    info.used = 1;
    // Month and day in one number: month 4 and day 15 give 415.
    info.gameDate = record.flags[kFlagMonth] * 100 + record.flags[kFlagDay];
    info.saveTime = record.saveTime;
    info.playTime = record.playTime;
    std::memcpy(info.caption, record.caption, sizeof info.caption);
    info.flag50 = record.flags[kFlagDateChangePicture];
    info.protect = record.protect;
    checked.returnFiles[image.slotAt(e)] = uint32_t(record.flags[kFlagReturnFile]);
  }
  if (!intact) {
    TellDamagedSaveFile(path, image);
    // Without knowledge of this file, the next save or copy opens its entries again and leaves the
    // damaged ones out.
    m_checked.erase(path);
    return false;
  }
  // Every entry was opened, so the knowledge is complete and the next write can skip that work if
  // the bytes are still the same.
  checked.bytes = image.bytes();
  checked.known = true;
  m_checked[path] = std::move(checked);
  return true;
}

// Copies the entry as sealed bytes, without building a new record, so the protection and the
// reference to a return file go with it. The target slot is replaced, or added if it is absent.
bool SaveFiles::CopySaveSlot(int32_t from, int32_t to) {
  if (!ValidSlot(from) || !ValidSlot(to) || from == to) return false;
  EnsureSaveFolder();
  const std::string path = SaveFilePath(nullptr);
  SaveFileImage image;
  switch (ReadSaveFile(path, &image, false)) {
    case SaveFileRead::kOk:
      break;
    case SaveFileRead::kUnopened:
      return SaveFailed(kMessageRead);
    default:
      return SaveFailed(kMessageCorrupted);
  }
  CheckedSaveFile& checked = DropDamagedSaveEntries(path, &image);
  const int source = image.Find(from);
  uint8_t entry[kSaveEntrySize];
  // The source may have been among the damaged entries just dropped, which ends here too.
  if (source < 0 || !image.ReadEntry(uint32_t(source), entry)) return SaveFailed(kMessageCorrupted);
  const int destination = image.FindOrAppend(to);
  if (destination < 0 || !image.WriteEntry(uint32_t(destination), entry)) {
    m_checked.erase(path);
    return SaveFailed(kMessageCorrupted);
  }
  // The copy refers to the same return file as its source, so that file stays needed if the source
  // is deleted later.
  const auto copied = checked.returnFiles.find(from);
  if (copied != checked.returnFiles.end()) checked.returnFiles[to] = copied->second;
  std::string cause;
  plat::FileFailure kind = plat::FileFailure::none;
  const bool written =
      plat::write_file_atomic(path, image.bytes().data(), image.bytes().size(), &cause, &kind);
  RememberWrittenSaveFile(path, image, written);
  if (!written) return SaveFailed(kMessageCorrupted, cause, kind);

  CopyExtraData(to, from);
  CopyThumbnail(to, from);
  const SaveSlotInfo source_info = m_slots[from];
  m_slots[to] = source_info;
  m_slots[to].used = 1;
  // The last saved mark moves on to the copy.
  if (m_parts.system.lastSavedSlot == from) m_parts.system.lastSavedSlot = to;
  return true;
}

// Trusts the slot table for use and protection, so the table must have been filled by a listing or
// a save. The thumbnail and extra data go only after the file without the entry is written; a
// failed write leaves them in place.
bool SaveFiles::DeleteSaveSlot(int32_t slot) {
  if (!ValidSlot(slot)) return false;
  // An empty or protected slot is refused without a box.
  if (!m_slots[slot].used || m_slots[slot].protect) return false;
  const std::string path = SaveFilePath(nullptr);
  SaveFileImage image;
  if (!OpenSaveFileOfSlots(path, &image)) return false;
  CheckedSaveFile& checked = DropDamagedSaveEntries(path, &image);
  const int position = image.Find(slot);
  if (position < 0 || !image.RemoveEntry(uint32_t(position))) {
    m_checked.erase(path);
    return SaveFailed(kMessageCorrupted);
  }
  checked.returnFiles.erase(slot);
  std::string cause;
  plat::FileFailure kind = plat::FileFailure::none;
  const bool written =
      plat::write_file_atomic(path, image.bytes().data(), image.bytes().size(), &cause, &kind);
  RememberWrittenSaveFile(path, image, written);
  if (!written) return SaveFailed(kMessageCorrupted, cause, kind);

  m_slots[slot].used = 0;
  if (m_parts.system.lastSavedSlot == slot) m_parts.system.lastSavedSlot = -1;
  DeleteThumbnail(slot);
  DeleteExtraData(slot);
  // Runs last, because it reads the main file again and must find it without the deleted entry.
  RemoveUnusedReturnPoints();
  return true;
}

// Writes the protection that the caller has already put in m_slots into the file's entry. The rest
// of the entry is kept, and no damaged entries are left out on this path.
bool SaveFiles::StoreSaveSlotProtect(int32_t slot) {
  if (!ValidSlot(slot)) return false;
  const std::string path = SaveFilePath(nullptr);
  SaveFileImage image;
  if (!OpenSaveFileOfSlots(path, &image)) return false;
  // The protection changes no entry's soundness: a file found intact stays so once written.
  if (!CheckedAsRead(path, image)) m_checked.erase(path);
  const int position = image.Find(slot);
  uint8_t entry[kSaveEntrySize];
  if (position < 0 || !image.ReadEntry(uint32_t(position), entry) ||
      !SetSaveEntryProtect(entry, m_slots[slot].protect))
    return SaveFailed(kMessageCorrupted);
  if (!image.WriteEntry(uint32_t(position), entry)) return SaveFailed(kMessageCorrupted);
  std::string cause;
  plat::FileFailure kind = plat::FileFailure::none;
  const bool written =
      plat::write_file_atomic(path, image.bytes().data(), image.bytes().size(), &cause, &kind);
  RememberWrittenSaveFile(path, image, written);
  if (!written) return SaveFailed(kMessageCorrupted, cause, kind);
  return true;
}

// --- return points: saves of a play into its own file ------------------------------------------

bool SaveFiles::HasReturnPoint() const {
  // Index 0 means no return point, so one saved before the first AdvanceReturnPoint is not
  // reported here.
  return m_parts.game.flags[kFlagReturnIndex] != 0;
}

void SaveFiles::AdvanceReturnPoint() {
  // Added as unsigned, because signed overflow is undefined: 2147483647 goes on to -2147483648,
  // which ValidSlot refuses.
  m_parts.game.flags[kFlagReturnIndex] =
      int32_t(uint32_t(m_parts.game.flags[kFlagReturnIndex]) + 1);
}

// The play's return index serves as the slot, so an index of kSaveSlotCount or more is refused
// without a box.
bool SaveFiles::SaveReturnPoint() {
  const std::string file = ReturnPointFile(uint32_t(m_parts.game.flags[kFlagReturnFile]));
  return SaveGame(m_parts.game.flags[kFlagReturnIndex], nullptr, file.c_str());
}

// Takes the file and index from the caller, not from the current flags, so it can go back to a
// point of another play.
bool SaveFiles::LoadReturnPoint(uint32_t fileId, int32_t index) {
  return LoadGame(index, ReturnPointFile(fileId).c_str());
}

// Deletes the return files that neither the current play nor a save in the main file refers to.
// With the play on file 7 and saves on 3, 3 and 5, the files 3, 5 and 7 are kept. In any doubt
// about the main file nothing is deleted; when it is absent, only the play's own file is kept.
void SaveFiles::RemoveUnusedReturnPoints() {
  const char* folder = m_parts.env.saveFolder.GetString();
  std::set<uint32_t> kept = {uint32_t(m_parts.game.flags[kFlagReturnFile])};
  const std::string path = SaveFilePath(nullptr);
  if (plat::file_exists(path)) {
    SaveFileImage image;
    // A save that cannot be read might be one that needs its play's file.
    if (ReadSaveFile(path, &image, false) != SaveFileRead::kOk ||
        image.entrySize() != kSaveEntrySize)
      return;
    // After a save or deletion the references are usually still remembered for these bytes, which
    // spares opening each entry.
    const CheckedSaveFile* checked = CheckedAsRead(path, image);
    if (checked && checked->returnFilesKnown) {
      for (const auto& [slot, file] : checked->returnFiles) kept.insert(file);
    } else {
      for (uint32_t e = 0; e < image.count(); ++e) {
        uint8_t entry[kSaveEntrySize];
        GameSaveRecord record;
        // A damaged entry hides which return file it needs, so the whole removal is given up.
        if (!image.ReadEntry(e, entry) || !OpenSaveEntry(entry, &record)) return;
        kept.insert(uint32_t(record.flags[kFlagReturnFile]));
      }
    }
  }
  RemoveReturnPointFiles(folder, kept);
}
