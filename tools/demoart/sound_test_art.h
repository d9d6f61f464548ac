// The configuration screen's test sounds: voice 9010 of voice characters 1..5 (the test voices,
// and the system voice of event 14) and background voice 1008.
#pragma once

#include <string>

namespace demoart {

// Writes cv01_9010.ogg .. cv05_9010.ogg and bgcv1008.ogg into dir, which ends in a separator:
// steady tones, each of its own pitch, so a listener (or a test) tells which one plays. False
// when one cannot be written; the others are still tried.
bool SaveSoundTestMedia(const std::string& dir);

}  // namespace demoart
