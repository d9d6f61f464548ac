// The software mixer: sound buffers and stream voices summed into the output in 32-bit
// accumulators. Sample memory is held as relaxed atomic words so that writers on any thread and
// the mixer in the audio callback share it without a lock; the callback never waits or allocates.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/audio/audio_internal.h"
#include "platform/time/time.h"

namespace plat {

static_assert(std::endian::native == std::endian::little, "sample words are little-endian");

namespace {

constexpr uint32_t kMinRate = 100;
constexpr uint32_t kMaxRate = 200000;
constexpr size_t kMaxNotifications = 16;
constexpr uint64_t kOne = uint64_t(1) << 32;

int32_t gain_q16(int hundredths_db) {
  if (hundredths_db <= kVolumeMin) return 0;
  if (hundredths_db >= 0) return 65536;
  return int32_t(std::lround(65536.0 * std::pow(10.0, hundredths_db / 2000.0)));
}

// Byte-wise access to an array of atomic words (little-endian).
void store_bytes(std::atomic<uint64_t>* w, size_t off, const uint8_t* src, int fill, size_t n) {
  while (n) {
    size_t wi = off >> 3, bo = off & 7;
    size_t take = std::min<size_t>(8 - bo, n);
    uint64_t bits = 0;
    if (src) {
      std::memcpy(reinterpret_cast<uint8_t*>(&bits) + bo, src, take);
      src += take;
    } else {
      std::memset(reinterpret_cast<uint8_t*>(&bits) + bo, fill, take);
    }
    if (take == 8) {
      w[wi].store(bits, std::memory_order_relaxed);
    } else {
      uint64_t mask = (take == 8 ? ~uint64_t(0) : ((uint64_t(1) << (take * 8)) - 1)) << (bo * 8);
      uint64_t old = w[wi].load(std::memory_order_relaxed);
      while (!w[wi].compare_exchange_weak(old, (old & ~mask) | (bits & mask),
                                          std::memory_order_relaxed)) {
      }
    }
    off += take;
    n -= take;
  }
}

void load_bytes(const std::atomic<uint64_t>* w, size_t off, uint8_t* dst, size_t n) {
  while (n) {
    size_t wi = off >> 3, bo = off & 7;
    size_t take = std::min<size_t>(8 - bo, n);
    uint64_t bits = w[wi].load(std::memory_order_relaxed);
    std::memcpy(dst, reinterpret_cast<const uint8_t*>(&bits) + bo, take);
    dst += take;
    off += take;
    n -= take;
  }
}

std::mutex g_device_mu;
std::weak_ptr<AudioDevice> g_device;
AudioConfig g_config;

}  // namespace

bool valid_pcm_format(const WaveFormat& f) {
  if (f.format_tag != kWaveFormatPcm) return false;
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.bits_per_sample != 8 && f.bits_per_sample != 16) return false;
  if (f.samples_per_sec < kMinRate || f.samples_per_sec > kMaxRate) return false;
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

void configure_audio(const AudioConfig& config) {
  std::lock_guard<std::mutex> lock(g_device_mu);
  g_config = config;
}

// --- buffers -----------------------------------------------------------------------------------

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

SoundBuffer::SoundBuffer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SoundBuffer::~SoundBuffer() {
  if (!impl_->is_primary) {
    impl_->dev->remove_buffer(impl_.get());
  }
}

const WaveFormat& SoundBuffer::format() const {
  return impl_->fmt;
}
uint32_t SoundBuffer::size() const {
  return impl_->bytes;
}
uint32_t SoundBuffer::flags() const {
  return impl_->flags;
}
bool SoundBuffer::primary() const {
  return impl_->is_primary;
}
uint8_t SoundBuffer::silence_byte() const {
  return impl_->fmt.bits_per_sample == 8 ? 0x80 : 0;
}

bool SoundBuffer::write(uint32_t offset, const void* data, uint32_t bytes) {
  Impl& b = *impl_;
  if (b.is_primary || offset >= b.bytes || bytes > b.bytes || (bytes && !data)) return false;
  const uint8_t* src = static_cast<const uint8_t*>(data);
  uint32_t first = std::min(bytes, b.bytes - offset);
  store_bytes(b.words.get(), offset, src, 0, first);
  store_bytes(b.words.get(), 0, src + first, 0, bytes - first);
  b.touch();
  return true;
}

bool SoundBuffer::fill(uint32_t offset, uint32_t bytes, uint8_t value) {
  Impl& b = *impl_;
  if (b.is_primary || offset >= b.bytes || bytes > b.bytes) return false;
  uint32_t first = std::min(bytes, b.bytes - offset);
  store_bytes(b.words.get(), offset, nullptr, value, first);
  store_bytes(b.words.get(), 0, nullptr, value, bytes - first);
  b.touch();
  return true;
}

bool SoundBuffer::read(uint32_t offset, void* out, uint32_t bytes) const {
  const Impl& b = *impl_;
  if (b.is_primary || offset >= b.bytes || bytes > b.bytes) return false;
  uint8_t* dst = static_cast<uint8_t*>(out);
  uint32_t first = std::min(bytes, b.bytes - offset);
  load_bytes(b.words.get(), offset, dst, first);
  load_bytes(b.words.get(), 0, dst + first, bytes - first);
  return true;
}

bool SoundBuffer::play(bool looping) {
  Impl& b = *impl_;
  int want = looping ? 2 : 1;
  if (b.is_primary) {
    b.state.store(want);
    return true;
  }
  int prev = b.state.exchange(want, std::memory_order_acq_rel);
  b.touch();
  if (prev == 0) b.fire_at(position());
  return true;
}

void SoundBuffer::stop() {
  Impl& b = *impl_;
  int prev = b.state.exchange(0, std::memory_order_acq_rel);
  if (b.is_primary) return;
  b.touch();
  if (prev != 0) b.fire_stop();
}

bool SoundBuffer::playing() const {
  return impl_->state.load(std::memory_order_acquire) != 0;
}
bool SoundBuffer::looping() const {
  return impl_->state.load(std::memory_order_acquire) == 2;
}

uint32_t SoundBuffer::position() const {
  const Impl& b = *impl_;
  if (b.is_primary) return 0;
  uint64_t f = b.cursor.load(std::memory_order_acquire) >> 32;
  if (f >= b.frames) f = 0;
  return uint32_t(f * b.fmt.block_align);
}

bool SoundBuffer::set_position(uint32_t offset) {
  Impl& b = *impl_;
  if (b.is_primary || offset >= b.bytes) return false;
  b.cursor.store(uint64_t(offset / b.fmt.block_align) << 32, std::memory_order_release);
  b.touch();
  return true;
}

bool SoundBuffer::set_volume(int v) {
  Impl& b = *impl_;
  if (!(b.flags & kBufferCtrlVolume) || v < kVolumeMin || v > kVolumeMax) return false;
  std::lock_guard<std::mutex> lock(b.setter_mu);
  b.vol.store(v);
  b.update_gains();
  return true;
}

bool SoundBuffer::set_pan(int p) {
  Impl& b = *impl_;
  if (!(b.flags & kBufferCtrlPan) || p < kPanLeft || p > kPanRight) return false;
  std::lock_guard<std::mutex> lock(b.setter_mu);
  b.pan.store(p);
  b.update_gains();
  return true;
}

bool SoundBuffer::set_frequency(uint32_t hz) {
  Impl& b = *impl_;
  if (!(b.flags & kBufferCtrlFrequency) || b.is_primary) return false;
  if (hz != 0 && (hz < kMinRate || hz > kMaxRate)) return false;
  b.freq.store(hz, std::memory_order_relaxed);
  return true;
}

int SoundBuffer::volume() const {
  return impl_->vol.load();
}
int SoundBuffer::pan() const {
  return impl_->pan.load();
}
uint32_t SoundBuffer::frequency() const {
  uint32_t f = impl_->freq.load();
  return f ? f : impl_->fmt.samples_per_sec;
}

bool SoundBuffer::set_notifications(const BufferNotification* list, size_t count) {
  Impl& b = *impl_;
  if (!(b.flags & kBufferCtrlPositionNotify) || b.is_primary || playing()) return false;
  if (count > kMaxNotifications + 1 || (count && !list)) return false;
  size_t stops = 0, n = 0;
  for (size_t i = 0; i < count; ++i) {
    if (list[i].offset == kNotifyStop) {
      ++stops;
    } else if (list[i].offset >= b.bytes) {
      return false;
    } else {
      ++n;
    }
  }
  if (stops > 1 || n > kMaxNotifications) return false;
  // The old events may go away after this call: let every pass that may still see them end.
  b.notify_count.store(0, std::memory_order_release);
  b.stop_event.store(nullptr, std::memory_order_release);
  b.dev->quiesce();
  uint32_t k = 0;
  for (size_t i = 0; i < count; ++i) {
    if (list[i].offset == kNotifyStop) {
      b.stop_event.store(list[i].event, std::memory_order_release);
    } else {
      b.notify_offset[k].store(list[i].offset, std::memory_order_relaxed);
      b.notify_event[k].store(list[i].event, std::memory_order_relaxed);
      ++k;
    }
  }
  b.notify_count.store(k, std::memory_order_release);
  return true;
}

// --- stream voices -----------------------------------------------------------------------------

struct VoiceImpl final : StreamVoice {
  std::shared_ptr<AudioDevice> owner;
  AudioDevice::Impl* dev = nullptr;
  int rate = 0;
  int ch = 0;
  size_t cap = 0;                    // frames
  std::unique_ptr<int16_t[]> ring;   // cap * ch samples
  std::atomic<uint64_t> w{0};        // frames pushed (producer)
  std::atomic<uint64_t> r{0};        // frames consumed (mixer)
  std::atomic<uint64_t> discard{0};  // frames before this were flushed
  std::atomic<bool> paused{false};
  std::atomic<int32_t> gain{65536};
  uint32_t frac = 0;  // mixer-owned position between frames r and r+1 (32-bit fraction)

