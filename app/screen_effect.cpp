// The screen-effect framework: starting and stopping the one running effect, its step each
// frame, the length of the next effect, and the screen captures effects draw from.
#include <algorithm>
#include <cstdint>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "foundation/util.h"

namespace {

// The wave picture is twice the screen wide and scrolls by 64 pixels a frame, 20 frames a turn.
constexpr int32_t kWavePeriod = 20;
constexpr int32_t kWaveWidth = 1280;
// The white flash fades its overlay out from this many frames after its start.
constexpr uint32_t kWhiteFlashHold = 10;
// A spotlight is kept from ending by time this far ahead, frame after frame.
constexpr uint32_t kSpotlightHorizon = 1000;

// scale * elapsed / duration in unsigned 32-bit arithmetic; an effect of no length is at 0.
uint32_t Progress(uint32_t scale, uint32_t elapsed, uint32_t duration) {
  return duration == 0 ? 0 : scale * elapsed / duration;
}

// The low 16 bits of one draw of the game's generator, as a small jitter below range.
int32_t Jitter(int32_t range) {
  return int32_t(Random() & 0xFFFF) % range;
}

// The push slide at e of d frames: the old background's sprite and the new one's offset, over a
// W x H screen.
void StepPushSlide(const EffectState& effect, GameState& game, int32_t W, int32_t H, Sprite* sprite,
                   uint32_t e, uint32_t d) {
  int32_t x = 0, y = 0;
  // The old background moves out by exactly the distance the new one moves in.
  switch (effect.params[0]) {
    case 0:
      y = int32_t(Progress(uint32_t(H), e, d));
      game.bgOffsetY = y - H;
      break;
    case 1:
      y = -int32_t(Progress(uint32_t(H), e, d));
      game.bgOffsetY = H + y;
      break;
    case 2:
      x = int32_t(Progress(uint32_t(W), e, d));
      game.bgOffsetX = x - W;
      break;
    case 3:
      x = -int32_t(Progress(uint32_t(W), e, d));
      game.bgOffsetX = W + x;
      break;
    default:
      break;
  }
  if (sprite) {
    sprite->x = x;
    sprite->y = y;
  }
}

// The shake at e of d frames: a jitter of the background that calms down as it ends.
void StepShake(const EffectState& effect, GameState& game, uint32_t e, uint32_t d) {
  const int32_t a = std::max(int32_t((256u - Progress(256, e, d)) >> 5), 1);
  const int32_t h = a / 2;
  // x is drawn before y.
  switch (effect.params[0]) {
    case 0:
      game.bgOffsetX = Jitter(a) - h;
      game.bgOffsetY = Jitter(a) - h;
      break;
    case 1:
      game.bgOffsetY = Jitter(a) - h;
      break;
    case 2:
      game.bgOffsetX = Jitter(a) - h;
      break;
    default:
      break;
  }
}

}  // namespace

void CQuillon::StartEffect(int32_t type, int32_t frames) {
  effect = EffectState();
  effect.active = 1;
  effect.type = type;
  effect.startFrame = tick;
  effect.endFrame = tick + uint32_t(frames);
  game.bgOffsetX = 0;
  game.bgOffsetY = 0;
}

void CQuillon::StopEffect() {
  // What stops everything (a screen, a new game or a resume) stops the particles beside the
  // effect, but leaves the scene's record of them: a save made meanwhile keeps it, and the
  // scene starts them again from it.
  const int32_t kept[] = {game.flags[kFlagSceneEffect], game.flags[kFlagSceneEffectParam],
                          game.flags[kFlagParticles], game.flags[kFlagStarMode]};
  // Each entry stops its particles only while they run.
  CallService(services.stopStars);
  CallService(services.stopPetals);
  EndScreenEffect();
  game.flags[kFlagSceneEffect] = kept[0];
  game.flags[kFlagSceneEffectParam] = kept[1];
  game.flags[kFlagParticles] = kept[2];
  game.flags[kFlagStarMode] = kept[3];
}

