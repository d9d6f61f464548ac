// The character viewer's definition reader over any text: a complete read always leaves the
// first entry of every level the viewer indexes, and reading is deterministic.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screens/kgview_conf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  KGViewDefinition def;
  const bool complete = ParseKGViewDefinition(text, def);
  if (complete) {
    if (def.characters.size() < 4 || def.names.size() < 4 || def.backgrounds.empty() ||
        def.faces.size() < def.names.size())
      __builtin_trap();
    for (const auto& character : def.characters) {
      if (character.empty()) __builtin_trap();
      for (const auto& s : character) {
        if (s.empty()) __builtin_trap();
        for (const auto& clothes : s)
          if (clothes.empty()) __builtin_trap();
      }
    }
    for (const auto& faces : def.faces)
      if (faces.empty()) __builtin_trap();
  } else {
    // Without defaults, every entry came from a line of its own.
    size_t entries = def.names.size() + def.backgrounds.size();
    for (const auto& f : def.faces) entries += f.size();
    for (const auto& c : def.characters)
      for (const auto& s : c)
        for (const auto& k : s) entries += k.size();
    if (entries > size) __builtin_trap();
  }
  KGViewDefinition again;
  if (ParseKGViewDefinition(text, again) != complete || again.names != def.names ||
      again.backgrounds != def.backgrounds || again.faces != def.faces ||
      again.characters != def.characters)
    __builtin_trap();
  SplitString(text, '\n');
  FirstTabField(text);
  return 0;
}
