// The particle pictures of the demo: the petal sheet and the star glint.
#pragma once

#include <string>

// Writes "hanachip.png" (200 x 143: five poses of six petal groups) and "glint.png" (38 x 38,
// the star, stored in the game's archive as "star.kg") into dir (ending in '/').
bool SaveParticleArt(const std::string& dir);
