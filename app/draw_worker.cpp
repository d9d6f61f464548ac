// The draw thread's worker loop.
#include "app/draw_worker.h"

#include <system_error>

bool DrawWorker::Start() {
  std::unique_lock<std::mutex> lock(m_lock);
  if (!m_drawThread.joinable()) {
    m_stop = false;
    try {
      m_drawThread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      return false;
    }
  }
  m_pending = true;
  lock.unlock();
  m_wake.notify_one();
  return true;
}

void DrawWorker::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_drawThread.joinable()) return;
    m_stop = true;
  }
  m_wake.notify_one();
  m_drawThread.join();
}

void DrawWorker::Run() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_wake.wait(lock, [this] { return m_pending || m_stop; });
    // A frame in hand is drawn before the worker ends, so its busy mark is cleared.
    if (m_pending) {
      m_pending = false;
      lock.unlock();
      m_frame();
      lock.lock();
      continue;
    }
    return;
  }
}
