// The demo's CG gallery and reminiscence pictures: the screens' backgrounds, the common parts
// sheet, the portrait sheets (the characters' standing pictures), the thumbnail sheets (small
// copies of the pictures and scenes they stand for) and the gallery's own pictures. The colours
// a run can probe for are given here.
#pragma once

#include <cstdint>
#include <string>

namespace demoart {

constexpr uint32_t GalleryArgb(int a, int r, int g, int b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// The slot frame drawn under a thumbnail: its outline, and the inside an unseen slot shows.
constexpr uint32_t kGalleryFrameColour = GalleryArgb(255, 250, 236, 200);
constexpr uint32_t kGalleryFrameInside = GalleryArgb(255, 44, 48, 78);
// The screens' backgrounds.
constexpr uint32_t kGalleryBaseColour = GalleryArgb(255, 30, 34, 60);
constexpr uint32_t kReminiscenceBaseColour = GalleryArgb(255, 50, 30, 44);

// The wide picture (1600 x 900) is a festival at dawn whose sky, the rows above
// kGalleryWideSkyRows, brightens from left to right: its red at column x.
constexpr int kGalleryWideSkyRows = 240;
constexpr int GalleryWideRed(int x) { return 40 + x / 8; }

// Writes into dir (ending in '/'): cgbase.bmp, remibase.bmp; cgchip.png, cgchip2..4.png,
// remichip2..4.png; CGTM0100.png, CGTM0200.png, RMTM0100.png, RMTM0200.png, RMTM0205.png;
// GALA1.png, GALA2.png, GALA3.png, GALWIDE.png (1600 x 900), GALKG.png (400 x 300, for
// `kg encode`), GALC.png, GALB.png. False when one cannot be written; the others are still tried.
bool SaveGalleryArt(const std::string& dir);

}  // namespace demoart
