// The demo's gallery pictures: flat colours and plain blocks, so that a run can tell each part
// of the screens by its colour, and button looks with their words where the parts sheet keeps
// them.
#include "tools/demoart/gallery_art.h"

#include "tools/demoart/art_sheet.h"
#include "tools/demoart/art_text.h"

namespace demoart {
namespace {

constexpr uint32_t kInk = GalleryArgb(255, 40, 36, 60);
constexpr uint32_t kPaper = GalleryArgb(255, 236, 230, 214);
constexpr uint32_t kLit = GalleryArgb(255, 255, 214, 120);

// The gallery's frames are 3 pixels wide.
constexpr int kFrameWidth = 3;

struct Look {
  int l, t, r, b;
};

// A button's normal and hover looks, each with its words.
void Button(ArtSheet& s, Look normal, Look hover, const char* words, int height = 16) {
  for (int lit = 0; lit < 2; ++lit) {
    const Look& l = lit ? hover : normal;
    s.Fill(l.l, l.t, l.r, l.b, lit ? kLit : kPaper);
    s.Frame(l.l, l.t, l.r, l.b, kInk, kFrameWidth);
    ArtLabel(s, l.l + kFrameWidth, l.t + kFrameWidth, l.r - kFrameWidth, l.b - kFrameWidth, words,
             kInk, {height, true});
  }
}

// The groups' names: on their tabs, their tab highlights and their name plates.
const char* const kGroupNames[9] = {"Yuki",    "Sora",    "Group 3", "Group 4", "Group 5",
                                    "Group 6", "Group 7", "Group 8", "Group 9"};

ArtSheet PartsSheet() {
  ArtSheet s(1024, 1024);
  // Slot frame and the slot button's hover look: a lit outline only.
  s.Fill(0, 0, 262, 159, kGalleryFrameColour);
  s.Frame(0, 159, 262, 318, kLit, kFrameWidth);
  // Progress bars: part seen, all seen.
  s.Fill(0, 477, 255, 485, GalleryArgb(255, 120, 170, 230));
  s.Fill(0, 485, 255, 493, GalleryArgb(255, 250, 200, 60));
  for (int d = 0; d < 10; ++d) s.Fill(523 + 34 * d, 389, 557 + 34 * d, 432, GalleryDigitColour(d));
  for (int n = 1; n <= 9; ++n) {
    const int l = 718 + 42 * (n - 1);
    const char digit[2] = {char('0' + n), 0};
    s.Fill(l, 336, l + 42, 389, GalleryArgb(255, 220, 220, 240 - 10 * n));
    s.Frame(l, 336, l + 42, 389, kInk, kFrameWidth);
    ArtLabel(s, l + kFrameWidth, 336 + kFrameWidth, l + 42 - kFrameWidth, 389 - kFrameWidth, digit,
             kInk, {26, true});
  }
  // The label is the frame the name plate sits in (the plate is drawn 11, 6 into it).
  s.Fill(405, 624, 680, 688, GalleryArgb(255, 90, 70, 130));
  s.Frame(405, 624, 680, 688, kLit, 2);
  for (int g = 0; g < 9; ++g) {  // name plates
    s.Fill(0, 493 + 50 * g, 253, 543 + 50 * g, GalleryArgb(255, 70 + 18 * g, 60, 110));
    ArtLabel(s, 4, 493 + 50 * g, 249, 543 + 50 * g, kGroupNames[g], kPaper, {24, true});
  }
  // Tab highlights: the shown group's tab, lit.
  for (int g = 0; g < 8; ++g) {
    const int l = 262 + 152 * (g % 5), t = g < 5 ? 96 : 288;
    s.Fill(l, t, l + 152, t + 48, kLit);
    s.Frame(l, t, l + 152, t + 48, kInk, kFrameWidth);
    ArtLabel(s, l + kFrameWidth, t + kFrameWidth, l + 152 - kFrameWidth, t + 48 - kFrameWidth,
             kGroupNames[g], kInk, {18, true});
  }
  // Buttons: back, quit, the two screen switches (and the reminiscence's own look of its
  // switch to the gallery), page arrows, group tabs.
  Button(s, {356, 384, 403, 432}, {356, 432, 403, 480}, "Back", 12);
  Button(s, {262, 384, 309, 432}, {262, 432, 309, 480}, "Quit", 12);
  Button(s, {820, 192, 922, 240}, {820, 240, 922, 288}, "Scenes");
  Button(s, {922, 192, 1024, 240}, {922, 240, 1024, 288}, "Music");
  Button(s, {718, 192, 820, 240}, {718, 240, 820, 288}, "Gallery");
  Button(s, {403, 384, 463, 457}, {403, 457, 463, 530}, "\u25C0", 28);
  Button(s, {463, 384, 523, 457}, {463, 457, 523, 530}, "\u25B6", 28);
  for (int k = 0; k < 5; ++k)
    Button(s, {262 + 152 * k, 0, 414 + 152 * k, 48}, {262 + 152 * k, 48, 414 + 152 * k, 96},
           kGroupNames[k], 18);
  Button(s, {262, 192, 414, 240}, {262, 240, 414, 288}, kGroupNames[5], 18);
  // The tabs of groups 6..8 would lie over the slot frame and the tab highlights: the demo has
  // two groups and leaves them out.
  return s;
}

// Two portraits side by side, each a figure on a see-through sheet.
ArtSheet Portraits(uint32_t left, uint32_t right) {
  ArtSheet s(1024, 1024);
  for (int half = 0; half < 2; ++half) {
    const int x0 = 512 * half;
    const uint32_t c = half ? right : left;
    s.Fill(x0 + 156, 80, x0 + 356, 280, c);      // head
    s.Fill(x0 + 96, 300, x0 + 416, 640, c);      // body
  }
  return s;
}

ArtSheet Thumbnails(int sheet) {
  ArtSheet s(765, 429);
  for (int c = 0; c < 9; ++c)
    s.Fill(255 * (c % 3), 143 * (c / 3), 255 * (c % 3) + 255, 143 * (c / 3) + 143,
           GalleryThumbColour(sheet, c));
  return s;
}

}  // namespace

bool SaveGalleryArt(const std::string& dir) {
  bool ok = SaveArtBmp(dir + "cgbase.bmp", FlatArtSheet(1280, 720, kGalleryBaseColour));
  ok = SaveArtBmp(dir + "remibase.bmp", FlatArtSheet(1280, 720, kReminiscenceBaseColour)) && ok;
  ok = SaveArtPng(dir + "cgchip.png", PartsSheet()) && ok;
  const uint32_t yuki = GalleryArgb(255, 220, 90, 90), sora = GalleryArgb(255, 80, 110, 220);
  ok = SaveArtPng(dir + "cgchip2.png", Portraits(yuki, sora)) && ok;
  ok = SaveArtPng(dir + "cgchip3.png", Portraits(sora, yuki)) && ok;
  ok = SaveArtPng(dir + "cgchip4.png", Portraits(yuki, yuki)) && ok;
  ok = SaveArtPng(dir + "remichip2.png", Portraits(sora, yuki)) && ok;
  ok = SaveArtPng(dir + "remichip3.png", Portraits(yuki, sora)) && ok;
  ok = SaveArtPng(dir + "remichip4.png", Portraits(sora, sora)) && ok;
  const char* const sheets[] = {"CGTM0100", "CGTM0200", "RMTM0100", "RMTM0200", "RMTM0205"};
  for (int k = 0; k < 5; ++k) ok = SaveArtPng(dir + sheets[k] + ".png", Thumbnails(k)) && ok;
  const char* const pictures[] = {"GALA1", "GALA2", "GALA3", "GALWIDE", "GALKG", "GALC", "GALB"};
  for (int n = 0; n < 7; ++n) {
    const int w = n == 3 ? 1600 : n == 4 ? 400 : 1280;
    const int h = n == 3 ? 900 : n == 4 ? 300 : 720;
    ArtSheet p = FlatArtSheet(w, h, GalleryPictureColour(n));
    if (n == 3)
      for (int x = 0; x < w; ++x) p.Fill(x, 0, x + 1, h, GalleryWideColour(x));
    ok = SaveArtPng(dir + pictures[n] + ".png", p) && ok;
  }
  return ok;
}

}  // namespace demoart
