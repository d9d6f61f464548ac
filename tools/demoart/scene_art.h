// The demo's scene pictures: the three painted backgrounds, the standing characters with their
// faces and the lantern, shared by the story's own pictures and the extras' small copies of them.
#pragma once

#include <cstdint>

#include "tools/demoart/art_sheet.h"

namespace demoart {

// A character's colours: hair, clothes and the sash's trim.
struct CharacterLook {
  uint32_t hair, clothes, trim;
};

constexpr CharacterLook kYukiA{ArtArgb(255, 60, 40, 30), ArtArgb(255, 200, 60, 60),
                               ArtArgb(255, 250, 220, 120)};
constexpr CharacterLook kYukiB{ArtArgb(255, 60, 40, 30), ArtArgb(255, 230, 140, 60),
                               ArtArgb(255, 120, 40, 40)};
constexpr CharacterLook kSoraA{ArtArgb(255, 30, 40, 80), ArtArgb(255, 60, 90, 200),
                               ArtArgb(255, 230, 230, 240)};
constexpr CharacterLook kSoraB{ArtArgb(255, 30, 40, 80), ArtArgb(255, 60, 170, 160),
                               ArtArgb(255, 40, 60, 120)};

// The festival scene's two flat skies (bg04, bg05), whose blends a look at the screen tells apart.
constexpr uint32_t kNightSky = ArtArgb(255, 24, 32, 72);
constexpr uint32_t kFestivalGlow = ArtArgb(255, 220, 140, 60);

// 1280 x 720 each: the lantern shop, the evening street, the hill at dusk.
ArtSheet ShopBackground();
ArtSheet StreetBackground();
ArtSheet HillBackground();
// A standing character of 300 x 600 on a see-through sheet.
ArtSheet StandingCharacter(const CharacterLook& look);
// The message window's face picture of 160 x 160.
ArtSheet Face(const CharacterLook& look);
// The special standing picture: a paper lantern of 200 x 300.
ArtSheet Lantern();

// Draws the picture over the sheet with its top left at (x, y), blending by the picture's alpha.
void DrawOver(ArtSheet& sheet, const ArtSheet& picture, int x, int y);
// The picture scaled to w x h by averaging the source pixels each target pixel covers (alpha
// weighted), so a thumbnail keeps the picture's colours without its aliasing.
ArtSheet ScaledDown(const ArtSheet& picture, int w, int h);

}  // namespace demoart
