// Small records the extras screens keep in their states: a sprite with the layer it lives in,
// the portrait pair that slides in and out on a group change, and the place in a group's pages.
#pragma once

#include <cstdint>

// A sprite of a screen's own; index -1 none.
struct ExtrasSprite {
  int32_t index = -1;
  int32_t layer = -1;
};

// The character portrait over its grey shadow.
struct PortraitSprites {
  ExtrasSprite shadow;
  ExtrasSprite portrait;
};

// Which group and which of its pages a screen shows; groupChanged marks a page build that
// belongs to a newly chosen group (the portrait arrives anew).
struct PageCursor {
  int32_t group = 0;
  int32_t page = 0;
  bool groupChanged = true;
};

// The sprites of an extras page: the percentage digits (made on entry), the page number and
// total, the portrait, the label, the group's name plate and tab highlight, and per slot its
// frame, thumbnail and bar.
struct ExtrasPageSprites {
  static constexpr int kSlots = 9;
  ExtrasSprite digits[3];
  ExtrasSprite pageNumber, pageTotal;
  PortraitSprites portrait;
  ExtrasSprite label, namePlate, tabHighlight;
  ExtrasSprite frame[kSlots], thumbnail[kSlots], bar[kSlots];
};
