// The date-change page, game stage 15: a calendar page of the new day over the month's
// background, with an illustration, the date in large digits and a line of small chips.
#pragma once

#include <cstdint>

#include "app/stage.h"
#include "platform/window/window.h"
#include "scenario/cutin_state.h"

class CQuillon;

// The weekday on the game's calendar, 0 Sunday .. 6 Saturday, plus 7 on a holiday; 0 for a
// month outside 1..12.
int32_t DateChangeWeekday(int32_t month, int32_t day);
bool IsHoliday(int32_t month, int32_t day);

// Illustration n (1..9): its picture, slot, place and source; false for another number.
struct DateIllustration {
  const char* picture;
  int32_t slot;
  int32_t x, y;
  plat::Rect source;
};
bool FindDateIllustration(int32_t n, DateIllustration* out);

// Cells of "DCChip1.kg": a large digit, the large weekday (index 0..13), the small month chip
// (false outside April to September), the small day chip (1..31) and the weekday's name.
plat::Rect DateDigitCell(int32_t digit);
plat::Rect DateWeekdayCell(int32_t index);
bool DateMonthChipCell(int32_t month, plat::Rect* out);
plat::Rect DateDayChipCell(int32_t day);
plat::Rect DateWeekdayNameCell(int32_t index);

// Stage 15: one frame of the page: its pictures laid out over the layers it hides, the wait
// for the player or its time, and the scene given back.
class DateChangeStage : public Stage {
 public:
  explicit DateChangeStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  // The new date as MMDD, normalised like the date bar's.
  void SetDate(int32_t newMonthDay);
  const DateChange& Page() const { return m_page; }

 private:
  CQuillon& m_app;
  DateChange m_page;
};

// Registers the page as the handler of stage 15 and as the scenario's date change (the
// current date it is handed is not needed); the object registered.
DateChangeStage& AttachDateChange(CQuillon& app);
