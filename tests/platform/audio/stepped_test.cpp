// The stepped output of headless runs: each step mixes the clock's time since the last with the
// sample fraction carried, and returns only once a streaming thread has answered the step.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/time/time.h"

namespace {

class SteppedAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::use_virtual_clock(true);
    plat::AudioConfig c;
    c.backend = plat::AudioBackend::Stepped;
    plat::configure_audio(c);
    dev = plat::open_audio_device();
    ASSERT_TRUE(dev);
    ASSERT_EQ(dev->backend(), plat::AudioBackend::Stepped);
  }
  void TearDown() override {
    dev.reset();
    plat::configure_audio({});
    plat::use_virtual_clock(false);
  }
  // One 16 ms frame of the clock, then its step.
  static void Frame() {
    plat::advance_clock_ms(16);
    plat::step_audio();
  }
  std::unique_ptr<plat::SoundBuffer> Silence(uint32_t rate, uint32_t frames, uint32_t flags = 0) {
    const plat::WaveFormat f = plat::pcm_format(rate, 1, 16);
    return dev->create_buffer(flags, &f, frames * 2);
  }
  std::shared_ptr<plat::AudioDevice> dev;
};

TEST_F(SteppedAudio, ASoundOfLMillisecondsStopsInTheStepThatReachesIt) {
  for (uint32_t ms : {16u, 17u, 100u, 1500u, 1600u}) {
    auto b = Silence(22050, 22050 * ms / 1000);
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->play(false));
    uint32_t steps = 0;
    while (b->playing() && steps < 1000) {
      Frame();
      ++steps;
    }
    EXPECT_EQ(steps, (ms + 15) / 16) << ms;
  }
}

TEST_F(SteppedAudio, EachStepMixesItsShareWithTheFractionCarried) {
  // 16 ms at 44100 Hz is 705.6 frames: steps alternate between 705 and 706.
  auto b = Silence(44100, 44100);
  ASSERT_TRUE(b);
  ASSERT_TRUE(b->play(true));
  for (int k = 1; k <= 10; ++k) {
    Frame();
    EXPECT_EQ(b->position() / 2, uint32_t(k * 7056 / 10)) << k;
  }
  plat::step_audio();
  EXPECT_EQ(b->position() / 2, 7056u) << "no clock time, nothing mixed";
}

TEST_F(SteppedAudio, AStepReturnsOnlyOnceTheStreamingThreadHasAnsweredIt) {
  const uint32_t frames = 44100;  // one second; the notification at byte 44100 is 500 ms
  auto b = Silence(44100, frames, plat::kBufferCtrlPositionNotify);
  ASSERT_TRUE(b);
  plat::Event half, stop;
  const plat::BufferNotification list[] = {{frames, &half}, {plat::kNotifyStop, &stop}};
  ASSERT_TRUE(b->set_notifications(list, 2));
  std::atomic<int> answered{0};
  std::atomic<bool> quit{false};
  std::thread streamer([&] {
    plat::Event* events[] = {&half, &stop};
    while (!quit.load()) {
      if (plat::wait_any(events, 2, plat::kInfinite) != 0) continue;
      // Slow on purpose, in real time: the step must wait for it.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      answered.fetch_add(1);
    }
  });
  b->set_served(true);
  ASSERT_TRUE(b->play(true));
  int steps = 0;
  while (answered.load() == 0 && steps < 100) {
    Frame();
    ++steps;
    if (steps < 32) {
      EXPECT_EQ(answered.load(), 0) << steps;
    }
  }
  EXPECT_EQ(steps, 32) << "the half is reached in the 32nd step and answered within it";
  quit.store(true);
  b->stop();
  streamer.join();
}

}  // namespace
