// The KG cut-in and the cut-in animation.
#include "scenario/cutins.h"

#include <cstdio>
#include <memory>

#include "app/image_slots.h"
#include "app/quillon.h"

namespace {

// Shows two kinds of picture over the scene. For the KG cut-in, the script command stores the
// request through Set and pushes a game stage; RunFrame loads the picture and works out where it
// starts, and Draw derives each position from startFrame and the draw tick. The band animation
// instead gives sprites keyframe lists, which Step applies by the frames passed since Start, until
// Stop frees them. Both load into kCutInSlot, so they share that picture. AttachCutIns registers
// both objects and offers their methods as application services.
constexpr int32_t kLastImageId = 7999;
constexpr int32_t kLastAnimationPicture = 49;
constexpr int32_t kUpperList = 1;
constexpr int32_t kAdditive = 1;
constexpr int32_t kPropertyX = 1;
constexpr int32_t kPropertyAlpha = 3;

// Each band and its picture: x settles on 639 from the right (upper) or the left (lower); the
// pictures follow their bands 38 frames later; all four vanish in the last frame.
#define CUTIN_ALPHA(in0, in1) \
  {0, 1, kPropertyAlpha, 0, 0}, {in0, in1, kPropertyAlpha, 0, 255}, \
      {269, 270, kPropertyAlpha, 255, 0}, { -1, 0, 0, 0, 0 }
// AddSpriteKeyframes is passed no length, so the macro's last entry, with -1 first, has to stay at
// the end of each list.
constexpr SpriteKeyframe kBand1[] = {
    {0, 1, kPropertyX, 1920, 1920}, {12, 18, kPropertyX, 1920, 953},
    {18, 22, kPropertyX, 953, 808}, {22, 28, kPropertyX, 808, 740},
    {28, 38, kPropertyX, 740, 680}, {38, 60, kPropertyX, 680, 645},
    {60, 90, kPropertyX, 645, 639}, CUTIN_ALPHA(12, 38)};
constexpr SpriteKeyframe kPicture1[] = {
    {0, 1, kPropertyX, 1920, 1920}, {50, 60, kPropertyX, 1920, 774},
    {60, 70, kPropertyX, 774, 678},  {70, 72, kPropertyX, 678, 670},
    {72, 78, kPropertyX, 670, 639},  CUTIN_ALPHA(50, 70)};
// Mirrors kBand1 about x 640: paired values add up to 1280, as 953 + 327 do, except at the end,
// where both bands rest on 639. A change to one side needs its counterpart here; the two picture
// lists are paired the same way.
constexpr SpriteKeyframe kBand2[] = {
    {0, 1, kPropertyX, -640, -640}, {12, 18, kPropertyX, -640, 327},
    {18, 22, kPropertyX, 327, 472}, {22, 28, kPropertyX, 472, 540},
    {28, 38, kPropertyX, 540, 600}, {38, 60, kPropertyX, 600, 635},
    {60, 90, kPropertyX, 635, 639}, CUTIN_ALPHA(12, 38)};
constexpr SpriteKeyframe kPicture2[] = {
    {0, 1, kPropertyX, -640, -640}, {50, 60, kPropertyX, -640, 506},
    {60, 70, kPropertyX, 506, 602},  {70, 72, kPropertyX, 602, 610},
    {72, 78, kPropertyX, 610, 639},  CUTIN_ALPHA(50, 70)};
#undef CUTIN_ALPHA

// Ids go back to -1, so a second call frees nothing. They must have been set to -1 before the
// first call, since the struct starts them at 0, which would pass for a real sprite.
void FreeAnimationSprites(CQuillon& app, CutInAnimation& a) {
  for (int i = 0; i < kCutInAnimationParts; ++i) {
    if (a.spriteIds[i] != -1) app.FreeSprite(a.spriteIds[i], a.spriteLayers[i]);
    a.spriteIds[i] = -1;
  }
}

// A layer-1 sprite on a rectangle of a slot, anchored at (cx, cy); -1 when none is free.
void AddAnimationSprite(CQuillon& app, CutInAnimation& a, int part, int32_t slot, int32_t y,
                        const plat::Rect& source, int32_t cx, int32_t cy) {
  // Without a free sprite the part's id stays -1, which Step and FreeAnimationSprites skip, so the
  // animation runs without that part. The x of 0 set below is left to the keyframes.
  const int32_t id = app.AllocSprite(1, 0);
  if (id == -1) return;
  app.SetImageSprite(1, id, slot, 0, y, &source);
  Sprite* s = app.GetSprite(1, id);
  s->centreX = cx;
  s->centreY = cy;
  a.spriteIds[part] = id;
  a.spriteLayers[part] = 1;
}

}  // namespace

