// The process's software mixer: formats, configuration, the device with its buffer and voice
// slots, the manual clock for tests, and opening the device over its output.
#include <chrono>
#include <cstdio>

#include "platform/audio/audio_internal.h"
#include "platform/audio/audio_testing.h"
#include "platform/time/time_testing.h"

namespace plat {

namespace {

// Keeps the one audio device the process shares and the slot tables through which a mixing pass
// finds buffers and voices. open_audio_device chooses a backend, completes the state and only then
// starts the output. Buffers and voices enter a free slot by compare-and-swap and leave by
// clearing it and waiting in quiesce, so a pass can read the slots without a lock. On the manual
// and stepped backends no output runs; advance_audio and step_audio mix on the caller's thread,
// one call at a time under manual_mu.
std::mutex g_device_mu;
// Weak, so this global does not keep the device open. Its owners are the callers of
// open_audio_device and the buffers, each of which holds a shared pointer to it.
std::weak_ptr<AudioDevice> g_device;
AudioConfig g_config;

}  // namespace

bool valid_pcm_format(const WaveFormat& f) {
  if (f.format_tag != kWaveFormatPcm) return false;
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.bits_per_sample != 8 && f.bits_per_sample != 16) return false;
  if (f.samples_per_sec < kMinRate || f.samples_per_sec > kMaxRate) return false;
  // The derived fields must agree with the others: 16-bit stereo at 44100 Hz needs a block_align
  // of 4 and 176400 bytes per second. This also rules out a zero block_align, by which
  // create_buffer divides.
  if (f.block_align != f.channels * f.bits_per_sample / 8) return false;
  return f.avg_bytes_per_sec == f.block_align * f.samples_per_sec;
}

WaveFormat pcm_format(uint32_t rate, uint16_t channels, uint16_t bits) {
  WaveFormat f{};
  f.format_tag = kWaveFormatPcm;
  f.channels = channels;
  f.samples_per_sec = rate;
  f.bits_per_sample = bits;
  f.block_align = uint16_t(channels * bits / 8);
  f.avg_bytes_per_sec = f.block_align * rate;
  return f;
}

// Takes effect at the next opening of a device; one that is already live keeps the configuration
// it copied.
void configure_audio(const AudioConfig& config) {
  std::lock_guard<std::mutex> lock(g_device_mu);
  g_config = config;
}

// --- the device ---------------------------------------------------------------------------------

bool AudioDevice::Impl::add_buffer(SoundBuffer::Impl* b) {
  for (auto& slot : buffers) {
    // Set anew for each slot, because a failed exchange overwrites it with the slot's occupant,
    // and the next exchange would then replace a live buffer.
    SoundBuffer::Impl* expected = nullptr;
    if (slot.compare_exchange_strong(expected, b)) return true;
  }
  return false;
}

void AudioDevice::Impl::remove_buffer(SoundBuffer::Impl* b) {
  for (auto& slot : buffers) {
    SoundBuffer::Impl* expected = b;
    if (slot.compare_exchange_strong(expected, nullptr)) break;
  }
  // With the slot cleared, later passes cannot find b, but a running one may already have loaded
  // the pointer. Once this returns the caller may free the buffer.
  quiesce();
}

bool AudioDevice::Impl::add_voice(VoiceImpl* v) {
  for (auto& slot : voices) {
    VoiceImpl* expected = nullptr;
    if (slot.compare_exchange_strong(expected, v)) {
      // Only after the slot is filled, so that an output woken here finds the voice.
      wake_output();
      return true;
    }
  }
  return false;
}

bool AudioDevice::Impl::has_work() {
  for (const auto& slot : voices)
    if (slot.load()) return true;
  // Odd from here on, so quiesce holds back the removal of a buffer while its state is read. The
  // voices above need no such cover, since their pointers are only tested and not followed.
  mix_seq.fetch_add(1);
  bool work = false;
  for (const auto& slot : buffers) {
    const SoundBuffer::Impl* b = slot.load();
    if (b && b->state.load() != 0) {
      work = true;
      // Leaves the loop rather than the function: the second increment must run, or the count
      // would stay odd as if a pass never ended.
      break;
    }
  }
  mix_seq.fetch_add(1);
  return work;
}

void AudioDevice::Impl::wake_output() {
  // Pairs with the output's announcement before it looks for work: either it sees the change
  // or this sees it asleep.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (!output_sleeps.load()) return;
  // The value has to change before the notification, because a wait on an atomic goes back to
  // sleep while it still sees the old value.
  output_bell.fetch_add(1);
  output_bell.notify_all();
}

