// Standing characters as draw commands: positions, moves, transitions, shake, glow, decoration.
#include "app/kg_drawing.h"

#include <cmath>

namespace {

// Width of the light beam and the halves of its picture (382 x 400).
constexpr int32_t kBeamHalfWidth = 191;
constexpr int32_t kBeamTravel = 200;
constexpr plat::Rect kBeamUpperSource{0, 0, 382, 200};
constexpr plat::Rect kBeamLowerSource{0, 200, 382, 400};
// Transition 6 lasts 60 frames in four phases ending at these elapsed values.
constexpr uint32_t kFallPhaseEnds[4] = {3, 9, 12, 60};

int32_t ReadFlag(const KGScreen& screen, int64_t index) {
  // A flag number that no flag has reads 0: this runs on the draw thread every frame, where an
  // error box would stop all drawing.
  if (!screen.flags || index < 0 || index >= kScriptFlagCount) return 0;
  return screen.flags[index];
}

struct Offsets {
  int32_t dx = 0, dy = 0, angle = 0;
};

// The dip of transitions 1 and 2: down and back, up for characters placed below the screen.
int32_t Dip(int32_t elapsed, int32_t duration, int32_t depth, int32_t position) {
  if (duration <= 1 || elapsed > duration) return 0;
  const int64_t part = elapsed < duration / 2 ? elapsed : duration - elapsed;
  const int32_t dy = int32_t(part * depth / duration);
  return position >= 20 && position <= 29 ? -dy : dy;
}

Offsets Fall(uint32_t e) {
  int p = 0;
  while (e >= kFallPhaseEnds[p]) ++p;
  Offsets o;
  switch (p) {
    case 0:
      o.dx = -int32_t(58 * e / 3);
      o.dy = int32_t(14 * e / 3);
      break;
    case 1:
      o.dx = int32_t((116 * e - 348) / 6) - 58;
      o.dy = int32_t((28 * e - 84) / 6) + 14;
      break;
    case 2:
      o.dx = -58 - int32_t((116 * e - 1044) / 3);
      o.dy = int32_t((14 * e - 126) / 3) + 42;
      break;
    default:
      o.dy = int32_t((1280 * e - 15360) / 48) + 56;
      o.angle = int32_t((22 * e - 264) / 48);
      break;
  }
  return o;
}

// Top of the beam rectangle; a beam without a length is at its end.
int32_t BeamTop(int32_t transition, int32_t elapsed, int32_t duration, int32_t h, int32_t H) {
  const int64_t travel = int64_t(h) + kBeamTravel;
  const int64_t moved = duration == 0 ? travel : travel * elapsed / duration;
  return transition == 4 ? int32_t(H - h + moved) : int32_t(H - moved);
}

// A scaled decoration side; false when the product is no 32-bit size.
bool ScaledSide(int32_t side, float scale, int32_t* out) {
  const float v = float(side) * scale;
  if (!std::isfinite(v) || v >= 2147483648.0f || v < -2147483648.0f) return false;
  *out = int32_t(v);
  return true;
}

KGDrawCommand& Add(KGDrawCommand* out, int* n, KGDrawStep step) {
  KGDrawCommand& c = out[(*n)++];
  c = KGDrawCommand{};
  c.step = step;
  return c;
}

}  // namespace

int32_t KGSlotX(int32_t position, int32_t w, const KGScreen& screen) {
  if (position >= 100) return ReadFlag(screen, position);
  switch (position % 10) {
    case 0: return 320;
    case 1: return 640;
    case 2: return 960;
    case 3: return -w;
    case 4: return screen.width + w;
    case 5: return 480;
    case 6: return 800;
    case 7: return 160;
    case 8: return 1120;
    default: return 400;  // 9, and the negative remainders of negative codes
  }
}

int32_t KGSlotY(int32_t position, int32_t h, const KGScreen& screen) {
  const int32_t H = screen.height;
  if (position >= 100) {
    const int32_t y = ReadFlag(screen, int64_t(position) + 1);
    return ReadFlag(screen, kFlagBottomAnchor) == 1 ? y - h : y;
  }
  switch (position / 10) {
    case 1: return -h;
    case 2: return H;
    case 3: return H - h / 2;
    default: return H - h;
  }
}

int32_t InterpolateMotion(int32_t from, int32_t to, int32_t duration, int32_t elapsed,
                          int32_t mode) {
  if (to == from || elapsed == 0 || duration == 0) return from;
  if (mode == 0) return int32_t(from + (int64_t(to) - from) * elapsed / duration);
  if (mode != 1) return from;
  const int32_t half = duration / 2;
  if (half == 0) return from;
  const int64_t a = (int64_t(to) - from) * 3 / 4;
  if (elapsed <= half) return int32_t(from + a * elapsed / half);
  const int64_t mid = from + a;
  return int32_t(mid + (to - mid) * (int64_t(elapsed) - half) / half);
}

