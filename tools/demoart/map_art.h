// The demo's map screen: the town map every map type shows and the three sheets its buttons are
// cut from (the menu button, each place in its normal and hover look, labelled with its name),
// and the sheet of the popup the map's menu button opens.
#pragma once

#include <string>

// Writes into dir (ending in '/'): "map.bmp" (1280 x 720, a 24-bit BMP), "map.png", "map2.png"
// and "map3.png" (1024 x 1024 sheets for `kg encode`) and "popupchip.png" (256 x 832). False when one cannot be written; the
// others are still tried.
bool SaveMapArt(const std::string& dir);
