// The standing characters' aura and decoration pictures of the demo.
#pragma once

#include <string>

// Writes into dir (ending in '/'): "kiaiyuge.png" (400 x 720, a rising warm glow),
// "kiaiyuge_mask.png" (400 x 720, its grey fade from the centre line out) and "deco01.png"
// (96 x 64, a ribbon worn in the hair, the picture of decoration 1).
bool SaveAuraDecorationArt(const std::string& dir);
