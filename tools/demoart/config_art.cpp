// The demo's configuration screen: one sheet holding every control's looks with its words, where
// the screen's control table (app/config_controls.h) cuts them, and one picture per page with
// the page's title tab, the names of its rows, its group frames and its slider tracks.
#include "tools/demoart/config_art.h"

#include <cstddef>
#include <string>
#include <vector>

#include "app/config_controls.h"
#include "screens/config_settings.h"
#include "tools/demoart/art_sheet.h"
#include "tools/demoart/art_text.h"

namespace {

constexpr uint32_t kInk = ArtArgb(255, 40, 36, 60);
constexpr uint32_t kPaper = ArtArgb(235, 236, 230, 214);
constexpr uint32_t kLit = ArtArgb(245, 255, 214, 120);
constexpr uint32_t kOff = ArtArgb(235, 200, 80, 80);
constexpr uint32_t kOffLit = ArtArgb(245, 240, 130, 120);
constexpr uint32_t kLine = ArtArgb(255, 200, 190, 150);
constexpr uint32_t kWords = ArtArgb(255, 236, 230, 214);
constexpr uint32_t kDim = ArtArgb(255, 170, 164, 190);

// The words of a control on the sheet: its label, and a switch's label for its second value.
struct Words {
  int page;
  int32_t id;
  const char* first;
  const char* second;
};

const Words kWordsTable[] = {
    {-1, 1, "General", ""}, {-1, 2, "Text", ""}, {-1, 3, "Sound", ""}, {-1, 4, "Shortcut", ""},
    {-1, 5, "Default", ""}, {-1, 6, "Save", ""}, {-1, 7, "Load", ""}, {-1, 8, "Close", ""},
    {-1, 9, "Title", ""}, {-1, 10, "Quit", ""},
    // General: the option pairs, the question switches (asked / not asked) and the right button.
    {0, 11, "Window", ""}, {0, 13, "Full screen", ""}, {0, 16, "Show", ""}, {0, 17, "Skip", ""},
    {0, 18, "Show", ""}, {0, 19, "Skip", ""}, {0, 20, "Keep on", ""}, {0, 21, "Stop", ""},
    {0, 22, "Keep on", ""}, {0, 23, "Stop", ""}, {0, 24, "On", ""}, {0, 25, "Off", ""},
    {0, 26, "Yes", ""}, {0, 27, "No", ""}, {0, 30, "On", ""}, {0, 31, "Off", ""},
    {0, 35, "Save", ""}, {0, 36, "Load", ""}, {0, 37, "Quick save", ""},
    {0, 38, "Quick load", ""}, {0, 39, "Overwrite", ""}, {0, 40, "Back to title", ""},
    {0, 41, "Quit", ""}, {0, 42, "Default settings", ""}, {0, 43, "Copy a save", ""},
    {0, 44, "Move a save", ""}, {0, 45, "Delete a save", ""}, {0, 46, "Reset all data", ""},
    {0, 47, "Jump from backlog", ""}, {0, 49, "Hide window", ""},
    {0, 51, "Hide and show window", ""}, {0, 52, "Settings", ""}, {0, 53, "Save screen", ""},
    {0, 54, "Load screen", ""}, {0, 55, "Skip", ""}, {0, 56, "Auto mode", ""},
    // Text.
    {1, 11, "No", ""}, {1, 12, "Yes", ""}, {1, 13, "On", ""}, {1, 14, "Off", ""},
    {1, 15, "On", ""}, {1, 16, "Off", ""}, {1, 17, "Thin", ""}, {1, 18, "Thick", ""},
    {1, 19, "On", ""}, {1, 20, "Off", ""}, {1, 21, "<", ""}, {1, 22, ">", ""},
    // Sound: channel and voice switches (on / off), test buttons, pairs, the system voice.
    {2, 11, "On", "Off"}, {2, 12, "On", "Off"}, {2, 13, "On", "Off"}, {2, 14, "On", "Off"},
    {2, 15, "On", "Off"}, {2, 16, "On", "Off"}, {2, 31, "On", "Off"}, {2, 32, "On", "Off"},
    {2, 33, "On", "Off"}, {2, 34, "On", "Off"}, {2, 35, "On", "Off"},
    {2, 21, "Yes", ""}, {2, 22, "No", ""}, {2, 23, "Yes", ""}, {2, 24, "No", ""},
    {2, 26, "Yuki", ""}, {2, 27, "Sora", ""}, {2, 28, "Tomo", ""}, {2, 29, "Ren", ""},
    {2, 25, "Anyone", ""},
};

const Words* WordsOf(const ConfigControl& c) {
  for (const Words& w : kWordsTable)
    if (w.page == c.page && w.id == c.id) return &w;
  return nullptr;
}

int LabelHeight(const ConfigControl& c) {
  const int h = c.hit.height();
  return h >= 40 ? 18 : h >= 30 ? 16 : h >= 25 ? 15 : 13;
}

// A play mark: a small triangle pointing right (or left), centred in the cell.
void Triangle(ArtSheet& s, plat::Rect r, bool left, uint32_t colour) {
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  for (int dy = -6; dy <= 6; ++dy) {
    const int len = 10 - (dy < 0 ? -dy : dy) * 10 / 6;
    if (left) s.Fill(cx + 5 - len, cy + dy, cx + 5, cy + dy + 1, colour);
    else s.Fill(cx - 5, cy + dy, cx - 5 + len, cy + dy + 1, colour);
  }
}

// A question switch: a box, ticked while the question is asked, and the question's name.
void QuestionLook(ArtSheet& s, plat::Rect r, const char* words, bool asked, bool lit) {
  s.Cell(r.left, r.top, r.right, r.bottom, lit ? kLit : asked ? kPaper : ArtArgb(200, 120, 116, 140),
         kInk);
  const int box = r.left + 7, top = (r.top + r.bottom) / 2 - 7;
  s.Cell(box, top, box + 14, top + 14, ArtArgb(255, 250, 248, 240), kInk);
  if (asked)
    for (int i = 0; i < 4; ++i) {
      s.Fill(box + 3 + i, top + 6 + i, box + 5 + i, top + 8 + i, kInk);  // the tick's short arm
      s.Fill(box + 6 + i, top + 8 - 2 * i, box + 8 + i, top + 10 - 2 * i, kInk);
    }
  ArtLabel(s, box + 18, r.top, r.right - 2, r.bottom, words, kInk, {15, true, ArtAlign::kLeft});
}

void DrawControl(ArtSheet& s, const ConfigControl& c) {
  const Words* w = WordsOf(c);
  const char* first = w ? w->first : "";
  const char* second = w && w->second[0] ? w->second : first;
  auto look = [&](int n, bool alt) { return ConfigChipRect(c, n, alt); };
  auto cell = [&](plat::Rect r, uint32_t fill, const char* words, uint32_t ink) {
    s.Cell(r.left, r.top, r.right, r.bottom, fill, kInk);
    if (c.kind == ConfigControlKind::kTest || c.kind == ConfigControlKind::kArrow) {
      Triangle(s, r, words[0] == '<', ink);
      return;
    }
    ArtLabel(s, r.left, r.top, r.right, r.bottom, words, ink, {LabelHeight(c), true, ArtAlign::kCentre});
  };
  switch (c.kind) {
    case ConfigControlKind::kQuestion:
      QuestionLook(s, look(0, false), first, true, false);
      QuestionLook(s, look(1, false), first, true, true);
      QuestionLook(s, look(0, true), first, false, false);
      QuestionLook(s, look(1, true), first, false, true);
      return;
    case ConfigControlKind::kSoundSwitch:
      cell(look(0, false), ArtArgb(235, 120, 190, 130), first, kInk);
      cell(look(1, false), kLit, first, kInk);
      cell(look(0, true), kOff, second, kInk);
      cell(look(1, true), kOffLit, second, kInk);
      return;
    default:
      break;
  }
  cell(look(0, false), kPaper, first, kInk);
  cell(look(1, false), kLit, first, kInk);
  if (ConfigLookCount(c.kind) == 3) cell(look(2, false), kConfigArtMarker, first, kWords);
}

// A value digit in its cell, light on the page's dark ground, in the labels' face at the cell's
// height: the rectangle reaches past the cell so that the digit is not shrunk to the cell's
// air, and the digit stands in the middle of it.
void ValueDigit(ArtSheet& s, int d, int x) {
  ArtLabel(s, x - 3, 0, x + kConfigDigitWidth + 3, kConfigDigitHeight, std::to_string(d),
           kConfigArtDigit, {kConfigDigitHeight + 3, false});
}

// The "%" after a slider's three value digits, whose first cell starts at x and whose top is y.
void PercentSign(ArtSheet& s, int x, int y) {
  const int right = x + 3 * kConfigDigitWidth;
  ArtLabel(s, right, y - 1, right + 14, y + kConfigDigitHeight, "%", kConfigArtDigit,
           {12, true, ArtAlign::kLeft});
}

// What a slider's number counts, in small words before it (the number stands at x, y).
void Unit(ArtSheet& s, int x, int y, const char* words) {
  ArtLabel(s, x - 240, y - 2, x - 4, y + kConfigDigitHeight, words, kDim,
           {15, false, ArtAlign::kRight});
}

ArtSheet Chips() {
  ArtSheet s(kConfigSheetWidth, ConfigSheetHeight());
  for (const ConfigControl& c : kConfigControls) DrawControl(s, c);
  for (int d = 0; d < 10; ++d) ValueDigit(s, d, 912 + kConfigDigitWidth * d);
  s.Fill(918, 58, 936, 83, kConfigArtKnob);
  s.Fill(918, 83, 936, 108, kConfigArtKnobDragged);
  // The text preview's sample window, drawn at the chosen opacity.
  s.Cell(0, 177, 910, 306, ArtArgb(255, 16, 24, 64), kLine);
  return s;
}

struct Track {
  int left, top, right;
  const char* name;
  const char* low;   // the words at the track's left end
  const char* high;  // and at its right end
};

struct Row {
  int top;
  const char* name;
};

// Row names right-aligned against their controls, in the page's light ink.
void RowNames(ArtSheet& s, int right, int height, const std::vector<Row>& rows) {
  for (const Row& r : rows)
    ArtLabel(s, 20, r.top, right, r.top + height, r.name, kWords, {17, true, ArtAlign::kRight});
}

void Heading(ArtSheet& s, int left, int top, const char* words) {
  ArtLabel(s, left, top, left + 400, top + 26, words, kLit, {18, true, ArtAlign::kLeft});
}

ArtSheet Page(int page, uint32_t ground) {
  ArtSheet s(1280, 720);
  s.Fill(0, 0, 1280, 720, ground);
  s.Frame(0, 0, 1280, 720, kLine);
  // The shown page's tab, which is no button.
  const char* const tabs[] = {"General", "Text", "Sound", "Shortcut"};
  const int tabLeft = 684 + 136 * page;
  s.Cell(tabLeft, 17, tabLeft + 102, 65, kLit, kInk);
  ArtLabel(s, tabLeft, 17, tabLeft + 102, 65, tabs[page], kInk, {18, true, ArtAlign::kCentre});
  ArtLabel(s, 20, 17, 200, 65, "Settings", kWords, {24, true, ArtAlign::kLeft});
  s.Fill(0, 640, 1280, 642, kLine);  // above the hint lines
  // The hint lines are black: they stand on paper.
  s.Cell(392, 652, 1070, 708, ArtArgb(255, 236, 230, 214), kLine);
  std::vector<Track> tracks;
  if (page == 0) {
    RowNames(s, 390, 27,
             {{100, "Screen"}, {170, "Screen effects"}, {241, "Effects while skipping"},
              {312, "Auto mode after a choice"}, {382, "Skip after a choice"},
              {452, "Auto save at choices"}, {523, "A click stops auto mode"},
              {594, "Counter mark"}});
    Heading(s, 692, 97, "Ask before");
    Heading(s, 692, 430, "Right click");
  } else if (page == 1) {
    RowNames(s, 376, 27,
             {{110, "Skip unread text"}, {174, "Colour read text"}, {254, "Smooth letters"},
              {318, "Text outline"}, {382, "Text shadow"}});
    RowNames(s, 305, 25, {{446, "Font"}});
    tracks = {{993, 110, 1211, "Text speed", "Slow", "Fast"},
              {993, 194, 1211, "Voiced text speed", "Slow", "Fast"},
              {993, 278, 1211, "Auto wait", "Long", "Short"},
              {993, 362, 1211, "Voiced auto wait", "Long", "Short"},
              {993, 446, 1211, "Window opacity", "Clear", "Solid"}};
    PercentSign(s, 1204, 433);  // the window's opacity
    for (int y : {97, 181}) Unit(s, 1204, y, "frames per letter");
    for (int y : {265, 349}) Unit(s, 1204, y, "frames (60 a second)");
    // The font's name is written black between its arrows: it stands on paper.
    s.Cell(346, 442, 588, 476, ArtArgb(255, 236, 230, 214), kLine);
  } else if (page == 2) {
    RowNames(s, 390, 27, {{115, "Voice stops on click"}, {174, "Replayed voice loops"}});
    RowNames(s, 176, 22,
             {{257, "Music"}, {321, "Effects"}, {386, "System"}, {450, "Movies"},
              {516, "Voices"}, {580, "Ambience"}});
    tracks = {{307, 257, 578, "", "", ""}, {307, 321, 578, "", "", ""},
              {307, 386, 578, "", "", ""}, {307, 450, 578, "", "", ""},
              {307, 516, 578, "", "", ""}, {307, 580, 578, "", "", ""},
              {1007, 100, 1197, "", "", ""}, {1007, 155, 1197, "", "", ""},
              {1007, 210, 1197, "", "", ""}, {1007, 265, 1197, "", "", ""},
              {1007, 320, 1197, "", "", ""}};
    // Every volume is a percentage.
    for (int y : {244, 308, 373, 438, 504, 568}) PercentSign(s, 575, y);
    for (int y : {98, 153, 208, 263, 318}) PercentSign(s, 1211, y);
    Heading(s, 700, 66, "Character voices");
    const char* const voices[] = {"Yuki", "Sora", "Tomo", "Ren", "Others"};
    for (int k = 0; k < 5; ++k)
      ArtLabel(s, 690, 99 + 55 * k, 852, 121 + 55 * k, voices[k], kWords,
               {17, true, ArtAlign::kRight});
    Heading(s, 673, 492, "System voice");
  } else if (page == 3) {
    const char* const keys[9][2] = {
        {"Enter, left click", "Next page"},       {"Ctrl (hold)", "Skip"},
        {"Backspace", "Auto mode"},               {"Space", "Hide the window"},
        {"Tab, wheel up", "Backlog"},             {"F3 / F4", "Quick save / quick load"},
        {"F9", "Settings"},                       {"Esc", "Menu"},
        {"F1", "Window or full screen"}};
    for (int row = 0; row < 9; ++row) {
      const int top = 100 + 56 * row;
      s.Frame(200, top, 1080, top + 48, kLine);
      ArtLabel(s, 220, top, 600, top + 48, keys[row][0], kLit, {18, true, ArtAlign::kLeft});
      ArtLabel(s, 620, top, 1060, top + 48, keys[row][1], kWords, {18, false, ArtAlign::kLeft});
    }
  }
  for (const Track& t : tracks) {
    s.Fill(t.left, t.top + 11, t.right, t.top + 14, kLine);
    if (t.name[0]) {
      ArtLabel(s, 660, t.top, t.left - 16, t.top + 25, t.name, kWords, {17, true, ArtAlign::kRight});
      ArtLabel(s, t.left - 9, t.top + 24, t.left + 80, t.top + 42, t.low, kDim,
               {13, false, ArtAlign::kLeft});
      ArtLabel(s, t.right - 80, t.top + 24, t.right + 9, t.top + 42, t.high, kDim,
               {13, false, ArtAlign::kRight});
    }
  }
  return s;
}

}  // namespace

bool SaveConfigArt(const std::string& dir) {
  bool ok = SaveArtPng(dir + "CfgChip.png", Chips());
  ok = SaveArtPng(dir + "CFGGen.png", Page(0, kConfigArtGeneralPage)) && ok;
  ok = SaveArtPng(dir + "CFGTxt.png", Page(1, kConfigArtTextPage)) && ok;
  ok = SaveArtPng(dir + "CFGSnd.png", Page(2, ArtArgb(255, 40, 70, 60))) && ok;
  ok = SaveArtPng(dir + "CFGSht.png", Page(3, ArtArgb(255, 70, 60, 40))) && ok;
  return ok;
}
