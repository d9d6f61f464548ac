// The configuration screen's controls: where each one is on the four pages, what kind of control
// it is, and where its looks lie on the chip sheet "CfgChip.kg". The screen's button context and
// the demo's sheet generator both read this one table, so the sheet is drawn where it is cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/window/window.h"

// What a control looks like, which decides how many looks it has on the sheet.
enum class ConfigControlKind : uint8_t {
  kCommon,       // tabs and function buttons
  kPair,         // an option of a two-way setting, 102 x 27
  kRightButton,  // an option of the right button's action, 36 high
  kQuestion,     // a question switch, 35 high
  kSoundSwitch,  // a channel or voice switch, 57 x 22
  kTest,         // a sound test button, 25 x 25
  kArrow,        // a font arrow, 25 x 25
  kVoiceChar,    // an option of the system-voice character, 89 x 89
};

struct ConfigControl {
  int page;  // -1 on every page
  int32_t id;
  plat::Rect hit;
  ConfigControlKind kind;
};

namespace config_controls {

using Kind = ConfigControlKind;

constexpr plat::Rect Pair(int32_t left, int32_t top) { return {left, top, left + 102, top + 27}; }

inline constexpr ConfigControl kTable[] = {
    {-1, 1, {684, 17, 786, 65}, Kind::kCommon},
    {-1, 2, {820, 17, 922, 65}, Kind::kCommon},
    {-1, 3, {956, 17, 1058, 65}, Kind::kCommon},
    {-1, 4, {1092, 17, 1194, 65}, Kind::kCommon},
    {-1, 5, {27, 656, 129, 704}, Kind::kCommon},
    {-1, 6, {210, 17, 312, 65}, Kind::kCommon},
    {-1, 7, {346, 17, 448, 65}, Kind::kCommon},
    {-1, 8, {1206, 656, 1253, 704}, Kind::kCommon},
    {-1, 9, {1146, 656, 1193, 704}, Kind::kCommon},
    {-1, 10, {1086, 656, 1133, 704}, Kind::kCommon},
    // General.
    {0, 11, Pair(399, 100), Kind::kPair},
    {0, 13, Pair(517, 100), Kind::kPair},
    {0, 16, Pair(399, 170), Kind::kPair},
    {0, 17, Pair(517, 170), Kind::kPair},
    {0, 18, Pair(399, 241), Kind::kPair},
    {0, 19, Pair(517, 241), Kind::kPair},
    {0, 20, Pair(399, 312), Kind::kPair},
    {0, 21, Pair(517, 312), Kind::kPair},
    {0, 22, Pair(399, 382), Kind::kPair},
    {0, 23, Pair(517, 382), Kind::kPair},
    {0, 24, Pair(399, 452), Kind::kPair},
    {0, 25, Pair(517, 452), Kind::kPair},
    {0, 26, Pair(399, 523), Kind::kPair},
    {0, 27, Pair(517, 523), Kind::kPair},
    {0, 30, Pair(399, 594), Kind::kPair},
    {0, 31, Pair(517, 594), Kind::kPair},
    {0, 35, {692, 127, 802, 162}, Kind::kQuestion},
    {0, 36, {692, 162, 802, 197}, Kind::kQuestion},
    {0, 37, {692, 197, 865, 232}, Kind::kQuestion},
    {0, 38, {692, 232, 865, 267}, Kind::kQuestion},
    {0, 39, {692, 267, 849, 302}, Kind::kQuestion},
    {0, 40, {692, 302, 865, 337}, Kind::kQuestion},
    {0, 41, {692, 337, 833, 372}, Kind::kQuestion},
    {0, 42, {991, 127, 1195, 162}, Kind::kQuestion},
    {0, 43, {991, 162, 1195, 197}, Kind::kQuestion},
    {0, 44, {991, 197, 1195, 232}, Kind::kQuestion},
    {0, 45, {991, 232, 1180, 267}, Kind::kQuestion},
    {0, 46, {991, 267, 1148, 302}, Kind::kQuestion},
    {0, 47, {991, 302, 1196, 337}, Kind::kQuestion},
    {0, 49, {692, 461, 800, 497}, Kind::kRightButton},
    {0, 51, {692, 521, 927, 557}, Kind::kRightButton},
    {0, 52, {692, 581, 833, 617}, Kind::kRightButton},
    {0, 53, {991, 401, 1100, 437}, Kind::kRightButton},
    {0, 54, {991, 461, 1100, 497}, Kind::kRightButton},
    {0, 55, {991, 521, 1164, 557}, Kind::kRightButton},
    {0, 56, {991, 581, 1147, 617}, Kind::kRightButton},
    // Text.
    {1, 11, Pair(384, 110), Kind::kPair},
    {1, 12, Pair(502, 110), Kind::kPair},
    {1, 13, Pair(384, 174), Kind::kPair},
    {1, 14, Pair(502, 174), Kind::kPair},
    {1, 15, Pair(384, 254), Kind::kPair},
    {1, 16, Pair(502, 254), Kind::kPair},
    {1, 17, Pair(384, 318), Kind::kPair},
    {1, 18, Pair(502, 318), Kind::kPair},
    {1, 19, Pair(384, 382), Kind::kPair},
    {1, 20, Pair(502, 382), Kind::kPair},
    {1, 21, {317, 446, 342, 471}, Kind::kArrow},
    {1, 22, {591, 446, 616, 471}, Kind::kArrow},
    // Sound.
    {2, 11, {181, 257, 238, 279}, Kind::kSoundSwitch},
    {2, 12, {181, 321, 238, 343}, Kind::kSoundSwitch},
    {2, 13, {181, 386, 238, 408}, Kind::kSoundSwitch},
    {2, 14, {181, 450, 238, 472}, Kind::kSoundSwitch},
    {2, 15, {181, 516, 238, 538}, Kind::kSoundSwitch},
    {2, 16, {181, 580, 238, 602}, Kind::kSoundSwitch},
    {2, 18, {239, 321, 264, 346}, Kind::kTest},
    {2, 19, {239, 386, 264, 411}, Kind::kTest},
    {2, 20, {239, 580, 264, 605}, Kind::kTest},
    {2, 31, {858, 99, 915, 121}, Kind::kSoundSwitch},
    {2, 32, {858, 154, 915, 176}, Kind::kSoundSwitch},
    {2, 33, {858, 209, 915, 231}, Kind::kSoundSwitch},
    {2, 34, {858, 264, 915, 286}, Kind::kSoundSwitch},
    {2, 35, {858, 319, 915, 341}, Kind::kSoundSwitch},
    {2, 43, {926, 101, 951, 126}, Kind::kTest},
    {2, 44, {926, 156, 951, 181}, Kind::kTest},
    {2, 45, {926, 211, 951, 236}, Kind::kTest},
    {2, 46, {926, 266, 951, 291}, Kind::kTest},
    {2, 47, {926, 321, 951, 346}, Kind::kTest},
    {2, 21, Pair(399, 115), Kind::kPair},
    {2, 22, Pair(517, 115), Kind::kPair},
    {2, 23, Pair(399, 174), Kind::kPair},
    {2, 24, Pair(517, 174), Kind::kPair},
    {2, 26, {673, 524, 762, 613}, Kind::kVoiceChar},
    {2, 27, {768, 524, 857, 613}, Kind::kVoiceChar},
    {2, 28, {863, 524, 952, 613}, Kind::kVoiceChar},
    {2, 29, {958, 524, 1047, 613}, Kind::kVoiceChar},
    {2, 25, {1053, 524, 1142, 613}, Kind::kVoiceChar},
};

}  // namespace config_controls

