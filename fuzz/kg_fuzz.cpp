// Fuzzes CKG loading and the row decoder: the input is the KG file, every row is decoded into
// a buffer exactly one row wide.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/kg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int fd = memfd_create("kg_fuzz", 0);
  static std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
  CKG kg;
  if (!kg.Load(path.c_str(), "")) return 0;
  std::vector<uint32_t> row(kg.width);
  for (uint32_t y = 0; y < kg.height && y < 4096; ++y) {
    KGDecodeRow(kg.rowData, kg.dataSize, kg.GetRowOffset(int32_t(y)), kg.width, row.data());
  }
  return 0;
}
