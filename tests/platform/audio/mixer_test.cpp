// The mixer on the manually clocked output: what the capture sink records for buffers and voices.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_testing.h"
#include "platform/time/time.h"

namespace {

using plat::AudioDevice;
using plat::SoundBuffer;

// The four control flags together, used by buffer() unless a test passes its own flags. A setter
// works only on a buffer created with its flag, so a test that drops one of these finds
// set_volume(), set_pan(), set_frequency() or set_notifications() returning false.
constexpr uint32_t kAll = plat::kBufferCtrlVolume | plat::kBufferCtrlPan |
                          plat::kBufferCtrlFrequency | plat::kBufferCtrlPositionNotify;

// Holds one device on the manual backend with its capture switched on. A test fills a buffer with
// known samples, starts it, and calls run(), which moves the mixer on by an exact number of frames
// and returns what was mixed in them. No real time is involved, so expected samples can be given
// one by one.
class Mixer : public ::testing::Test {
 protected:
  void SetUp() override { open({}); }
  // Drops the current device before the new settings go in and opens the next one after them, so
  // the test's device is opened under c. The backend in c is overwritten with Manual whatever the
  // caller gave. The ASSERTs end only this function: a test that calls open() itself carries on
  // after a failure here.
  void open(plat::AudioConfig c) {
    dev_.reset();
    c.backend = plat::AudioBackend::Manual;
    plat::configure_audio(c);
    dev_ = plat::open_audio_device();
    ASSERT_TRUE(dev_);
    ASSERT_EQ(dev_->backend(), plat::AudioBackend::Manual);
    plat::set_audio_capture(*dev_, true);
  }
  // Takes interleaved samples and passes sizes on in bytes, two per sample, so s must hold whole
  // frames for ch channels. A failed creation is reported and a null pointer is still returned.
  std::unique_ptr<SoundBuffer> buffer(const std::vector<int16_t>& s, uint16_t ch,
                                      uint32_t rate = 44100, uint32_t flags = kAll) {
    auto f = plat::pcm_format(rate, ch, 16);
    auto b = dev_->create_buffer(flags, &f, uint32_t(s.size() * 2));
    EXPECT_TRUE(b);
    if (b) {
      EXPECT_TRUE(b->write(0, s.data(), uint32_t(s.size() * 2)));
    }
    return b;
  }
  // Empties the capture first, so the result holds these frames alone and not what an earlier step
  // left behind. The result is interleaved stereo: frame i is at out[2 * i] on the left and out[2
  // * i + 1] on the right.
  std::vector<int16_t> run(size_t frames) {
    plat::take_audio_capture(*dev_);
    EXPECT_EQ(plat::advance_audio(*dev_, frames), frames);
    return plat::take_audio_capture(*dev_);
  }
  std::shared_ptr<AudioDevice> dev_;
};

// The remainder is taken of int(i) * step before start is added, so with the defaults the values
// run from -20000 to 19999 and fit in int16_t. Neighbouring samples differ, which makes a shift by
// a single frame show up in a comparison.
std::vector<int16_t> ramp(size_t n, int start = -20000, int step = 7) {
  std::vector<int16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = int16_t(start + int(i) * step % 40000);
  return v;
}

// Each refused case differs from a playable format in one respect: channel count, sample width,
// rate, format tag, block alignment or byte rate. For 44,100 Hz, stereo, 16 bits, the last two
// must agree with the rest: 2 * 2 = 4 bytes a frame and 44,100 * 4 = 176,400 bytes a second.
TEST(AudioFormat, ValidatesPlayablePcm) {
  struct Case {
    plat::WaveFormat f;
    bool ok;
  } cases[] = {
      {plat::pcm_format(44100, 2, 16), true},
      {plat::pcm_format(22050, 1, 8), true},
      {plat::pcm_format(44100, 3, 16), false},
      {plat::pcm_format(44100, 2, 24), false},
      {plat::pcm_format(50, 2, 16), false},
      {[] {
         auto f = plat::pcm_format(44100, 2, 16);
         f.format_tag = 2;
         return f;
       }(),
       false},
      {[] {
         auto f = plat::pcm_format(44100, 2, 16);
         f.block_align = 2;
         return f;
       }(),
       false},
      {[] {
         auto f = plat::pcm_format(44100, 2, 16);
         f.avg_bytes_per_sec = 0;
         return f;
       }(),
       false},
  };
  for (auto& c : cases) EXPECT_EQ(plat::valid_pcm_format(c.f), c.ok);
}

TEST_F(Mixer, SameRateFullVolumeCentredIsBitExact) {
  auto src = ramp(2000 * 2);
  auto b = buffer(src, 2);
  ASSERT_TRUE(b->play(false));
  auto out = run(2000);
  EXPECT_EQ(out, src);
  // Mono is copied to both sides; 8-bit is centred on 0x80 and widened.
  auto mono = ramp(500, 1000, 13);
  // The stereo buffer was played once and has given all its 2000 frames, so the next run hears the
  // mono buffer alone.
  auto m = buffer(mono, 1);
  m->play(false);
  out = run(500);
  for (size_t i = 0; i < 500; ++i) {
    ASSERT_EQ(out[2 * i], mono[i]);
    ASSERT_EQ(out[2 * i + 1], mono[i]);
  }
  auto f8 = plat::pcm_format(44100, 1, 8);
  auto b8 = dev_->create_buffer(0, &f8, 4);
  uint8_t bytes[4] = {0x80, 0xFF, 0x00, 0x81};
  b8->write(0, bytes, 4);
  b8->play(false);
  out = run(4);
  // Each byte becomes (byte - 0x80) * 256 on both sides: 0xFF gives 127 * 256 = 32512, 0x00 gives
  // -128 * 256 = -32768 and 0x81 gives 256.
  std::vector<int16_t> want = {0, 0, 127 << 8, 127 << 8, -32768, -32768, 256, 256};
  EXPECT_EQ(out, want);
}

// Unsigned 8-bit samples rest at 0x80, so a buffer filled with zero bytes would play at the lowest
// level instead of being silent.
TEST_F(Mixer, NewBuffersHoldTheFormatsSilence) {
  auto f8 = plat::pcm_format(22050, 2, 8);
  auto b = dev_->create_buffer(0, &f8, 64);
  std::vector<uint8_t> got(64);
  ASSERT_TRUE(b->read(0, got.data(), 64));
  EXPECT_EQ(got, std::vector<uint8_t>(64, 0x80));
  EXPECT_EQ(b->silence_byte(), 0x80);
  b->play(false);
  for (int16_t s : run(32)) ASSERT_EQ(s, 0);
}

TEST_F(Mixer, WriteAndFillWrapAtTheEnd) {
  auto f = plat::pcm_format(44100, 1, 8);
  auto b = dev_->create_buffer(0, &f, 10);
  const uint8_t data[4] = {1, 2, 3, 4};
  // Four bytes from offset 8 of 10: 1 and 2 land on bytes 8 and 9, then 3 and 4 go on at bytes 0
  // and 1. The fill sets bytes 3 to 5, and the untouched bytes keep the silence value 0x80.
  ASSERT_TRUE(b->write(8, data, 4));
  ASSERT_TRUE(b->fill(3, 3, 9));
  uint8_t got[10];
  b->read(0, got, 10);
  const uint8_t want[10] = {3, 4, 0x80, 9, 9, 9, 0x80, 0x80, 1, 2};
  EXPECT_EQ(0, std::memcmp(got, want, 10));
  // An offset equal to the size is refused and not taken as 0, and so is a write longer than the
  // whole buffer.
  EXPECT_FALSE(b->write(10, data, 1));
  EXPECT_FALSE(b->write(0, data, 11));
}

TEST_F(Mixer, LoopingWrapsAndOneShotEndsAtZero) {
  auto src = ramp(300, 5, 11);
  auto b = buffer(src, 1);
  b->play(true);
  // 750 frames are two and a half turns of the 300-frame buffer, so the seam is crossed twice.
  auto out = run(750);
  for (size_t i = 0; i < 750; ++i) ASSERT_EQ(out[2 * i], src[i % 300]) << i;
  b->stop();
  b->set_position(400);  // bytes: frame 200
  plat::Event stop_ev;
  plat::BufferNotification n{plat::kNotifyStop, &stop_ev};
  ASSERT_TRUE(b->set_notifications(&n, 1));
  b->play(false);
  out = run(150);
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(out[2 * i], src[200 + i]);
  for (size_t i = 100; i < 150; ++i) ASSERT_EQ(out[2 * i], 0);
  EXPECT_FALSE(b->playing());
  EXPECT_EQ(b->position(), 0u);
  EXPECT_TRUE(stop_ev.try_wait());
}

// Event offsets count bytes while run() counts frames, two bytes each here. The steps build on one
// another, as the cursor stays where the previous step left it. A successful try_wait() uses up
// the signal, so each row sees just the events of its own step.
TEST_F(Mixer, NotificationsFireWhenTheCursorPassesThem) {
  // 100 frames of 16-bit mono: 200 bytes; offsets in bytes.
  auto b = buffer(std::vector<int16_t>(100, 1), 1);
  plat::Event at0, at100, at150, stop;
  plat::BufferNotification list[] = {
      {0, &at0}, {100, &at100}, {150, &at150}, {plat::kNotifyStop, &stop}};
  ASSERT_TRUE(b->set_notifications(list, 4));
  struct Step {
    size_t frames;
    bool e0, e100, e150;
  } steps[] = {
      {49, false, false, false},  // cursor at byte 98
      {1, false, true, false},    // lands on 100: reached
      {25, false, false, true},   // 150
      {25, true, false, false},   // wraps onto 0
      {100, true, true, true},    // a whole turn passes all
  };
  b->play(true);
  EXPECT_TRUE(at0.try_wait()) << "play from 0 counts 0 as reached";
  for (auto& s : steps) {
    run(s.frames);
    EXPECT_EQ(at0.try_wait(), s.e0);
    EXPECT_EQ(at100.try_wait(), s.e100);
    EXPECT_EQ(at150.try_wait(), s.e150);
  }
  EXPECT_FALSE(stop.try_wait());
  // The list can be changed only while the buffer is stopped, so a test has to call
  // set_notifications() before play().
  EXPECT_FALSE(b->set_notifications(list, 4)) << "a playing buffer keeps its list";
  b->stop();
  EXPECT_TRUE(stop.try_wait());
  b->stop();
  EXPECT_FALSE(stop.try_wait()) << "only a change from playing to stopped";
  b->set_position(100);
  b->play(false);
  EXPECT_TRUE(at100.try_wait());
  EXPECT_FALSE(at0.try_wait());
  // From byte 100, 50 frames are left of the 60 asked for. Running out at byte 200 is an end and
  // not a wrap, so the event at offset 0 stays quiet, unlike in the looping steps above.
  run(60);  // natural end: 150 passes, 0 does not fire, stop does
  EXPECT_TRUE(at150.try_wait());
  EXPECT_FALSE(at0.try_wait());
  EXPECT_TRUE(stop.try_wait());
}

TEST_F(Mixer, AdvanceCanStopRightAfterANotification) {
  auto b = buffer(std::vector<int16_t>(2000, 1), 1);
  plat::Event half;
  plat::BufferNotification n{2000, &half};
  b->set_notifications(&n, 1);
  b->play(true);
  // Byte 2000 is frame 1000. With the last argument true the advance gives up the rest of its 5000
  // frames once an event has fired. It may overrun the exact spot a little, hence a range of 1000
  // to 1099 frames and no single value.
  size_t done = plat::advance_audio(*dev_, 5000, true);
  EXPECT_GE(done, 1000u);
  EXPECT_LT(done, 1100u);
  EXPECT_TRUE(half.try_wait());
}

// Volume and pan are in hundredths of a decibel, and the gain is 10^(value / 2000): -600 gives
// 0.501 and -2000 gives 0.1. A positive pan lowers the left side, a negative one the right. Both
// add up: volume -600 with pan 600 puts the left at -1200, which is 0.251, and leaves the right at
// 0.501.
TEST_F(Mixer, VolumeAndPanScaleTheCapturedSamples) {
  struct Case {
    int volume, pan;
    double left, right;
  } cases[] = {
      {0, 0, 1.0, 1.0},          {-600, 0, 0.501, 0.501}, {-2000, 0, 0.1, 0.1},
      {-10000, 0, 0.0, 0.0},     {0, 10000, 0.0, 1.0},    {0, -600, 1.0, 0.501},
      {-600, 600, 0.251, 0.501}, {0, -10000, 1.0, 0.0},
  };
  for (auto& c : cases) {
    auto b = buffer(std::vector<int16_t>(64, 20000), 1);
    ASSERT_TRUE(b->set_volume(c.volume));
    ASSERT_TRUE(b->set_pan(c.pan));
    b->play(false);
    auto out = run(64);
    EXPECT_NEAR(out[10] / 20000.0, c.left, 0.002) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[11] / 20000.0, c.right, 0.002) << c.volume << " " << c.pan;
  }
  auto b = buffer(std::vector<int16_t>(4, 1), 1);
  EXPECT_FALSE(b->set_volume(1));
  EXPECT_FALSE(b->set_volume(-10001));
  EXPECT_FALSE(b->set_pan(10001));
  EXPECT_FALSE(b->set_frequency(50));
  // Zero is no rate of its own but selects the rate of the buffer's format, so it passes where 50
  // is refused.
  EXPECT_TRUE(b->set_frequency(0));
  EXPECT_EQ(b->frequency(), 44100u);
}

