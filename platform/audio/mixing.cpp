// The mixing loop: every playing buffer and stream voice summed into 32-bit accumulators, a
// chunk at a time, then clamped into the output. It never waits or allocates.
#include "platform/audio/audio_internal.h"

namespace plat {

namespace {

constexpr uint64_t kOne = uint64_t(1) << 32;  // one frame in 32.32 fixed point

// Mixes one playing buffer into acc; at its natural end a buffer played once stops.
template <int kBits, int kSrc, int kOut>
void mix_buffer(AudioDevice::Impl* dev, SoundBuffer::Impl* b, int state, int32_t* acc,
                size_t frames) {
  const std::atomic<uint64_t>* words = b->words.get();
  const uint64_t total = b->frames;
  const uint32_t ba = b->fmt.block_align;
  const bool loop = state == 2;
  // Gains are 16.16 fixed point with 65536 as unity. That is also the largest gain for which a
  // full-scale sample fits in 32 bits: -32768 * 65536 is exactly -2^31.
  const int32_t gl = b->gain_l.load(std::memory_order_relaxed);
  const int32_t gr = b->gain_r.load(std::memory_order_relaxed);
  uint32_t f = b->freq.load(std::memory_order_relaxed);
  if (!f) f = b->fmt.samples_per_sec;
  // Source frames per output frame, rounded down: a 22050 Hz buffer on a 44100 Hz device steps by
  // 0x80000000, half a frame.
  const uint64_t step = (uint64_t(f) << 32) / uint64_t(dev->rate);

  // One frame: a frame of 1, 2 or 4 bytes at a multiple of its size never straddles two words.
  auto fetch = [&](uint64_t fi, int32_t& l, int32_t& r) {
    size_t o = size_t(fi) * ba;
    uint64_t w = words[o >> 3].load(std::memory_order_relaxed) >> (unsigned(o & 7) * 8);
    if constexpr (kBits == 16) {
      l = int16_t(uint16_t(w));
      r = kSrc == 2 ? int32_t(int16_t(uint16_t(w >> 16))) : l;
    } else {
      // 8-bit samples are unsigned around 128, so 128 becomes 0 and 255 becomes 127 << 8 = 32512,
      // on the same scale as 16-bit samples.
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
    // The fraction has 15 bits so that the product stays within int32_t: two samples differ by at
    // most 65535, and 65535 * 32767 is just below 2^31.
    if (f15) {
      int32_t l1, r1;
      fetch(next, l1, r1);
      l += ((l1 - l) * int32_t(f15)) >> 15;
      r += ((r1 - r) * int32_t(f15)) >> 15;
    }
    emit(i, l, r);
  };

  // c0 keeps the cursor exactly as read, even when pos restarts at 0, because the exchange at the
  // end compares against it.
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
        // Only whole frames are subtracted, so the fraction carries over the loop point and the
        // pitch stays even.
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
      // Rounded up, this counts the output frames whose position is still before edge: with 4
      // frames, pos 0 and a step of a half, edge is 3.0 and run is 6, for positions 0 to 2.5.
      uint64_t run = (edge - pos + step - 1) / step;
      size_t n = size_t(std::min<uint64_t>(run, frames - i));
      // At equal rates and a whole position the fraction stays 0 throughout the run, so the
      // samples need no interpolation.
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
  // A buffer that reaches its end exactly with the last output frame ends in this pass, not at the
  // start of the next one.
  if (!ended && (pos >> 32) >= total && !loop) ended = true;
  while (loop && (pos >> 32) >= total) {
    pos -= total << 32;
    ++wraps;
  }

  // Notifications passed in (a, b], in bytes counted across wraps.
  const uint64_t size = b->bytes;
  // Example: 100 frames of 4 bytes, started at frame 90 and looped to frame 10, give a = 360 and
  // end_b = 440. Offset 20 is next met at m = 420, a hit; offset 360 is next met at 760, no hit.
  // The start itself is excluded, and play() covers it through fire_at.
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

  // If set_position moved the cursor during this pass, the exchange fails and the new position
  // stands.
  uint64_t expect = c0;
  b->cursor.compare_exchange_strong(expect, ended ? 0 : pos, std::memory_order_acq_rel);
  if (ended) {
    int st = state;
    // The mixer and stop() may both try to end the sound. Only the one that turns the state to 0
    // signals the stop event, so it is not signalled twice.
    if (b->state.compare_exchange_strong(st, 0, std::memory_order_acq_rel)) {
      if (Event* e = b->stop_event.load(std::memory_order_acquire)) dev->post(e);
    }
  }
}

using MixFn = void (*)(AudioDevice::Impl*, SoundBuffer::Impl*, int, int32_t*, size_t);

// Chooses the instantiation once per buffer and chunk, which keeps format tests out of the sample
// loops. Bits other than 16 are taken as 8, and channel counts other than 2 as 1.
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
    if (v) mix_voice(v, acc, frames, channels, rate);
  }
  // Clamping waits until everything is summed: 30000 + 10000 - 12000 gives 28000, while clamping
  // after each addition would give 20767.
  for (size_t i = 0; i < frames * channels; ++i)
    out[i] = int16_t(std::clamp(acc[i], -32768, 32767));
}

void AudioDevice::Impl::mix(int16_t* out, size_t frames) {
  // mix_seq is odd while a pass runs. quiesce() relies on this to wait for the pass to finish.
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
  // This must follow the posting of events: quiesce() reads queued once the pass is over and then
  // waits for that many deliveries.
  mix_seq.fetch_add(1);
}

}  // namespace plat
