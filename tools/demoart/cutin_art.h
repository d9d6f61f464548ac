// The cut-in and date-change pictures of the demo.
#pragma once

#include <string>

// Writes into dir (ending in '/'): "cutinbase.png" (1018 x 612: the upper band above row 306,
// the lower below), "CUTIN0000.png" and "CUTIN0001.png" (two character busts), "DCBase1.bmp" to
// "DCBase12.bmp" (1280 x 720 month pages, 24-bit BMP), "DCChip1.png" (1010 x 1010: digits,
// weekdays, the small chips and the first illustration) and "DCChip2.png" to "DCChip8.png" (the
// other illustrations at the sizes the page cuts them to).
bool SaveCutInArt(const std::string& dir);
