// Whole-file reads and copies of the save folder's files, and the folder itself kept usable:
// made again when it went away, cleared of what killed writes left.
#include "app/save_folder.h"

#include "app/config.h"
#include "app/save_files.h"

#include "foundation/max_path.h"
#include "foundation/util.h"
#include "platform/fs/fs.h"
#include "platform/profile/profile.h"

std::string SaveFolderPath(const char* folder, const char* name) {
  if (!name || !name[0]) return std::string();
  if (name[0] == '/' || name[0] == '\\') return name;
  char path[kMaxPath];
  if (!PathJoin(path, sizeof path, folder ? folder : "", name)) return std::string();
  return path;
}

WholeFileRead ReadWholeFile(const std::string& path, uint64_t limit, std::vector<uint8_t>* out) {
  plat::File file;
  if (path.empty() || !file.open(path, plat::OpenMode::kRead))
    return plat::file_exists(path) ? WholeFileRead::kFailed : WholeFileRead::kAbsent;
  const int64_t size = file.size();
  if (size < 0) return WholeFileRead::kFailed;
  if (uint64_t(size) > limit) return WholeFileRead::kTooLarge;
  out->resize(size_t(size));
  if (size > 0 && file.read(out->data(), size) != size) return WholeFileRead::kFailed;
  return WholeFileRead::kOk;
}

bool CopyWholeFile(const std::string& from, const std::string& to, uint64_t limit) {
  if (from.empty() || to.empty() || plat::to_os_path(from) == plat::to_os_path(to)) return false;
  std::vector<uint8_t> bytes;
  return ReadWholeFile(from, limit, &bytes) == WholeFileRead::kOk &&
         plat::write_file_atomic(to, bytes.data(), bytes.size());
}

bool SaveFiles::EnsureSaveFolder() {
  const char* folder = m_parts.env.saveFolder.GetString();
  if (!folder || !*folder) return false;
  return plat::is_directory(folder) || CreateDirectoryRecursive(folder);
}

void SaveFiles::RemoveAbandonedTemporaries() {
  const char* folder = m_parts.env.saveFolder.GetString();
  if (folder && *folder) plat::ReplacingFile::remove_abandoned(plat::to_os_path(folder));
  // The store of the current user is the one the game writes.
  const std::string store = plat::profile_file(plat::ProfileRoot::current_user);
  const size_t slash = store.rfind('/');
  if (slash != std::string::npos && slash > 0)
    plat::ReplacingFile::remove_abandoned(store.substr(0, slash));
}

void SaveFiles::DeleteGameFiles() {
  const char* folder = m_parts.env.saveFolder.GetString();
  if (!folder || !*folder || !plat::is_directory(folder)) return;
  plat::delete_file(SaveFilePath(nullptr));
  // Every thumbnail, also one of a slot number this build no longer has.
  for (const plat::DirEntry& e : plat::list_directory(folder, "thumb*.thm")) {
    if (e.is_regular) plat::delete_file(SaveFolderPath(folder, e.name.c_str()));
  }
  for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) {
    const std::string path = ExtraDataPath(slot);
    if (!plat::is_directory(path)) plat::delete_file(path);
  }
}
