// The demo's character viewer pictures: the button sheet with its words, the panel with its rows'
// names, the watermark, the standing pictures by character, size, clothes and emotion and the
// faces (its backgrounds are the story's places, drawn with them). Each picture has a large part
// in a colour of its own (a standing character's robe, a face's plate), so a probe of the screen
// tells which one is shown.
#pragma once

#include <cstdint>
#include <string>

// Colours (0xAARRGGBB) the pictures are drawn in.
namespace kgview_art {

constexpr uint32_t kPanel = 0xFF203048u;          // kgbase: the panel at the left
constexpr uint32_t kWatermark = 0xFFE040C0u;      // kgwatermark: the band at the top centre
constexpr uint32_t kWatermarkWords = 0xFFF4F4F0u;  // the game's name on the band
// A point of the band clear of the name.
constexpr int kWatermarkX = 450, kWatermarkY = 30;
constexpr uint32_t kMarker = 0xFFFFD020u;         // the current character's marker
constexpr uint32_t kWindowFrame = 0xFF304060u;    // both halves of the message window's frame
constexpr uint32_t kNamePlate = 0xFF603040u;
// Digit n of the counters.
constexpr uint32_t Digit(int n) { return 0xFFF0F000u | uint32_t(20 * n); }

// The standing picture of character c, size s, clothes k, emotion e: its size by the size, its
// robe's colour by all four (Yuki's reds, Sora's blues, as in the story).
constexpr int Width(int s) { return s == 0 ? 240 : 320; }
constexpr int Height(int s) { return s == 0 ? 420 : 560; }
constexpr uint32_t Character(int c, int s, int k, int e) {
  return c == 0 ? 0xFF000000u | 200u << 16 | uint32_t(50 + 40 * s + 20 * k) << 8 |
                      uint32_t(50 + 30 * e)
                : 0xFF000000u | uint32_t(50 + 20 * s) << 16 | uint32_t(80 + 50 * k) << 8 |
                      uint32_t(200 - 30 * e);
}
// The plate of face k of character c (a 180 x 230 picture; the head sits in its lower part).
constexpr uint32_t Face(int c, int k) {
  return 0xFF000000u | uint32_t(200 - 80 * c) << 16 | uint32_t(120 + 60 * k) << 8 | 200u;
}

}  // namespace kgview_art

// Writes into dir (ending in '/'): "kgchip.png", "kgbase.png", "kgwatermark.png", the standing
// pictures "kgvc<c>s<s>k<k>e<e>.png" of demo/data/kgv.conf, "kgvface<c><k>.png", and the
// viewer's greeting, system voice "9033.ogg".
// False when one cannot be written; the rest are still
// tried.
bool SaveKGViewArt(const std::string& dir);