TEST_F(Mixer, SettersWithoutTheirControlFail) {
  auto b = buffer(std::vector<int16_t>(4, 1), 1, 44100, 0);
  EXPECT_FALSE(b->set_volume(-100));
  EXPECT_FALSE(b->set_pan(100));
  EXPECT_FALSE(b->set_frequency(22050));
  plat::Event e;
  plat::BufferNotification n{0, &e};
  EXPECT_FALSE(b->set_notifications(&n, 1));
}

TEST_F(Mixer, OtherRatesAreInterpolated) {
  // 22,050 Hz into 44,100: every second output frame lies halfway between two source frames.
  std::vector<int16_t> src = {0, 1000, 3000, 3000, -1000};
  auto b = buffer(src, 1, 22050);
  b->play(false);
  auto out = run(12);
  std::vector<int16_t> left;
  for (size_t i = 0; i < 12; ++i) left.push_back(out[2 * i]);
  // Five source frames fill ten output frames. The last one has no successor to blend with in a
  // one-shot buffer, so -1000 is held for its second half before the silence.
  std::vector<int16_t> want = {0, 500, 1000, 2000, 3000, 3000, 3000, 1000, -1000, -1000, 0, 0};
  EXPECT_EQ(left, want);
  // Frequency doubling plays the same buffer twice as fast.
  auto fast = buffer(ramp(400, 0, 3), 1);
  fast->set_frequency(88200);
  fast->play(false);
  out = run(200);
  // At 88,200 Hz each output frame moves two source frames on, so output frame 199 is source frame
  // 398, with the value 398 * 3 = 1194.
  EXPECT_EQ(out[2 * 199], ramp(400, 0, 3)[398]);
  // The buffer is used up exactly at the end of the run. It may count as stopped at once or only
  // after one more mixed frame, and the check accepts either.
  EXPECT_FALSE(fast->playing() && run(1).size() && fast->playing());
}

