// The bullet table's reader over any text: the table stays within its index limit and every
// skipped line is a line of the input.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "scenario/bullet_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<BulletDef> table;
  ReadBulletTable(text, table, [&](std::string_view line) {
    if (line.empty() || text.find(line) == std::string_view::npos) __builtin_trap();
  });
  if (table.size() < 30 || table.size() > size_t(kBulletIndexLimit) + 9) __builtin_trap();
  return 0;
}
