// The streamed WAV sound: chunks of whole codec blocks, converted one by one into the half of the
// buffer that is not playing.
#include "media/sound/dsb_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/util.h"

namespace {
constexpr uint32_t kChunkTarget = 8192;
constexpr uint16_t kWaveFormatMpegLayer3 = 0x55;

// Returns the unit in which the data may be cut, or 0 when it is unknown, which Load refuses. For
// MPEG layer 3 the field takes bytes 24 and 25, so at least 8 extra bytes are needed behind the
// 18. ReadFormatBlock has already cut extra_size to what the block holds.
uint32_t BlockSize(const plat::WaveFormat* format) {
  if (format->format_tag == kWaveFormatMpegLayer3) {
    uint16_t blockSize = 0;  // nBlockSize of the MPEG layer-3 block, right behind the 18 bytes
    if (format->extra_size >= 8)
      std::memcpy(&blockSize, reinterpret_cast<const uint8_t*>(format) + 24, 2);
    return blockSize;
  }
  return format->block_align;
}

// Only for output the converter made. For PCM, m_output is a copy of m_input and points at
// m_format and m_chunkBuffer, which have their own owners.
void FreeConverted(WaveData& out) {
  std::free(out.format);
  std::free(out.data);
  out = {};
}
}  // namespace

CDSBSObj::CDSBSObj() = default;

// The stream is stopped before anything it reads goes away. CloseStream comes before Free so that
// the Rewind inside Free finds no format and returns without reading the file again.
CDSBSObj::~CDSBSObj() {
  Stop();
  CloseStream();
  Free();
}

bool CDSBSObj::CreateBuffer(CDSObj* device, const plat::WaveFormat* format, uint32_t bytes) {
  Free();
  if (!CreateHalves(device, format, bytes)) return false;
  // The second half of a one-chunk sound is never written: it must hold the format's silence.
  m_buffer->fill(0, m_buffer->size(), m_buffer->silence_byte());
  return true;
}