TEST_F(Mixer, PrimaryBufferHasTheOutputFormat) {
  // A primary buffer is created without a format or a size and reports the output's own format.
  auto p = dev_->create_buffer(plat::kBufferPrimary | plat::kBufferCtrlVolume, nullptr, 0);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->primary());
  EXPECT_EQ(p->format().samples_per_sec, 44100u);
  EXPECT_EQ(p->format().channels, 2);
  EXPECT_EQ(p->format().bits_per_sample, 16);
  EXPECT_FALSE(dev_->create_buffer(plat::kBufferPrimary | plat::kBufferLocHardware, nullptr, 0));
  auto f = plat::pcm_format(44100, 2, 16);
  // A stereo 16-bit frame takes 4 bytes, so 6 bytes would be one and a half frames.
  EXPECT_FALSE(dev_->create_buffer(0, &f, 6)) << "not whole frames";
  EXPECT_FALSE(dev_->create_buffer(0, &f, 0));
}

TEST_F(Mixer, RefusedFlagsAreNeverGranted) {
  open({.refused_flags = plat::kBufferCtrlVolume});
  auto f = plat::pcm_format(44100, 2, 16);
  EXPECT_FALSE(dev_->create_buffer(plat::kBufferCtrlVolume, &f, 64));
  EXPECT_TRUE(dev_->create_buffer(plat::kBufferCtrlPan, &f, 64));
}

