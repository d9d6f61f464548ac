// The script viewport: the rectangle of the background picture stretched over the screen, set
// at once or animated, and rebuilt from the four script flags that flag 30 names.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/quillon.h"
#include "app/script_flags.h"

namespace {

constexpr int32_t kDefaultAnimationFrames = 15;
// Flag 30 below this shows the whole picture; above the last, four flags would not fit.
constexpr int32_t kFirstViewportFlag = 100;
constexpr int32_t kLastViewportFlag = kScriptFlagCount - 4;

bool ValidViewportFlag(int32_t v) {
  return v >= 0 && v <= kLastViewportFlag;
}

int32_t Lerp(int32_t from, int32_t to, uint32_t elapsed, int32_t frames) {
  // The difference spans up to 2^32 and elapsed stays below frames: the product fits 64 bits.
  return int32_t(int64_t(from) + (int64_t(to) - from) * int64_t(elapsed) / frames);
}

bool SameRect(const plat::Rect& a, const plat::Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

int32_t ViewportFramesFromMs(int32_t ms) {
  return int32_t(std::clamp<int64_t>(int64_t(std::max(ms, 0)) * 60 / 1000, 0,
                                     std::numeric_limits<int32_t>::max()));
}

plat::Rect InterpolateViewport(const plat::Rect& from, const plat::Rect& to, uint32_t elapsed,
                               int32_t frames) {
  if (frames <= 0) return from;
  return plat::Rect{Lerp(from.left, to.left, elapsed, frames), Lerp(from.top, to.top, elapsed, frames),
                    Lerp(from.right, to.right, elapsed, frames),
                    Lerp(from.bottom, to.bottom, elapsed, frames)};
}

plat::Rect CQuillon::WholeScreen() const {
  return plat::Rect{0, 0, env.screenWidth, env.screenHeight};
}

void CQuillon::ResetViewport() {
  viewport = WholeScreen();
  customViewport = 0;
  viewportAnim.active = 0;
}

void CQuillon::SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  viewportAnim.active = 0;
  const plat::Rect r{left, top, right, bottom};
  if (SameRect(r, WholeScreen())) {
    ResetViewport();
    return;
  }
  // Stored as given: the composition clips it to the picture, and an empty one shows black.
  viewport = r;
  customViewport = 1;
}

void CQuillon::AnimateViewport(int32_t left, int32_t top, int32_t right, int32_t bottom,
                               int32_t frames) {
  ViewportAnimation& a = viewportAnim;
  a.active = 1;
  a.fromRect = customViewport ? viewport : WholeScreen();
  a.toRect = plat::Rect{left, top, right, bottom};
  a.startFrame = tick;
  a.frames = frames > 0 ? frames : kDefaultAnimationFrames;
  a.endFrame = tick + uint32_t(a.frames);
}

plat::Rect CQuillon::ViewportFlags(int32_t first) {
  return plat::Rect{GetFlag(first), GetFlag(first + 1), GetFlag(first + 2), GetFlag(first + 3)};
}

void CQuillon::ShowViewportOfFlag(int32_t v) {
  if (v < kFirstViewportFlag) {
    ResetViewport();
    return;
  }
  const plat::Rect r = ViewportFlags(v);
  SetViewport(r.left, r.top, r.right, r.bottom);
}

void CQuillon::SetViewportFromFlags() {
  const int32_t v = game.flags[kFlagViewport];
  if (!ValidViewportFlag(v)) {
    ShowSystemErrorByKey("sysInvalidViewportFlag");
    return;
  }
  ShowViewportOfFlag(v);
}

bool CQuillon::SetViewportByFlag(int32_t first) {
  if (!ValidViewportFlag(first)) {
    ShowSystemErrorByKey("scrInvalidViewport");
    return false;
  }
  ShowViewportOfFlag(first);
  game.flags[kFlagViewport] = first;
  return true;
}

bool CQuillon::AnimateViewportByFlag(int32_t first, int32_t ms) {
  if (!ValidViewportFlag(first)) {
    ShowSystemErrorByKey("scrInvalidViewport");
    return false;
  }
  const plat::Rect r = first < kFirstViewportFlag ? WholeScreen() : ViewportFlags(first);
  AnimateViewport(r.left, r.top, r.right, r.bottom, ViewportFramesFromMs(ms));
  game.flags[kFlagViewport] = first;
  return true;
}

void CQuillon::FollowNewBackgroundViewport(bool kept, int32_t v) {
  if (!kept) {
    game.flags[kFlagViewport] = 0;
    ResetViewport();
    return;
  }
  ShowViewportOfFlag(v);
}

void CQuillon::AdvanceViewport() {
  ViewportAnimation& a = viewportAnim;
  if (!a.active) return;
  // Counted from the start, so an end frame past the counter's wrap still ends in time.
  const uint32_t elapsed = tick - a.startFrame;
  if (a.frames > 0 && elapsed < uint32_t(a.frames)) {
    viewport = InterpolateViewport(a.fromRect, a.toRect, elapsed, a.frames);
    customViewport = 1;
    return;
  }
  const plat::Rect to = a.toRect;
  SetViewport(to.left, to.top, to.right, to.bottom);
}
