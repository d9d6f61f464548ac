/*
 * Draws short film reels frame by frame and saves each frame as a numbered PNG. A frame is
 * computed from the film and the time alone, with no state carried over, so frames can be drawn in
 * any order. Within a frame the layers go from back to front: sky, sun if it is dawn, lanterns,
 * roofs, caption, and last the film edges. Positions are in pixels and times in seconds from the
 * film's start.
 */
#include "tools/demoart/film_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/demoart/art_text.h"

namespace demoart {
namespace {

// Rounds and clamps to a colour channel, so a t slightly outside 0..1 cannot spill into the
// neighbouring channel when packed. Mix(70, 240, 0.5) gives 155.
int Mix(int a, int b, double t) {
  return std::clamp(int(std::lround(a + (b - a) * t)), 0, 255);
}

// The result is opaque whatever the alpha of from.
uint32_t MixArgb(uint32_t from, int r, int g, int b, double t) {
  return ArtArgb(255, Mix(int(from >> 16 & 0xFF), r, t), Mix(int(from >> 8 & 0xFF), g, t),
                 Mix(int(from & 0xFF), b, t));
}

// A lantern's light at (cx, cy): a warm body and a soft halo, its strength a (0..1).
void Lantern(ArtSheet& s, double cx, double cy, double size, double a) {
  const int r = int(size * 3);
  for (int y = int(cy) - r; y <= int(cy) + r; ++y)
    for (int x = int(cx) - r; x <= int(cx) + r; ++x) {
      // Keeps the light off the 40-pixel film edges and the At calls inside the sheet, as a
      // lantern may be partly above the frame.
      if (x < 40 || x >= kFilmWidth - 40 || y < 0 || y >= kFilmHeight) continue;
      const double dx = (x - cx) / size, dy = (y - cy) / (size * 1.25);
      const double d = std::sqrt(dx * dx + dy * dy);
      uint32_t& p = s.At(x, y);
      if (d <= 1) {
        p = MixArgb(p, 255, 190 - int(40 * d), 90, a);
      } else if (d < 3) {
        // Falls from 1 at the body's rim to 0 at three radii; squaring it makes the outer glow
        // fade gently.
        const double halo = (3 - d) / 2;
        p = MixArgb(p, 255, 170, 80, a * 0.55 * halo * halo);
      }
    }
}

// The town's roofs along the foot of the frame, with lit windows.
void Town(ArtSheet& s, uint32_t roofs, double windows) {
  for (int x = 40; x < kFilmWidth - 40; ++x) {
    // The sine makes the skyline roll and every second 70-pixel house sits 12 pixels lower.
    const int top = 290 + int(18 * std::sin(x / 37.0)) + (x / 70 % 2) * 12;
    for (int y = top; y < kFilmHeight; ++y) {
      const bool window = x % 70 > 26 && x % 70 < 38 && y % 28 > 10 && y % 28 < 20 && y > top + 8;
      s.At(x, y) = window ? MixArgb(roofs, 250, 210, 120, windows) : roofs;
    }
  }
}

// The film edge and its holes, over both sides.
void Edges(ArtSheet& s) {
  for (int side : {0, kFilmWidth - 40}) {
    s.Fill(side, 0, side + 40, kFilmHeight, kFilmEdge);
    for (int k = 0; k < 9; ++k) s.Fill(side + 12, 4 + 40 * k, side + 28, 24 + 40 * k, kFilmHole);
  }
}

// A number of lanterns, each rising from the roofs at its own time, place and pace.
void RisingLanterns(ArtSheet& s, double t, int count, double speed, double strength) {
  for (int i = 0; i < count; ++i) {
    // The first six lanterns start before time 0, so the opening frame already has some in the
    // air.
    const double start = 0.23 * i - 1.2;
    const double age = t - start;
    if (age < 0) continue;
    const double x = 70 + std::fmod(137.0 * i, 500.0) + 10 * std::sin(age * 1.7 + i);
    const double y = 300 - age * speed * (0.8 + 0.05 * (i % 5));
    if (y < -20) continue;
    Lantern(s, x, y, 5 + (i % 3), strength * std::min(1.0, age * 2));
  }
}

void Caption(ArtSheet& s, const char* words, double t, double seconds, uint32_t ink) {
  // Half a second in and half a second out: at t = 0.25 the caption is at half strength. At t = 0
  // it is skipped and its words are not listed.
  const double fade = std::min({1.0, t / 0.5, (seconds - t) / 0.5});
  if (fade <= 0) return;
  ArtSheet label(kFilmWidth, 40);
  ArtLabel(label, 60, 0, kFilmWidth - 60, 40, words, ink, {24, true});
  for (int y = 0; y < 40; ++y)
    for (int x = 40; x < kFilmWidth - 40; ++x) {
      const uint32_t p = label.At(x, y);
      // The label is drawn on a sheet of its own so that its alpha, scaled by the fade, can serve
      // as the blend weight.
      const double a = double(p >> 24) / 255 * fade;
      if (a > 0) s.At(x, 16 + y) = MixArgb(s.At(x, 16 + y), int(p >> 16 & 0xFF), int(p >> 8 & 0xFF),
                                           int(p & 0xFF), a);
    }
  s.words.emplace_back(words);
}

}  // namespace

double FilmSeconds(Film film) { return film == Film::kSheet ? 2 : 3; }

const char* FilmName(Film film) {
  switch (film) {
    case Film::kLanternsRising: return "reel1";
    case Film::kDawnOverTheTown: return "reel2";
    case Film::kSheet: return "sheet";
  }
  return "";
}

ArtSheet FilmFrame(Film film, double t) {
  ArtSheet s(kFilmWidth, kFilmHeight);
  const double seconds = FilmSeconds(film);
  if (film == Film::kDawnOverTheTown) {
    // The sky turns from violet to gold as the sun comes up behind the roofs; the last lanterns
    // rise and pale.
    const double light = t / seconds;
    s.Each([&](int, int y) {
      // The inner mixes give the sky's top and bottom colours at this moment, the outer one blends
      // between them down the frame.
      const double v = double(y) / kFilmHeight;
      return ArtArgb(255, Mix(Mix(70, 240, light), Mix(150, 250, light), v),
                     Mix(Mix(50, 150, light), Mix(90, 200, light), v),
                     Mix(Mix(110, 120, light), Mix(120, 140, light), v));
    });
    const double sunY = 330 - 90 * light;
    for (int y = 0; y < kFilmHeight; ++y)
      for (int x = 40; x < kFilmWidth - 40; ++x) {
        const double d = std::hypot(x - 320.0, y - sunY) / 60;
        if (d < 1) s.At(x, y) = ArtArgb(255, 255, 236, 170);
        else if (d < 2.5) s.At(x, y) = MixArgb(s.At(x, y), 255, 220, 150, 0.5 * (2.5 - d) / 1.5);
      }
    // Starting two seconds ahead has all ten lanterns already risen in the first frame; the roofs
    // drawn next hide whatever is below the skyline.
    RisingLanterns(s, t + 2, 10, 60, 1 - 0.6 * light);
    Town(s, ArtArgb(255, Mix(40, 90, light), Mix(30, 60, light), Mix(50, 60, light)), 1 - light);
    Caption(s, "Dawn over the Town", t, seconds, ArtArgb(255, 60, 30, 40));
  } else {
    // Night: a deep sky with a few stars over the roofs, the lanterns rising from them.
    s.Each([](int x, int y) {
      const double v = double(y) / kFilmHeight;
      // Depends on position only, so the stars stay still from frame to frame.
      const bool star = (x * 7919 + y * 104729) % 997 == 0 && y < 250;
      return star ? ArtArgb(255, 230, 230, 240)
                  : ArtArgb(255, Mix(10, 60, v), Mix(14, 40, v), Mix(48, 100, v));
    });
    const bool sheet = film == Film::kSheet;
    RisingLanterns(s, sheet ? t + 4 : t, sheet ? 18 : 14, sheet ? 30 : 90, 1);
    Town(s, ArtArgb(255, 26, 20, 34), 1);
    if (!sheet) Caption(s, "Lanterns Rising", t, seconds, ArtArgb(255, 250, 230, 180));
  }
  Edges(s);
  return s;
}

bool SaveFilms(const std::string& dir) {
  bool ok = true;
  for (Film film : {Film::kLanternsRising, Film::kDawnOverTheTown, Film::kSheet}) {
    const int frames = int(FilmSeconds(film) * kFilmRate);
    for (int f = 0; f < frames; ++f) {
      char name[64];
      // Names run from reel1_000.png, counting afresh for each film.
      std::snprintf(name, sizeof name, "%s_%03d.png", FilmName(film), f);
      ok = SaveArtPng(dir + name, FilmFrame(film, double(f) / kFilmRate)) && ok;
    }
  }
  return ok;
}

}  // namespace demoart
