// The message window's button tables and the layout operations that add them to a button
// context, leaving out entries by the play's state. The other screens keep their tables in
// their own files (the configuration screen's are screens/config_layout.cpp).
#include <cstring>

#include "app/image_slots.h"
#include "app/quillon.h"

namespace {

// Key indexes of the input word's table.
enum KeyIndex : int { kKeyDown = 3, kKeyMeshide = 7, kKeyConfig = 9, kKeyBklog = 10,
                      kKeySkip = 11, kKeyAuto = 12, kKeyQsave = 14, kKeyQload = 15,
                      kNoKey = -1 };

struct Entry {
  int32_t id;
  plat::Rect hit;
  int key = kNoKey;
};

bool IsQuickSaveButton(int32_t id) { return id == 5 || id == 6 || id == 13 || id == 14; }

// The message window's buttons come from a sheet whose chips are packed rather than lying at
// the buttons' places: each entry names its normal chip's corner.
struct SheetEntry {
  Entry entry;
  int sheetX, sheetY;
};

// The message window's buttons: the window sheet holds each normal look at the corner given,
// its hover look one chip height below, away from the window's own picture.
const SheetEntry kMessageEntries[] = {
    {{5, {563, 697, 620, 717}, kKeyQsave}, 560, 400},
    {{6, {633, 697, 690, 717}, kKeyQload}, 617, 400},
    {{8, {819, 693, 843, 719}, kKeyConfig}, 560, 444},
    {{9, {943, 693, 967, 719}, kKeyDown}, 584, 444},
    {{1, {912, 693, 936, 719}, kKeyBklog}, 608, 444},
    {{2, {850, 693, 874, 719}, kKeyAuto}, 632, 444},
    {{3, {881, 693, 905, 719}, kKeySkip}, 656, 444},
    {{13, {710, 697, 749, 716}, kKeyQsave}, 674, 400},
    {{14, {765, 697, 807, 716}, kKeyQload}, 713, 400},
    {{4, {1172, 693, 1196, 717}, kKeyMeshide}, 680, 444},
    {{18, {1141, 693, 1165, 717}}, 704, 444},
};
// The interpreter's extra message-window button, left of button 18.
const SheetEntry kExtraMessageEntry = {{10, {1110, 693, 1134, 717}}, 728, 444};

void AddSheetEntry(CQuillon& app, const SheetEntry& e, int32_t slot) {
  ButtonDesc d = SheetButtonDesc(e.entry.id, e.entry.hit, slot, e.sheetX, e.sheetY);
  d.keyBit = e.entry.key == kNoKey ? 0 : InputControl::KeyBit(e.entry.key);
  app.AddButton(&d);
}

}  // namespace

void CQuillon::SetMessageButtons() {
  if (std::strcmp(buttons.GetTopContextName(), "Message") == 0) return;
  buttons.Push("Message");
  AddMessageWindowEntries(noQuickSave != 0);
}

void CQuillon::AddMessageWindowEntries(bool withoutQuickSave) {
  for (const SheetEntry& e : kMessageEntries) {
    if (withoutQuickSave && IsQuickSaveButton(e.entry.id)) continue;
    AddSheetEntry(*this, e, kMessageChipSlot);
  }
}

void CQuillon::ShowExtraMessageButton(bool shown) {
  const int32_t id = kExtraMessageEntry.entry.id;
  if (!shown) {
    buttons.Remove(id);
  } else if (buttons.Find(id)->id != id) {
    AddSheetEntry(*this, kExtraMessageEntry, kMessageChipSlot);
  }
}
