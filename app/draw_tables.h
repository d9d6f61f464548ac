// The tables of device objects that frames draw from, by the type the parts below the
// application object take them as: the work surfaces, the image slots and the game fonts.
#pragma once

#include <cstdint>

#include "app/draw_idle.h"
#include "app/image_slots.h"
#include "media/graphics/dd9_font.h"
#include "media/graphics/dd9_surface.h"
#include "media/graphics/dd9_texture.h"

// The work surfaces (0 is the background picture).
constexpr int32_t kSurfaceCount = 7;
// The game fonts: the fixed small face and the message face at the text classes' sizes.
constexpr int kGameFontCount = 6;

using WorkSurfaces = DrawShared<CDD9Surface, kSurfaceCount>;
using ImageSlots = DrawShared<CDD9Texture, kImageSlotCount>;
using GameFonts = DrawShared<FontHolder, kGameFontCount>;
