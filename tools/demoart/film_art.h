// The demo's little films, drawn frame by frame from its own art and put together by ffmpeg at
// build time: the picture show's two reels (the town's lanterns rising into the night, and dawn
// over the town) and the sheet the show leaves shimmering behind the story. Each frame is 640 x
// 360 between two strips of film edge whose sprocket holes stand still, so that a probe of the
// screen tells a film from the scenes around it.
#pragma once

#include <cstdint>
#include <string>

#include "tools/demoart/art_sheet.h"

namespace demoart {

constexpr int kFilmWidth = 640, kFilmHeight = 360, kFilmRate = 30;
// The film edge along both sides and its sprocket holes, in the film's own pixels: a hole's
// centre (kFilmHoleX, kFilmHoleY) and a point of the edge between two holes below it.
constexpr uint32_t kFilmEdge = ArtArgb(255, 42, 32, 24), kFilmHole = ArtArgb(255, 240, 230, 200);
constexpr int kFilmHoleX = 20, kFilmHoleY = 54, kFilmEdgeX = 20, kFilmEdgeY = 74;

enum class Film { kLanternsRising, kDawnOverTheTown, kSheet };
// The film's length in seconds and the name its frames are written under ("<name>_000.png"...).
double FilmSeconds(Film film);
const char* FilmName(Film film);
// The film's frame at t seconds.
ArtSheet FilmFrame(Film film, double t);

// Writes every frame of the three films into dir (ending in '/'). False when one cannot be
// written; the others are still tried.
bool SaveFilms(const std::string& dir);

}  // namespace demoart
