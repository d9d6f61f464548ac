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

// Standing slot i into the snapshot, its picture's name with it when the frame draws it from the
// cache.
void SnapshotKGSlot(CQuillon& app, const DrawIdle& idle, int i) {
  KGSlot& copy = app.drawCopy.Edit(idle).kgSlots[i];
  copy = app.standing().Slots()[i];
  if (!copy.used) return;
  const int32_t type = app.tables().GetImageType(copy.imageId);
  // Type 9 pictures are named by the table like type 2 ones; asking the cache for an empty
  // name would only evict a picture every frame.
  if (type != kResourceKG && !(type == kResourceSpecialKG && app.system.type9PicturesOff == 0))
    return;
  const CKMString name = app.tables().GetImageName(copy.imageId);
  const char* text = name.GetString() ? name.GetString() : "";
  const size_t n = Utf8CompleteLength(text, std::min(std::strlen(text), kKGNameLength));
  std::memcpy(copy.name, text, n);
  copy.name[n] = 0;
  // The frame draws it from the cache: loaded now, on the game thread, while no frame draws.
  app.imageCache.Edit(idle).Load(copy.name);
}

// The shake's jitter comes from the shared generator, two draws per shaking character in the
// order the frame draws them. Drawn here, on the game thread at a fixed point of the frame,
// rather than on the draw thread, whose draws would interleave with the game's own by chance:
// the same input would then not give the same game (or the same pictures) twice.
void DrawShakes(const CQuillon& app, RenderSnapshot& copy) {
  for (auto& draws : copy.shakeDraws) draws[0] = draws[1] = 0;
  if (!app.layerFlags[kLayerCharacter]) return;
  for (int32_t slot : copy.game.kgOrder) {
    if (slot < 0 || slot >= kKGSlotCount) continue;
    const KGSlot& k = copy.kgSlots[slot];
    // A character that has fallen all the way is not drawn, so it does not shake either.
    if (!k.used || !k.shake || (k.transition == 6 && app.drawTick - k.startFrame >= 60)) continue;
    copy.shakeDraws[slot][0] = Random();
    copy.shakeDraws[slot][1] = Random();
  }
}

}  // namespace

void CQuillon::AddDrawItem(const DrawIdle& idle, const DrawItem& item, int32_t list) {
  RenderSnapshot& copy = drawCopy.Edit(idle);
  if (list == 0) copy.lowerItems.push_back(item);
  else if (list == 1) copy.upperItems.push_back(item);
}

bool CQuillon::AddSpriteDrawItems(const DrawIdle& idle, const Sprite* s, int32_t list) {
  RenderSnapshot& copy = drawCopy.Edit(idle);
  std::vector<DrawItem>* items =
      list == 0 ? &copy.lowerItems : list == 1 ? &copy.upperItems : nullptr;
  return AppendSpriteDrawItems(s, tick, items);
}

bool CQuillon::SnapshotFrame(const DrawIdle& idle) {
  const int32_t textOrder = buttons.GetTextOrder();
  RenderSnapshot& copy = drawCopy.Edit(idle);
  copy.buttonFade = system.screenEffects == 0;
  copy.lowerItems.clear();
  copy.upperItems.clear();
  copy.game = game;
  viewportControl.Advance();

  for (const Sprite& s : sprites0) AddSpriteDrawItems(idle, &s, 0);
  if (textOrder == 2) AddTopContextButtons(idle);

  for (int i = 0; i < kKGSlotCount; ++i) SnapshotKGSlot(*this, idle, i);
  DrawShakes(*this, copy);

  messageWindow.faceShown = game.faceId != -1 ? 1 : 0;
  messageWindow.indicator = game.windowValue;
  copy.messageWindow = messageWindow;
  if (skipMode) copy.messageWindow.statusLabel = kStatusLabelSkip;
  if (autoMode) copy.messageWindow.statusLabel = kStatusLabelAuto;

  if (textOrder == 1) AddTopContextButtons(idle);
  if (layerFlags[kLayerCutIn] && kgCutInActive) CallService(services.drawKgCutIn, idle);
  for (const Sprite& s : sprites1) AddSpriteDrawItems(idle, &s, 1);
  if (textOrder == 0) AddTopContextButtons(idle);
  AddSpriteDrawItems(idle, &spriteC, 1);
  copy.tick = drawTick;
  return true;
}
