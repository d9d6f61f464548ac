// The mixer's shared state, its sound buffers' state, and the seam between it and its outputs
// (SDL, silent threads). The parts: the device (mixer.cpp), buffers (sound_buffer.cpp), stream
// voices (stream_voice.cpp), the mixing loop (mixing.cpp) and notifications (notifications.cpp).
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/time/time.h"

namespace plat {

static_assert(std::endian::native == std::endian::little, "sample words are little-endian");

constexpr uint32_t kMinRate = 100;
constexpr uint32_t kMaxRate = 200000;
constexpr size_t kMaxNotifications = 16;

// A volume in hundredths of a decibel as a 16.16 gain.
inline int32_t gain_q16(int hundredths_db) {
  if (hundredths_db <= kVolumeMin) return 0;
  if (hundredths_db >= 0) return 65536;
  return int32_t(std::lround(65536.0 * std::pow(10.0, hundredths_db / 2000.0)));
}

struct VoiceImpl;
// Mixes the voice's queued frames into acc (mixer thread; in stream_voice.cpp).
void mix_voice(VoiceImpl* v, int32_t* acc, size_t frames, int out_channels, int device_rate);

// An output drives the mixer: it calls AudioDevice::Impl::mix from its own thread.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void start() = 0;
  virtual void stop() = 0;  // after stop() returns, mix is never called again
};

std::unique_ptr<AudioOutput> make_sdl_output(AudioDevice::Impl* dev, int* rate, int* channels);
std::unique_ptr<AudioOutput> make_null_output(AudioDevice::Impl* dev, bool follow_virtual_clock);

// The stepped output's capture: mixed 16-bit frames appended to a WAVE file whose header is
// brought up to date after every step (wav_file.cpp). A write error ends the capture (logged).
class WavFileWriter {
 public:
  WavFileWriter() = default;
  ~WavFileWriter();
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;

  bool open(const std::string& path, int rate, int channels);
  void append(const int16_t* interleaved, size_t frames);
  // Writes the lengths so far into the header and flushes.
  bool finish_step();

 private:
  bool fail();
  std::FILE* file_ = nullptr;
  uint32_t block_ = 0;
  uint64_t data_bytes_ = 0;
};

struct AudioDevice::Impl {
  static constexpr size_t kMaxBuffers = 512;
  static constexpr size_t kMaxVoices = 16;
  static constexpr size_t kChunk = 1024;  // output frames mixed at a time
  static constexpr size_t kQueue = 4096;  // pending notifications

  AudioConfig config;
  AudioBackend backend = AudioBackend::Null;
  int rate = 44100;
  int channels = 2;

  std::atomic<SoundBuffer::Impl*> buffers[kMaxBuffers] = {};
  std::atomic<VoiceImpl*> voices[kMaxVoices] = {};
  // Odd while a mixing pass (with its notification hand-over) runs.
  std::atomic<uint64_t> mix_seq{0};
  std::atomic<uint64_t> activity{0};

  // Notifications found by the mixer, delivered by the notifier thread (or inline by advance).
  Event* queue[kQueue] = {};
  std::atomic<uint64_t> queued{0};
  std::atomic<uint64_t> delivered{0};
  std::counting_semaphore<(1 << 30)> wake{0};
  std::atomic<bool> notifier_quit{false};
  std::thread notifier;
  bool inline_delivery = false;

  // Mixer-owned scratch, sized once.
  std::vector<int32_t> accum;
  bool fired_in_pass = false;
  uint64_t pass_first = 0;  // manual: queue index of the last pass's first notification

  std::mutex manual_mu;  // one advance at a time
  std::mutex capture_mu;
  bool capture = false;
  std::vector<int16_t> captured;

  std::unique_ptr<AudioOutput> output;
  // A silent output with nothing to mix sleeps on the bell instead of waking every few
  // milliseconds; a buffer that starts playing or a stream voice that comes rings it.
  std::atomic<uint32_t> output_bell{0};
  std::atomic<bool> output_sleeps{false};
  // Whether a buffer plays or a stream voice is there to be fed. It reads the buffers as a
  // mixing pass does, so it counts as one: a buffer removed meanwhile waits until it is done.
  bool has_work();
  // Rings the bell when the output sleeps (after the caller's change is visible).
  void wake_output();

  // Stepped backend: the clock when the device opened, the frames mixed since, the step's sink.
  uint64_t step_base_us = 0;
  uint64_t step_mixed = 0;
  std::vector<int16_t> step_out;
  std::unique_ptr<WavFileWriter> step_capture;  // AudioConfig::capture_path, when named

  // Mixes frames output frames into out (interleaved, channels wide). Never blocks or allocates.
  void mix(int16_t* out, size_t frames);
  void mix_chunk(int16_t* out, size_t frames);
  // Called by the mixer for a notification reached during the pass.
  void post(Event* e);
  void deliver_pending();
  void notifier_loop();
  // Returns once no mixing pass started before the call still runs and every notification it
  // found has been delivered.
  void quiesce();

  bool add_buffer(SoundBuffer::Impl* b);
  void remove_buffer(SoundBuffer::Impl* b);
  bool add_voice(VoiceImpl* v);
  void remove_voice(VoiceImpl* v);
};

// A buffer's state. Sample memory is held as relaxed atomic words so that writers on any thread
// and the mixer in the audio callback share it without a lock.
struct SoundBuffer::Impl {
  std::shared_ptr<AudioDevice> owner;
  AudioDevice::Impl* dev = nullptr;
  WaveFormat fmt{};
  uint32_t bytes = 0;
  uint64_t frames = 0;
  uint32_t flags = 0;
  bool is_primary = false;
  std::unique_ptr<std::atomic<uint64_t>[]> words;

  // 0 stopped, 1 playing once, 2 looping.
  std::atomic<int> state{0};
  // Frames in 32.32 fixed point.
  std::atomic<uint64_t> cursor{0};
  std::atomic<int> vol{0};
  std::atomic<int> pan{0};
  std::atomic<uint32_t> freq{0};
  std::atomic<int32_t> gain_l{65536};
  std::atomic<int32_t> gain_r{65536};
  std::mutex setter_mu;  // keeps the gain pair consistent between two setters

  std::atomic<uint32_t> notify_offset[kMaxNotifications] = {};
  std::atomic<Event*> notify_event[kMaxNotifications] = {};
  std::atomic<uint32_t> notify_count{0};
  std::atomic<Event*> stop_event{nullptr};
  std::atomic<bool> served{false};

  void touch() { dev->activity.fetch_add(1, std::memory_order_relaxed); }
  void update_gains() {
    int v = vol.load(), p = pan.load();
    gain_l.store(gain_q16(v - std::max(p, 0)), std::memory_order_relaxed);
    gain_r.store(gain_q16(v + std::min(p, 0)), std::memory_order_relaxed);
  }
  // Notifications at exactly byte offset p (play from p).
  void fire_at(uint32_t p) {
    uint32_t n = notify_count.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t o = notify_offset[i].load(std::memory_order_relaxed);
      Event* e = notify_event[i].load(std::memory_order_relaxed);
      if (o != kNotifyStop && o == p && e) e->set();
    }
  }
  void fire_stop() {
    if (Event* e = stop_event.load(std::memory_order_acquire)) e->set();
  }
};

}  // namespace plat
