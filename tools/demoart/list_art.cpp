// The extras lists' sheets: each look is a plain cell in a colour of its own, so a frame shows
// which look of which sheet a button or plate is drawn from; the ending list's movie pictures are
// small copies of what the movies show.
#include "tools/demoart/list_art.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/demoart/art_sheet.h"
#include "tools/demoart/art_text.h"
#include "tools/demoart/film_art.h"
#include "tools/demoart/scene_art.h"

namespace {

constexpr uint32_t kInk = ArtArgb(255, 30, 26, 40);
constexpr uint32_t kNormal = ArtArgb(255, 200, 196, 180);
constexpr uint32_t kHover = ArtArgb(255, 250, 210, 110);
constexpr uint32_t kPressed = ArtArgb(255, 150, 90, 40);

struct Box {
  int l, t, r, b;
};

// The words stay at the looks' left, clear of the middle, where whole-program runs read a
// look by its colour.
void Looks(ArtSheet& s, const Box& normal, const Box& hover, const Box* pressed = nullptr,
           const char* words = nullptr, int height = 14) {
  s.Cell(normal.l, normal.t, normal.r, normal.b, kNormal, kInk);
  s.Cell(hover.l, hover.t, hover.r, hover.b, kHover, kInk);
  if (pressed) s.Cell(pressed->l, pressed->t, pressed->r, pressed->b, kPressed, kInk);
  if (!words) return;
  for (const Box* b : {&normal, &hover, pressed}) {
    if (!b) continue;
    const int w = ArtLabelWidth(words, height) + 8;
    const bool small = b->r - b->l < 60;  // a small button: its words fill it
    ArtLabel(s, b->l + 2, b->t + 2, small ? b->r - 2 : std::min(b->r - 2, b->l + w), b->b - 2,
             words, b == pressed ? kNormal : kInk, {height, true, small ? ArtAlign::kCentre : ArtAlign::kLeft});
  }
}

ArtSheet Flat(uint32_t colour) { return FlatArtSheet(1280, 720, colour); }

// A tutorial's or an append scenario's plate: its looks with its title over two lines at the
// top, clear of the middle where whole-program runs read the look.
void Titled(ArtSheet& s, const Box& b, const char* first, const char* second, bool pressed) {
  const uint32_t ink = pressed ? kNormal : kInk;
  ArtLabel(s, b.l + 10, b.t + 8, b.r - 10, b.t + 34, first, ink, {20, true, ArtAlign::kLeft});
  if (second)
    ArtLabel(s, b.l + 10, b.t + 34, b.r - 10, b.t + 58, second, ink, {16, false, ArtAlign::kLeft});
}

struct Title {
  const char* first;
  const char* second;
};
constexpr Title kTutorials[3] = {{"Reading the story", "Pages, the window and the log"},
                                 {"Saving your place", "Slots, questions and loading"},
                                 {"After the story", "What the extras hold"}};

// The ending list's ground: the reels' heading over their plates, and below them what the
// endings' places do (a reached ending has no picture of its own until the pointer is on it).
ArtSheet EndingBase() {
  ArtSheet s = Flat(ArtArgb(255, 24, 28, 60));
  const uint32_t words = ArtArgb(255, 220, 214, 240);
  ArtLabel(s, 156, 70, 800, 108, "Reels of the picture show", words, {22, true, ArtAlign::kLeft});
  ArtLabel(s, 31, 480, 1249, 516, "Endings", words, {22, true, ArtAlign::kLeft});
  ArtLabel(s, 31, 516, 1249, 546,
           "Point at the place of an ending you have reached, and click to see it again.", words,
           {16, false, ArtAlign::kLeft});
  return s;
}

ArtSheet TutorialChips() {
  ArtSheet s(816, 828);
  for (int left : {722, 769}) {  // quit, back
    const Box pressed{left, 96, left + 47, 144};
    Looks(s, {left, 0, left + 47, 48}, {left, 48, left + 47, 96}, &pressed,
          left == 722 ? "Quit" : "Back", 12);
  }
  // Tutorial 0 has no normal look; 1 and 2 have all three.
  const Box cells[3][3] = {{{0, 0, 0, 0}, {0, 138, 361, 276}, {0, 276, 361, 414}},
                           {{361, 0, 722, 138}, {361, 138, 722, 276}, {361, 276, 722, 414}},
                           {{0, 414, 361, 552}, {0, 552, 361, 690}, {0, 690, 361, 828}}};
  s.Cell(0, 138, 361, 276, kHover, kInk);
  s.Cell(0, 276, 361, 414, kPressed, kInk);
  Looks(s, cells[1][0], cells[1][1], &cells[1][2]);
  Looks(s, cells[2][0], cells[2][1], &cells[2][2]);
  for (int k = 0; k < 3; ++k)
    for (int look = k == 0 ? 1 : 0; look < 3; ++look)
      Titled(s, cells[k][look], kTutorials[k].first, kTutorials[k].second, look == 2);
  return s;
}

// The ending list's colours, as the whole-program runs probe them.
constexpr uint32_t kLockedPlate = ArtArgb(255, 90, 90, 100);
constexpr uint32_t kTitlePlate[2] = {ArtArgb(255, 60, 150, 200), ArtArgb(255, 200, 80, 160)};
constexpr uint32_t kEndingHover = ArtArgb(255, 255, 240, 160);
constexpr uint32_t kMovieHover = ArtArgb(255, 160, 255, 200);

ArtSheet EndingChips() {
  ArtSheet s(1280, 720);
  Looks(s, {924, 0, 971, 48}, {924, 48, 971, 96}, nullptr, "Back", 12);
  Looks(s, {971, 0, 1018, 48}, {971, 48, 1018, 96}, nullptr, "Quit", 12);
  s.Fill(0, 0, 309, 42, kLockedPlate);
  ArtLabel(s, 8, 0, 120, 42, "Locked", ArtArgb(255, 200, 200, 210), {16, true, ArtAlign::kLeft});
  // The demo has two movies: their title plates and pictures, the words at their left. Each
  // picture is a small copy of a frame of its film (the lanterns rising, the dawn),
  // with "Play" on a plate of its own so the words read over any picture.
  const char* const titles[2] = {"Lanterns Rising", "Dawn over the Town"};
  const demoart::Film films[2] = {demoart::Film::kLanternsRising, demoart::Film::kDawnOverTheTown};
  for (int k = 0; k < 2; ++k) {
    s.Fill(0, 42 + 42 * k, 309, 84 + 42 * k, kTitlePlate[k]);
    ArtLabel(s, 8, 42 + 42 * k, 300, 84 + 42 * k, titles[k], kInk, {18, true, ArtAlign::kLeft});
    demoart::DrawOver(s, demoart::ScaledDown(demoart::FilmFrame(films[k], 1.5), 310, 175), 0,
                      295 + 175 * k);
    s.Fill(6, 435 + 175 * k, 86, 465 + 175 * k, kNormal);
    ArtLabel(s, 8, 435 + 175 * k, 86, 465 + 175 * k, "\u25B6 Play", kInk,
             {16, true, ArtAlign::kLeft});
  }
  // The hovers are frames that leave what they point at in sight: a movie's around its plate and
  // picture, an ending's with a band at its foot that says what a click does (the endings have
  // no picture of their own on the list). The movie frames' hover lies partly under the
  // endings' hover, which is drawn whole.
  s.Frame(310, 0, 626, 224, kMovieHover, 5);
  s.Fill(387, 0, 783, 282, 0);
  s.Frame(387, 0, 783, 282, kEndingHover, 6);
  s.Fill(387, 222, 783, 282, kEndingHover);
  s.Frame(387, 0, 783, 282, kInk, 1);
  ArtLabel(s, 397, 226, 700, 278, "\u25B6 Replay this ending", kInk, {20, true, ArtAlign::kLeft});
  return s;
}

ArtSheet StoryChips() {
  ArtSheet s(456, 418);
  Looks(s, {204, 192, 251, 240}, {204, 240, 251, 288}, nullptr, "Quit", 12);  // end the game
  Looks(s, {251, 192, 298, 240}, {251, 240, 298, 288}, nullptr, "Back", 12);  // leave
  // Tabs 0..2 in a row of 102, 3 to the right, 4 below: normal, hover, selected. The sixth
  // tab's looks would lie at 114..228 of rows 162..324, over the left 24 columns of Quit's two
  // looks; the demo has two tabs (demo/data/specialscene.txt), so that tab is left out and Quit
  // keeps its cells whole.
  struct Tab {
    int l, t, w, h;
  };
  const Tab tabs[] = {{0, 0, 102, 48}, {102, 0, 102, 48}, {204, 0, 102, 48}, {342, 0, 114, 54},
                      {0, 162, 114, 54}};
  const char* const names[] = {"Yuki", "Sora", "Town", "Festival", "Night"};
  for (int i = 0; i < 5; ++i) {
    const Tab& t = tabs[i];
    const Box selected{t.l, t.t + 2 * t.h, t.l + t.w, t.t + 3 * t.h};
    Looks(s, {t.l, t.t, t.l + t.w, t.t + t.h}, {t.l, t.t + t.h, t.l + t.w, t.t + 2 * t.h},
          &selected, names[i], 14);
  }
  s.Cell(0, 384, 312, 418, ArtArgb(255, 70, 70, 80), kInk);  // a locked story
  ArtLabel(s, 8, 384, 120, 418, "Locked", ArtArgb(255, 200, 200, 210),
           {14, true, ArtAlign::kLeft});
  return s;
}

// The side stories' titles, tab by tab (demo/data/specialscene.txt: three of Yuki's, two of
// Sora's).
const char* const kYukiStories[] = {"Paper and Glue", "The Lamplighter's Round", "Snow on the Sill"};
const char* const kSoraStories[] = {"Drums before Dawn", "The Hill Path"};

// A tab's labels: three columns of fifteen, each label's normal look over its hover look, the
// story's title from its left, clear of its right end, where whole-program runs read the look;
// the places past the tab's stories stay empty.
ArtSheet StoryLabels(uint32_t tint, const char* const* titles, int count) {
  ArtSheet s(936, 1020);
  for (int n = 0; n < count; ++n) {
    const int c = n / 15, r = n % 15;
    s.Cell(312 * c, 68 * r, 312 * c + 312, 68 * r + 34, tint, kInk);
    s.Cell(312 * c, 68 * r + 34, 312 * c + 312, 68 * r + 68, kHover, kInk);
    for (int top : {68 * r, 68 * r + 34})
      ArtLabel(s, 312 * c + 8, top, 312 * c + 280, top + 34, titles[n], kInk,
               {16, true, ArtAlign::kLeft});
  }
  return s;
}

// The append scenarios' titles, panel by panel.
constexpr Title kAppends[3] = {{"Rain at the Shop", "An evening indoors"},
                               {"The Letter", "Sora writes home"},
                               {"Morning Market", "The day after"}};

// Panels 0 and 1 on the first sheet, panel 1's pressed look and panel 2 on the second.
ArtSheet AppendChips() {
  ArtSheet s(1015, 675);
  const Box leavePressed{0, 630, 114, 675}, panel0Pressed{406, 0, 609, 540};
  Looks(s, {0, 540, 114, 585}, {0, 585, 114, 630}, &leavePressed, "Back", 16);
  Looks(s, {0, 0, 203, 540}, {203, 0, 406, 540}, &panel0Pressed);
  Looks(s, {609, 0, 812, 540}, {812, 0, 1015, 540});
  for (const Box& b : {Box{0, 0, 203, 540}, Box{203, 0, 406, 540}, panel0Pressed})
    Titled(s, {b.l + 14, b.t + 20, b.r, b.b}, kAppends[0].first, kAppends[0].second,
           b.l == panel0Pressed.l);
  for (const Box& b : {Box{609, 0, 812, 540}, Box{812, 0, 1015, 540}})
    Titled(s, {b.l + 14, b.t + 20, b.r, b.b}, kAppends[1].first, kAppends[1].second, false);
  return s;
}

constexpr uint32_t kSecondSheetPressed = ArtArgb(255, 90, 40, 150);

ArtSheet AppendChips2() {
  ArtSheet s(812, 540);
  s.Cell(0, 0, 203, 540, kSecondSheetPressed, kInk);  // panel 1 pressed
  Titled(s, {14, 20, 203, 540}, kAppends[1].first, kAppends[1].second, true);
  const Box pressed{609, 0, 812, 540};
  Looks(s, {203, 0, 406, 540}, {406, 0, 609, 540}, &pressed);
  for (const Box& b : {Box{203, 0, 406, 540}, Box{406, 0, 609, 540}, pressed})
    Titled(s, {b.l + 14, b.t + 20, b.r, b.b}, kAppends[2].first, kAppends[2].second,
           b.l == pressed.l);
  return s;
}

// The hit map's button ids. The panels' corners are cut off, which the rectangles would not do.
constexpr uint32_t kHitMapWidth = 1280, kHitMapHeight = 720;

std::vector<uint8_t> AppendHitMap() {
  std::vector<uint8_t> ids(size_t(kHitMapWidth) * kHitMapHeight, 0xFF);
  auto fill = [&](uint8_t id, int l, int t, int r, int b, int corner) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) {
        const bool cut = (x - l < corner || r - 1 - x < corner) && (y - t < corner || b - 1 - y < corner);
        if (!cut) ids[size_t(y) * kHitMapWidth + size_t(x)] = id;
      }
  };
  fill(1, 675, 545, 789, 590, 0);
  fill(3, 35, 60, 238, 600, 20);
  fill(4, 299, 60, 502, 600, 20);
  fill(5, 563, 60, 766, 600, 20);
  return ids;
}

}  // namespace

