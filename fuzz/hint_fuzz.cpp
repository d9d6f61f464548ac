// "hint.txt" as the screens read it: the key=value table, every hint a screen asks for split
// into its two lines and set as the text sprites of the hint, and the font sample lines.
#include <cstdint>
#include <string>

#include "app/quillon.h"
#include "app/string_table.h"
#include "screens/config_settings.h"
#include "screens/hint_lines.h"
#include "screens/kgview.h"
#include "screens/list_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CQuillon* app = new CQuillon();
  const std::string text(reinterpret_cast<const char*>(data), size);
  CStringTable hints;
  hints.Parse(text.c_str());
  int32_t sprites[2] = {-1, -1};
  auto show = [&](const char* hint) {
    ShowHintLines(*app, sprites, hint);
    SplitConfigHint(hint);
    SplitKGViewHint(hint ? hint : "");
  };
  for (int32_t page = 0; page < 8; ++page)
    for (int32_t id = -1; id <= 100; id += 7) show(hints.Get(ConfigHintKey(page, id)));
  for (int32_t id = -1; id < 64; ++id) show(hints.Get(KGViewHintKey(id)));
  for (int32_t tab = 0; tab < 4; ++tab)
    for (int32_t id = 0; id < 40; id += 3) show(hints.Get(StoryCaptionKey(tab, id).c_str()));
  for (const char* key : {"cfgSample", "cfgSample2", ""}) show(hints.Get(key));
  // The whole text as one hint, as a key that every line names would give it.
  show(text.c_str());
  show(nullptr);
  return 0;
}
