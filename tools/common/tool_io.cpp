// File access for the authoring tools.
#include "tools/common/tool_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fs/fs.h"

namespace tools {

std::string cause_of(int error_number) {
  switch (error_number) {
    case ENOENT:
      return "no such file";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EISDIR:
      return "is a folder";
    case ENOTDIR:
      return "a part of the path is not a folder";
    default:
      return std::strerror(error_number);
  }
}

bool wants_help(int argc, char** argv) {
  // Starts at 1 because argv[0] is the program's own name.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::open(const std::string& os_path, std::string* error) {
  // An object can be opened again; the earlier descriptor is closed first so that it does not
  // leak.
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(os_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    *error = os_path + ": " + cause_of(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = os_path + ": " + (S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file");
    ::close(fd_);
    // Back to -1 so that the destructor does not close a number the system may since have given to
    // another file.
    fd_ = -1;
    return false;
  }
  size_ = uint64_t(st.st_size);
  device_ = uint64_t(st.st_dev);
  inode_ = uint64_t(st.st_ino);
  return true;
}

std::string InputFile::program_path() const {
  // The path holds only in this process and while this object keeps its descriptor open.
  return plat::from_os_path("/proc/self/fd/" + std::to_string(fd_));
}

bool InputFile::is_same_file(const std::string& os_path) const {
  struct stat st;
  // Device and inode together identify a file, and stat follows symbolic links, so hard links
  // match as well. The open descriptor keeps the inode from being reused. False when nothing is
  // open or the path cannot be examined.
  return fd_ >= 0 && ::stat(os_path.c_str(), &st) == 0 && uint64_t(st.st_dev) == device_ &&
         uint64_t(st.st_ino) == inode_;
}

bool read_file(const std::string& os_path, std::vector<uint8_t>* out, std::string* error) {
  InputFile in;
  if (!in.open(os_path, error)) return false;
  out->clear();
  // The size seen at opening is only a hint; the loop reads until read returns 0, so a file that
  // has grown since is still read to its end.
  out->reserve(size_t(in.size()));
  uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(in.descriptor(), buf, sizeof buf);
    // A signal interrupted the read before any byte arrived, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = os_path + ": " + cause_of(errno);
      return false;
    }
    if (n == 0) return true;
    out->insert(out->end(), buf, buf + n);
  }
}

bool write_file(const std::string& os_path, const void* data, size_t size, std::string* error) {
  plat::ReplacingFile out;
  std::string why;
  if (!out.open(os_path, &why) || !out.write(data, size) || !out.commit(&why)) {
    // Only open and commit fill `why`; after a failed write it is still empty and the cause comes
    // from the file object.
    if (why.empty()) why = out.failure();
    *error = os_path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace tools
