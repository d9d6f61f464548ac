// The run loop: one frame per tick of the 16 ms frame timer, the message queue drained after
// each frame and whenever a message arrives.
#include <thread>

#include "app/quillon.h"
#include "platform/window/window.h"

namespace {

constexpr uint32_t kFramePeriodMs = 16;

}  // namespace

bool CQuillon::StartFrameTimer() {
  if (!frameTimer.start(kFramePeriodMs, &timerEvent)) {
    timerId = 0;
    return false;
  }
  timerId = 1;
  return true;
}

void CQuillon::StopFrameTimer() {
  frameTimer.stop();
  timerId = 0;
}

int CQuillon::Run(void* instance, void* previous, char* commandLine, int show) {
  if (!InitInstance(instance, previous, commandLine, show)) return -1;
  auto drain = [this] {
    while (!m_quit && PumpPeekMessage()) {
    }
  };
  uint32_t lastFrame = plat::tick_count_ms();
  while (!m_quit) {
    if (timerId != 0) {
      // A tick during a frame or the drain leaves the event set, so the next wait returns at
      // once; ticks never queue up.
      const int r = plat::wait_event_or_message(&timerEvent, plat::kInfinite);
      if (r == plat::kWaitEvent) {
        UpdateGameStage();
        CallService(services.frameFinished);
        drain();
      } else if (r == plat::kWaitMessage) {
        drain();
      } else {
        OnIdle();
        std::this_thread::yield();
      }
      continue;
    }
    // Without a timer the millisecond clock paces the frames, so the game still runs and can
    // quit (the quit sequence is a stage). A slow frame delays the next; nothing catches up.
    const uint32_t now = plat::tick_count_ms();
    if (now - lastFrame >= kFramePeriodMs) {
      lastFrame = now;
      UpdateGameStage();
      CallService(services.frameFinished);
    }
    drain();
    OnIdle();
    if (m_quit) break;
    const uint32_t spent = plat::tick_count_ms() - lastFrame;
    if (spent < kFramePeriodMs) plat::wait_event_or_message(nullptr, kFramePeriodMs - spent);
  }
  return ExitInstance();
}
