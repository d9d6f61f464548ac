// The frame snapshot: the game thread copies what the next frame draws and has the sprites
// turned into draw items, before it starts the draw thread.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/quillon.h"
#include "foundation/util.h"

namespace {

// Characters of a picture name the snapshot's slot keeps.
constexpr size_t kKGNameLength = 23;

}  // namespace

void CQuillon::AddDrawItem(const DrawItem& item, int32_t list) {
  if (list == 0) drawCopy.lowerItems.push_back(item);
  else if (list == 1) drawCopy.upperItems.push_back(item);
}

bool CQuillon::AddSpriteDrawItems(const Sprite* s, int32_t list) {
  std::vector<DrawItem>* items =
      list == 0 ? &drawCopy.lowerItems : list == 1 ? &drawCopy.upperItems : nullptr;
  return AppendSpriteDrawItems(s, tick, items);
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
