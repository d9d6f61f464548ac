// Background transitions: the cross-fade, blinds, push slide, soft-edged wipe and mask dissolve,
// each a screen effect whose sprites show the old picture over the new background, and the
// transition kinds of the background-change command.
#include "scenario/transitions.h"
#include "scenario/interpreter_state.h"

#include <algorithm>
#include <cstdio>

#include "app/game_state.h"
#include "app/quillon.h"
#include "scenario/screen_effects.h"

namespace {

// Default lengths in frames; a script changes the next one through flag 41.
constexpr int32_t kCrossFadeFrames = 18;
constexpr int32_t kBlindsFrames = 180;
constexpr int32_t kPushSlideFrames = 120;
constexpr int32_t kSoftWipeFrames = 18;
constexpr int32_t kMaskFrames = 60;

// Blinds: 64-pixel columns or 60-pixel rows, each sliding by its own size. The strips start one
// step apart, the step being the length over these counts, so a length below the count would
// leave no room for the stagger.
constexpr int32_t kColumnWidth = 64;
constexpr int32_t kRowHeight = 60;
constexpr uint32_t kColumnSteps = 84;
constexpr uint32_t kRowSteps = 72;
constexpr uint32_t kStripTravelSteps = 64;

// Soft wipe: seven feather strips of seven pixels, 32 apart in opacity, and the cut sprite.
constexpr int32_t kFeatherStrips = 7;
constexpr int32_t kFeatherWidth = 7;
constexpr int32_t kCutSpriteEntry = 7;

int64_t Scale(int64_t v, int32_t to, int32_t from) {
  return from == 0 ? v : v * to / from;
}

// The picture in the capture slot, a missing dimension taken as the screen's.
void CaptureSize(const CQuillon& app, int32_t* w, int32_t* h) {
  const CDD9Texture& capture = app.images[kEffectCaptureSlot];
  *w = capture.GetDisplayWidth() != 0 ? capture.GetDisplayWidth() : app.env.screenWidth;
  *h = capture.GetDisplayHeight() != 0 ? capture.GetDisplayHeight() : app.env.screenHeight;
}

// The first free sprite of layer showing slot at (x, y), recorded as entry of the effect; -1
// when the layer is full.
int32_t AllocEffectSprite(CQuillon& app, int32_t entry, int32_t layer, int32_t slot, int32_t x,
                          int32_t y, const plat::Rect* source) {
  const int32_t index = app.AllocSprite(layer, 0);
  if (index == -1) return -1;
  app.SetImageSprite(layer, index, slot, x, y, source);
  app.effect.spriteIds[entry] = index;
  return index;
}

// A soft-wipe sprite filled in place with the defaults of a picture sprite: opaque, untinted,
// upright, clipped to the screen.
Sprite* FillWipeSprite(CQuillon& app, int32_t entry) {
  const int32_t index = app.AllocSprite(1, 0);
  Sprite* s = app.GetSprite(1, index);
  if (!s) return nullptr;
  app.effect.spriteIds[entry] = index;
  s->image = kEffectCaptureSlot;
  s->alpha = 255;
  s->tintAmount = 0;
  s->red = s->green = s->blue = 0;
  s->angle = 0;
  s->centreX = s->centreY = 0;
  s->clipRect = plat::Rect{0, 0, app.env.screenWidth, app.env.screenHeight};
  return s;
}

}  // namespace

void SceneEffects::StartCrossFade(int32_t imageId) {
  CQuillon& app = m_app;
  if (app.effect.active) app.EndScreenEffect();
  app.CaptureScreen(kEffectCaptureSlot);
  app.StartEffect(kEffectCrossFade, app.GetEffectDuration(kCrossFadeFrames));
  app.effect.spriteLayer = 1;
  const int32_t index = AllocEffectSprite(app, 0, 1, kEffectCaptureSlot, 0, 0, nullptr);
  if (Sprite* s = app.GetSprite(1, index)) {
    // The capture may be smaller than the screen: it always covers all of it.
    s->width = app.env.screenWidth;
    s->height = app.env.screenHeight;
  }
  app.pendingBackground = imageId;
}

