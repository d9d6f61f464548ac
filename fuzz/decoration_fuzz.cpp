// Decoration definitions ("def.json"): the JSON reader and the offsets of whatever it read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/decoration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<DecorationDef> list;
  ParseDecorationDefs(list, text.c_str());
  for (const DecorationDef& d : list) {
    if (d.texture[sizeof d.texture - 1] != 0) __builtin_trap();
    GetDecorationOffset(&d, 301, 499);
    GetDecorationOffset(&d, d.offsetx, d.offsety);
  }
  if (!list.empty()) FindDecoration(list, list.back().id);
  return 0;
}
