// The message window's start-up set-up and its visibility, in the form the application core
// needs before the scenario layer's message window takes them over.
#include <cstring>

#include "app/quillon.h"

bool CQuillon::InitMessageWindow() {
  if (!LoadImageSlot("MesChip.kg", 5, nullptr) || !LoadImageSlot("NovelBack.kg", 17, nullptr))
    return false;
  // The defaults of a fresh page: hidden, chip sheet 5, white text over a dark red shadow, the
  // window at the bottom, four empty medium lines, no ruby, no status label.
  static_cast<MessageWindowPage&>(messageWindow) = MessageWindowPage();
  if (currentLanguage) {
    const int32_t size = currentLanguage->fontsize;
    messageWindow.sizeHeight[0] = size / 2;
    messageWindow.sizeHeight[1] = size;
    messageWindow.sizeHeight[2] = size * 2;
  }
  return true;
}

void CQuillon::ShowMessageWindow(bool shown) {
  messageWindow.shown = shown ? 1 : 0;
  // The window's own buttons answer only while it is shown.
  if (std::strcmp(buttons.GetTopContextName(), "Message") == 0) buttons.SetEnabled(shown);
}