bool SaveListArt(const std::string& dir) {
  bool ok = SaveArtBmp(dir + "TutBase.bmp", Flat(ArtArgb(255, 28, 64, 44)));
  ok = SaveArtPng(dir + "TutChip.png", TutorialChips()) && ok;
  ok = SaveArtBmp(dir + "EDBase.bmp", EndingBase()) && ok;
  ok = SaveArtPng(dir + "EDChip.png", EndingChips()) && ok;
  ok = SaveArtPng(dir + "SSBase.png", Flat(ArtArgb(255, 52, 36, 70))) && ok;
  ok = SaveArtPng(dir + "SSChip.png", StoryChips()) && ok;
  ok = SaveArtPng(dir + "SSChip01.png", StoryLabels(ArtArgb(255, 170, 200, 230), kYukiStories, 3)) && ok;
  ok = SaveArtPng(dir + "SSChip11.png", StoryLabels(ArtArgb(255, 200, 230, 170), kSoraStories, 2)) && ok;
  ok = SaveArtBmp(dir + "ASBase.bmp", Flat(ArtArgb(255, 40, 40, 40))) && ok;
  ok = SaveArtPng(dir + "ASChip.png", AppendChips()) && ok;
  ok = SaveArtPng(dir + "ASChip2.png", AppendChips2()) && ok;
  ok = SaveArtHitMap(dir + "as.hmp", kHitMapWidth, kHitMapHeight, AppendHitMap()) && ok;
  return ok;
}
