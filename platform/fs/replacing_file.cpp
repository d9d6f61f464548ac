// ReplacingFile: whole-file replacement through a temporary beside the target.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fs/fs.h"
#include "platform/fs/fs_operations.h"

namespace plat {
namespace {

// Writes the new contents to a temporary in the target's own folder and renames it over the
// target, so the old file stays whole until commit succeeds. open creates the temporary, write
// gathers appended bytes in pending_, write_at patches at an offset, and commit flushes, syncs,
// closes and renames. The first write error stays in failure_ and makes later writes, sync and
// commit fail until the next open. abandon, also run by the destructor and by open, drops an
// unfinished temporary. remove_abandoned clears those left by processes that ended.
std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool set_error(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// The process id of a temporary's name ".tmp-<pid>-<serial>", 0 when the name is not one.
long temporary_owner(const char* name) {
  if (std::strncmp(name, ".tmp-", 5) != 0) return 0;
  const char* p = name + 5;
  long pid = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9' && pid < 1L << 30) pid = pid * 10 + (*p++ - '0');
  // Both numbers need at least one digit and nothing may follow the second: ".tmp-123-4" gives
  // 123, while ".tmp-123-" and ".tmp-123-4x" give 0.
  if (p == digits || *p++ != '-' || !(*p >= '0' && *p <= '9')) return 0;
  while (*p >= '0' && *p <= '9') ++p;
  return *p == 0 ? pid : 0;
}

}  // namespace

FileFailure file_failure_of_errno(int error_number) {
  switch (error_number) {
    case 0:
      return FileFailure::none;
    case ENOSPC:
    case EDQUOT:
      return FileFailure::no_space;
    // The temporary is opened with O_CREAT, so a missing name there means a missing folder, not a
    // missing file.
    case ENOENT:
      return FileFailure::folder_missing;
    case ENOTDIR:
      return FileFailure::not_a_folder;
    case EISDIR:
      return FileFailure::is_a_folder;
    case EACCES:
    case EPERM:
      return FileFailure::denied;
    case EROFS:
      return FileFailure::read_only;
    default:
      return FileFailure::other;
  }
}

bool ReplacingFile::fail(std::string* error, const std::string& why, FileFailure kind) {
  kind_ = kind;
  return set_error(error, why);
}

bool ReplacingFile::fail_errno(std::string* error, int error_number) {
  return fail(error, std::strerror(error_number), file_failure_of_errno(error_number));
}

// Returns how many files were really deleted; a folder that cannot be opened counts as 0.
size_t ReplacingFile::remove_abandoned(const std::string& os_folder) {
  DIR* dir = ::opendir(os_folder.c_str());
  if (!dir) return 0;
  size_t removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    const long pid = temporary_owner(e->d_name);
    // A writer still running (this process or another game over the same folder) keeps its own.
    if (pid <= 0 || pid == long(::getpid()) || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
      continue;
    const std::string path = os_folder + "/" + e->d_name;
    struct stat st;
    // lstat does not follow links, so a symbolic link or folder that happens to have such a name
    // is left alone.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
      ++removed;
  }
  ::closedir(dir);
  return removed;
}

ReplacingFile::~ReplacingFile() {
  abandon();
}

// Starts from a clean state even after an earlier failure, and drops a replacement still in
// progress. On false nothing is open and the target is untouched.
bool ReplacingFile::open(const std::string& os_path, std::string* error, unsigned new_file_mode) {
  abandon();
  failure_.clear();
  kind_ = FileFailure::none;
  pending_.clear();
  size_ = written_ = 0;
  synced_ = false;
  if (os_path.empty() || os_path.back() == '/') return fail(error, "no file name", FileFailure::other);
  struct stat st;
  const bool replacing = ::stat(os_path.c_str(), &st) == 0;
  if (replacing && S_ISDIR(st.st_mode)) return fail(error, "is a folder", FileFailure::is_a_folder);
  // The new contents keep the old file's permissions: a private file stays private.
  const mode_t keepMode = replacing ? st.st_mode & 07777 : 0;
  // st is reused for the folder from here on, so the old file's mode had to be taken before.
  const std::string folder = folder_of(os_path);
  // A file standing where the folder should be is not a missing folder: the player would look
  // for nothing to create.
  if (::stat(folder.c_str(), &st) != 0) {
    if (errno == ENOTDIR)
      return fail(error, "a file stands in the path of the folder " + folder, FileFailure::not_a_folder);
    return fail(error, "the folder " + folder + " does not exist", FileFailure::folder_missing);
  }
  if (!S_ISDIR(st.st_mode))
    return fail(error, folder + " is a file, not a folder", FileFailure::not_a_folder);
  // A name of its own per call (two writers of one target never share a temporary), hidden and
  // short so that a target name near the length limit still leaves room.
  static std::atomic<unsigned> serial{0};
  const std::string prefix = os_path.rfind('/') == std::string::npos ? std::string() : folder + "/";
  // Only a name already taken leads to another try, each with a new serial. A leftover of an ended
  // process that had the same process id can cause this.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = prefix + ".tmp-" + std::to_string(::getpid()) + "-" +
                       std::to_string(serial.fetch_add(1, std::memory_order_relaxed));
    // O_EXCL makes sure the file is new. When replacing, it starts readable by its owner only, and
    // fchmod then sets the old mode exactly, since the umask applies to the mode given to open but
    // not to fchmod.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    replacing ? 0600 : mode_t(new_file_mode & 07777));
    if (fd >= 0) {
      if (replacing) ::fchmod(fd, keepMode);
      fd_ = fd;
      temp_ = temp;
      target_ = os_path;
      // open still succeeds here; the failure shows at the first write, sync or commit, as a full
      // disk would.
      if (fs_internal::take_injected_failure(os_path)) {
        failure_ = "injected write failure";
        kind_ = FileFailure::other;
      }
      return true;
    }
    if (errno != EEXIST) return fail_errno(error, errno);
  }
  return fail(error, "no free temporary name", FileFailure::other);
}

// pwrite may take only part of the data: if 60 of 100 bytes go out, the loop goes on with 40 bytes
// at offset + 60. An interrupted call is repeated. size_ and written_ are left to the callers.
bool ReplacingFile::write_through(uint64_t offset, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::pwrite(fd_, p, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : ENOSPC;  // a write of nothing: the device is full
      failure_ = n < 0 ? std::strerror(e) : "nothing written";
      kind_ = file_failure_of_errno(e);
      return false;
    }
    p += n;
    size -= size_t(n);
    offset += uint64_t(n);
  }
  return true;
}

