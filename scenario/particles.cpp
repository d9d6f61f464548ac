// Falling petals and twinkling stars: ten petals drift down the screen in two depth layers in
// 25-frame steps, sixty stars glint one after another in a vertical band. Both are sprites of
// the sprite table drawn from image slots of their own, stepped once a frame by the frame's
// dispatcher, and recorded in flags 45 and 46 beside the screen effect's 48 and 49.
#include "scenario/particles.h"

#include <cstdint>
#include <memory>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "foundation/util.h"

namespace {


// Petals live on the 1280 x 720 logical screen whatever the window is.
constexpr int32_t kPetalFieldWidth = 1280;
constexpr int32_t kPetalFieldHeight = 720;
constexpr uint32_t kPetalStepFrames = 25;
constexpr uint32_t kPetalPoseFrames = 5;
// An idle record starts a petal when a draw mod 100 is at most this: 21 in 100 each frame.
constexpr int32_t kPetalSpawnLimit = 20;

struct PetalGroup {
  int32_t stepX, stepY;
  int32_t offsetX[5], offsetY[5];  // pose 0 has none
  int32_t cellWidth, cellTop, cellBottom;
};

// By group = variant + 3 * layer: the far petals are small and slow, the near ones large.
constexpr PetalGroup kPetalGroups[6] = {
    {0, 23, {0, -8, -22, -6, 10}, {0, 5, 5, 16, 16}, 20, 56, 68},
    {-23, 53, {0, -6, -9, -13, -20}, {0, 12, 26, 38, 45}, 12, 68, 86},
    {55, 44, {0, 13, 24, 29, 36}, {0, 9, 19, 30, 43}, 15, 124, 143},
    {0, 46, {0, -25, -62, -16, 24}, {0, 14, 15, 30, 30}, 40, 0, 21},
    {-73, 139, {0, -11, -19, -35, -56}, {0, 33, 66, 90, 114}, 27, 21, 56},
    {87, 107, {0, 27, 48, 58, 72}, {0, 18, 39, 61, 87}, 30, 86, 124},
};

int32_t PetalGroupOf(const PetalParticle& record) {
  const int32_t g = record.variant + 3 * record.layer;
  return g >= 0 && g < 6 ? g : 0;
}

// The low 16 bits of one draw of the game's generator.
int32_t Draw16() { return int32_t(Random() & 0xFFFF); }

// Stars are 38-pixel glints, 19 pixels either side of a point of the band.
constexpr int32_t kStarSize = 38;
constexpr int32_t kStarHalf = 19;
constexpr uint32_t kStarFadeIn = 40;
constexpr uint32_t kStarLife = 60;
constexpr int32_t kStarMaxWait = 60;
constexpr int32_t kStarBandHalfWidth = 150;

StarBand BandOfMode(int32_t mode, int32_t screenWidth, int32_t screenHeight) {
  int32_t xMin = -150, xMax = -150;  // an empty band: no star is ever shown
  switch (mode) {
    case 0: xMin = 170, xMax = 470; break;
    case 5: xMin = 330, xMax = 630; break;
    case 1:
      xMin = screenWidth / 2 - kStarBandHalfWidth;
      xMax = screenWidth / 2 + kStarBandHalfWidth;
      break;
    case 6: xMin = 650, xMax = 950; break;
    case 2: xMin = 810, xMax = 1110; break;
    default: break;
  }
  return StarBand{xMin, 0, xMax, screenHeight};
}

}  // namespace

plat::Rect PetalCell(int32_t group, int32_t f) {
  const PetalGroup& g = kPetalGroups[group >= 0 && group < 6 ? group : 0];
  const int32_t left = g.cellWidth * f;
  return plat::Rect{left, g.cellTop, left + g.cellWidth, g.cellBottom};
}

void InitParticles(PetalParticle* records, int32_t layer) {
  for (int i = 0; i < kPetalGroupSize; ++i) {
    records[i] = PetalParticle();
    records[i].layer = layer;
    records[i].imageSlot = kPetalImageSlot;
  }
}

