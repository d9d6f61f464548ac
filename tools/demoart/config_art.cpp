// The demo's configuration screen: one sheet whose chips are cut by the screen's layout (each
// kind of control has a column of looks stacked at its own height: normal, hover, marked or the
// second value and its hover), and one ground per page with the tabs, group frames and slider
// tracks drawn where the screen puts them. The tool has no font, so the pages carry no words.
#include "tools/demoart/config_art.h"

#include <vector>

#include "tools/demoart/art_sheet.h"

namespace {

constexpr uint32_t kInk = ArtArgb(255, 40, 36, 60);
constexpr uint32_t kPaper = ArtArgb(210, 236, 230, 214);
constexpr uint32_t kLit = ArtArgb(235, 255, 214, 120);
constexpr uint32_t kOff = ArtArgb(230, 200, 80, 80);
constexpr uint32_t kOffLit = ArtArgb(240, 240, 130, 120);
constexpr uint32_t kLine = ArtArgb(255, 200, 190, 150);

// A column of looks of one control size: each look one chip height below the one before.
void Looks(ArtSheet& s, int x, int y, int w, int h, std::initializer_list<uint32_t> fills) {
  int top = y;
  for (uint32_t fill : fills) {
    s.Cell(x, top, x + w, top + h, fill, kInk);
    top += h;
  }
}

ArtSheet Chips() {
  ArtSheet s(1024, 720);
  for (int id = 1; id <= 7; ++id) Looks(s, 102 * (id - 1), 0, 102, 48, {kPaper, kLit});
  for (int id = 8; id <= 10; ++id) Looks(s, 714 + 47 * (id - 8), 0, 47, 48, {kPaper, kLit});
  Looks(s, 0, 96, 102, 27, {kPaper, kLit, kConfigArtMarker});
  Looks(s, 0, 310, 235, 36, {kPaper, kLit, kConfigArtMarker});
  Looks(s, 240, 310, 205, 35, {kPaper, kLit, kOff, kOffLit});
  Looks(s, 450, 310, 57, 22, {kPaper, kLit, kOff, kOffLit});
  for (int x : {510, 540, 570}) Looks(s, x, 310, 25, 25, {kPaper, kLit});
  for (int i = 0; i < 5; ++i) {
    const uint32_t own = ArtArgb(255, 80 + 30 * i, 200 - 25 * i, 120 + 20 * i);
    Looks(s, 89 * i, 450, 89, 89, {kPaper, kLit, own});
  }
  // The value digits: dots 2 x 1, one pixel below the chip's top.
  for (int d = 0; d < 10; ++d) s.Digit(d, 912 + 9 * d + 1, 1, 2, 1, kConfigArtDigit);
  s.Fill(918, 58, 936, 83, kConfigArtKnob);
  s.Fill(918, 83, 936, 108, kConfigArtKnobDragged);
  // The text preview's sample window, drawn at the chosen opacity.
  s.Cell(0, 177, 910, 306, ArtArgb(255, 16, 24, 64), kLine);
  return s;
}

struct Track {
  int left, top, right;
};

ArtSheet Page(int page, uint32_t ground) {
  ArtSheet s(1280, 720);
  s.Fill(0, 0, 1280, 720, ground);
  s.Frame(0, 0, 1280, 720, kLine);
  // The shown page's tab, which is no button.
  const int tabLeft = 684 + 136 * page;
  s.Cell(tabLeft, 17, tabLeft + 102, 65, kLit, kInk);
  s.Fill(0, 640, 1280, 642, kLine);  // above the hint lines
  std::vector<Track> tracks;
  if (page == 1) {
    for (int top : {278, 362, 110, 194, 446}) tracks.push_back({993, top, 1211});
    s.Frame(300, 440, 630, 478, kLine);  // the font name's box between its arrows
  } else if (page == 2) {
    for (int top : {257, 321, 386, 450, 516, 580}) tracks.push_back({307, top, 578});
    for (int top : {100, 155, 210, 265, 320}) tracks.push_back({1007, top, 1197});
  } else if (page == 3) {
    for (int row = 0; row < 9; ++row) s.Frame(200, 100 + 56 * row, 1080, 148 + 56 * row, kLine);
  }
  for (const Track& t : tracks) s.Fill(t.left, t.top + 11, t.right, t.top + 14, kLine);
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
