// The CG gallery definition reader over any text, the first byte choosing the group count
// (negative and above the table's nine included): every stored slot names a picture of the
// map, page counts stay within the table, and no group past the count is touched.
#include <cstddef>
#include <cstdint>

#include "screens/gallery_definition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t groupCount = int32_t(int8_t(data[0])) % 14;
  const CGNameMap names = {{"A.BMP", 3}, {"B", 7990}, {"\x83" "c", 12}, {"KG01", 0}};
  CGDefinition def;
  ResetCGDefinition(def, groupCount);
  size_t messages = 0;
  ReadCGDefinition(reinterpret_cast<const char*>(data + 1), size - 1, names, def,
                   [&](const char*, const char*) { ++messages; });
  if (def.groupCount < 0 || def.groupCount > CGDefinition::kGroups) __builtin_trap();
  // A line gives at most two messages.
  if (messages > 2 * size) __builtin_trap();
  for (int g = 0; g < CGDefinition::kGroups; ++g) {
    if (def.pageCount[g] < 0 || def.pageCount[g] > CGDefinition::kPages) __builtin_trap();
    for (int p = 0; p < CGDefinition::kPages; ++p)
      for (int s = 0; s < CGDefinition::kSlots; ++s) {
        const CGEntry& e = def.entries[g][p][s];
        if (e.imageId == -1) continue;
        if (e.imageId != 3 && e.imageId != 7990 && e.imageId != 12 && e.imageId != 0)
          __builtin_trap();
        if (e.variantCount == 0) __builtin_trap();
        // Group 0 takes the lines even with no groups; others only within the count.
        if (g > 0 && g >= def.groupCount) __builtin_trap();
      }
  }
  return 0;
}
