// The screen effects that play over an unchanged background: shakes, flashes, the negative,
// light bursts, zooms of the last frame, the wave, the special-effect picture, the bullet and the
// spotlight. Each starts one effect of the framework and animates it by its sprites' motion.
#include "scenario/interpreter_state.h"
#include "scenario/screen_effects.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "app/quillon.h"
#include "app/script_flags.h"

namespace {

// The white picture of the white flash and the negative: small, stretched over the screen.
constexpr int32_t kWhiteSize = 256;
// All four bytes are 0xFF, so the value is opaque white whatever the order of the channels.
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// Length of the white flash's fade-in, used as it stands; the flash's own length goes through
// GetEffectDuration instead.
constexpr uint32_t kWhiteFadeFrames = 10;

// The radial burst: two turning copies of its picture, centred on the screen.
constexpr int32_t kBurstCentreX = 640, kBurstCentreY = 360;
// Large enough to cover the screen at any angle: around the centre (640, 360) a corner lies about
// 734 pixels away, and half of 1536 is 768.
constexpr int32_t kBurstSize = 1536;
constexpr int32_t kBurstTurn = 256;
constexpr uint32_t kBurstFrames = 180;

constexpr uint32_t kLightBurstFrames = 120;
constexpr int32_t kRaySize = 256;
constexpr int32_t kLightBurstSize = 1280;

// The wave and the special-effect picture last until they are stopped or replaced.
constexpr int32_t kSceneEffectFrames = 60000;
constexpr int32_t kWaveWidth = 2560;
constexpr int32_t kSpecialDefaultPeriod = 60;
constexpr int32_t kSceneEffectWave = 2;
constexpr int32_t kSceneEffectPicture = 4;

constexpr int32_t kBulletFrames = 20;
constexpr int32_t kBulletCopies = 4;

// The spotlight: its motion, the small spot's half sizes and the border cell of "mask.kg".
constexpr uint32_t kSpotFrames = 60;
// One more than kSpotEdge, so the mask picture overlaps each border by a pixel and no seam shows
// between them.
constexpr int64_t kSpotHalf = 129;
constexpr int64_t kSpotEdge = 128;
constexpr plat::Rect kSpotBorderCell{256, 256, 264, 264};
// Script centres far off the screen would overflow the rectangles: coordinates are held here.
constexpr int64_t kSpotLimit = int64_t(1) << 24;

constexpr uint32_t kMotionPosition = kMotionX | kMotionY;
constexpr uint32_t kMotionSize = kMotionWidth | kMotionHeight;

// A rectangle of 64-bit coordinates, held within the spotlight's limit when it becomes a sprite's.
struct WideRect {
  int64_t l, t, r, b;
};

// Clamps before narrowing to 32 bits. The difference of two held coordinates is at most 33554432,
// so widths and heights taken from them cannot overflow either.
int32_t HoldCoordinate(int64_t v) {
  return int32_t(std::clamp(v, -kSpotLimit, kSpotLimit));
}

// A new sprite of the effect: the first free one of the layer, a picture of the slot at (x, y);
// -1 when the layer is full.
int32_t EffectSprite(CQuillon& app, int32_t layer, int32_t slot, int32_t x, int32_t y,
                     const plat::Rect* source) {
  const int32_t id = app.AllocSprite(layer, 0);
  if (id == -1) return -1;
  app.SetImageSprite(layer, id, slot, x, y, source);
  return id;
}

// Sets only which properties move and between which ticks. The target fields must be filled by the
// caller, and the flags replace earlier ones rather than adding to them.
void SetMotion(Sprite* s, uint32_t flags, uint32_t start, uint32_t end) {
  s->motionFlags = flags;
  s->motionStart = start;
  s->motionEnd = end;
}

// Slot 43 made again as a blank render-target picture filled with opaque white.
bool MakeWhitePicture(CQuillon& app) {
  // The picture and the device may be edited only with the token this wait returns, so it comes
  // before the old texture is released.
  const DrawIdle idle = app.WaitForDrawThread();
  CDD9Texture& t = app.images.At(idle, kEffectPictureSlot);
  t.Release();
  if (!t.CreateClamped(&app.d3d.Edit(idle), kWhiteSize, kWhiteSize, false, true)) return false;
  plat::gpu::Device* device = app.d3d.Edit(idle).GetDevice();
  if (!device) return false;
  // The picture may be split into tiles, and each must be filled; one tile without a colour
  // texture or with a failed fill makes the whole picture count as failed.
  for (TextureTile& tile : t.tiles) {
    if (!tile.colourTexture ||
        plat::gpu::failed(device->color_fill(tile.colourTexture->level0(), nullptr, kOpaqueWhite)))
      return false;
  }
  return true;
}

}  // namespace

