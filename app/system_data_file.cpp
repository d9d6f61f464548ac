// "system.dat": read at start-up, written with ten rotating backups and a copy of the last file
// that loaded. The new file is complete on the storage device before any backup moves, and
// every step after that leaves either the old or the new file in place.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/ini_file.h"
#include "app/save_data.h"
#include "app/save_files.h"
#include "app/save_folder.h"
#include "app/script_flags.h"
#include "app/system_data.h"
#include "app/system_error.h"
#include "foundation/util.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/time/time.h"

namespace {

constexpr char kSystemFile[] = "system.dat";
constexpr char kLoadedCopy[] = "system.da_";
// Where a file that could not be used is kept, once, out of the backups' way.
constexpr char kDamagedCopy[] = "system.dat.damaged";
constexpr int kBackupCount = 10;
// A later layout may carry a longer header; nothing near this size is a system file.
constexpr uint64_t kSystemFileLimit = uint64_t(16) << 20;


std::string BackupName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "system.da%d", n);
  return name;
}

// Shifts backups 0..8 up one place (9 is dropped) and makes backup 0 the current file. Missing
// files are skipped; the current file stays in place throughout.
void RotateBackups(const char* folder) {
  const std::string current = SaveFolderPath(folder, kSystemFile);
  const std::string last = SaveFolderPath(folder, BackupName(kBackupCount - 1).c_str());
  if (plat::file_exists(last)) plat::delete_file(last);
  for (int n = kBackupCount - 2; n >= 0; --n) {
    const std::string from = SaveFolderPath(folder, BackupName(n).c_str());
    if (plat::file_exists(from))
      plat::rename_file(from, SaveFolderPath(folder, BackupName(n + 1).c_str()));
  }
  if (!plat::file_exists(current)) return;
  const std::string newest = SaveFolderPath(folder, BackupName(0).c_str());
  // A second name for the old file costs no copy; where links are not possible, a copy that
  // is put in place whole.
  if (!plat::link_file(current, newest)) CopyWholeFile(current, newest, kSystemFileLimit);
}

bool AnyGoodCopy(const char* folder) {
  if (plat::file_exists(SaveFolderPath(folder, kLoadedCopy))) return true;
  for (int n = 0; n < kBackupCount; ++n)
    if (plat::file_exists(SaveFolderPath(folder, BackupName(n).c_str()))) return true;
  return false;
}

}  // namespace

void SaveFiles::ResetAfterDamagedSystemData(const char* key) {
  const char* folder = m_parts.env.saveFolder.GetString();
  m_parts.system.resetAfterDamage = 1;
  const std::string current = SaveFolderPath(folder, kSystemFile);
  if (!plat::is_directory(current))
    plat::rename_file(current, SaveFolderPath(folder, kDamagedCopy));
  // The folder as the player's file manager shows it.
  const std::string where = plat::to_os_path(folder);
  const FormatArg args[] = {FormatArg(where.c_str()), FormatArg()};
  const CKMString what = MessageText(m_parts.messages, key);
  const CKMString reset =
      MessageText(m_parts.messages,
                  AnyGoodCopy(folder) ? "fileSysSaveFileResetBackups" : "fileSysSaveFileReset");
  char text[1024];
  const size_t n = FormatArgList(text, sizeof text, reset.GetString(), args, 1);
  text[Utf8CompleteLength(text, n)] = 0;
  const std::string shown = std::string(what.GetString()) + "\n\n" + text;
  m_parts.errors.Show(shown.c_str());
}