// written_ is the file offset where pending_ begins, so size_ equals written_ plus the pending
// bytes. With nothing pending, the result still reports an earlier failure.
bool ReplacingFile::flush() {
  if (pending_.empty()) return failure_.empty();
  const bool ok = write_through(written_, pending_.data(), pending_.size());
  written_ += pending_.size();
  pending_.clear();
  return ok;
}

// Gathered bytes go out first, so that a patch over them is not overwritten by a later flush.
bool ReplacingFile::write_at(uint64_t offset, const void* data, size_t size) {
  if (fd_ < 0 || !failure_.empty() || !flush()) return false;
  synced_ = false;
  if (!write_through(offset, data, size)) return false;
  // Only a write past the end moves the append position: with size_ 100, four bytes at 8 leave it
  // at 100, and four bytes at 98 move it to 102.
  if (offset + size > size_) size_ = written_ = offset + size;
  return true;
}

// True may only mean that the bytes were gathered. Up to 65535 stay in memory, so their write
// error can first appear in a later write, sync or commit.
bool ReplacingFile::write(const void* data, size_t size) {
  constexpr size_t kGather = size_t(1) << 16;
  if (fd_ < 0 || !failure_.empty()) return false;
  synced_ = false;
  pending_.append(static_cast<const char*>(data), size);
  size_ += size;
  return pending_.size() < kGather || flush();
}

bool ReplacingFile::sync(std::string* error) {
  if (fd_ < 0) return fail(error, "nothing open", FileFailure::other);
  // write_through has already set kind_, so only the text is passed on.
  if (!flush()) return set_error(error, failure_);
  if (synced_) return true;
  if (::fsync(fd_) != 0) {
    const int e = errno;
    failure_ = std::strerror(e);
    return fail(error, failure_, file_failure_of_errno(e));
  }
  synced_ = true;
  return true;
}

// The contents are synced before the rename; otherwise a power loss could leave the target's name
// on a file with missing data. Whatever the result, the temporary is closed and no longer owned
// afterwards.
bool ReplacingFile::commit(std::string* error) {
  if (fd_ < 0) return fail(error, "nothing open", FileFailure::other);
  if (!flush()) {
    std::string why = failure_;
    abandon();
    return set_error(error, why);
  }
  std::string why;
  FileFailure kind = FileFailure::other;
  auto failed = [&](int e) {
    why = std::strerror(e);
    kind = file_failure_of_errno(e);
  };
  if (!synced_ && ::fsync(fd_) != 0) failed(errno);
  // close runs even after a failed fsync so that the descriptor is not leaked, but the first error
  // is the one reported.
  if (::close(fd_) != 0 && why.empty()) failed(errno);
  fd_ = -1;
  // An empty why means that all went well so far, so a replacement that failed earlier uses up no
  // operation number.
  if (why.empty() && !fs_internal::begin_operation()) why = "stopped before putting the file in place";
  if (why.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) failed(errno);
  if (!why.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
    return fail(error, why, kind);
  }
  temp_.clear();
  // The rename itself is durable only once the folder is synced.
  int dfd = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The target is already replaced here, so a folder that cannot be opened or synced does not turn
  // the result into a failure.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// After a commit fd_ is -1 and temp_ is empty, so the destructor's call removes nothing. failure_
// and kind_ are kept for the caller to read.
void ReplacingFile::abandon() {
  pending_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace plat
