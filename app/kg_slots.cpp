// The six standing-character slots as the scenario drives them: placing a character, clearing a
// slot, the timed change of picture and position, and the lengths of changes.
#include "app/kg_slots.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "app/image_slots.h"
#include "app/script_flags.h"
#include "app/system_data.h"
#include "app/system_error.h"

namespace {

constexpr int32_t kDefaultChangeFrames = 30;
constexpr uint32_t kGlowPeriodFrames = 60;

// Takes slot out of the drawing order; the later entries move up and the last becomes -1.
void RemoveFromOrder(int32_t (&order)[kKGSlotCount], int32_t slot) {
  int32_t* end = std::remove(order, order + kKGSlotCount, slot);
  std::fill(end, order + kKGSlotCount, -1);
}

}  // namespace

StandingSlots::StandingSlots(GameState& game, const uint32_t& tick, const SystemData& system,
                             const uint8_t& skipMode, const SystemErrorBox& errors,
                             const std::vector<DecorationDef>& decorations,
                             StandingPictureLoads loads)
    : m_game(game),
      m_tick(tick),
      m_system(system),
      m_skipMode(skipMode),
      m_errors(errors),
      m_decorations(decorations),
      m_loads(std::move(loads)) {}

// Where a slot's character stands, in both records that hold it: the game state, which saves
// keep, and the slot the frames draw. Placing and clearing write them here alone, so the two
// cannot drift apart; an emptied slot keeps its last picture id.
void StandingSlots::WriteStanding(int32_t slot, bool used, int32_t imageId, int32_t position) {
  m_game.kgImage[slot] = imageId;
  m_game.kgPosition[slot] = position;
  KGSlot& k = m_slots[slot];
  k.used = used ? 1 : 0;
  if (used) k.imageId = imageId;
  k.position = position;
}

bool StandingSlots::SetKG(int32_t imageId, int32_t position, int32_t flags) {
  int slot = -1;
  for (int i = 0; i < kKGSlotCount && slot < 0; ++i)
    if (m_slots[i].used && m_game.kgPosition[i] == position) slot = i;
  for (int i = 0; i < kKGSlotCount && slot < 0; ++i)
    if (!m_slots[i].used) slot = i;
  if (slot < 0) {
    m_errors.ShowByKey("scrTooManyKG", imageId, position);
    return false;
  }
  // A slot is drawn last when placed: out of its place in the order, appended after the others.
  RemoveFromOrder(m_game.kgOrder, slot);
  WriteStanding(slot, true, imageId, position);
  m_game.kgFlags[slot] = flags;
  KGSlot& k = m_slots[slot];
  k.shake = (flags & 0x1) ? 1 : 0;
  k.glow = (flags & 0x2) ? 1 : 0;
  if (k.glow) {
    k.glowStart = m_tick;
    k.glowPeriod = kGlowPeriodFrames;
  }
  k.nextImageId = -1;
  k.targetPosition = -1;
  k.transition = 0;
  k.imageType = m_loads.imageType(imageId);
  k.scenarioFlag = 0;
  k.scenarioValue = -1;
  k.decoId = -1;
  for (int32_t& entry : m_game.kgOrder) {
    if (entry == -1) {
      entry = slot;
      break;
    }
  }
  return true;
}

void StandingSlots::ReloadRestingPictures() {
  if (m_game.cutInKG != -1) m_loads.loadKG(m_game.cutInKG, kCutInSlot);
  for (const KGSlot& k : m_slots) {
    if (!k.used || !k.glow) continue;
    LoadGlowPictures();
    return;
  }
}

void StandingSlots::LoadGlowPictures() {
  m_loads.loadImageSlot("kiaiyuge.kg", kAuraImageSlot, nullptr);
  m_loads.loadImageSlot("kiaiyuge_mask.kg", kGlowMaskSlot, nullptr);
}

bool StandingSlots::LoadDecorationImage(int32_t slot, int32_t id) {
  return ::LoadDecorationImage(m_decorations, slot, id, m_loads.loadImageSlot);
}

void StandingSlots::ClearKGSlot(int32_t slot) {
  if (uint32_t(slot) >= uint32_t(kKGSlotCount)) return;
  WriteStanding(slot, false, -1, -1);
  KGSlot& k = m_slots[slot];
  k.transition = 0;
  k.shake = 0;
  k.glow = 0;
  k.scenarioValue = -1;
  RemoveFromOrder(m_game.kgOrder, slot);
}

bool StandingSlots::ChangeKG(int32_t position, int32_t newPosition, int32_t imageId) {
  int slot = -1;
  for (int i = 0; i < kKGSlotCount && slot < 0; ++i)
    if (m_game.kgImage[i] != -1 && m_game.kgPosition[i] == position) slot = i;
  if (slot < 0) {
    m_errors.ShowByKey("scrNoKGDesignatedPos");
    return false;
  }
  KGSlot& k = m_slots[slot];
  // A change still under way counts as arrived: the new one starts from its target.
  if (k.targetPosition != -1) k.position = k.targetPosition;
  k.targetPosition = newPosition;
  k.nextImageId = imageId == k.imageId ? -1 : imageId;
  k.startFrame = m_tick;
  k.endFrame = m_tick + uint32_t(GetKGChangeFrames());
  k.moveMode = m_game.flags[kFlagKGMotionStyle];
  // The game state names the new picture and place at once; the slot takes them at the end.
  if (imageId != -1) m_game.kgImage[slot] = imageId;
  m_game.kgPosition[slot] = newPosition;
  return true;
}

bool StandingSlots::KGChangeRunning() const {
  for (const KGSlot& k : m_slots)
    if (k.used && k.targetPosition != -1) return true;
  return false;
}

int32_t StandingSlots::GetKGChangeFrames() {
  int64_t frames = kDefaultChangeFrames;
  const int32_t ms = m_game.flags[kFlagKGChangeLength];
  if (ms != 0) {
    // In 64 bits: a flag above 35,791,394 ms would overflow the product in 32.
    frames = std::clamp<int64_t>(int64_t(ms) * 60 / 1000, 1, std::numeric_limits<int32_t>::max());
    m_game.flags[kFlagKGChangeLength] = 0;
  }
  return ScaleForQuickEffects(int32_t(frames));
}

bool StandingSlots::QuickEffects() const {
  // The system data's byte 296 switches effects off; byte 297 does so while skipping.
  return m_system.screenEffects != 0 || (m_skipMode && m_system.skipEffects != 0);
}

int32_t StandingSlots::ScaleForQuickEffects(int32_t frames) const {
  return QuickEffects() ? std::max(frames / 4, 1) : frames;
}