void SceneEffects::StartBlinds(int32_t variant, int32_t imageId) {
  CQuillon& app = m_app;
  if (app.effect.active) app.EndScreenEffect();
  const int32_t W = app.env.screenWidth, H = app.env.screenHeight;
  const uint32_t minimum = variant == 1 ? kColumnSteps : variant == 2 ? kRowSteps : 0;
  const uint32_t d = std::max(uint32_t(app.GetEffectDuration(kBlindsFrames)), minimum);
  app.CaptureScreen(kEffectCaptureSlot);
  app.StartEffect(kEffectBlinds, int32_t(d));
  const uint32_t t0 = app.tick;
  app.effect.spriteLayer = 1;
  int32_t cw = 0, ch = 0;
  CaptureSize(app, &cw, &ch);
  const bool whole = cw == W && ch == H;
  if (variant == 1) {
    const uint32_t s = std::max(d / kColumnSteps, 1u);
    for (int32_t k = 0; k * kColumnWidth < 1280 && k < kEffectSpriteCount; ++k) {
      const int32_t x = k * kColumnWidth;
      const plat::Rect source =
          whole ? plat::Rect{x, 0, x + kColumnWidth, H}
                : plat::Rect{int(Scale(x, cw, W)), 0, int(Scale(x + kColumnWidth, cw, W)), ch};
      Sprite* sp =
          app.GetSprite(1, AllocEffectSprite(app, k, 1, kEffectCaptureSlot, x, 0, &source));
      if (!sp) continue;
      sp->motionStart = t0 + uint32_t(k) * s;
      sp->motionEnd = sp->motionStart + kStripTravelSteps * s;
      sp->targetX = x + kColumnWidth;
      sp->width = kColumnWidth;
      sp->targetWidth = 0;
      sp->height = H;
      sp->motionFlags = kMotionX | kMotionWidth;
    }
  } else if (variant == 2) {
    const uint32_t s = std::max(d / kRowSteps, 1u);
    for (int32_t k = 0; k * kRowHeight < 720 && k < kEffectSpriteCount; ++k) {
      const int32_t y = k * kRowHeight;
      const plat::Rect source =
          whole ? plat::Rect{0, y, W, y + kRowHeight}
                : plat::Rect{0, int(Scale(y, ch, H)), cw, int(Scale(y + kRowHeight, ch, H))};
      Sprite* sp =
          app.GetSprite(1, AllocEffectSprite(app, k, 1, kEffectCaptureSlot, 0, y, &source));
      if (!sp) continue;
      sp->motionStart = t0 + uint32_t(k) * s;
      sp->motionEnd = sp->motionStart + kStripTravelSteps * s;
      sp->targetY = y + kRowHeight;
      sp->width = W;
      sp->height = kRowHeight;
      sp->targetHeight = 0;
      sp->motionFlags = kMotionY | kMotionHeight;
    }
  }
  app.pendingBackground = imageId;
}

