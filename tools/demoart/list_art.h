// The demo's extras lists: the tutorial list, the ending list, the side-story select and the
// append-scenario select.
#pragma once

#include <string>

// Writes into dir (ending in '/'): "TutBase.bmp" and "TutChip.png"; "EDBase.bmp" and
// "EDChip.png"; "SSBase.png", "SSChip.png" and the label sheets "SSChip01.png" (tab 0) and
// "SSChip11.png" (tab 1); "ASBase.bmp", "ASChip.png", "ASChip2.png" and the panels' hit map
// "as.hmp". Every look a list cuts out lies where its table says, each in a colour of its own.
// False when one cannot be written; the others are still tried.
bool SaveListArt(const std::string& dir);
