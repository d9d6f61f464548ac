// The size of the system's path and file-name buffers, the terminating NUL included.
#pragma once

#include <cstddef>

constexpr size_t kMaxPath = 260;
