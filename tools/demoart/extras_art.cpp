// The demo's extras media. Each page, character and song has colours of its own, so that a look
// at the screen tells which is shown: the status pages' backgrounds keep a flat band at the top,
// the profile lines are bars whose colour follows line and picture index, the portraits are
// figures of one colour per page or character.
#include "tools/demoart/extras_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "screens/character_status.h"
#include "screens/music_mode.h"
#include "screens/voice_messages.h"
#include "tools/demoart/art_files.h"
#include "tools/demoart/art_sheet.h"
#include "tools/demoart/art_text.h"
#include "tools/demoart/scene_art.h"

namespace {

constexpr uint32_t Opaque(int r, int g, int b) { return ArtArgb(255, r, g, b); }

// The music mode's time and volume readouts: light digits on a dark plate.
constexpr uint32_t kReadoutPlate = Opaque(20, 20, 30);

void FillRect(ArtSheet& s, const plat::Rect& r, uint32_t colour) {
  s.Fill(r.left, r.top, r.right, r.bottom, colour);
}

// A number of one or two digits of the block font in cells of scale pixels.
void Number(ArtSheet& s, int n, int x, int y, int scale, uint32_t colour) {
  if (n >= 10) {
    s.Digit(n / 10 % 10, x, y, scale, colour);
    x += 4 * scale;
  }
  s.Digit(n % 10, x, y, scale, colour);
}

// A standing figure filling the rectangle: a round head over a body widening downwards.
void Figure(ArtSheet& s, const plat::Rect& r, uint32_t body, uint32_t head) {
  const int w = r.width(), h = r.height();
  const double cx = r.left + w / 2.0, headR = std::min(w, h) * 0.22;
  const double headY = r.top + headR + 4;
  for (int y = r.top; y < r.bottom && y < s.height; ++y)
    for (int x = r.left; x < r.right && x < s.width; ++x) {
      const double dx = x - cx, dy = y - headY;
      uint32_t c = 0;
      if (dx * dx + dy * dy <= headR * headR) {
        c = head;
      } else if (y > headY + headR) {
        const double t = double(y - (headY + headR)) / std::max(1.0, r.bottom - headY - headR);
        if (std::fabs(dx) <= w * (0.25 + 0.23 * t)) c = body;
      }
      if (c) s.At(x, y) = c;
    }
}

int Clamp(int v) { return std::clamp(v, 0, 255); }

// A colour of its own for item i of n: hues around the circle at one lightness.
uint32_t Hue(int i, int n, int light) {
  const double a = 2 * M_PI * i / std::max(1, n);
  return Opaque(Clamp(int(light + 90 * std::cos(a))), Clamp(int(light + 90 * std::cos(a - 2.094))),
                Clamp(int(light + 90 * std::cos(a + 2.094))));
}

constexpr uint32_t kInk = Opaque(30, 26, 40);
constexpr uint32_t kPaper = Opaque(240, 234, 220);

// --- status screen ---------------------------------------------------------------------------

// The set's sheet of buttons, titles, pips and profile lines. The second set is a darker copy.
ArtSheet StatusChips(int set) {
  ArtSheet s(1024, 1024);
  const int dim = set == 0 ? 0 : 50;
  for (int p = 0; p < kStatusPages; ++p) {
    const int l = 58 * p;
    for (int look = 0; look < 3; ++look) {
      const int t = 27 * look;
      s.Fill(l, t, l + 58, t + 27, Hue(p, kStatusPages, 110 + 40 * look - dim));
      s.Frame(l, t, l + 58, t + 27, kInk);
      Number(s, p, l + 22, t + 7, 3, kPaper);
    }
    // The title of the shown page: a bright plate with the page number.
    FillRect(s, StatusTitleSource(p), Hue(p, kStatusPages, 200 - dim));
    Number(s, p, l + 22, 88, 3, kInk);
  }
  for (int look = 0; look < 3; ++look) {
    const int l = 638 + 119 * look;
    s.Fill(l, 0, l + 119, 54, Opaque(Clamp(90 + 50 * look - dim), 40, 50));
    s.Frame(l, 0, l + 119, 54, kPaper);
  }
  for (int j = 0; j < kStatusPips; ++j) {
    FillRect(s, StatusPipSource(j, false), Opaque(70 - dim / 2, 70 - dim / 2, 80));
    FillRect(s, StatusPipSource(j, true), Opaque(250, 210 - dim, 40));
  }
  for (int k = 0; k < kStatusLines; ++k)
    for (int i = 0; i < kStatusLineCells[k]; ++i) {
      const plat::Rect r = StatusLineSource(k, i);
      FillRect(s, r, Hue(i, 16, 120 + 8 * k - dim));
      s.Frame(r.left, r.top, r.right, r.bottom, kInk);
      Number(s, k, r.left + 8, r.top + 4, 3, kPaper);
      Number(s, i, r.left + 40, r.top + 4, 3, kPaper);
    }
  Figure(s, kStatusPortraitSource[8], Hue(8, kStatusPages, 150 - dim), Opaque(244, 214, 186));
  return s;
}

ArtSheet StatusPortraits(int set) {
  ArtSheet s(1024, 1024);
  for (int p = 0; p < kStatusPages; ++p)
    if (StatusPortraitSlot(p) == kStatusPortraitSlot)
      Figure(s, kStatusPortraitSource[p], Hue(p, kStatusPages, set == 0 ? 150 : 100),
             Opaque(244, 214, 186));
  return s;
}

// The page's background: a flat band over a soft gradient, blue for the male pages, rose for
// the female ones; the second set is greener.
ArtSheet StatusBackground(bool female, int set) {
  ArtSheet s(1280, 720);
  const int r = female ? 200 : 60, g = set == 0 ? 70 : 150, b = female ? 120 : 190;
  for (int y = 0; y < 720; ++y) {
    const int shade = y < 40 ? 0 : y / 12;
    s.Fill(0, y, 1280, y + 1, Opaque(Clamp(r - shade), Clamp(g - shade), Clamp(b - shade)));
  }
  s.Fill(480, 85, 1240, 540, ArtArgb(255, 30, 30, 44));
  return s;
}

// The screen's hit map: each tab answers from its title's left edge to the next title's, the
// close button over its own rectangle.
bool SaveStatusHitMap(const std::string& path) {
  constexpr uint32_t kW = 1280, kH = 720;
  std::vector<uint8_t> ids(size_t(kW) * kH, 0xFF);
  for (int p = 0; p < kStatusPages; ++p) {
    const int left = kStatusTitleX[p];
    const int right = p + 1 < kStatusPages ? kStatusTitleX[p + 1] : left + 58;
    for (int y = kStatusTitleY; y < kStatusTitleY + 27; ++y)
      for (int x = left; x < right; ++x) ids[size_t(y) * kW + size_t(x)] = uint8_t(p + 2);
  }
  // With a map the context finds its buttons through it alone, the close button too.
  for (int y = 546; y < 600; ++y)
    for (int x = 678; x < 798; ++x) ids[size_t(y) * kW + size_t(x)] = 1;
  return SaveArtHitMap(path, kW, kH, ids);
}

bool SaveStatusArt(const std::string& dir) {
  bool ok = SaveArtPng(dir + "stchip.png", StatusChips(0));
  ok = SaveArtPng(dir + "stchip2.png", StatusPortraits(0)) && ok;
  ok = SaveArtPng(dir + "stchip3.png", StatusChips(1)) && ok;
  ok = SaveArtPng(dir + "stchip4.png", StatusPortraits(1)) && ok;
  ok = SaveArtBmp(dir + "status_m.bmp", StatusBackground(false, 0)) && ok;
  ok = SaveArtBmp(dir + "status_f.bmp", StatusBackground(true, 0)) && ok;
  ok = SaveArtBmp(dir + "status2_m.bmp", StatusBackground(false, 1)) && ok;
  ok = SaveArtBmp(dir + "status2_f.bmp", StatusBackground(true, 1)) && ok;
  return SaveStatusHitMap(dir + "status.hmp") && ok;
}

// --- voice messages --------------------------------------------------------------------------

ArtSheet VoiceMessageChips() {
  ArtSheet s(1024, 1024);
  for (int c = 0; c < kVoiceMessageCharacters; ++c) {
    const int l = 191 * (c % 5), t = 112 * (c / 5);
    for (int look = 0; look < 2; ++look) {
      const int top = t + 56 * look;
      s.Fill(l, top, l + 191, top + 56, Hue(c, kVoiceMessageCharacters, 90 + 70 * look));
      s.Frame(l, top, l + 191, top + 56, kPaper);
      Number(s, c, l + 80, top + 13, 6, kPaper);
    }
    const plat::Rect label = VoiceMessageLabelSource(c);
    FillRect(s, label, Hue(c, kVoiceMessageCharacters, 190));
    Number(s, c, label.left + 90, label.top + 12, 6, kInk);
  }
  // Leave and quit, each with its hover look below it.
  for (int look = 0; look < 2; ++look) {
    s.Fill(447, 224 + 64 * look, 511, 288 + 64 * look, Opaque(60 + 80 * look, 60, 110));
    s.Fill(405, 224 + 42 * look, 447, 266 + 42 * look, Opaque(120 + 80 * look, 40, 40));
  }
  Figure(s, kVoiceMessageTable[0].portrait, Hue(0, kVoiceMessageCharacters, 150),
         Opaque(244, 214, 186));
  return s;
}

ArtSheet VoiceMessagePortraits(int32_t slot) {
  ArtSheet s(1024, 1024);
  for (int c = 0; c < kVoiceMessageCharacters; ++c) {
    const VoiceMessageCharacter& ch = kVoiceMessageTable[c];
    if (ch.slot == slot && ch.portrait.width() > 0)
      Figure(s, ch.portrait, Hue(c, kVoiceMessageCharacters, 150), Opaque(244, 214, 186));
  }
  return s;
}

ArtSheet VoiceMessageBase() {
  ArtSheet s(1280, 720);
  for (int y = 0; y < 720; ++y) s.Fill(0, y, 1280, y + 1, Opaque(40, 50 + y / 16, 70 + y / 10));
  s.Fill(500, 640, 780, 720, Opaque(20, 20, 30));
  return s;
}

// A spoken message: a tone of the speaker's own pitch that rises once, softly begun and ended.
bool SaveMessageVoice(const std::string& path, double hz, uint32_t serial) {
  constexpr int kRate = 22050;
  constexpr size_t kFrames = kRate * 3 / 2;
  std::vector<int16_t> pcm(kFrames);
  double phase = 0;
  for (size_t i = 0; i < kFrames; ++i) {
    const double t = double(i) / kFrames;
    phase += 2 * M_PI * hz * (1 + 0.25 * t) / kRate;
    pcm[i] = int16_t(9000 * std::sin(M_PI * t) * std::sin(phase));
  }
  return SaveArtOgg(path, pcm, kRate, 0.2f, serial);
}

bool SaveVoiceMessageArt(const std::string& dir) {
  bool ok = SaveArtPng(dir + "VMChip.png", VoiceMessageChips());
  ok = SaveArtPng(dir + "VMChip2.png", VoiceMessagePortraits(14)) && ok;
  ok = SaveArtPng(dir + "VMChip3.png", VoiceMessagePortraits(15)) && ok;
  ok = SaveArtPng(dir + "VMChip4.png", VoiceMessagePortraits(16)) && ok;
  ok = SaveArtBmp(dir + "VMBase.bmp", VoiceMessageBase()) && ok;
  // Speakers 1..4 have archives with the logo voices, 9100 among them; the others get their own.
  for (int speaker = 5; speaker <= kVoiceMessageCharacters; ++speaker) {
    char name[32];
    std::snprintf(name, sizeof name, "vm%02d_9100.ogg", speaker);
    ok = SaveMessageVoice(dir + name, 200 + 40 * speaker, uint32_t(9100 + speaker)) && ok;
  }
  return ok;
}


// --- music mode ------------------------------------------------------------------------------

// The demo's songs: the street's tune (song 0, BGM 1) and the tones "song01.ogg" ..
// "song07.ogg"; the other places of the grid stay empty. Each has a title and its credits: song
// 0's at the three credit places (label rows 1, 2 and 3), the others', whose places all show
// label row 0 (left empty), on their title strips after the title.
struct DemoSong {
  const char* title;
  const char* credit;
};
constexpr DemoSong kDemoSongs[kDemoSongCount] = {
    {"Evening Street", ""},
    {"Lantern Light", "Tomo"},
    {"The Shop at Dusk", "Ren"},
    {"Festival Drums", "Tomo & Ren"},
    {"Up the Hill", "Ren"},
    {"Snow on the First Lantern", "Tomo"},
    {"Reels on the Sheet", "Ren"},
    {"Dawn over the Town", "Tomo"},
};

// The sheet of the song buttons (seven to a row, each over its hover look), the transport and
// the tabs with their hover looks, the selected frame, the lit buttons, the credit labels, the
// digits, the knob and the function buttons.
ArtSheet SongChips() {
  ArtSheet s(1024, 1024);
  for (int song = 0; song < kDemoSongCount; ++song) {
    const int l = 133 * (song % 7), t = 96 * (song / 7);
    for (int look = 0; look < 2; ++look) {
      const int top = t + 48 * look;
      s.Fill(l, top, l + 133, top + 48, Hue(song, kDemoSongCount, 80 + 60 * look));
      s.Frame(l, top, l + 133, top + 48, kPaper);
      // The song's number, then its title in two lines when it needs them.
      ArtLabel(s, l + 4, top + 2, l + 22, top + 46, std::to_string(song + 1), kPaper,
               {14, true, ArtAlign::kLeft});
      // The title in the sheet's language, broken in two at a space when it needs two lines.
      const std::string title(ArtWords(kDemoSongs[song].title));
      const size_t gap = title.find(' ', title.size() / 2 - 2);
      if (ArtLabelWidth(title, 13) <= 104 || gap == std::string::npos) {
        ArtLabel(s, l + 24, top + 2, l + 130, top + 46, title, kPaper, {13, true, ArtAlign::kLeft});
      } else {
        ArtLabel(s, l + 24, top + 4, l + 130, top + 24, title.substr(0, gap), kPaper,
                 {13, true, ArtAlign::kLeft});
        ArtLabel(s, l + 24, top + 24, l + 130, top + 44, title.substr(gap + 1), kPaper,
                 {13, true, ArtAlign::kLeft});
      }
    }
  }
  // Eight buttons of 77 x 48 from x 439 (previous, play, pause, next, stop, continuous) and
  // the tabs and first extra button of 102 x 48 from x 133, each over its hover look.
  const char* const transport[6] = {"Prev", "Play", "Pause", "Next", "Stop", "Repeat"};
  for (int i = 0; i < 6; ++i) {
    const int l = 439 + 77 * i;
    s.Fill(l, 672, l + 77, 720, Opaque(50, 60 + 20 * i, 90));
    s.Fill(l, 720, l + 77, 768, Opaque(110, 120 + 20 * i, 160));
    s.Frame(l, 672, l + 77, 720, kPaper);
    for (int top : {672, 720}) ArtLabel(s, l, top, l + 77, top + 48, transport[i], kPaper, {16, true});
  }
  // The tabs to the gallery and the reminiscence, and the first extra picture's button: the
  // record's cover.
  const char* const tabs[3] = {"Gallery", "Scenes", "Cover"};
  for (int i = 0; i < 3; ++i) {
    const int l = 133 + 102 * i;
    s.Fill(l, 672, l + 102, 720, Opaque(70, 50, 90 + 30 * i));
    s.Fill(l, 720, l + 102, 768, Opaque(140, 110, 160 + 30 * i));
    for (int top : {672, 720}) ArtLabel(s, l, top, l + 102, top + 48, tabs[i], kPaper, {16, true});
  }
  s.Frame(0, 768, 133, 816, Opaque(255, 220, 90));
  s.Frame(2, 770, 131, 814, Opaque(255, 220, 90));
  s.Fill(516, 768, 593, 816, Opaque(250, 200, 60));  // play lit
  ArtLabel(s, 516, 768, 593, 816, "Play", kInk, {16, true});
  s.Fill(593, 768, 670, 816, Opaque(250, 140, 60));  // pause lit
  ArtLabel(s, 593, 768, 670, 816, "Pause", kInk, {16, true});
  s.Fill(824, 768, 901, 816, Opaque(90, 200, 120));  // continuous play on
  ArtLabel(s, 824, 768, 901, 816, "Repeat", kInk, {16, true});
  // The credit labels 1..3, song 0's three credits; label 0, which the other songs show at all
  // three places, stays empty (their credits are on their title strips).
  const char* const credits[4] = {"", "Music: Tomo", "Arranged: Ren", "Played: Town Band"};
  for (int i = 1; i < 4; ++i) {
    const int l = i < 3 ? 133 : 279, t = i < 3 ? 768 + 21 * i : 768;
    s.Fill(l, t, l + 146, t + 21, Hue(i, 4, 170));
    ArtLabel(s, l, t, l + 146, t + 21, credits[i], kInk, {14, true});
  }
  // Time digits of 12 x 17 (a pixel font filling each cell's height) and the volume's digits
  // in the labels' face on the readouts' plate, then the blank (index 10) after them, which
  // shows the plate the background holds.
  for (int d = 0; d < 10; ++d) {
    s.Fill(12 * d, 816, 12 * d + 12, 833, kReadoutPlate);
    s.PixelDigit(d, 12 * d + 1, 817, 2, kPaper);
    const plat::Rect v = SongVolumeDigitSource(d);
    FillRect(s, v, kReadoutPlate);
    ArtLabel(s, v.left - 3, v.top, v.right + 3, v.bottom, std::to_string(d), kPaper,
             {kSongVolumeDigitHeight + 3, false});
  }
  s.Fill(0, 841, 18, 866, Opaque(220, 220, 230));  // knob
  s.Fill(0, 866, 18, 891, Opaque(255, 200, 80));   // knob held
  for (int look = 0; look < 2; ++look) {
    s.Fill(18, 841 + 48 * look, 65, 889 + 48 * look, Opaque(130 + 60 * look, 40, 40));
    ArtLabel(s, 18, 841 + 48 * look, 65, 889 + 48 * look, "Quit", kPaper, {12, true});
    s.Fill(112, 841 + 48 * look, 159, 889 + 48 * look, Opaque(40, 40, 130 + 60 * look));
    ArtLabel(s, 112, 841 + 48 * look, 159, 889 + 48 * look, "Close", kPaper, {12, true});
    s.Fill(189, 876 + 54 * look, 302, 930 + 54 * look, Opaque(60, 110 + 60 * look, 60));
    ArtLabel(s, 189, 876 + 54 * look, 302, 930 + 54 * look, "Yuki", kPaper, {16, true});
    s.Fill(302, 876 + 54 * look, 415, 930 + 54 * look, Opaque(60, 60 + 60 * look, 110));
    ArtLabel(s, 302, 876 + 54 * look, 415, 930 + 54 * look, "Sora", kPaper, {16, true});
  }
  return s;
}

// One title strip of 323 x 23 per song: a bar of the song's colour with its number, its title
// and, but for song 0, whose credits have places of their own, who wrote it.
ArtSheet SongTitles() {
  ArtSheet s(512, 608);
  for (int song = 0; song < kDemoSongCount; ++song) {
    const int t = 23 * song;
    s.Fill(0, t, 323, t + 23, Hue(song, kDemoSongCount, 170));
    ArtLabel(s, 2, t, 50, t + 23, std::to_string(song + 1), kInk, {18, true});
    const DemoSong& d = kDemoSongs[song];
    const int creditWidth = *d.credit ? ArtLabelWidth(d.credit, 14) + 8 : 0;
    ArtLabel(s, 60, t, 318 - creditWidth, t + 23, d.title, kInk, {16, true, ArtAlign::kLeft});
    if (*d.credit)
      ArtLabel(s, 318 - creditWidth, t, 320, t + 23, d.credit, kInk, {14, false, ArtAlign::kRight});
  }
  return s;
}

ArtSheet SongBackground() {
  ArtSheet s(1280, 720);
  for (int y = 0; y < 720; ++y) s.Fill(0, y, 1280, y + 1, Opaque(20 + y / 24, 24, 50 + y / 12));
  s.Fill(823, 578, 975, 586, Opaque(90, 90, 110));  // the slider's track
  // The readouts' plates under the digit places, the time's with the colon between minutes and
  // seconds: a blank digit shows the plate, so each readout stays one piece.
  s.Fill(880, 655, 940, 676, kReadoutPlate);
  s.Fill(909, 662, 911, 664, kPaper);
  s.Fill(909, 668, 911, 670, kPaper);
  const int right = kSongVolumeDigitX[2] + kSongVolumeDigitWidth;
  s.Fill(kSongVolumeDigitX[0] - 2, kSongVolumeDigitY - 1, right + 14,
         kSongVolumeDigitY + kSongVolumeDigitHeight, kReadoutPlate);
  ArtLabel(s, right, kSongVolumeDigitY - 1, right + 14, kSongVolumeDigitY + kSongVolumeDigitHeight,
           "%", kPaper, {12, true, ArtAlign::kLeft});
  ArtLabel(s, 880, 552, 972, 568, "Volume", kPaper, {13, true, ArtAlign::kRight});
  return s;
}

// The extra pictures: the record's cover (the street under its lanterns with the record's
// name) and a picture of each singer on her own place.
ArtSheet SongCover() {
  ArtSheet s = demoart::StreetBackground();
  for (int i = 0; i < 9; ++i) {
    const int cx = 90 + 140 * i, cy = 120 + 60 * (i % 3);
    for (int y = cy - 40; y < cy + 40; ++y)
      for (int x = cx - 40; x < cx + 40; ++x) {
        const double d = std::hypot(x - cx, y - cy) / 40;
        if (d >= 1) continue;
        uint32_t& p = s.At(x, y);
        const double a = (1 - d) * (1 - d);
        auto mix = [a](uint32_t from, int to, int shift) {
          const int v = int(from >> shift & 0xFF);
          return Clamp(int(v + (to - v) * a));
        };
        p = Opaque(mix(p, 255, 16), mix(p, 200, 8), mix(p, 110, 0));
      }
  }
  s.Fill(240, 420, 1040, 600, ArtArgb(255, 20, 18, 34));
  s.Frame(248, 428, 1032, 592, Opaque(240, 200, 110), 3);
  ArtLabel(s, 260, 440, 1020, 520, "Songs of the Lantern Town", Opaque(250, 230, 180), {44, true});
  ArtLabel(s, 260, 520, 1020, 580, "Eight songs from the Quillon demo", kPaper, {24, false});
  return s;
}

ArtSheet SongSinger(bool yuki) {
  ArtSheet s = yuki ? demoart::ShopBackground() : demoart::HillBackground();
  demoart::DrawOver(s, demoart::StandingCharacter(yuki ? demoart::kYukiA : demoart::kSoraA),
                    yuki ? 700 : 280, 120);
  const int l = yuki ? 80 : 700;
  s.Fill(l, 520, l + 500, 640, ArtArgb(255, 20, 18, 34));
  ArtLabel(s, l + 10, 530, l + 490, 585, yuki ? "Yuki" : "Sora", Opaque(250, 230, 180), {36, true});
  ArtLabel(s, l + 10, 585, l + 490, 630, yuki ? "sings \"Lantern Light\"" : "sings \"Up the Hill\"",
           kPaper, {22, false});
  return s;
}

// A song of the music mode: its melody, each note struck softly and fading a little over its
// second, with a short breath before the next.
bool SaveSong(const std::string& path, int song) {
  constexpr int kRate = 22050;
  constexpr size_t kFrames = size_t(kRate * kDemoSongSeconds);
  std::vector<int16_t> pcm(kFrames);
  double phase = 0;
  for (size_t i = 0; i < kFrames; ++i) {
    const double t = double(i) / kRate;
    const double local = t - std::floor(t);
    phase += 2 * M_PI * DemoSongHz(song, t) / kRate;
    const double strike = std::min({1.0, local / 0.03, (1 - local) / 0.06});
    const double fade = 1 - 0.4 * local;
    const double edge = std::min({1.0, t / 0.05, (kDemoSongSeconds - t) / 0.05});
    pcm[i] = int16_t(12000 * edge * strike * fade * std::sin(phase));
  }
  return SaveArtOgg(path, pcm, kRate, 0.3f, uint32_t(5000 + song));
}

bool SaveMusicArt(const std::string& dir) {
  bool ok = SaveArtPng(dir + "songchip.png", SongChips());
  ok = SaveArtPng(dir + "songchip2.png", SongTitles()) && ok;
  ok = SaveArtPng(dir + "song.png", SongBackground()) && ok;
  ok = SaveArtPng(dir + "songchip3.png", SongCover()) && ok;
  ok = SaveArtPng(dir + "songchip5.png", SongSinger(true)) && ok;
  ok = SaveArtPng(dir + "songchip4.png", SongSinger(false)) && ok;
  // Every system-voice speaker greets the music mode with the same voice number.
  ok = SaveMessageVoice(dir + "9032.ogg", 420, 9032) && ok;
  // Song 0 is the demo's street tune (BGM 1); the others are tones of their own.
  for (int song = 1; song < kDemoSongCount; ++song) {
    char name[32];
    std::snprintf(name, sizeof name, "song%02d.ogg", song);
    ok = SaveSong(dir + name, song) && ok;
  }
  return ok;
}
}  // namespace

bool SaveExtrasArt(const std::string& dir) {
  bool ok = SaveStatusArt(dir);
  ok = SaveMusicArt(dir) && ok;
  return SaveVoiceMessageArt(dir) && ok;
}
