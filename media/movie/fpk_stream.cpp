// The movie-archive member stream.
#include "media/movie/fpk_stream.h"

#include <algorithm>
#include <climits>

// Presents one archive member as a byte source for movie decoding. Open comes first; without a
// member, or with an empty one, the other calls report failure. The lower-case methods implement
// the interface on top of the same reader, and the position is counted here from successful reads
// and seeks.
CFPKStream::CFPKStream() = default;

CFPKStream::~CFPKStream() {
  m_reader.Close();
  m_reader.Delete();
}

bool CFPKStream::Open(const char* member) {
  m_position = 0;
  if (!m_reader.Create("movie.fpk")) return false;
  if (!m_reader.Open(member)) {
    m_reader.Delete();
    return false;
  }
  return true;
}

bool CFPKStream::Read(void* buffer, uint32_t count, uint32_t* read) {
  if (read) *read = 0;
  if (m_reader.GetFileSize() < 1) return false;
  // The reader takes a signed 32-bit count, so larger requests are shortened and the caller gets a
  // partial read.
  const int32_t n = static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));
  // A negative result becomes zero bytes, so an error never moves the position back.
  const int32_t got = std::max(0, m_reader.Read(static_cast<uint8_t*>(buffer), n));
  m_position += got;
  if (read) *read = static_cast<uint32_t>(got);
  return got > 0;
}

bool CFPKStream::Seek(int64_t move, int origin, uint64_t* newPosition) {
  const int64_t size = m_reader.GetFileSize();
  if (size < 1) return false;
  const int32_t offset = static_cast<int32_t>(move);  // members are 32-bit
  int64_t target;
  switch (origin) {
    case 0:
      target = offset;
      break;
    case 1:
      // At position 100 a move of -30 gives 70; from the end of a 500-byte member, -20 gives 480.
      target = m_position + offset;
      break;
    case 2:
      target = size + offset;
      break;
    default:
      return false;
  }
  // Always from the start: a ZLC2 member moves only forward from where it is, or from its
  // start, so relative moves are made absolute here.
  if (target < 0 || target > INT32_MAX || !m_reader.Seek(0, static_cast<int32_t>(target)))
    return false;
  // Stored only after the reader has moved, so a failed seek keeps the old count.
  m_position = target;
  if (newPosition) *newPosition = static_cast<uint64_t>(target);
  return true;
}

bool CFPKStream::Stat(uint64_t* size) {
  if (!size) return false;
  const int64_t s = m_reader.GetFileSize();
  if (s < 1) return false;
  *size = static_cast<uint64_t>(s);
  return true;
}

int64_t CFPKStream::read(void* buffer, int64_t count) {
  // -1 means no readable member, whereas 0 means that no byte was read.
  if (m_reader.GetFileSize() < 1) return -1;
  uint32_t got = 0;
  Read(buffer, static_cast<uint32_t>(std::min<int64_t>(count, INT32_MAX)), &got);
  return got;
}

bool CFPKStream::seek(int64_t position) {
  return Seek(position, 0, nullptr);
}

int64_t CFPKStream::size() {
  const int64_t s = m_reader.GetFileSize();
  return s < 1 ? -1 : s;
}
