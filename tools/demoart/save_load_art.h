// The demo's save and load screen sheets.
#pragma once

#include <string>

// Writes into dir (ending in '/'): "SLBase.png" (1280 x 720: the page's frame, see-through on the
// left where the hovered slot's saved screen shows) and "SLChip.png" (1280 x 720: the labels,
// tabs, plates, digits, marks and every button look of the screen). False when one cannot be
// written; the other is still tried.
bool SaveSaveLoadArt(const std::string& dir);
