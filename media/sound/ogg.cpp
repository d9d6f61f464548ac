// The streamed and the whole-decoded Ogg Vorbis sounds over libvorbisfile.
#include "media/sound/ogg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/util.h"

namespace {

constexpr uint32_t kRingHalves = 6;
constexpr uint32_t kThreadWaitMs = 50;
constexpr uint64_t kSlowStopUs = 2000000;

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

size_t ReadMember(CFPK* reader, void* buffer, size_t size, size_t count) {
  if (size == 0) return 0;
  int32_t got = reader->Read(static_cast<uint8_t*>(buffer), int32_t(size * count));
  if (got < 0) return size_t(got);
  return size_t(got) / size;
}

int SeekMember(CFPK* reader, ogg_int64_t offset, int whence) {
  int origin = Origin(whence);
  if (origin < 0) return -1;
  return reader->Seek(origin, int32_t(uint32_t(uint64_t(offset)))) ? 0 : -1;
}

plat::WaveFormat StreamFormat(OggVorbis_File* vf) {
  vorbis_info* info = ov_info(vf, -1);
  plat::WaveFormat f{};
  f.format_tag = plat::kWaveFormatPcm;
  f.channels = uint16_t(info->channels);
  f.samples_per_sec = uint32_t(info->rate);
  f.bits_per_sample = 16;
  f.block_align = uint16_t(2 * info->channels);
  f.avg_bytes_per_sec = f.block_align * f.samples_per_sec;
  return f;
}

}  // namespace

// --- COGG --------------------------------------------------------------------------------------

std::mutex& COGG::ArchiveLock() {
  static std::mutex lock;
  return lock;
}

size_t COGG::ArchiveRead(void* buffer, size_t size, size_t count, void* source) {
  if (size == 0) return 0;
  std::lock_guard<std::mutex> lock(ArchiveLock());
  return ReadMember(static_cast<CFPK*>(source), buffer, size, count);
}

int COGG::ArchiveSeek(void* source, ogg_int64_t offset, int whence) {
  std::lock_guard<std::mutex> lock(ArchiveLock());
  return SeekMember(static_cast<CFPK*>(source), offset, whence);
}

int COGG::ArchiveClose(void* source) {
  std::lock_guard<std::mutex> lock(ArchiveLock());
  static_cast<CFPK*>(source)->Close();
  static_cast<CFPK*>(source)->Delete();
  return 0;
}

long COGG::ArchiveTell(void* source) {
  std::lock_guard<std::mutex> lock(ArchiveLock());
  return static_cast<CFPK*>(source)->GetFilePosition();
}

COGG::COGG() {
  Close();
}

COGG::~COGG() {
  Close();
  // The buffer's notifications name this object's events, which go before the base part does:
  // the buffer must go first, so that no notification still on its way can reach them.
  m_buffer.reset();
}

