// The single-instance lock: a named lock held by one process at a time, released when the
// holder closes it or ends.
#pragma once

#include <string>

namespace plat {

enum class InstanceLockResult { acquired, already_held, failed };

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // The lock file is <runtime folder>/<escaped name>.lock; the runtime folder is
  // $XDG_RUNTIME_DIR, else /tmp/quillon-<uid>. The name is escaped to [A-Za-z0-9._-] so that
  // no name reaches outside that folder.
  InstanceLockResult acquire(const std::string& name);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The file acquire() uses for a name.
std::string instance_lock_path(const std::string& name);

}  // namespace plat