inline constexpr auto& kConfigControls = config_controls::kTable;

// The looks of a control, one chip height under the other: normal and hover, then an option's
// marked look, or a switch's normal and hover look for its second value.
constexpr int ConfigLookCount(ConfigControlKind kind) {
  switch (kind) {
    case ConfigControlKind::kPair:
    case ConfigControlKind::kRightButton:
    case ConfigControlKind::kVoiceChar:
      return 3;
    case ConfigControlKind::kQuestion:
    case ConfigControlKind::kSoundSwitch:
      return 4;
    default:
      return 2;
  }
}

// The sheet: the common buttons along its top (tabs, Default, Save and Load 102 wide, then Close,
// Title and Quit 47 wide), the slider knobs and value digits at x 912 and beyond, the text
// preview's sample window at (0, 177)-(910, 306), and below it every page control's column of
// looks, packed left to right in table order on rows as high as their highest column.
constexpr int kConfigSheetWidth = 1280;
constexpr int kConfigCellsTop = 310;

// Where the column of looks of table entry `index` starts.
constexpr plat::Point ConfigCellOrigin(size_t index) {
  const ConfigControl& c = kConfigControls[index];
  if (c.kind == ConfigControlKind::kCommon)
    return c.id <= 7 ? plat::Point{102 * (c.id - 1), 0} : plat::Point{714 + 47 * (c.id - 8), 0};
  int x = 0, y = kConfigCellsTop, row = 0;
  for (size_t i = 0;; ++i) {
    const ConfigControl& e = kConfigControls[i];
    if (e.kind == ConfigControlKind::kCommon) continue;
    const int w = (e.hit.right - e.hit.left), h = (e.hit.bottom - e.hit.top) * ConfigLookCount(e.kind);
    if (x + w > kConfigSheetWidth) {
      x = 0;
      y += row;
      row = 0;
    }
    if (i == index) return {x, y};
    x += w;
    row = h > row ? h : row;
  }
}

// The height of the sheet that holds every column.
constexpr int ConfigSheetHeight() {
  int bottom = 0;
  for (size_t i = 0; i < std::size(kConfigControls); ++i) {
    const ConfigControl& c = kConfigControls[i];
    const int b = ConfigCellOrigin(i).y + (c.hit.bottom - c.hit.top) * ConfigLookCount(c.kind);
    bottom = b > bottom ? b : bottom;
  }
  return bottom;
}

// A look of a control, cut at the control's own size: 0 normal, 1 hover, 2 marked; `second`
// takes a switch's looks for its second value.
constexpr plat::Rect ConfigChipRect(const ConfigControl& c, int look, bool second) {
  size_t index = 0;
  while (&kConfigControls[index] != &c) ++index;
  const plat::Point at = ConfigCellOrigin(index);
  const int w = (c.hit.right - c.hit.left), h = (c.hit.bottom - c.hit.top);
  const int y = at.y + (look + (second ? 2 : 0)) * h;
  return {at.x, y, at.x + w, y + h};
}

// Every column lies on the sheet, below the preview's sample window.
static_assert(ConfigSheetHeight() <= 1440, "the configuration sheet grew past its height");
