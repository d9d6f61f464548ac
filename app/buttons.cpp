// The application object's side of the button manager: adding, the frame's update, draw items.
#include "app/quillon.h"

namespace {

// Left button, primary touch, page key.
constexpr uint32_t kButtonClickBits = 0x01004001;

}  // namespace

bool CQuillon::AddButton(const ButtonDesc* desc) { return buttons.Add(desc); }

int32_t CQuillon::UpdateButtons() {
  buttons.Update(tick, cursorX, cursorY, (inputBits & kButtonClickBits) != 0);
  return buttons.GetClickedId();
}

void CQuillon::AddTopContextButtons() {
  if (!buttons.IsEnabled()) return;
  buttons.ForEachTopButton([this](const ButtonRecord& b) { AddButtonDrawItems(b); });
}
