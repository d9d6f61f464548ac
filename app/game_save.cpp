// "gamesave.sav": saving, loading, listing, copying, deleting and protecting slots. The file is
// read whole, changed in memory with its own byte placement and put back in one step, so a
// failure or a crash at any point leaves the old file as it was. A play's return points are
// saves of the same kind into a file of their own.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/image_slots.h"
#include "app/quillon.h"
#include "app/return_points.h"
#include "app/save_data.h"
#include "app/save_folder.h"
#include "app/script_flags.h"
#include "foundation/util.h"
#include "platform/fs/fs.h"
#include "platform/time/time.h"

namespace {

constexpr char kSaveFile[] = "gamesave.sav";
// The literal texts of the save file's failures, by phase.
constexpr const char* kSaveMessages[] = {"Failed to load savedata (gamesave.sav)",
                                         "savedata is corrupted"};
constexpr int kMessageRead = 0;
constexpr int kMessageCorrupted = 1;
// Entries of a foreign size can make a legitimate file larger than 160 of ours.
constexpr uint64_t kSaveFileLimit = uint64_t(64) << 20;
constexpr int32_t kGlowFlag = 0x2;
// Where a damaged file is kept, as it was, before a save leaves its unreadable entries out.
constexpr char kDamagedSuffix[] = ".damaged";

bool ValidSlot(int32_t slot) {
  return slot >= 0 && slot < kSaveSlotCount;
}

}  // namespace

bool CQuillon::SaveFailed(int message, const std::string& cause) {
  // The system's own words for a failed write tell a full disk from a damaged file.
  const std::string text =
      cause.empty() ? std::string(kSaveMessages[message]) : kSaveMessages[message] + ("\n(" + cause + ")");
  ShowSystemError(text.c_str());
  return false;
}

std::vector<uint32_t> CQuillon::DamagedSaveEntries(const SaveFileImage& image) const {
  std::vector<uint32_t> damaged;
  // Entries of a foreign size are not ours to judge.
  if (image.entrySize() != kSaveEntrySize) return damaged;
  for (uint32_t e = 0; e < image.count(); ++e) {
    uint8_t entry[kSaveEntrySize];
    GameSaveRecord record;
    if (!image.ReadEntry(e, entry) || !OpenSaveEntry(entry, &record)) damaged.push_back(e);
  }
  return damaged;
}

void CQuillon::DropDamagedSaveEntries(const std::string& path, SaveFileImage* image) {
  const std::vector<uint32_t> damaged = DamagedSaveEntries(*image);
  if (damaged.empty()) return;
  TellDamagedSaveFile(path, *image);
  // From the end, so that the entry moved into each gap is one already found intact.
  for (auto e = damaged.rbegin(); e != damaged.rend(); ++e) image->RemoveEntry(*e);
}

void CQuillon::TellDamagedSaveFile(const std::string& path, const SaveFileImage& image) {
  if (saveFileDamageTold) return;
  saveFileDamageTold = true;
  // The file as it was stays beside the saves, whatever the next save leaves out.
  const std::string aside = path + kDamagedSuffix;
  plat::write_file_atomic(aside, image.bytes().data(), image.bytes().size());
  const std::string where = plat::to_os_path(aside);
  const FormatArg args[] = {FormatArg(where.c_str()), FormatArg()};
  const CKMString format = GetMessageText("fileSaveFileDamagedKept");
  char kept[1024];
  const size_t n = FormatArgList(kept, sizeof kept, format.GetString(), args, 1);
  kept[Utf8CompleteLength(kept, n)] = 0;
  const std::string text = std::string(kSaveMessages[kMessageCorrupted]) + "\n\n" + kept;
  ShowSystemError(text.c_str());
}

std::string CQuillon::SaveFilePath(const char* fileName) const {
  return SaveFolderPath(env.saveFolder.GetString(), fileName ? fileName : kSaveFile);
}

