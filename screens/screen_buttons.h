// What the screens' button tables share: the places of the function buttons that several
// screens put at the same spot, and the entry of a parts sheet that keeps every look apart from
// the button's screen place.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

class CQuillon;

// Bottom-right function buttons, right to left, and the first two tabs along the top.
constexpr plat::Rect kBackButtonPlace{1206, 656, 1253, 704},
    kSecondButtonPlace{1146, 656, 1193, 704}, kThirdButtonPlace{1086, 656, 1133, 704},
    kTopTab1Place{210, 17, 312, 65}, kTopTab2Place{346, 17, 448, 65};

// A button cut from the parts sheet in image slot 8: a normal and a hover chip, the pressed look
// the normal one; an empty normal chip means the button shows only while hovered.
struct ChipEntry {
  int32_t id;
  plat::Rect hit, normal, hover;
};
void AddChipEntry(CQuillon& app, const ChipEntry& e);

// count held to 0..limit.
inline int32_t ClampedCount(int32_t count, int32_t limit) {
  return count < 0 ? 0 : count > limit ? limit : count;
}