void SceneEffects::StartPushSlide(int32_t direction, int32_t imageId) {
  CQuillon& app = m_app;
  if (app.effect.active) app.EndScreenEffect();
  const int32_t W = app.env.screenWidth, H = app.env.screenHeight;
  // A frame in hand may still copy the last slide's surface.
  const DrawIdle idle = app.WaitForDrawThread();
  CDD9Surface& copy = app.surfaces.At(idle, kEffectWorkSurface);
  copy.Release();
  if (copy.CreateOffscreen(&app.d3d.Edit(idle), W, H, app.d3d->GetDisplayFormat(), false)) {
    // A background larger than the screen is cut to the surface; the copy would refuse a
    // rectangle that does not fit, leaving the slide black.
    CDD9Surface& background = app.surfaces.At(idle, 0);
    const plat::Rect part{0, 0, std::min<int>(W, int(background.GetWidth())),
                          std::min<int>(H, int(background.GetHeight()))};
    if (part.right > 0 && part.bottom > 0) copy.CopyFrom(0, 0, &background, &part);
  }
  app.StartEffect(kEffectPushSlide, app.GetEffectDuration(kPushSlideFrames));
  app.effect.params[0] = direction;
  app.effect.spriteLayer = 0;
  int32_t w = 0, h = 0;
  CaptureSize(app, &w, &h);
  const plat::Rect source{0, 0, w, h};
  if (Sprite* s =
          app.GetSprite(0, AllocEffectSprite(app, 0, 0, kEffectCaptureSlot, 0, 0, &source))) {
    s->kind = kSpriteSurfaceCopy;
    s->image = kEffectWorkSurface;
  }
  app.pendingBackground = imageId;
}

void SceneEffects::StartSoftWipe(int32_t direction, int32_t imageId) {
  CQuillon& app = m_app;
  if (app.effect.active) app.EndScreenEffect();
  const int32_t W = app.env.screenWidth, H = app.env.screenHeight;
  app.CaptureScreen(kEffectCaptureSlot);
  const uint32_t d = uint32_t(app.GetEffectDuration(kSoftWipeFrames));
  app.StartEffect(kEffectSoftWipe, int32_t(d));
  const uint32_t t0 = app.tick;
  app.effect.spriteLayer = 1;
  int32_t cw = 0, ch = 0;
  CaptureSize(app, &cw, &ch);
  const bool whole = cw == W && ch == H;
  auto toCapture = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
    if (whole) return plat::Rect{l, t, r, b};
    return plat::Rect{int(Scale(l, cw, W)), int(Scale(t, ch, H)), int(Scale(r, cw, W)),
                      int(Scale(b, ch, H))};
  };
  const bool across = direction == 0 || direction == 1;
  for (int32_t k = 0; k < kFeatherStrips; ++k) {
    int32_t x0 = 0, y0 = 0, dx = 0, dy = 0;
    switch (direction) {
      case 0: x0 = -49 + kFeatherWidth * k; dx = W; break;
      case 1: x0 = W + 42 - kFeatherWidth * k; dx = -W; break;
      case 2: y0 = -49 + kFeatherWidth * k; dy = H; break;
      case 3: y0 = H + 42 - kFeatherWidth * k; dy = -H; break;
      default: break;
    }
    const int32_t w = across ? kFeatherWidth : W, h = across ? H : kFeatherWidth;
    Sprite* s = FillWipeSprite(app, k);
    if (!s) continue;
    s->x = x0;
    s->targetX = x0 + dx;
    s->y = y0;
    s->targetY = y0 + dy;
    s->width = w;
    s->height = h;
    s->source = toCapture(x0, y0, x0 + w, y0 + h);
    s->targetSource = toCapture(x0 + dx, y0 + dy, x0 + dx + w, y0 + dy + h);
    s->alpha = 32 * (k + 1);
    s->motionFlags = kMotionSource | (across ? kMotionX : kMotionY);
    s->motionStart = t0;
    s->motionEnd = t0 + d;
  }
  Sprite* cut = FillWipeSprite(app, kCutSpriteEntry);
  if (cut) {
    cut->x = 0;
    cut->targetX = W;
    cut->y = 0;
    cut->targetY = H;
    cut->width = W;
    cut->targetWidth = 0;
    cut->height = H;
    cut->targetHeight = 0;
    cut->source = plat::Rect{0, 0, cw, ch};
    // The edge that stays put, and the pairs that move the other one.
    switch (direction) {
      case 0:
        cut->targetSource = plat::Rect{cw, 0, cw, ch};
        cut->motionFlags = kMotionSource | kMotionX | kMotionWidth;
        break;
      case 1:
        cut->targetSource = plat::Rect{0, 0, 0, ch};
        cut->motionFlags = kMotionSource | kMotionWidth;
        break;
      case 2:
        cut->targetSource = plat::Rect{0, ch, cw, ch};
        cut->motionFlags = kMotionSource | kMotionY | kMotionHeight;
        break;
      case 3:
        cut->targetSource = plat::Rect{0, 0, cw, 0};
        cut->motionFlags = kMotionSource | kMotionHeight;
        break;
      default:
        cut->targetSource = cut->source;
        cut->motionFlags = 0;
        break;
    }
    cut->alpha = 255;
    cut->motionStart = t0;
    cut->motionEnd = t0 + d;
  }
  app.pendingBackground = imageId;
}