const SpriteKeyframe* CutInAnimationKeyframes(int part) {
  switch (part) {
    case kCutInBand1: return kBand1;
    case kCutInPicture1: return kPicture1;
    case kCutInBand2: return kBand2;
    case kCutInPicture2: return kPicture2;
    default: return nullptr;
  }
}

CommandFlow ShowKGCutInCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  const int32_t id = c.argument;
  // An id of -1 clears the recorded cut-in and its active flag and pushes no stage.
  if (id == -1) {
    app.game.cutInKG = -1;
    app.kgCutInActive = 0;
    return CommandFlow::kEndBatch;
  }
  // Seen in a replay too: the gallery opens cut-ins however they were met.
  if (id >= 0 && id <= kLastImageId) app.persistent.cgSeen[size_t(id)] = 1;
  // The request has to be stored before the stage first runs, as RunFrame reads the id and mode
  // from it. Sub-state 0 makes the stage begin with the load.
  KGCutInOf(app).Set(id, c.valueA, c.valueB);
  app.game.cutInKG = id;
  app.PushGameStage(kStageKGCutIn);
  app.game.subState[kStageKGCutIn] = 0;
  return CommandFlow::kEndBatch;
}

void KGCutInStage::Set(int32_t imageId, int32_t mode, int32_t direction) {
  CQuillon& app = m_app;
  KGCutIn& k = m_state;
  k.imageId = imageId;
  k.mode = mode;
  k.direction = direction;
  // With start and end on one frame, Draw finds the entry over from the next frame on, until
  // RunFrame gives it its real length.
  k.startFrame = k.endFrame = app.tick;
  k.width = app.images[kCutInSlot].GetDisplayWidth();
  k.height = app.images[kCutInSlot].GetDisplayHeight();
  k.targetX = 640;
  k.targetY = 260;
  app.kgCutInActive = 0;
}

void KGCutInStage::RunFrame() {
  CQuillon& app = m_app;
  KGCutIn& k = m_state;
  int32_t& sub = app.game.subState[kStageKGCutIn];
  switch (sub) {
    case 0: {
      // Zeroed first so that a failed load leaves an empty picture; the stage still runs through
      // its entry and ends normally.
      k.width = k.height = 0;
      if (app.loaders().LoadKG(k.imageId, kCutInSlot)) {
        k.width = app.images[kCutInSlot].GetDisplayWidth();
        k.height = app.images[kCutInSlot].GetDisplayHeight();
      }
      switch (k.mode) {
        // The centre starts half a picture outside the edge. At a height of 400, direction 1
        // starts at -200 and direction 2 at 200 + 520 = 720, with the picture's top on row 520.
        // Any other direction value leaves the start on the target, so nothing moves.
        case 1:
          k.startX = k.targetX;
          k.startY = k.targetY;
          if (k.direction == 1) k.startY = -(k.height / 2);
          else if (k.direction == 2) k.startY = k.height / 2 + 520;
          else if (k.direction == 3) k.startX = -(k.width / 2);
          else if (k.direction == 4) k.startX = k.width / 2 + 1280;
          break;
        case 2:
          // Each direction starts below the resting place; 1 and 3 come from the left, 2 and 4
          // from the right.
          k.startX = k.controlX = k.targetX;
          k.controlY = 0;
          k.startY = k.height / 2 + 520;
          if (k.direction == 1 || k.direction == 3) {
            k.startX = 0;
            k.controlX = 320;
          } else if (k.direction == 2 || k.direction == 4) {
            k.startX = 1280;
            k.controlX = 960;
          }
          break;
        case 3:
          // Here startX is the distance each strip travels, not a position. A height of 500 gives
          // 15 pairs of 16-row strips.
          k.startX = (k.width + 1280) / 2;
          k.controlY = k.height / 32;
          k.startY = k.targetY - k.height / 2;
          break;
        case -1:
        case 0:
        case 5:
          k.startX = k.targetX - k.width / 2;
          k.startY = k.targetY - k.height / 2;
          break;
        default:
          break;
      }
      // Counted again from this frame, since Set may have run earlier and Draw would then skip the
      // start of the entry.
      k.startFrame = app.tick;
      app.kgCutInActive = 1;
      k.endFrame = app.tick + kKGCutInEntryFrames;
      sub = 100;
      return;
    }
    case 100:
      // Ending the wait only lets the stage go; endFrame is left alone. The next call pops the
      // stage, with the sub-state back at 0 for the next cut-in.
      if (app.input().Released(kInputLeft | kInputPageKey | kInputTouch) || app.IsEffectSkipped() ||
          app.tick >= k.endFrame)
        sub = 900;
      return;
    case 900:
      sub = 0;
      app.PopGameStage();
      return;
    default:
      return;
  }
}

