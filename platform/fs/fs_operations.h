// The file layer's side of its test controls (fs_testing.h).
#pragma once

#include <string>

namespace plat::fs_internal {

// Called before each operation that changes a folder; false: the operation must not happen.
bool begin_operation();
// True once for the next replaced file named like the last component of os_path when a test
// armed a failure for that name.
bool take_injected_failure(const std::string& os_path);

}  // namespace plat::fs_internal
