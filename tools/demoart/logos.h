// The demo's opening logos: their pictures (24-bit BMP, as "chip.fpk" holds them) and voices.
#pragma once

#include <string>

namespace demoart {

// Writes logo_a.bmp, logo_b1.bmp, logo_b2.bmp and the logo voices 9100.ogg to 9103.ogg into dir,
// which ends in a separator. False when one cannot be written; the others are still tried.
bool SaveLogoMedia(const std::string& dir);
// The three pictures alone, in the labels' language (the Japanese sheets' run).
bool SaveLogoPictures(const std::string& dir);

}  // namespace demoart
