// The half-buffer streaming thread: one loop answers the buffer's notifications for every
// streamed sound.
#include "media/sound/half_stream.h"

#include <memory>

#include "foundation/util.h"

namespace {
constexpr uint64_t kSlowStopUs = 2000000;
}  // namespace

CHalfStream::CHalfStream() = default;

CHalfStream::~CHalfStream() {
  // A derived sound stops its thread in its own destructor; this one is the last guard.
  StopStream();
  // The buffer's notifications name these events, which go before the base part does: the
  // buffer must go first, so that no notification still on its way can reach them.
  m_buffer.reset();
}

bool CHalfStream::CreateHalves(CDSObj* device, const plat::WaveFormat* format, uint32_t bytes) {
  if (!device || !device->CreateStreamingBuffer(this, format, bytes)) return false;
  m_halfSize = bytes / 2;
  const plat::BufferNotification list[] = {
      {0, &m_startEvent}, {m_halfSize, &m_halfEvent}, {plat::kNotifyStop, &m_stopEvent}};
  if (!m_buffer->set_notifications(list, 3)) {
    Free();
    return false;
  }
  m_notify = 1;
  return true;
}

bool CHalfStream::StartStream(bool loop, WhenRunning whenRunning,
                              const std::function<bool()>& prepare) {
  std::lock_guard<std::mutex> lock(m_threadMutex);
  if (m_running) {
    if (whenRunning == WhenRunning::kRefuse) return false;
    m_loop = loop ? 1 : 0;
    m_stopRequest = 0;
    return true;
  }
  if (m_thread.joinable()) m_thread.join();  // ended by itself
  m_loop = loop ? 1 : 0;
  m_stopRequest = 0;
  if (prepare && !prepare()) return false;
  m_running = 1;  // before the thread exists, so that a Stop right now waits for it
  m_wakeEvent.reset();
  // The buffer starts before Play returns, so a sound is playing from the caller's moment on
  // however late its thread is scheduled.
  if (m_buffer) {
    OnStreamStart();
    m_startEvent.reset();
    m_halfEvent.reset();
    m_stopEvent.reset();
    m_buffer->set_served(true);
    m_buffer->play(true);
  }
  try {
    // Headless runs keep the thread in step with the virtual clock: a half refilled, or the end
    // of the sound taken, before the game's frame asks whether it plays.
    auto follower = std::make_unique<plat::ClockFollower>();
    m_thread = std::thread([this, f = std::move(follower)] {
      f->bind();
      StreamLoop();
    });
  } catch (...) {
    if (m_buffer) {
      m_buffer->stop();
      m_buffer->set_served(false);
    }
    m_running = 0;
    return false;
  }
  return true;
}

void CHalfStream::StopStream() {
  std::lock_guard<std::mutex> lock(m_threadMutex);
  if (!m_thread.joinable()) return;
  m_stopRequest = 1;
  m_wakeEvent.set();
  const uint64_t start = plat::now_us();
  m_thread.join();
  if (plat::now_us() - start > kSlowStopUs)
    DebugLog("警告：再生スレッドの停止に時間がかかった\n");
  m_running = 0;
}

bool CHalfStream::WhileStopped(const std::function<bool()>& action) {
  std::lock_guard<std::mutex> lock(m_threadMutex);
  if (m_running) return false;
  if (m_thread.joinable()) m_thread.join();
  return action();
}

void CHalfStream::StreamLoop() {
  if (!m_buffer) {
    m_running = 0;
    return;
  }
  plat::Event* events[] = {&m_startEvent, &m_halfEvent, &m_stopEvent, &m_wakeEvent};
  for (;;) {
    const int which = plat::wait_any(events, 4, m_pollMs);
    if (which == 0 || which == 1) {
      // Start reached: half 1 is free; half reached: half 0 is free. A stop request met here
      // still refills first: a later Play resumes inside the other half and then plays this one,
      // which must not hold what has just played.
      const bool stopping = m_stopRequest;
      const bool ok = OnFreeHalf(which == 0 ? 1 : 0);
      if (stopping || !ok) break;
    } else if (which == 3) {
      if (m_stopRequest) break;
    } else if (which == plat::kWaitTimeout) {
      if (m_stopRequest || !m_buffer->playing()) break;
    } else {
      break;  // stopped, or a failed wait
    }
  }
  m_buffer->stop();
  m_buffer->set_served(false);
  m_startEvent.reset();
  m_halfEvent.reset();
  m_stopEvent.reset();
  m_running = 0;
}
