// The demo's end cards: a night sky turning to dawn over three cards, each with a band of its
// own colour and as many bars as its place in the sequence, so that a frame shows which card
// is up.
#include "tools/demoart/end_card_art.h"

#include "tools/demoart/art_sheet.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Rgb {
  int r, g, b;
};

ArtSheet Card(int place, Rgb top, Rgb bottom, Rgb band) {
  ArtSheet s(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    auto mix = [y](int a, int b) { return a + (b - a) * y / (kHeight - 1); };
    s.Fill(0, y, kWidth, y + 1, ArtArgb(255, mix(top.r, bottom.r), mix(top.g, bottom.g),
                                        mix(top.b, bottom.b)));
  }
  // The card's band across the middle holds one light bar per place in the sequence.
  s.Fill(0, 320, kWidth, 400, ArtArgb(255, band.r, band.g, band.b));
  for (int i = 0; i < place; ++i) {
    const int left = 560 + 60 * i;
    s.Fill(left, 340, left + 40, 380, ArtArgb(255, 240, 240, 230));
  }
  return s;
}

}  // namespace

ArtSheet EndCard(int place) {
  if (place <= 1) return Card(1, {8, 10, 40}, {30, 30, 80}, {60, 50, 120});
  if (place == 2) return Card(2, {30, 30, 80}, {150, 90, 110}, {170, 80, 90});
  return Card(3, {150, 90, 110}, {250, 200, 140}, {230, 160, 60});
}

bool SaveEndCards(const std::string& dir) {
  bool ok = SaveArtBmp(dir + "BG500005.BMP", EndCard(1));
  ok = SaveArtBmp(dir + "BG500002.BMP", EndCard(2)) && ok;
  ok = SaveArtBmp(dir + "BG500001.BMP", EndCard(3)) && ok;
  return ok;
}
