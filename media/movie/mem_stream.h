// CMemStream: the process's one archive movie stream, a member of an archive read with CFPK,
// and the byte source through which the movie player reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/fpk.h"
#include "platform/movie/movie.h"

class CMemStream {
 public:
  CMemStream();
  virtual ~CMemStream();
  CMemStream(const CMemStream&) = delete;
  CMemStream& operator=(const CMemStream&) = delete;

  // Moves to position (0..size); false outside it or when the member cannot be moved there,
  // leaving the position as it was.
  bool SetPointer(int64_t position);
  // Up to count bytes, bounded by what is left of the member; *read gets the bytes really
  // delivered and the position moves by exactly that many.
  bool Read(uint8_t* buffer, uint32_t count, bool aligned, uint32_t* read);
  int64_t Size(int64_t* size);
  uint32_t Alignment() const { return 1; }
  void Lock();
  void Unlock();

  friend bool OpenMemStream(const char* member, const char* archive);
  friend void CloseMemStream();

 private:
  std::recursive_mutex m_lock;
  int64_t m_size = 0;
  int64_t m_position = 0;
  uint32_t m_openTime = 0;
  CFPK m_reader;
};

// The one stream: only one archive movie is open at a time in the process.
extern CMemStream g_memStream;

// Opens the global stream on a member of an archive; false when either is missing.
bool OpenMemStream(const char* member, const char* archive);
void CloseMemStream();

// A byte source over the global stream for the movie player; it does not own the stream.
std::unique_ptr<plat::ByteSource> CreateMemStreamSource();
