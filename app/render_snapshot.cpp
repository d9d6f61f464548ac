// Sprites turned into draw items: their values at a frame, moving ones part of the way.
#include "app/render_snapshot.h"

#include <algorithm>

namespace {

// Motion of one sprite at frame now: elapsed clamped to 0..duration; a motion that has no
// length or has not started gives the current values. Widened so that neither the frame
// difference nor the product can wrap.
struct MotionTime {
  int64_t elapsed = 0;
  int64_t duration = 0;
};

MotionTime MotionAt(const Sprite& s, uint32_t now) {
  MotionTime m;
  m.duration = int64_t(s.motionEnd) - int64_t(s.motionStart);
  // The upper bound is raised to at least 0 because std::clamp needs low <= high; an end before
  // the start would otherwise break that. With start 100 and end 300, frame 150 gives 50, frame 90
  // gives 0 and frame 400 gives 200.
  m.elapsed = std::clamp<int64_t>(int64_t(now) - int64_t(s.motionStart), 0,
                                  std::max<int64_t>(m.duration, 0));
  return m;
}

int32_t Lerp(int32_t current, int32_t target, const MotionTime& m) {
  if (current == target || m.elapsed == 0 || m.duration <= 0) return current;
  // Multiplying before dividing keeps the fraction, and the division truncates toward zero, so a
  // value lags on the side of current: 10 to 20 at 1 of 3 gives 13, 10 to 0 gives 7. At elapsed ==
  // duration the result is exactly target.
  return int32_t(current + (int64_t(target) - current) * m.elapsed / m.duration);
}

void CopyClip(const Sprite* s, DrawItem* item) {
  item->clip = (s->motionFlags & kMotionClip) ? 1 : 0;
  if (item->clip) item->clipRect = s->clipRect;
}

}  // namespace

void CopySpriteValues(const Sprite* s, DrawItem* item) {
  item->x = s->x;
  item->y = s->y;
  item->width = s->width;
  item->height = s->height;
  item->alpha = s->alpha;
  item->tintAmount = s->tintAmount;
  item->red = s->red;
  item->green = s->green;
  item->blue = s->blue;
  item->angle = s->angle;
  item->centreX = s->centreX;
  item->centreY = s->centreY;
  item->source = s->source;
  CopyClip(s, item);
}

void InterpolateSpriteValues(const Sprite* s, DrawItem* item, uint32_t now) {
  // Copying everything first leaves each value without a motion flag at its current setting; the
  // clip comes from here too and is not interpolated.
  CopySpriteValues(s, item);
  const MotionTime m = MotionAt(*s, now);
  const uint32_t f = s->motionFlags;
  if (f & kMotionX) item->x = Lerp(s->x, s->targetX, m);
  if (f & kMotionY) item->y = Lerp(s->y, s->targetY, m);
  if (f & kMotionWidth) item->width = Lerp(s->width, s->targetWidth, m);
  if (f & kMotionHeight) item->height = Lerp(s->height, s->targetHeight, m);
  if (f & kMotionAlpha) item->alpha = Lerp(s->alpha, s->targetAlpha, m);
  if (f & kMotionTint) {
    item->tintAmount = Lerp(s->tintAmount, s->targetTintAmount, m);
    item->red = Lerp(s->red, s->targetRed, m);
    item->green = Lerp(s->green, s->targetGreen, m);
    item->blue = Lerp(s->blue, s->targetBlue, m);
  }
  if (f & kMotionAngle) {
    item->angle = Lerp(s->angle, s->targetAngle, m);
    item->centreX = Lerp(s->centreX, s->targetCentreX, m);
    item->centreY = Lerp(s->centreY, s->targetCentreY, m);
  }
  if (f & kMotionSource) {
    item->source.left = Lerp(s->source.left, s->targetSource.left, m);
    item->source.top = Lerp(s->source.top, s->targetSource.top, m);
    item->source.right = Lerp(s->source.right, s->targetSource.right, m);
    item->source.bottom = Lerp(s->source.bottom, s->targetSource.bottom, m);
  }
}

// Appends one item, or two during a cross-fade. A null items still gives the same return value, so
// a caller can ask whether the sprite yields anything without collecting it.
bool AppendSpriteDrawItems(const Sprite* s, uint32_t now, std::vector<DrawItem>* items) {
  if (!s || !s->used) return false;
  auto add = [items](const DrawItem& item) {
    if (items) items->push_back(item);
  };
  if ((s->kind == kSpritePicture || s->kind == kSpriteSurfaceCopy) && s->image == -1) return false;
  DrawItem item;
  item.valid = 1;
  item.layer = s->layer;
  item.kind = s->kind;
  item.blend = s->blend;
  if (s->kind == kSpriteText) item.text = s->text;
  if (s->motionFlags == 0) CopySpriteValues(s, &item);
  else InterpolateSpriteValues(s, &item, now);

  if (s->motionFlags & kMotionMasked) {
    // Both image numbers share one field, imageSlot2 in the high 16 bits and image in the low: 3
    // and 5 give 0x00030005. Higher bits of either are lost.
    item.image = int32_t(uint32_t(s->imageSlot2 & 0xFFFF) << 16 | uint32_t(s->image & 0xFFFF));
    add(item);
    return true;
  }
  const MotionTime m = MotionAt(*s, now);
  // Elapsed above 0 implies a positive duration; before that, the sprite falls through to the
  // single item below.
  if ((s->motionFlags & kMotionCrossFade) && m.elapsed > 0) {
    DrawItem second = item;
    second.image = s->imageSlot2;
    second.source = s->targetSource;
    // Uses the alpha already interpolated above, so the two always sum to 256: 64 here leaves 192
    // for the second.
    second.alpha = 256 - item.alpha;
    // Once the motion is complete, only the second image is emitted.
    if (m.elapsed < m.duration) {
      item.image = s->image;
      add(item);
    }
    add(second);
    return true;
  }
  item.image = s->image;
  add(item);
  return true;
}