// Ends a running effect first, then captures the screen, and only then starts the shake, so the
// capture is taken before the new effect is active. The axis is handed on in params[0].
void SceneEffects::StartShake(int32_t axis) {
  CQuillon& app = m_app;
  if (app.IsEffectActive()) app.EndScreenEffect();
  app.CaptureScreen(kEffectCaptureSlot);
  app.StartEffect(kEffectShake, app.GetEffectDuration(60));
  app.effect.params[0] = axis;
}

// Fades a white picture in over the whole screen. It uses the application's own spriteC instead of
// allocating from a layer, so a full layer cannot stop it.
void SceneEffects::StartWhiteFlash() {
  CQuillon& app = m_app;
  if (app.IsEffectActive()) app.EndScreenEffect();
  app.StartEffect(kEffectWhiteFlash, app.GetEffectDuration(20));
  app.effect.params[0] = 0;
  // The effect has already started here, so when the picture cannot be made the flash still runs
  // its length, without setting up its sprite.
  if (!MakeWhitePicture(app)) return;
  Sprite& s = app.spriteC;
  // Resets the shared sprite to its defaults, so that no motion, tint or blend from an earlier use
  // is carried into the flash.
  s = Sprite();
  s.used = 1;
  s.layer = 1;
  s.kind = kSpritePicture;
  s.image = kEffectPictureSlot;
  s.width = app.env.screenWidth;
  s.height = app.env.screenHeight;
  s.source = plat::Rect{0, 0, kWhiteSize, kWhiteSize};
  s.alpha = 0;
  s.targetAlpha = 255;
  SetMotion(&s, kMotionAlpha, app.tick, app.tick + kWhiteFadeFrames);
}

// Lays an additive copy of the captured frame over the screen. It starts at alpha 0, so at first
// it adds nothing, and no motion is set for it here.
void SceneEffects::StartScreenFlash() {
  CQuillon& app = m_app;
  if (app.IsEffectActive()) app.EndScreenEffect();
  app.CaptureScreen(kEffectCaptureSlot);
  app.StartEffect(kEffectScreenFlash, app.GetEffectDuration(300));
  app.effect.spriteLayer = 1;
  const int32_t id = EffectSprite(app, 1, kEffectCaptureSlot, 0, 0, nullptr);
  // The id is stored even when it is -1, so the slot does not keep the number of an earlier
  // sprite.
  app.effect.spriteIds[0] = id;
  if (id == -1) return;
  Sprite* s = app.GetSprite(1, id);
  s->width = app.env.screenWidth;
  s->height = app.env.screenHeight;
  s->alpha = 0;
  s->blend = kTextureBlendAdditive;
}

// Inverts the frame by subtracting it from a full-screen white picture: a channel of 200 becomes
// 255 - 200 = 55. If the picture or the sprite cannot be had, the effect runs without it.
void SceneEffects::StartNegative() {
  CQuillon& app = m_app;
  if (app.IsEffectActive()) app.EndScreenEffect();
  app.StartEffect(kEffectNegative, app.GetEffectDuration(30));
  app.effect.spriteLayer = 1;
  if (!MakeWhitePicture(app)) return;
  const int32_t id = EffectSprite(app, 1, kEffectPictureSlot, 0, 0, nullptr);
  app.effect.spriteIds[0] = id;
  if (id == -1) return;
  Sprite* s = app.GetSprite(1, id);
  // The white picture minus the frame.
  s->blend = kTextureBlendSubtractive;
  s->width = app.env.screenWidth;
  s->height = app.env.screenHeight;
}

