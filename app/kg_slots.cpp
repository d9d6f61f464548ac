// The six standing-character slots as the scenario drives them: placing a character, clearing a
// slot, the timed change of picture and position, and the lengths of changes.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/image_slots.h"
#include "app/quillon.h"
#include "app/script_flags.h"

namespace {

constexpr int32_t kDefaultChangeFrames = 30;
constexpr uint32_t kGlowPeriodFrames = 60;

// Takes slot out of the drawing order; the later entries move up and the last becomes -1.
void RemoveFromOrder(int32_t (&order)[kKGSlotCount], int32_t slot) {
  int32_t* end = std::remove(order, order + kKGSlotCount, slot);
  std::fill(end, order + kKGSlotCount, -1);
}

// Where a slot's character stands, in both records that hold it: the game state, which saves
// keep, and the slot the frames draw. Placing and clearing write them here alone, so the two
// cannot drift apart; an emptied slot keeps its last picture id.
void WriteStanding(CQuillon& app, int32_t slot, bool used, int32_t imageId, int32_t position) {
  app.game.kgImage[slot] = imageId;
  app.game.kgPosition[slot] = position;
  KGSlot& k = app.kgSlots[slot];
  k.used = used ? 1 : 0;
  if (used) k.imageId = imageId;
  k.position = position;
}

}  // namespace

bool CQuillon::SetKG(int32_t imageId, int32_t position, int32_t flags) {
  int slot = -1;
  for (int i = 0; i < kKGSlotCount && slot < 0; ++i)
    if (kgSlots[i].used && game.kgPosition[i] == position) slot = i;
  for (int i = 0; i < kKGSlotCount && slot < 0; ++i)
    if (!kgSlots[i].used) slot = i;
  if (slot < 0) {
    ShowSystemErrorByKey("scrTooManyKG", imageId, position);
    return false;
  }
  // A slot is drawn last when placed: out of its place in the order, appended after the others.
  RemoveFromOrder(game.kgOrder, slot);
  WriteStanding(*this, slot, true, imageId, position);
  game.kgFlags[slot] = flags;
  KGSlot& k = kgSlots[slot];
  k.shake = (flags & 0x1) ? 1 : 0;
  k.glow = (flags & 0x2) ? 1 : 0;
  if (k.glow) {
    k.glowStart = tick;
    k.glowPeriod = kGlowPeriodFrames;
  }
  k.nextImageId = -1;
  k.targetPosition = -1;
  k.transition = 0;
  k.imageType = GetImageType(imageId);
  k.scenarioFlag = 0;
  k.scenarioValue = -1;
  k.decoId = -1;
  for (int32_t& entry : game.kgOrder) {
    if (entry == -1) {
      entry = slot;
      break;
    }
  }
  return true;
}

void CQuillon::ReloadRestingPictures() {
  if (game.cutInKgId != -1) LoadKG(game.cutInKgId, kCutInSlot);
  for (const KGSlot& k : kgSlots) {
    if (!k.used || !k.glow) continue;
    LoadImageSlot("kiaiyuge.kg", kEffectPictureSlot, nullptr);
    LoadImageSlot("kiaiyuge_mask.kg", kGlowMaskSlot, nullptr);
    return;
  }
}

bool CQuillon::LoadDecorationImage(int32_t slot, int32_t id) {
  return ::LoadDecorationImage(decorations, slot, id,
                               [this](const char* texture, int32_t imageSlot, const char* archive) {
                                 return LoadImageSlot(texture, imageSlot, archive);
                               });
}

void CQuillon::ClearKGSlot(int32_t slot) {
  if (uint32_t(slot) >= uint32_t(kKGSlotCount)) return;
  WriteStanding(*this, slot, false, -1, -1);
  KGSlot& k = kgSlots[slot];
  k.transition = 0;
  k.shake = 0;
  k.glow = 0;
  k.scenarioValue = -1;
  RemoveFromOrder(game.kgOrder, slot);
}

bool CQuillon::ChangeKG(int32_t position, int32_t newPosition, int32_t imageId) {
  int slot = -1;
  for (int i = 0; i < kKGSlotCount && slot < 0; ++i)
    if (game.kgImage[i] != -1 && game.kgPosition[i] == position) slot = i;
  if (slot < 0) {
    ShowSystemErrorByKey("scrNoKGDesignatedPos");
    return false;
  }
  KGSlot& k = kgSlots[slot];
  // A change still under way counts as arrived: the new one starts from its target.
  if (k.targetPosition != -1) k.position = k.targetPosition;
  k.targetPosition = newPosition;
  k.nextImageId = imageId == k.imageId ? -1 : imageId;
  k.startFrame = tick;
  k.endFrame = tick + uint32_t(GetKGChangeFrames());
  k.moveMode = game.flags[kFlagKGMotionStyle];
  // The game state names the new picture and place at once; the slot takes them at the end.
  if (imageId != -1) game.kgImage[slot] = imageId;
  game.kgPosition[slot] = newPosition;
  return true;
}

bool CQuillon::KGChangeRunning() const {
  for (const KGSlot& k : kgSlots)
    if (k.used && k.targetPosition != -1) return true;
  return false;
}

int32_t CQuillon::GetKGChangeFrames() {
  int64_t frames = kDefaultChangeFrames;
  const int32_t ms = game.flags[kFlagKGChangeLength];
  if (ms != 0) {
    // In 64 bits: a flag above 35,791,394 ms would overflow the product in 32.
    frames = std::clamp<int64_t>(int64_t(ms) * 60 / 1000, 1, std::numeric_limits<int32_t>::max());
    game.flags[kFlagKGChangeLength] = 0;
  }
  return ScaleForQuickEffects(int32_t(frames));
}

bool CQuillon::QuickEffects() const {
  // The system data's byte 296 switches effects off; byte 297 does so while skipping.
  return system.screenEffects != 0 || (skipMode && system.skipEffects != 0);
}

int32_t CQuillon::ScaleForQuickEffects(int32_t frames) const {
  return QuickEffects() ? std::max(frames / 4, 1) : frames;
}
