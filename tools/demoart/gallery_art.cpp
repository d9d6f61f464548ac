// The demo's gallery pictures: the CGs are the story's backgrounds with its characters, the
// thumbnails small copies of the pictures and scenes they stand for, the portraits the
// characters' standing pictures, and the parts sheet's looks carry their words and digits.
#include "tools/demoart/gallery_art.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/demoart/art_sheet.h"
#include "tools/demoart/art_text.h"
#include "tools/demoart/scene_art.h"

namespace demoart {
namespace {

constexpr uint32_t kInk = GalleryArgb(255, 40, 36, 60);
constexpr uint32_t kPaper = GalleryArgb(255, 236, 230, 214);
constexpr uint32_t kLit = GalleryArgb(255, 255, 214, 120);

// The gallery's frames are 3 pixels wide.
constexpr int kFrameWidth = 3;
// A thumbnail cell, and where the screen draws it inside the slot frame.
constexpr int kThumbWidth = 255, kThumbHeight = 143, kThumbInset = 3;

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
  // Slot frame: an outline around the thumbnail's place and the seen bar's track below it, whose
  // dark inside is what a slot nobody has seen shows. The slot button's hover look is a lit
  // outline only; it is drawn at the button's rectangle, which starts 3 pixels above and left of
  // the frame, so the outline starts 3 pixels into its cell to lie on the frame's edge.
  s.Fill(0, 0, 262, 159, kGalleryFrameColour);
  s.Fill(kThumbInset, kThumbInset, kThumbInset + kThumbWidth, kThumbInset + kThumbHeight,
         kGalleryFrameInside);
  s.Fill(kThumbInset, 148, kThumbInset + kThumbWidth, 156, GalleryArgb(255, 20, 22, 40));
  s.Frame(3, 162, 262, 318, kLit, kFrameWidth);
  // Progress bars: part seen, all seen.
  s.Fill(0, 477, 255, 485, GalleryArgb(255, 120, 170, 230));
  s.Fill(0, 485, 255, 493, GalleryArgb(255, 250, 200, 60));
  // The completion's digits fill their cells: the label's two pixels of air are given back so
  // that a digit is as tall as its cell's width allows.
  for (int d = 0; d < 10; ++d) {
    const char digit[2] = {char('0' + d), 0};
    ArtLabel(s, 523 + 34 * d - 2, 389, 557 + 34 * d + 2, 432, digit, kPaper, {48, true});
  }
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

// Two portraits side by side, each a character's standing picture on a see-through half of
// 512 x 640, feet at the half's foot.
ArtSheet Portraits(const CharacterLook& left, const CharacterLook& right) {
  ArtSheet s(1024, 1024);
  DrawOver(s, StandingCharacter(left), 106, 40);
  DrawOver(s, StandingCharacter(right), 512 + 106, 40);
  return s;
}

// A character standing on a background, feet at its foot.
ArtSheet Standing(ArtSheet background, const CharacterLook& look, int x) {
  DrawOver(background, StandingCharacter(look), x, background.height - 600);
  return background;
}

// The festival at dawn, wider and taller than the screen: a sky brightening to the right over a
// string of lanterns and the dark town.
ArtSheet WidePicture() {
  ArtSheet p(1600, 900);
  p.Each([](int x, int y) {
    const double t = std::min(1.0, double(y) / 600);
    return ArtArgbClamped(255, GalleryWideRed(x), 60 + 50 * t, 150 - 50 * t);
  });
  // The lanterns hang on a string below the sky's rows, the roofs below them.
  auto stringY = [](int x) { return 320 + int(40 * std::sin(x / 160.0)); };
  for (int x = 0; x < p.width; ++x)
    p.Fill(x, stringY(x), x + 1, stringY(x) + 2, GalleryArgb(255, 50, 36, 40));
  for (int i = 0; i < 16; ++i) {
    const int cx = 50 + 100 * i, cy = stringY(cx) + 40;
    p.Fill(cx - 1, stringY(cx), cx + 1, cy - 16, GalleryArgb(255, 50, 36, 40));  // its cord
    for (int y = cy - 60; y < cy + 60; ++y)
      for (int x = cx - 60; x < cx + 60; ++x) {
        if (x < 0 || x >= p.width) continue;
        const double body = std::hypot(x - cx, (y - cy) * 1.4) / 24;
        const double glow = std::hypot(x - cx, y - cy) / 60;
        uint32_t& o = p.At(x, y);
        if (body < 1) {
          o = ArtArgbClamped(255, 240, 120 + 90 * (1 - body), 60 + 50 * (1 - body));
          continue;
        }
        if (glow >= 1) continue;
        const double light = 0.5 * (1 - glow) * (1 - glow);
        auto mix = [&](int shift, double to) {
          return double(o >> shift & 0xFF) * (1 - light) + to * light;
        };
        o = ArtArgbClamped(255, mix(16, 255), mix(8, 200), mix(0, 110));
      }
  }
  for (int x = 0; x < p.width; ++x) {
    const int roof = 600 + int(40 * std::sin(x / 70.0)) + ((x / 160) % 2) * 40;
    p.Fill(x, roof, x + 1, p.height, GalleryArgb(255, 40, 30, 44));
  }
  // Lit windows in rows under the lowest roofs.
  for (int l = 40; l < p.width; l += 160)
    for (int t = 700; t < p.height - 40; t += 90)
      p.Fill(l, t, l + 36, t + 40, GalleryArgb(255, 240, 200, 110));
  return p;
}

// Yuki close up by a lantern's light (shown as a KG picture in the middle of black).
ArtSheet CloseUp() {
  ArtSheet p(400, 300);
  p.Each([](int x, int y) {
    const double light = std::max(0.0, 1 - std::hypot(x - 300, y - 120) / 320);
    return ArtArgbClamped(255, 60 + 180 * light, 36 + 120 * light, 40 + 40 * light);
  });
  DrawOver(p, Face(kYukiA), 60, 70);
  DrawOver(p, ScaledDown(Lantern(), 100, 150), 270, 80);
  return p;
}

// The lantern shop after dark: Yuki with the lantern that kept burning.
ArtSheet ShopAtNight() {
  ArtSheet p = ShopBackground();
  for (uint32_t& c : p.pixels)
    c = ArtArgbClamped(255, (c >> 16 & 0xFF) * 0.35, (c >> 8 & 0xFF) * 0.35,
                       (c & 0xFF) * 0.45 + 20);
  p = Standing(p, kYukiA, 340);
  DrawOver(p, Lantern(), 720, 300);
  return p;
}

// What the screen shows of a picture the viewer centres on black.
ArtSheet OnBlack(const ArtSheet& picture) {
  ArtSheet screen = FlatArtSheet(1280, 720, GalleryArgb(255, 0, 0, 0));
  DrawOver(screen, picture, (1280 - picture.width) / 2, (720 - picture.height) / 2);
  return screen;
}

// A scene's thumbnail: a still of the scene as it replays, its picture with the message window
// holding the scene's line, made small; its name on a plate at the top left.
ArtSheet SceneThumbnail(const ArtSheet& picture, const char* name, const char* line) {
  ArtSheet still = picture;
  DrawOver(still, FlatArtSheet(1280, 167, GalleryArgb(215, 118, 90, 52)), 0, 553);
  still.Fill(0, 553, 1280, 556, GalleryArgb(255, 220, 190, 130));
  ArtLabel(still, 120, 566, 1160, 606, line, GalleryArgb(255, 255, 255, 255), {30, false});
  ArtSheet t = ScaledDown(still, kThumbWidth, kThumbHeight);
  const int w = std::min(kThumbWidth - 12, ArtLabelWidth(name, 15) + 12);
  DrawOver(t, FlatArtSheet(w, 24, GalleryArgb(200, 16, 18, 36)), 6, 6);
  ArtLabel(t, 8, 6, 6 + w, 30, name, kPaper, {15, true, ArtAlign::kLeft});
  return t;
}

// A thumbnail sheet: cell c of 255 x 143, three to a row; the cells no slot names stay clear.
ArtSheet Thumbnails(const std::vector<ArtSheet>& cells) {
  ArtSheet s(3 * kThumbWidth, 3 * kThumbHeight);
  for (size_t c = 0; c < cells.size(); ++c)
    DrawOver(s, cells[c], kThumbWidth * int(c % 3), kThumbHeight * int(c / 3));
  return s;
}

ArtSheet Thumb(const ArtSheet& picture) { return ScaledDown(picture, kThumbWidth, kThumbHeight); }

// A screen's background with the completion's "%" after the three digit places.
ArtSheet Base(uint32_t colour) {
  ArtSheet s = FlatArtSheet(1280, 720, colour);
  ArtLabel(s, 1209, 20, 1262, 63, "%", kPaper, {44, true});
  return s;
}

}  // namespace

bool SaveGalleryArt(const std::string& dir) {
  bool ok = SaveArtBmp(dir + "cgbase.bmp", Base(kGalleryBaseColour));
  ok = SaveArtBmp(dir + "remibase.bmp", Base(kReminiscenceBaseColour)) && ok;
  ok = SaveArtPng(dir + "cgchip.png", PartsSheet()) && ok;
  // Groups 0 and 1 are Yuki and Sora on both screens; the sheets of the groups the demo leaves
  // out show the characters' other clothes.
  ok = SaveArtPng(dir + "cgchip2.png", Portraits(kYukiA, kSoraA)) && ok;
  ok = SaveArtPng(dir + "cgchip3.png", Portraits(kSoraB, kYukiB)) && ok;
  ok = SaveArtPng(dir + "cgchip4.png", Portraits(kYukiB, kSoraB)) && ok;
  ok = SaveArtPng(dir + "remichip2.png", Portraits(kYukiA, kSoraA)) && ok;
  ok = SaveArtPng(dir + "remichip3.png", Portraits(kSoraB, kYukiB)) && ok;
  ok = SaveArtPng(dir + "remichip4.png", Portraits(kYukiB, kSoraB)) && ok;

  // The pictures in the order of demo/data/CG.DEF: Yuki's three variants, the wide one, the KG
  // one and the shop at night; Sora's.
  const ArtSheet gala1 = Standing(ShopBackground(), kYukiA, 490);
  const ArtSheet gala2 = Standing(StreetBackground(), kYukiB, 300);
  const ArtSheet gala3 = Standing(HillBackground(), kYukiA, 760);
  const ArtSheet wide = WidePicture(), closeUp = CloseUp(), galc = ShopAtNight();
  const ArtSheet galb = Standing(StreetBackground(), kSoraB, 600);
  const struct {
    const char* name;
    const ArtSheet& picture;
  } pictures[] = {{"GALA1", gala1}, {"GALA2", gala2}, {"GALA3", gala3}, {"GALWIDE", wide},
                  {"GALKG", closeUp}, {"GALC", galc}, {"GALB", galb}};
  for (const auto& p : pictures) ok = SaveArtPng(dir + p.name + ".png", p.picture) && ok;

  // A slot's thumbnail is its first picture as the viewer shows it; a scene's is its background
  // (demo/data/specialscene.txt: the night and the festival, the hill, the appended evening).
  ok = SaveArtPng(dir + "CGTM0100.png",
                  Thumbnails({Thumb(gala1), Thumb(wide), Thumb(OnBlack(closeUp)), Thumb(galc)})) &&
       ok;
  ok = SaveArtPng(dir + "CGTM0200.png", Thumbnails({Thumb(galb)})) && ok;
  const ArtSheet night = FlatArtSheet(1280, 720, kNightSky);
  const ArtSheet festival = FlatArtSheet(1280, 720, kFestivalGlow);
  // Each with the line its scene shows (demo/scenario/demo.scn, act W).
  ok = SaveArtPng(dir + "RMTM0100.png",
                  Thumbnails({SceneThumbnail(night, "The night",
                                             "The night sky over the shop, as it was that evening."),
                              SceneThumbnail(festival, "The festival",
                                             "The festival's glow, once more.")})) &&
       ok;
  ok = SaveArtPng(dir + "RMTM0200.png", Thumbnails({SceneThumbnail(HillBackground(), "The hill",
                                                                   "The hill road at dusk.")})) &&
       ok;
  ok = SaveArtPng(dir + "RMTM0205.png",
                  Thumbnails({SceneThumbnail(festival, "Another evening",
                                             "Another evening of lanterns, told to the end.")})) &&
       ok;
  return ok;
}

}  // namespace demoart