  ~VoiceImpl() override { dev->remove_voice(this); }

  bool push(const int16_t* data, size_t frames) override {
    if (!frames) return true;
    if (!data) return false;
    uint64_t wv = w.load(std::memory_order_relaxed);
    uint64_t rv = r.load(std::memory_order_acquire);
    if (wv - rv + frames > cap) return false;
    for (size_t i = 0; i < frames; ++i) {
      size_t slot = size_t((wv + i) % cap) * ch;
      for (int c = 0; c < ch; ++c) ring[slot + c] = data[i * ch + c];
    }
    w.store(wv + frames, std::memory_order_release);
    return true;
  }
  size_t queued_frames() const override {
    uint64_t wv = w.load(std::memory_order_acquire);
    uint64_t rv = std::max(r.load(std::memory_order_acquire), discard.load());
    return wv > rv ? size_t(wv - rv) : 0;
  }
  uint64_t played_frames() const override {
    uint64_t d = discard.load(std::memory_order_acquire);
    uint64_t rv = r.load(std::memory_order_acquire);
    return rv > d ? rv - d : 0;
  }
  void set_volume(int v) override {
    gain.store(gain_q16(std::clamp(v, kVolumeMin, kVolumeMax)), std::memory_order_relaxed);
  }
  void pause(bool p) override { paused.store(p, std::memory_order_relaxed); }
  void flush() override {
    discard.store(w.load(std::memory_order_relaxed), std::memory_order_release);
  }