void ReleaseParticles(CQuillon& app, ParticleRecords& records) {
  for (PetalParticle& p : records.petals) {
    if (p.spriteId != -1) app.FreeSprite(p.spriteId, p.layer);
    p.spriteId = -1;
  }
}

void SpawnParticle(CQuillon& app, PetalParticle& record, int32_t layer) {
  if (record.active) return;
  // Both draws come before the sprite is asked for, so a full layer still uses them up.
  const int32_t r1 = Draw16();
  const int32_t r2 = Draw16();
  const int32_t id = app.AllocSprite(layer, 0);
  if (id == -1) return;
  record.spriteId = id;
  record.active = 1;
  record.startFrame = app.tick;
  record.x0 = r2 % kPetalFieldWidth;
  record.y0 = 0;
  record.variant = r1 % 3;
  record.layer = layer;
  record.imageSlot = kPetalImageSlot;
  const int32_t group = PetalGroupOf(record);
  record.stepX = kPetalGroups[group].stepX;
  record.stepY = kPetalGroups[group].stepY;
  const plat::Rect cell = PetalCell(group, 0);
  app.SetImageSprite(layer, id, record.imageSlot, record.x0, 0, &cell);
}

void MoveParticle(CQuillon& app, PetalParticle& record, uint32_t now) {
  if (!record.active || now < record.startFrame) return;
  const uint32_t e = now - record.startFrame;
  const int64_t s = e / kPetalStepFrames;
  const int32_t f = int32_t(e % kPetalStepFrames / kPetalPoseFrames);
  const int32_t group = PetalGroupOf(record);
  // 64 bits: a record left falling through a long stop has travelled far past the screen.
  const int64_t x = record.x0 + record.stepX * s + kPetalGroups[group].offsetX[f];
  const int64_t y = record.y0 + record.stepY * s + kPetalGroups[group].offsetY[f];
  // Negative positions count as outside, as an unsigned comparison takes them.
  if (x >= 0 && x <= kPetalFieldWidth && y >= 0 && y <= kPetalFieldHeight) {
    if (record.spriteId != -1) {
      const plat::Rect cell = PetalCell(group, f);
      app.SetImageSprite(record.layer, record.spriteId, record.imageSlot, int32_t(x),
                         int32_t(y), &cell);
    }
    return;
  }
  record.active = 0;
  if (record.spriteId != -1) app.FreeSprite(record.spriteId, record.layer);
  record.spriteId = -1;
}

bool SceneParticles::StartPetals(int32_t argument) {
  if (!m_records.petalsReady) {
    InitParticles(m_records.petals, 1);
    InitParticles(m_records.petals + kPetalGroupSize, 0);
    m_records.petalsReady = 1;
  }
  ReleaseParticles(m_app, m_records);
  (void)argument;  // recorded by no one: the command always gives 0
  m_app.game.flags[kFlagParticles] |= kParticlePetals;
  const bool loaded = m_app.loaders().LoadImageSlot("hanachip.kg", kPetalImageSlot, nullptr);
  m_petalsActive = 1;
  return loaded;
}

void SceneParticles::UpdatePetals() {
  const uint32_t now = m_app.tick;
  // The far layer first, then the near one: the order decides which record takes each draw.
  for (int32_t layer : {0, 1}) {
    for (PetalParticle& p : m_records.petals) {
      if (p.layer != layer) continue;
      if (p.active) {
        MoveParticle(m_app, p, now);
      } else if (Draw16() % 100 <= kPetalSpawnLimit) {
        SpawnParticle(m_app, p, p.layer);
      }
    }
  }
}

void SceneParticles::StopPetals() {
  const DrawIdle idle = m_app.WaitForDrawThread();
  ReleaseParticles(m_app, m_records);
  m_app.images.At(idle, kPetalImageSlot).Release();
  m_app.game.flags[kFlagParticles] &= ~kParticlePetals;
  m_petalsActive = 0;
}

