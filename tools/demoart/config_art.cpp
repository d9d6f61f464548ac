// The demo's configuration screen: one sheet whose chips are cut by the screen's layout (each
// kind of control has a column of looks stacked at its own height: normal, hover, marked or the
// second value and its hover), and one ground per page with the tabs, group frames and slider
// tracks drawn where the screen puts them. The tool has no font, so the pages carry no words.
#include "tools/demoart/config_art.h"

#include <algorithm>
#include <vector>

#include "tools/demoart/art_files.h"

namespace {

struct Sheet {
  int width, height;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB
  Sheet(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
  void Fill(int l, int t, int r, int b, uint32_t colour) {
    for (int y = std::max(t, 0); y < std::min(b, height); ++y)
      for (int x = std::max(l, 0); x < std::min(r, width); ++x)
        pixels[size_t(y) * size_t(width) + size_t(x)] = colour;
  }
  void Frame(int l, int t, int r, int b, uint32_t colour) {
    Fill(l, t, r, t + 2, colour);
    Fill(l, b - 2, r, b, colour);
    Fill(l, t, l + 2, b, colour);
    Fill(r - 2, t, r, b, colour);
  }
  void Cell(int l, int t, int r, int b, uint32_t fill, uint32_t frame) {
    Fill(l, t, r, b, fill);
    Frame(l, t, r, b, frame);
  }
  // Digit d of a 3 x 5 block font, its corner at (x, y).
  void Digit(int d, int x, int y, uint32_t colour) {
    static const char* const kRows[10][5] = {
        {"###", "# #", "# #", "# #", "###"}, {" # ", "## ", " # ", " # ", "###"},
        {"###", "  #", "###", "#  ", "###"}, {"###", "  #", "###", "  #", "###"},
        {"# #", "# #", "###", "  #", "  #"}, {"###", "#  ", "###", "  #", "###"},
        {"###", "#  ", "###", "# #", "###"}, {"###", "  #", "  #", "  #", "  #"},
        {"###", "# #", "###", "# #", "###"}, {"###", "# #", "###", "  #", "###"}};
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (kRows[d][row][col] == '#') Fill(x + 2 * col, y + row + 1, x + 2 * col + 2, y + row + 2, colour);
  }
};

constexpr uint32_t Argb(int a, int r, int g, int b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

constexpr uint32_t kInk = Argb(255, 40, 36, 60);
constexpr uint32_t kPaper = Argb(210, 236, 230, 214);
constexpr uint32_t kLit = Argb(235, 255, 214, 120);
constexpr uint32_t kOff = Argb(230, 200, 80, 80);
constexpr uint32_t kOffLit = Argb(240, 240, 130, 120);
constexpr uint32_t kLine = Argb(255, 200, 190, 150);

// A column of looks of one control size: each look one chip height below the one before.
void Looks(Sheet& s, int x, int y, int w, int h, std::initializer_list<uint32_t> fills) {
  int top = y;
  for (uint32_t fill : fills) {
    s.Cell(x, top, x + w, top + h, fill, kInk);
    top += h;
  }
}

Sheet Chips() {
  Sheet s(1024, 720);
  for (int id = 1; id <= 7; ++id) Looks(s, 102 * (id - 1), 0, 102, 48, {kPaper, kLit});
  for (int id = 8; id <= 10; ++id) Looks(s, 714 + 47 * (id - 8), 0, 47, 48, {kPaper, kLit});
  Looks(s, 0, 96, 102, 27, {kPaper, kLit, kConfigArtMarker});
  Looks(s, 0, 310, 235, 36, {kPaper, kLit, kConfigArtMarker});
  Looks(s, 240, 310, 205, 35, {kPaper, kLit, kOff, kOffLit});
  Looks(s, 450, 310, 57, 22, {kPaper, kLit, kOff, kOffLit});
  for (int x : {510, 540, 570}) Looks(s, x, 310, 25, 25, {kPaper, kLit});
  for (int i = 0; i < 5; ++i) {
    const uint32_t own = Argb(255, 80 + 30 * i, 200 - 25 * i, 120 + 20 * i);
    Looks(s, 89 * i, 450, 89, 89, {kPaper, kLit, own});
  }
  for (int d = 0; d < 10; ++d) s.Digit(d, 912 + 9 * d + 1, 0, kConfigArtDigit);
  s.Fill(918, 58, 936, 83, kConfigArtKnob);
  s.Fill(918, 83, 936, 108, kConfigArtKnobDragged);
  // The text preview's sample window, drawn at the chosen opacity.
  s.Cell(0, 177, 910, 306, Argb(255, 16, 24, 64), kLine);
  return s;
}

struct Track {
  int left, top, right;
};

Sheet Page(int page, uint32_t ground) {
  Sheet s(1280, 720);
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

bool SavePng(const std::string& path, const Sheet& s) {
  return SaveArtPng(path, s.pixels.data(), s.width, s.height);
}

}  // namespace

bool SaveConfigArt(const std::string& dir) {
  bool ok = SavePng(dir + "CfgChip.png", Chips());
  ok = SavePng(dir + "CFGGen.png", Page(0, kConfigArtGeneralPage)) && ok;
  ok = SavePng(dir + "CFGTxt.png", Page(1, kConfigArtTextPage)) && ok;
  ok = SavePng(dir + "CFGSnd.png", Page(2, Argb(255, 40, 70, 60))) && ok;
  ok = SavePng(dir + "CFGSht.png", Page(3, Argb(255, 70, 60, 40))) && ok;
  return ok;
}
