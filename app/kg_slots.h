// The six standing-character slots as the scenario drives them: placing a character, clearing a
// slot, the timed change of picture and position, the lengths of changes, and the pictures that
// rest with the characters (their decorations, the glow's aura, the KG cut-in's picture).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/decoration.h"
#include "app/game_state.h"

struct SystemData;
class SystemErrorBox;

// What only the resource loaders know: a picture's type by its id, and the loads into image
// slots.
struct StandingPictureLoads {
  std::function<int32_t(int32_t imageId)> imageType;
  std::function<bool(int32_t imageId, int32_t slot)> loadKG;
  DecorationPictureLoader loadImageSlot;
};

// Holds the six slots the frames draw and writes them together with the game state's record of
// them (which saves keep), so the two cannot drift apart.
class StandingSlots {
 public:
  using SlotArray = KGSlot[kKGSlotCount];

  StandingSlots(GameState& game, const uint32_t& tick, const SystemData& system,
                const uint8_t& skipMode, const SystemErrorBox& errors,
                const std::vector<DecorationDef>& decorations, StandingPictureLoads loads);

  // The six slots the frames draw, which the snapshot copies and a load and a device reset
  // write.
  SlotArray& Slots() { return m_slots; }
  const SlotArray& Slots() const { return m_slots; }

  // Puts the picture into the used slot at that position, else the first free one, and draws
  // it last; false with a box when all six are taken.
  bool SetKG(int32_t imageId, int32_t position, int32_t flags);
  // Slots 0..5; any other value does nothing.
  void ClearKGSlot(int32_t slot);
  // Loads again the pictures of what rests on the scene, after a screen or page that used their
  // image slots let them go: the KG cut-in's (slot 14) and the aura of a glowing character
  // (its picture in slot 60, its mask in slot 13).
  void ReloadRestingPictures();
  // The aura of a glowing character: its picture (slot 60) and its mask (slot 13).
  void LoadGlowPictures();
  // The picture of decoration id into the image slot of standing slot 0..5; false for another
  // slot, an id without a record or a failed load (no box).
  bool LoadDecorationImage(int32_t slot, int32_t id);
  // The timed change of the character at position to newPosition and imageId (-1: keep the
  // picture); false with a box when no character stands there.
  bool ChangeKG(int32_t position, int32_t newPosition, int32_t imageId);
  // A used slot is still on its way to a target position (what the change waits wait for).
  bool KGChangeRunning() const;
  // The length of the next change from flag 44 (consumed), 30 frames when it is 0.
  int32_t GetKGChangeFrames();
  int32_t ScaleForQuickEffects(int32_t frames) const;
  // Effects run at a quarter of their length: switched off, or while skipping when so set.
  bool QuickEffects() const;

 private:
  void WriteStanding(int32_t slot, bool used, int32_t imageId, int32_t position);

  GameState& m_game;
  KGSlot m_slots[kKGSlotCount];
  const uint32_t& m_tick;
  const SystemData& m_system;
  const uint8_t& m_skipMode;
  const SystemErrorBox& m_errors;
  const std::vector<DecorationDef>& m_decorations;
  StandingPictureLoads m_loads;
};
