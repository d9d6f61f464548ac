// The Ogg Vorbis seam: a stream opened over the caller's read, seek and tell functions, decoded
// to 16-bit signed little-endian PCM; and the encoder the authoring tools make sounds with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"

namespace plat {

// Where the decoder reads the compressed stream from; source is handed back to each function.
// The decoder never closes the source: its owner does, after the decoder is gone.
struct DecoderSource {
  void* source = nullptr;
  // Up to bytes into buffer; the count read (0 at the end), or -1 on an error.
  int64_t (*read)(void* source, void* buffer, size_t bytes) = nullptr;
  // whence as for fseek (SEEK_SET, SEEK_CUR, SEEK_END); false when the source cannot seek.
  bool (*seek)(void* source, int64_t offset, int whence) = nullptr;
  // The read position, or -1.
  int64_t (*tell)(void* source) = nullptr;
};

class VorbisDecoder {
 public:
  virtual ~VorbisDecoder() = default;
  // 16-bit PCM of the stream's channels and rate.
  virtual WaveFormat format() const = 0;
  // Decodes up to bytes of whole sample frames into pcm: the count written, 0 at the end of the
  // stream, negative on a decoding error.
  virtual int64_t read(void* pcm, size_t bytes) = 0;
  // Moves to the sample frame exactly, or (page_only) to the page holding it, which is cheaper.
  virtual bool seek(int64_t frame, bool page_only = false) = 0;
  // The stream's length in sample frames, or -1 when it cannot be known.
  virtual int64_t length() const = 0;
};

// Opens a stream; null when the source holds no Vorbis stream.
std::unique_ptr<VorbisDecoder> open_vorbis(const DecoderSource& source);

// Encodes frames of interleaved 16-bit PCM (1 or 2 channels) into one Ogg Vorbis stream at a
// quality of -0.1..1.0, the stream numbered serial. False for arguments the encoder refuses.
bool encode_vorbis(const int16_t* pcm, size_t frames, int channels, int rate, float quality,
                   uint32_t serial, std::vector<uint8_t>* out);

}  // namespace plat
