// The music mode, game stage 18: the game's 26 songs in a grid with a transport, continuous
// play, its own BGM volume slider, the elapsed time, the selected song's title and credits, the
// tabs to the other extras and up to three full-screen extra pictures.
#pragma once

#include <array>
#include <cstdint>

#include "app/stage.h"
#include "platform/window/window.h"
#include "screens/music_mode_state.h"

class CQuillon;

// Sub-states of stage 18.
constexpr int32_t kSongEnter = 0;
constexpr int32_t kSongShow = 50;
constexpr int32_t kSongRun = 100;
constexpr int32_t kSongSelect = 200;
constexpr int32_t kSongContinue = 220;
constexpr int32_t kSongDrag = 300;
constexpr int32_t kSongStopped = 400;
constexpr int32_t kSongExtraPicture = 500;
constexpr int32_t kSongLeave = 900;

constexpr int32_t kSongCount = 26;
// Button ids of context "SONG".
enum SongButton : int32_t {
  kSongClose = 1, kSongQuit = 3, kSongPlay = 4, kSongStop = 5, kSongPrevious = 6, kSongNext = 7,
  kSongPause = 8, kSongContinuous = 9, kSongReminiscenceTab = 10, kSongGalleryTab = 11,
  kSongExtra3 = 13, kSongExtra5 = 14, kSongExtra4 = 15, kSongFirst = 16,
};
// What ShowTransport shows.
constexpr int32_t kTransportPlaying = 0, kTransportPaused = 1, kTransportStopped = 2;

struct SongRow {
  int32_t bgmId;
  int32_t titleIndex;
  int32_t credit[3];  // label rows at the left, middle and right credit places
};
// The song table: song s is BGM s + 1 and title row s.
SongRow SongTable(int32_t song);

// The digits ShowTime shows for a number of seconds: minutes tens (10 blank when 0), minutes
// ones, seconds tens, seconds ones. Negative seconds count as 0; minutes stop at 99 while the
// seconds go on counting.
std::array<int32_t, 4> SongTimeDigits(int64_t seconds);
// The volume's hundreds, tens and ones; leading zeros are blank (10), the ones always show.
std::array<int32_t, 3> SongVolumeDigits(int32_t volume);
// A volume digit's cell in "songchip.kg" (10: the blank, which shows the background's plate)
// and the places of the hundreds, tens and ones: cells as tall as a digit a player reads at a
// glance, in the sheet's free row right of the time digits.
constexpr int32_t kSongVolumeDigitWidth = 12, kSongVolumeDigitHeight = 13;
constexpr plat::Rect SongVolumeDigitSource(int32_t d) {
  return {440 + kSongVolumeDigitWidth * d, 816, 440 + kSongVolumeDigitWidth * (d + 1),
          816 + kSongVolumeDigitHeight};
}
constexpr int32_t kSongVolumeDigitX[3] = {978, 978 + kSongVolumeDigitWidth,
                                          978 + 2 * kSongVolumeDigitWidth};
constexpr int32_t kSongVolumeDigitY = 556;
// The slider: the volume of a pointer x (the zone's 152 pixels from x 823) and the knob's x.
int32_t SongVolumeAt(int32_t pointerX);
constexpr int32_t SongKnobX(int32_t volume) { return 814 + volume * 152 / 100; }

// The frame's input edges that can stand for a button: the bits newly pressed and released,
// whether the pointer is over one of the buttons 4..9, and whether play would start (paused
// or nothing plays).
struct SongInput {
  uint32_t pressed = 0;
  uint32_t released = 0;
  bool overTransport = false;
  bool idle = true;
};
// The id after the keys, wheel and mouse buttons: each rule that applies replaces it, later
// rules winning.
int32_t OverrideSongInput(int32_t id, const SongInput& in);

// The 37 keyboard focus points: the tabs and the first extra, the songs row by row, the
// transport and the two function buttons.
constexpr int32_t kSongFocusCount = 37;
extern const plat::Point kSongFocusPoints[kSongFocusCount];

// Stage 18: one frame of the music mode: the songs played once through the BGM channel with its
// transport, continuous play, the volume knob, the extra pictures and the tabs to the other
// extras.
class MusicModeStage : public Stage {
 public:
  explicit MusicModeStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  const MusicModeState& State() const { return m_state; }

 private:
  CQuillon& m_app;
  MusicModeState m_state;
};

// Registers the music mode as the handler of stage 18; the object registered.
MusicModeStage& AttachMusicMode(CQuillon& app);
