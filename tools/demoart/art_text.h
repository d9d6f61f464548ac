// Words on the demo's sheets: English labels drawn with an installed face through the project's
// own font layer, so that every chip reads as the game will show it at 1280x720.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/demoart/art_sheet.h"

enum class ArtAlign { kLeft, kCentre, kRight };

struct ArtLabelStyle {
  int height = 16;  // cell height in pixels; shrunk until the words fit the rectangle
  bool bold = true;
  ArtAlign align = ArtAlign::kCentre;
};

// Draws the UTF-8 text on one line inside the rectangle (l, t)-(r, b), centred vertically and
// aligned as the style says. A face that cannot be opened ends the tool with a message: a sheet
// without its words is not worth writing.
void ArtLabel(ArtSheet& sheet, int l, int t, int r, int b, std::string_view text, uint32_t colour,
              const ArtLabelStyle& style = {});

// The width the text takes at a height (bold or not), for laying out rows of labels.
int ArtLabelWidth(std::string_view text, int height, bool bold = true);