// Prepares the first chunk and leaves the member open for FillHalf to read the rest. A sound that
// fits in one chunk is played by the base class without streaming.
bool CDSBSObj::Load(CDSObj* device, const char* member, const char* archive) {
  Stop();
  CloseStream();
  Free();
  m_reader.Delete();
  m_dataStart = m_dataSize = 0;
  m_input = {};
  m_output = {};
  Free();
  bool ok = false;
  do {
    if (!m_reader.Create(archive) || !m_reader.Open(member)) break;
    uint32_t passed = 0;
    if (!wavefile::FindWaveForm(m_reader, &passed)) break;
    bool haveData = false, walked = true;
    while (!(haveData && m_format)) {
      char id[4];
      uint32_t size;
      if (!wavefile::ReadChunkHeader(m_reader, id, &size)) {
        walked = false;
        break;
      }
      passed += 8;
      if (std::memcmp(id, "fmt ", 4) == 0) {
        m_format = wavefile::ReadFormatBlock(m_reader, size);
        if (!m_format) {
          walked = false;
          break;
        }
      } else if (std::memcmp(id, "data", 4) == 0) {
        // The body is only skipped for now. Its start is remembered because the format chunk may
        // follow it, and because looping and rewinding come back here.
        m_dataStart = passed;
        if (!wavefile::ChunkFits(m_reader, passed, size) || !m_reader.Seek(1, int32_t(size))) {
          walked = false;
          break;
        }
        m_dataSize = size;
        haveData = true;
      } else if (size > uint32_t(INT32_MAX) || !m_reader.Seek(1, int32_t(size))) {
        walked = false;
        break;
      }
      passed += size;
    }
    if (!walked) break;
    uint32_t block = BlockSize(m_format.get());
    if (block == 0) break;
    // Chunks hold whole blocks so that the converter never gets a cut one. With blocks of 1152
    // bytes, 8192 / 1152 gives 7 and a chunk of 8064. A block above 8192 gives 0, and the chunk
    // becomes that one block.
    m_chunkSize = (kChunkTarget / block) * block;
    if (m_chunkSize == 0) m_chunkSize = block;
    const uint32_t streamChunk = m_chunkSize;
    // Data of exactly one chunk is still streamed; only less than that makes a one-chunk sound.
    // Empty data brings the size to 0 and is refused below.
    if (m_chunkSize > m_dataSize) {
      m_oneChunk = 1;
      m_chunkSize = m_dataSize;
    }
    if (m_chunkSize == 0) break;
    m_chunkBuffer.reset(static_cast<uint8_t*>(std::malloc(m_chunkSize)));
    if (!m_chunkBuffer) break;
    if (!m_reader.Seek(0, int32_t(m_dataStart))) break;
    int32_t got = m_reader.Read(m_chunkBuffer.get(), int32_t(m_chunkSize));
    m_bytesRead = got > 0 ? uint32_t(got) : 0;
    m_input = {m_format.get(), m_chunkSize, m_chunkBuffer.get()};
    bool converted = m_format->format_tag != plat::kWaveFormatPcm;
    if (!converted) {
      m_output = m_input;
    } else if (!m_converter.Convert(&m_output, &m_input)) {
      break;
    }
    if (m_output.format->avg_bytes_per_sec == 0 || m_output.size == 0) {
      if (converted) FreeConverted(m_output);
      break;
    }
    // The buffer is twice the first converted chunk, so each half takes one chunk's output.
    if (!CreateBuffer(device, m_output.format, m_output.size * 2)) {
      if (converted) FreeConverted(m_output);
      break;
    }
    // The first half is filled before Play can be called, so playback begins with sound.
    m_buffer->write(0, m_output.data, std::min(m_output.size, m_halfSize));
    if (converted) FreeConverted(m_output);
    m_output = {};
    m_chunkBuffer.reset();
    m_chunkSize = 0;
    // A stream gets a fresh read buffer at full chunk size. m_input must be pointed at it, since
    // its old data pointer was freed with the first buffer.
    if (!m_oneChunk) {
      m_chunkSize = streamChunk;
      m_chunkBuffer.reset(static_cast<uint8_t*>(std::malloc(m_chunkSize)));
      if (!m_chunkBuffer) break;
      m_input.data = m_chunkBuffer.get();
      m_input.size = m_chunkSize;
    }
    ok = true;
  } while (false);
  if (!ok) {
    DebugLog("失敗：CDSBSObj::Load ファイルの読み込みに失敗した(%s/%s)\n", member ? member : "",
             archive ? archive : "");
    CloseStream();
    Free();
  }
  return ok;
}

// Unlike the base class, a sound that was never loaded reports failure here.
bool CDSBSObj::Play() {
  if (m_halfSize == 0) return false;
  if (m_oneChunk) return CDSBObj::Play();
  return StartStream(false, WhenRunning::kTakeLoop);
}

bool CDSBSObj::PlayLoop() {
  if (m_halfSize == 0 || !m_buffer) return false;
  if (m_oneChunk) return CDSBObj::PlayLoop();
  return StartStream(true, WhenRunning::kTakeLoop);
}

// A one-chunk sound never goes through StartStream, so it has no thread to join and only its
// buffer is stopped.
void CDSBSObj::Stop() {
  if (m_oneChunk) {
    if (m_created && m_halfSize) CDSBObj::Stop();
    return;
  }
  // Also after Free or CloseStream: a thread that ended by itself is still joined here.
  StopStream();
}

bool CDSBSObj::IsPlaying() {
  if (m_oneChunk) return CDSBObj::IsPlaying();
  return m_running != 0;
}

