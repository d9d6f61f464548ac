// Feeds arbitrary text to the input-script parser: it must load or refuse with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/input/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  bool ok =
      plat::parse_input_script(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!ok && error.empty()) std::abort();
  return 0;
}