void SceneEffects::StartMaskTransition(int32_t maskNumber, int32_t imageId) {
  CQuillon& app = m_app;
  if (app.effect.active) app.EndScreenEffect();
  // The app.effect starts before the capture: the capture waits for the draw thread, and nothing
  // of the app.effect is drawn yet.
  app.StartEffect(kEffectMaskTransition, app.GetEffectDuration(kMaskFrames));
  app.CaptureScreen(kEffectCaptureSlot);
  char name[32];
  std::snprintf(name, sizeof name, "Mask%02d.KG", maskNumber);
  app.loaders().LoadImageSlot(name, kEffectMaskSlot,
                              nullptr);  // without its mask the frame just fades
  app.effect.spriteLayer = 1;
  if (Sprite* s =
          app.GetSprite(1, AllocEffectSprite(app, 0, 1, kEffectCaptureSlot, 0, 0, nullptr))) {
    s->motionFlags = kMotionMasked | kMotionAlpha;
    s->motionStart = app.effect.startFrame;
    s->motionEnd = app.effect.endFrame;
    s->alpha = 255;
    s->targetAlpha = 0;
    s->imageSlot2 = kEffectMaskSlot;
  }
  app.pendingBackground = imageId;
}

bool StartBackgroundTransition(CQuillon& app, int32_t kind, int32_t imageId) {
  if (kind == 0) return true;  // nothing starts; the script still waits its one frame
  if (kind == 1)
    EffectsOf(app).StartCrossFade(imageId);
  else if (kind == 2)
    EffectsOf(app).StartBlinds(2, imageId);
  else if (kind == 3)
    EffectsOf(app).StartBlinds(1, imageId);
  else if (kind >= 4 && kind <= 7)
    EffectsOf(app).StartPushSlide(kind - 4, imageId);
  else if (kind >= 10 && kind <= 13)
    EffectsOf(app).StartSoftWipe(kind - 10, imageId);
  else if (kind >= 20 && kind <= 29)
    EffectsOf(app).StartMaskTransition(kind - 20, imageId);
  else {
    app.errors().ShowByKey("scrUnexpectedFX", kind, imageId);
    return false;
  }
  return true;
}

CommandFlow ChangeBackgroundCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  // Set first, so that kind 0, which starts nothing, still waits its frame.
  app.scriptBatch->effectStarted = true;
  if (!StartBackgroundTransition(app, c.argument, c.valueB)) app.scriptBatch->effectStarted = false;
  return CommandFlow::kEndBatch;
}

CommandFlow CrossFadeImageCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  EffectsOf(app).StartCrossFade(c.argument);
  app.scriptBatch->effectStarted = true;
  return CommandFlow::kEndBatch;
}

CommandFlow CrossFadeToWhiteCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  EffectsOf(app).StartCrossFade(kCgWhite);
  app.scriptBatch->effectStarted = true;
  return CommandFlow::kEndBatch;
}

CommandFlow CrossFadeToBlackCommand(CQuillon& app, CScript&, const ScriptCommand&) {
  EffectsOf(app).StartCrossFade(kCgBlack);
  app.scriptBatch->effectStarted = true;
  return CommandFlow::kEndBatch;
}