void KGCutInStage::Draw(const DrawIdle& idle) {
  CQuillon& app = m_app;
  const KGCutIn& k = m_state;
  // The snapshot's frame, not the stage: an entry cut short by a click still plays out.
  const uint32_t t = app.drawTick;
  // The draw tick can lie before startFrame, and the unsigned difference would then wrap to a huge
  // value.
  const int32_t e = t < k.startFrame ? 0 : int32_t(t - k.startFrame);
  const plat::Rect whole{0, 0, k.width, k.height};
  DrawItem item;
  // Whatever the mode, the picture rests centred on the target once endFrame has passed. On
  // endFrame itself the mode's own last step is still drawn.
  if (k.startFrame <= t && t > k.endFrame) {
    app.InitChipItem(&item, kCutInSlot, k.targetX - k.width / 2, k.targetY - k.height / 2, &whole,
                     255);
    app.AddDrawItem(idle, item, kUpperList);
    return;
  }
  switch (k.mode) {
    case 0:
      app.InitChipItem(&item, kCutInSlot, k.startX, k.startY, &whole,
                       e * 256 / kKGCutInEntryFrames);
      app.AddDrawItem(idle, item, kUpperList);
      return;
    case 1: {
      int32_t cx = k.startX, cy = k.startY;
      // Multiplying before dividing keeps the integer steps fine: from -200 to 640, frame 15 of 30
      // gives -200 + 840 * 15 / 30 = 220.
      if (k.startX != k.targetX) cx = k.startX + (k.targetX - k.startX) * e / kKGCutInEntryFrames;
      if (k.startY != k.targetY) cy = k.startY + (k.targetY - k.startY) * e / kKGCutInEntryFrames;
      app.InitChipItem(&item, kCutInSlot, cx - k.width / 2, cy - k.height / 2, &whole, 255);
      app.AddDrawItem(idle, item, kUpperList);
      return;
    }
    case 2: {
      // Horizontally this is a cubic Bezier curve whose last two points are both targetX; their
      // joined weight is s * s * (3 - 2s), so the picture slows down as it arrives.
      const double s = double(e) / kKGCutInEntryFrames, u = 1.0 - s;
      // The vertical weights do not add up to one: the swoop dips above its resting place.
      const int32_t cx = int32_t(k.startX * u * u * u + 3.0 * k.controlX * s * u * u +
                                 k.targetX * s * s * (3.0 - 2.0 * s));
      // With a height of 400 the start is 720, and halfway cy is 90 + 32.5, cut to 122, well above
      // the resting 260.
      const int32_t cy = int32_t(k.startY * u * u * u + k.targetY * s * s * s);
      app.InitChipItem(&item, kCutInSlot, cx - k.width / 2, cy - k.height / 2, &whole, 255);
      app.AddDrawItem(idle, item, kUpperList);
      return;
    }
    case 3: {
      // At a width of 800 startX is 1040: the upper strips go from -800 to 240 and the lower ones
      // from 1280 to 240, where they meet as the centred picture.
      const int32_t d = e * k.startX / kKGCutInEntryFrames;
      for (int32_t i = 0; i < k.controlY; ++i) {
        const plat::Rect upper{0, 32 * i, k.width, 32 * i + 16};
        const plat::Rect lower{0, 32 * i + 16, k.width, 32 * i + 32};
        app.InitChipItem(&item, kCutInSlot, d - k.width, k.startY + 32 * i, &upper, 255);
        app.AddDrawItem(idle, item, kUpperList);
        app.InitChipItem(&item, kCutInSlot, 1280 - d, k.startY + 32 * i + 16, &lower, 255);
        app.AddDrawItem(idle, item, kUpperList);
      }
      return;
    }
    case 4:
      app.InitChipItem(&item, kCutInSlot, k.targetX, k.targetY, &whole, 255);
      // The anchor is the picture's middle, so the item is placed at the target itself with no
      // half size taken off. The angle counts 256 to a turn: frame 15 of 30 gives 128, half a
      // turn.
      item.centreX = k.width / 2;
      item.centreY = k.height / 2;
      item.angle = e * 256 / kKGCutInEntryFrames;
      app.AddDrawItem(idle, item, kUpperList);
      return;
    case 5: {
      app.InitChipItem(&item, kCutInSlot, k.startX, k.startY, &whole, 255);
      app.AddDrawItem(idle, item, kUpperList);
      // 256 in the first frame: the texture draw holds it to a full tint.
      const int32_t flash = 256 - e * 256 / kKGCutInEntryFrames;
      // A white copy is added over the plain picture. Its strength falls from 256 through 128 at
      // frame 15 to 0 at frame 30, which leaves just the picture, as it then rests.
      app.InitChipItem(&item, kCutInSlot, k.startX, k.startY, &whole, flash);
      item.blend = kAdditive;
      item.red = item.green = item.blue = 255;
      item.tintAmount = flash;
      app.AddDrawItem(idle, item, kUpperList);
      return;
    }
    default:
      return;
  }
}

