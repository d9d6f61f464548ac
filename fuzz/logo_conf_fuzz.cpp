// The logo definition file's parser and its voice-line reader over any text: every list it
// builds holds only what the text gave it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "screens/logo_conf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<LogoEntry> list;
  ParseLogoConf(text, list);
  size_t items = 0;
  for (const LogoEntry& e : list) items += e.pictures.size() + e.voices.size();
  // No line can yield more than one picture or voice.
  if (items > size) __builtin_trap();
  std::vector<LogoEntry> again;
  if (ParseLogoConf(text, again) != ParseLogoConf(text, list) || again.size() != list.size())
    __builtin_trap();
  const LogoVoice v = ParseLogoVoiceLine(text);
  (void)v;
  LogoNumber(text);
  return 0;
}
