// The special-scene table ("specialscene.txt"): two files parsed one over the other, as a DLC
// file parses over the base file, then every getter.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/special_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  SST sst;
  sst.Init();
  sst.Parse(input.substr(0, split).c_str());
  if (split != std::string::npos) sst.Parse(input.substr(split + 1).c_str());
  if (sst.cgMasks.size() > SST::kMaxCGMasks) __builtin_trap();
  for (int32_t i = -1; i <= SST::kValueCount; ++i) sst.GetValue(i);
  for (int32_t i : {-1, 0, 1, 4095, 4096}) {
    sst.GetCGMask(i);
    sst.GetRemiMask(i);
  }
  std::vector<AppendItem> items;
  for (int32_t i = -1; i < 4; ++i) sst.GetAppendItems(i, items);
  SST::ParseNumber(input.substr(0, split).c_str());
  return 0;
}
