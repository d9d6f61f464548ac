// The two sprite tables of the application object: allocation, set-up, colour, and keyframe
// lists.
#include <iterator>

#include "app/quillon.h"

// Manages two fixed arrays of sprite records, one per layer, and plays keyframe lists onto single
// records. A slot is taken while its used byte is set: AllocSprite finds and marks one, FreeSprite
// gives it back, and the picture and text setters mark a given index themselves. HoldSprite,
// ReleaseSprite and ReallocateSprite work on an index the caller keeps, where -1 means no sprite.
// Any layer but 0 leads to the second table here, so range checks are left to the callers.
Sprite* CQuillon::SpriteTable(int32_t layer) {
  return layer == 0 ? sprites0 : sprites1;
}

// Takes the lowest free slot at or above first. Only the fields set below are reset; position,
// size, alpha and the rest keep the values of the slot's last user until the caller sets them.
int32_t CQuillon::AllocSprite(int32_t layer, int32_t first) {
  if (layer != 0 && layer != 1) return -1;
  if (first < 0) first = 0;
  Sprite* table = SpriteTable(layer);
  for (int32_t i = first; i < kSpriteCount; ++i) {
    Sprite& s = table[i];
    if (s.used) continue;
    s.used = 1;
    s.text.Empty();
    s.layer = layer;
    s.kind = kSpritePicture;
    s.blend = 0;
    return i;
  }
  return -1;
}

void CQuillon::FreeSprite(int32_t index, int32_t layer) {
  if (index < 0 || index >= kSpriteCount || (layer != 0 && layer != 1)) return;
  Sprite& s = SpriteTable(layer)[index];
  s.used = 0;
  s.layer = -1;
}

// Returns free slots as well, so a caller that needs a live sprite must test used, as
// SetSpriteColor does.
Sprite* CQuillon::GetSprite(int32_t layer, int32_t index) {
  // Callers pass indexes from scripts and screens: one outside the table is no sprite.
  if (index < 0 || index >= kSpriteCount) return nullptr;
  return &SpriteTable(layer)[index];
}

int32_t CQuillon::SetImageSprite(int32_t layer, int32_t index, int32_t slot, int32_t x, int32_t y,
                                 const plat::Rect* source) {
  Sprite* s = GetSprite(layer, index);
  // The index comes back either way, so the result does not tell whether a sprite was set.
  if (!s) return index;
  // Stays in force when there is neither a source nor a picture in the slot, so the size is 1x1,
  // not zero.
  plat::Rect r{0, 0, 1, 1};
  if (source) {
    r = *source;
  } else if (const CDD9Texture* t = frameComposer.ImageSlot(slot)) {
    r = plat::Rect{0, 0, t->GetDisplayWidth(), t->GetDisplayHeight()};
  }
  s->layer = layer;
  s->used = 1;
  // Drops the motion and clip bits of the slot's last use; the target values are not reset.
  s->motionFlags = 0;
  s->kind = kSpritePicture;
  s->x = x;
  s->y = y;
  s->width = r.right - r.left;
  s->height = r.bottom - r.top;
  s->image = slot;
  s->source = r;
  s->blend = 0;
  s->alpha = 255;
  s->angle = 0;
  s->tintAmount = 0;
  s->centreX = s->centreY = 0;
  s->red = s->green = s->blue = 0;
  s->clipRect = plat::Rect{0, 0, env.screenWidth, env.screenHeight};
  return index;
}

int32_t CQuillon::SetTextSprite(int32_t layer, int32_t index, int32_t font, int32_t x, int32_t y,
                                const char16_t* text) {
  Sprite* s = GetSprite(layer, index);
  if (!s) return index;
  s->used = 1;
  s->motionFlags = 0;
  s->layer = layer;
  s->kind = kSpriteText;
  s->image = font;
  s->x = x;
  s->y = y;
  s->text = CKMStringU(text);
  s->alpha = 255;
  s->angle = 0;
  s->tintAmount = 0;
  s->centreX = s->centreY = 0;
  s->width = s->height = 28;
  // Text starts with all colours at 255, where a picture starts with 0.
  s->red = s->green = s->blue = 255;
  s->blend = 0;
  s->clipRect = plat::Rect{0, 0, env.screenWidth, env.screenHeight};
  return index;
}

