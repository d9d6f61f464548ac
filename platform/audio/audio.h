// The sound seam: one process-wide software mixer with its output (SDL audio, a silent real-time
// output, or a manually clocked output for tests), the sound buffers it plays, a push stream voice
// for movie audio, and conversion of compressed WAVE blocks to 16-bit PCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class Event;

// --- formats -----------------------------------------------------------------------------------

#pragma pack(push, 1)
// The "fmt " chunk of a RIFF WAVE file as stored there (18 bytes with the extra-size field);
// compressed formats carry `extra_size` codec bytes behind it.
struct WaveFormat {
  uint16_t format_tag;
  uint16_t channels;
  uint32_t samples_per_sec;
  uint32_t avg_bytes_per_sec;
  uint16_t block_align;
  uint16_t bits_per_sample;
  uint16_t extra_size;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18);

constexpr uint16_t kWaveFormatPcm = 1;

// A playable PCM format: 1 or 2 channels, 8 or 16 bits, a rate of 100..200000 Hz and the
// block and byte-rate fields consistent with them.
bool valid_pcm_format(const WaveFormat& f);
WaveFormat pcm_format(uint32_t rate, uint16_t channels, uint16_t bits);

// --- output ------------------------------------------------------------------------------------

enum class AudioBackend {
  Default,  // SDL audio; when no device opens, the silent real-time output (logged)
  Sdl,      // SDL audio only; opening fails without a device
  Null,     // silent, real time (or the virtual clock, see follow_virtual_clock)
  Manual,   // silent, advanced only by advance_audio (tests, audio_testing.h)
  Stepped,  // silent, mixed by step_audio on the caller's thread (headless runs)
};

struct AudioConfig {
  AudioBackend backend = AudioBackend::Default;
  int rate = 44100;  // the mixer's output rate (SDL may grant another)
  int channels = 2;  // 1 or 2
  // The silent real-time output follows plat::now_us() while the virtual clock is on, so a
  // headless run advances sound together with the virtual time.
  bool follow_virtual_clock = true;
  // Buffer flags the device never grants (tests use it to model a device lacking a control).
  uint32_t refused_flags = 0;
  // Stepped backend: when not empty, every frame the steps mix is also written to this file as
  // 16-bit PCM WAVE at the device's rate and channels, from the moment the device opens; the
  // header is brought up to date after each step, so the file is whole at any step.
  std::string capture_path = {};
};

// Chooses the backend and output format for the next time the process's device opens.
void configure_audio(const AudioConfig& config);

// Buffer flags, with the numbers the sound objects were written against.
constexpr uint32_t kBufferPrimary = 0x1;
constexpr uint32_t kBufferStatic = 0x2;
constexpr uint32_t kBufferLocHardware = 0x4;
constexpr uint32_t kBufferLocSoftware = 0x8;
constexpr uint32_t kBufferCtrlFrequency = 0x20;
constexpr uint32_t kBufferCtrlPan = 0x40;
constexpr uint32_t kBufferCtrlVolume = 0x80;
constexpr uint32_t kBufferCtrlPositionNotify = 0x100;
constexpr uint32_t kBufferGlobalFocus = 0x8000;
constexpr uint32_t kBufferGetCurrentPosition2 = 0x10000;

// The notification offset that stands for "the buffer stopped".
constexpr uint32_t kNotifyStop = 0xFFFFFFFFu;

constexpr int kVolumeMin = -10000;  // hundredths of a decibel; exactly silent
constexpr int kVolumeMax = 0;
constexpr int kPanLeft = -10000;
constexpr int kPanRight = 10000;

struct BufferNotification {
  uint32_t offset;  // byte offset in the buffer, or kNotifyStop
  Event* event;     // set when the offset is reached; must outlive the buffer's notifications
};

class AudioDevice;

// One sound buffer of the mixer. Every operation is safe from any thread.
//
// Notifications: while playing, an offset fires when the play cursor passes it (moving from a to
// b fires every offset o with a < o <= b, wrapping for a looping buffer); play() from position p
// counts p as reached and fires it at once; the stop notification fires on every change from
// playing to stopped, by stop() or at the natural end of a buffer played once. At that end the
// cursor returns to 0 without firing offset 0.
class SoundBuffer {
 public:
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  const WaveFormat& format() const;
  uint32_t size() const;   // bytes
  uint32_t flags() const;  // the flags granted at creation
  bool primary() const;

