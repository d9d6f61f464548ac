// The game's side of its saves: the record built from the whole game state, and a loaded
// record's scene put back on the screen.
#include "app/game_services.h"
#include "app/image_slots.h"
#include "app/quillon.h"
#include "app/save_data.h"
#include "app/script_flags.h"
#include "platform/time/time.h"

namespace {

constexpr int32_t kGlowFlag = 0x2;

}  // namespace

void CQuillon::BuildSaveRecord(GameSaveRecord* r, int32_t slot, const char* caption) {
  ScriptPosition position;
  if (services.scriptPosition) services.scriptPosition(&position);
  r->act = position.act;
  r->scene = position.scene;
  r->part = position.part;
  r->commandIndex = position.commandIndex;
  r->cgId = game.backgroundId;
  for (int i = 0; i < kKGSlotCount; ++i) {
    r->kgImage[i] = game.kgImage[i];
    r->kgPosition[i] = game.kgPosition[i];
    r->kgOrder[i] = game.kgOrder[i];
    r->kgSpare[i] = game.kgSpare[i];
    r->kgFlags[i] = game.kgFlags[i];
    const KGSlot& k = standingSlots.Slots()[i];
    r->kgDecoration[i] = {k.decoId,    k.decoOffsetX, k.decoOffsetY,
                          k.decoScale, k.decoAngle,   k.decoAnchor};
  }
  r->bgmId = game.bgmId;
  r->cutInKgId = game.cutInKG;
  r->loopSeId = game.loopSeId;
  r->bgcvId = game.bgcvId;
  r->faceId = game.faceId;
  r->windowValue = game.windowValue;
  for (uint32_t i = 0; i < uint32_t(kScriptFlagCount); ++i) r->flags[i] = GetFlag(i);
  r->statusBarKept = 1;
  r->gameDate = r->flags[kFlagMonth] * 100 + r->flags[kFlagDay];
  const plat::LocalTime now = plat::local_now();
  r->saveTime = {now.year, now.month,  now.dayOfWeek, now.day,
                 now.hour, now.minute, now.second,    now.milliseconds};
  r->playTime = system.playTime + (plat::tick_count_ms() - saveFiles.StartTime()) / 1000;
  r->protect = saveFiles.Slots()[size_t(slot)].protect;
  SetSaveCaption(r, caption ? caption : position.caption);
}

bool CQuillon::RestoreSavedScene(const GameSaveRecord& r) {
  game.backgroundId = r.cgId;
  bool glow = false;
  for (int i = 0; i < kKGSlotCount; ++i) {
    const int32_t j = r.kgOrder[i];
    if (j == -1) break;
    if (j < 0 || j >= kKGSlotCount || r.kgImage[j] == -1) continue;
    if (!standing().SetKG(r.kgImage[j], r.kgPosition[j], r.kgFlags[j])) continue;
    if (r.kgFlags[j] & kGlowFlag) glow = true;
    // SetKG places the character by position and puts its slot last in the drawing order; the
    // decoration saved with the character goes to that slot.
    int32_t k = -1;
    for (int n = 0; n < kKGSlotCount && game.kgOrder[n] != -1; ++n) k = game.kgOrder[n];
    if (k < 0) continue;
    const SavedDecoration& d = r.kgDecoration[j];
    KGSlot& s = standingSlots.Slots()[k];
    s.decoId = d.decoId;
    s.decoOffsetX = d.offsetX;
    s.decoOffsetY = d.offsetY;
    s.decoScale = d.scale;
    s.decoAngle = d.angle;
    s.decoAnchor = d.anchor;
    if (d.decoId != -1) standingSlots.LoadDecorationImage(k, d.decoId);
  }
  game.bgmId = r.bgmId;
  game.cutInKG = r.cutInKgId;
  game.bgcvId = r.bgcvId;
  game.loopSeId = r.loopSeId;
  game.faceId = r.faceId;
  game.windowValue = r.windowValue;
  return glow;
}

void CQuillon::LoadGlowPictures() {
  standingSlots.LoadGlowPictures();
}

// The record holds the cursor past the command the game was saved at; one before it, that command
// runs again. Without a scenario attached there is no script to put back, which is no failure.
bool CQuillon::ResumeSavedScript(int32_t act, int32_t scene, int32_t part, int32_t commandIndex) {
  if (!services.loadScript) return true;
  if (!services.loadScript(act, scene, part)) return false;
  if (commandIndex > 0) CallService(services.setCommandIndex, commandIndex - 1);
  return true;
}
