// The pictures of the demo's screen effects: bursts, rays, waves, the special-effect picture and
// its mask, the bullet and the spotlight's mask sheet.
#pragma once

#include <string>

namespace demoart {

// Writes rad2.png, ray.png, wav.png, wav01.png to wav03.png, speffect00.png, speffect00m.png,
// bullet.png and mask.png into dir, which ends in a separator. False when one cannot be written;
// the others are still tried.
bool SaveEffectPictures(const std::string& dir);

}  // namespace demoart
