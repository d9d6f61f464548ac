// The demo's save and load screen: a frame over a see-through left half, and one sheet holding
// every chip the page cuts out: mode labels, page tabs, slot plates with their hover look, date
// and play-time digits in a block font (the tool has no font), route marks, the latest-save mark
// and the operation buttons and labels.
#include "tools/demoart/save_load_art.h"

#include <cstdint>

#include "tools/demoart/art_sheet.h"

namespace {

constexpr uint32_t kInk = ArtArgb(255, 40, 36, 60);
constexpr uint32_t kPaper = ArtArgb(255, 236, 230, 214);
constexpr uint32_t kLit = ArtArgb(255, 255, 214, 120);

ArtSheet Base() {
  ArtSheet s(1280, 720);
  // The left half lets the saved screen behind the page show through a light veil.
  s.Fill(0, 0, 1280, 720, ArtArgb(96, 20, 24, 48));
  s.Fill(790, 0, 1280, 720, ArtArgb(235, 44, 52, 92));
  s.Fill(0, 0, 1280, 80, ArtArgb(235, 44, 52, 92));
  s.Fill(0, 640, 1280, 720, ArtArgb(235, 44, 52, 92));
  s.Frame(0, 0, 1280, 720, ArtArgb(255, 200, 190, 150));
  s.Frame(196, 650, 360, 704, ArtArgb(255, 200, 190, 150));  // the play time's box
  return s;
}

ArtSheet Chips() {
  ArtSheet s(1280, 720);
  // Buttons whose looks are cut at their own screen places, hover one height below (or above
  // for the tabs): close, title, quit, configuration, mode switch, copy, move, delete.
  const int bottom[][2] = {{1206, 1253}, {1146, 1193}, {1086, 1133}, {904, 951}, {964, 1011},
                           {1024, 1071}};
  for (const auto& b : bottom) {
    s.Cell(b[0], 608, b[1], 656, kPaper, kInk);
    s.Cell(b[0], 656, b[1], 704, kPaper, kInk);
    s.Cell(b[0], 704, b[1], 720, kLit, kInk);
  }
  for (int p = 0; p < 20; ++p) {
    const int left = 514 + 37 * p;
    s.Cell(left, 0, left + 37, 26, kLit, kInk);     // hover, above
    s.Cell(left, 26, left + 37, 63, kPaper, kInk);  // normal
    s.Digit(p % 10, left + 12, 35, 4, kInk);
  }
  s.Cell(210, 17, 312, 65, kPaper, kInk);  // switch: save look, then load look beside it
  s.Cell(312, 17, 414, 65, ArtArgb(255, 200, 220, 236), kInk);
  s.Cell(346, 17, 448, 65, kPaper, kInk);  // configuration
  s.Cell(210, 65, 448, 113, kLit, kInk);
  for (int r = 0; r < 8; ++r) {
    const int top = 98 + 67 * r;
    s.Frame(809, top, 1254, top + 56, kLit);  // a row's hover look
    s.Cell(883, top + 9, 938, top + 24, kPaper, kInk);                  // unprotected
    s.Cell(883, top + 24, 938, top + 39, kLit, kInk);                   // its hover
    s.Cell(938, top + 9, 993, top + 24, ArtArgb(255, 220, 90, 90), kInk);  // protected
    s.Cell(938, top + 24, 993, top + 39, kLit, kInk);
  }
  // The page's own chips.
  s.Cell(0, 0, 445, 56, ArtArgb(230, 236, 230, 214), kInk);  // slot plate
  s.Cell(0, 166, 445, 222, ArtArgb(150, 120, 200, 120), ArtArgb(255, 40, 140, 40));  // move source
  s.Cell(0, 224, 445, 280, ArtArgb(150, 120, 160, 220), ArtArgb(255, 40, 80, 180));  // copy source
  s.Cell(445, 0, 578, 40, ArtArgb(255, 70, 120, 200), kPaper);   // "save" label
  s.Cell(445, 40, 578, 80, ArtArgb(255, 200, 120, 70), kPaper);  // "load" label
  for (int p = 0; p < 20; ++p) {
    s.Cell(36 * p, 288, 36 * p + 36, 325, kLit, kInk);  // the current page's tab
    s.Digit(p % 10, 36 * p + 12, 297, 4, kInk);
  }
  for (int d = 0; d < 10; ++d) {
    s.Digit(d, 445 + 13 * d + 2, 110, 3, kInk);           // date digits, 13 x 18
    s.Digit(d, 445 + 15 * d + 2, 82, 4, kPaper);          // play-time digits, 15 x 29
  }
  s.Cell(445, 127, 487, 143, ArtArgb(255, 230, 60, 60), kPaper);  // latest-save mark
  for (int k = 0; k < 8; ++k) {
    const uint32_t hue = ArtArgb(255, 60 + 24 * k, 200 - 18 * k, 90 + 20 * k);
    s.Cell(53 + 61 * k, 489, 114 + 61 * k, 528, hue, kInk);  // route marks 1..8
    s.Digit(k + 1, 53 + 61 * k + 24, 496, 4, kInk);
  }
  for (int k = 0; k < 3; ++k) s.Cell(791 + 47 * k, 144, 838 + 47 * k, 192, kLit, kInk);
  return s;
}

}  // namespace

bool SaveSaveLoadArt(const std::string& dir) {
  bool ok = SaveArtPng(dir + "SLBase.png", Base());
  ok = SaveArtPng(dir + "SLChip.png", Chips()) && ok;
  return ok;
}
