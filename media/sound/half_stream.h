// CHalfStream, the streaming core of the sounds that play through two halves of one buffer: the
// buffer's start, half and stop events, a wake event for stop requests, and the thread that
// refills the free half, started and stopped under one lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "media/sound/ds_obj.h"
#include "platform/time/time.h"

class CHalfStream : public CDSBObj {
 public:
  CHalfStream();
  ~CHalfStream() override;

  uint32_t m_halfSize = 0;
  uint8_t m_notify = 0;  // the buffer's notification positions are set
  plat::Event m_startEvent;
  plat::Event m_halfEvent;
  plat::Event m_stopEvent;
  std::thread m_thread;
  std::atomic<uint8_t> m_running{0};
  std::atomic<uint8_t> m_stopRequest{0};
  std::atomic<uint8_t> m_loop{0};

 protected:
  // What a Play meets when the thread still runs.
  enum class WhenRunning {
    kRefuse,    // the call fails and the thread goes on unchanged
    kTakeLoop,  // the running thread takes the new loop setting
  };

  // Makes the streaming buffer of bytes and points its start, half and stop notifications at the
  // events. On failure the sound is freed.
  bool CreateHalves(CDSObj* device, const plat::WaveFormat* format, uint32_t bytes);
  // Starts the streaming thread. A thread that ended by itself is joined first; prepare (when
  // given) then runs with no thread alive and the loop setting in place, and false from it
  // starts nothing.
  bool StartStream(bool loop, WhenRunning whenRunning,
                   const std::function<bool()>& prepare = nullptr);
  // Asks the thread to stop, wakes it and waits for it; also joins a thread that ended by itself.
  void StopStream();
  // Runs action with no thread alive (joining one that ended by itself); false while one runs.
  bool WhileStopped(const std::function<bool()>& action);

  // The thread's work when a half has become free; false ends the stream.
  virtual bool OnFreeHalf(uint32_t half) = 0;
  // Called before the buffer starts, on the thread that starts the stream.
  virtual void OnStreamStart() {}

  // How often the thread also looks whether the buffer still plays (kInfinite: never).
  uint32_t m_pollMs = plat::kInfinite;

 private:
  void StreamLoop();

  plat::Event m_wakeEvent;
  std::mutex m_threadMutex;  // Play, PlayLoop, Rewind and Stop may come from different threads
};
