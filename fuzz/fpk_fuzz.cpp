// Fuzzes CFPK: the directory of any layout, every entry opened, read in odd piece sizes and
// seeked. The input becomes the archive file (an in-memory file, reopened by path).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/fpk.h"

namespace {

// One in-memory file serves the whole process: its path stays the same while each call replaces
// the contents.
const std::string& archive_path(const uint8_t* data, size_t size) {
  static int fd = memfd_create("fpk_fuzz", 0);
  static std::string path = "/proc/self/fd/" + std::to_string(fd);
  // Truncating first drops the tail of a longer earlier input, which pwrite would leave in place.
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = archive_path(data, size);
  CFPK fpk;
  if (!fpk.Create(path.c_str())) return 0;
  static const int32_t kPieces[] = {1, 7, 1000, 4093, 65536, 65537, 200000};
  std::vector<uint8_t> buf(200000);
  const int32_t count = fpk.GetFileCount();
  for (int32_t i = 0; i < count && i < 64; ++i) {
    const FPKEntry* e = fpk.GetEntry(i);
    // The 25th byte stays zero and ends a name that fills all 24.
    char name[25] = {};
    for (int k = 0; k < 24; ++k) name[k] = e->name[k];
    if (!fpk.Open(name)) continue;
    const int32_t total = fpk.GetFileSize();
    // Offset 10 in entry 3 gives 13 % 7 = 6, so pieces of 200000 bytes, exactly what buf holds.
    const int32_t piece = kPieces[(e->offset + i) % 7];
    int64_t got = 0;
    for (int rounds = 0; rounds < 64; ++rounds) {
      int32_t n = fpk.Read(buf.data(), piece);
      if (n < 0 || n > piece) std::abort();
      if (n == 0) break;
      got += n;
    }
    // 64 rounds of piece 1 stop at 64 bytes, so a short total is no error.
    if (got > total) std::abort();
    fpk.Seek(0, 0);
    fpk.Seek(1, int32_t(e->size % 5000));
    fpk.Read(buf.data(), 100);
    if (fpk.Seek(2, -1)) fpk.Read(buf.data(), 10);
    fpk.GetFilePosition();
    fpk.Close();
  }
  return 0;
}
