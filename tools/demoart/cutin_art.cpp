// The cut-in and date-change pictures of the demo: two sweeping bands and two busts for the
// cut-in animation, and a calendar sheet with seven-segment digits, weekday marks and simple
// illustrations for the date page, over a month-coloured page for each month.
#include "tools/demoart/cutin_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/demoart/art_sheet.h"

namespace {

// One pixel; nothing outside the sheet.
void Put(ArtSheet& s, int x, int y, uint32_t c) {
  if (x >= 0 && y >= 0 && x < s.width && y < s.height) s.At(x, y) = c;
}

void Disc(ArtSheet& s, double cx, double cy, double r, uint32_t c) {
  for (int y = int(cy - r); y <= int(cy + r); ++y)
    for (int x = int(cx - r); x <= int(cx + r); ++x)
      if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < r) Put(s, x, y, c);
}

// The hues here are worked out and may run past a channel's range.
uint32_t Argb(int a, int r, int g, int b) { return ArtArgbClamped(a, r, g, b); }

// A band that fades out towards both ends, with slanted stripes of its colour.
void Band(ArtSheet& s, int top, int bottom, int r, int g, int b) {
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < s.width; ++x) {
      const double edge = std::min({x / 120.0, (s.width - 1 - x) / 120.0, 1.0});
      const double across = std::sin(M_PI * (y - top + 0.5) / (bottom - top));
      const bool stripe = ((x + (y - top)) / 24) % 2 == 0;
      const int a = int(235 * edge * std::min(1.0, across * 3.0));
      const int k = stripe ? 40 : 0;
      Put(s, x, y, Argb(a, r + k, g + k, b + k));
    }
}

ArtSheet CutInBase() {
  ArtSheet s(1018, 612);
  Band(s, 20, 286, 200, 60, 70);
  Band(s, 326, 592, 50, 90, 200);
  return s;
}

// A head and shoulders in the hair and clothes colours given.
ArtSheet Bust(int hair, int cloth) {
  ArtSheet s(360, 280);
  const uint32_t skin = Argb(255, 250, 220, 200);
  const uint32_t hairColour = Argb(255, hair >> 16 & 255, hair >> 8 & 255, hair & 255);
  const uint32_t clothColour = Argb(255, cloth >> 16 & 255, cloth >> 8 & 255, cloth & 255);
  for (int y = 190; y < 280; ++y) {
    const int half = 60 + (y - 190) * 4 / 3;
    s.Fill(180 - half, y, 180 + half, y + 1, clothColour);
  }
  Disc(s, 180, 110, 86, hairColour);
  Disc(s, 180, 125, 68, skin);
  s.Fill(110, 40, 250, 85, hairColour);
  Disc(s, 155, 125, 8, Argb(255, 40, 40, 60));
  Disc(s, 205, 125, 8, Argb(255, 40, 40, 60));
  s.Fill(165, 165, 195, 170, Argb(255, 200, 90, 90));
  return s;
}

// Seven segments of a digit in the cell (l, t, w, h).
void Digit(ArtSheet& s, int d, int l, int t, int w, int h, uint32_t c) {
  s.SegmentDigit(d, l + w / 6, t + h / 10, l + w - w / 6, t + h / 2, t + h - h / 10,
                 std::max(2, w / 7), c);
}

// Weekday w (0 Sunday) as w + 1 dots in a row inside the cell; Sundays and holidays in red.
void WeekdayMark(ArtSheet& s, int w, int l, int t, int cw, int ch, bool red) {
  const uint32_t c = red ? Argb(255, 220, 40, 50) : Argb(255, 40, 50, 80);
  s.Fill(l + 4, t + 4, l + cw - 4, t + 8, c);
  const int n = w + 1;
  for (int i = 0; i < n; ++i)
    Disc(s, l + (i + 1) * cw / double(n + 1), t + ch / 2.0, std::min(cw / (2.5 * (n + 1)), 9.0), c);
}

// A simple scene: sky, a hill and a sun or moon, in the hue given.
void Scene(ArtSheet& s, int l, int t, int r, int b, int hue) {
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      const double v = double(y - t) / (b - t);
      const double hill = 0.7 + 0.08 * std::sin((x - l) * 0.012 + hue);
      if (v > hill)
        Put(s, x, y, Argb(255, 60 + hue * 10, 140 - hue * 6, 70 + hue * 5));
      else
        Put(s, x, y, Argb(255, 120 + hue * 12, 170 + hue * 4, 235 - hue * 8));
    }
  Disc(s, l + (r - l) * (0.25 + 0.07 * hue), t + (b - t) * 0.25, (r - l) * 0.08,
       Argb(255, 255, 235 - hue * 10, 150 + hue * 10));
}