SaveFileRead CQuillon::ReadSaveFile(const std::string& path, SaveFileImage* image,
                                   bool absentIsNew) {
  std::vector<uint8_t> bytes;
  switch (ReadWholeFile(path, kSaveFileLimit, &bytes)) {
    case WholeFileRead::kOk:
      break;
    case WholeFileRead::kAbsent:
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

bool CQuillon::OpenSaveFileOfSlots(const std::string& path, SaveFileImage* image) {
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

void CQuillon::BuildSaveRecord(GameSaveRecord* r, int32_t slot, const char* caption) {
  ScriptPosition position;
  if (services.scriptPosition) services.scriptPosition(&position);
  r->act = position.act;
  r->scene = position.scene;
  r->part = position.part;
  r->commandIndex = position.commandIndex;
  r->cgId = game.cgId;
  for (int i = 0; i < kKGSlotCount; ++i) {
    r->kgImage[i] = game.kgImage[i];
    r->kgPosition[i] = game.kgPosition[i];
    r->kgOrder[i] = game.kgOrder[i];
    r->kgSpare[i] = game.kgSpare[i];
    r->kgFlags[i] = game.kgFlags[i];
    const KGSlot& k = kgSlots[i];
    r->kgDecoration[i] = {k.decoId, k.decoOffsetX, k.decoOffsetY, k.decoScale, k.decoAngle,
                          k.decoAnchor};
  }
  r->bgmId = game.bgmId;
  r->cutInKgId = game.cutInKgId;
  r->loopSeId = game.loopSeId;
  r->bgcvId = game.bgcvId;
  r->faceId = game.faceId;
  r->windowValue = game.windowValue;
  for (uint32_t i = 0; i < uint32_t(kScriptFlagCount); ++i) r->flags[i] = GetFlag(i);
  r->statusBarKept = 1;
  r->gameDate = r->flags[kFlagMonth] * 100 + r->flags[kFlagDay];
  const plat::LocalTime now = plat::local_now();
  r->saveTime = {now.year, now.month, now.dayOfWeek, now.day,
                 now.hour, now.minute, now.second, now.milliseconds};
  r->playTime = system.playTime + (plat::tick_count_ms() - startTime) / 1000;
  r->protect = saveSlots[slot].protect;
  SetSaveCaption(r, caption ? caption : position.caption);
}

bool CQuillon::SaveGame(int32_t slot, const char* caption, const char* fileName) {
  if (!ValidSlot(slot)) return false;
  const DrawIdle idle = WaitForDrawThread();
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
  DropDamagedSaveEntries(path, &image);
  const bool overwrites = image.Find(slot) >= 0;
  const int position = image.FindOrAppend(slot);
  if (position < 0) return SaveFailed(kMessageCorrupted);

  GameSaveRecord record;
  BuildSaveRecord(&record, slot, caption);
  char extraName[kMaxPath];
  const bool named = fileName ? GetExtraDataFileName(fileName, slot, extraName, sizeof extraName)
                               : GetExtraDataFileName(slot, extraName, sizeof extraName);
  if (game.novelMode && named)
    record.hasExtraData = WriteExtraData(extraName) ? 1 : 0;

  uint8_t entry[kSaveEntrySize];
  SealSaveEntry(record, MakeSaveSeed(plat::tick_count_ms()), entry);
  if (!image.WriteEntry(uint32_t(position), entry)) return SaveFailed(kMessageCorrupted);
  std::string cause;
  if (!plat::write_file_atomic(path, image.bytes().data(), image.bytes().size(), &cause))
    return SaveFailed(kMessageCorrupted, cause);

  if (!fileName) {
    SaveSlotInfo& info = saveSlots[slot];
    info.used = 1;
    info.gameDate = record.gameDate;
    info.saveTime = record.saveTime;
    info.playTime = record.playTime;
    info.flag50 = record.flags[kFlagDateChangePicture];
    std::memcpy(info.caption, record.caption, sizeof info.caption);
    // The record keeps the protection; the table's returns with the next listing.
    info.protect = 0;
    if (slot < kFirstAutoSaveSlot) system.lastSavedSlot = slot;
    std::string why;
    if (!SaveThumbnail(slot, &images.At(idle, kCaptureSlot), &why) && !why.empty())
      ShowSystemErrorByKey("fileWriteThumbnailFailure", why.c_str());
    if (overwrites) RemoveUnusedReturnPoints();
  }
  return true;
}

bool CQuillon::LoadGame(int32_t slot, const char* fileName) {
  if (!ValidSlot(slot)) return false;
  WaitForDrawThread();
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
  if (record.hasExtraData == 1 && named)
    ReadExtraData(extraName);
  const bool glow = RestoreSavedScene(record);
  for (uint32_t i = kGlobalFlagCount; i < uint32_t(kScriptFlagCount); ++i)
    SetFlag(i, record.flags[i]);
  // An earlier version's save does not know whether the script showed the bar; those versions
  // showed it again on every load.
  if (!record.statusBarKept) game.flags[kFlagStatusBar] = 1;

  if (services.loadScript) {
    if (!services.loadScript(record.act, record.scene, record.part))
      return SaveFailed(kMessageCorrupted);
    if (record.commandIndex > 0) CallService(services.setCommandIndex, record.commandIndex - 1);
  }
  if (glow) {
    LoadImageSlot("kiaiyuge.kg", kEffectPictureSlot, nullptr);
    LoadImageSlot("kiaiyuge_mask.kg", kGlowMaskSlot, nullptr);
  }
  return true;
}

bool CQuillon::RestoreSavedScene(const GameSaveRecord& r) {
  game.cgId = r.cgId;
  bool glow = false;
  for (int i = 0; i < kKGSlotCount; ++i) {
    const int32_t j = r.kgOrder[i];
    if (j == -1) break;
    if (j < 0 || j >= kKGSlotCount || r.kgImage[j] == -1) continue;
    if (!SetKG(r.kgImage[j], r.kgPosition[j], r.kgFlags[j])) continue;
    if (r.kgFlags[j] & kGlowFlag) glow = true;
    // SetKG places the character by position and puts its slot last in the drawing order; the
    // decoration saved with the character goes to that slot.
    int32_t k = -1;
    for (int n = 0; n < kKGSlotCount && game.kgOrder[n] != -1; ++n) k = game.kgOrder[n];
    if (k < 0) continue;
    const SavedDecoration& d = r.kgDecoration[j];
    KGSlot& s = kgSlots[k];
    s.decoId = d.decoId;
    s.decoOffsetX = d.offsetX;
    s.decoOffsetY = d.offsetY;
    s.decoScale = d.scale;
    s.decoAngle = d.angle;
    s.decoAnchor = d.anchor;
    if (d.decoId != -1) LoadDecorationImage(k, d.decoId);
  }
  game.bgmId = r.bgmId;
  game.cutInKgId = r.cutInKgId;
  game.bgcvId = r.bgcvId;
  game.loopSeId = r.loopSeId;
  game.faceId = r.faceId;
  game.windowValue = r.windowValue;
  return glow;
}

bool CQuillon::ReadSaveSlots() {
  for (SaveSlotInfo& info : saveSlots) info.used = 0;
  const std::string path = SaveFilePath(nullptr);
  if (!plat::file_exists(path)) return false;
  SaveFileImage image;
  if (!OpenSaveFileOfSlots(path, &image)) return false;
  bool intact = true;
  for (uint32_t e = 0; e < image.count(); ++e) {
    uint8_t entry[kSaveEntrySize];
    GameSaveRecord record;
    // A damaged entry costs only its own slot: the others are listed and can be loaded.
    if (!image.ReadEntry(e, entry) || !OpenSaveEntry(entry, &record)) {
      intact = false;
      continue;
    }
    SaveSlotInfo& info = saveSlots[image.slotAt(e)];
    info.used = 1;
    info.gameDate = record.flags[kFlagMonth] * 100 + record.flags[kFlagDay];
    info.saveTime = record.saveTime;
    info.playTime = record.playTime;
    std::memcpy(info.caption, record.caption, sizeof info.caption);
    info.flag50 = record.flags[kFlagDateChangePicture];
    info.protect = record.protect;
  }
  if (!intact) TellDamagedSaveFile(path, image);
  return intact;
}

bool CQuillon::CopySaveSlot(int32_t from, int32_t to) {
  if (!ValidSlot(from) || !ValidSlot(to) || from == to) return false;
  WaitForDrawThread();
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
  DropDamagedSaveEntries(path, &image);
  const int source = image.Find(from);
  uint8_t entry[kSaveEntrySize];
  if (source < 0 || !image.ReadEntry(uint32_t(source), entry)) return SaveFailed(kMessageCorrupted);
  const int destination = image.FindOrAppend(to);
  if (destination < 0 || !image.WriteEntry(uint32_t(destination), entry))
    return SaveFailed(kMessageCorrupted);
  std::string cause;
  if (!plat::write_file_atomic(path, image.bytes().data(), image.bytes().size(), &cause))
    return SaveFailed(kMessageCorrupted, cause);

  CopyExtraData(to, from);
  CopyThumbnail(to, from);
  const SaveSlotInfo source_info = saveSlots[from];
  saveSlots[to] = source_info;
  saveSlots[to].used = 1;
  if (system.lastSavedSlot == from) system.lastSavedSlot = to;
  return true;
}

bool CQuillon::DeleteSaveSlot(int32_t slot) {
  if (!ValidSlot(slot)) return false;
  // An empty or protected slot is refused without a box.
  if (!saveSlots[slot].used || saveSlots[slot].protect) return false;
  WaitForDrawThread();
  const std::string path = SaveFilePath(nullptr);
  SaveFileImage image;
  if (!OpenSaveFileOfSlots(path, &image)) return false;
  DropDamagedSaveEntries(path, &image);
  const int position = image.Find(slot);
  if (position < 0 || !image.RemoveEntry(uint32_t(position))) return SaveFailed(kMessageCorrupted);
  std::string cause;
  if (!plat::write_file_atomic(path, image.bytes().data(), image.bytes().size(), &cause))
    return SaveFailed(kMessageCorrupted, cause);

  saveSlots[slot].used = 0;
  if (system.lastSavedSlot == slot) system.lastSavedSlot = -1;
  DeleteThumbnail(slot);
  DeleteExtraData(slot);
  RemoveUnusedReturnPoints();
  return true;
}

bool CQuillon::StoreSaveSlotProtect(int32_t slot) {
  if (!ValidSlot(slot)) return false;
  WaitForDrawThread();
  const std::string path = SaveFilePath(nullptr);
  SaveFileImage image;
  if (!OpenSaveFileOfSlots(path, &image)) return false;
  const int position = image.Find(slot);
  uint8_t entry[kSaveEntrySize];
  if (position < 0 || !image.ReadEntry(uint32_t(position), entry) ||
      !SetSaveEntryProtect(entry, saveSlots[slot].protect))
    return SaveFailed(kMessageCorrupted);
  if (!image.WriteEntry(uint32_t(position), entry)) return SaveFailed(kMessageCorrupted);
  std::string cause;
  if (!plat::write_file_atomic(path, image.bytes().data(), image.bytes().size(), &cause))
    return SaveFailed(kMessageCorrupted, cause);
  return true;
}

// --- return points: saves of a play into its own file ------------------------------------------

bool CQuillon::HasReturnPoint() const { return game.flags[kFlagReturnIndex] != 0; }

void CQuillon::AdvanceReturnPoint() {
  game.flags[kFlagReturnIndex] = int32_t(uint32_t(game.flags[kFlagReturnIndex]) + 1);
}

bool CQuillon::SaveReturnPoint() {
  const std::string file = ReturnPointFile(uint32_t(game.flags[kFlagReturnFile]));
  return SaveGame(game.flags[kFlagReturnIndex], nullptr, file.c_str());
}

bool CQuillon::LoadReturnPoint(uint32_t fileId, int32_t index) {
  return LoadGame(index, ReturnPointFile(fileId).c_str());
}

void CQuillon::RemoveUnusedReturnPoints() {
  const char* folder = env.saveFolder.GetString();
  std::set<uint32_t> kept = {uint32_t(game.flags[kFlagReturnFile])};
  const std::string path = SaveFilePath(nullptr);
  if (plat::file_exists(path)) {
    SaveFileImage image;
    // A save that cannot be read might be one that needs its play's file.
    if (ReadSaveFile(path, &image, false) != SaveFileRead::kOk ||
        image.entrySize() != kSaveEntrySize)
      return;
    for (uint32_t e = 0; e < image.count(); ++e) {
      uint8_t entry[kSaveEntrySize];
      GameSaveRecord record;
      if (!image.ReadEntry(e, entry) || !OpenSaveEntry(entry, &record)) return;
      kept.insert(uint32_t(record.flags[kFlagReturnFile]));
    }
  }
  RemoveReturnPointFiles(folder, kept);
}
