// The records of the two particle effects that run beside the screen effect: ten falling petals
// in two depth layers and sixty twinkling stars in a vertical band. Only the scenario floor's
// particle files use them; SceneParticles (particles.h) holds them.
#pragma once

#include <cstdint>

#include "app/image_slots.h"

constexpr int kPetalGroupSize = 5;               // petals per depth layer
constexpr int kPetalCount = 2 * kPetalGroupSize;  // the first five near (layer 1), then far
constexpr int kStarCount = 60;

struct PetalParticle {
  uint8_t active = 0;  // falling
  int32_t layer = 0;   // 0 far (small petals), 1 near (large)
  int32_t x0 = 0, y0 = 0;
  int32_t variant = 0;  // 0..2; with the layer it picks the petal's group
  uint32_t startFrame = 0;
  int32_t spriteId = -1;
  int32_t imageSlot = 0;
  int32_t stepX = 0, stepY = 0;  // movement per 25-frame step
};

enum StarStateKind : int32_t { kStarWaiting = 0, kStarFadingIn = 1, kStarFadingOut = 2 };

struct StarParticle {
  uint8_t attached = 0;  // a sprite is attached
  int32_t state = kStarWaiting;
  int32_t spriteId = -1;
  int32_t x = 0, y = 0;  // top left
  uint32_t nextFrame = 0;  // waiting: when to appear; else the frame it appeared
  uint32_t fadeInEnd = 0;
  uint32_t endFrame = 0;
};

// The stars appear within xMin..xMax by top..bottom.
struct StarBand {
  int32_t xMin = 0, top = 0, xMax = 0, bottom = 0;
};

// Every record of both effects.
struct ParticleRecords {
  PetalParticle petals[kPetalCount];
  uint8_t petalsReady = 0;  // the records were set up by a first start
  StarParticle stars[kStarCount];
  StarBand starBand;
};
