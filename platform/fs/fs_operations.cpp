// Numbering of the folder-changing operations and the failures that tests arm.
#include <cstdint>
#include <limits>
#include <mutex>

#include "platform/fs/fs_operations.h"
#include "platform/fs/fs_testing.h"

namespace plat {
namespace {

// Keeps one mutex-guarded record that both the file layer and the tests reach through controls().
// begin_operation numbers an allowed change and refuses it once count reaches limit.
// take_injected_failure uses up the armed name, and the test functions set or clear these fields.
struct Controls {
  std::mutex lock;
  uint64_t count = 0;
  uint64_t limit = std::numeric_limits<uint64_t>::max();
  std::string failName;
};

Controls& controls() {
  static Controls c;
  return c;
}

}  // namespace

namespace fs_internal {

bool begin_operation() {
  Controls& c = controls();
  std::lock_guard<std::mutex> hold(c.lock);
  if (c.count >= c.limit) return false;
  ++c.count;
  return true;
}

bool take_injected_failure(const std::string& os_path) {
  Controls& c = controls();
  std::lock_guard<std::mutex> hold(c.lock);
  if (c.failName.empty()) return false;
  // Only the last component is compared, so "a/b.dat" matches an armed "b.dat" in whatever folder.
  const size_t slash = os_path.rfind('/');
  const std::string name = slash == std::string::npos ? os_path : os_path.substr(slash + 1);
  if (name != c.failName) return false;
  c.failName.clear();
  return true;
}

}  // namespace fs_internal

namespace fs_testing {

uint64_t operation_count() {
  Controls& c = controls();
  std::lock_guard<std::mutex> hold(c.lock);
  return c.count;
}

void stop_after(uint64_t k) {
  Controls& c = controls();
  std::lock_guard<std::mutex> hold(c.lock);
  // Relative to the current count: with count 5 and k 2 the limit is 7, so two more operations
  // pass. A refused one leaves count at 7.
  c.limit = c.count + k;
}

void fail_next_write(const std::string& name) {
  Controls& c = controls();
  std::lock_guard<std::mutex> hold(c.lock);
  c.failName = name;
}

void reset() {
  Controls& c = controls();
  std::lock_guard<std::mutex> hold(c.lock);
  c.count = 0;
  c.limit = std::numeric_limits<uint64_t>::max();
  c.failName.clear();
}

}  // namespace fs_testing
}  // namespace plat
