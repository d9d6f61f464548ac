// CFPKStream: a read-only stream over one member of the movie archive, the source from which
// movie backgrounds are decoded.
#pragma once

#include <cstdint>

#include "foundation/fpk.h"
#include "platform/movie/movie.h"

class CFPKStream : public plat::ByteSource {
 public:
  CFPKStream();
  ~CFPKStream() override;  // closes the member and the archive
  CFPKStream(const CFPKStream&) = delete;
  CFPKStream& operator=(const CFPKStream&) = delete;

  // Opens a member of "movie.fpk" (the archive is closed again when the member is missing).
  bool Open(const char* member);
  // False with nothing open (or an empty member), or when no byte could be read.
  bool Read(void* buffer, uint32_t count, uint32_t* read);
  // origin 0 from the start, 1 from the current position, 2 from the end; the position is our
  // own count, since a ZLC2 member cannot report one.
  bool Seek(int64_t move, int origin, uint64_t* newPosition);
  bool Stat(uint64_t* size);

  int64_t read(void* buffer, int64_t count) override;
  bool seek(int64_t position) override;
  int64_t size() override;

 private:
  CFPK m_reader;
  int64_t m_position = 0;
};
