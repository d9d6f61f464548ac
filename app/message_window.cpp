// The message window's start-up set-up, default layout and visibility: what the object set-up
// and the screens call. The page's lines, ruby, name and notice are the scenario engine's.
#include <cstring>

#include "app/image_slots.h"
#include "app/quillon.h"

namespace {

// The size of a language that gives none.
constexpr int32_t kDefaultFontSize = 28;

}  // namespace

bool CQuillon::InitMessageWindow() {
  if (!loaders().LoadImageSlot("MesChip.kg", kMessageChipSlot, nullptr) ||
      !loaders().LoadImageSlot("NovelBack.kg", kNovelBackSlot, nullptr))
    return false;
  MessageWindowState& m = messageWindow;
  m.shown = 0;
  m.scriptHidden = 0;
  ResetMessageWindowLayout();
  for (int i = 0; i < kMessageLines; ++i) {
    m.lines[i].Empty();
    m.lineSize[i] = 1;
  }
  m.speakerName.Empty();
  m.plateName.Empty();
  const int32_t size = currentLanguage ? currentLanguage->fontsize : kDefaultFontSize;
  m.sizeHeight[0] = size / 2;
  m.sizeHeight[1] = size;
  m.sizeHeight[2] = size * 2;
  m.sizeHeight[3] = 12;
  m.rubyList.clear();
  m.textColour = 0xFFFFFF;
  m.shadowColour = 0x0B0B38;
  m.charIndex = 0;
  m.lineIndex = 0;
  // The novel background's tint, 0x36AEF3 as a colour word with red in the low byte.
  m.tintRed = 0xF3;
  m.tintGreen = 0xAE;
  m.tintBlue = 0x36;
  m.tintAmount = 148;
  m.statusLabel = -1;
  highlight.value = 0;
  m.nameOffsetX = 0;
  return true;
}

void CQuillon::ResetMessageWindowLayout() {
  MessageWindowState& m = messageWindow;
  m.windowSlot = kMessageChipSlot;
  m.windowX = 0;
  m.windowY = 554;
  m.elementWidth = 0;
  m.elementHeight = 0;
  m.textOffsetX = 247;
  m.textOffsetY = 17;
  m.nameX = 325;
  m.nameY = -32;
  m.frameVisible = 1;
  m.buttonsShown = 0;
}

void CQuillon::ShowMessageWindow(bool shown) {
  messageWindow.shown = shown ? 1 : 0;
  messageWindow.statusLabel = -1;
  // The window's own buttons answer only while it is shown.
  if (std::strcmp(buttons.GetTopContextName(), "Message") == 0) buttons.SetEnabled(shown);
}
