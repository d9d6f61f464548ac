// The music mode's state for the whole process, reset on each entry: the selected and the
// playing song, the play clock, the volume slider and the screen's sprites in holders.
#pragma once

#include <cstdint>

struct MusicModeState {
  // Background; the selected song's picture and frame; the title strip and the three credit
  // labels; the lit play and pause buttons; four time digits; three volume digits; the knob;
  // the extra picture (layer 1).
  static constexpr int kBackground = 0, kSelectedPicture = 1, kSelectedFrame = 2, kTitle = 3,
                       kFirstCredit = 4, kLitPlay = 7, kLitPause = 8, kFirstTimeDigit = 9,
                       kFirstVolumeDigit = 13, kKnob = 16, kExtraPicture = 17, kHolders = 18;
  int32_t selected = 0;  // 0..25
  int32_t playing = -1;  // the song played, -1 none
  bool paused = false;
  bool continuous = false;
  uint32_t startTime = 0;   // millisecond clock at the last start or resume
  uint32_t playedTime = 0;  // milliseconds played before the last pause
  int32_t volume = 0;       // the slider, 0..100
  int32_t volumeAtEntry = 0;
  bool dragging = false;
  int32_t focus = -1;       // -1 none, else 0..36
  int32_t leaveTarget = 0;  // 0 back to the stage below, else the stage to make current
  int32_t sprite[kHolders];
  int32_t layer[kHolders];

  MusicModeState() {
    for (int i = 0; i < kHolders; ++i) sprite[i] = layer[i] = -1;
  }
};
