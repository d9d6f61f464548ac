// Draw items of the buttons of the top button context, built on the game thread while the
// snapshot is taken.
#pragma once

#include <cstdint>
#include <vector>

#include "app/button_manager.h"
#include "app/render_snapshot.h"
#include "platform/window/window.h"

// The upper-layer picture of source in image slot at (x, y), clipped to the screen.
DrawItem ChipItem(int32_t slot, int32_t x, int32_t y, const plat::Rect& source, int32_t alpha,
                  const plat::Rect& screen);

// Appends the chip of the button's look at frame now and its label to the upper list. Without
// fades the hover look goes at once.
void AppendButtonDrawItems(const ButtonRecord& button, uint32_t now, bool fades,
                           const plat::Rect& screen, std::vector<DrawItem>* upper);
