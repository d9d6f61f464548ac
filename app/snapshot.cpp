// The frame snapshot: the game thread copies what the next frame draws and turns the sprites
// into draw items, before it starts the draw thread.
#include <algorithm>
#include <cstring>

#include "app/quillon.h"
#include "foundation/util.h"

namespace {

// Characters of a picture name the snapshot's slot keeps.
constexpr size_t kKGNameLength = 23;

// Motion of one sprite at frame now: elapsed clamped to 0..duration; a motion that has no
// length or has not started gives the current values. Widened so that neither the frame
// difference nor the product can wrap.
struct MotionTime {
  int64_t elapsed = 0;
  int64_t duration = 0;
};

MotionTime MotionAt(const Sprite& s, uint32_t now) {
  MotionTime m;
  m.duration = int64_t(s.endFrame) - int64_t(s.startFrame);
  m.elapsed = std::clamp<int64_t>(int64_t(now) - int64_t(s.startFrame), 0,
                                  std::max<int64_t>(m.duration, 0));
  return m;
}

int32_t Lerp(int32_t current, int32_t target, const MotionTime& m) {
  if (current == target || m.elapsed == 0 || m.duration <= 0) return current;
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

void CQuillon::AddDrawItem(const DrawItem& item, int32_t list) {
  if (list == 0) drawCopy.lowerItems.push_back(item);
  else if (list == 1) drawCopy.upperItems.push_back(item);
}

bool CQuillon::AddSpriteDrawItems(const Sprite* s, int32_t list) {
  if (!s || !s->used) return false;
  if ((s->kind == kSpritePicture || s->kind == kSpriteSurfaceCopy) && s->image == -1) return false;
  DrawItem item;
  item.valid = 1;
  item.layer = s->layer;
  item.kind = s->kind;
  item.blend = s->blend;
  if (s->kind == kSpriteText) item.text = s->text;
  if (s->motionFlags == 0) CopySpriteValues(s, &item);
  else InterpolateSpriteValues(s, &item, tick);

  if (s->motionFlags & kMotionMasked) {
    item.image = int32_t(uint32_t(s->secondImage & 0xFFFF) << 16 | uint32_t(s->image & 0xFFFF));
    AddDrawItem(item, list);
    return true;
  }
  const MotionTime m = MotionAt(*s, tick);
  if ((s->motionFlags & kMotionCrossFade) && m.elapsed > 0) {
    DrawItem second = item;
    second.image = s->secondImage;
    second.source = s->targetSource;
    second.alpha = 256 - item.alpha;
    if (m.elapsed < m.duration) {
      item.image = s->image;
      AddDrawItem(item, list);
    }
    AddDrawItem(second, list);
    return true;
  }
  item.image = s->image;
  AddDrawItem(item, list);
  return true;
}

bool CQuillon::SnapshotFrame() {
  const int32_t textOrder = buttons.GetTextOrder();
  drawCopy.buttonFade = system.screenEffects == 0;
  drawCopy.lowerItems.clear();
  drawCopy.upperItems.clear();
  drawCopy.game = game;
  AdvanceViewport();

  for (const Sprite& s : sprites0) AddSpriteDrawItems(&s, 0);
  if (textOrder == 2) AddTopContextButtons();

  for (int i = 0; i < kKGSlotCount; ++i) SnapshotKGSlot(i);

  messageWindow.faceShown = game.faceId != -1 ? 1 : 0;
  messageWindow.indicator = game.windowValue;
  drawCopy.messageWindow = messageWindow;
  if (skipMode) drawCopy.messageWindow.statusLabel = kStatusLabelSkip;
  if (autoMode) drawCopy.messageWindow.statusLabel = kStatusLabelAuto;

  if (textOrder == 1) AddTopContextButtons();
  if (layerFlags[kLayerCutIn] && kgCutInActive) CallService(services.drawKgCutIn);
  for (const Sprite& s : sprites1) AddSpriteDrawItems(&s, 1);
  if (textOrder == 0) AddTopContextButtons();
  AddSpriteDrawItems(&spriteC, 1);
  drawCopy.tick = drawTick;
  return true;
}

void CQuillon::SnapshotKGSlot(int i) {
  KGSlot& copy = drawCopy.kgSlots[i];
  copy = kgSlots[i];
  if (!copy.used) return;
  const int32_t type = GetImageType(copy.imageId);
  // Type 9 pictures are named by the table like type 2 ones; asking the cache for an empty
  // name would only evict a picture every frame.
  if (type != kResourceKG && !(type == kResourceSpecialKG && system.type9PicturesOff == 0)) return;
  const CKMString name = GetImageName(copy.imageId);
  const char* text = name.GetString() ? name.GetString() : "";
  const size_t n = Utf8CompleteLength(text, std::min(std::strlen(text), kKGNameLength));
  std::memcpy(copy.name, text, n);
  copy.name[n] = 0;
  // The frame draws it from the cache: loaded now, on the game thread, while no frame draws.
  imageCache.Edit(WaitForDrawThread()).Load(copy.name);
}
