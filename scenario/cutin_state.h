// The records of the two cut-ins and of the date-change page: the KG cut-in that comes in over
// the scene and rests there, the two-band cut-in animation driven by keyframe lists, and the
// calendar page of a new day. Only the scenario floor's cut-in and date-change files use them.
#pragma once

#include <cstdint>

#include "app/image_slots.h"
#include "app/sprite.h"

// The KG cut-in in progress. Modes: -1, 0 fade in place, 1 straight slide, 2 curved swoop,
// 3 interleaved strips, 4 one turn, 5 white flash. Direction (modes 1, 2): 1 top, 2 bottom,
// 3 left, 4 right.
struct KGCutIn {
  int32_t mode = 0;
  int32_t direction = 0;
  int32_t imageId = -1;
  uint32_t startFrame = 0;
  uint32_t endFrame = 0;  // startFrame + 30 once the entry runs
  int32_t targetX = 640, targetY = 260;  // resting centre
  int32_t startX = 0, startY = 0;
  // Mode 2: the curve's middle control point; mode 3: controlY is the number of strip pairs.
  int32_t controlX = 0, controlY = 0;
  int32_t width = 0, height = 0;  // of the picture in the cut-in slot; 0 when it did not load
};

constexpr int kCutInAnimationParts = 12;  // lists and sprites held; four are used
enum CutInAnimationPart : int { kCutInBand1 = 0, kCutInPicture1, kCutInBand2, kCutInPicture2 };

struct CutInAnimation {
  uint8_t initialised = 0;
  uint8_t running = 0;
  uint32_t startFrame = 0;
  uint8_t single = 0;  // one band and one picture
  int32_t first = 0, second = -1;
  int32_t firstWidth = 0, firstHeight = 0;
  int32_t secondWidth = 0, secondHeight = 0;
  SpriteKeyframeList lists[kCutInAnimationParts];
  int32_t spriteIds[kCutInAnimationParts] = {};
  int32_t spriteLayers[kCutInAnimationParts] = {};
};

// The sprites of the date page: the illustration, the large month and day digits, then the
// weekday and the three small chips.
enum DateChangePart : int {
  kDateIllustration = 0,
  kDateMonthTens,
  kDateMonthUnits,
  kDateDayTens,
  kDateDayUnits,
  kDateWeekday,
  kDateMonthChip,
  kDateDayChip,
  kDateWeekdayName,
  kDateChangeParts,
};

struct DateChange {
  int32_t month = 0, day = 0;
  int32_t weekday = 0;  // 0 Sunday .. 6 Saturday, + 7 on a holiday
  int32_t spriteIds[kDateChangeParts] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t spriteLayers[kDateChangeParts] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  uint8_t messageLayer = 0, characterLayer = 0, cutInLayer = 0;
  uint8_t statusShown = 0;  // flag 23 was set
  uint8_t autoMode = 0, skipMode = 0;
  uint32_t startFrame = 0;
  uint32_t duration = 0;
};
