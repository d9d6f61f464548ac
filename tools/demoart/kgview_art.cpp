// The demo's character viewer pictures, in flat colours a test can probe.
#include "tools/demoart/kgview_art.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/demoart/art_files.h"
#include "tools/demoart/art_sheet.h"
#include "tools/demoart/art_text.h"
#include "tools/demoart/scene_art.h"

namespace {

using namespace kgview_art;

// Normal looks are darker than their hover looks; light words on the dark ones, dark on the
// light ones.
constexpr uint32_t kNormal = 0xFF406080u, kHover = 0xFF70A0D0u;
constexpr uint32_t kFrame = 0xFFE0E0E0u;
constexpr uint32_t kLight = 0xFFF4F4F0u, kDark = 0xFF142030u;

// A button look: filled, with a lighter frame, and its words inside the frame with a pixel or
// more of the fill around them (the edge the viewer's tests read a look by stays clear).
void Button(ArtSheet& s, int l, int t, int r, int b, uint32_t fill, const char* words,
            uint32_t ink, int height, bool bold = true) {
  s.Cell(l, t, r, b, fill, kFrame);
  if (words) ArtLabel(s, l + 1, t + 3, r - 1, b - 3, words, ink, {height, bold});
}

// The two looks of a button, hover straight below normal.
void Looks(ArtSheet& s, int l, int t, int w, int h, const char* words, int height,
           bool bold = true) {
  Button(s, l, t, l + w, t + h, kNormal, words, kLight, height, bold);
  Button(s, l, t + h, l + w, t + 2 * h, kHover, words, kDark, height, bold);
}

// The message window's switch: a small window with two lines of text, crossed out when off.
void WindowSign(ArtSheet& s, int l, int t, bool on, uint32_t ink) {
  s.Frame(l + 4, t + 6, l + 20, t + 18, ink, 1);
  s.Fill(l + 7, t + 9, l + 17, t + 11, ink);
  s.Fill(l + 7, t + 13, l + 14, t + 15, ink);
  if (on) return;
  for (int i = 0; i < 16; ++i) s.Fill(l + 4 + i, t + 19 - i, l + 6 + i, t + 21 - i, 0xFFD03030u);
}

ArtSheet Chips() {
  ArtSheet p(1024, 852);
  // The message window's two halves (1024 and 256 wide), a light edge along their top as the
  // story's window has.
  p.Fill(0, 0, 1024, 166, kWindowFrame);
  p.Fill(700, 246, 956, 412, kWindowFrame);
  p.Fill(0, 0, 1024, 3, kFrame);
  p.Fill(700, 246, 956, 249, kFrame);
  p.Fill(700, 200, 980, 236, kNamePlate);
  // The choice grid's four step buttons (normal, hover): ten back, one back, one on, ten on, as
  // a player's fast and single steps (numbers would be too small to read in 26 pixels).
  const char* const steps[4] = {"\u25C0\u25C0", "\u25C0", "\u25B6", "\u25B6\u25B6"};
  for (int c = 0; c < 4; ++c) Looks(p, 261 + 26 * c, 170, 26, 25, steps[c], 12, false);
  // The counters' digits: a numeral on a cell of its own colour.
  for (int n = 0; n < 10; ++n) {
    const int l = 365 + 18 * n;
    p.Fill(l, 170, l + 18, 194, Digit(n));
    const char numeral[2] = {char('0' + n), 0};
    ArtLabel(p, l, 170, l + 18, 194, numeral, kDark, {18, true});
  }
  // Hide, photo, reset; exit, title, back; text; the window switch on and off.
  const char* const bars[3] = {"Hide", "Photo", "Reset"};
  const char* const corner[3] = {"Quit", "Title", "Back"};
  for (int i = 0; i < 3; ++i) {
    Looks(p, 157 * i, 240, 157, 33, bars[i], 16);
    Looks(p, 99 + 47 * i, 306, 47, 48, corner[i], 12);
  }
  Looks(p, 0, 306, 99, 35, "Text", 16);
  Button(p, 0, 376, 24, 400, 0xFF40A040u, nullptr, 0, 0);
  Button(p, 0, 400, 24, 424, 0xFF60D060u, nullptr, 0, 0);
  Button(p, 0, 424, 24, 448, kNormal, nullptr, 0, 0);
  Button(p, 0, 448, 24, 472, kHover, nullptr, 0, 0);
  WindowSign(p, 0, 376, true, kLight);
  WindowSign(p, 0, 400, true, kDark);
  WindowSign(p, 0, 424, false, kLight);
  WindowSign(p, 0, 448, false, kDark);
  // Character buttons: shown (normal, hover), then not shown (normal, hover), each with the
  // name of demo/data/kgv.conf; the two slots past its three (Yuki, Sora and the shop's lantern)
  // are empty places. Their edges stay clear: the current character's marker, drawn below the
  // buttons, shows there.
  const char* const names[3] = {"Yuki", "Sora", "Lantern"};
  for (int n = 0; n < 3; ++n) {
    const int x = 108 * n;
    const uint32_t looks[4] = {0xFF30A060u, 0xFF50D090u, 0xFF504050u, 0xFF806080u};
    const uint32_t inks[4] = {kLight, kDark, 0xFFC8B8C8u, kDark};
    for (int k = 0; k < 4; ++k) {
      const int top = 472 + 76 * k;
      Button(p, x + 8, top + 8, x + 100, top + 68, looks[k], names[n], inks[k], 18);
    }
  }
  p.Fill(0, 776, 108, 852, kMarker);
  p.Fill(8, 784, 100, 844, 0);  // a ring: the button shows through
  return p;
}

ArtSheet Base() {
  ArtSheet p(1280, 720);
  p.Fill(0, 80, 320, 480, kPanel);
  p.Fill(580, 0, 780, 80, kPanel);
  p.Fill(1160, 84, 1280, 540, kPanel);
  // The character buttons' column says what it holds: nobody stands until one is chosen.
  ArtLabel(p, 1164, 88, 1276, 106, "Click a name", kLight, {14, true});
  ArtLabel(p, 1164, 106, 1276, 124, "to show them", kLight, {12, false});
  p.Fill(1100, 660, 1280, 720, kPanel);
  // What each row of the choice grid chooses, at its left.
  const char* const rows[5] = {"Size", "Clothes", "Emotion", "Background", "Face"};
  for (int r = 0; r < 5; ++r)
    ArtLabel(p, 6, 97 + 42 * r, 110, 122 + 42 * r, rows[r], kLight, {15, true, ArtAlign::kLeft});
  return p;
}

// A standing character of w x h, its robe in one flat colour (the one a probe tells the choice
// by), her hair as in the story, and a mouth by emotion: calm, smiling, cross.
ArtSheet Standing(int c, int s, int k, int e) {
  const int w = Width(s), h = Height(s);
  ArtSheet p(w, h);
  const uint32_t hair = c == 0 ? 0xFF3C281Eu : 0xFF1E2850u;
  const uint32_t skin = 0xFFF4D6BAu, eye = 0xFF281E1Eu;
  const uint32_t sash = k == 0 ? 0xFFFADC78u : 0xFFE6E6F0u;
  const uint32_t robe = Character(c, s, k, e);
  const double cx = w / 2.0, headY = 0.17 * h, headR = 0.2 * w;
  p.Each([&](int x, int y) -> uint32_t {
    const double hx = x - cx, hy = y - headY;
    const double head = std::sqrt(hx * hx + hy * hy);
    if (head <= headR * 1.12 && y < headY - 0.25 * headR) return hair;
    if (head <= headR) {
      const double ey = headY + 0.1 * headR, ex = 0.38 * headR;
      if (std::fabs(std::fabs(hx) - ex) < 0.08 * headR && std::fabs(y - ey) < 0.12 * headR)
        return eye;
      // The mouth: a flat line, a curve up at its ends, or down.
      const double mx = hx / (0.3 * headR);
      if (std::fabs(mx) <= 1) {
        const double bend = e == 1 ? -0.12 : e == 2 ? 0.12 : 0.0;
        const double my = headY + 0.55 * headR + bend * headR * (mx * mx - 0.5) * 2;
        if (std::fabs(y - my) < 0.05 * headR + 0.5) return eye;
      }
      // A cross brow over each eye.
      if (e == 2 && std::fabs(hx) > 0.2 * headR && std::fabs(hx) < 0.6 * headR) {
        const double by = headY - 0.25 * headR + (0.6 * headR - std::fabs(hx)) * -0.4;
        if (std::fabs(y - by) < 0.05 * headR + 0.5) return eye;
      }
      return skin;
    }
    const double top = 0.30 * h;
    if (y >= top) {
      const double half = 0.18 * w + (y - top) / (h - top) * 0.29 * w;
      if (std::fabs(hx) <= half) {
        if (y >= 0.40 * h && y < 0.43 * h) return sash;
        return robe;
      }
    }
    if (y > headY + headR - 2 && y < top + 1 && std::fabs(hx) < 0.08 * w) return skin;  // neck
    return 0u;
  });
  return p;
}

// The speaker's face: a round head on a plate of the face's own colour, smiling on face 1.
ArtSheet FacePicture(int c, int k) {
  ArtSheet p(180, 230);
  const uint32_t plate = Face(c, k);
  const uint32_t hair = c == 0 ? 0xFF3C281Eu : 0xFF1E2850u;
  const uint32_t skin = 0xFFF4D6BAu, eye = 0xFF281E1Eu;
  p.Each([&](int x, int y) -> uint32_t {
    const double dx = x - 90.0, dy = y - 135.0;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r <= 66 && y < 118) return hair;
    if (r <= 58) {
      if (std::fabs(std::fabs(dx) - 22) < 5 && std::fabs(dy - 4) < 7) return eye;
      const double my = 135 + 30 + (k == 1 ? -8 * (1 - dx * dx / 324) : 0);
      if (std::fabs(dx) <= 18 && std::fabs(y - my) < 2) return eye;
      return skin;
    }
    return plate;
  });
  return p;
}