void SceneParticles::StartStars(int32_t mode) {
  CQuillon& app = m_app;
  m_records.starBand = BandOfMode(mode, app.env.screenWidth, app.env.screenHeight);
  // A second start frees the glints of the first; cleared records would leave them on screen.
  for (StarParticle& s : m_records.stars)
    if (s.spriteId != -1) app.FreeSprite(s.spriteId, 1);
  const uint32_t now = app.tick;
  for (StarParticle& s : m_records.stars) {
    s = StarParticle();
    s.nextFrame = now + uint32_t(Draw16() % kStarMaxWait);
  }
  app.loaders().LoadImageSlot("star.kg", kStarImageSlot, nullptr);
  m_starsActive = 1;
  app.game.flags[kFlagParticles] |= kParticleStars;
  app.game.flags[kFlagStarMode] = mode;
}

void SceneParticles::UpdateStars() {
  CQuillon& app = m_app;
  const StarBand& band = m_records.starBand;
  const int32_t w = band.xMax - band.xMin;
  const int32_t h = band.bottom - band.top;
  if (w == 0 || h == 0) return;
  const uint32_t now = app.tick;
  for (StarParticle& s : m_records.stars) {
    switch (s.state) {
      case kStarWaiting: {
        if (s.nextFrame > now) break;
        const int32_t id = app.AllocSprite(1, 0);
        if (id == -1) break;  // waits for a free sprite
        s.spriteId = id;
        s.attached = 1;
        s.x = band.xMin - kStarHalf + Draw16() % w;
        s.y = -kStarHalf + Draw16() % h;
        s.nextFrame = now;
        s.fadeInEnd = now + kStarFadeIn;
        s.endFrame = now + kStarLife;
        s.state = kStarFadingIn;
        const plat::Rect source{0, 0, kStarSize, kStarSize};
        app.SetImageSprite(1, id, kStarImageSlot, s.x, s.y, &source);
        Sprite* sprite = app.GetSprite(1, id);
        sprite->blend = 1;  // additive
        sprite->motionFlags = kMotionAlpha;
        sprite->alpha = 0;
        sprite->targetAlpha = 255;
        sprite->motionStart = now;
        sprite->motionEnd = s.fadeInEnd;
        break;
      }
      case kStarFadingIn:
        if (now > s.fadeInEnd) {
          if (Sprite* sprite = app.GetSprite(1, s.spriteId)) {
            sprite->alpha = 255;
            sprite->targetAlpha = 0;
            sprite->motionStart = s.fadeInEnd;
            sprite->motionEnd = s.endFrame;
          }
          s.state = kStarFadingOut;
        }
        break;
      case kStarFadingOut:
        if (now > s.endFrame) {
          s.attached = 0;
          s.nextFrame = now + uint32_t(Draw16() % kStarMaxWait);
          s.state = kStarWaiting;
          app.FreeSprite(s.spriteId, 1);
          s.spriteId = -1;
        }
        break;
      default:
        break;
    }
  }
}

void SceneParticles::StopStars() {
  CQuillon& app = m_app;
  m_starsActive = 0;
  for (StarParticle& s : m_records.stars) {
    if (s.spriteId != -1) app.FreeSprite(s.spriteId, 1);
    s = StarParticle();
  }
  app.game.flags[kFlagParticles] &= ~kParticleStars;
  app.images.At(app.WaitForDrawThread(), kStarImageSlot).Release();
}

SceneParticles& AttachParticles(CQuillon& app) {
  SceneParticles& p = app.parts().Register(std::make_unique<SceneParticles>(app));
  GameServices& s = app.services;
  s.updateStars = [&p] {
    if (p.StarsRunning()) p.UpdateStars();
  };
  s.updatePetals = [&p] {
    if (p.PetalsRunning()) p.UpdatePetals();
  };
  s.stopStars = [&p] {
    if (p.StarsRunning()) p.StopStars();
  };
  s.stopPetals = [&p] {
    if (p.PetalsRunning()) p.StopPetals();
  };
  return p;
}

SceneParticles& ParticlesOf(CQuillon& app) {
  if (SceneParticles* p = app.parts().Find<SceneParticles>()) return *p;
  return AttachParticles(app);
}
