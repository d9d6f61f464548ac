// Test controls of the font catalog: a list of families in place of the installed ones, the
// character-set rule on its own, and a count of the font files read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/font/font.h"

namespace plat {

// One family as the scan of the installed fonts reports it, before its name is converted.
struct ScannedFontFamily {
  std::string name;  // UTF-8
  bool scalable = true;
  bool fixed_pitch = false;
  std::vector<int> charsets;
};

// Until called again with nullopt, font_catalog() takes these families in place of fontconfig's
// and converts, filters and sorts them as it does the installed ones.
void inject_font_catalog(std::optional<std::vector<ScannedFontFamily>> families);

// The GDI character sets of a face: from the code-page bits of its OS/2 table when it has them,
// else those whose language fontconfig says the face covers. Ascending.
std::vector<int> face_charsets(bool has_code_pages, uint32_t code_page_range1,
                               const std::function<bool(const char* language)>& covers);

// Font files opened by the catalog so far (a cached file is not opened again).
uint64_t font_catalog_files_read();
// Forgets what was read from the font files, so the next listing reads every file again.
void forget_font_catalog_cache();

}  // namespace plat
