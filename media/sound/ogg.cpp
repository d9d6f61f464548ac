// The streamed and the whole-decoded Ogg Vorbis sounds over the platform's Vorbis decoder.
#include "media/sound/ogg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <vector>

#include "foundation/util.h"

namespace {

constexpr uint32_t kRingHalves = 6;
// Besides the notifications, the stream thread looks this often whether the buffer still plays.
constexpr uint32_t kThreadWaitMs = 50;

int Origin(int whence) {
  switch (whence) {
    case SEEK_SET:
      return 0;
    case SEEK_CUR:
      return 1;
    case SEEK_END:
      return 2;
    default:
      return -1;
  }
}

int64_t ReadMember(void* reader, void* buffer, size_t bytes) {
  const int32_t n = bytes > size_t(INT32_MAX) ? INT32_MAX : int32_t(bytes);
  const int32_t got = static_cast<CFPK*>(reader)->Read(static_cast<uint8_t*>(buffer), n);
  return got < 0 ? -1 : got;
}

bool SeekMember(void* reader, int64_t offset, int whence) {
  const int origin = Origin(whence);
  return origin >= 0 &&
         static_cast<CFPK*>(reader)->Seek(origin, int32_t(uint32_t(uint64_t(offset))));
}

int64_t TellMember(void* reader) {
  return static_cast<CFPK*>(reader)->GetFilePosition();
}

int64_t LockedRead(void* reader, void* buffer, size_t bytes) {
  std::lock_guard<std::mutex> lock(COGG::ArchiveLock());
  return ReadMember(reader, buffer, bytes);
}

bool LockedSeek(void* reader, int64_t offset, int whence) {
  std::lock_guard<std::mutex> lock(COGG::ArchiveLock());
  return SeekMember(reader, offset, whence);
}

int64_t LockedTell(void* reader) {
  std::lock_guard<std::mutex> lock(COGG::ArchiveLock());
  return TellMember(reader);
}

}  // namespace

// --- COGG --------------------------------------------------------------------------------------

std::mutex& COGG::ArchiveLock() {
  static std::mutex lock;
  return lock;
}

plat::DecoderSource COGG::ArchiveSource(CFPK* reader) {
  return {reader, &LockedRead, &LockedSeek, &LockedTell};
}

COGG::COGG() {
  m_pollMs = kThreadWaitMs;
  Close();
}

COGG::~COGG() {
  Close();
  // The buffer's notifications name this object's events, which go before the base part does:
  // the buffer must go first, so that no notification still on its way can reach them.
  m_buffer.reset();
}

bool COGG::CreateBuffer(CDSObj* device, const plat::WaveFormat* format, uint32_t bytes) {
  return CreateHalves(device, format, bytes);
}

bool COGG::Load(CDSObj* device, const char* member, const char* archive) {
  Free();
  bool opened;
  {
    std::lock_guard<std::mutex> lock(ArchiveLock());
    opened = m_reader.Create(archive) && m_reader.Open(member);
  }
  if (!opened) {
    Close();
    return false;
  }
  m_decoder = plat::open_vorbis(ArchiveSource(&m_reader));
  if (!m_decoder) {
    Close();
    return false;
  }
  m_format = m_decoder->format();
  // Half a second, cut to whole sample frames: the decoder only delivers whole frames, and a
  // part it cannot fill would read as the end of the stream.
  uint32_t half = m_format.avg_bytes_per_sec / 2;
  half -= half % m_format.block_align;
  if (half == 0 || !CreateBuffer(device, &m_format, 2 * half)) {
    Close();
    return false;
  }
  m_ring.reset(static_cast<uint8_t*>(std::malloc(size_t(kRingHalves) * m_halfSize)));
  if (!m_ring) {
    Close();
    return false;
  }
  m_writePos = m_readPos = m_endMark = m_tailFrom = 0;
  DecodeAhead();
  FillHalf(0);
  return true;
}

void COGG::DecodeAhead() {
  if (m_endMark || !m_ring) return;
  const uint32_t H = m_halfSize, R = kRingHalves * H;
  if (m_writePos == R) m_writePos = 0;
  if (m_readPos == R) m_readPos = 0;
  struct Part {
    uint32_t from, size;
  } parts[2];
  int count = 0;
  if (m_readPos == 0) {
    if (R - H > m_writePos) parts[count++] = {m_writePos, R - H - m_writePos};
  } else if (m_writePos >= m_readPos) {
    parts[count++] = {m_writePos, R - m_writePos};
    if (m_readPos > H) parts[count++] = {0, m_readPos - H};
  } else if (m_readPos - H > m_writePos) {
    parts[count++] = {m_writePos, m_readPos - H - m_writePos};
  }
  for (int p = 0; p < count; ++p) {
    const Part part = parts[p];
    uint32_t done = 0;
    bool ended = false;
    bool restarted = false;  // looped back to the start and nothing decoded since
    while (done < part.size) {
      const int64_t got = m_decoder->read(m_ring.get() + part.from + done, part.size - done);
      if (got > 0) {
        done += uint32_t(got);
        restarted = false;
        continue;
      }
      // The end, or an error, which counts as the end. A looping sound goes on with its start
      // right behind its last sample, so the loop point is not heard; only a stream that gives
      // nothing even from its start leaves the rest of the part silent.
      if (m_loop && !restarted && m_decoder->seek(0)) {
        restarted = true;
        continue;
      }
      std::memset(m_ring.get() + part.from + done, 0, part.size - done);
      m_endMark = part.from + done;
      m_tailFrom = m_endMark % R;
      ended = true;
      break;
    }
    m_writePos = part.from + part.size;
    if (m_writePos >= R) m_writePos = 0;
    if (!ended) continue;
    if (m_loop) {
      // Nothing came from the start either: the next part tries the start again.
      m_decoder->seek(0);
      m_endMark = 0;
      continue;
    }
    if (m_endMark > R) m_endMark -= R;
    if (m_endMark == 0) m_endMark = R;
    m_endMark = (m_endMark + H - 1) / H * H;
    return;
  }
}

