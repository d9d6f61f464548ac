// CHitTestMap loading and lookup.
#include "foundation/hit_test_map.h"

#include <cstdlib>

#include "foundation/fpk.h"
#include "foundation/util.h"
#include "platform/image/image.h"

namespace {

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

CHitTestMap::CHitTestMap() {}

CHitTestMap::~CHitTestMap() {
  Free();
}

void CHitTestMap::Free() {
  std::free(ids);
  ids = nullptr;
  width = 0;
  height = 0;
}

bool CHitTestMap::Load(const char* member, const char* archivePath) {
  Free();
  CFPK fpk;
  if (!fpk.Create(archivePath) || !fpk.Open(member)) return false;
  uint8_t w[4], h[4];
  if (fpk.Read(w, 4) != 4 || fpk.Read(h, 4) != 4) return false;
  const uint64_t cells = uint64_t(le32(w)) * le32(h);
  // A map larger than the member cannot be read whole; refusing it before the allocation also
  // keeps a damaged size from asking for gigabytes. Bytes after the ids are not read.
  const int32_t memberSize = fpk.GetFileSize();
  if (memberSize < 8 || cells > uint64_t(memberSize) - 8) return false;
  // Held to the limit of every decoded picture: a map is one byte per pixel of a screen picture.
  if (cells > plat::kMaxImageBytes) return false;
  uint8_t* map = static_cast<uint8_t*>(std::malloc(cells ? size_t(cells) : 1));
  if (!map) return false;
  if (cells && fpk.Read(map, int32_t(cells)) != int32_t(cells)) {
    std::free(map);
    return false;
  }
  ids = map;
  width = le32(w);
  height = le32(h);
  DebugLog("情報：CHitTestMap マップデータを読みこんだ (%s)\n", member);
  return true;
}

int32_t CHitTestMap::HitTest(int32_t x, int32_t y) const {
  if (!ids || x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height) return -1;
  return ids[size_t(y) * width + uint32_t(x)];
}
