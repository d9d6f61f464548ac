// Stream voices: a ring of pushed 16-bit frames that the mixer resamples to the device's rate.
#include "platform/audio/audio_internal.h"

namespace plat {

// A ring shared by one producer and the mixer without a lock: push() alone advances w and mix()
// alone advances r. Both are running totals that are reduced modulo cap only to find a slot, so w
// - r is the number of frames held.
struct VoiceImpl final : StreamVoice {
  // Keeps the device alive for as long as the voice, which uses it through dev.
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
    // All or nothing: a push that does not fit whole stores no frame and leaves w as it was.
    if (wv - rv + frames > cap) return false;
    for (size_t i = 0; i < frames; ++i) {
      size_t slot = size_t((wv + i) % cap) * ch;
      for (int c = 0; c < ch; ++c) ring[slot + c] = data[i * ch + c];
    }
    // Released after the samples are written, so a mixer that sees the new w also sees the frames
    // before it.
    w.store(wv + frames, std::memory_order_release);
    return true;
  }
  size_t queued_frames() const override {
    uint64_t wv = w.load(std::memory_order_acquire);
    // Flushed frames stop counting at once, even before the mixer has skipped them.
    uint64_t rv = std::max(r.load(std::memory_order_acquire), discard.load());
    return wv > rv ? size_t(wv - rv) : 0;
  }
  uint64_t played_frames() const override {
    uint64_t d = discard.load(std::memory_order_acquire);
    uint64_t rv = r.load(std::memory_order_acquire);
    // Counts from the last flush: flushed at 1000 with r now 1300 gives 300. Until the mixer has
    // caught up with the flush it gives 0.
    return rv > d ? rv - d : 0;
  }
  void set_volume(int v) override {
    gain.store(gain_q16(std::clamp(v, kVolumeMin, kVolumeMax)), std::memory_order_relaxed);
  }
  void pause(bool p) override { paused.store(p, std::memory_order_relaxed); }
  void flush() override {
    // r belongs to the mixer, so a flush only marks where to skip to. push() finds the room free
    // once mix() has moved r.
    discard.store(w.load(std::memory_order_relaxed), std::memory_order_release);
  }

  // Mixer side.
  void mix(int32_t* acc, size_t frames, int out_ch, int dev_rate) {
    // Leaving r and frac untouched lets the voice resume at the same point.
    if (paused.load(std::memory_order_relaxed)) return;
    uint64_t rv = r.load(std::memory_order_relaxed);
    uint64_t d = discard.load(std::memory_order_acquire);
    if (rv < d) {
      rv = d;
      // The old fraction lay between two flushed frames and means nothing at the new position.
      frac = 0;
    }
    uint64_t wv = w.load(std::memory_order_acquire);
    int32_t g = gain.load(std::memory_order_relaxed);
    uint64_t step = (uint64_t(rate) << 32) / uint64_t(dev_rate);
    uint64_t pos = frac;  // relative to rv
    for (size_t i = 0; i < frames; ++i) {
      uint64_t fi = rv + (pos >> 32);
      // When the ring runs dry the voice adds nothing to the rest of the chunk, which is silence
      // for its part.
      if (fi >= wv) break;
      size_t s0 = size_t(fi % cap) * ch;
      // The newest frame has no successor yet, so it is interpolated with itself.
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
    // A step above one frame can overshoot: with 5 frames left and a step of 2, positions 0, 2 and
    // 4 are mixed and pos ends at 6. Cutting adv to 5 keeps r from passing w, since push()
    // subtracts them unsigned.
    if (rv + adv > wv) {
      adv = wv - rv;
      pos = 0;
    }
    frac = uint32_t(pos);
    // Released after the samples are read, so push() reuses a slot only when the mixer is done
    // with it.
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
  // Room for two seconds at the voice's own rate.
  v->cap = size_t(rate) * 2;
  v->ring = std::make_unique<int16_t[]>(v->cap * channels);
  if (!v->dev->add_voice(v.get())) {
    v->dev = nullptr;
    return nullptr;
  }
  return v;
}

void mix_voice(VoiceImpl* v, int32_t* acc, size_t frames, int out_channels, int device_rate) {
  v->mix(acc, frames, out_channels, device_rate);
}

}  // namespace plat
