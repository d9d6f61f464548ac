// The application object's side of the button manager: adding, the frame's update, draw items.
#include "app/button_items.h"
#include "app/quillon.h"

namespace {

// Left button, primary touch, page key.
constexpr uint32_t kButtonClickBits = 0x01004001;

}  // namespace

bool CQuillon::AddButton(const ButtonDesc* desc) { return buttons.Add(desc); }

// Runs the frame's update and returns the id of the button released in it, or -1. Any one of the
// click bits counts as held, so swapping one for another without a gap is no release.
int32_t CQuillon::UpdateButtons() {
  buttons.Update(tick, inputControl.CursorX(), inputControl.CursorY(),
                 (inputControl.Bits() & kButtonClickBits) != 0);
  return buttons.GetClickedId();
}

void CQuillon::AddTopContextButtons(const DrawIdle& idle) {
  // A disabled manager draws no buttons at all, though their records stay.
  if (!buttons.IsEnabled()) return;
  buttons.ForEachTopButton([&](const ButtonRecord& b) { AddButtonDrawItems(idle, b); });
}

void CQuillon::InitChipItem(DrawItem* out, int32_t slot, int32_t x, int32_t y,
                            const plat::Rect* source, int32_t alpha) const {
  *out = ChipItem(slot, x, y, *source, alpha, plat::Rect{0, 0, env.screenWidth, env.screenHeight});
}

void CQuillon::AddButtonDrawItems(const DrawIdle& idle, const ButtonRecord& b) {
  RenderSnapshot& copy = drawCopy.Edit(idle);
  // Uses the same tick counter as UpdateButtons, because the fade is measured against the end
  // frame stored there.
  AppendButtonDrawItems(b, tick, copy.buttonFade,
                        plat::Rect{0, 0, env.screenWidth, env.screenHeight}, &copy.upperItems);
}