void AudioDevice::Impl::remove_voice(VoiceImpl* v) {
  if (!v) return;
  for (auto& slot : voices) {
    VoiceImpl* expected = v;
    if (slot.compare_exchange_strong(expected, nullptr)) break;
  }
  quiesce();
}

AudioDevice::AudioDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AudioDevice::~AudioDevice() {
  // The output stops first, so that no pass can post more notifications while the notifier shuts
  // down. The quit flag is set before the release, so the woken thread sees it. The manual and
  // stepped backends have neither an output nor a notifier.
  if (impl_->output) impl_->output->stop();
  if (impl_->notifier.joinable()) {
    impl_->notifier_quit.store(true);
    impl_->wake.release();
    impl_->notifier.join();
  }
}

AudioBackend AudioDevice::backend() const {
  return impl_->backend;
}
int AudioDevice::rate() const {
  return impl_->rate;
}
int AudioDevice::channels() const {
  return impl_->channels;
}
uint64_t audio_activity(const AudioDevice& device) {
  return device.impl()->activity.load();
}
uint64_t audio_mix_passes(const AudioDevice& device) {
  // A pass adds one at its start and one at its end, so 7 means three finished and one running.
  return device.impl()->mix_seq.load() / 2;
}

std::unique_ptr<SoundBuffer> AudioDevice::create_buffer(uint32_t flags, const WaveFormat* format,
                                                        uint32_t bytes) {
  if (flags & (kBufferLocHardware | impl_->config.refused_flags)) return nullptr;
  auto b = std::make_unique<SoundBuffer::Impl>();
  b->owner = shared_from_this();
  b->dev = impl_.get();
  b->flags = flags;
  // A primary buffer stands for the output itself: it takes the device's format, has no sample
  // memory and occupies no slot, so passing a format or a size is refused.
  if (flags & kBufferPrimary) {
    if (format || bytes) return nullptr;
    b->is_primary = true;
    b->fmt = pcm_format(uint32_t(impl_->rate), uint16_t(impl_->channels), 16);
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(std::move(b)));
  }
  // The size must be whole frames: 16-bit stereo accepts 400 bytes and refuses 402.
  if (!format || !valid_pcm_format(*format) || bytes == 0 || bytes % format->block_align) {
    return nullptr;
  }
  b->fmt = *format;
  b->fmt.extra_size = 0;
  b->bytes = bytes;
  b->frames = bytes / format->block_align;
  // Rounded up to whole 8-byte words plus a spare one: 10 bytes take 2 + 1 = 3 words.
  size_t nwords = (size_t(bytes) + 7) / 8 + 1;
  b->words = std::make_unique<std::atomic<uint64_t>[]>(nwords);
  // Unsigned 8-bit samples rest at 0x80, 16-bit ones at 0. The spare word is filled with silence
  // too.
  uint8_t silence = format->bits_per_sample == 8 ? 0x80 : 0;
  uint64_t pattern = silence ? 0x8080808080808080ull : 0;
  for (size_t i = 0; i < nwords; ++i) b->words[i].store(pattern, std::memory_order_relaxed);
  // Taken before the move, since the slot stores the bare pointer. The mixer can see the buffer as
  // soon as add_buffer succeeds, so its format and samples must be complete by then.
  SoundBuffer::Impl* raw = b.get();
  auto buffer = std::unique_ptr<SoundBuffer>(new SoundBuffer(std::move(b)));
  if (!impl_->add_buffer(raw)) {
    // Too many buffers: keep the destructor from searching for a slot it never had.
    buffer->impl_->is_primary = true;
    return nullptr;
  }
  return buffer;
}

size_t advance_audio(AudioDevice& device, size_t frames, bool stop_at_notification,
                     bool* notified) {
  AudioDevice::Impl* impl = device.impl();
  if (notified) *notified = false;
  if (impl->backend != AudioBackend::Manual) return 0;
  std::lock_guard<std::mutex> lock(impl->manual_mu);
  constexpr size_t kStep = 32;
  std::vector<int16_t> out(AudioDevice::Impl::kChunk * impl->channels);
  size_t done = 0;
  while (done < frames) {
    // Short steps end the pass close to the notification: one reached at frame 40 stops it after
    // 64 frames instead of 1024.
    size_t n = std::min(frames - done, stop_at_notification ? kStep : AudioDevice::Impl::kChunk);
    // Both marks are reset for each step, so they describe the last one mixed;
    // audio_notifications_answered starts from pass_first.
    impl->fired_in_pass = false;
    impl->pass_first = impl->queued.load();
    impl->mix(out.data(), n);
    {
      std::lock_guard<std::mutex> cap(impl->capture_mu);
      if (impl->capture)
        impl->captured.insert(impl->captured.end(), out.begin(), out.begin() + n * impl->channels);
    }
    done += n;
    if (stop_at_notification && impl->fired_in_pass) {
      if (notified) *notified = true;
      break;
    }
  }
  return done;
}