bool COGG::CreateBuffer(CDSObj* device, const plat::WaveFormat* format, uint32_t bytes) {
  if (!device || !device->CreateStreamingBuffer(this, format, bytes)) return false;
  m_halfSize = bytes / 2;
  const plat::BufferNotification list[] = {
      {0, &m_startEvent}, {m_halfSize, &m_halfEvent}, {plat::kNotifyStop, &m_stopEvent}};
  if (!m_buffer->set_notifications(list, 3)) {
    Free();
    return false;
  }
  m_notify = 1;
  return true;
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
  ov_callbacks callbacks{&COGG::ArchiveRead, &COGG::ArchiveSeek, &COGG::ArchiveClose,
                         &COGG::ArchiveTell};
  if (ov_open_callbacks(&m_reader, &m_vorbisFile, nullptr, 0, callbacks) < 0) {
    Close();
    return false;
  }
  m_vorbisOpen = 1;
  m_format = StreamFormat(&m_vorbisFile);
  // Half a second, cut to whole sample frames: the decoder only delivers whole frames, and a
  // part it cannot fill would read as the end of the stream.
  uint32_t half = m_format.avg_bytes_per_sec / 2;
  half -= half % m_format.block_align;
  if (half == 0 || !CreateBuffer(device, &m_format, 2 * half)) {
    Close();
    return false;
  }
  m_ring = static_cast<uint8_t*>(std::malloc(size_t(kRingHalves) * m_halfSize));
  if (!m_ring) {
    Close();
    return false;
  }
  m_writePos = m_readPos = m_endMark = 0;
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
    while (done < part.size) {
      long got = ov_read(&m_vorbisFile, reinterpret_cast<char*>(m_ring + part.from + done),
                         int(part.size - done), 0, 2, 1, &m_currentSection);
      if (got <= 0) {  // the end, or an error, which counts as the end
        std::memset(m_ring + part.from + done, 0, part.size - done);
        m_endMark = part.from + done;
        ended = true;
        break;
      }
      done += uint32_t(got);
    }
    m_writePos = part.from + part.size;
    if (m_writePos >= R) m_writePos = 0;
    if (!ended) continue;
    if (m_loop) {
      // The rest of the part stays silent: a short pause at the loop point.
      ov_pcm_seek(&m_vorbisFile, 0);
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
  m_buffer->write(H * half, m_ring + m_readPos, H);
  m_readPos += H;
  m_endState = m_readPos == m_endMark ? 1 : 0;
  if (m_readPos >= R) m_readPos -= R;
  return true;
}

void COGG::StreamThreadProc(COGG* self) {
  if (!self) return;
  if (!self->m_buffer) {
    self->m_running = 0;
    return;
  }
  self->m_startEvent.reset();
  self->m_halfEvent.reset();
  self->m_stopEvent.reset();
  self->m_buffer->play(true);
  plat::Event* events[] = {&self->m_startEvent, &self->m_halfEvent, &self->m_stopEvent};
  for (;;) {
    int which = plat::wait_any(events, 3, kThreadWaitMs);
    if (which == 0) {
      self->FillHalf(1);
      self->DecodeAhead();
    } else if (which == 1) {
      self->FillHalf(0);
      self->DecodeAhead();
    } else if (which == plat::kWaitTimeout) {
      if (!self->m_buffer->playing()) break;
      plat::sleep_ms(1);
    } else {
      break;  // stopped, or a failed wait
    }
    if (self->m_stopRequest) self->m_buffer->stop();
  }
  self->m_buffer->stop();
  self->m_startEvent.reset();
  self->m_halfEvent.reset();
  self->m_stopEvent.reset();
  self->m_running = 0;
}

void COGG::JoinThread() {
  if (!m_thread.joinable()) return;
  m_stopRequest = 1;
  uint64_t start = plat::now_us();
  m_thread.join();
  if (plat::now_us() - start > kSlowStopUs)
    DebugLog("警告：COGG の再生スレッドの停止に時間がかかった\n");
  m_running = 0;
}

bool COGG::Start(bool loop) {
  m_loop = loop ? 1 : 0;
  m_stopRequest = 0;
  m_running = 1;
  try {
    m_thread = std::thread(&COGG::StreamThreadProc, this);
  } catch (...) {
    m_running = 0;
    return false;
  }
  return true;
}

bool COGG::Play() {
  if (!m_buffer || m_running) return false;
  if (m_thread.joinable()) m_thread.join();  // ended by itself
  return Start(false);
}

bool COGG::PlayLoop() {
  if (!m_buffer || m_running) return false;
  if (m_thread.joinable()) m_thread.join();
  m_loop = 1;
  if (m_endState != 0) {
    // The stream played to its end: nothing of that end (state, ring, silent halves) may keep the
    // new pass quiet.
    Restart();
  } else if (m_endMark) {
    ov_pcm_seek(&m_vorbisFile, 0);
    m_endMark = 0;
  }
  return Start(true);
}

void COGG::Stop() {
  if (!m_buffer) return;
  JoinThread();
}

void COGG::Restart() {
  m_buffer->set_position(0);
  m_endState = 0;
  ov_pcm_seek_page(&m_vorbisFile, 0);
  m_writePos = m_readPos = m_endMark = 0;
  DecodeAhead();
  FillHalf(0);
}

bool COGG::Rewind(uint32_t) {
  if (!m_buffer || m_running) return false;
  if (m_thread.joinable()) m_thread.join();
  Restart();
  return true;
}

void COGG::Free() {
  Stop();
  Close();
  CDSBObj::Free();
}

void COGG::Close() {
  JoinThread();
  m_running = 0;
  m_notify = 0;
  std::free(m_ring);
  m_ring = nullptr;
  if (m_vorbisOpen) ov_clear(&m_vorbisFile);  // closes the member through the close callback
  m_vorbisOpen = 0;
  std::memset(&m_vorbisFile, 0, sizeof m_vorbisFile);
  m_stopRequest = 0;
  m_loop = 0;
  m_halfSize = 0;
  m_endState = 0;
  {
    std::lock_guard<std::mutex> lock(ArchiveLock());
    m_reader.Close();
    m_reader.Delete();
  }
  m_writePos = m_readPos = m_endMark = 0;
}

// --- COGGS -------------------------------------------------------------------------------------

size_t COGGS::ArchiveRead(void* buffer, size_t size, size_t count, void* source) {
  return ReadMember(static_cast<CFPK*>(source), buffer, size, count);
}

int COGGS::ArchiveSeek(void* source, ogg_int64_t offset, int whence) {
  return SeekMember(static_cast<CFPK*>(source), offset, whence);
}

int COGGS::ArchiveClose(void* source) {
  static_cast<CFPK*>(source)->Close();
  static_cast<CFPK*>(source)->Delete();
  return 0;
}

long COGGS::ArchiveTell(void* source) {
  return static_cast<CFPK*>(source)->GetFilePosition();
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
  OggVorbis_File vf;
  ov_callbacks callbacks{&COGGS::ArchiveRead, &COGGS::ArchiveSeek, &COGGS::ArchiveClose,
                         &COGGS::ArchiveTell};
  if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) < 0) return false;
  m_format = StreamFormat(&vf);
  bool ok = false;
  ogg_int64_t frames = ov_pcm_total(&vf, -1);
  uint32_t size = uint32_t(uint64_t(m_format.block_align) * uint64_t(frames > 0 ? frames : 0));
  uint8_t* pcm = size ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
  if (pcm) {
    uint32_t done = 0;
    int section = 0;
    while (done < size) {
      long got =
          ov_read(&vf, reinterpret_cast<char*>(pcm + done), int(size - done), 0, 2, 1, &section);
      if (got <= 0) break;
      done += uint32_t(got);
    }
    std::memset(pcm + done, 0, size - done);
    if (CreateBuffer(device, &m_format, size) && m_buffer) {
      m_buffer->write(0, pcm, size);
      ok = true;
    }
  }
  ov_clear(&vf);
  reader.Close();
  reader.Delete();
  std::free(pcm);
  if (!ok) Unload();
  return ok;
}
