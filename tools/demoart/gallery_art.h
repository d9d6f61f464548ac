// The demo's CG gallery and reminiscence pictures: the screens' backgrounds, the common parts
// sheet, the portrait sheets, the thumbnail sheets (one colour per cell) and the gallery's own
// pictures. The colours are given here so that runs can probe for them.
#pragma once

#include <cstdint>
#include <string>

namespace demoart {

constexpr uint32_t GalleryArgb(int a, int r, int g, int b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Cell c (0..8) of thumbnail sheet k (the order of kGallerySheets in the generator).
constexpr uint32_t GalleryThumbColour(int sheet, int cell) {
  return GalleryArgb(255, 40 + 20 * cell, 220 - 36 * sheet, 90 + 16 * cell);
}
// The slot frame, drawn under a thumbnail.
constexpr uint32_t kGalleryFrameColour = GalleryArgb(255, 250, 236, 200);
// Percentage digit d (0..9) of the parts sheet: a block of its own colour.
constexpr uint32_t GalleryDigitColour(int d) {
  return GalleryArgb(255, 200, 30 + 20 * d, 40);
}
// The screens' backgrounds.
constexpr uint32_t kGalleryBaseColour = GalleryArgb(255, 30, 34, 60);
constexpr uint32_t kReminiscenceBaseColour = GalleryArgb(255, 50, 30, 44);
// The gallery's pictures: the three variants of "GALA", the wide one, the KG one and the unseen
// one of group 0, the one of group 1.
constexpr uint32_t GalleryPictureColour(int n) {
  return GalleryArgb(255, 60 + 30 * n, 120, 230 - 30 * n);
}

// The wide picture (1600 x 900) brightens from left to right: its red at column x.
constexpr uint32_t GalleryWideColour(int x) {
  return GalleryArgb(255, 40 + x / 8, 120, 80);
}

// Writes into dir (ending in '/'): cgbase.bmp, remibase.bmp; cgchip.png, cgchip2..4.png,
// remichip2..4.png; CGTM0100.png, CGTM0200.png, RMTM0100.png, RMTM0200.png, RMTM0205.png;
// GALA1.png, GALA2.png, GALA3.png, GALWIDE.png (1600 x 900), GALKG.png (400 x 300, for
// `kg encode`), GALC.png, GALB.png. False when one cannot be written; the others are still tried.
bool SaveGalleryArt(const std::string& dir);

}  // namespace demoart
