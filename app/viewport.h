// The script viewport's animation: the part of the background shown moves from one rectangle
// to another over a number of frames.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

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
