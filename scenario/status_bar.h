// The date bar's calendar and picture cells: month and day normalisation, the weekday on the
// fixed calendar, and the cells of "MesChip.kg" for digits, weekdays and the plate.
#pragma once

#include <cstdint>

#include "app/image_slots.h"
#include "platform/window/window.h"

// How far the folded bar lies to the left.
constexpr int32_t kStatusBarFoldWidth = 154;

// Parts in their slots; the place and time slots exist but are never made.
enum StatusBarPartIndex : int {
  kStatusPlate = 0,
  kStatusMonthTens,
  kStatusMonthUnits,
  kStatusDayTens,
  kStatusDayUnits,
  kStatusWeekday,
  kStatusPlace,
  kStatusTime,
};

// month * 100 + day with the month brought into 1..12 and the day rolled into its month
// (February always 28); above 8999: 9901.
int32_t NormalizeMonthDay(int32_t monthDay);
// 0 Sunday .. 6 Saturday for months 1..12 of the game's calendar (March 2020 to February
// 2021); 0 for any other month. Never negative, whatever the day.
int32_t StatusWeekday(int32_t month, int32_t day);
// The cell of digit d, held to 0..9.
plat::Rect StatusDigitCell(int32_t digit);
plat::Rect StatusWeekdayCell(int32_t weekday);
plat::Rect StatusPlateCell();
