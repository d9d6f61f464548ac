// The single-instance lock over flock(2): the kernel drops the lock when the holder ends, so a
// crashed instance never blocks the next start.
#include "platform/instance/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace plat {

namespace {

// Letters, digits, '.' and '-' stay; every other byte becomes _XX, so distinct names stay
// distinct and none can name a folder or reach outside the runtime folder.
std::string escape_name(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '-';
    if (plain) {
      out += char(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "_%02X", c);
      out += buf;
    }
  }
  if (out.empty()) out = "_";
  if (out == "." || out == "..") out = out == "." ? "_2E" : "_2E_2E";
  // File names have a length limit; long names keep a prefix and a hash of the whole name.
  if (out.size() > 200) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    char buf[20];
    std::snprintf(buf, sizeof buf, "-%016llx", static_cast<unsigned long long>(h));
    out = out.substr(0, 180) + buf;
  }
  return out;
}

std::string runtime_folder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg == '/') return xdg;
  std::string dir = "/tmp/quillon-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return dir;
  return dir;
}

}  // namespace

std::string instance_lock_path(const std::string& name) {
  return runtime_folder() + "/" + escape_name(name) + ".lock";
}

InstanceLock::~InstanceLock() {
  release();
}

InstanceLockResult InstanceLock::acquire(const std::string& name) {
  release();
  std::string path = instance_lock_path(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return InstanceLockResult::failed;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    close(fd);
    return err == EWOULDBLOCK ? InstanceLockResult::already_held : InstanceLockResult::failed;
  }
  fd_ = fd;
  return InstanceLockResult::acquired;
}

void InstanceLock::release() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

}  // namespace plat