  // Copies bytes into the buffer from offset on, wrapping at its end; false when offset is
  // outside the buffer or bytes exceed its size. The primary buffer takes no data.
  bool write(uint32_t offset, const void* data, uint32_t bytes);
  // Fills bytes from offset on (wrapping) with the value (silence: silence_byte()).
  bool fill(uint32_t offset, uint32_t bytes, uint8_t value);
  uint8_t silence_byte() const;  // 0x80 for 8-bit data, 0 for 16-bit
  // Reads back bytes (wrapping); for tests and diagnostics.
  bool read(uint32_t offset, void* out, uint32_t bytes) const;

  bool play(bool looping);
  void stop();
  bool playing() const;
  bool looping() const;
  // Set while a thread answers the buffer's notifications (a streaming sound); a stepped mix
  // waits for that thread (step_audio).
  void set_served(bool served);
  bool served() const;

  // The play cursor in bytes (a whole frame).
  uint32_t position() const;
  bool set_position(uint32_t offset);

  // Each setter fails without its control flag or outside its range; frequency 0 is the
  // buffer's own rate, else 100..200000 Hz.
  bool set_volume(int hundredths_db);
  bool set_pan(int pan);
  bool set_frequency(uint32_t hz);
  int volume() const;
  int pan() const;
  uint32_t frequency() const;

  // Needs kBufferCtrlPositionNotify and a stopped buffer; replaces the previous list.
  bool set_notifications(const BufferNotification* list, size_t count);

  struct Impl;

 private:
  friend class AudioDevice;
  explicit SoundBuffer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// A push voice for decoded movie sound: the producer appends interleaved 16-bit frames, the mixer
// plays them at the voice's rate. Pushing and flushing belong to one producer thread; the other
// operations are safe from any thread.
class StreamVoice {
 public:
  virtual ~StreamVoice() = default;
  // Appends frames; false (nothing queued) when they do not fit into the queue (2 s).
  virtual bool push(const int16_t* interleaved, size_t frames) = 0;
  virtual size_t queued_frames() const = 0;
  // Source frames played since the voice opened or was last flushed: the audio clock.
  virtual uint64_t played_frames() const = 0;
  virtual void set_volume(int hundredths_db) = 0;  // -10000..0
  virtual void pause(bool paused) = 0;
  // Drops everything queued and restarts the audio clock at 0.
  virtual void flush() = 0;
};

// Opens a voice on the process's device (opening the device when needed); null for a rate
// outside 100..200000, channels other than 1 or 2, or no device.
std::unique_ptr<StreamVoice> open_stream_voice(int rate, int channels);

// The process's mixer and its output. There is one; open_audio_device shares it while it lives.
class AudioDevice : public std::enable_shared_from_this<AudioDevice> {
 public:
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  AudioBackend backend() const;  // the one running (never Default)
  int rate() const;
  int channels() const;

  // A secondary buffer of the given PCM format and size, or the primary buffer (kBufferPrimary:
  // no format, no size). Null when a requested flag cannot be granted (a hardware location, or
  // one of refused_flags), the format is not playable, or the size is 0 or not whole frames.
  std::unique_ptr<SoundBuffer> create_buffer(uint32_t flags, const WaveFormat* format,
                                             uint32_t bytes);

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  friend std::shared_ptr<AudioDevice> open_audio_device();
  explicit AudioDevice(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The process's device, opened with the configured backend when none lives; null when it cannot
// open (only with AudioBackend::Sdl).
std::shared_ptr<AudioDevice> open_audio_device();

// Stepped backend: mixes what the clock (now_us) says has played since the device opened, the
// part of a sample left over carried to the next step, and returns once every streaming thread
// of a playing buffer has taken what the mix notified it of and waits again. Sound time is then
// the caller's time: a headless frame that steps first sees the same sounds playing in every
// run. Nothing without a device or on another backend.
void step_audio();

// --- compressed WAVE -------------------------------------------------------------------------

// Whether a decoder for the compressed WAVE format tag is present on this system.
bool wave_codec_available(uint16_t format_tag);

// Decodes whole blocks of a compressed WAVE format (the fmt block with its codec bytes) into
// 16-bit PCM of the same rate and channels. Every call stands alone: no decoder state is carried
// from one call to the next. False for an unknown or undecodable format.
bool convert_wave_to_pcm(const uint8_t* format_block, size_t format_size, const uint8_t* data,
                         size_t size, WaveFormat* out_format, std::vector<uint8_t>* out_pcm);

}  // namespace plat