// The story's lantern at the viewer's size (half again as large), by nearest pixels.
ArtSheet ViewerLantern() {
  const ArtSheet small = demoart::Lantern();
  ArtSheet p(small.width * 3 / 2, small.height * 3 / 2);
  p.Each([&](int x, int y) { return small.pixels[size_t(y * 2 / 3) * size_t(small.width) + size_t(x * 2 / 3)]; });
  return p;
}

// The lantern lit: the lantern with a warm glow around it.
ArtSheet LitLantern() {
  const ArtSheet lantern = ViewerLantern();
  ArtSheet p(lantern.width, lantern.height);
  p.Each([&](int x, int y) -> uint32_t {
    const double d = std::hypot(x - lantern.width / 2.0, y - lantern.height / 2.0) /
                     (lantern.width / 2.0);
    const int a = d >= 1 ? 0 : int(150 * (1 - d) * (1 - d));
    return uint32_t(a) << 24 | 0xFFD070u;
  });
  demoart::DrawOver(p, lantern, 0, 0);
  return p;
}

ArtSheet Watermark() {
  ArtSheet p(1280, 720);
  p.Fill(440, 20, 840, 60, kWatermark);
  // The game's name, so that a photo shows where it was taken; the band's ends stay clear.
  ArtLabel(p, 470, 20, 810, 60, "QUILLON DEMO", kWatermarkWords, {24, true});
  return p;
}