int ComputeKGSlotDraws(const KGSlotDrawInput& in, KGDrawCommand out[kMaxKGDrawCommands]) {
  const KGSlot& slot = *in.slot;
  const uint32_t elapsedU = in.tick - slot.startFrame;
  const int32_t elapsed = int32_t(elapsedU);
  const int32_t duration = int32_t(slot.endFrame - slot.startFrame);
  const int32_t w = in.w, h = in.h, H = in.screen.height;
  int n = 0;

  if (slot.transition == 6 && elapsedU >= 60) return 0;

  // Position, and the afterimage of a move three frames behind.
  const bool moving = slot.targetPosition != -1 && duration != 0;
  auto place = [&](int32_t at, int32_t* px, int32_t* py) {
    *px = KGSlotX(slot.position, w, in.screen);
    *py = KGSlotY(slot.position, h, in.screen);
    if (!moving) return;
    *px = InterpolateMotion(*px, KGSlotX(slot.targetPosition, w, in.screen), duration, at,
                            slot.moveMode);
    *py = InterpolateMotion(*py, KGSlotY(slot.targetPosition, h, in.screen), duration, at,
                            slot.moveMode);
  };
  int32_t x = 0, y = 0;
  place(elapsed, &x, &y);
  if (moving && slot.transition == 3) {
    int32_t ax = 0, ay = 0;
    place(elapsed < 3 ? 0 : elapsed - 3, &ax, &ay);
    KGDrawCommand& c = Add(out, &n, KGDrawStep::kAfterimage);
    c.destination = {ax - w / 2, ay, ax - w / 2 + w, ay + h};
    c.wholeSource = true;
    c.alpha = 64;
    c.tintAmount = 255;
    c.tintBlue = 255;
  }

  Offsets o;
  plat::Rect beam;
  const bool beamed = slot.transition == 4 || slot.transition == 5;
  switch (slot.transition) {
    case 1: o.dy = Dip(elapsed, duration, 200, slot.position); break;
    case 2: o.dy = Dip(elapsed, duration, 100, slot.position); break;
    case 4:
    case 5: {
      beam = {x - kBeamHalfWidth, BeamTop(slot.transition, elapsed, duration, h, H),
              x + kBeamHalfWidth, H};
      KGDrawCommand& c = Add(out, &n, KGDrawStep::kBeamUpper);
      c.destination = beam;
      c.source = kBeamUpperSource;
      c.alpha = 128;
      break;
    }
    case 6: o = Fall(elapsedU); break;
    default: break;
  }

  if (slot.shake && in.random) {
    o.dx += int32_t(in.random() & 7) - 4;
    o.dy += int32_t(in.random() & 7);
  }

  {
    KGDrawCommand& c = Add(out, &n, KGDrawStep::kCharacter);
    c.destination = {x - w / 2 + o.dx, y + o.dy, x - w / 2 + o.dx + w, y + o.dy + h};
    c.wholeSource = true;
    if (slot.transition == 8) {
      c.alpha = 0;
      if (duration > 0) {
        const int64_t a = (int64_t(duration) - elapsed) * 255 / duration;
        c.alpha = int32_t(a < 0 ? 0 : a > 255 ? 255 : a);
      }
    }
    if (o.angle > 0) {
      c.angle = o.angle;
      c.centreX = w / 2;
      c.centreY = h;
    }
  }

  // A glow without a period has no phase: it is not drawn.
  if (slot.glow && slot.glowPeriod != 0) {
    KGDrawCommand& c = Add(out, &n, KGDrawStep::kGlow);
    c.destination = {x - in.glowWidth / 2, 0, x + in.glowWidth / 2, in.glowHeight};
    c.wholeSource = true;
    c.level = int32_t((in.tick - slot.glowStart) % slot.glowPeriod * 255u / slot.glowPeriod);
  }

  if (beamed) {
    KGDrawCommand& c = Add(out, &n, KGDrawStep::kBeamLower);
    c.destination = beam;
    c.source = kBeamLowerSource;
    c.alpha = 128;
  }

  int32_t sw = 0, sh = 0;
  if (slot.decoId != -1 && ScaledSide(in.decoWidth, slot.decoScale, &sw) &&
      ScaledSide(in.decoHeight, slot.decoScale, &sh)) {
    const int64_t cx = int64_t(x) + o.dx + in.decoOffsetX;
    const int64_t cy = int64_t(y) + h + o.dy + in.decoOffsetY;
    const int64_t left = cx - sw / 2, top = cy - sh / 2;
    if (left >= INT32_MIN && top >= INT32_MIN && left + sw <= INT32_MAX && top + sh <= INT32_MAX) {
      KGDrawCommand& c = Add(out, &n, KGDrawStep::kDecoration);
      c.destination = {int32_t(left), int32_t(top), int32_t(left + sw), int32_t(top + sh)};
      c.wholeSource = true;
      c.angle = int32_t(-(int64_t(slot.decoAngle) * 256) / 369);
      c.centreX = in.decoWidth / 2;
      c.centreY = in.decoHeight / 2;
    }
  }
  return n;
}

bool KGSlotDrawsChangeWithTime(const KGSlot& slot) {
  // Any transition counts, even one whose picture looks still: the frame ends it by its end
  // frame, so a still slot has none.
  const bool moving = slot.targetPosition != -1 && slot.endFrame != slot.startFrame;
  return slot.transition != 0 || moving || slot.shake != 0 ||
         (slot.glow != 0 && slot.glowPeriod != 0);
}
