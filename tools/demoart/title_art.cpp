// The demo's title screen media: an evening sky with the game's name over the menu band, the
// title sheet whose cells the menus cut out (labels in a small block font, since the tool has no
// font), the notice with its text where no menu cell lies, the veil's plain sheet, and short
// voice-like tones for the title's system voices and the sound test.
#include "tools/demoart/title_art.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/demoart/art_files.h"
#include "tools/demoart/art_sheet.h"
#include "tools/demoart/art_text.h"

namespace {

// A 5 x 7 block font of the letters the labels use.
struct Glyph {
  char letter;
  const char* rows[7];
};
const Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
};

const Glyph* FindGlyph(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.letter == c) return &g;
  return nullptr;
}

// Width of a text at a scale: 6 units a letter, less the last letter's gap.
int TextWidth(const char* text, int scale) {
  const int n = int(std::strlen(text));
  return n == 0 ? 0 : (6 * n - 1) * scale;
}

void DrawText(ArtSheet& s, const char* text, int x, int y, int scale, uint32_t colour) {
  for (const char* c = text; *c; ++c, x += 6 * scale) {
    const Glyph* g = FindGlyph(*c);
    if (!g) continue;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g->rows[row][col] == '#')
          s.Fill(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale,
                 colour);
  }
}

void DrawCentred(ArtSheet& s, const char* text, int l, int t, int r, int b, int scale,
                 uint32_t colour) {
  DrawText(s, text, l + (r - l - TextWidth(text, scale)) / 2, t + (b - t - 7 * scale) / 2, scale,
           colour);
}

// One menu cell: its normal look at (x, y), its hover look one cell height below.
struct Cell {
  int x, y, width, height;
  const char* label;
};
const Cell kCells[] = {
    {0, 0, 174, 52, "NEW GAME"},  {0, 104, 173, 52, "LOAD"},    {0, 208, 145, 52, "CONFIG"},
    {0, 312, 173, 52, "EXTRAS"},  {0, 416, 113, 52, "DATA"},    {0, 520, 175, 52, "QUIT"},
    {175, 0, 123, 52, "CG"},      {175, 104, 174, 52, "SCENES"}, {175, 208, 145, 52, "MUSIC"},
    {175, 312, 170, 52, "ENDINGS"}, {175, 416, 170, 52, "STORIES"}, {175, 520, 145, 52, "VIEWER"},
    {175, 624, 87, 52, "BACK"},   {349, 0, 156, 77, "BONUS"},
};

void DrawCell(ArtSheet& s, const Cell& c, bool hover) {
  const int t = c.y + (hover ? c.height : 0), b = t + c.height, r = c.x + c.width;
  s.Fill(c.x, t, r, b, hover ? ArtArgb(235, 70, 60, 120) : ArtArgb(200, 24, 26, 56));
  s.Frame(c.x, t, r, b, hover ? ArtArgb(255, 255, 230, 150) : ArtArgb(255, 150, 150, 190));
  const uint32_t ink = hover ? ArtArgb(255, 255, 240, 180) : ArtArgb(255, 230, 230, 240);
  // The block font has Latin capitals only; Japanese words are drawn with the label face.
  if (ArtJapanese()) {
    ArtLabel(s, c.x + 4, t + 2, r - 4, b - 2, c.label, ink, {c.height > 60 ? 30 : 26, true});
    return;
  }
  // One size for every label of a menu row, the narrow "BACK" too, wherever it fits.
  const int scale = TextWidth(c.label, 3) <= c.width - 12 ? 3 : 2;
  DrawCentred(s, c.label, c.x, t, r, b, scale, ink);
}

// The notice's rectangle (0, 228, 512, 299) overlaps the configuration and music cells; its own
// text lies in x 145..175 and 320..512, where no cell does.
void DrawNotice(ArtSheet& s) {
  s.Fill(320, 228, 512, 299, ArtArgb(230, 30, 20, 50));
  s.Frame(320, 228, 512, 299, ArtArgb(255, 255, 220, 120));
  if (ArtJapanese()) {
    ArtLabel(s, 324, 232, 508, 295, "THANKS FOR PLAYING", ArtArgb(255, 255, 235, 170), {24, true});
  } else {
    DrawCentred(s, "THANKS", 320, 232, 512, 262, 3, ArtArgb(255, 255, 235, 170));
    DrawCentred(s, "FOR PLAYING", 320, 264, 512, 295, 2, ArtArgb(255, 235, 235, 245));
  }
  s.Fill(145, 228, 175, 299, ArtArgb(230, 30, 20, 50));
  DrawCentred(s, "!", 145, 228, 175, 299, 4, ArtArgb(255, 255, 220, 120));
}