// The date page puts the month's tens digit at x 607 and the ones digit at x 671, over the
// right end of the wider illustrations: every illustration ends at x 640 on the page, so the
// digits stand on the page's paper.
constexpr int kIllustrationRight = 640;

ArtSheet DateChip() {
  ArtSheet s(1010, 1010);
  const uint32_t ink = Argb(255, 30, 40, 70);
  // The first illustration, drawn at x 0 of the page from column 301.
  Scene(s, 301, 392, 301 + kIllustrationRight, 1007, 0);
  for (int d = 0; d <= 9; ++d) Digit(s, d, 73 * d, 0, 73, 87, ink);
  for (int i = 0; i < 7; ++i) {
    // Rows of the large weekdays: Monday to Saturday, then Sunday at the right of the second.
    if (i >= 1) WeekdayMark(s, i, 96 * (i - 1), 87, 96, 94, false);
    if (i >= 1) WeekdayMark(s, i, 96 * (i - 1), 181, 96, 94, true);
  }
  WeekdayMark(s, 0, 576, 181, 96, 94, true);
  for (int m = 4; m <= 9; ++m) {
    const int top = 275 + 46 * (m - 4);
    s.Fill(173, top, 252, top + 46, Argb(255, 235, 235, 225));
    Digit(s, m, 190, top + 3, 40, 40, ink);
  }
  for (int d = 1; d <= 31; ++d) {
    const int l = 252 + 49 * ((d - 1) % 10), t = 275 + 39 * ((d - 1) / 10);
    s.Fill(l, t, l + 49, t + 39, Argb(255, 240, 240, 230));
    if (d >= 10) Digit(s, d / 10, l + 2, t + 2, 22, 35, ink);
    Digit(s, d % 10, l + 25, t + 2, 22, 35, ink);
  }
  for (int w = 0; w < 7; ++w) {
    const int t = w == 0 ? 569 : 275 + 49 * (w - 1);
    s.Fill(0, t, 173, t + 49, Argb(255, 240, 240, 230));
    WeekdayMark(s, w, 0, t, 173, 49, w == 0);
  }
  return s;
}

ArtSheet Illustration(int w, int h, int hue) {
  ArtSheet s(w, h);
  Scene(s, 0, 0, w, h, hue);
  return s;
}

// The page of a month: a paper colour turning through the year, a darker header band.
ArtSheet MonthPage(int month) {
  ArtSheet s(1280, 720);
  const double a = (month - 1) * 2.0 * M_PI / 12.0;
  const int r = 200 + int(40 * std::cos(a)), g = 200 + int(40 * std::cos(a - 2.1)),
            b = 200 + int(40 * std::cos(a + 2.1));
  s.Fill(0, 0, 1280, 720, Argb(255, r, g, b));
  s.Fill(0, 0, 1280, 60, Argb(255, r - 90, g - 90, b - 90));
  for (int i = 0; i < month; ++i) Disc(s, 1240 - 30 * i, 30, 10, Argb(255, 250, 250, 250));
  return s;
}

}  // namespace

bool SaveCutInArt(const std::string& dir) {
  bool ok = SaveArtPng(dir + "cutinbase.png", CutInBase());
  ok = SaveArtPng(dir + "CUTIN0000.png", Bust(0x503020, 0x304080)) && ok;
  ok = SaveArtPng(dir + "CUTIN0001.png", Bust(0x202030, 0x903040)) && ok;
  for (int m = 1; m <= 12; ++m)
    ok = SaveArtBmp(dir + "DCBase" + std::to_string(m) + ".bmp", MonthPage(m)) && ok;
  ok = SaveArtPng(dir + "DCChip1.png", DateChip()) && ok;
  // Sizes that hold the rectangles the page cuts from each picture, and the page's x of each
  // picture's column 0 (DCChip6 holds two illustrations; both end well left of the digits).
  const int sizes[7][2] = {{546, 640}, {677, 616}, {525, 620}, {569, 632},
                           {1010, 640}, {611, 555}, {648, 640}};
  const int pageLeft[7] = {90, 0, 118, 22, 0, 3, 0};
  for (int i = 0; i < 7; ++i) {
    ArtSheet picture = Illustration(sizes[i][0], sizes[i][1], i + 1);
    if (i != 4) picture.Fill(kIllustrationRight - pageLeft[i], 0, picture.width, picture.height, 0u);
    ok = SaveArtPng(dir + "DCChip" + std::to_string(i + 2) + ".png", picture) && ok;
  }
  return ok;
}
