// Script flags with their persistent copy of flags 0..19, and placing a standing character
// into a slot: the scenario services through which saved games are restored.
#include <algorithm>

#include "app/quillon.h"

int32_t CQuillon::GetFlag(uint32_t index) {
  if (index < persistent.globalFlags.size()) return persistent.globalFlags[index];
  if (index < uint32_t(kScriptFlagCount)) return game.flags[index];
  ShowSystemErrorByKey("scrInvalidFlagNoGetFlag", index);
  return -1;
}

void CQuillon::SetFlag(uint32_t index, int32_t value) {
  if (index >= uint32_t(kScriptFlagCount)) {
    ShowSystemErrorByKey("scrInvalidFlagNoSetFlag", index, value);
    return;
  }
  game.flags[index] = value;
  if (index < persistent.globalFlags.size()) persistent.globalFlags[index] = value;
}

bool CQuillon::SetKG(int32_t imageId, int32_t position, int32_t flags) {
  int slot = -1;
  for (int i = 0; i < kKGSlotCount && slot < 0; ++i)
    if (kgSlots[i].used && kgSlots[i].position == position) slot = i;
  for (int i = 0; i < kKGSlotCount && slot < 0; ++i)
    if (!kgSlots[i].used) slot = i;
  if (slot < 0) {
    ShowSystemErrorByKey("scrTooManyKG", imageId, position);
    return false;
  }
  KGSlot& k = kgSlots[slot];
  k.used = 1;
  k.imageId = imageId;
  k.position = position;
  k.shake = (flags & 0x1) ? 1 : 0;
  k.glow = (flags & 0x2) ? 1 : 0;
  if (k.glow) {
    k.glowStart = tick;
    k.glowPeriod = 60;
  }
  k.nextImageId = -1;
  k.targetPosition = -1;
  k.transition = 0;
  k.imageType = GetImageType(imageId);
  k.decoId = -1;
  game.kgImage[slot] = imageId;
  game.kgPosition[slot] = position;
  game.kgFlags[slot] = flags;
  // The slot is drawn last: out of its place in the order, appended after the others.
  int32_t* order = game.kgOrder;
  int32_t* end = std::remove(order, order + kKGSlotCount, int32_t(slot));
  std::fill(end, order + kKGSlotCount, -1);
  for (int i = 0; i < kKGSlotCount; ++i) {
    if (order[i] == -1) {
      order[i] = slot;
      break;
    }
  }
  return true;
}
