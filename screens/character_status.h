// The character status screen, game stage 30: eleven profile pages chosen by tabs, each with its
// background, a portrait that grows onto its place, ten profile lines and up to five gauges, all
// switched by the page's script flags.
#pragma once

#include <cstdint>

#include "app/image_slots.h"
#include "app/stage.h"
#include "platform/window/window.h"
#include "screens/status_screen_state.h"

class CQuillon;

// Sub-states of stage 30.
constexpr int32_t kStatusEnter = 0;
constexpr int32_t kStatusRun = 100;
constexpr int32_t kStatusBuildPage = 200;
constexpr int32_t kStatusLeave = 900;

constexpr int32_t kStatusPages = 11;
constexpr int32_t kStatusLines = 10;
constexpr int32_t kStatusGauges = 5;
constexpr int32_t kStatusPips = 5;
constexpr uint32_t kStatusPortraitFrames = 30;

// The profile-line picture of page p's line k: the index into line k's picture table, taking
// the alternative row the line's flag value names (lines 5..9 of pages 1..10; a value that
// names no row of the page takes the page's own row, as 0 does).
int32_t StatusLineIndex(int32_t page, int32_t line, int32_t flagValue);
// The script flag that switches line k of page p (95 + 10p + k), and the one of gauge g's level
// (105 + 10p + g).
constexpr int32_t StatusLineFlag(int32_t page, int32_t line) { return 95 + 10 * page + line; }
constexpr int32_t StatusGaugeFlag(int32_t page, int32_t gauge) { return 105 + 10 * page + gauge; }
// Index[1] of the page's row: 0 a male page (four gauges), 1 a female page (five).
bool StatusPageIsFemale(int32_t page);
int32_t StatusGaugeCount(int32_t page);
// The one pip marked at a level: pip level - 1; none (-1) for 0 or above five.
constexpr int32_t StatusMarkedPip(int32_t level) {
  return level >= 1 && level <= kStatusPips ? level - 1 : -1;
}

// The profile lines' picture tables, as the status sheets lay them out: every line's pictures
// one after another in cells of 256 x 24, three to a row from y 112 down, line 0 first.
constexpr int32_t kStatusLineCells[kStatusLines] = {11, 2, 11, 11, 4, 14, 16, 12, 13, 14};
constexpr int32_t kStatusLineCellWidth = 256, kStatusLineCellHeight = 24;
constexpr int32_t kStatusLineCellsTop = 112;
// The cell of line k's picture index; an empty rectangle for an index the table lacks.
constexpr plat::Rect StatusLineSource(int32_t line, int32_t index) {
  if (line < 0 || line >= kStatusLines || index < 0 || index >= kStatusLineCells[line])
    return plat::Rect{0, 0, 0, 0};
  int32_t cell = index;
  for (int32_t k = 0; k < line; ++k) cell += kStatusLineCells[k];
  const int32_t left = (cell % 3) * kStatusLineCellWidth;
  const int32_t top = kStatusLineCellsTop + (cell / 3) * kStatusLineCellHeight;
  return plat::Rect{left, top, left + kStatusLineCellWidth, top + kStatusLineCellHeight};
}

// Page layout: the title's place and cell, the portrait's cell and top-left place, and the
// places of the lines and gauges.
constexpr int32_t kStatusTitleX[kStatusPages] = {301, 347, 395, 449, 496, 535,
                                                 575, 615, 655, 695, 742};
constexpr int32_t kStatusTitleY = 53;
constexpr plat::Rect StatusTitleSource(int32_t page) {
  return plat::Rect{58 * page, 81, 58 * page + 58, 108};
}
constexpr plat::Rect kStatusPortraitSource[kStatusPages] = {
    {693, 0, 819, 514}, {0, 0, 242, 518},     {0, 518, 171, 1019}, {242, 0, 563, 519},
    {819, 0, 988, 519}, {563, 0, 693, 513},   {171, 519, 325, 1007}, {325, 519, 493, 1022},
    {875, 482, 1024, 998}, {493, 519, 619, 1022}, {619, 514, 764, 1022}};
constexpr plat::Point kStatusPortraitPlace[kStatusPages] = {
    {117, 86}, {67, 82}, {89, 99},  {19, 81},  {115, 81}, {120, 87},
    {106, 112}, {102, 97}, {110, 84}, {120, 97}, {105, 92}};
// Page 8's portrait lies on the button sheet.
constexpr int32_t StatusPortraitSlot(int32_t page) {
  return page == 8 ? kScreenChipSlot : kStatusPortraitSlot;
}
constexpr int32_t kStatusLineX = 500, kStatusLineY = 93, kStatusLineStep = 30;
constexpr int32_t kStatusGaugeX = 504, kStatusGaugeY = 396, kStatusGaugeStep = 30;
constexpr int32_t kStatusPipStep = 61;
constexpr plat::Rect StatusPipSource(int32_t pip, bool marked) {
  return plat::Rect{638 + 41 * pip, marked ? 80 : 54, 679 + 41 * pip, marked ? 106 : 80};
}

// The screen's buttons for page 0..8 in a context of their own, the page's own tab left out;
// another page adds nothing.
void AddStatusButtons(CQuillon& app, int32_t page);

// Stage 30: one frame of the screen: the picture set, the page built from its flags, the tabs
// and the way back to the scene.
class StatusStage : public Stage {
 public:
  explicit StatusStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  void SetButtons(int32_t page) override { AddStatusButtons(m_app, page); }
  const StatusScreenState& State() const { return m_state; }

 private:
  CQuillon& m_app;
  StatusScreenState m_state;
};

// Registers the status screen as the handler of stage 30; the object registered.
StatusStage& AttachStatusScreen(CQuillon& app);
