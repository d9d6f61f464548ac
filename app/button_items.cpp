// Draw items of the buttons of the top button context, built on the game thread while the
// snapshot is taken.
#include "app/button_items.h"

#include <algorithm>

namespace {

// Frames of the fade back from hover.
constexpr uint32_t kButtonFadeFrames = 30;
constexpr int32_t kButtonLabelFont = 2;
constexpr int32_t kLabelOutlineRed = 0x38, kLabelOutlineGreen = 0x0B, kLabelOutlineBlue = 0x0B;

enum ButtonLook { kLookNormal = 0, kLookHover = 1, kLookPressed = 2 };

}  // namespace

DrawItem ChipItem(int32_t slot, int32_t x, int32_t y, const plat::Rect& source, int32_t alpha,
                  const plat::Rect& screen) {
  DrawItem out;
  out.valid = 1;
  out.layer = 1;
  out.image = slot;
  out.x = x;
  out.y = y;
  out.width = source.right - source.left;
  out.height = source.bottom - source.top;
  out.alpha = alpha;
  out.source = source;
  out.clipRect = screen;
  return out;
}

// Turns one button's state into items: makeChip fills the shared chip for a look, the case pushes
// it if the look's slot number allows, and addLabel copies it. makeChip must therefore run first
// even when no chip is pushed.
void AppendButtonDrawItems(const ButtonRecord& b, uint32_t now, bool fades,
                           const plat::Rect& screen, std::vector<DrawItem>* upper) {
  DrawItem chip;
  auto makeChip = [&](int look) {
    // Only the corner of the destination is used; the size drawn comes from the source.
    chip = ChipItem(b.imageSlot[look], b.destination[look].left, b.destination[look].top,
                    b.source[look], 255, screen);
    if (b.clip) {
      chip.clip = 1;
      chip.clipRect = b.clipRect;
    }
  };
  // The label copies the chip made just before it.
  auto addLabel = [&](int32_t extra) {
    if (b.text.IsEmpty()) return;
    DrawItem label = chip;
    label.kind = 1;
    label.text = b.text;
    label.x += b.textX + extra;
    label.y += b.textY + extra;
    label.red = b.textColour & 0xFF;
    label.green = (b.textColour >> 8) & 0xFF;
    label.blue = (b.textColour >> 16) & 0xFF;
    label.alpha = 255;
    label.image = kButtonLabelFont;
    label.blend = 1;
    // A label has no source picture, so the rectangle's fields carry the outline colour.
    label.source = plat::Rect{kLabelOutlineRed, kLabelOutlineBlue, kLabelOutlineGreen, 0};
    upper->push_back(label);
  };

  switch (b.state) {
    case 1:
      makeChip(kLookNormal);
      if (b.imageSlot[kLookNormal] > 0) upper->push_back(chip);
      addLabel(0);
      break;
    case 2:
      makeChip(kLookHover);
      if (b.imageSlot[kLookHover] >= 0) upper->push_back(chip);
      addLabel(0);
      break;
    case 3: {
      // Falls from 256 to 0 over the 30 frames: 15 frames before the end it is 15 * 256 / 30 =
      // 128. The min keeps the unsigned subtraction from wrapping once now has passed the end.
      uint32_t fade = (b.animationEnd - std::min(now, b.animationEnd)) * 256 / kButtonFadeFrames;
      if (!fades) fade = 0;
      // At 256 the normal look is left out; one frame later 29 * 256 / 30 = 247 adds both, the
      // hover look last.
      if (fade < 255) {
        makeChip(kLookNormal);
        if (b.imageSlot[kLookNormal] >= 0) upper->push_back(chip);
        addLabel(0);
      }
      if (fade > 0) {
        makeChip(kLookHover);
        chip.alpha = int32_t(std::min<uint32_t>(fade, 256));
        if (b.imageSlot[kLookHover] > 0) upper->push_back(chip);
        addLabel(0);
      }
      break;
    }
    case 4:
      makeChip(kLookPressed);
      if (b.imageSlot[kLookPressed] >= 0) upper->push_back(chip);
      // The pressed label moves one pixel right and down while its chip stays.
      addLabel(1);
      break;
    default:
      break;
  }
}
