// Words on the demo's sheets: labels drawn with an installed face through the project's own font
// layer, so that every chip reads as the game will show it at 1280x720. The sheets are written
// in English, and once more in Japanese for the game's localised sheets ("titlechip_ja.kg"...):
// each label is given in English and looked up in the Japanese word list when that is the
// sheets' language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/demoart/art_sheet.h"

enum class ArtAlign { kLeft, kCentre, kRight };

struct ArtLabelStyle {
  int height = 16;  // cell height in pixels; shrunk until the words fit the rectangle
  bool bold = true;
  ArtAlign align = ArtAlign::kCentre;
};

// The language the labels are written in: "" (English, the default) or "ja".
void SetArtLanguage(std::string_view code);
bool ArtJapanese();
// The words a label shows in the sheets' language: the English text itself, or its Japanese
// form (the text unchanged when the list has none: digits and signs, or a missing entry).
std::string_view ArtWords(std::string_view english);
// The English labels of this run that the Japanese list lacks (empty in English).
const std::vector<std::string>& ArtMissingWords();

// Draws the UTF-8 text on one line inside the rectangle (l, t)-(r, b), centred vertically and
// aligned as the style says. A face that cannot be opened ends the tool with a message: a sheet
// without its words is not worth writing.
void ArtLabel(ArtSheet& sheet, int l, int t, int r, int b, std::string_view text, uint32_t colour,
              const ArtLabelStyle& style = {});

// The width the text takes at a height (bold or not), for laying out rows of labels.
int ArtLabelWidth(std::string_view text, int height, bool bold = true);