// Only a stream can be rewound, and only to 0. The first half is decoded again from the start of
// the data.
bool CDSBSObj::Rewind(uint32_t position) {
  if (m_oneChunk || !m_buffer || position != 0) return false;
  if (!m_format || !m_chunkBuffer) return false;
  return WhileStopped([this] {
    if (!m_reader.Seek(0, int32_t(m_dataStart))) return false;
    // FillHalf works out what is left from this count, so it must go back together with the file
    // position.
    m_bytesRead = 0;
    // A stop during the closing silence leaves the end count behind; the rewound data must play.
    m_endCount = 0;
    m_buffer->set_position(0);
    m_input.size = m_chunkSize;
    return FillHalf(0);
  });
}

// Rewind needs the buffer, so it comes before the base class drops it.
void CDSBSObj::Free() {
  Stop();
  Rewind(0);
  m_notify = 0;
  CDSBObj::Free();
}

// Stop comes first because it picks its path by m_oneChunk, which is cleared below. The sound
// buffer itself stays until Free, but with m_halfSize at 0 Play refuses.
void CDSBSObj::CloseStream() {
  Stop();
  m_format.reset();
  m_chunkBuffer.reset();
  m_chunkSize = m_halfSize = m_bytesRead = m_partialRead = m_dataStart = 0;
  m_oneChunk = 0;
  m_input = {};
  m_output = {};
  m_reader.Close();
  m_reader.Delete();
}

// Puts the next chunk into half 0 or 1. It returns false only when conversion fails; the end of
// the data is signalled through m_stopRequest.
bool CDSBSObj::FillHalf(uint32_t half) {
  m_output = {};
  const uint32_t offset = m_halfSize * half;
  const int32_t endCount = m_endCount;
  // The short last chunk sets the count to 1, and two halves of silence raise it to 2 and 3. The
  // call after that asks for the stop, so the last sound is played out before the stream ends.
  if (endCount > 2) {
    m_endCount = 0;
    m_stopRequest = 1;
    return true;
  }
  const uint8_t silence = m_buffer->silence_byte();
  if (endCount >= 1) {
    m_buffer->fill(offset, m_halfSize, silence);
    m_endCount = endCount + 1;
    return true;
  }
  // The min keeps the subtraction from wrapping below zero.
  uint32_t remaining = m_dataSize - std::min(m_bytesRead, m_dataSize);
  if (m_chunkSize <= remaining) {
    int32_t got = m_reader.Read(m_chunkBuffer.get(), int32_t(m_chunkSize));
    m_bytesRead += got > 0 ? uint32_t(got) : 0;
    m_input.size = m_chunkSize;
  } else {
    int32_t got = remaining ? m_reader.Read(m_chunkBuffer.get(), int32_t(remaining)) : 0;
    m_partialRead = got > 0 ? uint32_t(got) : 0;
    // The loop is joined inside one chunk, without a gap. With chunks of 8064 and 3000 bytes left,
    // 5064 more come from the start, and m_bytesRead becomes 5064. Without looping only the 3000
    // are used; if nothing was left, the whole half becomes silence.
    if (m_loop) {
      m_reader.Seek(0, int32_t(m_dataStart));
      int32_t more =
          m_reader.Read(m_chunkBuffer.get() + m_partialRead, int32_t(m_chunkSize - m_partialRead));
      m_bytesRead = more > 0 ? uint32_t(more) : 0;
      m_input.size = m_chunkSize;
    } else {
      m_endCount = 1;
      m_input.size = m_partialRead;
    }
  }
  bool converted = m_format->format_tag != plat::kWaveFormatPcm;
  if (!converted) {
    m_output = m_input;
  } else if (m_input.size == 0) {
    m_output = {};
  } else if (!m_converter.Convert(&m_output, &m_input)) {
    return false;
  }
  // Converted chunks can differ in size from the first, and the limit keeps a longer one out of
  // the other half, which may be playing.
  uint32_t n = std::min(m_output.size, m_halfSize);
  if (n) m_buffer->write(offset, m_output.data, n);
  if (n < m_halfSize) {
    // A short last chunk is followed by the format's silence.
    m_buffer->fill((offset + n) % m_buffer->size(), m_halfSize - n, silence);
  }
  if (converted) FreeConverted(m_output);
  m_output = {};
  return true;
}
