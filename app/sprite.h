// Sprites: the picture, text and surface-copy records that screens, effects and the interpreter
// put on the screen in two layers, their motion bits, and keyframe lists that drive them.
#pragma once

#include <cstdint>
#include <list>

#include "foundation/km_string_u.h"
#include "platform/window/window.h"

constexpr int kSpriteCount = 400;  // per layer

// Which pairs of a sprite move between its start and end frame.
constexpr uint32_t kMotionX = 1u << 0;
constexpr uint32_t kMotionY = 1u << 1;
constexpr uint32_t kMotionWidth = 1u << 2;
constexpr uint32_t kMotionHeight = 1u << 3;
constexpr uint32_t kMotionCrossFade = 1u << 4;
constexpr uint32_t kMotionAlpha = 1u << 5;
constexpr uint32_t kMotionTint = 1u << 6;    // amount, red, green and blue together
constexpr uint32_t kMotionAngle = 1u << 8;   // angle and both centre coordinates together
constexpr uint32_t kMotionSource = 1u << 12;
constexpr uint32_t kMotionClip = 1u << 13;   // the clip rectangle is in force
constexpr uint32_t kMotionMasked = 1u << 28; // the second image slot is the mask

enum SpriteKind : int32_t { kSpritePicture = 0, kSpriteText = 1, kSpriteSurfaceCopy = 2 };

// Each animatable property is a pair: the current value and the target value.
struct Sprite {
  uint8_t used = 0;
  int32_t layer = -1;
  uint32_t motionFlags = 0;
  uint32_t motionStart = 0, motionEnd = 0;
  int32_t x = 0, targetX = 0;
  int32_t y = 0, targetY = 0;
  int32_t width = 0, targetWidth = 0;
  int32_t height = 0, targetHeight = 0;
  // Image slot (picture), game font (text) or work surface (copy); the second is the cross-fade
  // target or the mask.
  int32_t image = 0, imageSlot2 = 0;
  int32_t alpha = 0, targetAlpha = 0;
  int32_t tintAmount = 0, targetTintAmount = 0;
  int32_t red = 0, targetRed = 0;
  int32_t green = 0, targetGreen = 0;
  int32_t blue = 0, targetBlue = 0;
  int32_t angle = 0, targetAngle = 0;  // 256 units a full turn
  int32_t centreX = 0, targetCentreX = 0;
  int32_t centreY = 0, targetCentreY = 0;
  plat::Rect source, targetSource;
  plat::Rect clipRect;
  int32_t kind = kSpritePicture;
  int32_t blend = 0;
  CKMStringU text;
};

// One keyframe of a list; the properties are 1 x, 2 y, 3 alpha, 4 width, 5 height, 6 angle,
// 7 centre x, 8 centre y.
struct SpriteKeyframe {
  int32_t startFrame = 0;
  int32_t endFrame = 0;
  int32_t property = 0;
  int32_t from = 0;
  int32_t to = 0;
};
using SpriteKeyframeList = std::list<SpriteKeyframe>;

// Inserts the keyframes of an array ended by an element whose startFrame is -1, keeping the
// list sorted by start (equal starts in the order added). Returns the list's size.
int32_t AddSpriteKeyframes(const SpriteKeyframe* keyframes, SpriteKeyframeList& list);
// Writes the list's values at frame t into the sprite's current values; finished keyframes are
// removed. False for a null sprite, else whether the list is (now) empty.
bool ApplySpriteKeyframes(int32_t t, SpriteKeyframeList& list, Sprite* sprite);