namespace {
// Whether the buffer that names e among its notifications still plays.
bool notifying_buffer_plays(AudioDevice::Impl* impl, const Event* e) {
  for (auto& slot : impl->buffers) {
    SoundBuffer::Impl* b = slot.load();
    if (!b) continue;
    bool named = b->stop_event.load() == e;
    const uint32_t n = b->notify_count.load(std::memory_order_acquire);
    for (uint32_t k = 0; k < n && !named; ++k) named = b->notify_event[k].load() == e;
    // The first buffer found to name e decides; later slots are not looked at.
    if (named) return b->state.load() != 0;
  }
  return false;
}
}  // namespace

bool audio_notifications_answered(AudioDevice& device) {
  AudioDevice::Impl* impl = device.impl();
  if (impl->backend != AudioBackend::Manual) return true;
  std::lock_guard<std::mutex> lock(impl->manual_mu);
  const uint64_t end = impl->queued.load();
  for (uint64_t q = impl->pass_first; q < end; ++q) {
    // Queue indices keep growing and are reduced to a place in the ring: index 4100 is entry 4.
    const Event* e = impl->queue[q % AudioDevice::Impl::kQueue];
    if (!e || !notifying_buffer_plays(impl, e)) continue;
    // An event that no thread has ever waited for has nobody to answer it.
    const EventWaits w = event_waits(*e);
    // A set event has not been taken yet; an unset one without a waiter was taken by a thread that
    // is still at work. Both count as unanswered.
    if (w.blocks > 0 && (w.set || w.waiters == 0)) return false;
  }
  return true;
}

void set_audio_capture(AudioDevice& device, bool on) {
  std::lock_guard<std::mutex> cap(device.impl()->capture_mu);
  // Switching off keeps the frames recorded so far until they are taken.
  device.impl()->capture = on;
}

std::vector<int16_t> take_audio_capture(AudioDevice& device) {
  std::lock_guard<std::mutex> cap(device.impl()->capture_mu);
  std::vector<int16_t> out;
  // Leaves an empty recording and does not touch the capture flag, so a running capture goes on
  // from here.
  out.swap(device.impl()->captured);
  return out;
}

namespace {

// The thread serving a playing buffer has answered it when none of the buffer's events waits to
// be taken and the thread waits again, also when it has only just been started. A buffer no
// thread serves (a sound played whole from its buffer) has nobody to wait for.
bool playing_streams_answered(AudioDevice::Impl* impl) {
  for (auto& slot : impl->buffers) {
    SoundBuffer::Impl* b = slot.load();
    if (!b || b->state.load() == 0 || !b->served.load(std::memory_order_acquire)) continue;
    const uint32_t n = b->notify_count.load(std::memory_order_acquire);
    // One turn more than there are notifications: the last, k == n, looks at the stop event.
    for (uint32_t k = 0; k <= n; ++k) {
      const Event* e = k < n ? b->notify_event[k].load() : b->stop_event.load();
      if (!e) continue;
      const EventWaits w = event_waits(*e);
      if (w.set || w.waiters == 0) return false;
    }
  }
  return true;
}

// A streaming thread that does not answer within this much real time is not waited for longer,
// so a hung thread slows the run instead of stopping it.
constexpr auto kStepAnswerLimit = std::chrono::seconds(2);

}  // namespace