bool CQuillon::SetSpriteColor(int32_t layer, int32_t index, int32_t red, int32_t green,
                              int32_t blue, int32_t alpha, int32_t /*unused*/) {
  Sprite* s = GetSprite(layer, index);
  if (!s || !s->used) return false;
  s->red = red;
  s->green = green;
  s->blue = blue;
  s->alpha = alpha;
  return true;
}

void CQuillon::ReleaseSprite(int32_t* index, int32_t layer) {
  if (*index != -1) FreeSprite(*index, layer);
  *index = -1;
}

// Keeps a sprite already held on the wanted layer, contents untouched. Otherwise the old one is
// freed first: holding 7 on layer 0 and wanting layer 1 frees slot 7 there and takes the first
// free one of layer 1. When that table is full, nothing is held and both variables are -1.
int32_t CQuillon::HoldSprite(int32_t* index, int32_t* layer, int32_t wanted) {
  if (*index != -1 && *layer == wanted) return *index;
  ReleaseSprite(index, *layer);
  *layer = -1;
  const int32_t fresh = AllocSprite(wanted, 0);
  if (fresh == -1) return -1;
  *index = fresh;
  *layer = wanted;
  return fresh;
}

int32_t CQuillon::ReallocateSprite(int32_t* index, int32_t* layerOut, int32_t layer) {
  // Freed before the search, so the slot just given up can be found again.
  if (*index != -1) FreeSprite(*index, layer);
  *index = AllocSprite(layer, 0);
  if (*index != -1) *layerOut = layer;
  return *index;
}

int32_t AddSpriteKeyframes(const SpriteKeyframe* keyframes, SpriteKeyframeList& list) {
  // The array must end with a startFrame of -1, as nothing else stops the loop.
  for (const SpriteKeyframe* k = keyframes; k->startFrame != -1; ++k) {
    auto at = list.begin();
    while (at != list.end() && at->startFrame <= k->startFrame) ++at;
    list.insert(at, *k);
  }
  return int32_t(list.size());
}

namespace {

void WriteKeyframeValue(Sprite& s, int32_t property, int32_t value) {
  switch (property) {
    case 1: s.x = value; break;
    case 2: s.y = value; break;
    case 3: s.alpha = value; break;
    case 4: s.width = value; break;
    case 5: s.height = value; break;
    case 6: s.angle = (value + 256) % 256; break;  // signed: -256..-1 come out as 0..255
    case 7: s.centreX = value; break;
    case 8: s.centreY = value; break;
    default: break;
  }
}

}  // namespace

bool ApplySpriteKeyframes(int32_t t, SpriteKeyframeList& list, Sprite* sprite) {
  if (!sprite) return false;
  for (auto it = list.begin(); it != list.end();) {
    const SpriteKeyframe& k = *it;
    // The list is sorted by start, so no later keyframe has begun either.
    if (k.startFrame > t) break;
    if (k.endFrame < t) {
      // A finished keyframe writes nothing more; the sprite keeps the last value written to it.
      it = list.erase(it);
      continue;
    }
    // Used as it is when start and end are the same frame, where the division below would be by
    // zero. Otherwise from 0 to 255 over frames 10 to 20 gives 255 * 5 / 10 = 127 at frame 15.
    int32_t value = k.from;
    if (k.endFrame > k.startFrame)
      value = int32_t(k.from + int64_t(k.to - k.from) * (t - k.startFrame) /
                                   (k.endFrame - k.startFrame));
    // When two running keyframes drive the same property, the later one in the list wins.
    WriteKeyframeValue(*sprite, k.property, value);
    ++it;
  }
  return list.empty();
}
