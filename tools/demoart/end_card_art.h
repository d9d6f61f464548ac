// The demo's end cards: three full-screen pictures shown in turn at a route's end.
#pragma once

#include <string>

// Writes "BG500005.BMP", "BG500002.BMP" and "BG500001.BMP" (1280 x 720, 24-bit BMP) into dir
// (ending in '/'). False when one cannot be written; the others are still tried.
bool SaveEndCards(const std::string& dir);
