// The demo's yes/no question: a veil with a panel over the frozen screen, and one sheet with the
// question pictures (a row each, told apart by their colour and their number of dots), the Yes
// and No buttons (a ring and a cross, the tool has no font) and the do-not-ask box. The backlog's
// background is a dark veil that keeps the scene faintly visible behind the lines.
#include "tools/demoart/query_art.h"

#include <cstdint>

#include "tools/demoart/art_sheet.h"

namespace {

constexpr uint32_t kInk = ArtArgb(255, 40, 36, 60);
constexpr uint32_t kPaper = ArtArgb(255, 236, 230, 214);
constexpr uint32_t kLit = ArtArgb(255, 255, 214, 120);

// A ring of radius r around (cx, cy), 3 pixels thick.
void Ring(ArtSheet& s, int cx, int cy, int r, uint32_t colour) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x) {
      const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d <= r * r && d >= (r - 3) * (r - 3)) s.Fill(x, y, x + 1, y + 1, colour);
    }
}

// A cross whose arms reach r from (cx, cy).
void Cross(ArtSheet& s, int cx, int cy, int r, uint32_t colour) {
  for (int i = -r; i <= r; ++i) {
    s.Fill(cx + i - 1, cy + i - 1, cx + i + 2, cy + i + 2, colour);
    s.Fill(cx + i - 1, cy - i - 1, cx + i + 2, cy - i + 2, colour);
  }
}

// The panel's place on the screen: around the question picture at (507, 234) and the buttons
// below it (Yes at x 515, No at x 675, the do-not-ask box down to y 348).
constexpr int kPanelLeft = 487, kPanelTop = 214, kPanelRight = 793, kPanelBottom = 362;

ArtSheet Base() {
  ArtSheet s(1280, 720);
  s.Fill(0, 0, 1280, 720, ArtArgb(120, 0, 0, 16));
  s.Fill(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, ArtArgb(240, 44, 52, 92));
  s.Frame(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, ArtArgb(255, 200, 190, 150));
  return s;
}

ArtSheet Chips() {
  ArtSheet s(438, 410);
  // Question pictures 0..7, 267 x 26 from y 144: a bar of the question's colour with k + 1 dots.
  for (int k = 0; k < 8; ++k) {
    const int top = 144 + 26 * k;
    s.Cell(0, top, 267, top + 26, ArtArgb(255, 70 + 20 * k, 90, 200 - 15 * k), kPaper);
    for (int i = 0; i <= k; ++i) s.Fill(12 + 14 * i, top + 9, 20 + 14 * i, top + 17, kPaper);
  }
  // Yes (81 x 32) and No (90 x 32): normal above, hover below.
  for (int hover = 0; hover < 2; ++hover) {
    const int top = 144 + 32 * hover;
    const uint32_t fill = hover ? kLit : kPaper;
    s.Cell(267, top, 348, top + 32, fill, kInk);
    Ring(s, 307, top + 16, 11, ArtArgb(255, 40, 140, 60));
    s.Cell(348, top, 438, top + 32, fill, kInk);
    Cross(s, 393, top + 16, 9, ArtArgb(255, 200, 50, 50));
  }
  // The do-not-ask box, 172 x 29: clear on the left, ticked on the right; hover below.
  for (int hover = 0; hover < 2; ++hover) {
    const int top = 352 + 29 * hover;
    for (int ticked = 0; ticked < 2; ++ticked) {
      const int left = 172 * ticked;
      s.Cell(left, top, left + 172, top + 29, hover ? kLit : kPaper, kInk);
      s.Frame(left + 8, top + 6, left + 25, top + 23, kInk);
      if (ticked) s.Fill(left + 12, top + 10, left + 21, top + 19, ArtArgb(255, 40, 140, 60));
      s.Fill(left + 34, top + 13, left + 160, top + 16, kInk);
    }
  }
  return s;
}

ArtSheet BacklogBack() {
  ArtSheet s(1280, 720);
  s.Fill(0, 0, 1280, 720, ArtArgb(200, 8, 10, 24));
  s.Frame(0, 0, 1280, 720, ArtArgb(255, 120, 120, 150));
  return s;
}

}  // namespace

bool SaveQueryArt(const std::string& dir) {
  bool ok = SaveArtPng(dir + "querychip.png", Chips());
  ok = SaveArtPng(dir + "querybase.png", Base()) && ok;
  ok = SaveArtPng(dir + "histback.png", BacklogBack()) && ok;
  return ok;
}
