// The script viewport: the rectangle of the background picture stretched over the screen, set
// at once or animated, and rebuilt from the four script flags that flag 30 names.
#pragma once

#include <cstdint>

#include "app/script_flags.h"
#include "platform/window/window.h"

struct AppEnvironment;
class SystemErrorBox;

struct ViewportAnimation {
  uint8_t active = 0;
  plat::Rect fromRect, toRect;
  uint32_t startFrame = 0, endFrame = 0;
  int32_t frames = 15;  // never 0
};

// Frames of a change given in milliseconds, counted in 64 bits and kept within 0..INT32_MAX
// (a negative length takes no time).
int32_t ViewportFramesFromMs(int32_t ms);
// The rectangle from..to at elapsed of frames (elapsed < frames), each edge truncated towards 0.
plat::Rect InterpolateViewport(const plat::Rect& from, const plat::Rect& to, uint32_t elapsed,
                               int32_t frames);

// The viewport's rectangle, its switch and its animation, over the frame counter, the screen
// size of the environment and the script flags; a flag number out of range shows its box.
class ViewportControl {
 public:
  ViewportControl(const uint32_t& tick, const AppEnvironment& env, ScriptFlags flags,
                  const SystemErrorBox& errors)
      : m_tick(tick), m_env(env), m_flags(flags), m_errors(errors) {}

  // The part of the background picture stretched over the screen, when Custom() is set.
  const plat::Rect& View() const { return m_viewport; }
  bool Custom() const { return m_custom != 0; }
  const ViewportAnimation& Animation() const { return m_anim; }

  void Reset();
  // The whole screen resets; any other rectangle is kept as given.
  void Set(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // frames 0 takes 15.
  void Animate(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t frames);
  // The view flag 30 names; a number outside 0..996 shows a box and changes nothing.
  void SetFromFlags();
  // The view of flags first..first+3 (whole below 100) at once, or animated over ms; flag 30
  // becomes first. False with a box for a first outside 0..996.
  bool SetByFlag(int32_t first);
  bool AnimateByFlag(int32_t first, int32_t ms);
  // A batch showed a new background: the view is whole and flag 30 0 unless the batch kept the
  // view, which then jumps to the flags v (flag 30 read before the load) name.
  void FollowNewBackground(bool kept, int32_t v);
  // The animation's step for a drawn frame (the snapshot).
  void Advance();
  plat::Rect WholeScreen() const;

 private:
  plat::Rect FlagRect(int32_t first) const;
  void ShowOfFlag(int32_t v);

  plat::Rect m_viewport{0, 0, 1280, 720};
  uint8_t m_custom = 0;
  ViewportAnimation m_anim;
  const uint32_t& m_tick;
  const AppEnvironment& m_env;
  ScriptFlags m_flags;
  const SystemErrorBox& m_errors;
};
