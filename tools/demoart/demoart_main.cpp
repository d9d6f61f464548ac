// demoart: the demo game's own generated media: pictures (PNG, shown as they are or made into
// KG pictures by `kg encode`), the three pointer shapes (".cur" files holding a PNG), and the
// music, sound effects and voices (Ogg Vorbis, synthesised here).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/image.h"
#include "tools/common/tool_io.h"
#include "tools/demoart/aura_deco_art.h"
#include "tools/demoart/cutin_art.h"
#include "tools/demoart/art_files.h"
#include "tools/demoart/art_sheet.h"
#include "tools/demoart/art_text.h"
#include "tools/demoart/config_art.h"
#include "tools/demoart/effect_pictures.h"
#include "tools/demoart/end_card_art.h"
#include "tools/demoart/film_art.h"
#include "tools/demoart/gallery_art.h"
#include "tools/demoart/extras_art.h"
#include "tools/demoart/kgview_art.h"
#include "tools/demoart/list_art.h"
#include "tools/demoart/logos.h"
#include "tools/demoart/map_art.h"
#include "tools/demoart/masks.h"
#include "tools/demoart/particle_art.h"
#include "tools/demoart/query_art.h"
#include "tools/demoart/save_load_art.h"
#include "tools/demoart/scene_art.h"
#include "tools/demoart/sound_test_art.h"
#include "tools/demoart/title_art.h"

namespace {

constexpr const char* kUsage =
    "usage: demoart OUTDIR [--lang ja]\n"
    "  Writes the demo's generated media into the folder OUTDIR (which must exist); with\n"
    "  --lang ja only the sheets that carry words, with Japanese words, under the same names:\n"
    "    MesChip.png NovelBack.png default.png star.png   pictures for `kg encode`\n"
    "    hanachip.png glint.png                             particle pictures\n"
    "    cutinbase.png CUTIN0000.png CUTIN0001.png          cut-in animation pictures\n"
    "    kiaiyuge.png kiaiyuge_mask.png deco01.png          aura and decoration pictures\n"
    "    DCBase1.bmp .. DCBase12.bmp DCChip1..8.png         date-change pages\n"
    "    bg01.png .. bg05.png                               backgrounds (shown as PNG)\n"
    "    bg01_band.png .. bg03_band.png                     the tests' marked backgrounds\n"
    "    yuki_a.png yuki_b.png sora_a.png sora_b.png        standing characters\n"
    "    klantern.png fyuki.png fsora.png                   special picture, faces\n"
    "    normal.cur push.cur cross.cur                      pointer shapes\n"
    "    9026.ogg 9027.ogg 9030.ogg 9031.ogg                system voices\n"
    "    9050.ogg 9051.ogg 9052.ogg                         save screen voices\n"
    "    9021.ogg 9023.ogg 9024.ogg 9053.ogg                more system voices\n"
    "    logo_a.bmp logo_b1.bmp logo_b2.bmp 9100..9103.ogg  the opening logos\n"
    "    Mask00.png .. Mask09.png                           dissolve masks\n"
    "    bgm01.ogg bgm02.ogg bell.ogg rain.ogg              music, sound effects\n"
    "    bgcv0001.ogg                                       background voice\n"
    "    cv01_0001.ogg cv01_0002.ogg cv02_0001.ogg cv02_0100.ogg   character voices\n"

    "    rad2.png ray.png wav*.png speffect00*.png ...      screen-effect pictures\n"
    "    title.bmp titlechip.png beta.png                   title picture and sheets\n"
    "    9001.ogg 9022.ogg 9025.ogg                         the title's system voices\n"
    "    tone1.ogg tone2.ogg tone3.ogg                      sound-test tones\n"
    "    SLBase.png SLChip.png                              save and load screen sheets\n"
    "    kgchip.png kgbase.png kgwatermark.png kgv*.png     character viewer pictures\n"
    "    kgvbg1.png .. kgvbg3.png                           its backgrounds (the story's places)\n"
    "    CfgChip.png CFGGen.png CFGTxt.png CFGSnd.png CFGSht.png   configuration sheets\n"
    "    querychip.png querybase.png histback.png           question and backlog sheets\n"
    "    map.bmp map.png map2.png map3.png popupchip.png    the map screen's pictures, its popup\n"
    "    sys1.ogg .. sys4.ogg sys6.ogg                      system sounds\n"
    "    BG500005.BMP BG500002.BMP BG500001.BMP             the end cards\n"
    "    reel1_000.png .. reel2_*.png sheet_*.png           the picture show's films' frames\n"
    "    stchip*.png status*.bmp status.hmp                 character status screen\n"
    "    VMChip*.png VMBase.bmp vm05_9100.ogg ..            voice messages\n"
    "    song.png songchip*.png song01.ogg .. song07.ogg    music mode\n"
    "    words.txt                                          every picture's words, a line each\n"

