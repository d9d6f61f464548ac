// The CG gallery, game stage 20: per character group, pages of nine slots with the thumbnails
// and bars of the pictures the player has seen, the completion percentage, full-size viewing
// of a slot's seen pictures with edge scrolling, and the ways to the reminiscence, the music
// mode and back.
#pragma once

#include <cstdint>

#include "app/image_slots.h"
#include "app/stage.h"
#include "screens/gallery_state.h"

class CQuillon;

constexpr int32_t kGalleryViewSurface = 3;

// How far the viewed picture scrolls this frame along one axis for a pointer coordinate on a
// screen side of extent pixels: 2 within 100 pixels of an edge, 8 within 16; negative towards
// the start.
int32_t EdgeScrollStep(int32_t pointer, int32_t extent);

// The seen variants of a slot and how many it has, 0 each for an empty slot; ids outside the
// table count as unseen.
struct SlotProgress {
  int64_t seen, count;
};
SlotProgress CountSeen(const CQuillon& app, int32_t imageId, int32_t variantCount);

// Over every filled slot of the shown groups.
int32_t GalleryPercentage(const CQuillon& app, const CGDefinition& def);

// Stage 20: one frame of the gallery: its pages, their slots and portraits, the pictures viewed
// and the ways out. It holds the gallery's definition, read at start-up.
class GalleryStage : public Stage {
 public:
  explicit GalleryStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  // Adds the function buttons and the group tabs but group page's to the top context (pushes
  // none: the screen's entry pushed it).
  void SetButtons(int32_t page) override;
  // Reads the definition file anew (LoadCGDefinition).
  void LoadDefinition();
  CGDefinition& Definition() { return m_definition; }
  const CGModeState& State() const { return m_state; }

 private:
  CQuillon& m_app;
  CGDefinition m_definition;
  CGModeState m_state;
};

// Registers the gallery as the handler of stage 20 and its definition's read as the start-up's;
// the object registered.
GalleryStage& AttachGalleryScreen(CQuillon& app);