// The voice counts in frames, not samples or bytes: 1000 frames of stereo are 2000 values of src.
// It is opened without naming a device, yet is heard in the capture of dev_.
TEST_F(Mixer, StreamVoiceQueuesPlaysAndFlushes) {
  auto v = plat::open_stream_voice(44100, 2);
  ASSERT_TRUE(v);
  auto src = ramp(1000 * 2);
  ASSERT_TRUE(v->push(src.data(), 1000));
  EXPECT_EQ(v->queued_frames(), 1000u);
  auto out = run(600);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 1200),
            std::vector<int16_t>(src.begin(), src.begin() + 1200));
  EXPECT_EQ(v->played_frames(), 600u);
  v->pause(true);
  run(100);
  EXPECT_EQ(v->played_frames(), 600u);
  v->pause(false);
  out = run(500);  // 400 left, then silence
  EXPECT_EQ(out[2 * 399], src[2 * 999]);
  EXPECT_EQ(out[2 * 450], 0);
  // The 100 silent frames after the queue ran dry are not counted, so the count follows the data
  // played and not the time passed.
  EXPECT_EQ(v->played_frames(), 1000u);
  EXPECT_FALSE(v->push(std::vector<int16_t>(44100 * 2 * 2 + 2).data(), 44101 * 2));
  v->push(src.data(), 1000);
  // A flush drops what is queued and also sets the played count back to 0.
  v->flush();
  EXPECT_EQ(v->queued_frames(), 0u);
  EXPECT_EQ(v->played_frames(), 0u);
  for (int16_t s : run(100)) ASSERT_EQ(s, 0);
  v->push(src.data(), 10);
  v->set_volume(-10000);
  for (int16_t s : run(10)) ASSERT_EQ(s, 0);
  EXPECT_FALSE(plat::open_stream_voice(44100, 3));
  EXPECT_FALSE(plat::open_stream_voice(10, 1));
}

