// The demo's end cards: a night sky turning to dawn over three cards, each with a band of its
// own colour and as many lanterns as its place in the sequence, so that a frame shows which card
// is up, and words above and below the band: the end, who made the demo, and thanks.
#include "tools/demoart/end_card_art.h"

#include "tools/demoart/art_sheet.h"
#include "tools/demoart/art_text.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Rgb {
  int r, g, b;
};

struct Words {
  const char* title;
  const char* lines[3];
};

ArtSheet Card(int place, Rgb top, Rgb bottom, Rgb band, const Words& words, uint32_t ink) {
  ArtSheet s(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    auto mix = [y](int a, int b) { return a + (b - a) * y / (kHeight - 1); };
    s.Fill(0, y, kWidth, y + 1, ArtArgb(255, mix(top.r, bottom.r), mix(top.g, bottom.g),
                                        mix(top.b, bottom.b)));
  }
  // The card's band across the middle holds one light bar per place in the sequence.
  s.Fill(0, 320, kWidth, 400, ArtArgb(255, band.r, band.g, band.b));
  // A paper lantern on each light: a cap, the lit body and a foot.
  for (int i = 0; i < place; ++i) {
    const int left = 560 + 60 * i;
    s.Fill(left + 8, 330, left + 32, 336, ArtArgb(255, 60, 40, 30));
    s.Fill(left, 340, left + 40, 380, ArtArgb(255, 240, 240, 230));
    s.Fill(left + 8, 384, left + 32, 390, ArtArgb(255, 60, 40, 30));
  }
  ArtLabel(s, 140, 150, 1140, 260, words.title, ink, {72, true});
  for (int i = 0; i < 3; ++i)
    if (words.lines[i])
      ArtLabel(s, 140, 440 + 44 * i, 1140, 480 + 44 * i, words.lines[i], ink, {28, i == 0});
  return s;
}

}  // namespace

ArtSheet EndCard(int place) {
  const uint32_t light = ArtArgb(255, 250, 240, 220), dark = ArtArgb(255, 40, 28, 30);
  if (place <= 1)
    return Card(1, {8, 10, 40}, {30, 30, 80}, {60, 50, 120},
                {"The End", {"The lanterns of the town burn till morning.", nullptr, nullptr}},
                light);
  if (place == 2)
    return Card(2, {30, 30, 80}, {150, 90, 110}, {170, 80, 90},
                {"Credits", {"Story, pictures and sounds: the Quillon demo team",
                             "Music: Tomo and Ren", "Voices: the tones of Yuki and Sora"}},
                light);
  return Card(3, {150, 90, 110}, {250, 200, 140}, {230, 160, 60},
              {"Thank you for playing", {"Made with Quillon", nullptr, nullptr}}, dark);
}

bool SaveEndCards(const std::string& dir) {
  bool ok = SaveArtBmp(dir + "BG500005.BMP", EndCard(1));
  ok = SaveArtBmp(dir + "BG500002.BMP", EndCard(2)) && ok;
  ok = SaveArtBmp(dir + "BG500001.BMP", EndCard(3)) && ok;
  return ok;
}
