// EffectState: the one screen effect that runs at a time, made of sprites, image slots 43 and
// 44, the background offset and the effect sprite.
#pragma once

#include <algorithm>
#include <cstdint>

#include "app/image_slots.h"

constexpr int kEffectSpriteCount = 32;
constexpr int kEffectParamCount = 8;

// The work surface that holds a copy of the background for the push slide.
constexpr int kEffectWorkSurface = 2;

// Effect types with a step of their own each frame.
enum EffectType : int32_t {
  kEffectCrossFade = 1,
  kEffectMaskTransition = 2,
  kEffectWave = 6,
  kEffectPushSlide = 11,
  kEffectShake = 12,
  kEffectWhiteFlash = 14,
  kEffectSpotlight = 16,
  kEffectSpecialPicture = 23,
  kEffectScreenFlash = 27,
};

// Effect types of the screen effects that run on their sprites' motion alone.
enum ScreenEffectType : int32_t {
  kEffectRadialBurst = 3,
  kEffectBullet = 7,
  kEffectLightBurst = 10,
  kEffectNegative = 13,
  kEffectZoomEcho = 17,
  kEffectZoomFlash = 19,
};

struct EffectState {
  EffectState() { std::fill(std::begin(spriteIds), std::end(spriteIds), -1); }
  uint8_t active = 0;
  uint32_t startFrame = 0;
  uint32_t endFrame = 0;  // the effect ends once the counter is past it
  int32_t type = 0;
  int32_t params[kEffectParamCount] = {};
  int32_t spriteIds[kEffectSpriteCount];  // -1 none
  int32_t spriteLayer = 0;                // of every sprite in spriteIds
};

// One entry of the bullet table: where a bullet starts and ends, and its square size at each end.
struct BulletDef {
  int32_t x0 = 0, y0 = 0;
  int32_t size0 = 0;
  int32_t x1 = 0, y1 = 0;
  int32_t size1 = 0;
};