  // Mixer side.
  void mix(int32_t* acc, size_t frames, int out_ch, int dev_rate) {
    if (paused.load(std::memory_order_relaxed)) return;
    uint64_t rv = r.load(std::memory_order_relaxed);
    uint64_t d = discard.load(std::memory_order_acquire);
    if (rv < d) {
      rv = d;
      frac = 0;
    }
    uint64_t wv = w.load(std::memory_order_acquire);
    int32_t g = gain.load(std::memory_order_relaxed);
    uint64_t step = (uint64_t(rate) << 32) / uint64_t(dev_rate);
    uint64_t pos = frac;  // relative to rv
    for (size_t i = 0; i < frames; ++i) {
      uint64_t fi = rv + (pos >> 32);
      if (fi >= wv) break;
      size_t s0 = size_t(fi % cap) * ch;
      size_t s1 = fi + 1 < wv ? size_t((fi + 1) % cap) * ch : s0;
      int32_t f15 = int32_t((pos >> 17) & 0x7FFF);
      int32_t v[2] = {0, 0};
      for (int c = 0; c < ch; ++c) {
        int32_t a = ring[s0 + c], b = ring[s1 + c];
        v[c] = a + (((b - a) * f15) >> 15);
      }
      if (ch == 1) v[1] = v[0];
      if (out_ch == 2) {
        acc[2 * i] += (v[0] * g) >> 16;
        acc[2 * i + 1] += (v[1] * g) >> 16;
      } else {
        acc[i] += (((v[0] * g) >> 16) + ((v[1] * g) >> 16)) >> 1;
      }
      pos += step;
    }
    uint64_t adv = pos >> 32;
    if (rv + adv > wv) {
      adv = wv - rv;
      pos = 0;
    }
    frac = uint32_t(pos);
    r.store(rv + adv, std::memory_order_release);
  }
};

std::unique_ptr<StreamVoice> open_stream_voice(int rate, int channels) {
  if (rate < int(kMinRate) || rate > int(kMaxRate) || (channels != 1 && channels != 2))
    return nullptr;
  auto device = open_audio_device();
  if (!device) return nullptr;
  auto v = std::make_unique<VoiceImpl>();
  v->owner = device;
  v->dev = device->impl();
  v->rate = rate;
  v->ch = channels;
  v->cap = size_t(rate) * 2;
  v->ring = std::make_unique<int16_t[]>(v->cap * channels);
  if (!v->dev->add_voice(v.get())) {
    v->dev = nullptr;
    return nullptr;
  }
  return v;
}

// --- the device ---------------------------------------------------------------------------------

bool AudioDevice::Impl::add_buffer(SoundBuffer::Impl* b) {
  for (auto& slot : buffers) {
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
  quiesce();
}

bool AudioDevice::Impl::add_voice(VoiceImpl* v) {
  for (auto& slot : voices) {
    VoiceImpl* expected = nullptr;
    if (slot.compare_exchange_strong(expected, v)) return true;
  }
  return false;
}

void AudioDevice::Impl::remove_voice(VoiceImpl* v) {
  if (!v) return;
  for (auto& slot : voices) {
    VoiceImpl* expected = v;
    if (slot.compare_exchange_strong(expected, nullptr)) break;
  }
  quiesce();
}

void AudioDevice::Impl::quiesce() {
  uint64_t s = mix_seq.load();
  if (s & 1) {
    while (mix_seq.load() == s) std::this_thread::yield();
  }
  uint64_t q = queued.load(std::memory_order_acquire);
  while (delivered.load(std::memory_order_acquire) < q) std::this_thread::yield();
}

void AudioDevice::Impl::post(Event* e) {
  fired_in_pass = true;
  uint64_t q = queued.load(std::memory_order_relaxed);
  if (q - delivered.load(std::memory_order_acquire) >= kQueue) return;  // notifier far behind
  queue[q % kQueue] = e;
  queued.store(q + 1, std::memory_order_release);
}

void AudioDevice::Impl::deliver_pending() {
  uint64_t d = delivered.load(std::memory_order_relaxed);
  uint64_t q = queued.load(std::memory_order_acquire);
  while (d < q) {
    queue[d % kQueue]->set();
    delivered.store(++d, std::memory_order_release);
  }
}

void AudioDevice::Impl::notifier_loop() {
  for (;;) {
    wake.acquire();
    if (notifier_quit.load()) break;
    deliver_pending();
  }
  deliver_pending();
}

namespace {

// Mixes one playing buffer into acc. Returns false when the buffer reached its natural end.
template <int kBits, int kSrc, int kOut>
void mix_buffer(AudioDevice::Impl* dev, SoundBuffer::Impl* b, int state, int32_t* acc,
                size_t frames) {
  const std::atomic<uint64_t>* words = b->words.get();
  const uint64_t total = b->frames;
  const uint32_t ba = b->fmt.block_align;
  const bool loop = state == 2;
  const int32_t gl = b->gain_l.load(std::memory_order_relaxed);
  const int32_t gr = b->gain_r.load(std::memory_order_relaxed);
  uint32_t f = b->freq.load(std::memory_order_relaxed);
  if (!f) f = b->fmt.samples_per_sec;
  const uint64_t step = (uint64_t(f) << 32) / uint64_t(dev->rate);

  // One frame: a frame of 1, 2 or 4 bytes at a multiple of its size never straddles two words.
  auto fetch = [&](uint64_t fi, int32_t& l, int32_t& r) {
    size_t o = size_t(fi) * ba;
    uint64_t w = words[o >> 3].load(std::memory_order_relaxed) >> (unsigned(o & 7) * 8);
    if constexpr (kBits == 16) {
      l = int16_t(uint16_t(w));
      r = kSrc == 2 ? int32_t(int16_t(uint16_t(w >> 16))) : l;
    } else {
      l = (int32_t(uint8_t(w)) - 128) << 8;
      r = kSrc == 2 ? (int32_t(uint8_t(w >> 8)) - 128) << 8 : l;
    }
  };
  auto emit = [&](size_t i, int32_t l, int32_t r) {
    if constexpr (kOut == 2) {
      acc[2 * i] += (l * gl) >> 16;
      acc[2 * i + 1] += (r * gr) >> 16;
    } else {
      if constexpr (kSrc == 1) {
        acc[i] += (l * gl) >> 16;
      } else {
        acc[i] += (((l * gl) >> 16) + ((r * gr) >> 16)) >> 1;
      }
    }
  };
  auto frame_at = [&](size_t i, uint64_t fi, uint64_t next, uint32_t f15) {
    int32_t l, r;
    fetch(fi, l, r);
    if (f15) {
      int32_t l1, r1;
      fetch(next, l1, r1);
      l += ((l1 - l) * int32_t(f15)) >> 15;
      r += ((r1 - r) * int32_t(f15)) >> 15;
    }
    emit(i, l, r);
  };

  const uint64_t c0 = b->cursor.load(std::memory_order_acquire);
  uint64_t pos = c0;
  if ((pos >> 32) >= total) pos = 0;
  const uint64_t start_frame = pos >> 32;
  uint64_t wraps = 0;
  bool ended = false;
  size_t i = 0;
  while (i < frames) {
    uint64_t fi = pos >> 32;
    if (fi >= total) {
      if (loop) {
        pos -= total << 32;
        ++wraps;
        continue;
      }
      ended = true;
      break;
    }
    // A run in which the next frame lies inside the buffer: no wrap or end checks.
    const uint64_t edge = (total - 1) << 32;
    if (pos < edge) {
      uint64_t run = (edge - pos + step - 1) / step;
      size_t n = size_t(std::min<uint64_t>(run, frames - i));
      if (step == kOne && uint32_t(pos) == 0) {
        uint64_t fr = fi;
        for (size_t k = 0; k < n; ++k, ++fr) {
          int32_t l, r;
          fetch(fr, l, r);
          emit(i + k, l, r);
        }
        pos += uint64_t(n) << 32;
      } else {
        for (size_t k = 0; k < n; ++k) {
          uint64_t fr = pos >> 32;
          frame_at(i + k, fr, fr + 1, uint32_t(pos >> 17) & 0x7FFF);
          pos += step;
        }
      }
      i += n;
      continue;
    }
    // The last frame: its neighbour is the first frame (looping) or itself.
    frame_at(i, fi, loop ? 0 : fi, loop ? (uint32_t(pos >> 17) & 0x7FFF) : 0);
    pos += step;
    ++i;
  }
  if (!ended && (pos >> 32) >= total && !loop) ended = true;
  while (loop && (pos >> 32) >= total) {
    pos -= total << 32;
    ++wraps;
  }

  // Notifications passed in (a, b], in bytes counted across wraps.
  const uint64_t size = b->bytes;
  const uint64_t a = start_frame * ba;
  const uint64_t end_b = ended ? size : (wraps * total + (pos >> 32)) * ba;
  uint32_t n = b->notify_count.load(std::memory_order_acquire);
  for (uint32_t k = 0; k < n; ++k) {
    uint64_t o = b->notify_offset[k].load(std::memory_order_relaxed);
    Event* e = b->notify_event[k].load(std::memory_order_relaxed);
    if (!e) continue;
    uint64_t m = o > a ? o : o + ((a - o) / size + 1) * size;
    bool hit = ended ? (o > a && o < size) : m <= end_b;
    if (hit) dev->post(e);
  }

  uint64_t expect = c0;
  b->cursor.compare_exchange_strong(expect, ended ? 0 : pos, std::memory_order_acq_rel);
  if (ended) {
    int st = state;
    if (b->state.compare_exchange_strong(st, 0, std::memory_order_acq_rel)) {
      if (Event* e = b->stop_event.load(std::memory_order_acquire)) dev->post(e);
    }
  }
}

using MixFn = void (*)(AudioDevice::Impl*, SoundBuffer::Impl*, int, int32_t*, size_t);

MixFn pick(int bits, int src, int out) {
  if (out == 2) {
    if (bits == 16) return src == 2 ? mix_buffer<16, 2, 2> : mix_buffer<16, 1, 2>;
    return src == 2 ? mix_buffer<8, 2, 2> : mix_buffer<8, 1, 2>;
  }
  if (bits == 16) return src == 2 ? mix_buffer<16, 2, 1> : mix_buffer<16, 1, 1>;
  return src == 2 ? mix_buffer<8, 2, 1> : mix_buffer<8, 1, 1>;
}

}  // namespace

void AudioDevice::Impl::mix_chunk(int16_t* out, size_t frames) {
  int32_t* acc = accum.data();
  std::fill(acc, acc + frames * channels, 0);
  for (auto& slot : buffers) {
    SoundBuffer::Impl* b = slot.load();
    if (!b) continue;
    int st = b->state.load(std::memory_order_acquire);
    if (!st) continue;
    pick(b->fmt.bits_per_sample, b->fmt.channels, channels)(this, b, st, acc, frames);
  }
  for (auto& slot : voices) {
    VoiceImpl* v = slot.load();
    if (v) v->mix(acc, frames, channels, rate);
  }
  for (size_t i = 0; i < frames * channels; ++i)
    out[i] = int16_t(std::clamp(acc[i], -32768, 32767));
}

void AudioDevice::Impl::mix(int16_t* out, size_t frames) {
  mix_seq.fetch_add(1);
  while (frames) {
    size_t n = std::min(frames, kChunk);
    mix_chunk(out, n);
    out += n * channels;
    frames -= n;
  }
  if (inline_delivery) {
    deliver_pending();
  } else if (queued.load(std::memory_order_relaxed) != delivered.load(std::memory_order_relaxed)) {
    wake.release();
  }
  mix_seq.fetch_add(1);
}

AudioDevice::AudioDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AudioDevice::~AudioDevice() {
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
uint64_t AudioDevice::activity() const {
  return impl_->activity.load();
}

std::unique_ptr<SoundBuffer> AudioDevice::create_buffer(uint32_t flags, const WaveFormat* format,
                                                        uint32_t bytes) {
  if (flags & (kBufferLocHardware | impl_->config.refused_flags)) return nullptr;
  auto b = std::make_unique<SoundBuffer::Impl>();
  b->owner = shared_from_this();
  b->dev = impl_.get();
  b->flags = flags;
  if (flags & kBufferPrimary) {
    if (format || bytes) return nullptr;
    b->is_primary = true;
    b->fmt = pcm_format(uint32_t(impl_->rate), uint16_t(impl_->channels), 16);
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(std::move(b)));
  }
  if (!format || !valid_pcm_format(*format) || bytes == 0 || bytes % format->block_align) {
    return nullptr;
  }
  b->fmt = *format;
  b->fmt.extra_size = 0;
  b->bytes = bytes;
  b->frames = bytes / format->block_align;
  size_t nwords = (size_t(bytes) + 7) / 8 + 1;
  b->words = std::make_unique<std::atomic<uint64_t>[]>(nwords);
  uint8_t silence = format->bits_per_sample == 8 ? 0x80 : 0;
  uint64_t pattern = silence ? 0x8080808080808080ull : 0;
  for (size_t i = 0; i < nwords; ++i) b->words[i].store(pattern, std::memory_order_relaxed);
  SoundBuffer::Impl* raw = b.get();
  auto buffer = std::unique_ptr<SoundBuffer>(new SoundBuffer(std::move(b)));
  if (!impl_->add_buffer(raw)) {
    // Too many buffers: keep the destructor from searching for a slot it never had.
    buffer->impl_->is_primary = true;
    return nullptr;
  }
  return buffer;
}

size_t AudioDevice::advance(size_t frames, bool stop_at_notification, bool* notified) {
  if (notified) *notified = false;
  if (impl_->backend != AudioBackend::Manual) return 0;
  std::lock_guard<std::mutex> lock(impl_->manual_mu);
  constexpr size_t kStep = 32;
  std::vector<int16_t> out(Impl::kChunk * impl_->channels);
  size_t done = 0;
  while (done < frames) {
    size_t n = std::min(frames - done, stop_at_notification ? kStep : Impl::kChunk);
    impl_->fired_in_pass = false;
    impl_->mix(out.data(), n);
    {
      std::lock_guard<std::mutex> cap(impl_->capture_mu);
      if (impl_->capture)
        impl_->captured.insert(impl_->captured.end(), out.begin(),
                               out.begin() + n * impl_->channels);
    }
    done += n;
    if (stop_at_notification && impl_->fired_in_pass) {
      if (notified) *notified = true;
      break;
    }
  }
  return done;
}

void AudioDevice::set_capture(bool on) {
  std::lock_guard<std::mutex> cap(impl_->capture_mu);
  impl_->capture = on;
}

std::vector<int16_t> AudioDevice::take_capture() {
  std::lock_guard<std::mutex> cap(impl_->capture_mu);
  std::vector<int16_t> out;
  out.swap(impl_->captured);
  return out;
}

std::shared_ptr<AudioDevice> open_audio_device() {
  std::lock_guard<std::mutex> lock(g_device_mu);
  if (auto live = g_device.lock()) return live;
  auto impl = std::make_unique<AudioDevice::Impl>();
  impl->config = g_config;
  impl->rate = std::clamp(g_config.rate, int(kMinRate), int(kMaxRate));
  impl->channels = g_config.channels == 1 ? 1 : 2;
  AudioDevice::Impl* raw = impl.get();
  AudioBackend want = g_config.backend;
  if (want == AudioBackend::Default || want == AudioBackend::Sdl) {
    int rate = impl->rate, channels = impl->channels;
    impl->accum.resize(AudioDevice::Impl::kChunk * 2);
    impl->output = make_sdl_output(raw, &rate, &channels);
    if (impl->output) {
      impl->backend = AudioBackend::Sdl;
      impl->rate = rate;
      impl->channels = channels;
    } else if (want == AudioBackend::Sdl) {
      return nullptr;
    } else {
      std::fprintf(stderr, "audio: no output device; sound plays silently\n");
      want = AudioBackend::Null;
    }
  }
  if (!impl->output) {
    impl->backend = want == AudioBackend::Manual ? AudioBackend::Manual : AudioBackend::Null;
    if (impl->backend == AudioBackend::Null)
      impl->output = make_null_output(raw, g_config.follow_virtual_clock);
  }
  impl->accum.resize(AudioDevice::Impl::kChunk * 2);
  impl->inline_delivery = impl->backend == AudioBackend::Manual;
  if (!impl->inline_delivery) impl->notifier = std::thread([raw] { raw->notifier_loop(); });
  auto device = std::shared_ptr<AudioDevice>(new AudioDevice(std::move(impl)));
  if (device->impl()->output) device->impl()->output->start();
  g_device = device;
  return device;
}

}  // namespace plat
