// The mixer's shared state and the seam between it and its outputs (SDL, silent threads).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"

namespace plat {

struct VoiceImpl;

// An output drives the mixer: it calls AudioDevice::Impl::mix from its own thread.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void start() = 0;
  virtual void stop() = 0;  // after stop() returns, mix is never called again
};

std::unique_ptr<AudioOutput> make_sdl_output(AudioDevice::Impl* dev, int* rate, int* channels);
std::unique_ptr<AudioOutput> make_null_output(AudioDevice::Impl* dev, bool follow_virtual_clock);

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

  std::mutex manual_mu;  // one advance at a time
  std::mutex capture_mu;
  bool capture = false;
  std::vector<int16_t> captured;

  std::unique_ptr<AudioOutput> output;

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

}  // namespace plat