bool CutInAnimationPlayer::Start(int32_t first, int32_t second) {
  CQuillon& app = m_app;
  CutInAnimation& a = m_state;
  if (!a.initialised) {
    for (int i = 0; i < kCutInAnimationParts; ++i) a.spriteIds[i] = a.spriteLayers[i] = -1;
    a.initialised = 1;
  }
  // Refused before anything is loaded, so an animation already running goes on undisturbed.
  if (first < 0 || first > kLastAnimationPicture || second < -1 || second > kLastAnimationPicture)
    return false;
  a.single = second == -1;
  a.startFrame = app.tick;
  a.first = first;
  a.second = second;
  char name[32];
  app.loaders().LoadImageSlot("cutinbase.kg", kCutInSlot, "cutin.fpk");
  std::snprintf(name, sizeof name, "CUTIN%04d.KG", int(first));
  app.loaders().LoadImageSlot(name, kCutInFirstBandSlot, "cutin.fpk");
  a.firstWidth = app.images[kCutInFirstBandSlot].GetDisplayWidth();
  a.firstHeight = app.images[kCutInFirstBandSlot].GetDisplayHeight();
  a.secondWidth = a.secondHeight = 0;
  if (!a.single) {
    std::snprintf(name, sizeof name, "CUTIN%04d.KG", int(second));
    app.loaders().LoadImageSlot(name, kCutInSecondBandSlot, "cutin.fpk");
    a.secondWidth = app.images[kCutInSecondBandSlot].GetDisplayWidth();
    a.secondHeight = app.images[kCutInSecondBandSlot].GetDisplayHeight();
  }
  for (SpriteKeyframeList& list : a.lists) list.clear();
  const int parts = a.single ? 2 : 4;
  for (int part = 0; part < parts; ++part)
    AddSpriteKeyframes(CutInAnimationKeyframes(part), a.lists[part]);
  FreeAnimationSprites(app, a);
  // Both bands come from one sheet, the upper from rows 0 to 306 and the lower from 306 to 612. A
  // band and its picture share the same y and are anchored about their middles, so the picture
  // lies centred along its band.
  AddAnimationSprite(app, a, kCutInBand1, kCutInSlot, 183, plat::Rect{0, 0, 1018, 306}, 508, 152);
  AddAnimationSprite(app, a, kCutInPicture1, kCutInFirstBandSlot, 183,
                     plat::Rect{0, 0, a.firstWidth, a.firstHeight}, a.firstWidth / 2,
                     a.firstHeight / 2);
  if (!a.single) {
    AddAnimationSprite(app, a, kCutInBand2, kCutInSlot, 535, plat::Rect{0, 306, 1018, 612}, 508,
                       152);
    AddAnimationSprite(app, a, kCutInPicture2, kCutInSecondBandSlot, 535,
                       plat::Rect{0, 0, a.secondWidth, a.secondHeight}, a.secondWidth / 2,
                       a.secondHeight / 2);
  }
  a.running = 1;
  return true;
}