TEST_F(Mixer, BuffersAreSafeFromOtherThreadsWhileMixing) {
  // Writers, setters and a creator/destroyer race the mixer; ThreadSanitizer checks the sharing.
  std::atomic<bool> quit{false};
  auto b = buffer(std::vector<int16_t>(4096, 100), 2);
  plat::Event e0, e1;
  plat::BufferNotification n[] = {{0, &e0}, {4096, &e1}};
  b->set_notifications(n, 2);
  b->play(true);
  std::thread writer([&] {
    std::vector<int16_t> chunk(1024, 7);
    uint32_t off = 0;
    while (!quit) {
      b->write(off, chunk.data(), 2048);
      b->set_volume(-(int(off) % 3000));
      // The offset moves on by 2046 bytes in a buffer of 8192, so it soon reaches 8184, where a
      // write of 2048 bytes wraps and puts 2040 of them at the start.
      off = (off + 2046) % 8192;
    }
  });
  std::thread churn([&] {
    auto f = plat::pcm_format(32000, 1, 8);
    while (!quit) {
      // The buffer is destroyed at the end of each pass, so buffers come and go while the main
      // thread is mixing.
      auto c = dev_->create_buffer(kAll, &f, 512);
      c->play(true);
      c->set_position(100);
      c->stop();
    }
  });
  std::thread events([&] {
    plat::Event* both[] = {&e0, &e1};
    while (!quit) plat::wait_any(both, 2, 1);
  });
  // This thread is the only clock: 200 * 256 = 51,200 frames, or 25 turns of the looping
  // 2048-frame buffer, pass while the others run. The threads use locals by reference, so all
  // three are joined before the test returns.
  for (int i = 0; i < 200; ++i) plat::advance_audio(*dev_, 256);
  quit = true;
  writer.join();
  churn.join();
  events.join();
  EXPECT_TRUE(b->playing());
}

TEST(SdlOutput, OpensWithTheDummyDriver) {
  // SDL reads this variable when its audio starts up, so it has to be set before the device is
  // opened.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  plat::configure_audio({.backend = plat::AudioBackend::Sdl});
  auto dev = plat::open_audio_device();
  ASSERT_TRUE(dev);
  EXPECT_EQ(dev->backend(), plat::AudioBackend::Sdl);
  auto f = plat::pcm_format(22050, 1, 16);
  auto b = dev->create_buffer(plat::kBufferCtrlPositionNotify, &f, 2205 * 2);
  ASSERT_TRUE(b);
  plat::Event stop;
  plat::BufferNotification n{plat::kNotifyStop, &stop};
  b->set_notifications(&n, 1);
  b->play(false);
  // The dummy driver pulls audio in real time: the 100 ms buffer ends by itself.
  EXPECT_TRUE(stop.wait(30000));
  EXPECT_FALSE(b->playing());
}

