// Files and folders at the OS boundary. Paths inside the program are CP932 text with '\' as the
// separator and are matched without regard to case, as the game data expects; here they become
// UTF-8 paths with '/' and each component that does not exist as written is looked up
// case-insensitively in its folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The OS path (UTF-8, '/') of a program path (CP932, '\'), with every component that does not
// exist as written replaced by the first case-insensitive match in its folder (sorted order).
// Components that match nothing are kept as converted, so the result also names new files.
std::string to_os_path(std::string_view program_path);
// The program path of an OS path: the one place where OS names become program text.
std::string from_os_path(std::string_view os_path);

enum class OpenMode {
  kRead,       // existing file, reading only
  kWrite,      // created or truncated, writing only
  kReadWrite,  // existing file, reading and writing
  kAppend,     // created when missing, kept when present, every write goes to its end
};

enum class SeekOrigin { kBegin = 0, kCurrent = 1, kEnd = 2 };

// One open file. Not copyable; closing happens on destruction.
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  bool open(std::string_view program_path, OpenMode mode);
  void close();
  bool is_open() const { return fd_ >= 0; }

  // Bytes transferred (short only at the end of the file), or -1 on an error.
  int64_t read(void* buffer, int64_t count);
  int64_t write(const void* buffer, int64_t count);
  // The new position, or -1 when the move is refused (negative result, error).
  int64_t seek(int64_t offset, SeekOrigin origin);
  int64_t tell() const;
  // Size in bytes, or -1 when nothing is open.
  int64_t size() const;
  // Pushes written data to the storage device.
  bool sync();

 private:
  int fd_ = -1;
};

bool file_exists(std::string_view program_path);  // a file or a folder
bool is_directory(std::string_view program_path);
bool delete_file(std::string_view program_path);
// Moves a file, replacing an existing target in one step.
bool rename_file(std::string_view from, std::string_view to);
// A second name for an existing file (the same contents, no copy); false when name exists.
bool link_file(std::string_view existing, std::string_view name);
// Creates one folder; an existing folder counts as success.
bool create_directory(std::string_view program_path);

struct DirEntry {
  std::string name;  // program text, no folder part
  bool is_directory = false;
  // A plain file under its own name: neither a folder nor a link (to anything).
  bool is_regular = false;
  int64_t size = 0;
};
// The entries of a folder whose names match a wildcard pattern ('*' any run, '?' one byte,
// letters without regard to case; empty pattern = "*"), without "." and "..", sorted by name
// byte order so that every caller sees the same order.
std::vector<DirEntry> list_directory(std::string_view folder, std::string_view pattern);

std::string current_directory();  // program text
bool set_current_directory(std::string_view program_path);

// What kind of cause stopped a write, so that a caller can say it in its own words; `other`
// leaves only the system's text.
enum class FileFailure { none, no_space, folder_missing, not_a_folder, is_a_folder, denied,
                         read_only, other };
// The kind of an errno value of a failed write.
FileFailure file_failure_of_errno(int error_number);

// Writes a whole file so that a reader sees either the old or the new contents: a temporary
// file beside it is written, synced and renamed over it (ReplacingFile below).
bool write_file_atomic(std::string_view program_path, const void* data, size_t size);
// The same with the cause of a failure in *error ("No space left on device").
bool write_file_atomic(std::string_view program_path, const void* data, size_t size,
                       std::string* error, FileFailure* kind = nullptr);

}  // namespace plat

namespace plat {

// A file written under a temporary name in its target's folder and put in place in one step:
// commit() flushes it to the storage device, renames it over the target and syncs the folder.
// Until then the target is untouched; a writer destroyed without commit() removes its
// temporary, so a full disk or an abandoned write never leaves a partial file behind. Takes an
// OS path (UTF-8, '/'), as given by the user; program paths go through to_os_path first.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // False with the cause in *error (the folder is missing, not writable...). A file that does not
  // exist yet is created with new_file_mode (before the umask); a replaced one keeps its own.
  bool open(const std::string& os_path, std::string* error = nullptr,
            unsigned new_file_mode = 0644);
  // Appends at the end (gathered into large writes, so many small pieces cost little); false
  // (and the writer keeps failing) once a write has failed.
  bool write(const void* data, size_t size);
  // Rewrites bytes already written (a header whose fields are known only at the end).
  bool write_at(uint64_t offset, const void* data, size_t size);
  uint64_t size() const { return size_; }
  // Pushes everything written so far to the storage device without putting the file in place,
  // so that a caller can learn that the write went through before it changes anything else.
  bool sync(std::string* error = nullptr);
  bool commit(std::string* error = nullptr);
  // Removes the temporary; the target stays as it was.
  void abandon();
  // The cause of the first failed write ("No space left on device"), empty when none failed.
  const std::string& failure() const { return failure_; }
  // The kind of the cause the last failed call gave (open, write, sync or commit).
  FileFailure failure_kind() const { return kind_; }
  // Removes the temporaries that writers of processes no longer running left in a folder (an
  // OS path) when they were killed: only regular files named as this class names them. Returns
  // how many went.
  static size_t remove_abandoned(const std::string& os_folder);

 private:
  bool flush();
  bool write_through(uint64_t offset, const void* data, size_t size);

  bool fail(std::string* error, const std::string& why, FileFailure kind);
  bool fail_errno(std::string* error, int error_number);

  int fd_ = -1;
  std::string target_, temp_, failure_;
  FileFailure kind_ = FileFailure::none;
  std::string pending_;  // appended bytes not yet written, from offset written_
  uint64_t size_ = 0, written_ = 0;
  bool synced_ = false;  // nothing was written since the last sync
};

}  // namespace plat
