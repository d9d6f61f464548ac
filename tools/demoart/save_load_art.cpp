// The demo's save and load screen: opaque bands for the slot list, the header and the footer
// around a see-through left half with the play time's box
// and the hint area, and one sheet holding every chip the page cuts out: mode labels, page tabs,
// slot plates with their hover frame, date and play-time digits, route marks, the latest-save
// mark, the protect switches, and the function and operation buttons with their words.
#include "tools/demoart/save_load_art.h"

#include <cstdint>
#include <string>

#include "tools/demoart/art_sheet.h"
#include "tools/demoart/art_text.h"

namespace {

constexpr uint32_t kInk = ArtArgb(255, 40, 36, 60);
constexpr uint32_t kPaper = ArtArgb(255, 236, 230, 214);
constexpr uint32_t kLit = ArtArgb(255, 255, 214, 120);
constexpr uint32_t kLine = ArtArgb(255, 200, 190, 150);
constexpr uint32_t kBand = ArtArgb(255, 44, 52, 92);

ArtSheet Base() {
  ArtSheet s(1280, 720);
  // The left half lets the saved screen behind the page show through a light veil.
  s.Fill(0, 0, 1280, 720, ArtArgb(96, 20, 24, 48));
  s.Fill(790, 0, 1280, 720, kBand);
  s.Fill(0, 0, 1280, 80, kBand);
  s.Fill(0, 640, 1280, 720, kBand);
  s.Frame(0, 0, 1280, 720, kLine);
  // The play time: its words, its box and the colons between the digit pairs.
  ArtLabel(s, 40, 650, 192, 704, "Play time", kPaper, {18, true, ArtAlign::kRight});
  s.Frame(196, 650, 360, 704, kLine);
  for (int x : {249, 309}) {
    s.Fill(x, 672, x + 4, 676, kPaper);
    s.Fill(x, 686, x + 4, 690, kPaper);
  }
  // Where the rows stand: an empty slot shows only this (a used one covers it with its plate).
  for (int r = 0; r < 8; ++r) {
    const int top = 98 + 67 * r;
    s.Frame(809, top, 1254, top + 56, ArtArgb(255, 90, 96, 140));
    ArtLabel(s, 809, top, 1254, top + 56, "Empty", ArtArgb(255, 120, 126, 170), {18, false});
  }
  // The hint lines are black: they stand on paper.
  s.Cell(392, 656, 892, 706, kPaper, kLine);
  return s;
}

// A button's normal look on paper and its hover look lit, one under the other, with its words.
void Button(ArtSheet& s, int l, int t, int r, int b, const char* words, int height) {
  const int h = b - t;
  s.Cell(l, t, r, b, kPaper, kInk);
  s.Cell(l, t + h, r, b + h, kLit, kInk);
  for (int look = 0; look < 2; ++look)
    ArtLabel(s, l, t + h * look, r, b + h * look, words, kInk, {height, true, ArtAlign::kCentre});
}

// A digit chip: the font's digit centred in its cell over nothing, so the plate or the base
// shows around it.
void DigitCell(ArtSheet& s, int l, int t, int r, int b, int d, uint32_t colour, int height) {
  ArtLabel(s, l - 2, t, r + 2, b, std::string(1, char('0' + d)), colour, {height, true, ArtAlign::kCentre});
}

ArtSheet Chips() {
  ArtSheet s(1280, 720);
  // The slot plate of a used row, with the date's separators where the screen leaves gaps
  // between the digit pairs (the digits themselves are chips of their own).
  s.Cell(0, 0, 445, 56, kPaper, kInk);
  for (int x : {322, 354}) ArtLabel(s, x - 4, 29, x + 8, 47, "/", kInk, {14, true, ArtAlign::kCentre});
  ArtLabel(s, 405, 29, 415, 47, ":", kInk, {14, true, ArtAlign::kCentre});
  // A row's hover look is a frame only, so the caption, date and marks beneath stay readable.
  s.Frame(0, 56, 445, 112, kLit, 3);
  // The source row of a move and of a copy: a tint and a frame over the plate.
  s.Fill(0, 166, 445, 222, ArtArgb(70, 80, 200, 80));
  s.Frame(0, 166, 445, 222, ArtArgb(255, 40, 150, 40), 4);
  s.Fill(0, 224, 445, 280, ArtArgb(70, 80, 120, 220));
  s.Frame(0, 224, 445, 280, ArtArgb(255, 40, 80, 200), 4);
  // The title label of each mode.
  s.Cell(445, 0, 578, 40, ArtArgb(255, 70, 120, 200), kPaper);
  ArtLabel(s, 445, 0, 578, 40, "SAVE", kPaper, {28, true, ArtAlign::kCentre});
  s.Cell(445, 40, 578, 80, ArtArgb(255, 200, 120, 70), kPaper);
  ArtLabel(s, 445, 40, 578, 80, "LOAD", kPaper, {28, true, ArtAlign::kCentre});
  // Play-time digits (light, on the base's band) and date digits (dark, on the plate).
  for (int d = 0; d < 10; ++d) {
    DigitCell(s, 445 + 15 * d, 80, 460 + 15 * d, 109, d, kPaper, 26);
    DigitCell(s, 445 + 13 * d, 109, 458 + 13 * d, 127, d, kInk, 15);
  }
  // The mark stands 9 rows above its slot's top: the words keep to those rows, clear of the
  // slot's hover frame beneath, and a one-pixel edge leaves them room.
  s.Fill(445, 127, 487, 143, ArtArgb(255, 230, 60, 60));
  s.Frame(445, 127, 487, 143, kPaper, 1);
  ArtLabel(s, 445, 128, 487, 137, "NEW", kPaper, {10, true, ArtAlign::kCentre});
  // The protect switch: unprotected and its hover, then protected and its hover.
  const struct {
    int top;
    uint32_t fill;
    const char* words;
  } protect[] = {{0, kPaper, "Protect"}, {15, kLit, "Protect"},
                 {45, ArtArgb(255, 220, 90, 90), "Locked"}, {60, kLit, "Locked"}};
  for (const auto& p : protect) {
    s.Cell(595, p.top, 650, p.top + 15, p.fill, kInk);
    ArtLabel(s, 595, p.top, 650, p.top + 15, p.words, kInk, {11, true, ArtAlign::kCentre});
  }
  // The functions at the bottom right: quit, title, close, copy, move, delete.
  const char* const functions[] = {"Quit", "Title", "Close", "Copy", "Move", "Delete"};
  for (int i = 0; i < 6; ++i) Button(s, 650 + 47 * i, 0, 697 + 47 * i, 48, functions[i], 13);
  // The mode switch's save-mode and load-mode looks name the mode it goes to; then the
  // configuration.
  Button(s, 445, 144, 547, 192, "→ Load", 17);
  Button(s, 547, 144, 649, 192, "→ Save", 17);
  Button(s, 649, 144, 751, 192, "Config", 17);
  // The running operation's label, standing in for its button.
  const char* const operations[] = {"Copy", "Move", "Delete"};
  for (int k = 0; k < 3; ++k) {
    const int l = 791 + 47 * k;
    s.Cell(l, 144, l + 47, 192, ArtArgb(255, 240, 150, 60), kInk);
    ArtLabel(s, l, 144, l + 47, 192, operations[k], kInk, {13, true, ArtAlign::kCentre});
  }
  // The page tabs: the current page's look, then every tab's hover and normal look, numbered
  // from 1. Tabs are 37 wide on a 36 pitch: each one's right edge is the next one's left edge.
  for (int p = 0; p < 20; ++p) {
    const std::string number = std::to_string(p + 1);
    const int l = 36 * p;
    s.Cell(l, 288, l + 36, 325, kLit, kInk);
    ArtLabel(s, l, 288, l + 36, 325, number, kInk, {17, true, ArtAlign::kCentre});
    s.Cell(l, 325, l + 37, 362, ArtArgb(255, 250, 236, 190), kInk);
    s.Cell(l, 362, l + 37, 399, kPaper, kInk);
  }
  for (int p = 0; p < 20; ++p) {
    const std::string number = std::to_string(p + 1);
    const int l = 36 * p;
    ArtLabel(s, l, 325, l + 37, 362, number, kInk, {17, true, ArtAlign::kCentre});
    ArtLabel(s, l, 362, l + 37, 399, number, kInk, {17, false, ArtAlign::kCentre});
  }
  for (int k = 0; k < 8; ++k) {
    const uint32_t hue = ArtArgb(255, 60 + 24 * k, 200 - 18 * k, 90 + 20 * k);
    const int l = 53 + 61 * k;
    s.Cell(l, 489, l + 61, 528, hue, kInk);  // route marks 1..8
    ArtLabel(s, l, 489, l + 61, 528, "Route " + std::to_string(k + 1), kInk,
             {13, true, ArtAlign::kCentre});
  }
  return s;
}

}  // namespace

bool SaveSaveLoadArt(const std::string& dir) {
  bool ok = SaveArtPng(dir + "SLBase.png", Base());
  ok = SaveArtPng(dir + "SLChip.png", Chips()) && ok;
  return ok;
}