bool CutInAnimationPlayer::Step() {
  CQuillon& app = m_app;
  CutInAnimation& a = m_state;
  // Returns true when nothing is running, so a caller waiting for the end is not held up. Reaching
  // the last frame frees nothing: that is left to Stop.
  if (!a.initialised || !a.running) return true;
  const int32_t e = int32_t(app.tick - a.startFrame);
  for (int i = 0; i < kCutInAnimationParts; ++i)
    if (a.spriteIds[i] != -1)
      ApplySpriteKeyframes(e, a.lists[i], app.GetSprite(a.spriteLayers[i], a.spriteIds[i]));
  return e >= kCutInAnimationFrames;
}

void CutInAnimationPlayer::Stop() {
  CQuillon& app = m_app;
  CutInAnimation& a = m_state;
  // The wait comes before sprites and images are released, because the draw thread may still be
  // using them; the token it returns is also what access to the image slots asks for.
  const DrawIdle idle = app.WaitForDrawThread();
  // Leaving here when nothing runs matters for kCutInSlot, which may be holding a KG cut-in's
  // picture.
  if (!a.initialised || !a.running) return;
  FreeAnimationSprites(app, a);
  a.running = 0;
  for (int32_t slot : {kCutInSlot, kCutInFirstBandSlot, kCutInSecondBandSlot})
    app.images.At(idle, size_t(slot)).Release();
  for (SpriteKeyframeList& list : a.lists) list.clear();
}

// The services capture references to both objects, so these must stay registered for as long as
// the services can be called.
void AttachCutIns(CQuillon& app) {
  KGCutInStage& k = *app.stages().Register(kStageKGCutIn, std::make_unique<KGCutInStage>(app));
  CutInAnimationPlayer& a = app.parts().Register(std::make_unique<CutInAnimationPlayer>(app));
  GameServices& s = app.services;
  s.drawKgCutIn = [&k](const DrawIdle& idle) { k.Draw(idle); };
  s.stepCutInAnimation = [&a] { return a.Step(); };
  s.stopCutInAnimation = [&a] { a.Stop(); };
  s.setKgCutIn = [&k](int32_t id, int mode, int direction) { k.Set(id, mode, direction); };
  s.startCutInAnimation = [&a](int32_t first, int32_t second) { return a.Start(first, second); };
}

KGCutInStage& KGCutInOf(CQuillon& app) {
  // Attaching registers the animation player as well, so either accessor sets up both. The cast
  // relies on this stage number being registered with a KGCutInStage only.
  if (!app.stages().Find(kStageKGCutIn)) AttachCutIns(app);
  return static_cast<KGCutInStage&>(*app.stages().Find(kStageKGCutIn));
}

CutInAnimationPlayer& CutInAnimationOf(CQuillon& app) {
  if (!app.parts().Find<CutInAnimationPlayer>()) AttachCutIns(app);
  return *app.parts().Find<CutInAnimationPlayer>();
}
