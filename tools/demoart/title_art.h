// The demo's title screen media: its picture, its button and notice sheet, the veil's plain
// sheet, the title's system voices and the sound test's tones.
#pragma once

#include <string>

// Writes into dir (ending in '/'): "title.bmp" (1280 x 720, a 24-bit BMP), "titlechip.png"
// (512 x 728: every menu cell in its normal and hover look, the notice), "beta.png" (16 x 16
// white), the system voices "9001.ogg", "9022.ogg", "9025.ogg", the sound-test tones
// "tone1.ogg" to "tone3.ogg" and the system sounds "sys1.ogg" to "sys4.ogg" and "sys6.ogg"
// (sound-effect rows 1..4 and 6). False when one cannot be written; the others are still tried.
bool SaveTitleArt(const std::string& dir);