void step_audio() {
  std::shared_ptr<AudioDevice> device;
  {
    std::lock_guard<std::mutex> lock(g_device_mu);
    // The shared pointer keeps the device alive for the whole step, while the global lock is
    // released before the mixing and waiting.
    device = g_device.lock();
  }
  if (!device || device->backend() != AudioBackend::Stepped) return;
  AudioDevice::Impl* impl = device->impl();
  std::lock_guard<std::mutex> lock(impl->manual_mu);
  const uint64_t now = now_us();
  // Counted from the opening each time, so rounding does not add up: at 44100 Hz, 10 ms gives 441
  // frames, where ten separate steps of 1 ms would give 44 each, 440 in all.
  const uint64_t due =
      now > impl->step_base_us ? (now - impl->step_base_us) * uint64_t(impl->rate) / 1000000 : 0;
  while (impl->step_mixed < due) {
    // step_out holds kChunk frames, so a long step is mixed in several pieces.
    const size_t n = size_t(std::min<uint64_t>(due - impl->step_mixed, AudioDevice::Impl::kChunk));
    impl->mix(impl->step_out.data(), n);
    if (impl->step_capture) impl->step_capture->append(impl->step_out.data(), n);
    impl->step_mixed += n;
  }
  if (impl->step_capture) impl->step_capture->finish_step();
  // Counted as a pass, so that a buffer removed meanwhile waits before it goes.
  const auto start = std::chrono::steady_clock::now();
  bool warned = false;
  for (;;) {
    // Each check is a pass of its own and the count is even during the yield, so a thread removing
    // its buffer can get through between checks instead of waiting for this loop to end.
    impl->mix_seq.fetch_add(1);
    const bool answered = playing_streams_answered(impl);
    impl->mix_seq.fetch_add(1);
    if (answered) break;
    if (std::chrono::steady_clock::now() - start > kStepAnswerLimit) {
      if (!warned) std::fprintf(stderr, "audio: a sound thread did not answer in time\n");
      warned = true;
      break;
    }
    std::this_thread::yield();
  }
  // Sound threads that follow the clock have also taken the end of their sound.
  settle_clock_followers();
}

std::shared_ptr<AudioDevice> open_audio_device() {
  std::lock_guard<std::mutex> lock(g_device_mu);
  if (auto live = g_device.lock()) return live;
  auto impl = std::make_unique<AudioDevice::Impl>();
  impl->config = g_config;
  impl->rate = std::clamp(g_config.rate, int(kMinRate), int(kMaxRate));
  // Any count other than 1 becomes stereo.
  impl->channels = g_config.channels == 1 ? 1 : 2;
  AudioDevice::Impl* raw = impl.get();
  AudioBackend want = g_config.backend;
  if (want == AudioBackend::Default || want == AudioBackend::Sdl) {
    int rate = impl->rate, channels = impl->channels;
    impl->accum.resize(AudioDevice::Impl::kChunk * 2);
    // rate and channels carry the wishes in and the output's values back; they are copied into the
    // state only if an output was made.
    impl->output = make_sdl_output(raw, &rate, &channels);
    if (impl->output) {
      impl->backend = AudioBackend::Sdl;
      impl->rate = rate;
      impl->channels = channels;
    } else if (want == AudioBackend::Sdl) {
      // A caller who asked for SDL by name gets the failure, while Default falls back to the
      // silent output.
      return nullptr;
    } else {
      std::fprintf(stderr, "audio: no output device; sound plays silently\n");
      want = AudioBackend::Null;
    }
  }
  if (!impl->output) {
    impl->backend = want == AudioBackend::Manual || want == AudioBackend::Stepped
                        ? want
                        : AudioBackend::Null;
    if (impl->backend == AudioBackend::Null)
      impl->output = make_null_output(raw, g_config.follow_virtual_clock);
  }
  impl->accum.resize(AudioDevice::Impl::kChunk * 2);
  impl->step_base_us = now_us();
  impl->step_out.resize(AudioDevice::Impl::kChunk * size_t(impl->channels));
  if (impl->backend == AudioBackend::Stepped && !g_config.capture_path.empty()) {
    impl->step_capture = std::make_unique<WavFileWriter>();
    if (!impl->step_capture->open(g_config.capture_path, impl->rate, impl->channels)) {
      std::fprintf(stderr, "audio: cannot write the sound capture %s\n",
                   g_config.capture_path.c_str());
      // A capture that cannot be opened does not stop the device; step_audio skips a null writer.
      impl->step_capture.reset();
    }
  }
  impl->inline_delivery =
      impl->backend == AudioBackend::Manual || impl->backend == AudioBackend::Stepped;
  // The thread holds the bare pointer because impl is moved away on the next line; the object
  // itself keeps its address, and the device's destructor joins the thread before freeing it.
  if (!impl->inline_delivery) impl->notifier = std::thread([raw] { raw->notifier_loop(); });
  auto device = std::shared_ptr<AudioDevice>(new AudioDevice(std::move(impl)));
  // The output may call mix as soon as it starts, so the scratch memory, the format and the
  // notifier have to be ready before this.
  if (device->impl()->output) device->impl()->output->start();
  g_device = device;
  return device;
}

}  // namespace plat
