// The demo's media of the extras: the character status screen, the voice messages and the music
// mode.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

// The music mode's songs: the demo has eight, song 0 (BGM 1, the street's tune) and songs 1..7
// ("song01.ogg" .. "song07.ogg", BGM 2..8); the grid's other places stay empty.
constexpr int kDemoSongCount = 8;
// Songs 1..7 are music-box tunes of this many seconds: one pure note a second, the song's own
// melody of the pentatonic steps below, each song a step of its own higher. A listener (and a
// test) tells from the pitch which song plays and how far it has got.
constexpr double kDemoSongSeconds = 12;
inline double DemoSongHz(int song, double seconds) {
  static constexpr int kSteps[12] = {0, 4, 7, 9, 12, 7, 4, 9, 7, 4, 2, 0};
  const int note = std::clamp(int(seconds), 0, 11);
  return 220 * std::pow(2.0, (2 * song + kSteps[note]) / 12.0);
}

// Writes into dir (ending in '/'):
// - the status screen: "stchip.png" and "stchip3.png" (1024 x 1024: tabs, page titles, the close
//   button, gauge pips, every profile line's pictures and page 8's portrait), "stchip2.png" and
//   "stchip4.png" (1024 x 1024: the other portraits), the backgrounds "status_m.bmp",
//   "status_f.bmp", "status2_m.bmp", "status2_f.bmp" (1280 x 720) and the tabs' hit map
//   "status.hmp";
// - the voice messages: "VMChip.png" (buttons, name labels, character 0's portrait),
//   "VMChip2.png" .. "VMChip4.png" (portraits), "VMBase.bmp" and the messages of the speakers
//   without a voice archive, "vm05_9100.ogg" .. "vm11_9100.ogg";
// - the music mode: "song.png" (the background), "songchip.png" (1024 x 1024: buttons, labels,
//   digits, knob), "songchip2.png" (the title strips), the extra pictures "songchip3.png",
//   "songchip4.png", "songchip5.png" (1280 x 720) and the songs.
// False when one cannot be written; the others are still tried.
bool SaveExtrasArt(const std::string& dir);
