// The demo's end cards: three full-screen pictures shown in turn at a route's end.
#pragma once

#include <string>

#include "tools/demoart/art_sheet.h"

// End card `place` (1..3, in the order they are shown), 1280 x 720.
ArtSheet EndCard(int place);

// Writes "BG500005.BMP", "BG500002.BMP" and "BG500001.BMP" (1280 x 720, 24-bit BMP) into dir
// (ending in '/'). False when one cannot be written; the others are still tried.
bool SaveEndCards(const std::string& dir);