ArtSheet TitleSheet() {
  ArtSheet s(512, 728);
  for (const Cell& c : kCells) {
    DrawCell(s, c, false);
    DrawCell(s, c, true);
  }
  DrawNotice(s);
  return s;
}

// An evening sky over a dark band where the menu sits, with the game's name.
ArtSheet TitlePicture() {
  ArtSheet s(1280, 720);
  for (int y = 0; y < 720; ++y) {
    const int r = 30 + 150 * y / 720, g = 30 + 60 * y / 720, b = 90 + 40 * y / 720;
    s.Fill(0, y, 1280, y + 1, ArtArgb(255, r, g, b));
  }
  for (int i = 0; i < 60; ++i) {
    const int x = (i * 397) % 1280, y = (i * 131) % 380;
    s.Fill(x, y, x + 2, y + 2, ArtArgb(255, 250, 250, 220));
  }
  s.Fill(0, 590, 1280, 690, ArtArgb(255, 16, 14, 36));
  s.Fill(0, 590, 1280, 592, ArtArgb(255, 200, 170, 110));
  s.Fill(0, 688, 1280, 690, ArtArgb(255, 200, 170, 110));
  DrawCentred(s, "QUILLON", 0, 150, 1280, 290, 14, ArtArgb(255, 255, 236, 190));
  DrawCentred(s, "DEMO", 0, 310, 1280, 380, 6, ArtArgb(255, 230, 220, 250));
  return s;
}

// A tone of two partials with a soft start and end, falling or rising by glide.
bool SaveTone(const std::string& path, double hz, double seconds, double glide, uint32_t serial) {
  constexpr int kRate = 22050;
  const size_t frames = size_t(kRate * seconds);
  std::vector<int16_t> pcm(frames);
  double phase = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / double(frames);
    phase += 2 * M_PI * hz * (1 + glide * t) / kRate;
    const double envelope = std::sin(M_PI * t) * (1 - 0.5 * t);
    pcm[i] = int16_t(8000 * envelope * (std::sin(phase) + 0.3 * std::sin(2 * phase)));
  }
  return SaveArtOgg(path, pcm, kRate, 0.2f, serial);
}

}  // namespace

bool SaveTitleArt(const std::string& dir) {
  bool ok = SaveArtBmp(dir + "title.bmp", TitlePicture());
  ok = SaveArtPng(dir + "titlechip.png", TitleSheet()) && ok;
  ok = SaveArtPng(dir + "beta.png", FlatArtSheet(16, 16, ArtArgb(255, 255, 255, 255))) && ok;
  // The title's system voices: entering, a new game, the data menu.
  ok = SaveTone(dir + "9001.ogg", 294, 0.6, 0.4, 9001) && ok;
  ok = SaveTone(dir + "9022.ogg", 440, 0.5, 0.3, 9022) && ok;
  ok = SaveTone(dir + "9025.ogg", 262, 0.5, -0.2, 9025) && ok;
  const double tones[] = {523, 659, 784};
  for (int i = 0; i < 3; ++i) {
    ok = SaveTone(dir + "tone" + std::to_string(i + 1) + ".ogg", tones[i], 0.4, 0, 100 + i) && ok;
  }
  // The system sounds the screens play from sound-effect rows 1..4 and 6 (click, and the
  // others): short blips, each its own pitch so a listener tells them apart.
  const struct {
    const char* name;
    double hz;
    double glide;
  } blips[] = {{"sys1.ogg", 1320, 0}, {"sys2.ogg", 990, 0.2}, {"sys3.ogg", 660, -0.3},
               {"sys4.ogg", 880, 0.4}, {"sys6.ogg", 1175, -0.1}};
  for (int i = 0; i < 5; ++i) {
    ok = SaveTone(dir + blips[i].name, blips[i].hz, 0.08, blips[i].glide, 110 + i) && ok;
  }
  return ok;
}