void SceneEffects::StartRadialBurst() {
  CQuillon& app = m_app;
  if (app.IsEffectActive()) app.EndScreenEffect();
  app.CaptureScreen(kEffectCaptureSlot);
  app.StartEffect(kEffectRadialBurst, app.GetEffectDuration(180));
  // Without its picture the burst still runs its length.
  app.loaders().LoadImageSlot("rad2.kg", kEffectPictureSlot, nullptr);
  app.effect.spriteLayer = 1;
  const CDD9Texture& picture = app.images[kEffectPictureSlot];
  // The turning centre is given in the picture's own pixels, not in those of the enlarged sprite,
  // so it is half the picture's size and not half of kBurstSize.
  const int32_t cx = picture.GetDisplayWidth() / 2, cy = picture.GetDisplayHeight() / 2;
  struct Turn {
    int32_t fromAngle, toAngle;
    int32_t red, green, blue, toRed, toGreen, toBlue;
  };
  // The first copy keeps its colour while it turns; the second fades from green to grey.
  const Turn turns[] = {{0, kBurstTurn, 128, 0, 255, 128, 0, 255},
                        {kBurstTurn, 0, 0, 255, 0, 128, 128, 128}};
  // The copies turn against each other, one from 0 to 256 and the other from 256 to 0, and their
  // additive light mixes where they overlap.
  for (int k = 0; k < 2; ++k) {
    const int32_t id =
        EffectSprite(app, 1, kEffectPictureSlot, kBurstCentreX, kBurstCentreY, nullptr);
    app.effect.spriteIds[k] = id;
    if (id == -1) continue;
    Sprite* s = app.GetSprite(1, id);
    const Turn& t = turns[k];
    // Start and target are set alike so that the centre stays put while the angle changes.
    s->centreX = s->targetCentreX = cx;
    s->centreY = s->targetCentreY = cy;
    s->width = s->height = kBurstSize;
    s->alpha = 255;
    s->tintAmount = s->targetTintAmount = 255;
    s->red = t.red;
    s->green = t.green;
    s->blue = t.blue;
    s->targetRed = t.toRed;
    s->targetGreen = t.toGreen;
    s->targetBlue = t.toBlue;
    s->angle = t.fromAngle;
    s->targetAngle = t.toAngle;
    s->blend = kTextureBlendAdditive;
    // The motion takes the fixed kBurstFrames, while the effect's length comes from
    // GetEffectDuration(180); the two agree only when that call returns 180.
    SetMotion(s, kMotionTint | kMotionAngle, app.tick, app.tick + kBurstFrames);
  }
}

// Unlike the radial burst, this loads its picture before starting the effect, so a failed load
// starts nothing. The effect that was running has been ended by then all the same.
void SceneEffects::StartLightBurst() {
  CQuillon& app = m_app;
  if (app.IsEffectActive()) app.EndScreenEffect();
  if (!app.loaders().LoadImageSlot("ray.kg", kEffectPictureSlot, nullptr)) return;
  app.StartEffect(kEffectLightBurst, app.GetEffectDuration(120));
  app.effect.spriteLayer = 1;
  const plat::Rect cell{0, 0, kRaySize, kRaySize};
  // One end tick is shared by the glow and the flares, so they all reach their full size together.
  const uint32_t end = app.tick + kLightBurstFrames;
  const int32_t glow = EffectSprite(app, 1, kEffectPictureSlot, 0, 0, &cell);
  app.effect.spriteIds[0] = glow;
  if (Sprite* s = app.GetSprite(1, glow)) {
    s->width = s->height = 0;
    s->targetWidth = s->targetHeight = kLightBurstSize;
    s->alpha = 64;
    s->targetAlpha = 256;
    s->blend = kTextureBlendAdditive;
    SetMotion(s, kMotionSize | kMotionAlpha, app.tick, end);
  }
  // Two flares a step along the diagonal, each growing from a point.
  for (int32_t k = 0; k < 5; ++k) {
    // Both flares of step k start at the same point on the diagonal, from (20, 20) for k = 0 to
    // (100, 100) for k = 4.
    const int32_t p = 20 + 20 * k;
    struct Flare {
      // The targets spread out and grow with k. For k = 4 the first flare ends at (720, 250) with
      // size 12 + 256 / 5 = 63, the second at (744, 274) with size 12 + 192 / 5 = 50.
      int32_t x, y, size, alpha;
    } const flares[] = {{144 + 144 * k, 50 + 50 * k, 12 + 64 * k / 5, 80},
                        {168 + 144 * k, 74 + 50 * k, 12 + 48 * k / 5, 100}};
    for (int f = 0; f < 2; ++f) {
      const int32_t id = EffectSprite(app, 1, kEffectPictureSlot, p, p, &cell);
      // The glow has entry 0 and the flares fill entries 2 to 11, a pair for each step; entry 1 is
      // not written here.
      app.effect.spriteIds[2 + 2 * k + f] = id;
      Sprite* s = app.GetSprite(1, id);
      if (!s) continue;
      s->width = s->height = 0;
      s->targetX = flares[f].x;
      s->targetY = flares[f].y;
      s->targetWidth = s->targetHeight = flares[f].size;
      // The alpha is constant, as the motion below covers only position and size.
      s->alpha = flares[f].alpha;
      SetMotion(s, kMotionPosition | kMotionSize, app.tick, end);
    }
  }
}

