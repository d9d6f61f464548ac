// The stepped output's sound capture: what the steps mix lands in a WAVE file that reads whole
// after every step, and the tone finder of the test support hears each tone at its level.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/time/time.h"
#include "tests/support/sound_capture.h"
#include "tests/support/test_env.h"

namespace {

class SoundCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::use_virtual_clock(true);
    plat::AudioConfig c;
    c.backend = plat::AudioBackend::Stepped;
    c.capture_path = (dir.path() / "sound.wav").string();
    plat::configure_audio(c);
    dev = plat::open_audio_device();
    ASSERT_TRUE(dev);
  }
  void TearDown() override {
    dev.reset();
    plat::configure_audio({});
    plat::use_virtual_clock(false);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      plat::advance_clock_ms(16);
      plat::step_audio();
    }
  }
  testenv::CapturedSound Read() {
    testenv::CapturedSound s;
    std::string error;
    EXPECT_TRUE(testenv::read_wav(dir.path() / "sound.wav", &s, &error)) << error;
    return s;
  }
  // A looping buffer at the device's format holding a sum of sines (hz, amplitude 0..1).
  std::unique_ptr<plat::SoundBuffer> Tones(const std::vector<std::pair<double, double>>& tones) {
    const int rate = dev->rate(), channels = dev->channels();
    const plat::WaveFormat f = plat::pcm_format(uint32_t(rate), uint16_t(channels), 16);
    std::vector<int16_t> pcm(size_t(rate) * size_t(channels));  // one second
    for (size_t i = 0; i < pcm.size() / size_t(channels); ++i) {
      double v = 0;
      for (auto [hz, amplitude] : tones) v += amplitude * std::sin(2 * M_PI * hz * double(i) / rate);
      for (int c = 0; c < channels; ++c) pcm[i * size_t(channels) + size_t(c)] = int16_t(v * 32767);
    }
    auto b = dev->create_buffer(plat::kBufferCtrlVolume, &f, uint32_t(pcm.size() * 2));
    if (b) b->write(0, pcm.data(), uint32_t(pcm.size() * 2));
    return b;
  }
  testenv::TempDir dir;
  std::shared_ptr<plat::AudioDevice> dev;
};

TEST_F(SoundCapture, HoldsEveryMixedFrameAndReadsWholeAfterEachStep) {
  auto b = Tones({{440, 0.5}});
  ASSERT_TRUE(b);
  Frames(3);  // silence before the sound starts
  ASSERT_TRUE(b->play(true));
  std::vector<int16_t> source(size_t(dev->rate()) * size_t(dev->channels()));
  ASSERT_TRUE(b->read(0, source.data(), uint32_t(source.size() * 2)));
  for (int k = 1; k <= 5; ++k) {
    Frames(10);
    const testenv::CapturedSound s = Read();
    EXPECT_EQ(dev->rate(), s.rate);
    EXPECT_EQ(dev->channels(), s.channels);
    // 16 ms a frame, the fraction of a sample carried to the next step.
    EXPECT_EQ(size_t(uint64_t(3 + 10 * k) * 16 * uint64_t(s.rate) / 1000), s.frames()) << k;
  }
  const testenv::CapturedSound s = Read();
  const size_t silent = size_t(3 * 16 * s.rate / 1000) * size_t(s.channels);
  for (size_t i = 0; i < silent; ++i) ASSERT_EQ(0, s.samples[i]) << i;
  // At full volume the mix is the buffer itself.
  for (size_t i = 0; i + silent < s.samples.size() && i < source.size(); ++i)
    ASSERT_EQ(source[i], s.samples[silent + i]) << i;
}

TEST_F(SoundCapture, TheToneFinderHearsEachToneAtItsLevelAndFollowsTheVolume) {
  auto b = Tones({{440, 0.4}, {523, 0.1}});
  ASSERT_TRUE(b);
  ASSERT_TRUE(b->play(true));
  Frames(20);
  ASSERT_TRUE(b->set_volume(-600));  // -6 dB: half the amplitude
  Frames(20);
  b->stop();
  Frames(20);
  const testenv::CapturedSound s = Read();
  struct Case {
    double hz, from_ms, to_ms, level;
  } cases[] = {
      {440, 0, 320, 0.4},   {523, 0, 320, 0.1},     {600, 0, 320, 0},
      {494, 0, 320, 0},     {440, 320, 640, 0.2},   {523, 320, 640, 0.05},
      {440, 640, 960, 0},   {440, 2000, 3000, 0},  // past the end: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz in " << c.from_ms << ".." << c.to_ms);
    EXPECT_NEAR(c.level, s.tone_level(c.hz, c.from_ms, c.to_ms), 0.01);
  }
  EXPECT_NEAR(0.4 / std::sqrt(2.0), s.rms(0, 320), 0.02);
  EXPECT_EQ(0, s.rms(640, 960));
}

TEST(SoundCaptureFile, AnUnwritableCaptureLeavesTheSoundPlaying) {
  plat::use_virtual_clock(true);
  plat::AudioConfig c;
  c.backend = plat::AudioBackend::Stepped;
  c.capture_path = "/nonexistent-folder/sound.wav";
  plat::configure_audio(c);
  auto dev = plat::open_audio_device();
  ASSERT_TRUE(dev);
  const plat::WaveFormat f = plat::pcm_format(22050, 1, 16);
  auto b = dev->create_buffer(0, &f, 22050);  // half a second
  ASSERT_TRUE(b);
  ASSERT_TRUE(b->play(false));
  for (int i = 0; i < 40 && b->playing(); ++i) {
    plat::advance_clock_ms(16);
    plat::step_audio();
  }
  EXPECT_FALSE(b->playing());
  b.reset();
  dev.reset();
  plat::configure_audio({});
  plat::use_virtual_clock(false);
}

}  // namespace
