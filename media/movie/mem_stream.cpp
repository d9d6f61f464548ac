// The archive movie stream and its byte source.
#include "media/movie/mem_stream.h"

#include <algorithm>

#include "foundation/util.h"
#include "platform/time/time.h"

// Serves one archive member as a seekable byte stream to the movie player. OpenMemStream sets up
// the one global object, the adapter from CreateMemStreamSource passes the player's reads, seeks
// and size queries on to it, and CloseMemStream empties it. They all take the same recursive
// mutex. The adapter has no state of its own, so it reads whatever the global stream has open at
// that moment.
CMemStream g_memStream;

CMemStream::CMemStream() = default;

CMemStream::~CMemStream() = default;

bool CMemStream::SetPointer(int64_t position) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The end itself is a legal position: a read from there delivers 0 bytes.
  if (position < 0 || position > m_size) return false;
  if (!m_reader.Seek(0, static_cast<int32_t>(position))) return false;
  m_position = position;
  return true;
}

bool CMemStream::Read(uint8_t* buffer, uint32_t count, bool /*aligned*/, uint32_t* read) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // With size 1000, position 900 and count 256, want is 100.
  const int64_t want = std::min<int64_t>(count, std::max<int64_t>(0, m_size - m_position));
  int32_t got = want > 0 ? m_reader.Read(buffer, static_cast<int32_t>(want)) : 0;
  // A failed read counts as 0 bytes, so the position never moves backwards.
  if (got < 0) got = 0;
  m_position += got;
  if (read) *read = static_cast<uint32_t>(got);
  return true;
}

int64_t CMemStream::Size(int64_t* size) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (size) *size = m_size;
  return m_size;
}

void CMemStream::Lock() {
  m_lock.lock();
}

void CMemStream::Unlock() {
  m_lock.unlock();
}

bool OpenMemStream(const char* member, const char* archive) {
  CMemStream& s = g_memStream;
  std::lock_guard<std::recursive_mutex> lock(s.m_lock);
  if (!s.m_reader.Create(archive)) return false;
  if (!s.m_reader.Open(member)) {
    // The archive opened but the member did not, so the reader is given up again.
    s.m_reader.Delete();
    return false;
  }
  s.m_size = s.m_reader.GetFileSize();
  s.m_position = 0;
  s.m_openTime = plat::tick_count_ms();
  return true;
}

void CloseMemStream() {
  CMemStream& s = g_memStream;
  std::lock_guard<std::recursive_mutex> lock(s.m_lock);
  s.m_reader.Close();
  s.m_reader.Delete();
  s.m_size = 0;
  s.m_position = 0;
}

namespace {

class MemStreamSource final : public plat::ByteSource {
 public:
  int64_t read(void* buffer, int64_t count) override {
    uint32_t got = 0;
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(count, INT32_MAX));
    if (!g_memStream.Read(static_cast<uint8_t*>(buffer), n, false, &got)) return -1;
    return got;
  }
  bool seek(int64_t position) override { return g_memStream.SetPointer(position); }
  int64_t size() override { return g_memStream.Size(nullptr); }
};

}  // namespace

std::unique_ptr<plat::ByteSource> CreateMemStreamSource() {
  return std::make_unique<MemStreamSource>();
}