namespace {

// A copy of the capture in slot that fades from alpha to 0 while it swells to percent of its
// size about its centre.
void SwellingCopy(CQuillon& app, int32_t slot, int k, int32_t alpha, int64_t percent, uint32_t end,
                  int32_t blend) {
  // The id goes into entry k, so callers that make several copies must give each its own k.
  const int32_t id = EffectSprite(app, 1, slot, 0, 0, nullptr);
  app.effect.spriteIds[k] = id;
  Sprite* s = app.GetSprite(1, id);
  if (!s) return;
  const int64_t w = app.images[slot].GetDisplayWidth(), h = app.images[slot].GetDisplayHeight();
  // At 300 percent a 1280 pixel wide capture grows to 3840, and its target x becomes (1280 - 3840)
  // / 2 = -1280, which keeps the centre where it was. The product is formed in 64 bits.
  const int64_t tw = w * percent / 100, th = h * percent / 100;
  s->alpha = alpha;
  s->targetAlpha = 0;
  s->targetWidth = int32_t(tw);
  s->targetHeight = int32_t(th);
  s->targetX = int32_t((w - tw) / 2);
  s->targetY = int32_t((h - th) / 2);
  s->blend = blend;
  SetMotion(s, kMotionPosition | kMotionSize | kMotionAlpha, app.tick, end);
}

}  // namespace

// Three copies of the last frame swell and fade at different rates, which gives the echo. The same
// d sets the effect's length and the end of the motions, so a changed duration scales both.
void SceneEffects::StartZoomEcho() {
  CQuillon& app = m_app;
  if (app.IsEffectActive()) app.EndScreenEffect();
  app.CaptureScreen(kEffectCaptureSlot);
  const int32_t d = app.GetEffectDuration(30);
  app.StartEffect(kEffectZoomEcho, d);
  app.effect.spriteLayer = 1;
  const int32_t alphas[] = {255, 225, 195};
  // The copies start at alpha 255, 225 and 195 and swell to 200, 180 and 160 percent, so the
  // strongest one also spreads the furthest.
  for (int k = 0; k < 3; ++k)
    SwellingCopy(app, kEffectCaptureSlot, k, alphas[k], 200 - 20 * k, app.tick + uint32_t(d),
                 kTextureBlendAlpha);
}

void SceneEffects::StartZoomFlash() {
  CQuillon& app = m_app;
  if (app.IsEffectActive()) app.EndScreenEffect();
  app.CaptureScreen(kEffectCaptureSlot);
  const int32_t d = app.GetEffectDuration(30);
  app.StartEffect(kEffectZoomFlash, d);
  app.effect.spriteLayer = 1;
  // Uses entry 1, as StartZoomFlashToWhite does for its swelling copy; entry 0 is left to the
  // still copy that only the latter has.
  SwellingCopy(app, kEffectCaptureSlot, 1, 255, 300, app.tick + uint32_t(d), kTextureBlendAdditive);
}

void SceneEffects::StartZoomFlashToWhite() {
  CQuillon& app = m_app;
  if (app.IsEffectActive()) app.EndScreenEffect();
  app.CaptureScreen(kEffectCaptureSlot);
  // A second capture in its own slot serves the still copy. Both are taken before the effect
  // starts, so they hold the frame without its sprites.
  app.CaptureScreen(kEffectSecondCaptureSlot);
  const int32_t d = app.GetEffectDuration(30);
  app.StartEffect(kEffectZoomFlash, d);
  app.effect.spriteLayer = 1;
  const uint32_t end = app.tick + uint32_t(d);
  // This copy keeps its place and size and only fades out, while the additive copy made below
  // swells over it.
  const int32_t id = EffectSprite(app, 1, kEffectSecondCaptureSlot, 0, 0, nullptr);
  app.effect.spriteIds[0] = id;
  if (Sprite* s = app.GetSprite(1, id)) {
    s->alpha = 255;
    s->targetAlpha = 0;
    SetMotion(s, kMotionAlpha, app.tick, end);
  }
  SwellingCopy(app, kEffectCaptureSlot, 1, 255, 300, end, kTextureBlendAdditive);
  // Names the white image as the pending background, which is what sets this variant's outcome
  // apart from StartZoomFlash.
  app.pendingBackground = kWhiteImageId;
}

