// What the parts of the window core share among themselves (the backends see window_internal.h):
// the live set, the queues of each thread and the helpers that work under the state lock.
#pragma once

#include <set>
#include <thread>

#include "platform/window/window_internal.h"

namespace plat {

using Lock = std::unique_lock<std::recursive_mutex>;

// The live window records (state lock held).
std::set<WindowHandle>& live_set_locked();
// The queue of that thread, created on first use (state lock held).
ThreadQueue& queue_of_locked(std::thread::id tid);
// Forgets the messages posted to a window being destroyed (state lock held).
void drop_posted_locked(WindowHandle w);
// Whether the thread has a message, a sent call, a quit or a paint waiting (state lock held).
bool has_pending_locked(ThreadQueue& q);

inline LParam make_lparam(int lo, int hi) {
  return LParam(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16));
}

}  // namespace plat