// The viewer's greeting, a system voice: two short rising notes.
bool SaveGreeting(const std::string& path) {
  constexpr int kRate = 22050;
  const size_t frames = size_t(kRate * 0.4);
  std::vector<int16_t> pcm(frames);
  double phase = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / double(frames);
    phase += 2 * M_PI * (t < 0.5 ? 523.0 : 659.0) / kRate;
    pcm[i] = int16_t(7000 * std::sin(M_PI * std::fmod(2 * t, 1.0)) * std::sin(phase));
  }
  return SaveArtOgg(path, pcm, kRate, 0.2f, 9033);
}

}  // namespace

bool SaveKGViewArt(const std::string& dir) {
  bool ok = SaveArtPng(dir + "kgchip.png", Chips());
  ok = SaveArtPng(dir + "kgbase.png", Base()) && ok;
  ok = SaveArtPng(dir + "kgwatermark.png", Watermark()) && ok;
  // The emotions of each clothes entry of demo/data/kgv.conf, by character and size.
  static const int kEmotions[2][2][2] = {{{3, 2}, {1, 0}}, {{2, 0}, {1, 1}}};
  for (int c = 0; c < 2; ++c)
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < 2; ++k)
        for (int e = 0; e < kEmotions[c][s][k]; ++e) {
          char name[64];
          std::snprintf(name, sizeof name, "kgvc%ds%dk%de%d.png", c, s, k, e);
          ok = SaveArtPng(dir + name, Standing(c, s, k, e)) && ok;
        }
  // The third character, the shop's lantern: the story's own picture, unlit and lit.
  ok = SaveArtPng(dir + "kgvc2s0k0e0.png", ViewerLantern()) && ok;
  ok = SaveArtPng(dir + "kgvc2s0k0e1.png", LitLantern()) && ok;
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 2; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "kgvface%d%d.png", c, k);
      ok = SaveArtPng(dir + name, FacePicture(c, k)) && ok;
    }
  ok = SaveGreeting(dir + "9033.ogg") && ok;
  return ok;
}