// The running effect ends before n is checked, so a bad number or a failed load leaves no effect,
// and the two scene-effect flags then keep their old values.
void SceneEffects::StartWave(int32_t n) {
  CQuillon& app = m_app;
  static const char* const kNames[] = {"wav.kg", "wav01.kg", "wav02.kg", "wav03.kg"};
  if (app.IsEffectActive()) app.EndScreenEffect();
  // A number without a picture name is a picture that does not load.
  if (n < 0 || n > 3) return;
  if (!app.loaders().LoadImageSlot(kNames[n], kEffectPictureSlot, nullptr)) return;
  app.StartEffect(kEffectWave, kSceneEffectFrames);
  app.effect.spriteLayer = 0;
  const int32_t id = EffectSprite(app, 0, kEffectPictureSlot, 0, 0, nullptr);
  app.effect.spriteIds[0] = id;
  if (Sprite* s = app.GetSprite(0, id)) {
    s->width = kWaveWidth;
    s->height = app.env.screenHeight;
  }
  // Written only once the picture has loaded: the flags name the wave and its picture number for
  // whoever reads the scene's effect from them.
  app.game.flags[kFlagSceneEffect] = kSceneEffectWave;
  app.game.flags[kFlagSceneEffectParam] = n;
}

// Returns false when the picture or its mask does not load; the previous effect has been ended by
// then, but neither the new one nor the flags have been set.
bool SceneEffects::StartSpecialEffect(int32_t n, int32_t mode) {
  CQuillon& app = m_app;
  if (app.IsEffectActive()) app.EndScreenEffect();
  char picture[32], mask[32];
  std::snprintf(picture, sizeof picture, "speffect%02d.kg", n);
  std::snprintf(mask, sizeof mask, "speffect%02dm.kg", n);
  if (!app.loaders().LoadImageSlot(picture, kEffectPictureSlot, nullptr) ||
      !app.loaders().LoadImageSlot(mask, kEffectMaskSlot, nullptr))
    return false;
  app.StartEffect(kEffectSpecialPicture, kSceneEffectFrames);
  app.effect.params[0] = n;
  // Mode 1 stands for the default period of 60; other values, 0 included, are passed on unchanged.
  // The flag below stores the mode as given, not the period.
  app.effect.params[1] = mode == 1 ? kSpecialDefaultPeriod : mode;
  app.effect.spriteLayer = 1;
  const int32_t id = EffectSprite(app, 1, kEffectPictureSlot, 0, 0, nullptr);
  app.effect.spriteIds[0] = id;
  if (Sprite* s = app.GetSprite(1, id)) {
    s->width = app.env.screenWidth;
    s->height = app.env.screenHeight;
    // Only the flag is set and no start or end tick, because the mask in imageSlot2 is a way of
    // drawing rather than a move towards a target.
    s->motionFlags = kMotionMasked;
    s->imageSlot2 = kEffectMaskSlot;
  }
  app.game.flags[kFlagSceneEffect] = kSceneEffectPicture;
  // Packs the mode into the upper 16 bits and the number into the lower 16: mode 1 with picture 5
  // gives 0x00010005. The shift is done unsigned so that a mode with its top bit set does not
  // overflow.
  app.game.flags[kFlagSceneEffectParam] =
      int32_t(uint32_t(mode & 0xFFFF) << 16 | uint32_t(n & 0xFFFF));
  return true;
}

