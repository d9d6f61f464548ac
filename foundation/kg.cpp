// CKG loading and the bounds-checked KG row decoder.
#include "foundation/kg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/fpk.h"
#include "platform/image/image.h"

namespace {

// Assembles the value byte by byte, lowest first, so neither the machine's byte order nor the
// alignment of p matters: 10 02 00 00 gives 0x210.
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

CKG::CKG() {}

CKG::~CKG() {
  Free();
}

void CKG::Free() {
  std::free(rowData);
  std::free(rowOffsets);
  rowData = nullptr;
  rowOffsets = nullptr;
  width = 0;
  height = 0;
  dataSize = 0;
}

// Reads the header, the row table and the row data in that order into locals. The fields are set
// only after the last read has succeeded, so each early return leaves the object as Free left it.
bool CKG::Load(const char* member, const char* archivePath) {
  Free();
  CFPK fpk;
  if (!fpk.Create(archivePath) || !fpk.Open(member)) return false;
  const int64_t memberSize = fpk.GetFileSize();
  uint8_t head[kHeaderSize];
  if (fpk.Read(head, kHeaderSize) != int32_t(kHeaderSize)) return false;
  if (std::memcmp(head, "GCGK", 4) != 0) return false;
  const uint16_t w = static_cast<uint16_t>(head[4] | head[5] << 8);
  const uint16_t h = static_cast<uint16_t>(head[6] | head[7] << 8);
  const uint32_t size = le32(head + 8);
  if (!w || !h || !size) return false;
  // A picture larger than any the program decodes is refused before anything is allocated.
  if (uint64_t(w) * h * 4 > plat::kMaxImageBytes) return false;
  // Everything the header promises must be in the member before anything is allocated.
  if (int64_t(kHeaderSize) + 4 * int64_t(h) + int64_t(size) > memberSize) return false;

  const int32_t tableBytes = int32_t(h) * 4;
  uint32_t* offsets = static_cast<uint32_t*>(std::malloc(size_t(tableBytes)));
  if (!offsets) return false;
  if (fpk.Read(reinterpret_cast<uint8_t*>(offsets), tableBytes) != tableBytes) {
    std::free(offsets);
    return false;
  }
  // Converted in place: le32 has read all four bytes of an entry before the result overwrites it.
  for (uint32_t y = 0; y < h; ++y) offsets[y] = le32(reinterpret_cast<uint8_t*>(&offsets[y]));
  // A row reads at most kMaxRowBytesPerPixel bytes per pixel from where it begins, so row data
  // past the last row's reach is never used: only what the rows can use is held.
  uint32_t lastStart = 0;
  for (uint32_t y = 0; y < h; ++y) {
    // An offset at or past the data size cannot begin a row. It stays in the table, and
    // KGDecodeRow turns it into a transparent row and returns false.
    if (offsets[y] < size) lastStart = std::max(lastStart, offsets[y]);
  }
  // With width 100, a last start of 2000 and a size of 10000, 2000 + 100 * 5 = 2500 bytes are
  // kept; a size of 2200 keeps all 2200. The sum is taken in 64 bits so that it cannot wrap.
  const uint32_t used =
      uint32_t(std::min<uint64_t>(size, uint64_t(lastStart) + uint64_t(w) * kMaxRowBytesPerPixel));
  uint8_t* data = static_cast<uint8_t*>(std::malloc(size_t(used) + kSlack));
  if (!data || fpk.Read(data, int32_t(used)) != int32_t(used)) {
    std::free(offsets);
    std::free(data);
    return false;
  }
  // The slack is not counted in dataSize, so KGDecodeRow does not take it for runs.
  std::memset(data + used, 0, kSlack);
  width = w;
  height = h;
  rowOffsets = offsets;
  rowData = data;
  dataSize = used;
  return true;
}

uint32_t CKG::GetRowOffset(int32_t y) const {
  // 0 is also a valid offset, so a caller cannot tell a refusal from a row that begins the data.
  if (!rowOffsets || y < 0 || y >= int32_t(height)) return 0;
  return rowOffsets[y];
}

bool KGDecodeRow(const uint8_t* rowData, uint32_t dataSize, uint32_t rowOffset, uint32_t width,
                 uint32_t* out) {
  uint32_t x = 0;
  bool ok = rowData != nullptr && rowOffset < dataSize;
  if (ok) {
    const uint8_t* p = rowData + rowOffset;
    const uint8_t* const end = rowData + dataSize;
    while (x < width) {
      if (end - p < 2) {
        ok = false;
        break;
      }
      const uint32_t alpha = p[0];
      // A stored count of 0 stands for 256 pixels, so no run is empty and each pass moves x
      // forward or ends the loop.
      uint32_t count = p[1] ? p[1] : 256;
      p += 2;
      if (count > width - x) {
        count = width - x;
        ok = false;
      }
      // A transparent run carries no colour bytes: 00 05 clears five pixels and takes two bytes.
      // With any other alpha, three bytes follow for each pixel.
      if (alpha == 0) {
        std::memset(out + x, 0, size_t(count) * 4);
        x += count;
      } else {
        // Only whole colour triples count: with 7 bytes left, a run of 3 is drawn as 2 pixels and
        // the row fails.
        const uint32_t have = uint32_t(end - p) / 3;
        if (count > have) {
          count = have;
          ok = false;
        }
        const uint32_t a = alpha << 24;
        uint32_t* o = out + x;
        for (uint32_t i = 0; i < count; ++i, p += 3) {
          o[i] = a | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
        x += count;
      }
      if (!ok) break;
    }
  }
  if (x < width) std::memset(out + x, 0, size_t(width - x) * 4);
  return ok && x == width;
}

bool KGDecode(const CKG& kg, uint32_t* out, uint32_t pitch) {
  if (!kg.rowData || !kg.rowOffsets || !out) return false;
  bool ok = true;
  for (uint32_t y = 0; y < kg.height; ++y) {
    // &= does not short-circuit, so the rows after a cut one are still decoded.
    ok &= KGDecodeRow(kg.rowData, kg.dataSize, kg.rowOffsets[y], kg.width, out + size_t(y) * pitch);
  }
  return ok;
}
