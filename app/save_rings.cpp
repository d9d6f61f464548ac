// The quick and automatic save rings: the quick saves rotate over slots 152..159, the automatic
// saves over 136..151. The message, choice and map screens all save through these.
#include "app/quillon.h"
#include "app/save_load_mode.h"

namespace {

constexpr int32_t kQuickRingFirst = 152;
constexpr int32_t kQuickRingSize = 8;
constexpr int32_t kAutoRingFirst = 136;
constexpr int32_t kAutoRingLast = 151;

}  // namespace

int32_t CQuillon::NextQuickSaveIndex(int32_t index) {
  return index >= 0 && index < kQuickRingSize - 1 ? index + 1 : 0;
}

bool CQuillon::QuickSave() {
  system.quickSaveIndex = NextQuickSaveIndex(system.quickSaveIndex);
  const CKMString caption = GetMessageText("uiQuickSave");
  return saves().SaveGame(kQuickRingFirst + system.quickSaveIndex, caption.GetString(), nullptr);
}

int32_t CQuillon::AutoSaveSlot(int32_t slot) {
  return slot >= kAutoRingFirst && slot <= kAutoRingLast ? slot : kAutoRingFirst;
}

bool CQuillon::AutoSave() {
  // The slot's thumbnail is the frame on screen when the save is made.
  SnapshotScreen();
  const int32_t slot = AutoSaveSlot(system.nextAutoSaveSlot);
  const bool saved = saves().SaveGame(slot, nullptr, nullptr);
  // One past the ring's end is taken back to its start by the next save.
  system.nextAutoSaveSlot = slot + 1;
  return saved;
}

void CQuillon::SetSaveLoadMode(uint8_t save, uint8_t fromTitle) {
  saveLoadScreen.saveMode = save;
  saveLoadScreen.fromTitle = fromTitle;
}
