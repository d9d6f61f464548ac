// The mask pictures of the demo's dissolving background transitions.
#pragma once

#include <string>

namespace demoart {

// Writes Mask00.png to Mask09.png (screen-size alpha ramps and patterns, white) into dir, which
// ends in a separator. False when one cannot be written; the others are still tried.
bool SaveMaskPictures(const std::string& dir);

}  // namespace demoart