// Flies additive copies of one picture along the path of entry n in the bullet table.
void SceneEffects::StartBullet(int32_t n) {
  CQuillon& app = m_app;
  if (app.IsEffectActive()) app.EndScreenEffect();
  if (!app.loaders().LoadImageSlot("bullet.kg", kEffectPictureSlot, nullptr)) return;
  // Its length is fixed: the trail's timing is counted from it.
  app.StartEffect(kEffectBullet, kBulletFrames);
  // A number outside the table leaves this default-constructed definition in use, so the effect
  // still starts.
  BulletDef b;
  if (n >= 0 && size_t(n) < m_bullets.size()) b = m_bullets[size_t(n)];
  int32_t* p = app.effect.params;
  // The start position and size go to entries 0 to 2 and the end ones to 4 to 6; entry 3 is not
  // written here.
  p[0] = b.x0;
  p[1] = b.y0;
  p[2] = b.size0;
  p[4] = b.x1;
  p[5] = b.y1;
  p[6] = b.size1;
  app.effect.spriteLayer = 1;
  // Four copies one frame apart make a short trail.
  for (int32_t k = 0; k < kBulletCopies; ++k) {
    const int32_t id = EffectSprite(app, 1, kEffectPictureSlot, b.x0, b.y0, nullptr);
    app.effect.spriteIds[k] = id;
    Sprite* s = app.GetSprite(1, id);
    if (!s) continue;
    s->width = s->height = b.size0;
    s->targetX = b.x1;
    s->targetY = b.y1;
    s->targetWidth = s->targetHeight = b.size1;
    s->blend = kTextureBlendAdditive;
    // Reads the effect's own frames, so StartEffect must have run. With frames 100 to 120, copy 0
    // moves from 100 to 116 and copy 3 from 103 to 119: all take equally long, and the last
    // arrives before the effect ends.
    SetMotion(s, kMotionPosition | kMotionSize, app.effect.startFrame + uint32_t(k),
              app.effect.endFrame - 4 + uint32_t(k));
  }
}

// Builds the spotlight from a mask picture and four border rectangles that cover the rest of the
// screen. Kinds 0 and 1 close, from fully open to the spot and from the spot to nothing; 3 and 2
// are the same movements reversed. The variant picks the mask cell.
void SceneEffects::StartSpotlight(int32_t kind, int32_t variant, int32_t cx, int32_t cy) {
  CQuillon& app = m_app;
  if (app.IsEffectActive()) app.EndScreenEffect();
  // The length asked for is far longer than the 60 frames of motion, so the sprites reach their
  // targets early in an effect of that length.
  app.StartEffect(kEffectSpotlight, app.GetEffectDuration(1060));
  // Without its picture the spotlight runs as it would, drawing nothing.
  app.loaders().LoadImageSlot("mask.kg", kEffectPictureSlot, nullptr);
  app.effect.spriteLayer = 0;
  plat::Rect cell{0, 0, 256, 256};
  // A smaller q stands for a smaller opening in the mask cell, so the mask must be drawn larger to
  // clear the screen. Variants other than 0 and 1 keep 128.
  int64_t q = 128;
  if (variant == 0) q = 90;
  if (variant == 1) {
    cell = plat::Rect{256, 0, 512, 256};
    q = 39;
  }
  // Screen size and centre are widened to 64 bits first, so that extreme script centres cannot
  // overflow the sums and products below.
  const int64_t W = app.env.screenWidth, H = app.env.screenHeight;
  const int64_t x = cx, y = cy;
  // The radius at which the mask's opening covers the whole screen.
  const int64_t dx = x < W / 2 ? W - x : x, dy = y < H / 2 ? H - y : y;
  // For the centre of a 1280 by 720 screen the larger distance is 640, so R is 1280 with q = 128,
  // 1820 with q = 90 and 4201 with q = 39.
  const int64_t R = std::max(dx, dy) * 256 / q;
  const WideRect S{x - kSpotHalf, y - kSpotHalf, x + kSpotHalf, y + kSpotHalf};
  const WideRect B{x - R, y - R, x + R, y + R};
  const WideRect point{x, y, x, y};
  // Mask, then the left, right, top and bottom borders, at the start and at the end.
  WideRect from[5], to[5];
  switch (kind) {
    // Here the borders hang on the outer square of radius R. When open they have no width or no
    // height, so only the mask is left.
    case 0:
    case 3: {
      const WideRect open[5] = {B,
                                {x - R, y - R, x - R, y + R},
                                {x + R, y - R, x + R, y + R},
                                {x - R, y - R, x + R, y - R},
                                {x - R, y + R, x + R, y + R}};
      const WideRect spot[5] = {S,
                                {x - R, y - R, x - kSpotEdge, y + R},
                                {x + kSpotEdge, y - R, x + R, y + R},
                                {x - R, y - R, x + R, y - kSpotEdge},
                                {x - R, y + kSpotEdge, x + R, y + R}};
      std::copy(std::begin(kind == 0 ? open : spot), std::end(kind == 0 ? open : spot), from);
      std::copy(std::begin(kind == 0 ? spot : open), std::end(kind == 0 ? spot : open), to);
      break;
    }
    // Here the borders start at the screen's edges instead of at R, as the mask never grows beyond
    // the spot.
    case 1:
    case 2: {
      const WideRect spot[5] = {S,
                                {0, 0, x - kSpotEdge, H},
                                {x + kSpotEdge, 0, W, H},
                                {0, 0, W, y - kSpotEdge},
                                {0, y + kSpotEdge, W, H}};
      // Each border reaches a pixel past the centre, so opposite ones overlap and no line stays
      // open when the mask has shrunk to a point.
      const WideRect shut[5] = {point,
                                {0, 0, x + 1, H},
                                {x - 1, 0, W, H},
                                {0, 0, W, y + 1},
                                {0, y - 1, W, H}};
      std::copy(std::begin(kind == 1 ? spot : shut), std::end(kind == 1 ? spot : shut), from);
      std::copy(std::begin(kind == 1 ? shut : spot), std::end(kind == 1 ? shut : spot), to);
      break;
    }
    default:
      // No other kind has a shape: the app.effect runs without sprites.
      return;
  }
  // A full layer costs only the sprite concerned; the remaining ones are still tried.
  for (int i = 0; i < 5; ++i) {
    const plat::Rect source = i == 0 ? cell : kSpotBorderCell;
    const int32_t l = HoldCoordinate(from[i].l), t = HoldCoordinate(from[i].t);
    const int32_t id = EffectSprite(app, 0, kEffectPictureSlot, l, t, &source);
    app.effect.spriteIds[i] = id;
    Sprite* s = app.GetSprite(0, id);
    if (!s) continue;
    // Both edges are held before they are subtracted, so the sprite's right and bottom edges stay
    // within the limit as well.
    s->width = HoldCoordinate(from[i].r) - l;
    s->height = HoldCoordinate(from[i].b) - t;
    s->targetX = HoldCoordinate(to[i].l);
    s->targetY = HoldCoordinate(to[i].t);
    // Needs targetX and targetY from the lines above, which already hold the clamped edges.
    s->targetWidth = HoldCoordinate(to[i].r) - s->targetX;
    s->targetHeight = HoldCoordinate(to[i].b) - s->targetY;
    // All five share one time span, so the borders keep up with the edge of the mask.
    SetMotion(s, kMotionPosition | kMotionSize, app.tick, app.tick + kSpotFrames);
  }
}

