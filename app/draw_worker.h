// The draw thread: one worker that composes a frame each time the game thread asks, so that no
// thread is made per frame. Stopped (and joined) before the application object goes.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class DrawWorker {
 public:
  explicit DrawWorker(std::function<void()> frame) : m_frame(std::move(frame)) {}
  ~DrawWorker() { Stop(); }
  DrawWorker(const DrawWorker&) = delete;
  DrawWorker& operator=(const DrawWorker&) = delete;

  // Hands one frame to the worker, starting it first when needed; false when no thread could
  // be started. The caller has marked the draw busy; the frame clears that mark itself.
  bool Start();
  // Waits for the frame in hand, if any, and ends the worker.
  void Stop();

 private:
  void Run();

  std::function<void()> m_frame;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_pending = false;
  bool m_stop = false;
  std::thread m_drawThread;
};
