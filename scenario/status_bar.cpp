// The date bar of the scenario: layer-1 sprites cut from "MesChip.kg" showing month, day and
// weekday from script flags 21 and 22, shown, hidden, folded and slid.
#include "scenario/status_bar.h"

#include <algorithm>

#include "app/quillon.h"
#include "app/script_flags.h"

namespace {

constexpr int32_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Indexed by the month counted from March (3..14, January and February as 13 and 14).
constexpr int32_t kMonthTerm[15] = {0, 0, 0, -1, 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 6};

constexpr int32_t kPlaceCount = 26;
constexpr int32_t kTimeCount = 9;

constexpr int32_t kPartY = 20;
constexpr int32_t kPlateY = 14;

int32_t DaysOf(int32_t month) {
  return kDaysInMonth[month - 1];
}

// A date-bar part in its slot at base x (folded: 154 further left); false without a sprite.
bool AddStatusBarPart(CQuillon& app, int part, int32_t baseX, int32_t y, const plat::Rect& cell) {
  const int32_t index = app.AllocSprite(1, 0);
  if (index < 0) return false;
  app.statusBar.sprites[part] = index;
  app.statusBar.baseX[part] = baseX;
  app.statusBar.collapsedX[part] = baseX - kStatusBarFoldWidth;
  app.SetImageSprite(1, index, kMessageChipSlot,
                     app.system.statusBarHidden ? app.statusBar.collapsedX[part] : baseX, y, &cell);
  return true;
}

}  // namespace

int32_t NormalizeMonthDay(int32_t v) {
  if (v > 8999) return 9901;
  int32_t m = v / 100, d = v % 100;
  m = ((m - 1) % 12 + 12) % 12 + 1;
  while (d > DaysOf(m)) {
    d -= DaysOf(m);
    m = m == 12 ? 1 : m + 1;
  }
  while (d < 1) {
    m = m == 1 ? 12 : m - 1;
    d += DaysOf(m);
  }
  return m * 100 + d;
}

int32_t StatusWeekday(int32_t month, int32_t day) {
  if (month < 1 || month > 12) return 0;
  const int32_t m = month <= 2 ? month + 12 : month;
  // In 64 bits with a non-negative remainder: a day set directly may be far outside its month.
  const int64_t w = (int64_t(kMonthTerm[m]) + 30 * m + day - 27) % 7;
  return int32_t(w < 0 ? w + 7 : w);
}

plat::Rect StatusDigitCell(int32_t digit) {
  const int32_t d = std::clamp(digit, 0, 9);
  return plat::Rect{500 + 21 * d, 623, 521 + 21 * d, 644};
}

plat::Rect StatusWeekdayCell(int32_t w) {
  if (w <= 0 || w > 6) return plat::Rect{692, 644, 724, 667};
  return plat::Rect{500 + 32 * (w - 1), 644, 532 + 32 * (w - 1), 667};
}

plat::Rect StatusPlateCell() {
  return plat::Rect{500, 588, 669, 623};
}

void CQuillon::ShowStatusBar(bool on) {
  SetFlag(kFlagStatusBar, on ? 1 : 0);
  if (presetChoices) return;
  if (on && GetFlag(kFlagStatusBarSwitch) == 1 && system.showDate) {
    BuildStatusBar();
  } else {
    HideStatusBar();
  }
}

bool CQuillon::IsStatusBarShown() {
  return GetFlag(kFlagStatusBar) != 0;
}

bool CQuillon::BuildStatusBar() {
  HideStatusBar();
  const int32_t month = GetFlag(kFlagMonth);
  const int32_t day = GetFlag(kFlagDay);
  // Both styles use the same plate.
  [[maybe_unused]] const int32_t style = GetFlag(kFlagMessageStyle) == 1 ? 1 : 0;
  const int32_t weekday = StatusWeekday(month, day);
  if (!AddStatusBarPart(*this, kStatusPlate, 0, kPlateY, StatusPlateCell())) return false;
  // Tens digits above 9 (a month or day of 100 and more) are held to 9 by the cells.
  if (month >= 10)
    AddStatusBarPart(*this, kStatusMonthTens, 1, kPartY, StatusDigitCell(month / 10));
  AddStatusBarPart(*this, kStatusMonthUnits, 22, kPartY, StatusDigitCell(month % 10));
  if (day >= 10) AddStatusBarPart(*this, kStatusDayTens, 56, kPartY, StatusDigitCell(day / 10));
  AddStatusBarPart(*this, kStatusDayUnits, 77, kPartY, StatusDigitCell(day % 10));
  AddStatusBarPart(*this, kStatusWeekday, 116, kPartY, StatusWeekdayCell(weekday));
  return true;
}

void CQuillon::HideStatusBar() {
  for (int32_t sprite : statusBar.sprites)
    if (sprite >= 0) FreeSprite(sprite, 1);
  statusBar = StatusBarState();
}

void CQuillon::SlideStatusBar(int32_t percent, bool outward) {
  const int32_t offset = (outward ? percent : 100 - percent) * kStatusBarFoldWidth / 100;
  for (int i = 0; i < StatusBarState::kPartCount; ++i)
    if (Sprite* s = statusBar.sprites[i] >= 0 ? GetSprite(1, statusBar.sprites[i]) : nullptr)
      s->x = statusBar.baseX[i] - offset;
}

int32_t CQuillon::GetStatusMonth() {
  return GetFlag(kFlagMonth);
}

int32_t CQuillon::GetStatusDay() {
  return GetFlag(kFlagDay);
}

void CQuillon::SetStatusMonth(int32_t value) {
  SetFlag(kFlagMonth, value >= 90 && value <= 99 ? 99 : value);
}

void CQuillon::SetStatusDay(int32_t value) {
  SetFlag(kFlagDay, value);
}

void CQuillon::SetStatusPlace(int32_t place) {
  if (place < 0 || place >= kPlaceCount) {
    errors().ShowByKey("sbInvalidPlaceNo", place);
    place = 0;
  }
  SetFlag(kFlagPlace, place);
}

void CQuillon::SetStatusTime(int32_t time) {
  if (time < 0 || time >= kTimeCount) {
    errors().ShowByKey("sbInvalidTimeNo", time);
    time = 0;
  }
  SetFlag(kFlagTimeOfDay, time);
}