// Maps the command's argument to an effect. The batch of commands ends here in every case, also
// for an argument that starts nothing.
CommandFlow StartScreenEffectCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  SceneEffects& effects = EffectsOf(app);
  bool waits = false;
  switch (c.argument) {
    case 0:
      // The two shakes differ only in the axis: argument 0 passes 1 and argument 5 passes 0.
      effects.StartShake(1);
      break;
    case 1:
      effects.StartWhiteFlash();
      waits = true;
      break;
    case 2:
      effects.StartScreenFlash();
      waits = true;
      break;
    case 3:
      effects.StartBlinds(1, kCgBlack);
      break;
    case 4:
      effects.StartNegative();
      waits = true;
      break;
    case 5:
      effects.StartShake(0);
      break;
    case 10:
      effects.StartRadialBurst();
      break;
    case 11:
      effects.StartLightBurst();
      break;
    case 20:
      effects.StartZoomEcho();
      waits = true;
      break;
    case 21:
      effects.StartZoomFlash();
      waits = true;
      break;
    case 22:
      effects.StartZoomFlashToWhite();
      waits = true;
      break;
    default: break;
  }
  // Set only for the flashes, the negative and the zooms, and from the argument alone, even if the
  // effect could not make its sprites. Shakes, blinds and bursts leave the mark untouched.
  if (waits) app.scriptBatch->effectStarted = true;
  return CommandFlow::kEndBatch;
}

// The application's parts take ownership of the effects object; the service entry captures a
// reference to it and so relies on the part staying registered.
SceneEffects& AttachSceneEffects(CQuillon& app) {
  SceneEffects& e = app.parts().Register(std::make_unique<SceneEffects>(app));
  app.services.loadBulletTable = [&e] { e.LoadBulletTable(); };
  return e;
}

// Attaches the effects on first use when none are registered, so callers get a usable object
// without an earlier AttachSceneEffects.
SceneEffects& EffectsOf(CQuillon& app) {
  if (SceneEffects* e = app.parts().Find<SceneEffects>()) return *e;
  return AttachSceneEffects(app);
}
