// The script viewport: the rectangle of the background picture stretched over the screen, set
// at once or animated, and rebuilt from the four script flags that flag 30 names.
#include "app/viewport.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/config.h"
#include "app/game_state.h"
#include "app/system_error.h"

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
  return plat::Rect{
      Lerp(from.left, to.left, elapsed, frames), Lerp(from.top, to.top, elapsed, frames),
      Lerp(from.right, to.right, elapsed, frames), Lerp(from.bottom, to.bottom, elapsed, frames)};
}

plat::Rect ViewportControl::WholeScreen() const {
  return plat::Rect{0, 0, m_env.screenWidth, m_env.screenHeight};
}

void ViewportControl::Reset() {
  m_viewport = WholeScreen();
  m_custom = 0;
  m_anim.active = 0;
}

void ViewportControl::Set(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  m_anim.active = 0;
  const plat::Rect r{left, top, right, bottom};
  if (SameRect(r, WholeScreen())) {
    Reset();
    return;
  }
  // Stored as given: the composition clips it to the picture, and an empty one shows black.
  m_viewport = r;
  m_custom = 1;
}

void ViewportControl::Animate(int32_t left, int32_t top, int32_t right, int32_t bottom,
                              int32_t frames) {
  ViewportAnimation& a = m_anim;
  a.active = 1;
  a.fromRect = m_custom ? m_viewport : WholeScreen();
  a.toRect = plat::Rect{left, top, right, bottom};
  a.startFrame = m_tick;
  a.frames = frames > 0 ? frames : kDefaultAnimationFrames;
  a.endFrame = m_tick + uint32_t(a.frames);
}

plat::Rect ViewportControl::FlagRect(int32_t first) const {
  return plat::Rect{m_flags.Get(first), m_flags.Get(first + 1), m_flags.Get(first + 2),
                    m_flags.Get(first + 3)};
}

void ViewportControl::ShowOfFlag(int32_t v) {
  if (v < kFirstViewportFlag) {
    Reset();
    return;
  }
  const plat::Rect r = FlagRect(v);
  Set(r.left, r.top, r.right, r.bottom);
}

void ViewportControl::SetFromFlags() {
  const int32_t v = m_flags.Get(kFlagViewport);
  if (!ValidViewportFlag(v)) {
    m_errors.ShowByKey("sysInvalidViewportFlag");
    return;
  }
  ShowOfFlag(v);
}

bool ViewportControl::SetByFlag(int32_t first) {
  if (!ValidViewportFlag(first)) {
    m_errors.ShowByKey("scrInvalidViewport");
    return false;
  }
  ShowOfFlag(first);
  m_flags.Set(kFlagViewport, first);
  return true;
}

bool ViewportControl::AnimateByFlag(int32_t first, int32_t ms) {
  if (!ValidViewportFlag(first)) {
    m_errors.ShowByKey("scrInvalidViewport");
    return false;
  }
  const plat::Rect r = first < kFirstViewportFlag ? WholeScreen() : FlagRect(first);
  Animate(r.left, r.top, r.right, r.bottom, ViewportFramesFromMs(ms));
  m_flags.Set(kFlagViewport, first);
  return true;
}

void ViewportControl::FollowNewBackground(bool kept, int32_t v) {
  if (!kept) {
    m_flags.Set(kFlagViewport, 0);
    Reset();
    return;
  }
  ShowOfFlag(v);
}

void ViewportControl::Advance() {
  ViewportAnimation& a = m_anim;
  if (!a.active) return;
  // Counted from the start, so an end frame past the counter's wrap still ends in time.
  const uint32_t elapsed = m_tick - a.startFrame;
  if (a.frames > 0 && elapsed < uint32_t(a.frames)) {
    m_viewport = InterpolateViewport(a.fromRect, a.toRect, elapsed, a.frames);
    m_custom = 1;
    return;
  }
  const plat::Rect to = a.toRect;
  Set(to.left, to.top, to.right, to.bottom);
}
