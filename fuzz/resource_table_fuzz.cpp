// The resource-table readers, the replacement list and the voice divisions. The first byte picks
// the reader, the rest is its file; every entry and list the reader fills is then walked, so an
// entry left half-made shows up under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/resource_table.h"

namespace {

template <size_t N>
void Walk(const ResourceEntry (&table)[N], size_t count) {
  volatile size_t sum = 0;
  for (size_t i = 0; i < count; ++i) {
    const char* name = table[i].name.GetString();
    sum = sum + (name ? std::string_view(name).size() : 0) + size_t(table[i].type);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The files reach the readers as loaded text, which ends at its first NUL.
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string_view text(bytes.c_str());
  static ResourceEntry table[kImageTableSize];
  // Only the entries the last input may have filled are reset (the image table's 8000 would
  // dominate every run).
  static size_t used = kImageTableSize;
  for (size_t i = 0; i < used; ++i) table[i] = ResourceEntry();
  const size_t counts[] = {
      kCharaTableSize, kImageTableSize, kSeTableSize, kBgmTableSize, kMovieTableSize, 0, 0};
  used = counts[data[0] % 7];
  ResourceNameMap names;
  switch (data[0] % 7) {
    case 0: {
      int32_t narration = -1;
      ReadCharaTable(text, table, kCharaTableSize, &narration);
      if (narration >= int32_t(kCharaTableSize)) __builtin_trap();
      Walk(table, kCharaTableSize);
      break;
    }
    case 1:
      ReadImageTable(text, table, kImageTableSize, &names);
      Walk(table, kImageTableSize);
      break;
    case 2:
      ReadSoundTable(text, table, kSeTableSize, &names);
      Walk(table, kSeTableSize);
      break;
    case 3:
      ReadSoundTable(text, table, kBgmTableSize, &names);
      Walk(table, kBgmTableSize);
      break;
    case 4:
      ReadMovieTable(text, table, kMovieTableSize);
      Walk(table, kMovieTableSize);
      break;
    case 5: {
      std::vector<ReplaceEntry> list;
      ParseReplaceList(text, 99, &list);
      for (const ReplaceEntry& r : list) {
        if (r.kind < 0 || r.kind > 8 || r.name.IsEmpty()) __builtin_trap();
      }
      break;
    }
    case 6: {
      std::vector<int32_t> lists[kVoiceCharacters];
      ParseVoiceDivision(text, lists);
      for (const auto& list : lists) {
        for (int32_t v : list) {
          if (v == 0) __builtin_trap();
        }
        GetVoicePart(list, 130);
      }
      break;
    }
  }
  for (const auto& [name, id] : names) {
    if (id < 0 || size_t(id) >= kImageTableSize) __builtin_trap();
  }
  return 0;
}