void CQuillon::EndScreenEffect() {
  if (!effect.active) return;
  effect.active = 0;
  const DrawIdle idle = WaitForDrawThread();
  images.At(idle, kEffectPictureSlot).Release();
  images.At(idle, kEffectMaskSlot).Release();
  for (int32_t& id : effect.spriteIds) {
    if (id == -1) continue;
    FreeSprite(id, effect.spriteLayer);
    id = -1;
  }
  effect.spriteLayer = 1;
  game.bgOffsetX = 0;
  game.bgOffsetY = 0;
  spriteC.used = 0;
  game.flags[kFlagSceneEffect] = 0;
  surfaces.At(idle, kEffectWorkSurface).Release();
}

void CQuillon::StopSceneEffect() {
  StopEffect();
  game.flags[kFlagSceneEffect] = 0;
  game.flags[kFlagParticles] = 0;
}

bool CQuillon::IsEffectActive() const { return effect.active != 0; }

bool CQuillon::IsEffectSkipped() const {
  // The system data's byte 296 switches effects off; byte 297 does so while skipping.
  return system.screenEffects != 0 ||
         (system.skipEffects != 0 && (skipMode || input().Held(kInputSkipKey)));
}

int32_t CQuillon::GetEffectDuration(int32_t defaultFrames) {
  const uint32_t ms = uint32_t(game.flags[kFlagEffectLength]);
  if (ms == 0) return defaultFrames;
  game.flags[kFlagEffectLength] = 0;
  // Unsigned 32-bit on purpose: a negative length gives a very long effect.
  return int32_t(std::max(ms * 60u / 1000u, 1u));
}

void CQuillon::UpdateEffect() {
  if (!effect.active) return;
  game.bgOffsetX = 0;
  game.bgOffsetY = 0;
  const uint32_t now = tick;
  if (effect.endFrame < now || IsEffectSkipped()) {
    EndScreenEffect();
    return;
  }
  const uint32_t e = now - effect.startFrame;
  const uint32_t d = effect.endFrame - effect.startFrame;
  Sprite* sprite =
      effect.spriteIds[0] == -1 ? nullptr : GetSprite(effect.spriteLayer, effect.spriteIds[0]);
  switch (effect.type) {
    case kEffectCrossFade:
      // Starts at 256; the drawing clamps it.
      if (sprite) sprite->alpha = int32_t(256u - Progress(256, e, d));
      break;
    case kEffectWave:
      if (sprite) sprite->x = -(int32_t(e) % kWavePeriod * kWaveWidth / kWavePeriod);
      break;
    case kEffectPushSlide:
      StepPushSlide(effect, game, env.screenWidth, env.screenHeight, sprite, e, d);
      break;
    case kEffectShake:
      StepShake(effect, game, e, d);
      break;
    case kEffectWhiteFlash:
      if (effect.params[0] == 0 && now >= effect.startFrame + kWhiteFlashHold) {
        spriteC.motionFlags |= kMotionAlpha;
        spriteC.motionStart = effect.startFrame + kWhiteFlashHold;
        spriteC.motionEnd = effect.endFrame;
        spriteC.alpha = 255;
        spriteC.targetAlpha = 0;
        effect.params[0] = 1;
      }
      break;
    case kEffectSpotlight:
      effect.endFrame = now + kSpotlightHorizon;
      break;
    case kEffectSpecialPicture: {
      const int32_t period = effect.params[1];
      if (sprite && period > 0) sprite->alpha = int32_t(e) % period * 255 / period;
      break;
    }
    case kEffectScreenFlash: {
      const int32_t a = int32_t(256u - Progress(256, e, d));
      const int32_t j = std::max(a >> 5, 1);
      if (sprite) {
        sprite->x = Jitter(j) - 4;
        sprite->y = Jitter(j) - 4;
        sprite->alpha = a;
      }
      break;
    }
    default:
      break;
  }
}

bool CQuillon::CaptureScreen(int32_t slot) {
  const DrawIdle idle = WaitForDrawThread();
  CDD9Texture* target = frameComposer.ImageSlot(idle, slot);
  if (!target) return false;
  CDD9Surface frame;
  if (!d3d.Edit(idle).CaptureScreen(&frame)) return false;
  const plat::Rect whole{0, 0, int(frame.GetWidth()), int(frame.GetHeight())};
  return target->CopyFromSurface(&frame, &whole);
}
