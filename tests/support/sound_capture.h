// The mixed sound of a headless run as the game wrote it (QUILLON_SOUND_CAPTURE), and how loud a
// tone of one frequency is in a stretch of it, so a test hears what plays.
//
//   run.capture_sound();                      // see game_run.h
//   ASSERT_EQ(run.run(), 0) << run.report();
//   testenv::CapturedSound s = run.sound();
//   EXPECT_GT(s.tone_level(440, testenv::frame_ms(120), testenv::frame_ms(150)), 0.05);
//
// The capture starts when the sound device opens, before the first frame; each frame then adds
// the 16 ms it ran, so frame n's sound starts at n x 16 ms.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testenv {

// The start of frame n in the capture, in milliseconds.
inline double frame_ms(int n) {
  return n * 16.0;
}

struct CapturedSound {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved

  size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
  double length_ms() const { return rate ? frames() * 1000.0 / rate : 0; }
  // The amplitude (0..1 of full scale) of a sine of hz in [from_ms, to_ms) of the channels'
  // mean, measured through a Hann window: tones a few tens of hertz apart do not leak into each
  // other over a window of 100 ms or more. 0 for an empty window.
  double tone_level(double hz, double from_ms, double to_ms) const;
  // The root-mean-square level (0..1) of the channels' mean in [from_ms, to_ms).
  double rms(double from_ms, double to_ms) const;
};

// Reads a 16-bit PCM WAVE file; false with *error for anything else.
bool read_wav(const std::filesystem::path& file, CapturedSound* out, std::string* error);

}  // namespace testenv