TEST(NullOutput, PlaysSilentlyInRealTime) {
  plat::configure_audio({.backend = plat::AudioBackend::Null});
  auto dev = plat::open_audio_device();
  ASSERT_TRUE(dev);
  EXPECT_EQ(dev->backend(), plat::AudioBackend::Null);
  auto f = plat::pcm_format(44100, 2, 16);
  // 4410 frames of 4 bytes are 100 ms. The position-notify flag is needed for the stop event too,
  // since set_notifications() fails without it.
  auto b = dev->create_buffer(plat::kBufferCtrlPositionNotify, &f, 4410 * 4);
  plat::Event stop;
  plat::BufferNotification n{plat::kNotifyStop, &stop};
  b->set_notifications(&n, 1);
  b->play(false);
  EXPECT_TRUE(stop.wait(30000));
}

// With nothing to play the silent output does not wake to mix silence (it did, every 5 ms, at a
// waiting page); a sound started later still plays to its end.
TEST(NullOutput, SleepsWhileNothingPlaysAndWakesForASound) {
  plat::configure_audio({.backend = plat::AudioBackend::Null});
  auto dev = plat::open_audio_device();
  ASSERT_TRUE(dev);
  auto f = plat::pcm_format(44100, 2, 16);
  auto b = dev->create_buffer(plat::kBufferCtrlPositionNotify, &f, 4410 * 4);
  plat::Event stop;
  plat::BufferNotification n{plat::kNotifyStop, &stop};
  b->set_notifications(&n, 1);
  // The second round starts after a sound has ended, so it also shows that the output goes back to
  // sleep and that the same buffer can be played again.
  for (int round = 0; round < 2; ++round) {
    // Once a pass has found nothing playing (a loaded machine may be slow to run it).
    uint64_t passes = plat::audio_mix_passes(*dev);
    // Reads the pass count every 20 ms until two readings agree, for up to 2 seconds. From then on
    // the count must stand still for 150 ms.
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const uint64_t now = plat::audio_mix_passes(*dev);
      if (now == passes) break;
      passes = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(plat::audio_mix_passes(*dev), passes) << "round " << round;
    b->play(false);
    EXPECT_TRUE(stop.wait(30000)) << "round " << round;
    EXPECT_GT(plat::audio_mix_passes(*dev), passes);
  }
}

}  // namespace

namespace {

TEST(NullOutput, FollowsTheVirtualClock) {
  plat::use_virtual_clock(true);
  // With automatic advance off, virtual time moves only through the advance_clock_ms() call below.
  plat::set_auto_advance(false);
  plat::configure_audio({.backend = plat::AudioBackend::Null, .follow_virtual_clock = true});
  {
    // The inner block releases the buffer and the device before the clock settings are put back.
    auto dev = plat::open_audio_device();
    ASSERT_TRUE(dev);
    auto f = plat::pcm_format(44100, 2, 16);
    auto b = dev->create_buffer(plat::kBufferCtrlPositionNotify, &f, 44100 * 4);  // 1 s
    plat::Event stop;
    plat::BufferNotification n{plat::kNotifyStop, &stop};
    b->set_notifications(&n, 1);
    b->play(false);
    // Real time passes, virtual time does not: the buffer stays where it is.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(b->playing());
    // The limit is 100 ms of sound, a tenth of the buffer.
    EXPECT_LT(b->position(), 4410u * 4);
    // 1100 ms is more than the buffer's one second, so its end falls within this single move.
    plat::advance_clock_ms(1100);
    // The output thread mixes what the move made due on its next turn, whenever that comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ended = stop.try_wait();
    }
    EXPECT_TRUE(ended);
  }
  // Both clock settings are global to the process, so they are restored for the tests that follow.
  plat::set_auto_advance(true);
  plat::use_virtual_clock(false);
}

}  // namespace
