// Sound buffers: their samples, cursor, controls and notification lists, safe from any thread.
#include <cstring>

#include "platform/audio/audio_internal.h"

namespace plat {

namespace {

// Byte-wise access to an array of atomic words (little-endian).
void store_bytes(std::atomic<uint64_t>* w, size_t off, const uint8_t* src, int fill, size_t n) {
  // Each round stops at a word boundary: 12 bytes from offset 6 are stored as 2, 8 and 2 bytes.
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
      // A whole word is replaced in one atomic store, so the mixer never sees half of it. The
      // relaxed order promises nothing between different words.
      w[wi].store(bits, std::memory_order_relaxed);
    } else {
      // Covers just the bytes being written: 2 bytes at byte 6 of the word give 0xFFFF << 48.
      uint64_t mask = (take == 8 ? ~uint64_t(0) : ((uint64_t(1) << (take * 8)) - 1)) << (bo * 8);
      uint64_t old = w[wi].load(std::memory_order_relaxed);
      // The exchange keeps neighbouring bytes that another thread writes to the same word
      // meanwhile; a failed try reloads old and merges again.
      while (!w[wi].compare_exchange_weak(old, (old & ~mask) | (bits & mask),
                                          std::memory_order_relaxed)) {
      }
    }
    off += take;
    n -= take;
  }
}

// The counterpart of store_bytes. Each word is read atomically, but a copy made during a write may
// hold old words beside new ones.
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

}  // namespace

SoundBuffer::SoundBuffer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SoundBuffer::~SoundBuffer() {
  // The mixer reaches a buffer through the device's slots, so it is taken off the device here,
  // while impl_ still exists.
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
  // An offset at or past the end is refused even for 0 bytes. Null data is accepted only with 0
  // bytes, and a write may cover the whole buffer but not more.
  if (b.is_primary || offset >= b.bytes || bytes > b.bytes || (bytes && !data)) return false;
  const uint8_t* src = static_cast<const uint8_t*>(data);
  // Bytes past the end continue at the start: in a buffer of 1000 bytes, 200 bytes at offset 900
  // go to 900..999 and 0..99.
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
  // With a null source store_bytes repeats value; the range wraps as in write().
  store_bytes(b.words.get(), offset, nullptr, value, first);
  store_bytes(b.words.get(), 0, nullptr, value, bytes - first);
  b.touch();
  return true;
}

bool SoundBuffer::read(uint32_t offset, void* out, uint32_t bytes) const {
  const Impl& b = *impl_;
  if (b.is_primary || offset >= b.bytes || bytes > b.bytes) return false;
  uint8_t* dst = static_cast<uint8_t*>(out);
  // Wraps like write(); out must have room for all the bytes asked for.
  uint32_t first = std::min(bytes, b.bytes - offset);
  load_bytes(b.words.get(), offset, dst, first);
  load_bytes(b.words.get(), 0, dst + first, bytes - first);
  return true;
}

bool SoundBuffer::play(bool looping) {
  Impl& b = *impl_;
  // The states are 0 for stopped, 1 for playing once and 2 for looping; mix_buffer tests for the
  // same 2.
  int want = looping ? 2 : 1;
  if (b.is_primary) {
    b.state.store(want);
    return true;
  }
  // The state is set before wake_output() so that an output about to sleep can find the work. The
  // cursor is left alone, so a stopped buffer resumes where it was.
  int prev = b.state.exchange(want, std::memory_order_acq_rel);
  b.touch();
  // Only a real start wakes the output and fires the start position. Calling play() on a playing
  // buffer just changes whether it loops.
  if (prev == 0) {
    b.dev->wake_output();
    b.fire_at(position());
  }
  return true;
}

void SoundBuffer::stop() {
  Impl& b = *impl_;
  int prev = b.state.exchange(0, std::memory_order_acq_rel);
  if (b.is_primary) return;
  b.touch();
  // A buffer that was already stopped, or that the mixer has just ended, does not fire its stop
  // event again here.
  if (prev != 0) b.fire_stop();
}

void SoundBuffer::set_served(bool served) {
  impl_->served.store(served, std::memory_order_release);
}

bool SoundBuffer::served() const {
  return impl_->served.load(std::memory_order_acquire);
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
  // A cursor at or past the end reads as 0, the frame from which the mixer would start as well.
  if (f >= b.frames) f = 0;
  return uint32_t(f * b.fmt.block_align);
}

bool SoundBuffer::set_position(uint32_t offset) {
  Impl& b = *impl_;
  if (b.is_primary || offset >= b.bytes) return false;
  // Rounds down to a whole frame and clears the fraction: with 4-byte frames, offset 10 becomes
  // frame 2 and position() then returns 8.
  b.cursor.store(uint64_t(offset / b.fmt.block_align) << 32, std::memory_order_release);
  b.touch();
  return true;
}

bool SoundBuffer::set_volume(int v) {
  Impl& b = *impl_;
  if (!(b.flags & kBufferCtrlVolume) || v < kVolumeMin || v > kVolumeMax) return false;
  // Makes storing the value and updating the gains one step, so set_volume and set_pan on
  // different threads cannot interleave.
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
  // 0 is accepted beside the allowed range and stands for the buffer's own sample rate, which the
  // mixer and frequency() put in its place.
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
  // One entry more than kMaxNotifications is allowed, for the stop event, which is kept apart from
  // the offsets.
  if (count > kMaxNotifications + 1 || (count && !list)) return false;
  size_t stops = 0, n = 0;
  // The whole list is checked before anything changes, so a refused call leaves the old
  // notifications in place.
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
  // Published last, with release order: a mixer that reads this count also sees the entries it
  // covers. An empty list leaves 0 and so removes them all.
  b.notify_count.store(k, std::memory_order_release);
  return true;
}

}  // namespace plat