    "    TutBase.bmp TutChip.png EDBase.bmp EDChip.png      tutorial and ending lists\n"
    "    SSBase.png SSChip.png SSChip01.png SSChip11.png    side-story select\n"
    "    ASBase.bmp ASChip.png ASChip2.png as.hmp           append-scenario select\n"
    "    cv01_9010.ogg .. cv05_9010.ogg bgcv1008.ogg        the configuration's test voices\n"

    "    cgbase.bmp remibase.bmp cgchip*.png remichip*.png  CG gallery and reminiscence sheets\n"
    "    CGTM*.png RMTM*.png GAL*.png                       thumbnails, the gallery's pictures\n";

// The pictures drawn here are sheets like every generator's.
using Picture = ArtSheet;

constexpr uint32_t Argb(int a, int r, int g, int b) { return ArtArgb(a, r, g, b); }

// A digit 0..9 as seven segments in the cell whose top left is (x, y), 21 x 21.
void SegmentDigit(Picture& p, int x, int y, int digit, uint32_t colour) {
  p.SegmentDigit(digit, x + 5, y + 3, x + 15, y + 10, y + 17, 2, colour);
}

// The page-wait indicator's thirteen frames (a dot sliding down), the choice strip in its
// normal look above its hover look, and the timed choice's clock: eight faces whose hand grows.
void AddPageAndChoiceCells(Picture& p) {
  for (int f = 0; f <= 12; ++f) {
    const int top = 547 + 26 * f;
    p.Fill(256, top, 283, top + 26, 0u);
    p.Fill(264, top + 3 + f, 275, top + 14 + f / 2, Argb(255, 250, 230, 160));
  }
  p.Fill(0, 289, 796, 343, Argb(225, 30, 40, 80));
  p.Frame(0, 289, 796, 343, Argb(255, 200, 190, 150));
  p.Fill(0, 343, 796, 397, Argb(235, 80, 100, 160));
  p.Frame(0, 343, 796, 397, Argb(255, 255, 240, 200));
  // The clock's column (945..973) lies inside the window's own picture (rows 0..165 of the
  // sheet): every pixel drawn there would show in the window on every page, so the faces that
  // fall inside it are the window's own pixels and only the faces below it carry a hand.
  for (int f = 0; f < 8; ++f) {
    const int top = 31 * f;
    if (top + 31 <= 166) continue;
    p.Fill(945, std::max(top, 166), 973, top + 31, Argb(210, 16, 40, 96));
    if (top + 15 - f >= 166) p.Fill(958, top + 15 - f, 960, top + 16, Argb(255, 250, 230, 160));
  }
}

// The message window's buttons, packed where the window's button table cuts them (normal look,
// hover look one chip height below): the quick save and load and the save and load screens in
// words, the small square buttons as signs.
void AddWindowButtonCells(Picture& p) {
  const uint32_t plate = Argb(210, 30, 40, 80), lit = Argb(240, 255, 214, 120);
  const uint32_t words = Argb(255, 236, 230, 214), ink = Argb(255, 40, 36, 60);
  const struct {
    int x, y, w, h;
    const char* label;
  } cells[] = {{560, 400, 57, 20, "Q.Save"}, {617, 400, 57, 20, "Q.Load"},
               {674, 400, 39, 19, "Save"},   {713, 400, 42, 19, "Load"},
               {560, 444, 24, 26, "\u2699"}, {584, 444, 24, 26, "\u266A"},
               {608, 444, 24, 26, "\u2630"}, {632, 444, 24, 26, "A"},
               {656, 444, 24, 26, "\u00BB"}, {680, 444, 24, 24, "\u25BC"},
               {704, 444, 24, 24, "\u2709"}, {728, 444, 24, 24, "i"}};
  for (const auto& c : cells)
    for (int hover = 0; hover < 2; ++hover) {
      const int t = c.y + c.h * hover;
      p.Fill(c.x, t, c.x + c.w, t + c.h, hover ? lit : plate);
      p.Frame(c.x, t, c.x + c.w, t + c.h, Argb(255, 200, 190, 150), 1);
      ArtLabel(p, c.x, t, c.x + c.w, t + c.h, c.label, hover ? ink : words,
               {c.w > 30 ? 12 : 17, true, ArtAlign::kCentre});
    }
}

// The backlog's buttons (jump, voice and close in two looks, the two scroll arrows and the
// thumb normal and dragged) and the date bar's plate, digits and weekdays.
void AddBacklogAndDateCells(Picture& p) {
  const uint32_t edge = Argb(255, 220, 220, 220);
  const int squares[] = {321, 358, 395};
  for (int i = 0; i < 3; ++i) {
    const int l = squares[i];
    p.Fill(l, 588, l + 37, 625, Argb(230, 40 + 30 * i, 60, 110));
    p.Fill(l, 625, l + 37, 662, Argb(240, 90 + 30 * i, 120, 180));
    p.Frame(l, 588, l + 37, 625, edge);
    p.Frame(l, 625, l + 37, 662, edge);
    // Jump back to the row's page, replay the row's voice, close the backlog.
    const char* const words[] = {"Jump", "Voice", "Close"};
    for (int top : {588, 625})
      ArtLabel(p, l, top, l + 37, top + 37, words[i], Argb(255, 240, 240, 240), {12, true});
  }
  for (int l : {432, 457}) {
    p.Fill(l, 588, l + 25, 613, Argb(230, 50, 70, 110));
    p.Fill(l, 613, l + 25, 638, Argb(240, 100, 130, 190));
    // A shaft with its head at the top (older) or the bottom (newer), in both looks.
    const bool older = l == 432;
    for (int top : {588, 613}) {
      p.Fill(l + 11, top + 4, l + 14, top + 21, edge);
      p.Fill(l + 7, older ? top + 4 : top + 17, l + 18, older ? top + 8 : top + 21, edge);
    }
  }
  p.Fill(482, 588, 500, 623, Argb(240, 180, 180, 200));
  p.Fill(482, 623, 500, 658, Argb(250, 250, 220, 120));
  p.Fill(500, 588, 669, 623, Argb(220, 30, 30, 60));
  p.Frame(500, 588, 669, 623, Argb(255, 200, 190, 150));
  for (int d = 0; d < 10; ++d) SegmentDigit(p, 500 + 21 * d, 623, d, Argb(255, 250, 250, 250));
  // Weekdays Monday..Saturday as one to six bars, Sunday in red.
  for (int w = 0; w < 7; ++w) {
    const int l = w == 6 ? 692 : 500 + 32 * w;
    p.Fill(l, 644, l + 32, 667, Argb(200, 20, 20, 40));
    const uint32_t bar = w == 6 ? Argb(255, 240, 80, 80) : Argb(255, 200, 220, 255);
    for (int i = 0; i <= (w == 6 ? 0 : w); ++i) p.Fill(l + 3 + 5 * i, 648, l + 6 + 5 * i, 663, bar);
  }
}

// The message window's sheet: the window in two parts, the name plate, the status labels.
Picture MessageChips() {
  Picture p(1024, 1024);
  auto band = [](int x, int y, int top, int bottom) {
    const int shade = 24 + 40 * (y - top) / std::max(1, bottom - top);
    return Argb(210, 16, 20 + shade / 2, 40 + shade + (x & 31) / 16);
  };
  for (int y = 0; y < 166; ++y)
    for (int x = 0; x < 1024; ++x) p.At(x, y) = band(x, y, 0, 166);
  p.Fill(0, 0, 1024, 3, Argb(255, 200, 190, 150));
  for (int y = 451; y < 617; ++y)
    for (int x = 0; x < 256; ++x) p.At(x, y) = band(x, y, 451, 617);
  p.Fill(0, 451, 256, 454, Argb(255, 200, 190, 150));
  p.Fill(256, 451, 536, 487, Argb(230, 60, 40, 90));
  p.Frame(256, 451, 536, 487, Argb(255, 200, 190, 150));
  for (int row = 0; row < 18; ++row) {
    const int top = 617 + 22 * row;
    p.Fill(0, top, 200, top + 22, Argb(220, 40 + 8 * row, 60, 90));
    p.Frame(0, top, 200, top + 22, Argb(255, 220, 220, 220));
  }
  // The labels the window shows: the name of the window button under the pointer, and the
  // running mode (rows 12 and 13, auto and skip), by the rows the window's label table gives.
  const char* const labels[18] = {"Save screen", "Load screen", "Auto mode",   "Skip",
                                  "Backlog",     "Replay voice", "Menu",       "Quick save",
                                  "Settings",    "Quick load",  "Hide window", "Window buttons",
                                  "AUTO",        "SKIP",        "Jump",        "Return",
                                  "Share screen", ""};
  for (int row = 0; row < 18; ++row)
    ArtLabel(p, 0, 617 + 22 * row, 200, 639 + 22 * row, labels[row], Argb(255, 255, 240, 200),
             {15, true});
  AddPageAndChoiceCells(p);
  AddWindowButtonCells(p);
  AddBacklogAndDateCells(p);
  return p;
}

// The novel-mode page darkens the whole scene.
Picture NovelBack() {
  Picture p(1280, 720);
  p.Fill(0, 0, 1280, 720, Argb(160, 0, 0, 8));
  return p;
}

// A picture character: a filled disc (default) or a five-pointed star.
Picture Symbol(bool star) {
  Picture p(32, 32);
  p.Each([star](int x, int y) {
    const double dx = x - 15.5, dy = y - 15.5;
    const double r = std::sqrt(dx * dx + dy * dy);
    double limit = 14;
    if (star) {
      const double a = std::atan2(dy, dx) + M_PI / 2;
      limit = 7 + 7 * std::fabs(std::cos(2.5 * a));
    }
    return r <= limit ? (star ? Argb(255, 250, 210, 60) : Argb(255, 240, 240, 255)) : 0u;
  });
  return p;
}

// A pointer shape: an arrow (open or pressed) or a cross, with its hotspot.
struct Shape {
  Picture picture{32, 32};
  int hotX = 0, hotY = 0;
};

Shape Pointer(int kind) {
  Shape s;
  const uint32_t fill = kind == 1 ? Argb(255, 255, 200, 80) : Argb(255, 255, 255, 255);
  const uint32_t edge = Argb(255, 0, 0, 0);
  if (kind == 2) {
    s.picture.Fill(14, 2, 18, 30, edge);
    s.picture.Fill(2, 14, 30, 18, edge);
    s.picture.Fill(15, 3, 17, 29, fill);
    s.picture.Fill(3, 15, 29, 17, fill);
    s.hotX = s.hotY = 16;
    return s;
  }
  for (int y = 0; y < 24; ++y) {
    const int w = y < 16 ? y / 2 + 1 : 8 - (y - 16);
    s.picture.Fill(0, y, w + 2, y + 1, edge);
    s.picture.Fill(1, y, w + 1, y + 1, y > 0 && y < 23 ? fill : edge);
  }
  return s;
}

// An icon container of type 2 with one image, stored as PNG.
bool SaveCursor(const std::string& path, const Shape& s) {
  std::vector<uint8_t> png;
  std::string error;
  const Picture& p = s.picture;
  if (!plat::encode_png({p.pixels.data(), p.width, p.height, p.width}, true, &png, &error)) {
    std::fprintf(stderr, "demoart: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  std::vector<uint8_t> out;
  PutArtU16(out, 0);
  PutArtU16(out, 2);  // cursor
  PutArtU16(out, 1);
  out.push_back(uint8_t(p.width));
  out.push_back(uint8_t(p.height));
  out.push_back(0);
  out.push_back(0);
  PutArtU16(out, uint32_t(s.hotX));
  PutArtU16(out, uint32_t(s.hotY));
  PutArtU32(out, uint32_t(png.size()));
  PutArtU32(out, 6 + 16);
  out.insert(out.end(), png.begin(), png.end());
  return WriteArtFile(path, out);
}

// A short voice-like tone: a rising chirp with a soft start and end.
bool SaveVoice(const std::string& path, double baseHz, uint32_t serial) {
  constexpr int kRate = 22050;
  constexpr size_t kFrames = kRate * 2 / 5;
  std::vector<int16_t> pcm(kFrames);
  double phase = 0;
  for (size_t i = 0; i < kFrames; ++i) {
    const double t = double(i) / kFrames;
    phase += 2 * M_PI * baseHz * (1 + 0.5 * t) / kRate;
    const double envelope = std::sin(M_PI * t);
    pcm[i] = int16_t(9000 * envelope * std::sin(phase));
  }
  return SaveArtOgg(path, pcm, kRate, 0.2f, serial);
}

// --- backgrounds ------------------------------------------------------------------------------

// The tests' copies of the backgrounds ("bg01_band.png"...) keep their top 40 rows one flat
// colour of their own, so that a look at a test's frame can tell which picture is shown; the
// game's own pictures have no such band.
constexpr int kBackgroundBand = 40;

Picture WithBand(Picture p, uint32_t colour) {
  p.Fill(0, 0, p.width, kBackgroundBand, colour);
  return p;
}

// The festival scene's two flat skies, whose blends a look at the screen can tell apart.
Picture FlatBackground(uint32_t colour) { return FlatArtSheet(1280, 720, colour); }

// --- sounds -------------------------------------------------------------------------------------

constexpr int kSoundRate = 22050;

// Writes seconds of mono sound whose samples (-1..1) come from sample(t, i).
bool SaveSound(const std::string& path, double seconds, uint32_t serial,
               const std::function<double(double t, size_t i)>& sample) {
  const size_t frames = size_t(seconds * kSoundRate);
  std::vector<int16_t> pcm(frames);
  for (size_t i = 0; i < frames; ++i)
    pcm[i] = int16_t(std::clamp(sample(double(i) / kSoundRate, i), -1.0, 1.0) * 30000);
  return SaveArtOgg(path, pcm, kSoundRate, 0.2f, serial);
}

double Note(double semitonesFromA4) {
  return 440 * std::pow(2.0, semitonesFromA4 / 12);
}

// A looped tune: one plucked note per step over a held low note; the last step leads back to
// the first, so the loop has no seam.
bool SaveTune(const std::string& path, uint32_t serial, const std::vector<int>& melody,
              int bass, double step) {
  const double seconds = step * double(melody.size());
  return SaveSound(path, seconds, serial, [&](double t, size_t) {
    const size_t n = std::min(melody.size() - 1, size_t(t / step));
    const double local = t - double(n) * step;
    const double pluck = std::exp(-local * 5) * std::sin(2 * M_PI * Note(melody[n]) * t);
    const double hold = 0.25 * std::sin(2 * M_PI * Note(bass) * t);
    return 0.45 * pluck + hold * 0.6;
  });
}

// A small shop bell: two partials that ring out.
bool SaveBell(const std::string& path) {
  return SaveSound(path, 0.9, 100, [](double t, size_t) {
    const double ring = std::exp(-t * 5);
    return ring * (0.6 * std::sin(2 * M_PI * 1320 * t) + 0.3 * std::sin(2 * M_PI * 1980 * t));
  });
}

// Rain: filtered noise at an even level, to be looped.
bool SaveRain(const std::string& path) {
  uint32_t seed = 12345;
  double low = 0;
  return SaveSound(path, 1.5, 101, [&](double, size_t) {
    seed = seed * 1664525u + 1013904223u;
    const double white = double(seed >> 8) / double(1u << 24) * 2 - 1;
    low += (white - low) * 0.3;
    return 0.5 * low;
  });
}

// A murmur of far voices: slow chirps of three pitches under one another.
bool SaveMurmur(const std::string& path) {
  return SaveSound(path, 2.0, 102, [](double t, size_t) {
    double v = 0;
    const double bases[] = {180, 230, 150};
    for (int k = 0; k < 3; ++k) {
      const double f = bases[k] * (1 + 0.15 * std::sin(2 * M_PI * (0.7 + 0.3 * k) * t));
      v += std::sin(2 * M_PI * f * t) * (0.5 + 0.5 * std::sin(2 * M_PI * (1.3 + 0.4 * k) * t));
    }
    return 0.2 * v * std::sin(M_PI * t / 2.0);
  });
}

}  // namespace

// The sheets and pictures that carry words, written again with their Japanese words (the game
// loads "<name>_ja.kg" before "<name>.kg"), with the films whose frames carry a caption. A label
// the word list lacks fails the run, each named, so that no sheet ships half translated.
static bool SaveJapaneseSheets(const std::string& dir) {
  using namespace demoart;
  SetArtLanguage("ja");
  bool ok = SaveArtPng(dir + "MesChip.png", MessageChips());
  ok = SaveTitleArt(dir) && ok;
  ok = SaveSaveLoadArt(dir) && ok;
  ok = SaveListArt(dir) && ok;
  ok = SaveKGViewArt(dir) && ok;
  ok = demoart::SaveGalleryArt(dir) && ok;
  ok = SaveConfigArt(dir) && ok;
  ok = SaveQueryArt(dir) && ok;
  ok = SaveMapArt(dir) && ok;
  ok = SaveExtrasArt(dir) && ok;
  ok = SaveEndCards(dir) && ok;
  ok = SaveFilms(dir) && ok;
  ok = demoart::SaveLogoPictures(dir) && ok;
  ok = SaveArtWords(dir + "words.txt") && ok;
  for (const std::string& w : ArtMissingWords())
    std::fprintf(stderr, "demoart: no Japanese words for the label \"%s\"\n", w.c_str());
  return ok && ArtMissingWords().empty();
}

int main(int argc, char** argv) {
  using namespace demoart;
  if (tools::wants_help(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool japanese = argc == 4 && std::strcmp(argv[2], "--lang") == 0 &&
                        std::strcmp(argv[3], "ja") == 0;
  if (argc != 2 && !japanese) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  if (japanese) return SaveJapaneseSheets(dir) ? 0 : 1;
  bool ok = SaveArtPng(dir + "MesChip.png", MessageChips());
  ok = SaveArtPng(dir + "NovelBack.png", NovelBack()) && ok;
  ok = SaveArtPng(dir + "default.png", Symbol(false)) && ok;
  ok = SaveArtPng(dir + "star.png", Symbol(true)) && ok;
  ok = SaveParticleArt(dir) && ok;
  ok = SaveCutInArt(dir) && ok;
  ok = SaveAuraDecorationArt(dir) && ok;
  ok = SaveTitleArt(dir) && ok;
  ok = SaveEndCards(dir) && ok;
  ok = SaveFilms(dir) && ok;
  ok = SaveSaveLoadArt(dir) && ok;
  ok = SaveListArt(dir) && ok;
  ok = SaveKGViewArt(dir) && ok;
  ok = demoart::SaveGalleryArt(dir) && ok;
  ok = SaveConfigArt(dir) && ok;
  ok = SaveQueryArt(dir) && ok;
  ok = SaveMapArt(dir) && ok;
  ok = demoart::SaveLogoMedia(dir) && ok;
  ok = demoart::SaveSoundTestMedia(dir) && ok;
  const char* const cursors[] = {"normal.cur", "push.cur", "cross.cur"};
  for (int i = 0; i < 3; ++i) ok = SaveCursor(dir + cursors[i], Pointer(i)) && ok;
  ok = SaveVoice(dir + "9026.ogg", 330, 9026) && ok;
  ok = SaveVoice(dir + "9027.ogg", 392, 9027) && ok;
  ok = SaveVoice(dir + "9030.ogg", 349, 9030) && ok;  // the reminiscence
  ok = SaveVoice(dir + "9031.ogg", 294, 9031) && ok;  // the CG gallery
  // The save screen's voices after a save and a load, and the overwrite question's.
  ok = SaveVoice(dir + "9050.ogg", 440, 9050) && ok;
  ok = SaveVoice(dir + "9051.ogg", 494, 9051) && ok;
  ok = SaveVoice(dir + "9052.ogg", 370, 9052) && ok;
  // The rest of the system-voice table's voices.
  ok = SaveVoice(dir + "9021.ogg", 262, 9021) && ok;
  ok = SaveVoice(dir + "9023.ogg", 311, 9023) && ok;
  ok = SaveVoice(dir + "9024.ogg", 415, 9024) && ok;
  ok = SaveVoice(dir + "9053.ogg", 523, 9053) && ok;
  ok = demoart::SaveMaskPictures(dir) && ok;

  ok = SaveArtPng(dir + "bg01.png", ShopBackground()) && ok;
  ok = SaveArtPng(dir + "bg02.png", StreetBackground()) && ok;
  ok = SaveArtPng(dir + "bg03.png", HillBackground()) && ok;
  ok = SaveArtPng(dir + "bg01_band.png", WithBand(ShopBackground(), Argb(255, 90, 50, 30))) && ok;
  ok = SaveArtPng(dir + "bg02_band.png", WithBand(StreetBackground(), Argb(255, 20, 30, 70))) && ok;
  ok = SaveArtPng(dir + "bg03_band.png", WithBand(HillBackground(), Argb(255, 40, 90, 50))) && ok;
  // The character viewer poses its characters before the story's three places.
  ok = SaveArtPng(dir + "kgvbg1.png", ShopBackground()) && ok;
  ok = SaveArtPng(dir + "kgvbg2.png", StreetBackground()) && ok;
  ok = SaveArtPng(dir + "kgvbg3.png", HillBackground()) && ok;
  ok = SaveArtPng(dir + "bg04.png", FlatBackground(kNightSky)) && ok;
  ok = SaveArtPng(dir + "bg05.png", FlatBackground(kFestivalGlow)) && ok;
  ok = SaveArtPng(dir + "yuki_a.png", StandingCharacter(kYukiA)) && ok;
  ok = SaveArtPng(dir + "yuki_b.png", StandingCharacter(kYukiB)) && ok;
  ok = SaveArtPng(dir + "sora_a.png", StandingCharacter(kSoraA)) && ok;
  ok = SaveArtPng(dir + "sora_b.png", StandingCharacter(kSoraB)) && ok;
  ok = SaveArtPng(dir + "klantern.png", Lantern()) && ok;
  ok = SaveArtPng(dir + "fyuki.png", Face(kYukiA)) && ok;
  ok = SaveArtPng(dir + "fsora.png", Face(kSoraA)) && ok;

  // The shop's tune in a major key, the street's lower and slower.
  ok = SaveTune(dir + "bgm01.ogg", 200, {3, 7, 10, 14, 10, 7, 5, 2}, -9, 0.3) && ok;
  ok = SaveTune(dir + "bgm02.ogg", 201, {0, 3, 7, 3, -2, 0, -5, -2}, -21, 0.45) && ok;
  ok = SaveBell(dir + "bell.ogg") && ok;
  ok = SaveRain(dir + "rain.ogg") && ok;
  ok = SaveMurmur(dir + "bgcv0001.ogg") && ok;
  ok = SaveVoice(dir + "cv01_0001.ogg", 520, 1001) && ok;
  ok = SaveVoice(dir + "cv01_0002.ogg", 560, 1002) && ok;
  ok = SaveVoice(dir + "cv02_0001.ogg", 300, 2001) && ok;
  ok = SaveVoice(dir + "cv02_0100.ogg", 340, 2100) && ok;
  ok = demoart::SaveEffectPictures(dir) && ok;
  ok = SaveExtrasArt(dir) && ok;
  // Last: the words of every picture saved above.
  ok = SaveArtWords(dir + "words.txt") && ok;
  return ok ? 0 : 1;
}
