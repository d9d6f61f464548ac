// The demo's character viewer pictures, in flat colours a test can probe.
#include "tools/demoart/kgview_art.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/demoart/art_files.h"
#include "tools/demoart/art_sheet.h"

namespace {

using namespace kgview_art;

// A button look: filled, with a lighter frame.
void Button(ArtSheet& s, int l, int t, int r, int b, uint32_t fill) {
  s.Cell(l, t, r, b, fill, 0xFFE0E0E0u);
}

// Normal looks are darker than their hover looks.
constexpr uint32_t kNormal = 0xFF406080u, kHover = 0xFF70A0D0u;

ArtSheet Chips() {
  ArtSheet p(1024, 852);
  p.Fill(0, 0, 1024, 166, kWindowFrame);
  p.Fill(700, 246, 956, 412, kWindowFrame);
  p.Fill(700, 200, 980, 236, kNamePlate);
  // The choice grid's four step buttons (normal, hover).
  for (int c = 0; c < 4; ++c) {
    const int sx = 261 + 26 * c;
    Button(p, sx, 170, sx + 26, 195, kNormal);
    Button(p, sx, 195, sx + 26, 220, kHover);
  }
  for (int n = 0; n < 10; ++n) p.Fill(365 + 18 * n, 170, 383 + 18 * n, 194, Digit(n));
  // Hide, photo, reset; exit, title, back; text; the window switch off and on.
  for (int i = 0; i < 3; ++i) {
    Button(p, 157 * i, 240, 157 * i + 157, 273, kNormal);
    Button(p, 157 * i, 273, 157 * i + 157, 306, kHover);
    Button(p, 99 + 47 * i, 306, 146 + 47 * i, 354, kNormal);
    Button(p, 99 + 47 * i, 354, 146 + 47 * i, 402, kHover);
  }
  Button(p, 0, 306, 99, 341, kNormal);
  Button(p, 0, 341, 99, 376, kHover);
  Button(p, 0, 376, 24, 400, 0xFF40A040u);
  Button(p, 0, 400, 24, 424, 0xFF60D060u);
  Button(p, 0, 424, 24, 448, kNormal);
  Button(p, 0, 448, 24, 472, kHover);
  // Character buttons: shown (normal, hover), then not shown (normal, hover).
  // Their edges stay clear: the current character's marker, drawn below the buttons, shows
  // there.
  for (int n = 0; n < 5; ++n) {
    const int x = 108 * n;
    const uint32_t looks[4] = {0xFF30A060u, 0xFF50D090u, 0xFF504050u, 0xFF806080u};
    for (int k = 0; k < 4; ++k) {
      const int top = 472 + 76 * k;
      Button(p, x + 8, top + 8, x + 100, top + 68, looks[k]);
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
  p.Fill(1160, 120, 1280, 540, kPanel);
  p.Fill(1100, 660, 1280, 720, kPanel);
  return p;
}

ArtSheet Watermark() {
  ArtSheet p(1280, 720);
  p.Fill(440, 20, 840, 60, kWatermark);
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
          ok = SaveArtPng(dir + name, FlatArtSheet(Width(s), Height(s), Character(c, s, k, e))) &&
               ok;
        }
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 2; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "kgvface%d%d.png", c, k);
      ok = SaveArtPng(dir + name, FlatArtSheet(180, 230, Face(c, k))) && ok;
    }
  for (int b = 1; b <= 3; ++b) {
    char name[32];
    std::snprintf(name, sizeof name, "kgvbg%d.png", b);
    ok = SaveArtPng(dir + name, FlatArtSheet(1280, 720, Background(b))) && ok;
  }
  ok = SaveGreeting(dir + "9033.ogg") && ok;
  return ok;
}