bool COGG::FillHalf(uint32_t half) {
  const uint32_t H = m_halfSize, R = kRingHalves * H;
  if (m_endState > 1) {
    m_buffer->stop();
    return true;
  }
  if (m_endState == 1) {
    m_endState = 2;
    m_buffer->fill(H * half, H, 0);
    return true;
  }
  m_buffer->write(H * half, m_ring.get() + m_readPos, H);
  m_readPos += H;
  m_endState = m_readPos == m_endMark ? 1 : 0;
  if (m_readPos >= R) m_readPos -= R;
  return true;
}

bool COGG::OnFreeHalf(uint32_t half) {
  FillHalf(half);
  DecodeAhead();
  return true;
}

bool COGG::Play() {
  if (!m_buffer) return false;
  return StartStream(false, WhenRunning::kRefuse);
}

bool COGG::PlayLoop() {
  if (!m_buffer) return false;
  return StartStream(true, WhenRunning::kRefuse, [this] {
    if (m_endState != 0) {
      // The stream played to its end: nothing of that end (state, ring, silent halves) may keep
      // the new pass quiet.
      Restart();
    } else if (m_endMark) {
      // The end was decoded without the loop and its silence not yet heard: the start goes
      // over that silence, right behind the last sample, before the thread copies any of it.
      m_decoder->seek(0);
      m_endMark = 0;
      m_writePos = m_tailFrom;
      DecodeAhead();
    }
    return true;
  });
}

void COGG::Stop() {
  if (!m_buffer) return;
  StopStream();
}

void COGG::Restart() {
  m_buffer->set_position(0);
  m_endState = 0;
  m_decoder->seek(0, true);
  m_writePos = m_readPos = m_endMark = m_tailFrom = 0;
  DecodeAhead();
  FillHalf(0);
}

bool COGG::Rewind(uint32_t) {
  if (!m_buffer) return false;
  return WhileStopped([this] {
    Restart();
    return true;
  });
}

void COGG::Free() {
  Stop();
  Close();
  CDSBObj::Free();
}

void COGG::Close() {
  StopStream();
  m_notify = 0;
  m_ring.reset();
  m_decoder.reset();
  m_stopRequest = 0;
  m_loop = 0;
  m_halfSize = 0;
  m_endState = 0;
  {
    std::lock_guard<std::mutex> lock(ArchiveLock());
    m_reader.Close();
    m_reader.Delete();
  }
  m_writePos = m_readPos = m_endMark = m_tailFrom = 0;
}

// --- COGGS -------------------------------------------------------------------------------------

plat::DecoderSource COGGS::ArchiveSource(CFPK* reader) {
  return {reader, &ReadMember, &SeekMember, &TellMember};
}

COGGS::COGGS() = default;

COGGS::~COGGS() {
  Unload();
}

void COGGS::Unload() {
  Free();
}

bool COGGS::Load(CDSObj* device, const char* member, const char* archive) {
  Free();
  CFPK reader;
  if (!reader.Create(archive) || !reader.Open(member)) return false;
  auto decoder = plat::open_vorbis(ArchiveSource(&reader));
  if (!decoder) return false;
  m_format = decoder->format();
  bool ok = false;
  // The length the stream states only caps the decode: a damaged or hostile last page may state
  // any length, so the buffer grows with what really decodes and ends at whole frames.
  const int64_t frames = decoder->length();
  const uint64_t align = m_format.block_align ? m_format.block_align : 1;
  const uint64_t most = UINT32_MAX - UINT32_MAX % align;
  const uint64_t stated = frames > 0 ? std::min<uint64_t>(uint64_t(frames), most / align) : 0;
  const uint64_t limit = stated * align;
  std::vector<uint8_t> pcm;
  std::vector<uint8_t> piece(65536);
  while (pcm.size() < limit) {
    const int64_t got =
        decoder->read(piece.data(), size_t(std::min<uint64_t>(piece.size(), limit - pcm.size())));
    if (got <= 0) break;
    pcm.insert(pcm.end(), piece.begin(), piece.begin() + got);
  }
  const uint32_t size = uint32_t(pcm.size() - pcm.size() % align);
  if (size && CreateBuffer(device, &m_format, size) && m_buffer) {
    m_buffer->write(0, pcm.data(), size);
    ok = true;
  }
  decoder.reset();
  reader.Close();
  reader.Delete();
  if (!ok) Unload();
  return ok;
}
