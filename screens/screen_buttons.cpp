/*
 * Turns a chip entry into a button, blanking image slots 0 and 2 when the normal chip's right edge
 * is zero.
 */
#include "screens/screen_buttons.h"

#include "app/image_slots.h"
#include "app/quillon.h"

void AddChipEntry(CQuillon& app, const ChipEntry& e) {
  ButtonDesc d = ChipButtonDesc(e.id, e.hit, kScreenChipSlot, e.normal, e.hover);
  if (e.normal.right == 0) d.imageSlot[0] = d.imageSlot[2] = -1;
  app.AddButton(&d);
}