bool SaveFiles::WriteSystemData() {
  // Before the folders are known (a start that failed early) nothing was read that could be
  // kept, and a relative name would land in whatever folder is current.
  const char* folder = m_parts.env.saveFolder.GetString();
  if (!folder || !*folder) return false;
  // The window key belongs to the install folder's settings; with no install folder known there
  // is no such file, and a bare name would make one in whatever folder is current.
  const char* install = m_parts.env.installFolder.GetString();
  if (install && *install) {
    char ini[kMaxPath];
    PathJoin(ini, sizeof ini, install, "Quillon.ini");
    WriteIniString(ini, "general", "window", m_parts.env.windowed ? "true" : "false");
  }

  EnsureSaveFolder();
  const uint32_t playTime = m_parts.system.playTime + (plat::tick_count_ms() - m_startTime) / 1000;
  // The mark of a reset holds for the first write after it alone, so no file carries it on.
  const bool afterReset = m_parts.system.resetAfterDamage != 0;
  SystemData stored = m_parts.system;
  stored.resetAfterDamage = 0;
  const std::vector<uint8_t> bytes = EncodeSystemData(stored, m_parts.persistent, playTime,
                                                      MakeSaveSeed(plat::tick_count_ms()));
  plat::ReplacingFile out;
  const std::string path = SaveFolderPath(folder, kSystemFile);
  std::string cause = path.empty() ? "no file name" : "";
  bool written = !path.empty() && out.open(plat::to_os_path(path), &cause);
  if (written && !out.write(bytes.data(), bytes.size())) {
    cause = out.failure();
    written = false;
  }
  written = written && out.sync(&cause);
  // The first write after a reset leaves the backups as they are (the player's last good
  // settings, which the reset's box points to); from then on they rotate as always.
  if (written && !afterReset) RotateBackups(folder);
  if (!written || !out.commit(&cause)) {
    const plat::FileFailure kind = path.empty() ? plat::FileFailure::other : out.failure_kind();
    out.abandon();
    // The cause tells a full disk or a locked folder from a fault of the game, in the box's words.
    const std::string text =
        std::string(MessageText(m_parts.messages, "fileWriteSysSaveFileFailure").GetString()) +
        WriteCauseLine(m_parts.messages, kind, cause);
    m_parts.errors.Show(text.c_str());
    return false;
  }
  m_parts.system.resetAfterDamage = 0;
  return true;
}

bool SaveFiles::ReadSystemData() {
  m_host.ResetSystemData();
  const char* folder = m_parts.env.saveFolder.GetString();
  const std::string path = SaveFolderPath(folder, kSystemFile);
  std::vector<uint8_t> bytes;
  const WholeFileRead read = ReadWholeFile(path, kSystemFileLimit, &bytes);
  if (read == WholeFileRead::kAbsent) return false;
  if (read != WholeFileRead::kOk) {
    ResetAfterDamagedSystemData("fileReadSysSaveFileFailure");
    return false;
  }
  const SystemDataStatus status =
      DecodeSystemData(bytes.data(), bytes.size(), m_parts.env.title.GetString(),
                       m_parts.env.mode.GetString(), &m_parts.system, &m_parts.persistent);
  switch (status) {
    case SystemDataStatus::kLoaded:
      break;
    case SystemDataStatus::kTooSmall:
      ResetAfterDamagedSystemData("fileInvalidSysSaveFile");
      return false;
    case SystemDataStatus::kWrongTitle:
      ResetAfterDamagedSystemData("fileInvalidTitleSysSaveFile");
      return false;
    case SystemDataStatus::kWrongVersion:
      ResetAfterDamagedSystemData("fileInvalidVersinSysSaveFile");
      return false;
    case SystemDataStatus::kCorrupted: {
      // The player is asked to put a backup in place; the file stays for that.
      const std::string where = plat::to_os_path(folder);
      const FormatArg args[] = {FormatArg(where.c_str()), FormatArg()};
      char text[1024];
      const CKMString format = MessageText(m_parts.messages, "fileSysSaveFileCorrupted");
      const size_t n = FormatArgList(text, sizeof text, format.GetString(), args, 1);
      text[Utf8CompleteLength(text, n)] = 0;
      m_parts.errors.Show(text);
      std::exit(-1);
    }
    default:
      ResetAfterDamagedSystemData("fileReadSysSaveFileFailure");
      return false;
  }
  for (uint32_t i = 0; i < uint32_t(m_parts.persistent.globalFlags.size()); ++i)
    SetFlag(i, m_parts.persistent.globalFlags[i]);
  SetFlag(kFlagReminiscenceOpen, 1);
  m_host.SetLanguage(m_parts.system.languageCode);
  // A file of an earlier version written right after a reset still carries the mark: it is not
  // a good copy to go back to.
  if (!m_parts.system.resetAfterDamage)
    plat::write_file_atomic(SaveFolderPath(folder, kLoadedCopy), bytes.data(), bytes.size());
  return true;
}
